/*
 * Keeps one date in two strings, the regional entry text and the "yyyy-MM-dd" value, which only
 * `interpreta` and `limpa` write, so the two change together. Typed text, assignments, steps and
 * calendar picks all end in `interpreta`, and the box is then set to the entry form or the display
 * form depending on who called. `interpretaCaixa` recognises both forms, so a value already read
 * is not parsed a second time. Several paths run pending events halfway, during which handlers may
 * even destroy the control; work that follows such a point needs a guarded pointer. `m_ordem` is a
 * stored copy of the regional order, kept for judging pasted text.
 */
#include "controls/edatas.h"

#include "controls/frm_data_cal.h"
#include "util/conversao_regional.h"
#include "util/cp1252.h"
#include "util/prompter.h"
#include "util/regionais.h"
#include "util/relogio.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kLarguraSetasTwips = 255;

// Joins the pieces with nothing between them, so that a date can afterwards be cut by position.
QString juntaPecas(const QString &texto, const QString &separador)
{
    QStringList pecas;
    EDiv::FastStripString(texto, separador, pecas);
    return pecas.join(QString());
}

// An empty text passes, so an empty piece between two separators is left for the interpretation to
// judge.
bool soDigitos(QStringView s)
{
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A text of the box that is a date and nothing more: digits and the date separator only,
// no part longer than its place in the regional order, and accepted by the interpretation.
bool dataCompleta(const QString &texto, const QString &ordem)
{
    const DefRegionais &r = DefRegionais::actuais();
    const QString letras = QString(ordem).remove(u'-');
    const QString &sep = r.SeparadorData;
    if (!sep.isEmpty() && texto.contains(sep)) {
        const QStringList partes = texto.split(sep);
        if (partes.size() > 3)
            return false;
        // Each piece is measured against the letter at its own position: with the order D, M, Y
        // the limits are 2, 2 and 4, so "05-03-2024" goes on and "005-03-2024" is refused. A piece
        // beyond the known letters gets the limit of 2.
        for (qsizetype i = 0; i < partes.size(); ++i)
            if (!soDigitos(partes.at(i)) || partes.at(i).size() > (i < letras.size() && letras.at(i) == u'Y' ? 4 : 2))
                return false;
    } else if (!soDigitos(texto) || texto.size() > 8) {
        // Without separators the longest date is 2 + 2 + 4 = 8 digits, as in "05032024".
        return false;
    }
    // The checks above look only at the shape; a text such as "99-99-2024" passes them and is
    // decided here.
    return InterpretaData(texto, RegrasData{ordem, sep, r.FormatoDataCurta}, Relogio::actual().hoje()).aceite();
}

} // namespace

Edatas::Edatas(QWidget *parent) : ControloBase(parent)
{
    m_txtData = new QLineEdit(this);
    m_txtData->setObjectName(QStringLiteral("txtData"));

    m_upDown = new QWidget(this);
    m_upDown->setObjectName(QStringLiteral("UpDown1"));
    auto *setas = new QVBoxLayout(m_upDown);
    setas->setContentsMargins(0, 0, 0, 0);
    setas->setSpacing(0);
    const auto seta = [this, setas](Qt::ArrowType tipo, const char *nome) {
        auto *b = new QToolButton(m_upDown);
        b->setObjectName(QString::fromLatin1(nome));
        b->setArrowType(tipo);
        b->setAutoRepeat(true);
        // Clicking an arrow must not take the focus from the box, or each click would count as
        // leaving it and trigger a reading of its text.
        b->setFocusPolicy(Qt::NoFocus);
        // With their size hints ignored, the two buttons share the height of the column equally,
        // however low the control is.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        setas->addWidget(b);
        return b;
    };
    m_cima = seta(Qt::UpArrow, "UpDown1Cima");
    m_baixo = seta(Qt::DownArrow, "UpDown1Baixo");

    defineCaixa(m_txtData);
    filtraColagens();
    setDisabledPreto(false); // a disabled date control looks disabled
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Fires for text set by the program as well as typed text, so a single assignment can emit
    // `Change` several times while the box passes from one form to another.
    connect(m_txtData, &QLineEdit::textChanged, this, [this] { Q_EMIT Change(); });
    connect(m_cima, &QToolButton::clicked, this, [this] { passo(1, true); });
    connect(m_baixo, &QToolButton::clicked, this, [this] { passo(-1, true); });

    m_ordem = m_ediv.CreateStrPos();
    // Comes last because it lays out both the box and the arrow column, which must exist by then.
    ActFontSize();
}

Edatas::~Edatas() = default;

// --- Value ---

