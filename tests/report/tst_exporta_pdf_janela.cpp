// The PDF export and mailing window on a company database against a local SMTP server: what
// it proposes at opening, the disk road (never signed, through a temporary file, the folder
// remembered), the e-mail road (sender, subject and body, the signed attachment, receipt) and
// its three messages, and a signing failure that sends nothing.

#include "apoio_envio.h"
#include "apoio_pdf.h"
#include "apoio_saida.h"
#include "report/exporta_pdf_janela.h"
#include "services/mervo.h"
#include "support/main_teste.h"
#include "support/recording_file_chooser.h"
#include "support/recording_prompter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

namespace {

// Each call opens a new handle on the user's INI file. QSettings objects of one process share what
// they hold for the same file, so a value written here is seen at once by the window, and the
// other way round. initTestCase must have moved the path first, or the tests would clear and write
// the user's real settings.
QSettings definicoes()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelvani"), QStringLiteral("Zelvani"));
}

// The accents, the colon and the slash make this title differ from a plain file name: abertura
// expects it on disk through EDiv::CheckFileName, while email expects the attachment named through
// Mervo::TiraAcentos.
const QString Titulo = QStringLiteral("Relação: Viagens/2024");

} // namespace

// The settings folder and the document live for the whole run, while init replaces the database
// and empties the settings before each data row, so rows don't depend on their order.
class TstExportaPdfJanela : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void abertura_data();
    void abertura();
    void disco();
    void discoSemCaminho();
    void email_data();
    void email();
    void emailMensagens_data();
    void emailMensagens();
    void enderecos();

private:
    QTemporaryDir m_definicoes;
    std::unique_ptr<TestDatabase> m_bd;
    // The windows receive this as a raw pointer through prepara, so it must outlive them; it is
    // built once and shared by the tests.
    std::unique_ptr<ReportDocument> m_doc;
};

void TstExportaPdfJanela::initTestCase()
{
    // setPath affects only QSettings objects created after it, so it has to come before the first
    // call of definicoes.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_definicoes.path());
    m_doc = apoio_envio::documento(QStringLiteral("Listagem de viagens de teste"));
}

void TstExportaPdfJanela::init()
{
    QSettings s = definicoes();
    s.clear();
    // The old database goes first on purpose: a plain assignment would build the new one while the
    // old still existed, both made with the same name.
    m_bd.reset();
    m_bd = apoio_saida::baseDados(QStringLiteral("exportapdf"));
}

void TstExportaPdfJanela::abertura_data()
{
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("pasta");
    QTest::addColumn<QString>("linha3");  // "" leaves every signature line blank
    QTest::addColumn<QString>("assunto");
    QTest::addColumn<QString>("corpo");
    // The stored folder ends in a slash because the expected label joins folder and file name with
    // nothing between them.
    QTest::addRow("stored folder, a signature line")
        << Titulo << "/srv/exporta/" << "Cumprimentos" << Titulo << "\n\nCumprimentos\n\n\n\n\n\n\n\n\n\n";
    // A title of one space counts as blank for the subject, which becomes the general one, yet the
    // file name is still made from that space by CheckFileName.
    QTest::addRow("documents folder, blank lines, blank title") << " " << "" << "" << "Assunto geral" << "Corpo geral";
}

