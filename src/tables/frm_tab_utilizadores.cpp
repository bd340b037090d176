/*
 * Keeps users together with their server logins. The constructor adds the password boxes, the
 * colour picker and the disabled mark, then shifts the panel until the captions fit. For a save,
 * validaGravar checks login and password, valoresExtra supplies the colour and passoGravar the
 * step that sets the password; depoisDeGravar then brings the running session into line. A
 * delete's step leaves the login it disabled in m_desactivadoAoEliminar, which depoisDeEliminar
 * consumes to end sessions. mostraAcesso reads the login's state from the server when a record is
 * shown and after an attempt to disable it.
 */
#include "tables/frm_tab_utilizadores.h"

#include "app/acessos_direitos.h"
#include "app/acessos_editor.h"
#include "lists/grid_view.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "tables/utilizadores_dados.h"
#include "util/espera_visivel.h"
#include "util/janela_principal.h"
#include "util/prompter.h"
#include "util/runtime_error.h"
#include "util/seletor_cor.h"
#include "util/sessao.h"

#include "controls/controlo_base.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>

namespace {

// The constructor also measures this text to reserve room beside the code box, so a longer wording
// narrows that box.
const QString MarcaVigia = QStringLiteral("(desactivado pela vigia)");

// The column of captions and the column of boxes of the right-hand panel, in twips.
constexpr int XRotulos = 4560;
constexpr int XCaixas = 6120;

// This screen's own captions are longer than the column the twips leave them in the program's
// font: the boxes of the panel move right, keeping their right edges, until the widest caption
// fits beside them; buttons keep their widths.
void afastaCaixas(QWidget *ecra, const QWidget *painel, const QList<QLabel *> &legendas, QWidget *depoisDaPaleta)
{
    // At 15 twips to the pixel, captions start at 304 and boxes at 408. A widest caption of 120
    // with a gap of 6 ends at 430, so the boxes move by 22; a caption of 90 ends at 400 and
    // nothing moves.
    const int xRotulos = ControloBase::twipsParaPixels(ecra, XRotulos, Qt::Horizontal);
    const int xCaixas = ControloBase::twipsParaPixels(ecra, XCaixas, Qt::Horizontal);
    int precisa = 0;
    for (QLabel *l : legendas) {
        // The & that marks a shortcut key is left out of the measure. Each label also shrinks or
        // grows to its own text here, even when no box has to move.
        const int largura = l->fontMetrics().horizontalAdvance(QString(l->text()).remove(u'&'));
        l->resize(largura + 2, l->height());
        precisa = std::max(precisa, largura);
    }
    const int espaco = ControloBase::twipsParaPixels(ecra, 90, Qt::Horizontal);
    const int desvio = std::max(0, xRotulos + precisa + espaco - xCaixas);
    if (desvio == 0)
        return;
    for (QWidget *w : ecra->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Only direct children that start exactly at the box column and lie wholly inside the
        // panel are moved. A control placed at another x stays where it is, which is why the
        // colour sample is moved separately at the end.
        if (w->x() != xCaixas || !painel->geometry().contains(w->geometry()))
            continue;
        // With a shift of 22, a box at 408 that is 185 wide becomes one at 430 that is 163 wide:
        // its right edge stays at 593. A button goes to 430 at full width, since its caption would
        // no longer fit in less.
        if (qobject_cast<QAbstractButton *>(w))
            w->move(w->x() + desvio, w->y());
        else
            w->setGeometry(w->x() + desvio, w->y(), w->width() - desvio, w->height());
    }
    // The sample stands to the right of the palette button, which the loop has just moved without
    // narrowing, so it must move by the same amount or the two would overlap.
    depoisDaPaleta->move(depoisDaPaleta->x() + desvio, depoisDaPaleta->y());
}

} // namespace

