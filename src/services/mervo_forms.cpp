// Mervo: finding, enabling and closing loaded forms, the main window's progress bar,
// controls by name prefix, combo and option-list filling, and small picture helpers.
#include "services/grafico.h"
#include "services/mervo.h"

#include "util/consulta.h"
#include "util/controlos_entrada.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/janela_principal.h"
#include "util/numeros.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/relatorio_erro.h"
#include "util/transaccao.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace {

// Works on the caller's own string: after IsLoaded, Form_Fecha or Enabled_FORM the name passed in
// stays trimmed and in upper case.
QString nomeNormalizado(QString &nome)
{
    nome = EDiv::TrimBrancos(nome).toUpper();
    return nome;
}

// Only the form's name is upper-cased here, so the argument must already be normalized. If several
// forms share a name, the first in the registry is taken.
QWidget *formaChamada(const QString &nomeMaiusculas)
{
    for (QWidget *f : RegistoForms::formas())
        if (f->objectName().toUpper() == nomeMaiusculas)
            return f;
    return nullptr;
}

// Kinds of control by the first letters of the name, in the order they are tried.
enum Tipo { CMD, TXT, EINT, EVAL, EDAT, CHK, ESEL, CMB, OPT, LBL, Nenhum };

Tipo tipoDe(const QWidget *w)
{
    static const std::pair<const char *, Tipo> prefixos[] = {
        {"CMD", CMD}, {"TXT", TXT}, {"EINT", EINT}, {"EVAL", EVAL}, {"EDAT", EDAT},
        {"CHK", CHK}, {"ESEL", ESEL}, {"CMB", CMB},  {"OPT", OPT},   {"LBL", LBL},
    };
    // Case does not matter: "cmdGravar" is a CMD. A control whose name starts with none of the
    // prefixes gets Nenhum, which marcado answers with false, so the bulk operations leave it
    // untouched.
    const QString nome = w->objectName();
    for (const auto &[prefixo, tipo] : prefixos) {
        const QLatin1String p(prefixo);
        if (nome.left(p.size()).toUpper() == p)
            return tipo;
    }
    return Nenhum;
}

// The flags of the ten kinds, in the order of the arguments: TXT CMD EVAL EINT EDAT CHK ESEL
// CMB OPT LBL.
using Flags = std::array<bool, 10>;

bool marcado(const Flags &f, Tipo t)
{
    // The enum follows the order of the prefixes and the flags that of the arguments, so an enum
    // value cannot serve as index: CMD is 0 in the enum but its flag is f[1].
    switch (t) {
    case TXT: return f[0];
    case CMD: return f[1];
    case EVAL: return f[2];
    case EINT: return f[3];
    case EDAT: return f[4];
    case CHK: return f[5];
    case ESEL: return f[6];
    case CMB: return f[7];
    case OPT: return f[8];
    case LBL: return f[9];
    case Nenhum: return false;
    }
    return false;
}

void poeEnabled(QWidget *forma, const Flags &f, bool valor)
{
    if (!forma)
        return;
    // findChildren descends through all levels, so controls inside frames and tabs are reached
    // too. Controls whose flag is false keep their present state.
    for (QWidget *c : forma->findChildren<QWidget *>())
        if (marcado(f, tipoDe(c)))
            c->setEnabled(valor);
}

// The lowest byte is red, then green, then blue: 255 is pure red and 16711680 (255 * 65536) pure
// blue. CorAleatoria packs its colours the same way.
QColor corDe(qint32 cor)
{
    return QColor(cor & 0xFF, (cor >> 8) & 0xFF, (cor >> 16) & 0xFF);
}

} // namespace

bool Mervo::IsLoaded(QString &strNomeForm)
{
    return formaChamada(nomeNormalizado(strNomeForm)) != nullptr;
}

void Mervo::Form_Fecha(QString &strNomeForm)
{
    if (QWidget *f = formaChamada(nomeNormalizado(strNomeForm)))
        RegistoForms::descarregar(f);
}

