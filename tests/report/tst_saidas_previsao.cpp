// The output roads as the report engine reaches them: the preview's two spreadsheet exports
// (file chosen, old file kept on failure, open question answered by a key or a button, a file no
// program opens, a converter that cannot be made) and
// the surface's e-mail road through Show with a destination, against a local SMTP server.

#include "apoio_envio.h"
#include "apoio_pdf.h"
#include "apoio_saida.h"
#include "registo_itens_fixture.h"
#include "report/cprinter.h"
#include "report/exporta_folha.h"
#include "report/exporta_folha_previsao.h"
#include "report/saidas_programa.h"
#include "report/saidas_relatorio.h"
#include "services/mervo.h"
#include "support/main_teste.h"
#include "support/recording_file_chooser.h"
#include "support/recording_opener.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include <QSqlDatabase>
#include <QtTest>

// Runs the preview's two spreadsheet exports and the surface's e-mail road end to end, with
// recording doubles in place of the message boxes, the file dialog and the desktop. initTestCase
// writes one small item log and installs the program's exits, and the export tests then reach
// those exits through SaidasRelatorio::actuais(). Answers are queued before a call, and the
// recorded calls are compared afterwards in the order they were made. The e-mail test depends on
// none of that log: it sets up its own database, SMTP server and certificate, and reads back what
// the server received.
class TstSaidasPrevisao : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void exportExcel_data();
    void exportExcel();
    void exportExcelFalha();
    void exportExcelClean_data();
    void exportExcelClean();
    void semConversor();
    void envioDaSuperficie_data();
    void envioDaSuperficie();

private:
    // Empty until initTestCase fills it, then held as long as the test object, so every test runs
    // under the same regional settings.
    std::optional<RegionaisGuard> m_regionais;
    // Shared by the export tests for the log and their targets. Files from one data row are still
    // there for the next, and the folder goes with the test object.
    QTemporaryDir m_pasta;
    // Path of the item log, set in initTestCase. The failure cases pass a path that does not exist
    // instead.
    QString m_registo;
};

void TstSaidasPrevisao::initTestCase()
{
    m_regionais.emplace(RegionaisGuard::diaMesAno());
    m_registo = m_pasta.filePath("registo.xml");
    ItemFixture corpo{10, 30, "String", "001"};
    corpo.pi = 25;
    escreveRegisto(m_registo, {ItemFixture{10, 10, "String", "Cabeçalho"}, corpo});
    // Has to come before the tests, because they call the exports through whatever exits are
    // installed at that moment.
    SaidasPrograma::instalar();
}

// Enter and Esc check the question's two indices: Enter must act like button 1 and open the file,
// Esc like button 2 and leave it closed.
void TstSaidasPrevisao::exportExcel_data()
{
    QTest::addColumn<int>("resposta");
    QTest::addColumn<bool>("abre");        // the file is handed to the desktop
    QTest::addColumn<bool>("semPrograma"); // and no program takes it
    QTest::addRow("open it") << 1 << true << false;
    QTest::addRow("Enter") << int(RecordingPrompter::Enter) << true << false;
    QTest::addRow("leave it closed") << 2 << false << false;
    QTest::addRow("Esc") << int(RecordingPrompter::Esc) << false << false;
    QTest::addRow("no program opens it") << 1 << true << true;
}