frmTabUtilizadores::frmTabUtilizadores(QWidget *parent) : frmTabMestre(DescricoesMestres::utilizadores(), parent)
{
    // Placed wide, so that they keep the program's font; their widths are set below.
    auto *l = rotulo(QStringLiteral("Password / Confir."), XRotulos, 720, 3000);
    l->setToolTip(QStringLiteral("Password / Confirmação"));
    // Both boxes come from here so that they share the mask (character 42, an asterisk), the
    // length limit and the height. The Tag property and the event filter have to be set on each by
    // hand, as they are created directly and not through a helper of the base class.
    auto caixaPassword = [this](const char *nome, int x) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nome));
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
        e->setMaxLength(128);
        e->setProperty("Tag", QStringLiteral("1"));
        poeNoLugar(e, x, 720, 2775, 285);
        e->installEventFilter(this);
        return e;
    };
    m_password = caixaPassword("txtPassword", XCaixas);
    rotulo(QStringLiteral("/"), 8880, 720, 375, 285)->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_confirmacao = caixaPassword("txtConfPassword", 9240);

    auto *cor = rotulo(QStringLiteral("Cor Menu Principal"), XRotulos, 1440, 3000);
    cor->setToolTip(QStringLiteral("Cor de Fundo do Menu Principal"));
    m_paleta = new QPushButton(QStringLiteral("Pa&leta de Cores"), this);
    m_paleta->setObjectName(QStringLiteral("cmdFormBackColor_Palete"));
    m_paleta->setAutoDefault(false);
    poeNoLugar(m_paleta, XCaixas, 1440, 1455, 285);
    m_amostra = new QLabel(this);
    m_amostra->setObjectName(QStringLiteral("lblFormBackColor"));
    m_amostra->setFrameShape(QFrame::Box);
    m_amostra->setAutoFillBackground(true);
    poeNoLugar(m_amostra, 7680, 1440, 1575, 285);
    // The button as wide as its caption, the sample after it.
    if (const int falta = m_paleta->sizeHint().width() - m_paleta->width(); falta > 0) {
        m_paleta->resize(m_paleta->width() + falta, m_paleta->height());
        m_amostra->move(m_amostra->x() + falta, m_amostra->y());
    }
    mostraCor(Qt::black);

    QLabel *rodape = rotulo(QStringLiteral("Dados para rodapé do Email"), XRotulos, 2040, 7455);
    QFont f = rodape->font();
    f.setBold(true);
    rodape->setFont(f);
    auto *linha = new QFrame(this);
    linha->setFrameShape(QFrame::HLine);
    poeNoLugar(linha, XRotulos, 2280, 12000 - XRotulos, 30);

    m_acessos = botao("cmdAcessos", QStringLiteral("Aces&sos"), 6120, 6840);
    m_desactivado = rotulo(QStringLiteral("(desactivado)"), XCaixas, 240);
    m_desactivado->setObjectName(QStringLiteral("lblDesactivado"));
    m_desactivado->setToolTip(QStringLiteral("O acesso deste utilizador ao servidor está desactivado: "
                                             "grave-o com uma Password para o reactivar."));
    {
        QPalette p = m_desactivado->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        m_desactivado->setPalette(p);
    }
    m_desactivado->hide();
    QList<QLabel *> legendas{l, cor};
    // The other captions in the same column count towards the widest one too. The footer heading
    // is left out: it runs across the panel with no box beside it, and its length would push the
    // boxes too far right.
    for (QLabel *outra : findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        if (outra != rodape && outra->x() == ControloBase::twipsParaPixels(this, XRotulos, Qt::Horizontal)
            && !legendas.contains(outra))
            legendas << outra;
    if (const auto *painel = findChild<QFrame *>(QStringLiteral("Label2"), Qt::FindDirectChildrenOnly))
        afastaCaixas(this, painel, legendas, m_amostra);
    // The mark of a disabled login right of the code, which gives it room for its longer text.
    {
        QLineEdit *codigo = caixaCodigo();
        // Room for the longer text plus the label's own margins, found as its size hint less the
        // width of its present text. If the long text takes 150, the hint is 72 and the present
        // text 70, the mark gets 152. The code box then gives up that width and the gap, and the
        // mark starts one gap after its new right edge.
        const int largura = m_desactivado->fontMetrics().horizontalAdvance(MarcaVigia)
                            + m_desactivado->sizeHint().width()
                            - m_desactivado->fontMetrics().horizontalAdvance(m_desactivado->text());
        const int espaco = ControloBase::twipsParaPixels(this, 120, Qt::Horizontal);
        codigo->resize(codigo->width() - largura - espaco, codigo->height());
        m_desactivado->setGeometry(codigo->geometry().right() + 1 + espaco, codigo->y(), largura, codigo->height());
    }
    connect(m_paleta, &QPushButton::clicked, this, &frmTabUtilizadores::EscolheCor);
    connect(m_acessos, &QPushButton::clicked, this, &frmTabUtilizadores::Acessos);
}

