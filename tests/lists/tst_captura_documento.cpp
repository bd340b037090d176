// The document capture dialog driven without exec: today's date, the refusals of "&Adicionar",
// the file chooser with the saved path, the path check on leaving the box, scans and their
// names, the saved "Caminho" at every close, Esc; and SANE's own test device through the SANE
// scanner, configured by the test itself.
#include "apoio_documentos.h"
#include "support/main_teste.h"

#include "controls/edatas.h"
#include "lists/captura_documento.h"
#include "support/fixed_clock.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Drives the frmDoc dialog by calling its click and focus handlers directly, while doubles record
// the message boxes, file choices and scans it asks for. Each test that opens a dialog builds its
// own and calls prepara before acting on it; the outcome is read from the box, cancelado, the
// recorded calls or the saved settings. The settings folder and one sample file are set up once
// and shared by the whole run. The clock and regional formats are installed anew before each test
// and taken down after it, and the settings saved by the dialog are wiped at the same point, so no
// test depends on the one before.
class TstCapturaDocumento : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void abertura();
    void adicionarRecusa_data();
    void adicionarRecusa();
    void adicionarAceita();
    void cancelarGuardaOCaminho();
    void escolhaDeFicheiro_data();
    void escolhaDeFicheiro();
    void caminhoVerificadoAoSair_data();
    void caminhoVerificadoAoSair();
    void digitalizacao();
    void nomesDasDigitalizacoes();
    void escNaoFecha();
    void saneComDispositivoDeTeste();
    void saneSemDispositivos();

private:
    QTemporaryDir m_definicoes;
    QTemporaryDir m_ficheiros;
    // Held by pointers so that init and cleanup decide how long each guard is in force, not the
    // life of the test object.
    std::unique_ptr<RegionaisGuard> m_regionais;
    std::unique_ptr<FixedClock> m_relogio;
    QString m_existente;
};

void TstCapturaDocumento::initTestCase()
{
    // Must come before the first QSettings is made, since setPath does not affect existing
    // objects. Without it the tests would read and wipe the settings of the user running them.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_definicoes.path());
    m_existente = m_ficheiros.filePath(QStringLiteral("contrato.pdf"));
    QFile f(m_existente);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF");
}

void TstCapturaDocumento::init()
{
    m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno());
    // The fixed moment behind the expected values further down: 5 March 2024 at 14:07 gives the
    // date "2024-03-05" and the scan name part "20240305-1407".
    m_relogio = std::make_unique<FixedClock>(QDate(2024, 3, 5), QTime(14, 7));
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelvani"), QStringLiteral("Zelvani"));
    // Removing the group name also removes the keys under it, "frmDoc/Caminho" among them. A path
    // left by an earlier test would otherwise become the chooser's starting path in the "nothing
    // saved" row.
    s.remove(QStringLiteral("frmDoc"));
}

void TstCapturaDocumento::cleanup()
{
    // Taken down in the reverse order of init.
    m_relogio.reset();
    m_regionais.reset();
}

void TstCapturaDocumento::abertura()
{
    frmDoc d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Adicionar Documento :"));
    d.prepara(nullptr);
    QCOMPARE(d.windowTitle(), QStringLiteral("Indique o Ficheiro a Importar:"));
    QCOMPARE(d.edatDataEntrada()->ConteudoAMD(), QStringLiteral("2024-03-05"));
    QCOMPARE(d.txtPath()->text(), QString());
    QVERIFY(d.txtPath()->isReadOnly());
    // A dialog counts as cancelled from the start; adicionarAceita shows the accepted add turning
    // this off.
    QVERIFY(d.cancelado());
}

void TstCapturaDocumento::adicionarRecusa_data()
{
    QTest::addColumn<bool>("comCaminho");
    QTest::addColumn<QString>("mensagem");
    // The date box still holds the day set by prepara, so the path is the one thing missing.
    QTest::newRow("no path") << false
                             << "Não pode adicionar documentos sem indicar o seu caminho (localização)!";
    QTest::newRow("no date") << true << "Não pode adicionar documentos sem indicar a data de entrada no sistema!";
}

