// The mail sender's window against a real local SMTP server: what SendMail hands the
// component (server, login, receipt only when asked, the attachments the folder and pattern
// give), one failure message for a failed or cancelled send, and the window's own helpers.

#include "report/envio_email_janela.h"
#include "services/mervo.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/servidor_smtp.h"
#include "util/empresa.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Ends the whole run through qFatal when the file cannot be opened, because a QVERIFY here would
// return from this helper alone and let the test go on without its attachment. The QFile closes as
// it goes out of scope, so the bytes are on disk before a send reads them.
void escreve(const QString &caminho, const QByteArray &dados)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(caminho));
    f.write(dados);
}

// Asks Mervo by the window's name, so that the check does not go through frmSendMail::carregada(),
// which envia() calls to get at the window itself.
bool carregada()
{
    QString nome = QStringLiteral("frmSendMail");
    return Mervo::IsLoaded(nome);
}

} // namespace

class TstEnvioEmailJanela : public QObject {
    Q_OBJECT
private slots:
    void listaAnexos_data();
    void listaAnexos();
    void valorBarra_data();
    void valorBarra();
    void envia_data();
    void envia();
    void variasMensagens();
    void falhaUmaMensagem();
    void cancelar();
};

void TstEnvioEmailJanela::listaAnexos_data()
{
    QTest::addColumn<QString>("sufixo");
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<QStringList>("nomes");
    QTest::addRow("one trailing slash") << "/" << "Listagem.pdf" << QStringList{"Listagem.pdf"};
    QTest::addRow("no trailing slash") << "" << "Listagem.pdf" << QStringList{"Listagem.pdf"};
    QTest::addRow("backslash") << "\\" << "Listagem.pdf" << QStringList{"Listagem.pdf"};
    // A plain byte-wise sort would put "Listagem.pdf" first, since a capital L comes before a
    // small a. The expected order is therefore also the proof that the names are sorted without
    // regard to case.
    QTest::addRow("wildcard, case ignored, name order") << "/" << "*.PDF" << QStringList{"a.PDF", "b.pdf", "Listagem.pdf"};
    QTest::addRow("no match") << "/" << "*.xlsx" << QStringList{};
}

void TstEnvioEmailJanela::listaAnexos()
{
    QFETCH(QString, sufixo);
    QFETCH(QString, padrao);
    QFETCH(QStringList, nomes);
    QTemporaryDir pasta;
    for (const char *n : {"Listagem.pdf", "b.pdf", "a.PDF", "notas.txt"})
        escreve(pasta.filePath(QString::fromLatin1(n)), "x");
    // The name matches "*.pdf", so the wildcard row would list this folder if directories were not
    // filtered out.
    QDir(pasta.path()).mkdir(QStringLiteral("pasta.pdf")); // a folder is never attached
    QString esperado;
    // Each path ends in CR LF, the last one included, and has exactly one forward slash before the
    // name, whatever suffix the row added to the folder. With no match the result is an empty
    // string.
    for (const QString &n : nomes)
        esperado += pasta.path() + u'/' + n + QStringLiteral("\r\n");
    QCOMPARE(frmSendMail::listaAnexos(pasta.path() + sufixo, padrao), esperado);
}

void TstEnvioEmailJanela::valorBarra_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("actual");
    QTest::addColumn<int>("valor");
    // With a total of zero there is nothing to divide by, so the bar stays at 0 even though 5 has
    // been counted.
    QTest::addRow("no total") << qint64(0) << qint64(5) << 0;
    // 50 of 200 gives 50 * 100 / 200 = 25.
    QTest::addRow("a quarter") << qint64(200) << qint64(50) << 25;
    // 150 of 100 would be 150 percent; the value is held to the range 0 to 100 at both ends, as
    // the next row shows for -1.
    QTest::addRow("beyond the total") << qint64(100) << qint64(150) << 100;
    QTest::addRow("negative") << qint64(100) << qint64(-1) << 0;
}

void TstEnvioEmailJanela::valorBarra()
{
    QFETCH(qint64, total);
    QFETCH(qint64, actual);
    QFETCH(int, valor);
    QCOMPARE(frmSendMail::valorBarra(total, actual), valor);
}