qint64 frmTabUtilizadores::valorCor(const QColor &cor)
{
    // Red 255, green 128, blue 0 gives 255 + 256 * 128 = 33023. corDoValor must stay the exact
    // inverse, or saved colours would change when shown again.
    return cor.red() + 256 * cor.green() + 65536 * static_cast<qint64>(cor.blue());
}

QColor frmTabUtilizadores::corDoValor(qint64 valor)
{
    // Values outside 24 bits, such as -1 or 16777216, show as black. Otherwise the bytes are taken
    // lowest first: 33023 is 0x80FF, so red is 255, green 128 and blue 0.
    if (valor < 0 || valor > 0xFFFFFF)
        return Qt::black;
    return QColor(static_cast<int>(valor & 0xFF), static_cast<int>((valor >> 8) & 0xFF),
                  static_cast<int>((valor >> 16) & 0xFF));
}

void frmTabUtilizadores::mostraCor(const QColor &cor)
{
    // m_cor is what a save writes, so the sample and the member are changed together here and
    // nowhere else.
    m_cor = cor;
    QPalette p = m_amostra->palette();
    p.setColor(QPalette::Window, cor);
    m_amostra->setPalette(p);
}

void frmTabUtilizadores::depoisDeCarregar()
{
    // The logged-in user's own row, when the grid has it in the same letter case.
    const QString actual = EstadoLogin::actual().UtilizadorActual;
    const GridModel *m = grelha()->modelo();
    // The column is found by its caption, so its position in the grid may change. Without that
    // column, or without a matching row, the selection is left alone.
    int coluna = -1;
    for (int c = 0; c < m->colunas(); ++c)
        if (m->coluna(c).etiqueta.compare(u"Utilizador", Qt::CaseInsensitive) == 0)
            coluna = c;
    if (coluna < 0)
        return;
    for (int r = 0; r < m->linhas(); ++r) {
        if (m->celula(r, coluna) == actual) {
            // The model's rows count from 0 and the grid's selection from 1, so model row 0 is
            // selected as 1. Mostra follows to bring that record onto the screen.
            grelha()->seleccionaLinha(r + 1);
            Mostra();
            return;
        }
    }
}

void frmTabUtilizadores::aoMostrar(const QSqlRecord &r)
{
    mostraAcesso();
    // Black goes in first so that a record with no colour does not keep the colour of the user
    // shown before it.
    mostraCor(Qt::black);
    const int i = r.indexOf(QStringLiteral("wmenu_backcolor"));
    if (i >= 0 && !r.isNull(i))
        mostraCor(corDoValor(r.value(i).toString().toLongLong()));
}

// The colour sample stays: a new user takes the colour of the one shown before.
void frmTabUtilizadores::aoLimpar()
{
    m_desactivado->hide();
    m_password->clear();
    m_confirmacao->clear();
}

void frmTabUtilizadores::codigoEmFalta()
{
    if (caixaCodigo()->isEnabled())
        caixaCodigo()->setFocus();
}

void frmTabUtilizadores::EscolheCor()
{
    if (QWidget *linha1 = campo(QStringLiteral("txtEmail_Linha1")))
        linha1->setFocus();
    // A cancelled dialog leaves the sample as it was.
    if (const auto cor = SeletorCor::actual().escolherCor(this, m_ultimaEscolhida)) {
        m_ultimaEscolhida = *cor;
        mostraCor(*cor);
    }
}

void frmTabUtilizadores::Acessos()
{
    const QString login = codigoNormalizado();
    if (login.isEmpty())
        return;
    // "SUPERVISOR", "SA" and the server's superusers pass every gate: no rights to edit.
    if (Acessos::AcessoTotal(login)) {
        Prompter::actual().alertInfo(QString(), QStringLiteral("Este Utilizador tem acesso TOTAL."), 0);
        return;
    }
    frmAcessos &editor = frmAcessos::instancia();
    editor.setUtilizador(login);
    editor.ShowForm();
}