void TstCapturaDocumento::adicionarRecusa()
{
    QFETCH(bool, comCaminho);
    QFETCH(QString, mensagem);
    RecordingPrompter prompter;
    frmDoc d;
    d.prepara(nullptr);
    // Shown so that the visibility check at the end proves that a refusal leaves the dialog open.
    d.show();
    if (comCaminho) {
        d.txtPath()->setText(m_existente);
        // Emptied after prepara, which fills in today's date; with a path present, this row gets
        // as far as the date refusal.
        d.edatDataEntrada()->setConteudoAMD(QString());
    }
    d.cmdAdicionar_Click();
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls.first().operation, QStringLiteral("alertInfo"));
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Introdução de documentos"));
    QCOMPARE(prompter.calls.first().mensagem, mensagem);
    QCOMPARE(prompter.calls.first().icon, 2);
    QVERIFY(d.isVisible());
    QVERIFY(d.cancelado());
}

void TstCapturaDocumento::adicionarAceita()
{
    RecordingPrompter prompter;
    frmDoc d;
    d.prepara(nullptr);
    d.txtPath()->setText(m_existente);
    // A day other than the clock's 5 March, so that dataEntrada is seen to come from the box and
    // not from today.
    d.edatDataEntrada()->setConteudoAMD(QStringLiteral("2024-02-29"));
    d.cmdAdicionar_Click();
    QVERIFY(prompter.calls.isEmpty());
    QVERIFY(!d.cancelado());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.caminho(), m_existente);
    QCOMPARE(d.dataEntrada(), QStringLiteral("2024-02-29"));
}

void TstCapturaDocumento::cancelarGuardaOCaminho()
{
    {
        // The inner scope ends this dialog before the saved path is read and before a second
        // dialog opens.
        frmDoc d;
        d.prepara(nullptr);
        d.txtPath()->setText(m_existente);
        d.cmdCancelar_Click();
        QVERIFY(d.cancelado());
    }
    QCOMPARE(frmDoc::caminhoGuardado(), m_existente);
    {
        frmDoc d;
        d.prepara(nullptr);
        // Closing with an empty box overwrites the path saved by the first dialog.
        d.cmdCancelar_Click();
    }
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelvani"), QStringLiteral("Zelvani"));
    // The key must still exist: an empty text from caminhoGuardado alone would not tell a stored
    // empty path from a missing one.
    QVERIFY(s.contains(QStringLiteral("frmDoc/Caminho")));
    QCOMPARE(frmDoc::caminhoGuardado(), QString());
}

void TstCapturaDocumento::escolhaDeFicheiro_data()
{
    // In order: the box before the click, the path in the settings, the chooser's answer (empty
    // for cancelled), the path the chooser must open at, and the box afterwards.
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<QString>("guardado");
    QTest::addColumn<QString>("resposta");
    QTest::addColumn<QString>("inicial");
    QTest::addColumn<QString>("fica");

    // Even when the choice is cancelled, the empty box ends up with the saved path.
    QTest::newRow("saved path, cancelled") << "" << "/arquivo/antigo.pdf" << "" << "/arquivo/antigo.pdf"
                                           << "/arquivo/antigo.pdf";
    QTest::newRow("saved path, chosen") << "" << "/arquivo/antigo.pdf" << "/novo.pdf" << "/arquivo/antigo.pdf"
                                        << "/novo.pdf";
    QTest::newRow("box wins over saved") << "/caixa.pdf" << "/arquivo/antigo.pdf" << "" << "/caixa.pdf"
                                         << "/caixa.pdf";
    QTest::newRow("nothing saved") << "" << "" << "" << "" << "";
}

void TstCapturaDocumento::escolhaDeFicheiro()
{
    QFETCH(QString, caixa);
    QFETCH(QString, guardado);
    QFETCH(QString, resposta);
    QFETCH(QString, inicial);
    QFETCH(QString, fica);

    // With nothing to save the key is left out altogether, so the last row runs against a missing
    // key and not an empty one.
    if (!guardado.isEmpty()) {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelvani"), QStringLiteral("Zelvani"));
        s.setValue(QStringLiteral("frmDoc/Caminho"), guardado);
    }
    RecordingPrompter prompter;
    RecordingFileChooser seletor;
    // Queued before the click, because the chooser is asked during cmdPesqPath_Click.
    seletor.answers << resposta;
    frmDoc d;
    d.prepara(nullptr);
    d.txtPath()->setText(caixa);
    d.cmdPesqPath_Click();
    QCOMPARE(seletor.calls.size(), 1);
    QCOMPARE(seletor.calls.first().inicial, inicial);
    QCOMPARE(seletor.calls.first().filtro, QStringLiteral("Todas os Tipos(*.*) (*)"));
    QCOMPARE(d.txtPath()->text(), fica);
}

