/*
 * Shows the printers of the catalogue in a modal dialog and reports the button pressed and the
 * printer selected. The constructor builds the controls, fills the list and selects a starting
 * row; the three buttons end in escolhe(), which stores the choice and closes the dialog.
 * ShowPrintAlert() then reads the selection and the choice from the window and saves the printer
 * under the calling form's name, from where the next opening picks it up.
 */
#include "report/frm_print_alert.h"

#include "app/decora_form.h"
#include "app/frm_icons.h"
#include "lists/clistviewmanager.h"
#include "lists/grid_view.h"
#include "report/catalogo_impressoras.h"
#include "util/ediv.h"
#include "util/executor_modal.h"
#include "util/registo_forms.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

namespace {
// Reading and saving both build their settings here, so they reach the same per-user INI file.
QSettings definicoes()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelvani"), QStringLiteral("Zelvani"));
}
const QString Chave = QStringLiteral("PrinterName");
const QString Campo = QStringLiteral("Printer");
} // namespace

qint16 frmPrintAlert::ShowPrintAlert(const QString &FormName, QString &ByRefPrinterName)
{
    frmPrintAlert janela(FormName);
    ExecutorModal::actual().executa(janela);
    // The selection lives in the window's list, so it is read before `janela` goes out of scope.
    ByRefPrinterName = janela.impressoraEscolhida();
    const qint16 escolha = janela.escolha();
    janela.grava();
    return escolha;
}

frmPrintAlert::frmPrintAlert(const QString &FormName, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_formName(FormName)
{
    setObjectName(QStringLiteral("frmPrintAlert"));
    setWindowTitle(QStringLiteral("Seleção de Impressora e Dispositivo de Saída"));
    // Measures are given in twips, 1440 to the inch: at 96 dots per inch, 8055 by 4680 twips are
    // 537 by 312 pixels.
    auto px = [this](int tw) { return EDiv::ConvertTwipsToPixels(this, tw); };
    setFixedSize(px(8055), px(4680));
    auto *rotulo = new QLabel(QStringLiteral("Impressora a Utilizar"), this);
    rotulo->setObjectName(QStringLiteral("Label1"));
    rotulo->setAlignment(Qt::AlignCenter);
    rotulo->setGeometry(px(240), px(120), px(7455), px(255));
    m_lista = new GridView(this);
    m_lista->setObjectName(QStringLiteral("lvwImpressora"));
    m_lista->setGeometry(px(120), px(480), px(7815), px(3255));
    m_lista->setProperty("Tag", QStringLiteral("1"));
    auto botao = [&](const QString &texto, const QString &nome, const QString &imagem, int x) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nome);
        b->setGeometry(px(x), px(3840), px(2175), px(735));
        b->setProperty("Tag", QStringLiteral("1"));
        // With no default button, Enter pressed in the list does not trigger one of the outputs.
        b->setAutoDefault(false);
        b->setDefault(false);
        const QPixmap p = frmIcons::partilhado().imagemAlert(imagem);
        if (!p.isNull())
            b->setIcon(QIcon(p));
        return b;
    };
    m_ecra = botao(QStringLiteral("&Ecrã"), QStringLiteral("cmdEcra"), QStringLiteral("ecra"), 120);
    m_impressora =
        botao(QStringLiteral("&Impressora"), QStringLiteral("cmdImpressora"), QStringLiteral("impressora"), 2400);
    m_cancelar = botao(QStringLiteral("&Cancelar"), QStringLiteral("cmdCancelar"), QStringLiteral("cancelar"), 5760);
    setTabOrder(m_lista, m_ecra);
    setTabOrder(m_ecra, m_impressora);
    setTabOrder(m_impressora, m_cancelar);
    connect(m_cancelar, &QPushButton::clicked, this, [this] { escolhe(0); });
    connect(m_ecra, &QPushButton::clicked, this, [this] { escolhe(1); });
    connect(m_impressora, &QPushButton::clicked, this, [this] { escolhe(2); });

    // Load.
    EDiv::CenterForm(this);
    const QString lembrada = definicoes().value(m_formName + u'/' + Chave, QString()).toString();
    Prepara_Form(this);
    RegistoForms::registar(this);
    m_gestor = new CListViewManager(this);
    m_gestor->setParentForm(this);
    m_gestor->setListView(m_lista);
    m_gestor->AppendColumns(QStringLiteral("Impressora"), 7425, 0, 0, 0, QString(), Campo);
    const PrinterCatalog &catalogo = PrinterCatalog::actual();
    const QString porOmissao = catalogo.defaultName();
    for (const QString &nome : catalogo.names()) {
        m_gestor->AddNewItem();
        m_gestor->SetColumnValue(Campo, nome);
    }
    // The remembered printer wins over the system's default, which is sought only when nothing is
    // remembered. If the name sought is not in the list, the first row is selected, even when it
    // was a remembered printer that has since gone.
    const QString procurada = lembrada.isEmpty() ? porOmissao : lembrada;
    const qint32 linha = m_gestor->FindItem(Campo, procurada, 1, false);
    if (linha > 0)
        m_gestor->SetSelectedItem(linha);
    else if (!catalogo.names().isEmpty())
        m_gestor->SetSelectedItem(1);
}

frmPrintAlert::~frmPrintAlert()
{
    // An exception leaving a destructor would end the program, so failures while releasing the
    // list manager are swallowed.
    try {
        m_gestor->Liberta();
    } catch (...) {
    }
}

QString frmPrintAlert::impressoraEscolhida() const
{
    return m_gestor->GetColumnValue(Campo, 0).toString();
}

void frmPrintAlert::grava() const
{
    QSettings s = definicoes();
    // With no row selected this stores an empty name, which the next opening treats as nothing
    // remembered.
    s.setValue(m_formName + u'/' + Chave, impressoraEscolhida());
}

void frmPrintAlert::escolhe(qint16 escolha)
{
    // Cancel also ends in accept(), so the dialog's result code does not tell the buttons apart;
    // callers must read escolha().
    m_escolha = escolha;
    accept();
}

void frmPrintAlert::closeEvent(QCloseEvent *e)
{
    // Closed by the window manager: as cancel.
    m_escolha = 0;
    QDialog::closeEvent(e);
}

void frmPrintAlert::keyPressEvent(QKeyEvent *e)
{
    // Esc moves to the previous control (the keyboard routine); it never cancels.
    if (e->key() == Qt::Key_Escape) {
        // Accepting the event and returning keeps it from QDialog, whose own handling of Esc would
        // reject the dialog.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