QString Edatas::formaVisivel()
{
    if (m_conteudoAMD.isEmpty())
        return QString();
    QString padrao = DefRegionais::actuais().FormatoDataCurta;
    // Turns "dd-MM-yyyy" into "dd-MMM-yyyy", so the month is shown by name instead of by number.
    padrao.replace(QStringLiteral("MM"), QStringLiteral("MMM"));
    return m_ediv.DtFormat(m_conteudoAMD, padrao, 0, 0, true).toString();
}

void Edatas::limpa()
{
    m_txtData->setText(QString());
    m_conteudoAMD.clear();
    m_conteudo.clear();
}

bool Edatas::interpreta(const QString &texto, bool mensagens)
{
    const DefRegionais &r = DefRegionais::actuais();
    // Read again at every interpretation so that a changed regional order is followed, and stored
    // because `colagem` uses this copy.
    m_ordem = m_ediv.CreateStrPos();
    const InterpretacaoData d =
        InterpretaData(texto, RegrasData{m_ordem, r.SeparadorData, r.FormatoDataCurta}, Relogio::actual().hoje());
    switch (d.estado) {
    case InterpretacaoData::Estado::Vazio:
        // A blank text also returns false, but with no message and no move of the focus: false
        // means that there is no date, not necessarily that the text was refused.
        limpa();
        return false;
    case InterpretacaoData::Estado::Aceite:
        // The value is stored before the box is written, so a `Change` handler started by
        // `setText` already reads the new date.
        m_conteudoAMD = d.ConteudoAMD;
        m_conteudo = d.Conteudo;
        m_txtData->setText(m_conteudo);
        return true;
    case InterpretacaoData::Estado::Recusado: break;
    }
    if (mensagens)
        Prompter::actual().messageBox(d.mensagem, IconeCaixa::Critico);
    limpa();
    // Pending events, which may include a focus change under way, run before the focus is taken
    // back. They may also destroy the box, hence the guarded pointer.
    QPointer<QLineEdit> caixa(m_txtData);
    QCoreApplication::processEvents();
    if (caixa)
        caixa->setFocus(Qt::OtherFocusReason);
    return false;
}

// The box's text read as the user left it. The display form of the current value (shown
// after a calendar pick or an assignment while the box kept the focus) is that value: it
// is not read again, since its month name would not read as a month.
bool Edatas::interpretaCaixa()
{
    const QString texto = m_txtData->text();
    if (!m_conteudoAMD.isEmpty() && (texto == m_conteudo || texto == formaVisivel())) {
        // Back to the entry form: Enter on "05-Mar-2024" leaves "05-03-2024" in the box. On
        // leaving the box, `focoPerdido` puts the display form back afterwards.
        m_txtData->setText(m_conteudo);
        return true;
    }
    return interpreta(texto, true);
}

void Edatas::setConteudo(const QString &texto)
{
    if (interpreta(texto, false)) {
        QCoreApplication::processEvents();
        m_txtData->setText(formaVisivel());
        return;
    }
    // `interpreta` has already emptied the control at this point, so the new value depends wholly
    // on what PData returns; a blank result leaves the control empty.
    setConteudoAMD(m_ediv.PData(texto, false, true));
}

void Edatas::setConteudoAMD(const QString &valor)
{
    if (EDiv::TrimBrancos(valor).isEmpty()) {
        limpa();
        return;
    }
    const QString &sep = DefRegionais::actuais().SeparadorData;
    QString digitos = valor;
    if (!sep.isEmpty() && digitos.contains(sep))
        digitos = juntaPecas(digitos, sep);
    if (digitos.contains(u'-'))
        digitos = juntaPecas(digitos, QStringLiteral("-"));
    // Fixed positions after the separators are gone: "2024-03-05" becomes "20240305" and gives
    // "2024", "03" and "05". The value must therefore come year first, with four digits for the
    // year and two each for month and day.
    const QString ano = digitos.left(4);
    const QString mes = EDiv::Zerar(digitos.mid(4, 2), 2);
    const QString dia = EDiv::Zerar(digitos.mid(6, 2), 2);

    QString texto;
    // Only the letters Y, M and D add digits; anything else in the order is passed over. With the
    // order D, M, Y the example becomes "05032024".
    for (const QChar letra : m_ediv.CreateStrPos()) {
        if (letra == u'Y')
            texto += ano;
        else if (letra == u'M')
            texto += mes;
        else if (letra == u'D')
            texto += dia;
    }
    m_txtData->setText(texto);
    interpreta(texto, true);
    // After a refusal the value is already empty, so this leaves the box blank and not with the
    // rejected digits.
    m_txtData->setText(formaVisivel());
}

int Edatas::DtPart_Year() { return m_ediv.PData_Year(m_conteudoAMD); }

