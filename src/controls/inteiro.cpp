/*
 * Edits a whole number held twice: as the text in the box and as m_valorBotoes, the value the
 * arrows step from. The two may differ while the user types; validacao and passo bring them
 * together through defineValorBotoes. Keys arrive in eventFilter, which filters characters on the
 * press and checks the maximum on the release, while edits without a key release are checked in
 * quandoEditado. Leaving the box runs validacao and then trataPerdaFoco; refoca runs the same
 * pair, puts the focus back, and uses m_refocando to stop the sequence from nesting.
 */
#include "controls/inteiro.h"

#include "controls/numero_lido.h"
#include "util/cp1252.h"
#include "util/ediv.h"
#include "util/prompter.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// The buttons are numbered as bits, 1, 2 and 4, for the MouseDown signal; other buttons give 0.
int botaoClassico(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

bool cabeEm16Bits(qint64 v) { return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max(); }

QToolButton *botaoSeta(QWidget *pai, Qt::ArrowType seta, const QString &nome)
{
    auto *b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setArrowType(seta);
    // Without focus of its own, a click on an arrow does not take the focus from the box and so
    // does not set off focoPerdido.
    b->setFocusPolicy(Qt::NoFocus);
    // Holding the arrow down repeats clicked, so the number keeps stepping, with a refocusing
    // after every step.
    b->setAutoRepeat(true);
    // The pair takes the box's height, however small the arrows get.
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    return b;
}

} // namespace

Inteiro::Inteiro(QWidget *parent) : ControloBase(parent), m_caixa(new QLineEdit(this))
{
    m_caixa->setObjectName(QStringLiteral("Text1"));
    m_caixa->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_botoes = new QWidget(this);
    m_botoes->setObjectName(QStringLiteral("UpDown1"));
    m_cima = botaoSeta(m_botoes, Qt::UpArrow, QStringLiteral("UpDown1Cima"));
    m_baixo = botaoSeta(m_botoes, Qt::DownArrow, QStringLiteral("UpDown1Baixo"));
    auto *lb = new QVBoxLayout(m_botoes);
    lb->setContentsMargins(0, 0, 0, 0);
    lb->setSpacing(0);
    lb->addWidget(m_cima);
    lb->addWidget(m_baixo);

    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(m_caixa);
    l->addWidget(m_botoes);
    // One line high like a native input, the box filling the control's whole height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_caixa->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    defineCaixa(m_caixa);
    filtraColagens();
    acrescentaParteVisivel(m_cima);
    acrescentaParteVisivel(m_baixo);

    connect(m_caixa, &QLineEdit::textEdited, this, &Inteiro::quandoEditado);
    connect(m_cima, &QToolButton::clicked, this, [this] {
        passo(1);
        refoca();
    });
    connect(m_baixo, &QToolButton::clicked, this, [this] {
        passo(-1);
        refoca();
    });

    // As a form would load it: the number while the buttons still have 0 to 10, then the limits.
    setValor(0);
    setMaximo(32000);
    setMinimo(-32000);
    ActFontSize();
}

Inteiro::~Inteiro() = default;

void Inteiro::ActFontSize()
{
    m_botoes->setFixedWidth(twipsParaPixels(this, kLarguraBotoesTwips, Qt::Horizontal));
    setMinimumHeight(alturaMinima());
    updateGeometry();
}

QSize Inteiro::sizeHint() const
{
    const QSize s = m_caixa->sizeHint();
    return {s.width() + m_botoes->width(), qMax(s.height(), alturaMinima())};
}

QSize Inteiro::minimumSizeHint() const
{
    const QSize s = m_caixa->minimumSizeHint();
    return {s.width() + m_botoes->width(), alturaMinima()};
}

int Inteiro::valor() const
{
    const std::optional<qint64> v = NumeroLido::ler(m_caixa->text()).inteiroPar();
    // A number outside -32768 to 32767 gives 0: a box holding "40000" reads as 0.
    return v && cabeEm16Bits(*v) ? static_cast<int>(*v) : 0;
}

void Inteiro::setValor(const QVariant &valor)
{
    // What is not a finite number counts as 0. Halves round to even in the default rounding mode,
    // so 2.5 gives 2 and 3.5 gives 4. Clamping comes before the conversion to qint64, which keeps
    // a huge double from overflowing it.
    bool ok = false;
    double d = valor.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        d = 0;
    d = std::nearbyint(d);
    if (d > m_maximo)
        d = m_maximo;
    if (d < m_minimo)
        d = m_minimo;
    defineValorBotoes(static_cast<qint64>(d));
}

void Inteiro::defineValorBotoes(qint64 v)
{
    // qMin and qMax accept limits given in reverse order. A value outside them leaves both the box
    // and the buttons as they were.
    if (v < qMin(m_minimo, m_maximo) || v > qMax(m_minimo, m_maximo))
        return;
    const int antes = m_valorBotoes;
    m_valorBotoes = static_cast<int>(v);
    // The text is written even when the value stays the same, so "007" becomes "7"; Change is
    // emitted for a different value alone.
    m_caixa->setText(QString::number(v));
    if (antes != m_valorBotoes)
        emit Change();
}