void Mervo::Form_Fecha_TODAS()
{
    for (QWidget *f : RegistoForms::formas()) {
        const QString nome = f->objectName().toUpper();
        if (nome != QLatin1String("WMENU") && nome != QLatin1String("FRMLOGIN"))
            RegistoForms::descarregar(f);
    }
}

bool Mervo::Enabled_FORM(QString &strNomeForm, bool blnEnabled_Form)
{
    if (QWidget *f = formaChamada(nomeNormalizado(strNomeForm)))
        f->setEnabled(blnEnabled_Form);
    return false;
}

void Mervo::prgMenu(bool blnActivaPRG, qint32 lngContaReggitt)
{
    JanelaPrincipal *janela = JanelaPrincipal::actual();
    if (!janela)
        return;
    // The bar is hidden first, so a call with false or with a count of zero or less ends the
    // display. Otherwise the value returns to 0 before the bar is shown, and old progress does not
    // flash up.
    janela->setPrgVisivel(false);
    if (blnActivaPRG && lngContaReggitt > 0) {
        janela->setPrgValor(0);
        janela->setPrgVisivel(true);
        janela->setPrgMax(static_cast<float>(lngContaReggitt));
    }
}

void Mervo::prgMenu_Value()
{
    JanelaPrincipal *janela = JanelaPrincipal::actual();
    // A hidden bar means that no count is running, so loops may call this for every record without
    // having started one.
    if (!janela || !janela->prgVisivel())
        return;
    const float valor = janela->prgValor() + 1.0f;
    janela->setPrgValor(valor);
    const float max = janela->prgMax();
    if (max == 0.0f)
        return;
    // Single precision, then four decimals, then two (both halves to even).
    const float p = valor * 100.0f / max;
    const double quatro = std::nearbyint(static_cast<double>(p) * 10000.0) / 10000.0;
    const double dois = std::nearbyint(quatro * 100.0) / 100.0;
    // Only an exact multiple of ten after rounding refreshes the screen. With 200 records, step 20
    // gives 10.00 and repaints; with 3 records the steps give 33.33, 66.67 and 100, and none does.
    for (int dezena = 10; dezena <= 90; dezena += 10) {
        if (dois == dezena) {
            // Keeps the screen alive during long loops.
            janela->prgRefresh();
            // Pending events run here, in the middle of the caller's loop, so a click or timer may
            // enter other code before the loop goes on.
            QCoreApplication::processEvents();
            return;
        }
    }
}

void Mervo::Print_no_Picture(QLabel *Picture, int intX, int intY, const QString &strTexto,
                             const QString &strFonte_Nome, const QString &intFonte_Tamanho)
{
    if (!Picture)
        return;
    // Drawing starts from the picture already shown, so successive calls add their texts to it.
    QPixmap folha = Picture->pixmap();
    if (folha.isNull()) {
        // A pixmap with a zero side is null and cannot be painted on, hence the minimum of 1 x 1.
        folha = QPixmap(Picture->size().expandedTo(QSize(1, 1)));
        folha.fill(Picture->palette().color(QPalette::Window));
    }
    QFont fonte(strFonte_Nome);
    try {
        // The raw amount counts ten-thousandths: a size of 10.5 is held as 105000 and divided back
        // to 10.5. Zero and negative sizes are skipped because setPointSizeF accepts only positive
        // ones.
        const double tamanho = static_cast<double>(TextoParaMoeda(intFonte_Tamanho).bruto()) / 10000.0;
        if (tamanho > 0)
            fonte.setPointSizeF(static_cast<float>(tamanho));
    } catch (const std::exception &) {
        // a size that is no number leaves the font's own
    }
    {
        // The inner block ends the painter before the pixmap is given to the label; painting must
        // be finished before the pixmap is used elsewhere.
        QPainter p(&folha);
        p.setFont(fonte);
        p.setPen(Picture->palette().color(QPalette::WindowText));
        // The text area runs from the given point to the right and bottom edges, at least one
        // pixel each way. Line breaks in the text are kept, but long lines do not wrap.
        p.drawText(QRect(intX, intY, std::max(1, folha.width() - intX), std::max(1, folha.height() - intY)),
                   Qt::AlignLeft | Qt::AlignTop, strTexto);
    }
    Picture->setPixmap(folha);
}