int Edatas::DtPart_Month() { return m_ediv.PData_Month(m_conteudoAMD); }

int Edatas::DtPart_Day() { return m_ediv.PData_Day(m_conteudoAMD); }

// --- Steps and calendar ---

void Edatas::passo(int dias, bool porBotao)
{
    if (m_locked)
        return;
    const QString &sep = DefRegionais::actuais().SeparadorData;
    const QString texto = m_txtData->text();
    if (EDiv::TrimBrancos(texto).isEmpty()) {
        // The step below still applies to this date, so Up on an empty box ends on tomorrow and
        // Down on yesterday.
        interpreta(sep + sep, true); // today
    } else if (m_conteudoAMD.isEmpty() || (texto != m_conteudo && texto != formaVisivel())) {
        // Typed and not read yet: the step starts from what the user typed.
        if (!interpreta(texto, true))
            return;
    }
    const QDate data = m_ediv.ConvertToDate(m_conteudoAMD, true, true);
    if (!data.isValid())
        return;

    // The limits keep the year at four digits. They act differently at each end: going back stops
    // at 1000-01-01, while going forward from 9999-12-31 leaves the date where it was.
    const QDate primeiro(1000, 1, 1), ultimo(9999, 12, 31);
    QDate nova = data.addDays(dias);
    if (dias < 0 && (!nova.isValid() || nova <= primeiro))
        nova = primeiro;
    if (dias > 0 && (!nova.isValid() || nova > ultimo))
        nova = data;

    QString entrada = m_ediv.GData(ConversaoRegional::dataAMD(nova));
    if (sep.isEmpty() || !entrada.contains(sep)) {
        // A short-date pattern written with another separator: the digits in the regional order.
        entrada.clear();
        for (const QChar letra : m_ediv.CreateStrPos())
            entrada += letra == u'Y' ? nova.toString(QStringLiteral("yyyy"))
                : letra == u'M'      ? nova.toString(QStringLiteral("MM"))
                : letra == u'D'      ? nova.toString(QStringLiteral("dd"))
                                     : QString();
    }
    // The new date goes through the same reading as typed text, which keeps the entry text and the
    // stored value in step.
    interpreta(entrada, true);
    if (porBotao)
        m_txtData->setText(formaVisivel());

    // A handler run by the pending events may delete this control; no member may be touched after
    // that.
    QPointer<Edatas> eu(this);
    QCoreApplication::processEvents();
    if (!eu)
        return;
    m_txtData->selectAll();
    // Emitted last, when the value, the box and the selection are final, so a handler can read the
    // new date.
    if (dias > 0)
        Q_EMIT UpClick();
    else
        Q_EMIT DownClick();
}

void Edatas::abreCalendario()
{
    if (m_locked || !isEnabled())
        return;
    QPointer<Edatas> eu(this);
    QCoreApplication::processEvents();
    if (!eu)
        return;
    // The calendar works on a local copy, so closing it without a choice leaves the value as it
    // was. The pointer is tested again because the control may be gone by the time the calendar
    // returns.
    QString data = m_conteudoAMD;
    if (!frmDataCal::ShowDataCal_(data) || !eu)
        return;
    setConteudoAMD(data);
    // Emitted only for a date picked in the calendar; typed and stepped dates do not raise it.
    Q_EMIT ValidaData();
}

// --- Keys and focus ---

void Edatas::focoGanho()
{
    // Editing starts from the numeric form, since the key filter takes digits and separators but
    // no letters of a month name.
    m_txtData->setText(m_conteudo);
    EDiv::SelAoEntrar(m_txtData);
}

void Edatas::focoPerdido()
{
    interpretaCaixa();
    m_txtData->setText(formaVisivel());
}