void TstEnvioEmailJanela::envia_data()
{
    QTest::addColumn<bool>("recibo");
    QTest::addRow("receipt asked") << true;
    QTest::addRow("no receipt") << false;
}

// Sends one message through the window to the local server, then checks three places in turn: the
// window's state, the prompter (silent on success) and what the server received.
void TstEnvioEmailJanela::envia()
{
    QFETCH(bool, recibo);
    RecordingPrompter prompter;
    ServidorSmtp servidor(ServidorSmtp::Modo::Plain, QStringLiteral("agencia"), QStringLiteral("segredo"));
    // The company data is shared by the whole process, so each test sets the port of its own
    // server before sending. The cast turns a port above 32767 negative, 40000 into -25536 for
    // instance, so whoever reads the field has to bring it back to an unsigned 16-bit number to
    // connect.
    DadosEmpresa::actual().EmailPorta = qint16(servidor.porta());
    DadosEmpresa::actual().EmailSSL = false;
    QTemporaryDir pasta;
    escreve(pasta.filePath("Listagem.pdf"), "%PDF-1.4 listagem");
    escreve(pasta.filePath("Outra.pdf"), "%PDF-1.4 outra");

    // False is expected here although the message arrives, and falhaUmaMensagem expects false for
    // a refused login as well. The return value does not tell the outcome; the prompter and the
    // server do.
    QVERIFY(!frmSendMail::SendMail("127.0.0.1", "ana@cliente.pt", "viagens@empresa.pt", "Listagem", "Segue.", "",
                                   pasta.path() + "/", "Listagem.pdf", "agencia", "segredo", recibo,
                                   "recibos@empresa.pt"));
    // The window stays loaded after SendMail returns, until descarrega() is called. The mailer has
    // to be looked at in between, while the window still exists.
    QVERIFY(carregada());
    QCOMPARE(frmSendMail::carregada().mailer(), nullptr); // released after the send
    frmSendMail::descarrega();
    QVERIFY(!carregada());
    QVERIFY(prompter.calls.isEmpty());

    const QList<MensagemRecebida> r = servidor.recebidas();
    QCOMPARE(r.size(), 1);
    QCOMPARE(r[0].login, QStringLiteral("agencia"));
    QCOMPARE(r[0].rcpt, QStringList{"ana@cliente.pt"});
    QCOMPARE(r[0].cabecalhos.value("subject"), QStringLiteral("Listagem"));
    // Both rows pass a receipt address, so the header must follow the flag and not the mere
    // presence of an address.
    QCOMPARE(r[0].cabecalhos.contains("disposition-notification-to"), recibo);
    // Part 0 is the body and part 1 the attachment. Outra.pdf lies in the same folder but does not
    // match the pattern, so a third part would mean that the pattern was ignored.
    QCOMPARE(r[0].partes.size(), 2);
    QCOMPARE(r[0].partes[1].conteudo, QByteArray("%PDF-1.4 listagem"));
    QVERIFY(r[0].partes[1].cabecalhos.value("content-disposition").contains("Listagem.pdf"));
}

void TstEnvioEmailJanela::variasMensagens()
{
    RecordingPrompter prompter;
    ServidorSmtp servidor(ServidorSmtp::Modo::Plain);
    DadosEmpresa::actual().EmailPorta = qint16(servidor.porta());
    DadosEmpresa::actual().EmailSSL = false;
    QTemporaryDir pasta;
    escreve(pasta.filePath("a.pdf"), "A");
    escreve(pasta.filePath("b.pdf"), "B");
    // AppendReceipient only queues; nothing goes out until SendMailVarious, which sends the queued
    // messages in the order they were added.
    frmSendMail::AppendReceipient("ana@cliente.pt", "", "", "Primeira", "1");
    frmSendMail::AppendReceipient("rui@cliente.pt", "", "arquivo@empresa.pt", "Segunda", "2");
    // The attachments are given as full paths, each ended by CR LF, the same form that
    // listaAnexos() returns. The login is empty because this server was set up without one.
    frmSendMail::SendMailVarious("127.0.0.1", "", "", "viagens@empresa.pt",
                                 pasta.filePath("a.pdf") + "\r\n" + pasta.filePath("b.pdf") + "\r\n", false, {});
    frmSendMail::descarrega();
    QVERIFY(prompter.calls.isEmpty());
    const QList<MensagemRecebida> r = servidor.recebidas();
    QCOMPARE(r.size(), 2);
    QCOMPARE(r[0].cabecalhos.value("subject"), QStringLiteral("Primeira"));
    // The third address of the second call becomes one more envelope recipient, after the main
    // one.
    QCOMPARE(r[1].rcpt, (QStringList{"rui@cliente.pt", "arquivo@empresa.pt"}));
    // The body and both files: the attachment list belongs to the send, not to one recipient.
    QCOMPARE(r[1].partes.size(), 3);
    QCOMPARE(r[1].partes[2].conteudo, QByteArray("B"));
}