void Inteiro::setMaximo(int maximo)
{
    if (!cabeEm16Bits(maximo))
        return;
    // A box showing "500" with a new maximum of 100 goes to "100". The box and the buttons are
    // lowered here without Change being emitted.
    if (NumeroLido::ler(m_caixa->text()).compara(maximo) > 0)
        m_caixa->setText(QString::number(maximo));
    m_maximo = maximo;
    // The buttons are left alone while the new maximum lies below the minimum, as happens when a
    // caller replaces both limits one after the other.
    if (m_valorBotoes > maximo && maximo >= m_minimo)
        m_valorBotoes = maximo;
}

void Inteiro::setMinimo(int minimo)
{
    if (!cabeEm16Bits(minimo))
        return;
    // The mirror of setMaximo: with a new minimum of 0, "-5" becomes "0", again without Change.
    if (NumeroLido::ler(m_caixa->text()).compara(minimo) < 0)
        m_caixa->setText(QString::number(minimo));
    m_minimo = minimo;
    if (m_valorBotoes < minimo && minimo <= m_maximo)
        m_valorBotoes = minimo;
}



QFont Inteiro::Fonte() const { return m_caixa->font(); }

void Inteiro::setFonte(const QFont &fonte)
{
    m_caixa->setFont(fonte);
    ActFontSize();
}

bool Inteiro::Locked() const { return m_caixa->isReadOnly(); }

void Inteiro::setLocked(bool locked)
{
    m_caixa->setReadOnly(locked);
    m_cima->setEnabled(!locked);
    m_baixo->setEnabled(!locked);
}

void Inteiro::passo(int delta)
{
    // The buttons follow what was typed, as long as it is a number they can hold.
    int base = m_valorBotoes;
    // With a last value of 5 and limits of ±32000, typing "20" and stepping up gives 21; typing
    // "40000" is out of range, so the step starts from 5 and gives 6.
    const std::optional<qint64> digitado = NumeroLido::ler(m_caixa->text()).inteiroPar();
    if (digitado && *digitado >= m_minimo && *digitado <= m_maximo)
        base = static_cast<int>(*digitado);
    if ((delta > 0 && base < m_maximo) || (delta < 0 && base > m_minimo))
        defineValorBotoes(base + delta);
}

// Gives the typed number to the buttons, which is where Change is emitted for typing, then answers
// a number below the minimum. The 32-bit test comes before defineValorBotoes applies the actual
// limits.
void Inteiro::validacao()
{
    const NumeroLido n = NumeroLido::ler(m_caixa->text());
    if (const std::optional<qint64> v = n.inteiroPar(); v && *v >= std::numeric_limits<qint32>::min()
                                                        && *v <= std::numeric_limits<qint32>::max())
        defineValorBotoes(*v);
    if (n.compara(m_minimo) < 0) {
        Prompter::actual().messageBox(QStringLiteral("Número demasiado Pequeno !\ro Mínimo é ")
                                          + QString::number(m_minimo),
                                      IconeCaixa::Nenhum);
        // The minimum must be in the box before refoca, whose own validacao then passes it to the
        // buttons without a second message. When refoca is already running, the inner call returns
        // at once.
        m_caixa->setText(QString::number(m_minimo));
        refoca();
    }
}

// Clamps the text without a message and without touching m_valorBotoes, so it has to come after
// validacao, which reads the text as typed.
void Inteiro::trataPerdaFoco()
{
    if (NumeroLido::ler(m_caixa->text()).compara(m_minimo) < 0)
        m_caixa->setText(QString::number(m_minimo));
    if (NumeroLido::ler(m_caixa->text()).compara(m_maximo) > 0)
        m_caixa->setText(QString::number(m_maximo));
}

void Inteiro::trataGanhoFoco() { EDiv::SelAoEntrar(m_caixa); }

void Inteiro::refoca()
{
    if (m_refocando)
        return; // the outer refocusing runs the remaining treatments
    // Set before validacao because its message box can take the focus away; focoPerdido then
    // returns at once instead of validating again.
    m_refocando = true;
    validacao();
    trataPerdaFoco();
    if (!m_caixa->hasFocus())
        m_caixa->setFocus(Qt::OtherFocusReason);
    trataGanhoFoco();
    m_refocando = false;
}

void Inteiro::focoGanho() { trataGanhoFoco(); }

void Inteiro::focoPerdido()
{
    if (m_refocando)
        return;
    validacao();
    trataPerdaFoco();
}

// An empty box counts as fully selected, since both lengths are 0.
bool Inteiro::seleccaoTotal() const { return m_caixa->selectedText().size() == m_caixa->text().size(); }

