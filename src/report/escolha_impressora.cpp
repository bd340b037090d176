/*
 * Lists the catalogue's printers in a modal dialog and makes the chosen one the default. The
 * constructor restores two check boxes from the user's settings and fills the list by one of two
 * ways, both of which end by selecting a row. Choosing sets the default, marks the dialog as used
 * and hides it, which lets `ShowPrinters` return; the destructor writes the check boxes back. The
 * list is filled only during construction here, so a changed box has its effect the next time the
 * dialog is built.
 */
#include "report/escolha_impressora.h"

#include "app/decora_form.h"
#include "app/frm_icons.h"
#include "report/catalogo_impressoras.h"
#include "util/ediv.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>

namespace {

// QSettings cannot be copied; returning the temporary directly builds it in the caller's variable.
QSettings definicoes()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelvani"), QStringLiteral("Zelvani"));
}

// The number a setting's text begins with (0 when none).
int numeroInicial(const QString &texto)
{
    // Reads hand-edited values leniently: " 1" and "1x" give 1, "sim" gives 0, and so does a
    // number too large for an int.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^\\s*([-+]?\\d+)")).match(texto);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

const QString ChaveApenas = QStringLiteral("frmPrintDlg/ApenasImpressorasUtilizador");
const QString ChaveAlternativa = QStringLiteral("Impressoras/AlternativaPrint");

} // namespace

void CtrlPrinters::SeparaDriverPorta(const QString &entrada, QString &driver, QString &porta)
{
    driver.clear();
    porta.clear();
    // "winspool,Ne00:,15,45" gives driver "winspool" and port "Ne00:". The port needs a second
    // comma to close it, so "winspool,Ne00:" fills the driver alone; without a comma, or with one
    // in first place, both stay empty.
    const qsizetype p = entrada.indexOf(u',');
    if (p <= 0)
        return;
    driver = entrada.left(p);
    const qsizetype q = entrada.indexOf(u',', p + 1);
    if (q > 0)
        porta = entrada.mid(p + 1, q - p - 1);
}