void TstCapturaDocumento::caminhoVerificadoAoSair_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<bool>("aceite");
    QTest::newRow("present file") << "contrato.pdf" << true;
    QTest::newRow("missing file") << "desaparecido.pdf" << false;
    // The folder and the hidden file do exist when checked, so existence alone is not enough to be
    // accepted.
    QTest::newRow("folder") << "pasta" << false;
    QTest::newRow("hidden file") << ".escondido" << false;
    QTest::newRow("blank box") << "" << true;
}

void TstCapturaDocumento::caminhoVerificadoAoSair()
{
    QFETCH(QString, nome);
    QFETCH(bool, aceite);
    // Runs for each row: mkpath succeeds when the folder is already there, and opening for writing
    // just empties the hidden file.
    QDir(m_ficheiros.path()).mkpath(QStringLiteral("pasta"));
    QFile escondido(m_ficheiros.filePath(QStringLiteral(".escondido")));
    QVERIFY(escondido.open(QIODevice::WriteOnly));
    escondido.close();

    RecordingPrompter prompter;
    frmDoc d;
    d.prepara(nullptr);
    // The blank row needs a truly empty text, as filePath with an empty name gives the temporary
    // folder itself, which would be refused as a folder.
    const QString caminho = nome.isEmpty() ? QString() : m_ficheiros.filePath(nome);
    d.txtPath()->setText(caminho);
    d.txtPath_LostFocus();
    QCOMPARE(d.txtPath()->text(), aceite ? caminho : QString());
    if (aceite) {
        QVERIFY(prompter.calls.isEmpty());
        return;
    }
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Introdução de ficheiros no histórico de documentos"));
    QCOMPARE(prompter.calls.first().mensagem,
             QStringLiteral("O ficheiro indicado é inválido ou já não se encontra presente no sistema."));
    QCOMPARE(prompter.calls.first().icon, 3);
}

void TstCapturaDocumento::digitalizacao()
{
    RecordingPrompter prompter;
    ScannerFalso scanner;
    frmDoc d;
    d.prepara(nullptr);
    d.txtPath()->setText(m_existente);

    // With no scanner present the dialog must warn and not attempt a scan, hence no recorded path.
    scanner.disponivel = false;
    d.cmdScan_Click();
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Digitalização de documentos"));
    QCOMPARE(prompter.calls.first().mensagem,
             QStringLiteral("Não foram detetados dispositivos de scanner (Twain) instalados no sistema."));
    QCOMPARE(prompter.calls.first().icon, 3);
    QVERIFY(scanner.caminhos.isEmpty());

    scanner.disponivel = true;
    // A failed scan keeps the earlier path in the box. It adds no message either, which the
    // unchanged count of 1 at the end confirms.
    scanner.digitaliza = false;
    d.cmdScan_Click();
    QCOMPARE(d.txtPath()->text(), m_existente);

    scanner.digitaliza = true;
    d.cmdScan_Click();
    // Two requests: the double records the path of the failed scan as well as that of the good
    // one.
    QCOMPARE(scanner.caminhos.size(), 2);
    QCOMPARE(d.txtPath()->text(), scanner.caminhos.last());
    QVERIFY(QFileInfo(d.txtPath()->text()).isFile());
    QCOMPARE(prompter.calls.size(), 1);
    // The scan lies outside the test's own folders. Left behind, it would keep its name taken, and
    // later tests expect the name without a suffix.
    QFile::remove(d.txtPath()->text());
}