// Returns true when the key has been dealt with and must not reach the box. An arrow key steps the
// date before `KeyDown` is emitted, so the handler sees the new date, and changing the code there
// does not undo the step.
bool Edatas::filtraTecla(QKeyEvent *k)
{
    // Key down.
    int tecla = codigoTecla(k);
    int shift = mascaraShift(k->modifiers());
    const bool seta = tecla == 38 || tecla == 40;
    if (seta)
        passo(tecla == 38 ? 1 : -1, false);
    Q_EMIT KeyDown(tecla, shift);
    if (seta || atalhoDeEdicao(k))
        return true;

    // Key press: the typed character, filtered.
    const int original = codigoCaracter(k);
    if (original < 0 || original == 8)
        return false;
    int ascii = original;
    const QString &sep = DefRegionais::actuais().SeparadorData;
    const QString texto = m_txtData->text();
    // A typed character replaces the selection, so the limits on separators and length apply only
    // when nothing is selected.
    const bool semSeleccao = !m_txtData->hasSelectedText();
    if (!sep.isEmpty() && k->text() == sep) {
        if (semSeleccao && m_ediv.ContaCHR(texto, sep) >= 2)
            ascii = 0;
    } else {
        if (!(ascii >= '0' && ascii <= '9') && ascii != 13 && ascii != 27)
            ascii = 0;
        if (semSeleccao && texto.size() > 10)
            ascii = 0;
        if (ascii == 13 || ascii == 27)
            interpretaCaixa();
        // The handler receives the code by reference: setting it to 0 drops the key, and another
        // code replaces the character. Separators do not pass through here.
        Q_EMIT KeyPress(ascii);
    }
    if (ascii == 0)
        return true;
    if (ascii == original)
        return false;
    // The key event still carries the original character, so a replaced one is inserted by hand.
    // `insert` also works on a read-only box, which is why the lock is tested here.
    if (!m_locked)
        m_txtData->insert(QString(QChar(cp1252::paraUnicode(static_cast<unsigned char>(ascii)))));
    return true;
}

// Judges the text the whole box would hold after the paste, not the pasted piece alone: "03"
// pasted between "05-" and "-2024" is tested as "05-03-2024".
std::optional<QString> Edatas::colagem(const QString &antes, const QString &colado, const QString &depois) const
{
    const QString peca = colado.trimmed();
    if (m_locked || !dataCompleta(antes + peca + depois, m_ordem))
        return std::nullopt;
    return peca;
}

bool Edatas::eventFilter(QObject *obj, QEvent *e)
{
    if (obj == m_txtData) {
        switch (e->type()) {
        case QEvent::KeyPress:
            if (filtraTecla(static_cast<QKeyEvent *>(e)))
                return true;
            break;
        case QEvent::KeyRelease: {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->isAutoRepeat())
                break;
            int codigo = codigoTecla(k);
            int shift = mascaraShift(k->modifiers());
            // Enter and the arrows end with the whole text selected, ready to be typed over, and
            // emit no `KeyUp`.
            if (codigo == 13 || codigo == 38 || codigo == 40) {
                QPointer<QLineEdit> caixa(m_txtData);
                QCoreApplication::processEvents();
                if (caixa)
                    caixa->selectAll();
            } else {
                Q_EMIT KeyUp(codigo, shift);
            }
            break;
        }
        case QEvent::MouseButtonDblClick: abreCalendario(); return true;
        default: break;
        }
    }
    return ControloBase::eventFilter(obj, e);
}

// --- Sizes ---

int Edatas::larguraSetas() const { return twipsParaPixels(this, kLarguraSetasTwips, Qt::Horizontal); }

QFont Edatas::Fonte() const { return m_txtData->font(); }

void Edatas::setFonte(const QFont &fonte)
{
    m_txtData->setFont(fonte);
    ActFontSize();
}

void Edatas::ActFontSize()
{
    setMinimumHeight(alturaMinima());
    updateGeometry();
    dispoe();
}

QSize Edatas::minimumSizeHint() const
{
    return QSize(m_txtData->minimumSizeHint().width() + larguraSetas(), alturaMinima());
}

QSize Edatas::sizeHint() const
{
    const QFontMetrics fm(m_txtData->font());
    // Sample of the display form at full length, with two average characters to spare.
    const int texto = fm.horizontalAdvance(QStringLiteral("00-Mmm-0000")) + fm.averageCharWidth() * 2;
    const int largura = m_txtData->minimumSizeHint().width() + texto + larguraSetas();
    return QSize(largura, qMax(alturaMinima(), m_txtData->sizeHint().height()));
}

void Edatas::dispoe()
{
    const int setas = larguraSetas();
    // A control narrower than the arrows gives the box no width instead of a negative one.
    const int caixa = qMax(0, width() - setas);
    m_txtData->setGeometry(0, 0, caixa, height());
    m_upDown->setGeometry(caixa, 0, setas, height());
}

void Edatas::resizeEvent(QResizeEvent *e)
{
    ControloBase::resizeEvent(e);
    dispoe();
}

void Edatas::showEvent(QShowEvent *e)
{
    // Refreshed on showing, so a paste made before anything is read follows the current regional
    // order.
    m_ordem = m_ediv.CreateStrPos();
    ControloBase::showEvent(e);
}

// Read-only stops typing alone; steps, calendar and paste each test `m_locked` themselves.
// Assignments by the program still work on a locked control.
void Edatas::setLocked(bool valor)
{
    m_locked = valor;
    m_txtData->setReadOnly(valor);
    m_upDown->setEnabled(!valor);
}
