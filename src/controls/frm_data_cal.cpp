/*
 * Runs one modal calendar window that is kept from its first use until the application ends.
 * ShowDataCal_ creates it on demand and hands the text to mostra, which selects the starting date,
 * presumes a cancel, blocks in exec() and reads the calendar if m_cancelado has been cleared. The
 * buttons, a day's activation and a close request all end in fecha, which sets that flag before it
 * ends the dialog. Enter is stopped both in the window and in the calendar's inner view.
 */
#include "controls/frm_data_cal.h"

#include "app/decora_form.h"
#include "controls/controlo_base.h"
#include "util/ediv.h"
#include "util/relogio.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace {

// The QPointer turns null by itself when the window is deleted, so ShowDataCal_ can tell and build
// another.
QPointer<frmDataCal> &partilhado()
{
    static QPointer<frmDataCal> janela;
    return janela;
}

// Runs as a Qt post routine while the application object is being destroyed, since a widget must
// not outlive it. Deleting a null pointer does nothing.
void destroiPartilhado() { delete partilhado().data(); }

} // namespace

frmDataCal::frmDataCal()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmDataCal"));
    setWindowTitle(QStringLiteral("Selecção de Data"));
    setModal(true);
    const auto px = [this](int twips, Qt::Orientation o) { return ControloBase::twipsParaPixels(this, twips, o); };
    const auto rect = [&px](int x, int y, int w, int h) {
        return QRect(px(x, Qt::Horizontal), px(y, Qt::Vertical), px(w, Qt::Horizontal), px(h, Qt::Vertical));
    };

    m_mView = new QCalendarWidget(this);
    m_mView->setObjectName(QStringLiteral("mView"));
    m_mView->setGeometry(rect(0, 0, 5325, 4770));
    // The dates the date control can hold.
    m_mView->setDateRange(QDate(1000, 1, 1), QDate(9999, 12, 31));
    m_mView->setGridVisible(true);
    m_mView->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);

    m_cmdSeleccionar = new QPushButton(QStringLiteral("&Selecionar"), this);
    m_cmdSeleccionar->setObjectName(QStringLiteral("cmdSeleccionar"));
    m_cmdSeleccionar->setGeometry(rect(0, 4800, 2295, 735));
    m_cmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    m_cmdCancelar->setGeometry(rect(3000, 4800, 2295, 735));
    for (QPushButton *b : {m_cmdSeleccionar, m_cmdCancelar}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // The inside of the window: room for the calendar and the buttons under it.
    setFixedSize(px(5325, Qt::Horizontal), px(4800 + 735 + 60, Qt::Vertical));

    connect(m_cmdSeleccionar, &QPushButton::clicked, this, [this] { fecha(false); });
    connect(m_cmdCancelar, &QPushButton::clicked, this, [this] { fecha(true); });
    // A double-click on a day takes it; Enter in the calendar does not.
    connect(m_mView, &QCalendarWidget::activated, this, [this] { fecha(false); });
    // The inner view receives the calendar's keys, so the Enter filter has to sit there and not on
    // the QCalendarWidget.
    if (auto *vista = m_mView->findChild<QAbstractItemView *>())
        vista->installEventFilter(this);

    EDiv::CenterForm(this, nullptr);
    Decora_Form(this, true, true);
    Prepara_Form(this);
}

frmDataCal *frmDataCal::instancia() { return partilhado().data(); }

bool frmDataCal::ShowDataCal_(QString &Data)
{
    QPointer<frmDataCal> &janela = partilhado();
    if (!janela) {
        janela = new frmDataCal();
        // The static initialiser registers the clean-up once, even if the window is created again.
        static const bool registado = [] {
            qAddPostRoutine(destroiPartilhado);
            return true;
        }();
        Q_UNUSED(registado);
    }
    return janela->mostra(Data);
}

bool frmDataCal::mostra(QString &Data)
{
    EDiv ediv;
    // An empty text starts at today; a text that yields an invalid date leaves the calendar's
    // present selection.
    QDate data = Relogio::actual().hoje();
    if (!Data.isEmpty())
        data = QDate(ediv.PData_Year(Data), ediv.PData_Month(Data), ediv.PData_Day(Data));
    // The whole date at once: setting year, month and day one by one can land on another date.
    if (data.isValid())
        m_mView->setSelectedDate(data);

    // Set before exec(), so that an ending that bypasses fecha counts as a cancel.
    m_cancelado = true;
    exec();
    if (m_cancelado)
        return false;
    const QDate escolhida = m_mView->selectedDate();
    Data = escolhida.toString(QStringLiteral("yyyy-MM-dd"));
    return true;
}

void frmDataCal::fecha(bool cancelado)
{
    m_cancelado = cancelado;
    done(cancelado ? QDialog::Rejected : QDialog::Accepted);
}

void frmDataCal::keyPressEvent(QKeyEvent *e)
{
    // Neither Esc nor Enter closes the window.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool frmDataCal::eventFilter(QObject *obj, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        // Swallowing Enter here keeps the view from emitting activated, which would take the date
        // and close the window.
        const int tecla = static_cast<QKeyEvent *>(e)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(obj, e);
}

// The window has no close box; a close asked by the desktop counts as "&Cancelar".
void frmDataCal::closeEvent(QCloseEvent *e)
{
    // Refusing the event leaves the ending to fecha, so exec() returns by the same path as for the
    // button.
    e->ignore();
    fecha(true);
}