// Spaces alone count as no password. Any other text is used as typed, with its outer spaces, since
// only this test trims.
bool frmTabUtilizadores::passwordDefinida() const { return !m_password->text().trimmed().isEmpty(); }

bool frmTabUtilizadores::validaGravar()
{
    const EstadoLogin &estado = EstadoLogin::actual();
    // The answer decides what is required: an absent login needs an acceptable name and a
    // password, because saving will create it, while an existing one may be saved with the boxes
    // empty and keeps its password.
    const auto existe = Mervo::Ver_se_Existe_Login(estado.ServidorActual, estado.PasswordActual, codigoNormalizado());
    // Not knowing is not "absent": its connection message has been shown.
    if (existe == Mervo::ExisteLogin::Desconhecido)
        return false;
    if (existe == Mervo::ExisteLogin::Ausente) {
        if (const QString recusa = UtilizadoresDados::recusaNomeNovo(UtilizadoresDados::nomeRole(codigoNormalizado()));
            !recusa.isEmpty()) {
            Prompter::actual().alertInfo(QStringLiteral("ATENÇÃO!"), recusa, 0);
            codigoEmFalta();
            return false;
        }
    }
    if (existe == Mervo::ExisteLogin::Ausente && !passwordDefinida()) {
        Prompter::actual().alertInfo(QStringLiteral("ATENÇÃO!"), QStringLiteral("Tem que definir uma Password."), 0);
        if (m_password->isEnabled())
            m_password->setFocus();
        return false;
    }
    // The raw texts are compared, for existing logins too, so text in the confirmation box alone
    // also stops the save.
    if (m_password->text() != m_confirmacao->text()) {
        Prompter::actual().alertInfo(QStringLiteral("ATENÇÃO!"), QStringLiteral("Password diferente da confirmação!"), 0);
        return false;
    }
    return true;
}

QList<ValorCampo> frmTabUtilizadores::valoresExtra() const
{
    // The colour is written on every save, touched or not: a user whose colour was null is shown
    // black and saved with 0.
    return {ValorCampo{QStringLiteral("WMenu_BackColor"), valorCor(m_cor)}};
}

DadosMestre::Passo frmTabUtilizadores::passoGravar()
{
    // An empty step makes DadosMestre::grava skip the login work. Otherwise the password is copied
    // into the step, which then does not depend on what the box holds when it runs.
    if (!passwordDefinida())
        return {};
    const QString password = m_password->text();
    return [password](const QSqlDatabase &db, qint64, const QString &login) {
        UtilizadoresDados::definePassword(db, login, password);
    };
}

DadosMestre::Passo frmTabUtilizadores::passoEliminar()
{
    // Cleared before each delete, so that a login noted by an earlier delete that failed is not
    // acted on after this one. The step holds this screen's pointer, so the screen must outlive
    // the delete.
    m_desactivadoAoEliminar.clear();
    return [this](const QSqlDatabase &db, qint64, const QString &login) {
        UtilizadoresDados::eliminaAcessos(db, login);
        if (UtilizadoresDados::desactiva(db, login))
            m_desactivadoAoEliminar = login;
    };
}

// A workstation of the leaver that finished connecting while the delete's transaction was open
// is ended now that the refusal has committed.
void frmTabUtilizadores::depoisDeEliminar(const QString &)
{
    // Taking the login and emptying the member in one go means that it is acted on once. By now
    // the user is deleted, so a failure below is only reported and undoes nothing.
    const QString login = std::exchange(m_desactivadoAoEliminar, QString());
    if (login.isEmpty())
        return;
    try {
        UtilizadoresDados::terminaSessoes(QSqlDatabase::database(LigacaoGeral, false), login);
    } catch (const RuntimeError &e) {
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, DescricoesMestres::utilizadores().caption,
                                            QStringLiteral("Eliminar"));
    }
}

