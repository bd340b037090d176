// The output chooser: the printers listed, the one proposed, the choice and the printer
// remembered per calling screen.
#include "lists/clistviewmanager.h"
#include "lists/grid_view.h"
#include "report/catalogo_impressoras.h"
#include "report/frm_print_alert.h"
#include "support/main_teste.h"

#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Stands in for the system's printers, so results don't depend on the machine; tests change both
// fields before a chooser is created.
class CatalogoFalso : public PrinterCatalog {
public:
    QStringList nomes;
    QString omissao;
    QStringList names() const override { return nomes; }
    QString defaultName() const override { return omissao; }
};

// Opens the INI file that initTestCase moved to a temporary folder; called before that, it would
// reach the user's real settings.
QSettings definicoes()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelvani"), QStringLiteral("Zelvani"));
}
} // namespace

class TstFrmPrintAlert : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void proposta_data();
    void proposta();
    void escolhasELembranca_data();
    void escolhasELembranca();
    void listaVazia();
    void esqueNaoCancela();
    void esquema();

private:
    QTemporaryDir m_ini;
    CatalogoFalso m_catalogo;
    PrinterCatalog *m_antes = nullptr;
};

void TstFrmPrintAlert::initTestCase()
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_ini.path());
    // instalar hands back the catalogue that was in use. Ours is a member of this object, so
    // cleanupTestCase must restore the old one before the object goes away.
    m_antes = PrinterCatalog::instalar(&m_catalogo);
}

// The default printer is deliberately last in the list, so proposing the default can't be confused
// with falling back to the first.
void TstFrmPrintAlert::init()
{
    definicoes().clear();
    m_catalogo.nomes = {QStringLiteral("Sala"), QStringLiteral("Sala 2"), QStringLiteral("Contabilidade")};
    m_catalogo.omissao = QStringLiteral("Contabilidade");
}

void TstFrmPrintAlert::cleanupTestCase()
{
    PrinterCatalog::instalar(m_antes);
}

// A remembered name found in the list wins. The default counts only when nothing is remembered,
// and the first printer is taken when the name looked for is not listed: with "Removida"
// remembered, "Sala" is proposed although "Contabilidade" is the default.
void TstFrmPrintAlert::proposta_data()
{
    QTest::addColumn<QString>("lembrada");
    QTest::addColumn<QString>("omissao");
    QTest::addColumn<QString>("proposta");
    QTest::newRow("primeira vez: a por omissao") << "" << "Contabilidade" << "Contabilidade";
    QTest::newRow("por omissao fora da lista: a primeira") << "" << "Outra" << "Sala";
    QTest::newRow("lembrada") << "Sala 2" << "Contabilidade" << "Sala 2";
    QTest::newRow("lembrada removida: a primeira, nao a por omissao") << "Removida" << "Contabilidade" << "Sala";
    QTest::newRow("so o nome inteiro") << "Sal" << "Contabilidade" << "Sala";
}

void TstFrmPrintAlert::proposta()
{
    QFETCH(QString, lembrada);
    QFETCH(QString, omissao);
    QFETCH(QString, proposta);
    // An empty value here means that no key is written at all, which is the state of a first use.
    if (!lembrada.isEmpty())
        definicoes().setValue(QStringLiteral("frmListagem/PrinterName"), lembrada);
    m_catalogo.omissao = omissao;
    // The proposal is read without showing the window, so the settings and the default must be set
    // before this constructor runs.
    frmPrintAlert w(QStringLiteral("frmListagem"));
    QCOMPARE(w.impressoraEscolhida(), proposta);
    QCOMPARE(w.lvwImpressora()->linhas(), 3);
}

void TstFrmPrintAlert::escolhasELembranca_data()
{
    QTest::addColumn<QString>("botao");
    QTest::addColumn<int>("escolha");
    QTest::newRow("cancelar") << "cmdCancelar" << 0;
    QTest::newRow("ecra") << "cmdEcra" << 1;
    QTest::newRow("impressora") << "cmdImpressora" << 2;
}

// Every button returns its choice and remembers the selected printer, cancel included; each
// screen remembers its own.
void TstFrmPrintAlert::escolhasELembranca()
{
    QFETCH(QString, botao);
    QFETCH(int, escolha);
    // ShowPrintAlert blocks until a button is pressed, so this is queued first and runs in the
    // dialog's event loop.
    QTimer::singleShot(0, this, [botao] {
        auto *w = qobject_cast<frmPrintAlert *>(QApplication::activeModalWidget());
        QVERIFY(w);
        // Items count from 1, so 2 is "Sala 2". It is neither the default nor the first, so the
        // name returned can only come from this selection.
        w->lista().SetSelectedItem(2);
        w->findChild<QPushButton *>(botao)->click();
    });
    // A junk value shows that the name is overwritten on each road, even on cancel.
    QString nome = QStringLiteral("lixo");
    QCOMPARE(frmPrintAlert::ShowPrintAlert(QStringLiteral("frmA"), nome), qint16(escolha));
    QCOMPARE(nome, QStringLiteral("Sala 2"));
    QCOMPARE(definicoes().value(QStringLiteral("frmA/PrinterName")).toString(), QStringLiteral("Sala 2"));
    QVERIFY(!definicoes().contains(QStringLiteral("frmB/PrinterName")));
}

// With no printers the printer button still returns its choice, 2, and the name comes back empty.
void TstFrmPrintAlert::listaVazia()
{
    m_catalogo.nomes.clear();
    m_catalogo.omissao.clear();
    QTimer::singleShot(0, this, [] {
        auto *w = qobject_cast<frmPrintAlert *>(QApplication::activeModalWidget());
        QVERIFY(w);
        w->cmdImpressora()->click();
    });
    QString nome = QStringLiteral("lixo");
    QCOMPARE(frmPrintAlert::ShowPrintAlert(QStringLiteral("frmA"), nome), qint16(2));
    QCOMPARE(nome, QString());
    // The empty name is really stored: value() alone would look the same with the key missing.
    QVERIFY(definicoes().contains(QStringLiteral("frmA/PrinterName")));
    QCOMPARE(definicoes().value(QStringLiteral("frmA/PrinterName")).toString(), QString());
}

// Escape must neither close nor choose, whereas closing the window counts as cancel, with choice 0
// and a Rejected result.
void TstFrmPrintAlert::esqueNaoCancela()
{
    frmPrintAlert w(QStringLiteral("frmA"));
    w.show();
    // The key press is sent only once the window is on screen, so that the visible check
    // afterwards means something.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    w.close(); // the window manager's close: cancel
    QCOMPARE(w.escolha(), qint16(0));
    QCOMPARE(w.result(), int(QDialog::Rejected));
}

void TstFrmPrintAlert::esquema()
{
    frmPrintAlert w(QStringLiteral("frmA"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Seleção de Impressora e Dispositivo de Saída"));
    QCOMPARE(w.cmdEcra()->text(), QStringLiteral("&Ecrã"));
    QCOMPARE(w.cmdImpressora()->text(), QStringLiteral("&Impressora"));
    QCOMPARE(w.cmdCancelar()->text(), QStringLiteral("&Cancelar"));
    for (QPushButton *b : {w.cmdEcra(), w.cmdImpressora(), w.cmdCancelar()})
        QVERIFY(!b->isDefault());
    // The title bar asks for no close button, but a close can still arrive by other ways, as
    // esqueNaoCancela shows.
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(w.lvwImpressora()->objectName(), QStringLiteral("lvwImpressora"));
}

ZELVANI_TEST_MAIN(TstFrmPrintAlert)
#include "tst_frm_print_alert.moc"