void TstCapturaDocumento::nomesDasDigitalizacoes()
{
    const QString primeiro = frmDoc::nomeDigitalizacao();
    QVERIFY2(primeiro.endsWith(QStringLiteral("/DocGestao20240305-1407.jpg")), qPrintable(primeiro));
    // The file must not sit directly in /tmp.
    QVERIFY(!primeiro.startsWith(QStringLiteral("/tmp/DocGestao")));
    // A scan of the same minute waiting to be stored is never replaced.
    QFile f(primeiro);
    // An empty file is enough to occupy a name: with 1407.jpg present the next is 1407-2.jpg, and
    // with both present 1407-3.jpg.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString segundo = frmDoc::nomeDigitalizacao();
    QVERIFY2(segundo.endsWith(QStringLiteral("/DocGestao20240305-1407-2.jpg")), qPrintable(segundo));
    QFile f2(segundo);
    QVERIFY(f2.open(QIODevice::WriteOnly));
    f2.close();
    QVERIFY(frmDoc::nomeDigitalizacao().endsWith(QStringLiteral("/DocGestao20240305-1407-3.jpg")));
    QFile::remove(primeiro);
    QFile::remove(segundo);
}

void TstCapturaDocumento::escNaoFecha()
{
    frmDoc d;
    d.prepara(nullptr);
    d.show();
    QTest::keyClick(&d, Qt::Key_Escape);
    QVERIFY(d.isVisible());
    d.close(); // the close box gives up
    QVERIFY(d.cancelado());
}

namespace {

// SANE reads its configuration from this folder alone (no trailing ":": the system's, with its
// network backend, is not read).
class ConfiguracaoSane {
public:
    // The argument becomes dll.conf, SANE's list of backends to load: "test\n" gives its test
    // device, an empty text gives no device.
    explicit ConfiguracaoSane(const QByteArray &dll)
    {
        QFile f(m_pasta.filePath(QStringLiteral("dll.conf")));
        if (f.open(QIODevice::WriteOnly))
            f.write(dll);
        f.close();
        // Kept so that the destructor can put the earlier value back.
        m_antes = qgetenv("SANE_CONFIG_DIR");
        qputenv("SANE_CONFIG_DIR", m_pasta.path().toLocal8Bit());
    }
    ~ConfiguracaoSane() { qputenv("SANE_CONFIG_DIR", m_antes); }

private:
    QTemporaryDir m_pasta;
    QByteArray m_antes;
};

} // namespace

void TstCapturaDocumento::saneComDispositivoDeTeste()
{
    // Declared before the scanner, so the variable and its folder are in place when SANE starts
    // and outlast the scanner object.
    const ConfiguracaoSane config("test\n");
    ScannerSane sane;
    QVERIFY(sane.isAvailable());
    QString caminho = m_ficheiros.filePath(QStringLiteral("DocGestao20240305-1407.jpg"));
    QVERIFY(sane.acquire(caminho));
    // acquire takes the path by reference; here it must leave it as given.
    QCOMPARE(caminho, m_ficheiros.filePath(QStringLiteral("DocGestao20240305-1407.jpg")));
    const QImage pagina(caminho);
    QVERIFY(!pagina.isNull());
    QVERIFY(pagina.width() > 0 && pagina.height() > 0);

    // The capture dialog through the SANE scanner installed as the program's.
    RecordingPrompter prompter;
    frmDoc d;
    d.prepara(nullptr);
    d.cmdScan_Click();
    QVERIFY(prompter.calls.isEmpty());
    // No "-2" suffix, although a scan of that name was just made: that one lies in m_ficheiros,
    // another folder.
    QVERIFY(d.txtPath()->text().endsWith(QStringLiteral("DocGestao20240305-1407.jpg")));
    QVERIFY(!QImage(d.txtPath()->text()).isNull());
    QFile::remove(d.txtPath()->text());
}

void TstCapturaDocumento::saneSemDispositivos()
{
    const ConfiguracaoSane config("");
    ScannerSane sane;
    QVERIFY(!sane.isAvailable());
    QString caminho = m_ficheiros.filePath(QStringLiteral("nada.jpg"));
    // Asked to scan in spite of having no device, the scanner must fail and leave no file behind.
    QVERIFY(!sane.acquire(caminho));
    QVERIFY(!QFile::exists(caminho));

    RecordingPrompter prompter;
    frmDoc d;
    d.prepara(nullptr);
    d.cmdScan_Click();
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Digitalização de documentos"));
}

ZELVANI_TEST_MAIN(TstCapturaDocumento)
#include "tst_captura_documento.moc"