void frmTabUtilizadores::mostraAcesso()
{
    const QString login = codigoNormalizado();
    bool desactivado = false;
    try {
        // Without a login the server is not asked, and no mark is shown.
        desactivado = !login.isEmpty()
                      && UtilizadoresDados::acesso(QSqlDatabase::database(LigacaoGeral, false), login)
                             == UtilizadoresDados::Acesso::Desactivado;
    } catch (const RuntimeError &) {
        // Not knowing shows no mark; the row itself is shown.
    }
    // Disabled by the lock table's watch: when and why, in the mark's hint.
    std::optional<UtilizadoresDados::Desactivacao> pelaVigia;
    // A second read with its own guard: if it fails, the login is still marked as disabled, only
    // with the plain text and hint.
    if (desactivado)
        try {
            pelaVigia = UtilizadoresDados::desactivacao(QSqlDatabase::database(LigacaoGeral, false), login);
        } catch (const RuntimeError &) {
        }
    const QString reactivar = QStringLiteral("Grave-o com uma Password para o reactivar.");
    m_desactivado->setText(pelaVigia ? MarcaVigia : QStringLiteral("(desactivado)"));
    // The first letter is lowered because the sentence continues after a colon there: "Grave-o"
    // becomes "grave-o".
    m_desactivado->setToolTip(pelaVigia ? UtilizadoresDados::textoDesactivacao(*pelaVigia) + u' ' + reactivar
                                        : QStringLiteral("O acesso deste utilizador ao servidor está desactivado: ")
                                              + reactivar.front().toLower() + reactivar.mid(1));
    m_desactivado->resize(m_desactivado->sizeHint().width(), m_desactivado->height());
    m_desactivado->setVisible(desactivado);
}

// Deleting a user with history is refused, as it must be: whoever has left is kept from
// entering by disabling his login instead.
void frmTabUtilizadores::eliminacaoRecusada(qint64)
{
    const QString login = codigoNormalizado();
    const QString ecra = DescricoesMestres::utilizadores().caption;
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral, false);
    try {
        // Only an active login is offered for disabling; one in any other state ends here without
        // a question.
        if (login.isEmpty() || UtilizadoresDados::acesso(db, login) != UtilizadoresDados::Acesso::Activo)
            return;
        const int resposta = Prompter::actual().alertYesNo(
            QStringLiteral("Eliminação de Registos"),
            QStringLiteral("O utilizador %1 tem histórico e não pode ser eliminado.").arg(login),
            QStringLiteral("Deseja desactivar o seu acesso ao servidor, para que não possa voltar a entrar?"), 1,
            QStringLiteral("&Sim"), QStringLiteral("&Não"), 2, 2);
        // Answer 1 is the first button, "Sim". Any other answer leaves the login enabled.
        if (resposta != 1)
            return;
        QList<PresencaServidor::Titular> detentores;
        {
            // The block ends the wait indicator before the next message opens, and also when the
            // call throws.
            const EsperaVisivel espera;
            detentores = UtilizadoresDados::desactivaAcesso(db, ecra, login);
        }
        // Disabling returned holders that are still there, and the user is told who they are.
        if (!detentores.isEmpty())
            Prompter::actual().alertInfo(ecra, UtilizadoresDados::textoDetentores(login, detentores), 2,
                                         QStringLiteral("&Ok"));
    } catch (const RuntimeError &e) {
        // Refused half-way, he may be out of the company all the same: shown as he stands.
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, ecra, QStringLiteral("Eliminar"));
    }
    // Reached after success and after a caught failure alike, so the mark shows what the server
    // says and not what was attempted.
    mostraAcesso();
}

void frmTabUtilizadores::depoisDeGravar(const QString &login)
{
    EstadoLogin &estado = EstadoLogin::actual();
    // The window takes the new colour at once only when the saved login equals the current one,
    // letter case included.
    if (login == estado.UtilizadorActual)
        if (JanelaPrincipal *j = JanelaPrincipal::actual())
            j->setBackColor(valorCor(m_cor));
    // The open connection keeps working after its own password changed: only later
    // connections need the new one.
    if (passwordDefinida() && UtilizadoresDados::nomeRole(login) == UtilizadoresDados::nomeRole(estado.UtilizadorActual))
        estado.PasswordActual = m_password->text();
}

QString frmTabUtilizadores::descricaoLog() const { return codigoNormalizado(); }