// A true flag disables that kind of control; a false one leaves it as it is and does not enable
// it.
void Mervo::Enabled_Objectos(QWidget *Forme, bool FechaTXT, bool FechaCMD, bool FechaEVAL, bool FechaEINT,
                             bool FechaEDAT, bool FechaCHK, bool FechaESEL, bool FechaCMB, bool FechaOPT,
                             bool FechaLBL)
{
    poeEnabled(Forme,
               {FechaTXT, FechaCMD, FechaEVAL, FechaEINT, FechaEDAT, FechaCHK, FechaESEL, FechaCMB, FechaOPT,
                FechaLBL},
               false);
}

// Here a true flag enables, whatever the method's name suggests. Used to undo Enabled_Objectos
// with the same flags, it also enables controls that were already disabled before that call.
void Mervo::Enabled_Objectos_FALSE(QWidget *Forme, bool AbreTXT, bool AbreCMD, bool AbreEVAL, bool AbreEINT,
                                   bool AbreEDAT, bool AbreCHK, bool AbreESEL, bool AbreCMB, bool AbreOPT,
                                   bool AbreLBL)
{
    poeEnabled(Forme,
               {AbreTXT, AbreCMD, AbreEVAL, AbreEINT, AbreEDAT, AbreCHK, AbreESEL, AbreCMB, AbreOPT, AbreLBL},
               true);
}

void Mervo::Cor_Objectos(QWidget *Forme, qint32 Mcor, bool AplicaTXT, bool AplicaCMD, bool AplicaEVAL,
                         bool AplicaEINT, bool AplicaEDAT, bool AplicaCHK, bool AplicaESEL, bool AplicaCMB,
                         bool AplicaOPT, bool AplicaLBL)
{
    if (!Forme)
        return;
    const Flags f{AplicaTXT, AplicaCMD, AplicaEVAL, AplicaEINT, AplicaEDAT,
                  AplicaCHK, AplicaESEL, AplicaCMB, AplicaOPT, AplicaLBL};
    const QColor cor = corDe(Mcor);
    for (QWidget *c : Forme->findChildren<QWidget *>()) {
        const Tipo t = tipoDe(c);
        if (!marcado(f, t))
            continue;
        // Starting from the control's own palette changes one role and keeps the others. Which
        // role shows as background depends on the kind: Button for buttons, Window for boxes and
        // labels, Base for the editors.
        QPalette paleta = c->palette();
        switch (t) {
        case CMD: paleta.setColor(QPalette::Button, cor); break;
        case CHK:
        case OPT:
        case LBL:
            paleta.setColor(QPalette::Window, cor);
            // Without this a label does not paint its Window colour and the parent shows through.
            c->setAutoFillBackground(true);
            break;
        default: paleta.setColor(QPalette::Base, cor); break; // the editors
        }
        c->setPalette(paleta);
    }
}

void Mervo::CarregarFontes(QComboBox *cmb_Combo)
{
    if (!cmb_Combo)
        return;
    cmb_Combo->clear();
    cmb_Combo->addItems(QFontDatabase::families());
    // If the font is not installed, an editable combo still shows its name as text, while a fixed
    // one stays on the entry selected when the list was filled.
    const int i = cmb_Combo->findText(QStringLiteral("Times New Roman"));
    if (i >= 0)
        cmb_Combo->setCurrentIndex(i);
    else if (cmb_Combo->isEditable())
        cmb_Combo->setEditText(QStringLiteral("Times New Roman"));
}

