/*
 * Keeps the text of the box and the stored time apart, and joins them when the box loses the
 * focus. `InterpretaHora` then parses the text by the regional rules, rewrites the box and stores
 * the time; `setConteudoHMS` is the only other writer of the stored time. Blank and refused texts
 * leave the stored time untouched, so it has to be read through `ConteudoHMS`, which looks at the
 * box first. Key and mouse events are announced as signals and then go on to the base class.
 */
#include "controls/ehoras.h"

#include "controls/interpreta_hora.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/regionais.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

namespace {

constexpr int kLarguraMinimaTwips = 375;

// Pads with a zero to two places: 7 gives "07".
QString doisDigitos(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

} // namespace

EHoras::EHoras(QWidget *parent) : ControloBase(parent)
{
    m_txtHora = new QLineEdit(this);
    m_txtHora->setObjectName(QStringLiteral("txtHora"));
    m_txtHora->setAlignment(Qt::AlignCenter);
    defineCaixa(m_txtHora);
    setDisabledPreto(false); // a disabled time control looks disabled
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_txtHora, &QLineEdit::textChanged, this, [this] { Q_EMIT Change(); });
    ActFontSize();
}

EHoras::~EHoras() = default;

QString EHoras::ConteudoHMS() const
{
    // The stored time can be older than an emptied box, so a blank box hides it here.
    return EDiv::TrimBrancos(m_txtHora->text()).isEmpty() ? QString() : m_conteudoHMS;
}

void EHoras::setConteudoHMS(const QString &valor)
{
    m_txtHora->setText(EDiv::partilhado().GHora(valor, m_segundos, true));
    m_conteudoHMS = valor;
}

QString EHoras::Conteudo() const { return m_txtHora->text(); }

// The stored time does not follow until the box next loses the focus; until then `ConteudoHMS`
// gives the earlier one.
void EHoras::setConteudo(const QString &texto) { m_txtHora->setText(texto); }

bool EHoras::InterpretaHora()
{
    const DefRegionais &r = DefRegionais::actuais();
    // The leading `::` picks the free function; without it the name would mean this method itself.
    const InterpretacaoHora lida = ::InterpretaHora(
        m_txtHora->text(), RegrasHora{r.FormatoHora, r.SeparadorHoras, r.SimboloAM, r.SimboloPM, m_segundos});
    switch (lida.estado) {
    case InterpretacaoHora::Estado::Vazio: return false;
    case InterpretacaoHora::Estado::Aceite: {
        const QTime &t = lida.hora;
        const QString hms =
            doisDigitos(t.hour()) + u':' + doisDigitos(t.minute()) + u':' + doisDigitos(t.second());
        // The box is formatted from the full "HH:mm:ss" text, while the stored one is cut to fit
        // the setting: five past nine gives "09:05:00", kept as "09:05" when seconds are off.
        m_txtHora->setText(EDiv::partilhado().GHora(hms, m_segundos, false));
        m_conteudoHMS = m_segundos ? hms : hms.left(5);
        return false;
    }
    case InterpretacaoHora::Estado::Recusado: break;
    }
    Prompter::actual().messageBox(QStringLiteral("Hora Inválida!"), IconeCaixa::Critico);
    m_txtHora->setText(QString());
    // The focus returns only after pending events have run, and through a guarded pointer because
    // they may destroy the box.
    QPointer<QLineEdit> caixa(m_txtHora);
    QCoreApplication::processEvents();
    if (caixa)
        caixa->setFocus(Qt::OtherFocusReason);
    return true;
}

void EHoras::focoGanho() { EDiv::SelAoEntrar(m_txtHora); }

void EHoras::focoPerdido() { InterpretaHora(); }

bool EHoras::eventFilter(QObject *obj, QEvent *e)
{
    if (obj == m_txtHora) {
        switch (e->type()) {
        case QEvent::KeyPress: {
            auto *k = static_cast<QKeyEvent *>(e);
            int codigo = codigoTecla(k);
            int shift = mascaraShift(k->modifiers());
            // The handler gets references to local copies; changing them does not alter the event
            // that goes on.
            Q_EMIT KeyDown(codigo, shift);
            break;
        }
        case QEvent::KeyRelease: {
            auto *k = static_cast<QKeyEvent *>(e);
            // A key held down sends repeated releases; only the real one is announced.
            if (k->isAutoRepeat())
                break;
            int codigo = codigoTecla(k);
            int shift = mascaraShift(k->modifiers());
            Q_EMIT KeyUp(codigo, shift);
            break;
        }
        case QEvent::MouseButtonPress: {
            auto *m = static_cast<QMouseEvent *>(e);
            int botao = m->button() == Qt::LeftButton ? 1 : m->button() == Qt::RightButton ? 2
                : m->button() == Qt::MiddleButton                                      ? 4
                                                                                        : 0;
            int shift = mascaraShift(m->modifiers());
            const QPointF p = m->position();
            // The position is relative to the box, which covers the whole control, so no offset is
            // added.
            Q_EMIT MouseDown(botao, shift,
                             static_cast<float>(pixelsParaTwips(this, qRound(p.x()), Qt::Horizontal)),
                             static_cast<float>(pixelsParaTwips(this, qRound(p.y()), Qt::Vertical)));
            break;
        }
        default: break;
        }
    }
    return ControloBase::eventFilter(obj, e);
}

QFont EHoras::Fonte() const { return m_txtHora->font(); }

void EHoras::setFonte(const QFont &fonte)
{
    m_txtHora->setFont(fonte);
    ActFontSize();
}

void EHoras::SetFonte(const QString &nome, int tamanho, bool negrito)
{
    QFont f = m_txtHora->font();
    f.setFamily(nome);
    f.setPointSize(tamanho);
    f.setBold(negrito);
    setFonte(f);
}

int EHoras::larguraMinima() const { return twipsParaPixels(this, kLarguraMinimaTwips, Qt::Horizontal); }

void EHoras::ActFontSize()
{
    setMinimumSize(larguraMinima(), alturaMinima());
    updateGeometry();
    // A new font may leave the control's size as it was, and then no resize event comes to place
    // the box.
    m_txtHora->setGeometry(rect());
}

QSize EHoras::minimumSizeHint() const { return QSize(larguraMinima(), alturaMinima()); }

QSize EHoras::sizeHint() const
{
    const QFontMetrics fm(m_txtHora->font());
    // The longest form, with seconds and an AM/PM mark, so turning `Segundos` on needs no more
    // room.
    const int texto = fm.horizontalAdvance(QStringLiteral("00:00:00 MM")) + fm.averageCharWidth() * 2;
    return QSize(qMax(larguraMinima(), m_txtHora->minimumSizeHint().width() + texto),
                 qMax(alturaMinima(), m_txtHora->sizeHint().height()));
}

void EHoras::resizeEvent(QResizeEvent *e)
{
    ControloBase::resizeEvent(e);
    m_txtHora->setGeometry(rect());
}