void TstSaidasPrevisao::exportExcel()
{
    QFETCH(int, resposta);
    QFETCH(bool, abre);
    QFETCH(bool, semPrograma);
    RecordingPrompter prompter;
    // Answers are used in box order: the 1 goes to the "Exportação terminada!" notice, and the
    // row's answer to the question after it.
    prompter.answers << 1 << resposta;
    RecordingFileChooser escolha;
    RecordingOpener abridor;
    // The desktop's reply to the open request. False plays a machine where no program takes the
    // file, which must bring one more notice.
    abridor.resposta = !semPrograma;
    // Given without an extension: choosing "Viagens" must produce "Viagens.xlsx", both on disk and
    // in the address handed to the desktop.
    const QString alvo = m_pasta.filePath("Viagens");
    escolha.saveAnswers << alvo;
    QWidget previsao;
    previsao.setWindowTitle("Mapa de Viagens");
    SaidasRelatorio::actuais().ExportExcel(&previsao, m_registo, "Mapa de Viagens");
    QCOMPARE(escolha.saves.size(), 1);
    QCOMPARE(escolha.saves[0].pedido.titulo, QStringLiteral("Indique a Localização do Ficheiro a Exportar:"));
    QCOMPARE(escolha.saves[0].pedido.filtro, QStringLiteral("Ficheiros Excel (*.xlsx)"));
    QVERIFY(QFileInfo::exists(alvo + ".xlsx"));
    QStringList operacoes{"alertInfo", "alertYesNo"};
    if (semPrograma)
        operacoes << "alertInfo";
    QCOMPARE(prompter.operations(), operacoes);
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Mapa de Viagens"));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Exportação terminada!"));
    QCOMPARE(prompter.calls[1].titulo, QStringLiteral("Exportação de Listagem para Excel"));
    QCOMPARE(prompter.calls[1].mensagem, QStringLiteral("Pretende abrir o ficheiro exportado?"));
    QCOMPARE(prompter.calls[1].defaultIndex, 1);
    QCOMPARE(prompter.calls[1].escIndex, 2);
    // The "no program opens it" row also counts one call, since the refusal is only known after
    // the desktop was asked.
    QCOMPARE(abridor.calls.size(), abre ? 1 : 0);
    if (abre)
        QCOMPARE(abridor.calls[0].endereco.toLocalFile(), alvo + ".xlsx");
    if (semPrograma) {
        QCOMPARE(prompter.calls[2].titulo, QStringLiteral("Exportação de Listagem para Excel"));
        QCOMPARE(prompter.calls[2].mensagem,
                 QStringLiteral("Não foi possível abrir o ficheiro \"%1.xlsx\": não há nenhum programa que o abra "
                                "neste computador.\rO ficheiro ficou gravado.")
                     .arg(alvo));
        QCOMPARE(prompter.calls[2].icon, 2);
    }

    // Cancelling the dialog ends it without a word.
    prompter.clear();
    // The chooser had a single answer and the first export used it, so this second request finds
    // none and counts as cancelled.
    SaidasRelatorio::actuais().ExportExcel(&previsao, m_registo, "Mapa de Viagens");
    QVERIFY(prompter.calls.isEmpty());
}

