// Where the exports write, on a home of the test's own: the PDF window's first export into a
// documents folder it makes, the spreadsheet's save dialog opening there, and a folder no file
// can be written in (gone, or read-only) named in a plain message instead of a run-time error.

#include "apoio_envio.h"
#include "apoio_pdf.h"
#include "apoio_saida.h"
#include "registo_itens_fixture.h"
#include "report/exporta_folha_previsao.h"
#include "report/exporta_pdf_janela.h"
#include "support/casa_temporaria.h"
#include "support/main_teste.h"
#include "support/pasta_so_leitura.h"
#include "support/recording_file_chooser.h"
#include "support/recording_opener.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

namespace {

// Runs the PDF export window and the spreadsheet export against temporary folders, with recording
// objects that answer messages and file dialogs and note what was asked. initTestCase() points the
// user settings at a temporary folder and builds the document and register that the tests share;
// init() then empties the settings, so a folder remembered in one test does not reach the next.
// Each test creates its recorders before it starts an export. definicoes() opens those settings
// anew on each call, and returns them by value, which works without a copy because the object is
// built in the caller's place.
QSettings definicoes()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelvani"), QStringLiteral("Zelvani"));
}

// The colon and slash cannot both stand in a file name on every system, so expected paths are
// built with nomeDisco() and not with the title itself.
const QString Titulo = QStringLiteral("Relação: Viagens/2024");

// The folder a test names: "gone" under a fresh folder, or one that is read-only.
struct PastaFechada {
    QTemporaryDir base;
    // Filled just for the read-only case; in the other it stays empty, which pronta() relies on.
    std::optional<PastaSoLeitura> soLeitura;
    QString caminho;

    explicit PastaFechada(bool leitura)
    {
        if (leitura) {
            soLeitura.emplace();
            caminho = soLeitura->path();
        } else {
            // Neither level of this path is created, so the parent folder does not exist either.
            caminho = base.filePath(QStringLiteral("Pen USB/Listagens"));
        }
    }
    // A folder that is gone needs no preparation, but a read-only one may not be possible where
    // the tests run, and then the test skips.
    bool pronta() const { return !soLeitura || soLeitura->pronta(); }
};

void verificaAviso(const RecordingPrompter &prompter, const QString &titulo, const QString &pasta)
{
    // Compared first because a failure leaves this function, so calls[0] is not read from an empty
    // list. It also demands exactly one message.
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    QCOMPARE(prompter.calls[0].titulo, titulo);
    // Just the beginning and the end are fixed; the reason between them can vary and is shown if
    // the check fails.
    QVERIFY2(prompter.calls[0].mensagem.startsWith(QStringLiteral("Não é possível gravar na pasta \"%1\": ").arg(pasta)),
             qPrintable(prompter.calls[0].mensagem));
    QVERIFY(prompter.calls[0].mensagem.endsWith(QStringLiteral("\rIndique outra localização.")));
    QCOMPARE(prompter.calls[0].icon, 2);
}

} // namespace

class TstPastasExportacao : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void pdfPrimeiraExportacao();
    void pdfPastaFechada_data();
    void pdfPastaFechada();
    void folhaNosDocumentos();
    void folhaPastaFechada_data();
    void folhaPastaFechada();

private:
    QTemporaryDir m_definicoes;
    QTemporaryDir m_pasta;
    QString m_registo;
    // Optional so that it can be set in initTestCase() and then hold for the whole run.
    std::optional<RegionaisGuard> m_regionais;
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<ReportDocument> m_doc;
};

void TstPastasExportacao::initTestCase()
{
    // Has to come before the first QSettings object, since a new path does not affect objects that
    // already exist.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_definicoes.path());
    m_doc = apoio_envio::documento(QStringLiteral("Listagem de viagens de teste"));
    m_regionais.emplace(RegionaisGuard::diaMesAno());
    m_registo = m_pasta.filePath("registo.xml");
    escreveRegisto(m_registo, {ItemFixture{10, 10, "String", "Viagens"}});
    m_bd = apoio_saida::baseDados(QStringLiteral("pastasexporta"));
}

void TstPastasExportacao::init() { definicoes().clear(); }