// The signature, the stored folder and the parameters are all in place before the window exists,
// since prepara is what fills the subject, body and path checked here.
void TstExportaPdfJanela::abertura()
{
    QFETCH(QString, titulo);
    QFETCH(QString, pasta);
    QFETCH(QString, linha3);
    QFETCH(QString, assunto);
    QFETCH(QString, corpo);
    ServidorSmtp servidor(ServidorSmtp::Modo::Plain);
    apoio_envio::parametros(m_bd->connection(), servidor, QStringLiteral("geral@empresa.pt"));
    QSqlQuery q(m_bd->connection());
    q.prepare("INSERT INTO tabutilizadores (utilizador, email_linha3) VALUES (?, ?)");
    q.addBindValue(EstadoLogin::actual().UtilizadorActual);
    q.addBindValue(linha3);
    QVERIFY(q.exec());
    // In the second row this stores an empty text, so the key exists but names no folder, and the
    // documents folder must be used.
    definicoes().setValue("Exporta/ExportaPDF", pasta);

    RecordingPrompter prompter;
    RecordingFileChooser escolha;
    WVSExportPDF janela;
    janela.prepara(titulo, m_doc.get());
    QCOMPARE(janela.txtAssunto()->text(), assunto);
    QCOMPARE(janela.txtCorpoMensagem()->toPlainText(), corpo);
    // Qt gives the documents folder without a final slash, so one is added: /home/ana/Documents
    // becomes /home/ana/Documents/, and the file name can then follow directly.
    QString esperado = pasta;
    if (pasta.isEmpty()) {
        esperado = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (!esperado.endsWith(u'/'))
            esperado += u'/';
    }
    QCOMPARE(janela.lblPath()->text(), esperado + EDiv::CheckFileName(titulo) + ".pdf");
    QCOMPARE(janela.cmdExportar()->text(), QStringLiteral("&Exportar"));
    QVERIFY(janela.fraDisco()->isEnabled());
    QVERIFY(!janela.fraMail()->isEnabled());

    // The save dialog proposes the disk name in the start folder; a cancel keeps the label.
    janela.cmdPath()->click();
    // No answer was queued in saveAnswers, so the dialog counts as cancelled and the label checked
    // below must still hold the proposed path.
    QCOMPARE(escolha.saves.size(), 1);
    QCOMPARE(escolha.saves[0].pedido.titulo, QStringLiteral("Indique o Ficheiro a Exportar:"));
    QCOMPARE(escolha.saves[0].pedido.filtro, QStringLiteral("Adobe Acrobat (*.pdf)"));
    QCOMPARE(escolha.saves[0].pedido.nome, EDiv::CheckFileName(titulo) + ".pdf");
    QCOMPARE(escolha.saves[0].pedido.pasta, esperado);
    QCOMPARE(janela.lblPath()->text(), esperado + EDiv::CheckFileName(titulo) + ".pdf");
    QVERIFY(prompter.calls.isEmpty());
}

// The certificate and its right pass phrase are configured on purpose: a missing signature then
// shows that the disk road doesn't sign, and not that it had nothing to sign with.
void TstExportaPdfJanela::disco()
{
    ServidorSmtp servidor(ServidorSmtp::Modo::Plain);
    QTemporaryDir pasta;
    const QByteArray pfx = apoio::criaPfx(pasta, QStringLiteral("Empresa"), QStringLiteral("certa"));
    apoio_envio::parametros(m_bd->connection(), servidor, QStringLiteral("geral@empresa.pt"), pfx, "certa");
    const QString alvo = pasta.filePath("Listagem.pdf");
    {
        // The target already exists with other content, so the text found later by pdftotext
        // proves that the export replaced it.
        QFile f(alvo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("antigo");
    }
    RecordingPrompter prompter;
    RecordingFileChooser escolha;
    escolha.saveAnswers << alvo;
    QWidget previsao;
    previsao.setWindowTitle(Titulo);
    bool fechou = false;
    // ShowExport blocks while its window is open, so the clicks are queued beforehand and run
    // inside its event loop. A QVERIFY that fails in the lambda leaves only the lambda; fechou
    // then stays false and makes the test itself fail.
    QTimer::singleShot(0, [&] {
        auto *j = qobject_cast<WVSExportPDF *>(QApplication::activeModalWidget());
        QVERIFY(j);
        // The address is typed although the disk road ignores it: it must be remembered in the
        // settings all the same, with nothing reaching the server.
        j->txtMail()->setText("ninguem@x.pt");
        j->cmdPath()->click();
        j->cmdExportar()->click();
        fechou = !j->isVisible();
    });
    WVSExportPDF::ShowExport(&previsao, *m_doc);
    QVERIFY(fechou);
    QVERIFY(prompter.calls.isEmpty());
    QVERIFY(apoio::pdftotext(alvo).contains("Listagem de viagens de teste"));
    QVERIFY(!apoio::bytes(alvo).contains("/Sig")); // the disk road never signs
    // Hidden files are listed too, so a temporary PDF left beside the target would show up as a
    // second name.
    QCOMPARE(QDir(pasta.path()).entryList({"*.pdf"}, QDir::Files | QDir::Hidden), QStringList{"Listagem.pdf"});
    // The folder is remembered with its final slash, the same form that abertura stores and joins
    // to a file name.
    QCOMPARE(definicoes().value("Exporta/ExportaPDF").toString(), pasta.path() + "/");
    QCOMPARE(definicoes().value("WVSExportPDF/Mail").toString(), QStringLiteral("ninguem@x.pt"));
    QVERIFY(servidor.recebidas().isEmpty());
}

// A path of two spaces counts as no path: one message is shown and the window stays open for
// another try.
void TstExportaPdfJanela::discoSemCaminho()
{
    RecordingPrompter prompter;
    WVSExportPDF janela;
    janela.prepara(Titulo, m_doc.get());
    janela.show();
    janela.lblPath()->setText("  ");
    janela.cmdExportar()->click();
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Selecione o Destino :"));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Não pode exportar o documento sem indicar a localização do ficheiro!"));
    QCOMPARE(prompter.calls[0].icon, 2);
    QVERIFY(janela.isVisible());
    QCOMPARE(definicoes().value("WVSExportPDF/Mail").toString(), QString());
    // value() gives an empty text for a missing key too, so only contains shows that the address
    // was written even though the export was refused.
    QVERIFY(definicoes().contains("WVSExportPDF/Mail"));
}