frmPrintDlg::frmPrintDlg(QWidget *pai)
    : QDialog(pai, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_lstLista(new QListWidget(this))
    , m_cmdSelecionar(new QPushButton(QStringLiteral("&Selecionar Impressora"), this))
    , m_cmdCancelar(new QPushButton(QStringLiteral("&Cancelar"), this))
    , m_chkApenas(new QCheckBox(
          QStringLiteral("Apenas visualizar as Impressoras disponíveis para este Utilizador de Sistema"), this))
    , m_chkNovaApi(new QCheckBox(QStringLiteral("Método alternativo para seleção de Impressoras"), this))
{
    setObjectName(QStringLiteral("frmPrintDlg"));
    setWindowTitle(QStringLiteral("Impressoras Disponíveis"));
    // The measures are in twips and go through this one conversion, so new controls should be
    // placed in the same unit.
    const auto px = [this](int l, int t, int w, int h) { return Twips::paraPixels(this, QRect(l, t, w, h)); };
    setFixedSize(px(0, 0, 10125, 6315).size());
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(9.75);
    m_lstLista->setObjectName(QStringLiteral("lstLista"));
    m_lstLista->setFont(f);
    m_lstLista->setGeometry(px(120, 120, 9855, 4200));
    m_chkApenas->setObjectName(QStringLiteral("chkApenasImpressorasUtilizador"));
    m_chkApenas->setGeometry(px(120, 4440, 9855, 315));
    m_chkNovaApi->setObjectName(QStringLiteral("chkSelecPrinterNovaAPI"));
    m_chkNovaApi->setGeometry(px(120, 4800, 9855, 315));
    m_cmdSelecionar->setObjectName(QStringLiteral("cmdSelecionar"));
    m_cmdSelecionar->setGeometry(px(5040, 5280, 2880, 600));
    m_cmdSelecionar->setDefault(true);
    m_cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    m_cmdCancelar->setGeometry(px(8040, 5280, 1935, 600));
    for (QWidget *w : std::initializer_list<QWidget *>{m_lstLista, m_cmdSelecionar, m_cmdCancelar, m_chkApenas, m_chkNovaApi})
        w->setProperty("Tag", QStringLiteral("1"));
    connect(m_cmdSelecionar, &QPushButton::clicked, this, &frmPrintDlg::selecionar);
    // Hiding ends the modal loop and leaves `m_selecionado` untouched, which is how `ShowPrinters`
    // tells a cancel from a choice.
    connect(m_cmdCancelar, &QPushButton::clicked, this, &QWidget::hide);

    setWindowIcon(IconeAplicacao());
    EDiv::CenterForm(this);
    QSettings s = definicoes();
    m_chkApenas->setChecked(numeroInicial(s.value(ChaveApenas).toString()) != 0);
    m_chkNovaApi->setChecked(numeroInicial(s.value(ChaveAlternativa).toString()) != 0);
    if (m_chkApenas->isChecked()) {
        CarregarImpressorasUtilizador();
    } else {
        const PrinterCatalog &c = PrinterCatalog::actual();
        const QStringList nomes = c.names();
        // The names travel as one text separated by NUL characters, the form
        // `CarregarImpressorasPerfil` splits again.
        CarregarImpressorasPerfil(m_lstLista, nomes.join(QChar(u'\0')));
    }
    Prepara_Form(this);
    RegistoForms::registar(this);
}

// Saving happens here, not in the buttons, so the boxes are kept after Cancel as well.
frmPrintDlg::~frmPrintDlg()
{
    QSettings s = definicoes();
    s.setValue(ChaveApenas, m_chkApenas->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    s.setValue(ChaveAlternativa, m_chkNovaApi->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmPrintDlg::acrescenta(const QString &nome)
{
    // Sorted without regard to case.
    int i = 0;
    // Stepping past equal names puts a repeated one after the first: "Beta" added to "alfa",
    // "beta", "gama" goes in at row 2. Duplicates are kept.
    while (i < m_lstLista->count() && m_lstLista->item(i)->text().compare(nome, Qt::CaseInsensitive) <= 0)
        ++i;
    m_lstLista->insertItem(i, nome);
}

void frmPrintDlg::selecionaActual(const QString &actual)
{
    for (int i = 0; i < m_lstLista->count(); ++i) {
        if (m_lstLista->item(i)->text().compare(actual, Qt::CaseInsensitive) == 0) {
            m_lstLista->setCurrentRow(i);
            return;
        }
    }
    // With no match, as when the default was not found and `actual` is empty, the last row is
    // selected. An empty list is left without a selection.
    if (m_lstLista->count() > 0)
        m_lstLista->setCurrentRow(m_lstLista->count() - 1);
}

void frmPrintDlg::CarregarImpressorasUtilizador()
{
    m_lstLista->clear();
    const PrinterCatalog &c = PrinterCatalog::actual();
    const QStringList nomes = c.names();
    const QString defeito = c.defaultName();
    QString actual;
    // Looks at 51 names at most, 0 to 50, and blank ones use up places too.
    // `CarregarImpressorasPerfil` has no such limit.
    for (int i = 0; i <= 50 && i < nomes.size(); ++i) {
        if (nomes[i].trimmed().isEmpty())
            continue;
        acrescenta(nomes[i]);
        if (nomes[i] == defeito)
            actual = nomes[i];
    }
    selecionaActual(actual);
}

void frmPrintDlg::CarregarImpressorasPerfil(QListWidget *lista, const QString &nomes)
{
    // `acrescenta` writes to the dialog's own list, so a call for another list does nothing. The
    // names are added to those already there, as the list is not cleared first.
    if (lista != m_lstLista)
        return;
    const QString defeito = PrinterCatalog::actual().defaultName();
    QString actual;
    for (const QString &n : nomes.split(QChar(u'\0'))) {
        if (n.trimmed().isEmpty())
            continue;
        acrescenta(n);
        if (n == defeito)
            actual = n;
    }
    selecionaActual(actual);
}

void frmPrintDlg::selecionar()
{
    Ponteiro::definir(Qt::WaitCursor);
    const QString nome = m_lstLista->currentItem() ? m_lstLista->currentItem()->text() : QString();
    if (!nome.trimmed().isEmpty()) {
        PrinterCatalog &c = PrinterCatalog::actual();
        // A failure is reported with its status but does not keep the dialog open.
        if (!c.setDefault(nome))
            Prompter::actual().alertInfo(QStringLiteral("CtrlPrinters"),
                                         QStringLiteral("SetPrinterFailed. Error code: ")
                                             + QString::number(c.lastSetDefaultStatus()),
                                         3, QStringLiteral("&Ok"));
    }
    Ponteiro::normal();
    // Records that the button was used, not that the default changed: it is also set after a
    // failure or with no row selected.
    m_selecionado = true;
    hide();
}

bool frmPrintDlg::ShowPrinters()
{
    QApplication::processEvents();
    // Returns once the dialog is hidden. Both buttons work by hiding, so the outcome is read from
    // `m_selecionado` and not from the value of exec().
    exec();
    QApplication::processEvents();
    Ponteiro::normal();
    return m_selecionado;
}