QString Mervo::Descricao_Esel(const ISelOpta *eselNomeESEL)
{
    if (!eselNomeESEL)
        return QString();
    return Descricao_Lista(eselNomeESEL->lista(), eselNomeESEL->chave());
}

// The list has the form "key:caption;key:caption". With "S:Sim;N:Não" and the key "N", the second
// piece matches and "Não" is returned. Only the first colon of a piece divides it, so a caption
// may contain more, and the caption is cut to 200 characters before trimming.
QString Mervo::Descricao_Lista(const QString &eselLista, const QString &strChave)
{
    // The key must equal the entry's key, not merely begin it: "W" is no key of
    // "WIN:Autenticação Windows", and nothing chosen ("") has no caption.
    QStringList pecas;
    EDiv::StripString(eselLista, QStringLiteral(";"), pecas);
    for (const QString &peca : std::as_const(pecas)) {
        const qsizetype doisPontos = peca.indexOf(u':');
        if (doisPontos < 0 || peca.left(doisPontos) != strChave)
            continue;
        return EDiv::TrimBrancos(peca.mid(doisPontos + 1, 200));
    }
    return QString();
}

// Each path returns an empty text, so the result says nothing about success; the outcome is seen
// in the combo's entries.
QString Mervo::Carregar_CMB(QComboBox *cmb_Combo, const QString &strCampo, const QString &strTabela,
                            const Ligacao &Connectyys, const FragmentoSql &strWhere_Completo,
                            const FragmentoSql &strUNION)
{
    if (!cmb_Combo || !Connectyys.aberta())
        return QString();
    if (EDiv::TrimBrancos(strCampo).isEmpty() || EDiv::TrimBrancos(strTabela).isEmpty())
        return QString();
    QStringList campos;
    EDiv::StripString(strCampo, QStringLiteral(","), campos);

    // The checks above leave the old entries in place; from here on they are gone, even if the
    // query fails. Painting the empty combo first keeps outdated entries from showing during a
    // slow read.
    cmb_Combo->clear();
    cmb_Combo->repaint();
    QCoreApplication::processEvents();

    // The condition and the union bring their own keywords. The ordering must come last, since SQL
    // applies it to the combined result of a union, and with DISTINCT it may only name selected
    // fields, as it does here.
    const FragmentoSql sql = FragmentoSql(QStringLiteral("Select Distinct ") + strCampo + QStringLiteral(" from ")
                                          + strTabela + QStringLiteral(" "))
                             + strWhere_Completo + strUNION + FragmentoSql(QStringLiteral(" order by ") + strCampo);
    const QSqlDatabase db = Connectyys.bd();
    QSqlQuery q(db);
    if (!executaIsolado(q, db, sql))
        return QString();

    // The first field is named by its piece as written; the others trimmed.
    QString primeiro = strCampo;
    if (const qsizetype virgula = strCampo.indexOf(u','); virgula >= 0)
        primeiro = strCampo.left(virgula);
    const int iPrimeiro = q.record().indexOf(primeiro);
    const int iSegundo = campos.size() == 2 ? q.record().indexOf(campos.at(1)) : -1;
    if (iPrimeiro < 0 || (campos.size() == 2 && iSegundo < 0))
        return QString(); // an unknown field name: stop, as at a failed read
    while (Consulta::proxima(q)) {
        const QVariant v = q.value(iPrimeiro);
        if (v.isNull())
            continue;
        // One field is shown as it is and two are joined, as in "12 - Lisboa"; with three or more
        // no entry is added. Rows whose first field is null were skipped above.
        if (campos.size() == 1)
            cmb_Combo->addItem(v.toString());
        else if (campos.size() == 2)
            cmb_Combo->addItem(v.toString() + QStringLiteral(" - ") + q.value(iSegundo).toString());
    }
    return QString();
}

