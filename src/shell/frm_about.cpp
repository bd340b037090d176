/*
 * Builds a fixed-size modal box with the program's name, version, web address and an OK button,
 * and makes the address behave as a link. The constructor lays out the controls, then fills in
 * icon, position and version before calling Prepara_Form. Mouse events on the address arrive
 * through eventFilter and moves over the bare box through mouseMoveEvent; both set the link's look
 * with realcaLigacao.
 */
#include "shell/frm_about.h"

#include "app/decora_form.h"
#include "controls/controlo_base.h"
#include "shell/versao_programa.h"
#include "util/abridor.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

const QString frmAbout::EnderecoWeb = QStringLiteral("www.zelvani.pt");

namespace {

QFont fonte(int pontos, bool negrito, bool sublinhado = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSize(pontos);
    f.setBold(negrito);
    f.setUnderline(sublinhado);
    return f;
}

} // namespace

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setModal(true);
    setAutoFillBackground(true);
    QPalette branca = palette();
    branca.setColor(QPalette::Window, Qt::white);
    setPalette(branca);
    // Without tracking, moves arrive only while a button is held; the box and the address label
    // both need it for the hover colour.
    setMouseTracking(true);
    const QRect total = ControloBase::rectTwips(this, 0, 0, 8400, 3075);
    setFixedSize(total.size());

    m_app = new QLabel(QStringLiteral("Zelvani"), this);
    m_app->setObjectName(QStringLiteral("lblApp"));
    m_app->setGeometry(ControloBase::rectTwips(this, 120, 240, 2295, 615));
    m_app->setFont(fonte(24, true));
    QPalette pApp = m_app->palette();
    pApp.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Dark));
    m_app->setPalette(pApp);

    m_versao = new QLabel(this);
    m_versao->setObjectName(QStringLiteral("lblVersion"));
    m_versao->setGeometry(ControloBase::rectTwips(this, 4320, 360, 3885, 345));
    m_versao->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_versao->setFont(fonte(12, true));

    m_endereco = new QLabel(EnderecoWeb, this);
    m_endereco->setObjectName(QStringLiteral("lblHomePage"));
    m_endereco->setGeometry(ControloBase::rectTwips(this, 120, 2520, 2175, 375));
    m_endereco->setFont(fonte(12, false, true));
    m_endereco->setMouseTracking(true);
    m_endereco->installEventFilter(this);
    // Sets the resting colour from the start; it works on m_endereco, so the label must already
    // exist.
    realcaLigacao(false);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setGeometry(ControloBase::rectTwips(this, 6000, 2280, 2220, 585));
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    // The load: icon, centred on the screen, caption, version.
    setWindowIcon(IconeAplicacao());
    // Uses the parent's screen when there is a parent. The screen's own origin is added because a
    // second screen need not start at 0: one at x 1920, 1920 wide, puts a box 560 wide at 1920 +
    // 680 = 2600.
    if (const QScreen *ecra = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect r = ecra->geometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
    setWindowTitle(QStringLiteral("Informações Zelvani"));
    m_versao->setText(TextoVersao());
    Prepara_Form(this);
    // Set again after Prepara_Form, so that the name ends at 24 points bold whatever that call
    // does to fonts.
    m_app->setFont(fonte(24, true));
}

void frmAbout::realcaLigacao(bool sobre)
{
    QPalette p = m_endereco->palette();
    // The resting colour is read from the application palette at each call, so it is not tied to
    // the label's current one.
    p.setColor(QPalette::WindowText, sobre ? QColor(Qt::blue) : QApplication::palette().color(QPalette::ButtonText));
    m_endereco->setPalette(p);
    if (sobre)
        m_endereco->setCursor(Qt::PointingHandCursor);
    else
        m_endereco->unsetCursor();
}

bool frmAbout::eventFilter(QObject *obj, QEvent *event)
{
    if (obj == m_endereco) {
        switch (event->type()) {
        case QEvent::MouseMove:
            realcaLigacao(true);
            return true; // not on to the box, whose own move puts the colour back
        case QEvent::Enter:
            realcaLigacao(true);
            break;
        case QEvent::Leave:
            realcaLigacao(false);
            break;
        case QEvent::MouseButtonRelease:
            // The label that took the press also gets the release, even with the pointer
            // elsewhere, so the position is checked: dragging off the address before letting go
            // opens nothing.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
                m_endereco->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
                Abridor::actual().abrir(QUrl(QStringLiteral("http://") + EnderecoWeb), this); // a failure is not reported
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(obj, event);
}

void frmAbout::mouseMoveEvent(QMouseEvent *event)
{
    // A move that reaches the box itself is not over the address, whose moves the filter stops, so
    // the link goes back to its resting look.
    realcaLigacao(false);
    QDialog::mouseMoveEvent(event);
}