void TstEnvioEmailJanela::falhaUmaMensagem()
{
    RecordingPrompter prompter;
    ServidorSmtp servidor(ServidorSmtp::Modo::Plain, QStringLiteral("agencia"), QStringLiteral("segredo"));
    DadosEmpresa::actual().EmailPorta = qint16(servidor.porta());
    DadosEmpresa::actual().EmailSSL = false;
    // Only the password is wrong. The folder does not exist, which merely means no attachments, so
    // the one failure reported has to be the login.
    QVERIFY(!frmSendMail::SendMail("127.0.0.1", "ana@cliente.pt", "viagens@empresa.pt", "Listagem", "", "", "/nenhuma",
                                   "*.pdf", "agencia", "errada", false, ""));
    frmSendMail::descarrega();
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Envio de E-mail"));
    // The window's own line, what failed in Portuguese, then the mail library's text.
    const QStringList linhas = prompter.calls[0].mensagem.split(u'\r');
    // The lines are separated by a bare carriage return, so the text has to be split on that and
    // not on a line feed.
    QCOMPARE(linhas.size(), 3);
    QCOMPARE(linhas[0], QStringLiteral("Não foi possível enviar E-mail"));
    QCOMPARE(linhas[1], QStringLiteral("O servidor de e-mail recusou o utilizador ou a password."));
    QVERIFY(linhas[2].startsWith(QStringLiteral("Detalhe técnico: ")));
    QCOMPARE(prompter.calls[0].icon, 3);
    QVERIFY(servidor.recebidas().isEmpty());
}

void TstEnvioEmailJanela::cancelar()
{
    RecordingPrompter prompter;
    ServidorSmtp servidor(ServidorSmtp::Modo::Mudo);
    DadosEmpresa::actual().EmailPorta = qint16(servidor.porta());
    DadosEmpresa::actual().EmailSSL = false;
    bool visivelAposEsc = false;
    // SendMail does not return until the send is over, so the timer is set before the call and
    // fires inside the modal window's event loop.
    QTimer::singleShot(500, [&] {
        auto *j = qobject_cast<frmSendMail *>(QApplication::activeModalWidget());
        // A failed check here leaves the lambda alone, not the test. The results are therefore
        // stored in a variable and asserted after SendMail returns.
        QVERIFY(j);
        QTest::keyClick(j, Qt::Key_Escape);
        // Read before the button is clicked: Escape must leave the window open, so that the send
        // ends through the cancel button and not by the window closing.
        visivelAposEsc = j->isVisible();
        j->findChild<QPushButton *>("cmdCancelar")->click();
    });
    QElapsedTimer relogio;
    relogio.start();
    frmSendMail::SendMail("127.0.0.1", "ana@cliente.pt", "viagens@empresa.pt", "Listagem", "", "", "/nenhuma", "*.pdf",
                          "", "", false, "");
    frmSendMail::descarrega();
    QVERIFY(visivelAposEsc);
    // The server stays silent, so this limit shows that the click ended the wait.
    QVERIFY(relogio.elapsed() < 15000);
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    // A cancel has two lines and no technical detail, unlike the three lines of a refused login.
    QCOMPARE(prompter.calls[0].mensagem,
             QStringLiteral("Não foi possível enviar E-mail\rEnvio cancelado pelo utilizador."));
}

ZELVANI_TEST_MAIN(TstEnvioEmailJanela)
#include "tst_envio_email_janela.moc"