QString Mervo::Carregar_ESEL(ISelOpta *eselLista, const QString &strCampoChave, QString &strCampoDescricao,
                             const QString &strTabela, const Ligacao &Connectyys,
                             const FragmentoSql &strWhere_Completo)
{
    if (!eselLista || Connectyys.vazia() || !Connectyys.aberta())
        return QString();
    if (EDiv::TrimBrancos(strCampoChave).isEmpty() || EDiv::TrimBrancos(strTabela).isEmpty())
        return QString();
    // The caller's variable is changed too: with no description field the key field takes its
    // place, and each caption equals its key.
    if (EDiv::TrimBrancos(strCampoDescricao).isEmpty())
        strCampoDescricao = strCampoChave;

    eselLista->setLista(QString());
    eselLista->refresh();
    QCoreApplication::processEvents();

    // The alias gives the caption a fixed name, so it can be found even when the description is an
    // expression or the same column as the key.
    const FragmentoSql sql = FragmentoSql(QStringLiteral("Select Distinct ") + strCampoChave + QStringLiteral(",")
                                          + strCampoDescricao + QStringLiteral(" as CampoDescricao from ")
                                          + strTabela + QStringLiteral(" "))
                             + strWhere_Completo + FragmentoSql(QStringLiteral(" order by ") + strCampoChave);
    const QSqlDatabase db = Connectyys.bd();
    QSqlQuery q(db);
    if (!executaIsolado(q, db, sql))
        return QString();
    const int iChave = q.record().indexOf(strCampoChave);
    // PostgreSQL folds the unquoted alias to lower case, but QSqlRecord::indexOf ignores case and
    // still finds it.
    const int iDescricao = q.record().indexOf(QStringLiteral("CampoDescricao"));
    if (iChave < 0 || iDescricao < 0)
        return QString();
    QString lista;
    while (Consulta::proxima(q)) {
        const QVariant chave = q.value(iChave);
        if (chave.isNull())
            continue;
        // This is the format that Descricao_Lista takes apart, so a key may contain neither ':'
        // nor ';' and a caption no ';'.
        lista += chave.toString() + u':' + q.value(iDescricao).toString() + u';';
    }
    eselLista->setLista(lista);
    return QString();
}

void Mervo::Imagem_Ajustrar(QLabel *ImgImagemm, qint32 lngAltura_Max, qint32 lngLargura_Max,
                            qint32 lngCentrar_Left, qint32 lngCentrar_Top)
{
    // The pointer in use is kept so that both the normal end and the error path can put it back.
    const std::optional<Qt::CursorShape> ponteiro = Ponteiro::actual();
    try {
        if (!ImgImagemm)
            throw RuntimeError(ErroNumero::ObjectoNaoDefinido, QStringLiteral("Object variable not set"));
        // The control takes the picture's own size, then the picture follows the control.
        ImgImagemm->setScaledContents(false);
        if (!ImgImagemm->pixmap().isNull())
            ImgImagemm->resize(ImgImagemm->pixmap().deviceIndependentSize().toSize());
        ImgImagemm->setScaledContents(true);

        double largura = ImgImagemm->width();
        double altura = ImgImagemm->height();
        // A coarse pass of 20 %, back one step, then a fine pass of 1 %. Each pass stops when
        // a side would fall below 1 or after 1000 steps, so an impossible box cannot hang it.
        for (const double passo : {0.2, 0.01}) {
            Ponteiro::definir(Qt::WaitCursor);
            ImgImagemm->hide();
            for (int i = 0; i < 1000; ++i) {
                const double l = largura - passo * largura;
                const double a = altura - passo * altura;
                if (l < 1 || a < 1)
                    break;
                largura = l;
                altura = a;
                if (largura <= lngLargura_Max && altura <= lngAltura_Max)
                    break;
            }
            // The exact comparison holds because passo is a copy of the same literal. Sizes stay
            // in doubles between the passes, so rounding for the control does not build up.
            if (passo == 0.2) {
                largura += passo * largura;
                altura += passo * altura;
            }
            ImgImagemm->resize(qRound(largura), qRound(altura));
        }
        ImgImagemm->show();
        QPoint pos = ImgImagemm->pos();
        // Zero or less leaves that coordinate alone. Otherwise the picture is centred in the box
        // and shifted: width 487, maximum 500 and offset 10 give 250 - 243 + 10 = 17.
        if (lngCentrar_Left > 0)
            pos.setX(lngLargura_Max / 2 - ImgImagemm->width() / 2 + lngCentrar_Left);
        if (lngCentrar_Top > 0)
            pos.setY(lngAltura_Max / 2 - ImgImagemm->height() / 2 + lngCentrar_Top);
        ImgImagemm->move(pos);
        Ponteiro::repor(ponteiro);
    } catch (const std::exception &e) {
        // The pointer is restored before the message, so the user does not answer it under a wait
        // cursor.
        Ponteiro::repor(ponteiro);
        const ErrorInfo erro = ErroDeExcepcao(e);
        Prompter::actual().alertError(QStringLiteral("Imagem_Ajustar"), QString(), 0, erro.number, erro.description,
                                      &erro);
    }
}