void TstSaidasPrevisao::exportExcelFalha()
{
    RecordingPrompter prompter;
    RecordingFileChooser escolha;
    const QString alvo = m_pasta.filePath("anterior.xlsx");
    {
        // The inner scope closes the file, so its bytes are on disk and its handle is released
        // before the export runs on the same path.
        QFile f(alvo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("anterior");
    }
    escolha.saveAnswers << alvo;
    QWidget previsao;
    previsao.setWindowTitle("Mapa");
    SaidasRelatorio::actuais().ExportExcel(&previsao, m_pasta.filePath("nao_existe.xml"), "Mapa");
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    // Only the start of the message is fixed here. What follows "1 - " is left open.
    QVERIFY(prompter.calls[0].mensagem.startsWith(QStringLiteral("Ocorreu um erro ao efetuar a conversão da listagem.\r1 - ")));
    QCOMPARE(prompter.calls[0].icon, 3);
    // A failed conversion must leave the chosen file byte for byte as it was, so the target may
    // not be emptied or removed before the new workbook is ready.
    QCOMPARE(apoio::bytes(alvo), QByteArray("anterior"));
}

// Same answers as for the other export, but Enter must leave the file closed here, because this
// question's default is button 2.
void TstSaidasPrevisao::exportExcelClean_data()
{
    QTest::addColumn<int>("resposta");
    QTest::addColumn<bool>("abre");
    QTest::addColumn<bool>("semPrograma");
    QTest::addRow("open it") << 1 << true << false;
    QTest::addRow("leave it closed") << 2 << false << false;
    QTest::addRow("Enter") << int(RecordingPrompter::Enter) << false << false;
    QTest::addRow("Esc") << int(RecordingPrompter::Esc) << false << false;
    QTest::addRow("no program opens it") << 1 << true << true;
}

void TstSaidasPrevisao::exportExcelClean()
{
    QFETCH(int, resposta);
    QFETCH(bool, abre);
    QFETCH(bool, semPrograma);
    RecordingPrompter prompter;
    // One answer is enough: this export shows no "terminada" notice first, so the question is its
    // first box.
    prompter.answers << resposta;
    RecordingOpener abridor;
    abridor.resposta = !semPrograma;
    QWidget previsao;
    previsao.setWindowTitle("Mapa: Maio");
    // No file chooser takes part. The file name is made from the title, with the colon turned into
    // a space: "Mapa: Maio" gives "Mapa  Maio.xlsx", with two spaces.
    SaidasRelatorio::actuais().ExportExcelClean(&previsao, m_registo, "Mapa: Maio");
    QCOMPARE(prompter.operations(), semPrograma ? QStringList({"alertYesNo", "alertInfo"}) : QStringList{"alertYesNo"});
    QCOMPARE(prompter.calls[0].titulo, QString());
    QCOMPARE(prompter.calls[0].pergunta, QStringLiteral("Pretende abrir o ficheiro exportado?"));
    QCOMPARE(prompter.calls[0].defaultIndex, 2);
    QCOMPARE(prompter.calls[0].escIndex, 2);
    QCOMPARE(abridor.calls.size(), abre ? 1 : 0);
    if (abre)
        QCOMPARE(QFileInfo(abridor.calls[0].endereco.toLocalFile()).fileName(), QStringLiteral("Mapa  Maio.xlsx"));
    if (semPrograma) {
        // The box keeps the title as given, colon included. Only the file name is altered.
        QCOMPARE(prompter.calls[1].titulo, QStringLiteral("Mapa: Maio"));
        QVERIFY(prompter.calls[1].mensagem.startsWith(QStringLiteral("Não foi possível abrir o ficheiro \"")));
        QVERIFY(prompter.calls[1].mensagem.endsWith(
            QStringLiteral("Mapa  Maio.xlsx\": não há nenhum programa que o abra neste computador.\rO ficheiro ficou gravado.")));
    }

    // A log that cannot be read: the plain critical box, and nothing to open.
    prompter.clear();
    SaidasRelatorio::actuais().ExportExcelClean(nullptr, m_pasta.filePath("nao_existe.xml"), "Mapa");
    QCOMPARE(prompter.operations(), QStringList{"messageBox"});
    QVERIFY(prompter.calls[0].mensagem.startsWith(QStringLiteral("Ocorreu um erro ao tentar converter a listagem!\r1 - ")));
    QCOMPARE(prompter.calls[0].icon, int(IconeCaixa::Critico));
}

void TstSaidasPrevisao::semConversor()
{
    // The factory hands back a null converter, and both exports must answer with a message instead
    // of using it.
    const auto antiga = ExportaFolhaPrevisao::instalarFabrica([] { return std::unique_ptr<ExportaFolha>(); });
    RecordingPrompter prompter;
    RecordingFileChooser escolha;
    escolha.saveAnswers << m_pasta.filePath("x.xlsx");
    QWidget previsao;
    previsao.setWindowTitle("Mapa");
    SaidasRelatorio::actuais().ExportExcel(&previsao, m_registo, "Mapa");
    SaidasRelatorio::actuais().ExportExcelClean(&previsao, m_registo, "Mapa");
    // Put back before the checks: a failing QCOMPARE returns at once and would leave the null
    // factory in place for the tests that follow.
    ExportaFolhaPrevisao::instalarFabrica(antiga);
    // The two roads report the same lack differently: ExportExcel through alertError, with its own
    // name in front of the text, ExportExcelClean through a plain messageBox without it.
    QCOMPARE(prompter.operations(), (QStringList{"alertError", "messageBox"}));
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Mapa"));
    QCOMPARE(prompter.calls[0].mensagem,
             QStringLiteral("ExportExcel - O suporte de exportação para EXCEL não se encontra devidamente instalado!"));
    QCOMPARE(prompter.calls[1].mensagem,
             QStringLiteral("O suporte de exportação para EXCEL não se encontra devidamente instalado!"));
}

void TstSaidasPrevisao::envioDaSuperficie_data()
{
    QTest::addColumn<QString>("remetente");
    QTest::addRow("configured") << "geral@empresa.pt";
    QTest::addRow("no sender") << "";
}

void TstSaidasPrevisao::envioDaSuperficie()
{
    QFETCH(QString, remetente);
    auto bd = apoio_saida::baseDados(QStringLiteral("superficie"));
    ServidorSmtp servidor(ServidorSmtp::Modo::Plain, QStringLiteral("agencia"), QStringLiteral("segredo"));
    QTemporaryDir pasta;
    // The certificate and its password are stored with the mail parameters, so the attached PDF
    // can be signed and its signature verified at the end.
    apoio_envio::parametros(bd->connection(), servidor, remetente,
                            apoio::criaPfx(pasta, QStringLiteral("Empresa"), QStringLiteral("certa")), "certa");
    QSqlQuery q(bd->connection());
    // With no receipt address stored, the message must carry no disposition-notification-to
    // header.
    QVERIFY(q.exec("UPDATE paramgeral SET email_recibo = ''"));
    // Gives the logged-in user an account of his own, so the check on the sender can tell it from
    // the general one.
    q.prepare("INSERT INTO tabutilizadores (utilizador, email_conta) VALUES (?, 'proprio@empresa.pt')");
    q.addBindValue(EstadoLogin::actual().UtilizadorActual);
    QVERIFY(q.exec());
    // Noted so that the checks after Show can prove the general connection was neither closed nor
    // replaced while sending.
    const QString ligacaoAntes = QSqlDatabase::database(LigacaoGeral, false).connectionName();

    RecordingPrompter prompter;
    ReportDocument doc;
    cPrinter p;
    p.initPrint(&doc, QStringLiteral("Relação de Viagens"), 1, QStringLiteral("S"));
    p.l(QStringLiteral("Linha da listagem"), 40, 20);
    OpcoesShow o;
    o.strEmailDestino = QStringLiteral("cliente@x.pt");
    // Must not reach the message: the subject that arrives is the stored "Assunto geral".
    o.strAssunto = QStringLiteral("ignorado");
    p.Show(o);

    // The false argument keeps the lookup from opening the connection itself, so isOpen tells the
    // state Show left behind.
    QVERIFY(QSqlDatabase::database(LigacaoGeral, false).isOpen());
    QCOMPARE(QSqlDatabase::database(LigacaoGeral, false).connectionName(), ligacaoAntes);
    const auto r = servidor.recebidas();
    if (remetente.isEmpty()) {
        // Without a sender there is one notice and nothing goes to the server, so the checks on
        // the message below do not apply to this row.
        QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
        QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Envio de listagem por Email"));
        QCOMPARE(prompter.calls[0].mensagem,
                 QStringLiteral("O Servidor SMTP e o endereço de origem não se encontram configurados.\r"
                                "A listagem não será enviada!"));
        QVERIFY(r.isEmpty());
        return;
    }
    // A successful sending is silent. Any box here is an error, and the names of the boxes shown
    // are printed.
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(',')));
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0].from, QStringLiteral("geral@empresa.pt")); // never the user's own
    QCOMPARE(r[0].cabecalhos.value("subject"), QStringLiteral("Assunto geral"));
    QCOMPARE(QString::fromUtf8(r[0].partes[0].conteudo), QStringLiteral("Corpo geral"));
    QVERIFY(!r[0].cabecalhos.contains("disposition-notification-to")); // receipt on, no address
    // The attachment is named after the report title, with accents removed before the characters
    // are checked for use in a file name.
    const QString nome = EDiv::CheckFileName(Mervo::TiraAcentos(QStringLiteral("Relação de Viagens"))) + ".pdf";
    QVERIFY(r[0].partes[1].cabecalhos.value("content-disposition").contains(nome));
    // Part 0 is the body and part 1 the attachment. The PDF is written out because the signature
    // and text checks take a file path.
    const QString recebido = pasta.filePath("recebido.pdf");
    {
        QFile f(recebido);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(r[0].partes[1].conteudo);
    }
    QVERIFY(apoio::pdfsig(recebido).contains("Signature is Valid."));
    QVERIFY(apoio::pdftotext(recebido).contains("Linha da listagem"));
}

ZELVANI_TEST_MAIN(TstSaidasPrevisao)
#include "tst_saidas_previsao.moc"