// The address in the user's own row wins; when it is empty, the general one given to parametros is
// the sender.
void TstExportaPdfJanela::email_data()
{
    QTest::addColumn<QString>("contaUtilizador");
    QTest::addColumn<QString>("remetente");
    QTest::addRow("the user's own address") << "ana@empresa.pt" << "ana@empresa.pt";
    QTest::addRow("the general sender") << "" << "geral@empresa.pt";
}

void TstExportaPdfJanela::email()
{
    QFETCH(QString, contaUtilizador);
    QFETCH(QString, remetente);
    ServidorSmtp servidor(ServidorSmtp::Modo::Plain, QStringLiteral("agencia"), QStringLiteral("segredo"));
    QTemporaryDir pasta;
    const QByteArray pfx = apoio::criaPfx(pasta, QStringLiteral("Empresa Exemplo"), QStringLiteral("certa"));
    apoio_envio::parametros(m_bd->connection(), servidor, QStringLiteral("geral@empresa.pt"), pfx, "certa");
    QSqlQuery q(m_bd->connection());
    q.prepare("INSERT INTO tabutilizadores (utilizador, email_conta) VALUES (?, ?)");
    q.addBindValue(EstadoLogin::actual().UtilizadorActual);
    q.addBindValue(contaUtilizador);
    QVERIFY(q.exec());

    RecordingPrompter prompter;
    WVSExportPDF janela;
    janela.prepara(Titulo, m_doc.get());
    // isVisible is true only when the parents are shown as well, so without this the frame checks
    // below would say nothing about the chosen road.
    janela.show();
    janela.optMail()->click();
    QCOMPARE(janela.cmdExportar()->text(), QStringLiteral("&Enviar"));
    QVERIFY(janela.fraMail()->isVisible());
    QVERIFY(!janela.fraDisco()->isVisible());
    janela.txtMail()->setText("  cliente@x.pt ");
    janela.txtCorpoMensagem()->setPlainText("Segue a listagem.");
    janela.cmdExportar()->click();
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(',')));
    QVERIFY(!janela.isVisible());

    const auto r = servidor.recebidas();
    // A failed comparison leaves the function here, so r[0] is not read when nothing arrived. In
    // the message, part 0 is the body and part 1 the attachment.
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0].from, remetente);
    QCOMPARE(r[0].rcpt, QStringList{"cliente@x.pt"});
    QCOMPARE(r[0].login, QStringLiteral("agencia"));
    QCOMPARE(QString::fromUtf8(r[0].partes[0].conteudo), QStringLiteral("Segue a listagem."));
    QCOMPARE(r[0].cabecalhos.value("disposition-notification-to"), QStringLiteral("recibos@empresa.pt"));
    const QString anexo = Mervo::TiraAcentos(Titulo) + ".pdf";
    QVERIFY(r[0].partes[1].cabecalhos.value("content-disposition").contains(anexo));
    // The attachment is the document, signed.
    const QString recebido = pasta.filePath("recebido.pdf");
    {
        // pdfsig and pdftotext work on a file, so the received bytes go to disk; the block closes
        // the file, and so flushes it, before they read it.
        QFile f(recebido);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(r[0].partes[1].conteudo);
    }
    QVERIFY(apoio::pdfsig(recebido).contains("Signature is Valid."));
    QVERIFY(apoio::pdftotext(recebido).contains("Listagem de viagens de teste"));
}

