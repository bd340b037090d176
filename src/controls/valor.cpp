/*
 * Edits an amount kept in m_valor, with the line edit showing it either in display form or, while
 * being edited, as plain digits with ".". Entering the box writes the plain form; a key press is
 * filtered before it reaches the box, its release reads the text back into m_valor, and leaving
 * rounds the amount and restores the display form. m_teclaPendente marks a press whose release has
 * not come, and so decides whether the release, the edit itself or the loss of focus does the
 * reading. m_textoMostrado remembers the display form, so that it is not read as typed text.
 */
#include "controls/valor.h"

#include "controls/numero_lido.h"
#include "util/cp1252.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/regionais.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>

#include <cmath>
#include <limits>

namespace {

int botaoClassico(Qt::MouseButton b)
{
    // The codes are separate bits; a button without one is reported as 0.
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// A number given as a property: numbers as they are, texts read with "." or the regional
// decimal separator; anything else is no number.
std::optional<double> numeroDe(const QVariant &v)
{
    bool ok = false;
    if (v.typeId() == QMetaType::QString) {
        // The form with "." is tried first and the regional separator is replaced only if that
        // fails, so a text that already converts is not altered.
        QString t = EDiv::TrimBrancos(v.toString());
        double d = QLocale::c().toDouble(t, &ok);
        if (!ok) {
            t.replace(DefRegionais::actuais().SeparadorDecimal, QStringLiteral("."));
            d = QLocale::c().toDouble(t, &ok);
        }
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

int inteiroPar32(double d)
{
    // Halves go to the even neighbour, 2.5 to 2. The limits are applied before the cast because an
    // out-of-range double has no defined int value.
    const double r = std::nearbyint(d);
    if (r >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (r <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

} // namespace

Valor::Valor(QWidget *parent) : ControloBase(parent), m_caixa(new QLineEdit(this))
{
    m_caixa->setObjectName(QStringLiteral("Text1"));
    m_caixa->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_caixa->setText(QStringLiteral("0"));
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(m_caixa);
    // One line high like a native input, the box filling the control's whole height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_caixa->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    defineCaixa(m_caixa);
    filtraColagens();
    // textEdited is not sent for setText, so writing the display or the edit form from code does
    // not come back through quandoEditado.
    connect(m_caixa, &QLineEdit::textEdited, this, &Valor::quandoEditado);
    ActFontSize();
    // Writes the starting zero in display form without evalLostFocus, as nobody has left the box.
    trataPerdaFoco(false);
}

Valor::~Valor() = default;

void Valor::ActFontSize()
{
    setMinimumHeight(alturaMinima());
    updateGeometry();
}

QSize Valor::sizeHint() const
{
    const QSize s = m_caixa->sizeHint();
    return {s.width(), qMax(s.height(), alturaMinima())};
}

QSize Valor::minimumSizeHint() const
{
    const QSize s = m_caixa->minimumSizeHint();
    return {s.width(), alturaMinima()};
}

void Valor::setComprimento(int comprimento) { m_comprimento = comprimento; }

void Valor::setDecimais(const QVariant &decimais)
{
    const std::optional<double> d = numeroDe(decimais);
    // A value that is not a number counts as no decimals. Unless the box is locked, the call below
    // also rounds the stored amount, so raising the decimals later does not bring back digits
    // already dropped.
    m_decimais = d ? inteiroPar32(*d) : 0;
    trataPerdaFoco(true);
}

Moeda Valor::valor() const { return EDiv::ArredondaVal(m_valor, m_decimais, 1); }

void Valor::setValor(Moeda valor)
{
    m_valor = EDiv::ArredondaVal(valor, m_decimais, 1);
    mostra();
}

void Valor::setSeparador(const QVariant &separador)
{
    m_separador = separador;
    trataPerdaFoco(true);
}



QFont Valor::Fonte() const { return m_caixa->font(); }

void Valor::setFonte(const QFont &fonte) { m_caixa->setFont(fonte); }

bool Valor::Locked() const { return m_caixa->isReadOnly(); }

void Valor::setLocked(bool locked) { m_caixa->setReadOnly(locked); }

void Valor::SelCtrl() { m_caixa->selectAll(); }

QString Valor::textoEdicao() const
{
    const QString simples = m_valor.textoPonto();
    // The sign is taken from the text and put back at the end because digitosInteiros has none:
    // for "-0.5" it gives just "0".
    const bool negativo = simples.contains(u'-');
    const qsizetype ponto = simples.indexOf(u'.');
    // An amount without a point gets as many zeros as there are decimals, so "12" with two becomes
    // "12.00".
    const QString fraccao = ponto >= 0 ? simples.mid(ponto + 1) : QString(qMax(m_decimais, 0), u'0');
    QString t = NumeroLido::ler(simples).digitosInteiros();
    if (m_decimais > 0)
        t += u'.' + fraccao;
    if (negativo && !t.contains(u'-'))
        t.prepend(u'-');
    return t;
}

void Valor::trataGanhoFoco()
{
    // A read-only box keeps its display form, since nothing will be typed into it.
    if (Locked())
        return;
    m_caixa->setText(textoEdicao());
    EDiv::SelAoEntrar(m_caixa);
}

void Valor::mostra()
{
    // Kept exactly as written to the box, because leTexto compares the two texts to know that
    // nothing was typed.
    m_textoMostrado = EDiv::FDNum(m_valor, m_decimais);
    m_caixa->setText(m_textoMostrado);
}

void Valor::trataPerdaFoco(bool notifica)
{
    // A locked box keeps its amount and text untouched, but evalLostFocus is still sent when asked
    // for.
    if (!Locked()) {
        m_valor = EDiv::ArredondaVal(m_valor, m_decimais, 1);
        mostra();
    }
    if (notifica)
        emit evalLostFocus();
}

void Valor::focoGanho() { trataGanhoFoco(); }

void Valor::focoPerdido()
{
    // Typing whose key release never reached the box still counts.
    if (m_teclaPendente) {
        m_teclaPendente = false;
        // When the number is too large, demasiadoGrande has already gone through
        // trataPerdaFoco(true). Returning here keeps evalLostFocus from being sent twice.
        if (!Locked() && !leTexto())
            return;
    }
    trataPerdaFoco(true);
}

// An empty box also counts as wholly selected, both sizes being 0.
bool Valor::seleccaoTotal() const { return m_caixa->selectedText().size() == m_caixa->text().size(); }

bool Valor::cabeNoComprimento() const
{
    // Selected text will be replaced, so it does not count. With a limit of 5, "12345" with "45"
    // selected counts as 3 and takes another character. Zero or less means no limit.
    return m_comprimento <= 0 || m_caixa->text().size() - m_caixa->selectedText().size() < m_comprimento;
}

// Four is the most because NumeroLido::moeda keeps four decimals; a negative setting counts as
// none.
int Valor::casasPermitidas() const { return qBound(0, m_decimais, 4); }

// Digits past the decimals would be rounded away when the field is left: they are not taken.
bool Valor::cabemAsCasas(int codigo) const
{
    // Builds the text as it would be after the key and counts its decimals. With two allowed, a
    // "4" at the end of "1.23" is refused, and so is a point between the 2 and the 3 of "12345".
    QString depois = m_caixa->text();
    const int inicio = m_caixa->hasSelectedText() ? m_caixa->selectionStart() : m_caixa->cursorPosition();
    const int fim = m_caixa->hasSelectedText() ? m_caixa->selectionEnd() : inicio;
    depois.replace(inicio, fim - inicio, QChar(cp1252::paraUnicode(static_cast<unsigned char>(codigo))));
    const qsizetype casas = NumeroLido::ler(depois).casasDecimais();
    // The second test lets through a key that adds no decimals to a text already over the limit,
    // such as a digit typed in the whole part.
    return casas <= casasPermitidas() || casas <= NumeroLido::ler(m_caixa->text()).casasDecimais();
}

std::optional<QString> Valor::colagem(const QString &antes, const QString &colado, const QString &depois) const
{
    const std::optional<QString> peca = NumeroLido::formaDaCaixa(colado, true);
    if (!peca)
        return std::nullopt;
    const QString texto = antes + *peca + depois;
    // The text is judged as it would stand after the paste, because a good piece can spoil it:
    // "1.5" after "2." would give two points, and "-3" after "12" a sign in the middle.
    if (!NumeroLido::numeroCompleto(texto) || NumeroLido::ler(texto).casasDecimais() > casasPermitidas()
        || (m_comprimento > 0 && texto.size() > m_comprimento))
        return std::nullopt;
    // Only the converted piece is returned, not the joined text.
    return peca;
}

void Valor::demasiadoGrande()
{
    Prompter::actual().messageBox(QStringLiteral("Número demasiado Grande !\r"
                                                 "o Máximo é 922,337,203,685,477.00"),
                                  IconeCaixa::Nenhum);
    m_caixa->setText(QStringLiteral("0"));
    m_valor = Moeda();
    // This writes the zero in display form, so a box that still has the focus needs the edit form
    // again right after.
    trataPerdaFoco(true);
    if (m_caixa->hasFocus())
        trataGanhoFoco();
}

bool Valor::leTexto()
{
    // The display form stands for the value already: read as typed text it would lose its
    // fraction and groups ("1.234,50" reads 1.234).
    if (m_caixa->text() == m_textoMostrado)
        return true;
    // Reading stops at what does not fit, so a half-typed text such as "-" counts as 0 and raises
    // no error.
    const NumeroLido n = NumeroLido::ler(m_caixa->text());
    // Either sign: a negative number beyond the limit could not be held either.
    if (n.comparaMagnitude(kMaximoDigitado) > 0) {
        demasiadoGrande();
        return false;
    }
    // moeda() gives nothing outside the amount range, so kMaximoDigitado must stay inside it for
    // this dereference to be valid. The limit itself passes the check above; the same number with
    // a fraction does not.
    m_valor = *n.moeda();
    return true;
}

// An edit that no key release will read: pasted, cut or dropped with the mouse, or undone
// from the context menu.
void Valor::quandoEditado()
{
    // With a key still down, its release will do the reading.
    if (m_teclaPendente || Locked())
        return;
    // The result is not needed: on failure the box and the amount have already been set back to
    // zero.
    leTexto();
}

void Valor::insere(int codigo)
{
    // Of the codes below 32 only 8 acts, deleting backwards; the others insert nothing.
    if (codigo == 8)
        m_caixa->backspace();
    else if (codigo >= 32)
        m_caixa->insert(QString(QChar(cp1252::paraUnicode(static_cast<unsigned char>(codigo)))));
}

bool Valor::filtraCaracter(int codigo)
{
    // A locked box reports only codes 13 and 27. The rest go on to the line edit, which is
    // read-only.
    if (Locked()) {
        if (codigo == 13 || codigo == 27) {
            emit KeyPress(codigo);
            return codigo == 0;
        }
        return false;
    }
    // Taken before KeyPress is sent, so handlers do not see this code and the text does not
    // change.
    if (codigo == 92) {
        emit ShowCalculadora();
        return true;
    }
    const int original = codigo;
    const QString &decimal = DefRegionais::actuais().SeparadorDecimal;
    // The regional separator is accepted as well as "." and becomes "." below, the only point
    // NumeroLido::ler knows. A separator longer than one character cannot match a single key.
    const bool ehDecimal = codigo == '.'
                           || (decimal.size() == 1 && cp1252::deUnicode(decimal.front().unicode()) == codigo);
    if (ehDecimal) {
        // A second point is swallowed, unless the whole text is selected and the key is about to
        // replace it.
        if (m_caixa->text().contains(u'.') && !seleccaoTotal())
            return true;
        codigo = '.';
    } else if (codigo == '-') {
        if (m_caixa->text().contains(u'-') && !seleccaoTotal())
            return true;
    } else if (codigo == 13 || codigo == 27) {
        // The amount is rounded and shown before KeyPress goes out, so a handler for these keys
        // finds the finished value.
        trataPerdaFoco(true);
        emit KeyPress(codigo);
        return codigo == 0;
    } else if (codigo != 8 && !(codigo >= '0' && codigo <= '9')) {
        // A refused character still moves the cursor to the end and drops the selection.
        m_caixa->setFocus(Qt::OtherFocusReason);
        m_caixa->end(false);
        return true;
    }
    // The handler may change the code through the reference, and 0 cancels the key. The length and
    // decimals are therefore checked afterwards, on the code that will really be inserted.
    emit KeyPress(codigo);
    if (codigo == 0)
        return true;
    if (codigo != 8 && (!cabeNoComprimento() || !cabemAsCasas(codigo)))
        return true;
    // An unchanged code is left for the line edit to insert. A changed one, such as "," turned
    // into ".", is inserted here and the event stopped, or the original character would be typed
    // too.
    if (codigo == original)
        return false;
    insere(codigo);
    return true;
}

bool Valor::eventFilter(QObject *obj, QEvent *e)
{
    if (obj == m_caixa) {
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto *k = static_cast<QKeyEvent *>(e);
            // Tab leaves before the flag is set, so moving between fields is not taken for typing.
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
                break;
            // Set before the key can alter the text, so that quandoEditado leaves the reading to
            // the release.
            m_teclaPendente = true;
            int tecla = codigoTecla(k);
            int shift = mascaraShift(k->modifiers());
            const bool seta = tecla == 38 || tecla == 40;
            if (seta)
                m_caixa->selectAll();
            emit KeyDown(tecla, shift);
            if (seta)
                return true; // one line: nothing to move to
            if (atalhoDeEdicao(k))
                return true;
            const int codigo = codigoCaracter(k);
            if (codigo >= 0 && filtraCaracter(codigo))
                return true;
            break;
        }
        case QEvent::KeyRelease: {
            m_teclaPendente = false;
            if (Locked())
                break;
            auto *k = static_cast<QKeyEvent *>(e);
            int tecla = codigoTecla(k);
            int shift = mascaraShift(k->modifiers());
            // After these two codes the amount is not read again; only the size of the number in
            // the box is checked.
            if (tecla == 27 || tecla == 16) {
                if (NumeroLido::ler(m_caixa->text()).comparaMagnitude(kMaximoDigitado) > 0) {
                    demasiadoGrande();
                    break;
                }
            } else if (!leTexto()) {
                // KeyUp is not sent when the number was refused.
                break;
            }
            emit KeyUp(tecla, shift);
            break;
        }
        case QEvent::MouseButtonPress: {
            // A release may have gone to another widget. Clearing the flag lets quandoEditado read
            // a paste or cut made with the mouse from here on.
            m_teclaPendente = false;
            auto *m = static_cast<QMouseEvent *>(e);
            const QPointF p = m->position();
            emit MouseDown(botaoClassico(m->button()), mascaraShift(m->modifiers()),
                           static_cast<float>(pixelsParaTwips(this, qRound(p.x()), Qt::Horizontal)),
                           static_cast<float>(pixelsParaTwips(this, qRound(p.y()))));
            break;
        }
        case QEvent::DragEnter:
        case QEvent::Drop:
        // Dropped text and input method text have no key release of their own to read them, so
        // quandoEditado must be free to do it.
        case QEvent::InputMethod: m_teclaPendente = false; break;
        default: break;
        }
    }
    return ControloBase::eventFilter(obj, e);
}
