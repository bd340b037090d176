// The printer choice over a fake printer catalogue: the list (sorted without regard to case,
// blanks left out, at most 51 from the catalogue), the current printer selected, the default
// set through the catalogue with its failure message, the settings written only at unload;
// the driver and port of a printer entry; the print system's route refusing an unknown printer.

#include "report/catalogo_impressoras.h"
#include "report/escolha_impressora.h"
#include "report/impressora_padrao_cups.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

namespace {

// Puts itself in place as the process-wide catalogue and keeps the one it replaced, which its
// destructor puts back. It has to be created before the dialog that reads it and outlive it; as
// locals declared in that order, they are destroyed in the right one.
class CatalogoFalso final : public PrinterCatalog {
public:
    CatalogoFalso() { m_antigo = PrinterCatalog::instalar(this); }
    ~CatalogoFalso() override { PrinterCatalog::instalar(m_antigo); }
    QStringList nomes;
    QString defeito;
    int estado = 0;
    QStringList definidas;
    QStringList names() const override { return nomes; }
    QString defaultName() const override { return defeito; }
    // Notes the name asked for and then succeeds only when estado is 0. The status is also left in
    // the base class, and selecionar() expects the same number in the failure message.
    bool setDefault(const QString &name) override
    {
        definidas << name;
        m_estadoDefault = estado;
        return estado == 0;
    }

private:
    PrinterCatalog *m_antigo = nullptr;
};

// Each call opens the same user settings anew. A temporary writes its changes out when it is
// destroyed, at the end of the statement, so a value set through one call is seen by the next.
QSettings definicoes()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelvani"), QStringLiteral("Zelvani"));
}

QStringList itens(const QListWidget *l)
{
    QStringList r;
    for (int i = 0; i < l->count(); ++i)
        r << l->item(i)->text();
    return r;
}

} // namespace

class TstEscolhaImpressora : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void lista_data();
    void lista();
    void limite();
    void selecionar_data();
    void selecionar();
    void definicoes_();
    void separaDriverPorta_data();
    void separaDriverPorta();
    void cupsDesconhecida();

private:
    QTemporaryDir m_definicoes;
};

void TstEscolhaImpressora::initTestCase()
{
    // Qt wants the path set before a settings object of this format is created, hence
    // initTestCase. From here on the settings go to the temporary folder and not to the user's own
    // file.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_definicoes.path());
}

// A dialog writes its settings as it is unloaded, so every test that opens one leaves values
// behind. Clearing them first keeps the tests independent of their order.
void TstEscolhaImpressora::init()
{
    QSettings s = definicoes();
    s.clear();
}

void TstEscolhaImpressora::lista_data()
{
    QTest::addColumn<QString>("apenas"); // the setting's text
    QTest::addColumn<QString>("defeito");
    QTest::addColumn<QString>("selecionada");
    QTest::addRow("all printers, current found") << "0" << "Laser" << "Laser";
    // The name is compared with regard to case, unlike the sorting. "laser" does not find "Laser",
    // and the selection falls to the last entry of the sorted list.
    QTest::addRow("the current name differs in case: not remembered") << "0" << "laser" << "zebra";
    // Text after the digit does not matter: "1 (ligado)" still ticks the box.
    QTest::addRow("the user's printers, current absent: the last") << "1 (ligado)" << "Outra" << "zebra";
}

void TstEscolhaImpressora::lista()
{
    QFETCH(QString, apenas);
    QFETCH(QString, defeito);
    QFETCH(QString, selecionada);
    // Stored before the dialog is built, because the box is checked right after construction.
    definicoes().setValue("frmPrintDlg/ApenasImpressorasUtilizador", apenas);
    CatalogoFalso c;
    // Sorting with regard to case would give Balcao, Laser, agfa, zebra. The entry of blanks must
    // be dropped, not listed as an empty line.
    c.nomes = {"zebra", "Laser", "  ", "agfa", "Balcao"};
    c.defeito = defeito;
    frmPrintDlg d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Impressoras Disponíveis"));
    QCOMPARE(d.chkApenasImpressorasUtilizador()->isChecked(), apenas.startsWith('1'));
    QCOMPARE(itens(d.lstLista()), (QStringList{"agfa", "Balcao", "Laser", "zebra"}));
    QCOMPARE(d.lstLista()->currentItem()->text(), selecionada);
}