// Decides on one character before the box sees it; true means the key is consumed. Backspace and
// digits go on to KeyPress, and a refused character ends in refoca.
bool Inteiro::filtraCaracter(int codigo)
{
    bool recusado = false;
    if (codigo == '-') {
        // A second minus is refused unless the whole text is selected, because typing then
        // replaces the first one.
        recusado = !seleccaoTotal() && m_caixa->text().contains(u'-');
    } else if (codigo == 92) {
        // Code 92 is the backslash: it asks for the calculator and is not typed.
        emit ShowCalculadora();
        recusado = true;
    } else if (codigo == 13 || codigo == 27) {
        // The listener gets the code by reference and may set it to 0 to swallow Enter or Esc;
        // otherwise the key goes on.
        emit KeyPress(codigo);
        return codigo == 0;
    } else if (codigo != 8 && !(codigo >= '0' && codigo <= '9')) {
        m_caixa->setFocus(Qt::OtherFocusReason);
        m_caixa->end(false);
        recusado = true;
    }
    if (recusado) {
        refoca();
        return true;
    }
    // A KeyPress listener may rewrite the code. 0 drops the key; an unchanged code lets the box
    // type it; if '1' (49) becomes 50, the original key is consumed and "2" is inserted here.
    const int original = codigo;
    emit KeyPress(codigo);
    if (codigo == 0)
        return true;
    if (codigo == original)
        return false;
    if (codigo == 8)
        m_caixa->backspace();
    else if (codigo >= 32)
        m_caixa->insert(QString(QChar(cp1252::paraUnicode(static_cast<unsigned char>(codigo)))));
    return true;
}

bool Inteiro::eventFilter(QObject *obj, QEvent *e)
{
    if (obj == m_caixa) {
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto *k = static_cast<QKeyEvent *>(e);
            // Tab moves the focus, so its release can reach another widget; setting
            // m_teclaPendente for it would leave the flag standing.
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
                break;
            m_teclaPendente = true;
            const int tecla = codigoTecla(k);
            // Codes 38 and 40 are the up and down arrows. They are consumed even at a limit, where
            // nothing changes and no refocusing is needed.
            if (tecla == 38 || tecla == 40) {
                const int antes = m_valorBotoes;
                const QString texto = m_caixa->text();
                passo(tecla == 38 ? 1 : -1);
                if (m_valorBotoes != antes || m_caixa->text() != texto)
                    refoca();
                return true;
            }
            if (atalhoDeEdicao(k))
                return true;
            const int codigo = codigoCaracter(k);
            if (codigo >= 0 && filtraCaracter(codigo))
                return true;
            break;
        }
        case QEvent::KeyRelease: {
            m_teclaPendente = false;
            auto *k = static_cast<QKeyEvent *>(e);
            int tecla = codigoTecla(k);
            int shift = mascaraShift(k->modifiers());
            // With a maximum of 32000, typing "32005" is caught when the last key comes up; the
            // box is put back to "32000" and KeyUp is not emitted.
            if (recusaAcimaDoMaximo())
                break;
            emit KeyUp(tecla, shift);
            break;
        }
        case QEvent::DragEnter:
        case QEvent::Drop:
        // These edits bring no key release, so the flag is cleared to let quandoEditado check
        // them.
        case QEvent::InputMethod: m_teclaPendente = false; break;
        case QEvent::MouseButtonPress: {
            m_teclaPendente = false;
            auto *m = static_cast<QMouseEvent *>(e);
            const QPointF p = m->position();
            emit MouseDown(botaoClassico(m->button()), mascaraShift(m->modifiers()),
                           static_cast<float>(pixelsParaTwips(this, qRound(p.x()), Qt::Horizontal)),
                           static_cast<float>(pixelsParaTwips(this, qRound(p.y()))));
            break;
        }
        default: break;
        }
    }
    return ControloBase::eventFilter(obj, e);
}

bool Inteiro::recusaAcimaDoMaximo()
{
    if (NumeroLido::ler(m_caixa->text()).compara(m_maximo) <= 0)
        return false;
    Prompter::actual().messageBox(QStringLiteral("Número demasiado Grande !\ro Máximo é ") + QString::number(m_maximo),
                                  IconeCaixa::Nenhum);
    // Lowered before refoca, so that its validacao hands the maximum to the buttons.
    m_caixa->setText(QString::number(m_maximo));
    refoca();
    return true;
}

void Inteiro::quandoEditado()
{
    if (m_teclaPendente || Locked())
        return;
    recusaAcimaDoMaximo();
}

std::optional<QString> Inteiro::colagem(const QString &antes, const QString &colado, const QString &depois) const
{
    const std::optional<QString> peca = NumeroLido::formaDaCaixa(colado, false);
    if (!peca)
        return std::nullopt;
    // The text is judged as it would stand after the paste: "5" between "1" and "2" is tested as
    // "152". The result is the piece alone, or nullopt to refuse it.
    const QString texto = antes + *peca + depois;
    if (!NumeroLido::numeroCompleto(texto) || texto.contains(u'.'))
        return std::nullopt;
    return peca;
}

void Inteiro::mousePressEvent(QMouseEvent *e)
{
    update();
    ControloBase::mousePressEvent(e);
}