// fica tells whether the window stays open after the message. Only the missing recipient, which
// can be typed there and then, keeps it open; the other two rows close it.
void TstExportaPdfJanela::emailMensagens_data()
{
    QTest::addColumn<QString>("destinatario");
    QTest::addColumn<QString>("remetente");
    QTest::addColumn<QString>("senhaPfx");
    QTest::addColumn<QString>("operacao");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("fica");
    QTest::addRow("no recipient") << " " << "geral@empresa.pt" << "certa" << "alertInfo"
                                  << "Não pode enviar a listagem por Email sem indicar o destinatário!" << true;
    QTest::addRow("no sender") << "cliente@x.pt" << "" << "certa" << "alertInfo"
                               << "Para poder exportar, tem que indicar o Servidor SMTP (Parâmetros Gerais)." << false;
    QTest::addRow("wrong certificate pass phrase") << "cliente@x.pt" << "geral@empresa.pt" << "errada"
                                                   << "alertError" << "Assinatura" << false;
}

void TstExportaPdfJanela::emailMensagens()
{
    QFETCH(QString, destinatario);
    QFETCH(QString, remetente);
    QFETCH(QString, senhaPfx);
    QFETCH(QString, operacao);
    QFETCH(QString, texto);
    QFETCH(bool, fica);
    ServidorSmtp servidor(ServidorSmtp::Modo::Plain, QStringLiteral("agencia"), QStringLiteral("segredo"));
    QTemporaryDir pasta;
    // The certificate is made with "certa" in each row and only the stored pass phrase varies, so
    // "errada" fails at signing, after sender and recipient were accepted.
    const QByteArray pfx = apoio::criaPfx(pasta, QStringLiteral("Empresa"), QStringLiteral("certa"));
    // No user row is inserted in this test, so an empty remetente leaves no sender at all, neither
    // the user's nor the general one.
    apoio_envio::parametros(m_bd->connection(), servidor, remetente, pfx, senhaPfx);
    RecordingPrompter prompter;
    WVSExportPDF janela;
    janela.prepara(Titulo, m_doc.get());
    janela.show();
    janela.optMail()->click();
    janela.txtMail()->setText(destinatario);
    janela.cmdExportar()->click();
    // The list is compared whole: exactly one message, which also makes calls[0] valid below.
    QCOMPARE(prompter.operations(), QStringList{operacao});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Selecione o Destino :"));
    QCOMPARE(prompter.calls[0].mensagem, texto);
    QCOMPARE(janela.isVisible(), fica);
    QVERIFY(servidor.recebidas().isEmpty());
}

void TstExportaPdfJanela::enderecos()
{
    apoio_envio::SeletorGravador seletor;
    // The answers are used in order, one for each button pressed; the empty one stands for a
    // cancel.
    seletor.respostas << "a@x.pt, b@x.pt" << "";
    WVSExportPDF janela;
    janela.prepara(Titulo, m_doc.get());
    janela.show();
    janela.optMail()->click();
    janela.cmdMailTabelas()->click();
    QCOMPARE(janela.txtMail()->text(), QStringLiteral("a@x.pt, b@x.pt"));
    janela.cmdPM()->click(); // cancelled: the box is emptied
    QCOMPARE(janela.txtMail()->text(), QString());
    // The recorded flag tells the two sources apart: true came from the tables button, pressed
    // first, and false from cmdPM.
    QCOMPARE(seletor.pedidos, (QList<bool>{true, false}));
    QCOMPARE(janela.cmdPM()->toolTip(), QStringLiteral("Mails definidos nos contactos do OutLook"));
    QCOMPARE(janela.cmdMailTabelas()->toolTip(), QStringLiteral("Emails definidos nas tabelas"));
}

ZELVANI_TEST_MAIN(TstExportaPdfJanela)
#include "tst_exporta_pdf_janela.moc"