void TstEscolhaImpressora::limite()
{
    definicoes().setValue("frmPrintDlg/ApenasImpressorasUtilizador", "1");
    CatalogoFalso c;
    // Gives 60 names, P00 to P59, of which 51 may be listed.
    for (int i = 0; i < 60; ++i)
        c.nomes << QStringLiteral("P%1").arg(i, 2, 10, QChar(u'0'));
    frmPrintDlg d;
    QCOMPARE(d.lstLista()->count(), 51);
}

void TstEscolhaImpressora::selecionar_data()
{
    QTest::addColumn<int>("estado");
    QTest::addRow("made the default") << 0;
    QTest::addRow("refused") << 1030;
}

void TstEscolhaImpressora::selecionar()
{
    QFETCH(int, estado);
    RecordingPrompter prompter;
    CatalogoFalso c;
    c.nomes = {"Laser", "agfa"};
    c.estado = estado;
    frmPrintDlg d;
    // Row 0 is "agfa" although the catalogue names "Laser" first, since the row counts in the
    // sorted list.
    d.lstLista()->setCurrentRow(0);
    d.show();
    d.cmdSelecionar()->click();
    QCOMPARE(c.definidas, QStringList{"agfa"});
    QVERIFY(d.selecionado()); // also after a failure
    QVERIFY(!d.isVisible());
    if (estado == 0) {
        QVERIFY(prompter.calls.isEmpty());
    } else {
        QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
        QCOMPARE(prompter.calls[0].titulo, QStringLiteral("CtrlPrinters"));
        QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("SetPrinterFailed. Error code: 1030"));
        QCOMPARE(prompter.calls[0].icon, 3);
    }
}

// The trailing underscore keeps the slot from hiding the free function definicoes(), which it
// calls.
void TstEscolhaImpressora::definicoes_()
{
    CatalogoFalso c;
    c.nomes = {"Laser"};
    {
        frmPrintDlg d;
        d.show();
        d.chkApenasImpressorasUtilizador()->setChecked(true);
        d.chkSelecPrinterNovaAPI()->setChecked(true);
        // Cancelling hides the dialog without choosing a printer, but the two boxes are still
        // saved once the dialog is destroyed at the end of this block.
        d.cmdCancelar()->click();
        QVERIFY(!d.selecionado());
        QVERIFY(!definicoes().contains("frmPrintDlg/ApenasImpressorasUtilizador")); // hidden, not unloaded
    }
    QCOMPARE(definicoes().value("frmPrintDlg/ApenasImpressorasUtilizador").toString(), QStringLiteral("1"));
    QCOMPARE(definicoes().value("Impressoras/AlternativaPrint").toString(), QStringLiteral("1"));
}

void TstEscolhaImpressora::separaDriverPorta_data()
{
    QTest::addColumn<QString>("entrada");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("porta");
    QTest::addRow("driver, port and more") << "winspool,Ne01:,15,45" << "winspool" << "Ne01:";
    // The port counts only when a second comma closes it, so "Ne01:" is not taken here.
    QTest::addRow("one comma only") << "winspool,Ne01:" << "winspool" << "";
    QTest::addRow("no comma") << "winspool" << "" << "";
    // An empty driver ends the split: the port stays empty although a comma follows it.
    QTest::addRow("leading comma") << ",Ne01:," << "" << "";
}

void TstEscolhaImpressora::separaDriverPorta()
{
    QFETCH(QString, entrada);
    QFETCH(QString, driver);
    QFETCH(QString, porta);
    // Filled beforehand, so the rows that expect empty text show that the function clears its
    // outputs and does not just leave them alone.
    QString d = "x", p = "y";
    CtrlPrinters::SeparaDriverPorta(entrada, d, p);
    QCOMPARE(d, driver);
    QCOMPARE(p, porta);
}

void TstEscolhaImpressora::cupsDesconhecida()
{
    // No print server to ask: the printer is unknown and nothing is written.
    qputenv("CUPS_SERVER", QByteArray(QDir::tempPath().toUtf8() + "/sem-cups.sock"));
    QVERIFY(ImpressoraPadraoCups::define(QStringLiteral("Impressora que não existe")) != 0);
    // The base class itself, not installed as the current catalogue, so the call goes to the print
    // system's route and not to a fake.
    PrinterCatalog real;
    QVERIFY(!real.setDefault(QStringLiteral("Impressora que não existe")));
    QVERIFY(real.lastSetDefaultStatus() != 0);
}

ZELVANI_TEST_MAIN(TstEscolhaImpressora)
#include "tst_escolha_impressora.moc"