void TstPastasExportacao::pdfPrimeiraExportacao()
{
    CasaTemporaria casa;
    // The test does not create this folder; the export has to.
    const QString documentos = casa.filePath("Documents");
    RecordingPrompter prompter;
    QWidget previsao;
    previsao.setWindowTitle(Titulo);
    QString proposto;
    // ShowExport() does not return while its window is open, so the click is queued beforehand and
    // runs inside the window's own event loop.
    QTimer::singleShot(0, [&] {
        auto *j = qobject_cast<WVSExportPDF *>(QApplication::activeModalWidget());
        QVERIFY(j);
        // Read before the click, because a successful export closes the window.
        proposto = j->lblPath()->text();
        j->cmdExportar()->click();
    });
    WVSExportPDF::ShowExport(&previsao, *m_doc);
    const QString alvo = documentos + u'/' + WVSExportPDF::nomeDisco(Titulo) + ".pdf";
    QCOMPARE(proposto, alvo);
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(',')));
    QVERIFY(apoio::pdftotext(alvo).contains("Listagem de viagens de teste"));
    // The folder is remembered with its closing slash, the same form that pdfPastaFechada()
    // stores.
    QCOMPARE(definicoes().value("Exporta/ExportaPDF").toString(), documentos + u'/');
}

void TstPastasExportacao::pdfPastaFechada_data()
{
    QTest::addColumn<bool>("leitura");
    QTest::addRow("remembered folder gone") << false;
    QTest::addRow("read-only folder") << true;
}

void TstPastasExportacao::pdfPastaFechada()
{
    QFETCH(bool, leitura);
    PastaFechada pasta(leitura);
    if (!pasta.pronta())
        QSKIP("no read-only folder can be made here");
    // Stored before prepara() so that the window proposes the closed folder by itself, as if an
    // earlier export had used it.
    definicoes().setValue("Exporta/ExportaPDF", pasta.caminho + u'/');
    RecordingPrompter prompter;
    WVSExportPDF janela;
    janela.prepara(Titulo, m_doc.get());
    // Shown without blocking, so the buttons can be clicked directly, without a timer.
    janela.show();
    janela.cmdExportar()->click();
    verificaAviso(prompter, QStringLiteral("Selecione o Destino :"), pasta.caminho);
    // The window stays for another folder; nothing was written.
    QVERIFY(janela.isVisible());
    QVERIFY(!QFileInfo::exists(pasta.caminho + u'/' + WVSExportPDF::nomeDisco(Titulo) + ".pdf"));

    // Another folder chosen: the export goes there.
    QTemporaryDir outra;
    RecordingFileChooser escolha;
    escolha.saveAnswers << outra.filePath("Viagens.pdf");
    // Forgets the first warning, so that the check below sees just what the second attempt says.
    prompter.clear();
    janela.cmdPath()->click();
    janela.cmdExportar()->click();
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(',')));
    QVERIFY(!janela.isVisible());
    QVERIFY(apoio::pdftotext(outra.filePath("Viagens.pdf")).contains("Listagem de viagens de teste"));
}

void TstPastasExportacao::folhaNosDocumentos()
{
    CasaTemporaria casa;
    const QString documentos = casa.filePath("Documents");
    RecordingPrompter prompter;
    // One answer for each message in the order they come: the notice first, then the yes or no
    // question.
    prompter.answers << 1 << 2;
    RecordingFileChooser escolha;
    escolha.saveAnswers << documentos + "/Viagens.xlsx";
    QWidget previsao;
    previsao.setWindowTitle("Mapa de Viagens");
    ExportaFolhaPrevisao::ExportExcel(&previsao, m_registo, "Mapa de Viagens");
    QCOMPARE(escolha.saves.size(), 1);
    QCOMPARE(escolha.saves[0].pedido.pasta, documentos);
    QCOMPARE(prompter.operations(), (QStringList{"alertInfo", "alertYesNo"}));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Exportação terminada!"));
    // size() is 0 for a file that does not exist, so this checks both that it was written and that
    // it has content.
    QVERIFY(QFileInfo(documentos + "/Viagens.xlsx").size() > 0);
}

void TstPastasExportacao::folhaPastaFechada_data()
{
    QTest::addColumn<bool>("leitura");
    QTest::addRow("folder gone") << false;
    QTest::addRow("read-only folder") << true;
}

void TstPastasExportacao::folhaPastaFechada()
{
    QFETCH(bool, leitura);
    PastaFechada pasta(leitura);
    if (!pasta.pronta())
        QSKIP("no read-only folder can be made here");
    RecordingPrompter prompter;
    RecordingFileChooser escolha;
    RecordingOpener abridor;
    // Here the closed folder comes from the save dialog's answer and not from remembered settings.
    escolha.saveAnswers << pasta.caminho + "/Viagens.xlsx";
    QWidget previsao;
    previsao.setWindowTitle("Mapa de Viagens");
    ExportaFolhaPrevisao::ExportExcel(&previsao, m_registo, "Mapa de Viagens");
    verificaAviso(prompter, QStringLiteral("Mapa de Viagens"), pasta.caminho);
    // A save that failed must not go on to open the file.
    QVERIFY(abridor.calls.isEmpty());
}

ZELVANI_TEST_MAIN(TstPastasExportacao)
#include "tst_pastas_exportacao.moc"