void Mervo::Grafico_MudaTipo(IGrafico *chkGraficco)
{
    if (!chkGraficco)
        return;
    const int inicial = chkGraficco->tipo();
    int t = inicial;
    // At most one round of the sixteen types: a chart that accepts none keeps its type.
    for (int tentativa = 0; tentativa < 16; ++tentativa) {
        // The type is read back after being set, so one that the chart refuses is passed over.
        // Types wrap after 15: from 14 the attempts are 15, 0, 1 and so on.
        t = (t + 1) % 16;
        chkGraficco->setTipo(t);
        if (chkGraficco->tipo() == t)
            return;
    }
    chkGraficco->setTipo(inicial);
}

qint32 Mervo::CorAleatoria()
{
    QRandomGenerator *g = QRandomGenerator::global();
    // generateDouble stays below 1, so each part falls within 0 to 255. Black, which is 0, is a
    // possible result.
    const qint32 r = static_cast<qint32>(g->generateDouble() * 256);
    const qint32 v = static_cast<qint32>(g->generateDouble() * 256);
    const qint32 a = static_cast<qint32>(g->generateDouble() * 256);
    return r + 256 * v + 65536 * a;
}

qint32 Mervo::GetCores(QList<CorChave> &varCores, const QString &strChave)
{
    qint32 cor = 0;
    // Row 0 is never searched or filled. Rows are taken in sequence, so the first one without a
    // valid key ends the search and is where a new key goes.
    qsizetype i = 1;
    for (; i < varCores.size(); ++i) {
        const QVariant &chave = varCores.at(i).chave;
        if (!chave.isValid())
            break;
        if (chave.toString() == strChave) {
            cor = varCores.at(i).cor;
            break;
        }
    }
    // A key found with colour 0 counts as having none: i still points to its row, which receives a
    // new colour below.
    if (cor != 0)
        return cor;
    if (i >= varCores.size())
        return 0; // every row is taken: the table stays as it was
    varCores[i].chave = strChave;
    varCores[i].cor = CorAleatoria();
    return varCores[i].cor;
}

QString Mervo::chk_GetValue_str(int intValor)
{
    switch (intValor) {
    case 1: return QStringLiteral("S");
    case 0: return QStringLiteral("N");
    default: return QString();
    }
}

int Mervo::chk_PutValue_int(const QString &strValor)
{
    // Only an exact "S" sets the box; "s", "N" and an empty text all give 0. A value other than 0
    // or 1 therefore does not survive the round trip: chk_GetValue_str makes it empty, and it
    // comes back as 0.
    return strValor == QLatin1String("S") ? 1 : 0;
}
