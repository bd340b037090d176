// The SMTP component against a real local server: what arrives (envelope, headers, body,
// attachment bytes) over plain SMTP with a login, STARTTLS and TLS from the first byte, and
// how refusals, silence, dropped connections and a cancel end and what the user reads of them.

#include "report/envio_smtp.h"
#include "support/main_teste.h"
#include "support/servidor_smtp.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Undoes RFC 2047 encoded words (B form), as a mail reader shows a header.
QString descodificaPalavras(const QString &v)
{
    // Decodes the first encoded word found and searches again until none is left. The pattern also
    // takes the blanks after a word, so neighbouring words join without a gap: "=?UTF-8?B?YQ==?=
    // =?UTF-8?B?Yg==?=" becomes "a=?UTF-8?B?Yg==?=" and then "ab". Each word is decoded alone, so
    // a character whose bytes were split over two words would come out damaged and fail the
    // comparison.
    QString r = v;
    static const QRegularExpression palavra(QStringLiteral("=\\?UTF-8\\?B\\?([^?]*)\\?=\\s*"));
    QRegularExpressionMatch m;
    while ((m = palavra.match(r)).hasMatch())
        r.replace(m.capturedStart(), m.capturedLength(), QString::fromUtf8(QByteArray::fromBase64(m.captured(1).toLatin1())));
    return r;
}

// Random bytes cover the whole range 0 to 255, including NUL and line breaks, which an attachment
// survives only if it is encoded for the mail and decoded unchanged. The array starts
// uninitialised and the loop fills every position.
QByteArray bytesAleatorios(qsizetype n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(QRandomGenerator::global()->bounded(256));
    return b;
}

int portaFechada()
{
    // A port that was free a moment ago; nothing listens on it once the socket is closed.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port is 0 and bind lets the system pick a free port. getsockname then writes
    // the chosen port back into the same structure.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads this as the size of the buffer and overwrites it with the size used, so it
    // has to be a variable.
    socklen_t n = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &n);
    ::close(s);
    // The port is kept in network byte order and must be turned round before it is used as a
    // number.
    return ntohs(a.sin_port);
}

} // namespace

class TstEnvioSmtp : public QObject {
    Q_OBJECT
private slots:
    void entrega_data();
    void entrega();
    void falhas_data();
    void falhas();
    void cancelar();
};

void TstEnvioSmtp::entrega_data()
{
    QTest::addColumn<int>("modo");
    QTest::addRow("plain with AUTH") << int(ServidorSmtp::Modo::Plain);
    QTest::addRow("STARTTLS") << int(ServidorSmtp::Modo::StartTls);
    QTest::addRow("TLS from the start") << int(ServidorSmtp::Modo::Tls);
}

// Fills a mailer with everything a message can carry, sends it in one of the three connection
// modes, and compares what the server took in with what was given, from envelope to attachment
// bytes.
void TstEnvioSmtp::entrega()
{
    QFETCH(int, modo);
    const auto m = ServidorSmtp::Modo(modo);
    // The ç makes the login fail if the two ends disagree on how a password outside ASCII is
    // encoded.
    ServidorSmtp servidor(m, QStringLiteral("agencia"), QStringLiteral("s3gredo ç"));

    QTemporaryDir pasta;
    // A name with accents, so that the attachment's file name has to be percent-encoded in its
    // header.
    const QString anexo = pasta.filePath(QStringLiteral("Relação.pdf"));
    const QByteArray bytes = "%PDF-1.4\n" + bytesAleatorios(300000);
    {
        // The inner block closes the file, and so flushes it, before the mailer opens it by path.
        QFile f(anexo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    SmtpMailer mailer;
    mailer.server = QStringLiteral("127.0.0.1");
    mailer.port = servidor.porta();
    // Both encrypted rows call send() with true. Naming the server's own port as the implicit TLS
    // port is what makes this row start TLS at once instead of asking for STARTTLS.
    if (m == ServidorSmtp::Modo::Tls)
        mailer.implicitTlsPort = servidor.porta();
    mailer.login = QStringLiteral("agencia");
    mailer.password = QStringLiteral("s3gredo ç");
    mailer.sender = QStringLiteral("viagens@empresa.pt");
    mailer.receiptAddress = QStringLiteral("recibos@empresa.pt");
    // The server's certificate is accepted through this authority; the "untrusted certificate" row
    // of falhas_data() shows the send failing without it.
    mailer.caFile = servidor.ficheiroCA();
    // A line break in a header value must not start a header of its own.
    mailer.addMessage(QStringLiteral("ana@cliente.pt, rui@cliente.pt; "), QStringLiteral("chefe@empresa.pt"),
                      QStringLiteral("arquivo@empresa.pt"), QStringLiteral("Relação de Viagens\r\nBcc: intruso@x.pt"),
                      QStringLiteral("Bom dia,\nsegue a listagem.\r\nCumprimentos — Agência"));
    QList<qint64> progresso;
    // The callback may report before a total is known, so the percentage is worked out only for a
    // total above zero, which also avoids a division by zero.
    mailer.setProgresso([&](const QString &, qint64 total, qint64 actual) {
        if (total > 0)
            progresso << actual * 100 / total;
    });
    QVERIFY2(mailer.send(m != ServidorSmtp::Modo::Plain, anexo + QStringLiteral("\r\n")), qPrintable(mailer.falha()));
    QVERIFY(!progresso.isEmpty());
    // The last report must reach the full size, or the window's bar would stop short on a finished
    // send.
    QCOMPARE(progresso.last(), 100);

    const QList<MensagemRecebida> recebidas = servidor.recebidas();
    QCOMPARE(recebidas.size(), 1);
    const MensagemRecebida &r = recebidas.first();
    QCOMPARE(r.login, QStringLiteral("agencia"));
    QCOMPARE(r.from, QStringLiteral("viagens@empresa.pt"));
    // The recipient text is split at commas and semicolons, and the empty piece after the last
    // semicolon is dropped. The copy and blind copy addresses follow in the envelope.
    QCOMPARE(r.rcpt, (QStringList{"ana@cliente.pt", "rui@cliente.pt", "chefe@empresa.pt", "arquivo@empresa.pt"}));
    QCOMPARE(r.cabecalhos.value("from"), QStringLiteral("viagens@empresa.pt"));
    // The header keeps the text as typed apart from the outer blanks, so the trailing semicolon is
    // still there although the envelope ignored it.
    QCOMPARE(r.cabecalhos.value("to"), QStringLiteral("ana@cliente.pt, rui@cliente.pt;"));
    QCOMPARE(r.cabecalhos.value("cc"), QStringLiteral("chefe@empresa.pt"));
    // The blind copy address is in the envelope above but must not show in a header, where the
    // other recipients would read it. This also fails if the line break in the subject had started
    // a header.
    QVERIFY(!r.cabecalhos.contains("bcc"));
    // The carriage return and the line feed each turn into one space, hence the two spaces before
    // "Bcc:".
    QCOMPARE(descodificaPalavras(r.cabecalhos.value("subject")), QStringLiteral("Relação de Viagens  Bcc: intruso@x.pt"));
    QCOMPARE(r.cabecalhos.value("disposition-notification-to"), QStringLiteral("recibos@empresa.pt"));
    // The part after the @ comes from the sender's domain.
    QVERIFY(r.cabecalhos.value("message-id").endsWith(QStringLiteral("@empresa.pt>")));
    QVERIFY(!r.cabecalhos.value("date").isEmpty());

    QCOMPARE(r.partes.size(), 2);
    QVERIFY(r.partes[0].cabecalhos.value("content-type").startsWith(QStringLiteral("text/plain; charset=UTF-8")));
    // The body went in with one bare line feed and one CR LF. Both arrive as CR LF: the first
    // gains its carriage return and the second is not doubled.
    QCOMPARE(QString::fromUtf8(r.partes[0].conteudo),
             QStringLiteral("Bom dia,\r\nsegue a listagem.\r\nCumprimentos — Agência"));
    QCOMPARE(r.partes[1].cabecalhos.value("content-type"), QStringLiteral("application/pdf"));
    // The name is written as the percent-encoded bytes of its UTF-8 form: ç is C3 A7 and ã is C3
    // A3.
    QCOMPARE(r.partes[1].cabecalhos.value("content-disposition"),
             QStringLiteral("attachment; filename*=UTF-8''Rela%C3%A7%C3%A3o.pdf"));
    QCOMPARE(r.partes[1].conteudo, bytes);
}

void TstEnvioSmtp::falhas_data()
{
    QTest::addColumn<int>("modo");   // -1: nothing listens
    QTest::addColumn<QString>("senha");
    QTest::addColumn<bool>("ssl");
    QTest::addColumn<bool>("confiaCA");
    QTest::addColumn<QString>("destino");
    QTest::addColumn<int>("anexoMb");
    QTest::addColumn<QString>("remetente");
    QTest::addColumn<bool>("recusaMensagem");
    QTest::addColumn<QString>("primeiraLinha"); // what the user reads first
    const int plain = int(ServidorSmtp::Modo::Plain);
    const QString ana = QStringLiteral("ana@cliente.pt");
    const QString empresa = QStringLiteral("viagens@empresa.pt");
    QTest::addRow("refused login") << plain << "errada" << false << true << ana << 0 << empresa << false
                                   << "O servidor de e-mail recusou o utilizador ou a password.";
    // One refused address fails the whole send: the accepted one gets nothing either, since
    // falhas() requires that the server received no message.
    QTest::addRow("refused recipient") << plain << "certa" << false << true << "ana@cliente.pt; recusado@cliente.pt"
                                       << 0 << empresa << false
                                       << "O servidor de e-mail recusou o destinatário recusado@cliente.pt.";
    QTest::addRow("refused sender") << plain << "certa" << false << true << ana << 0 << "recusado@cliente.pt"
                                    << false << "O servidor de e-mail recusou o remetente recusado@cliente.pt.";
    QTest::addRow("refused message") << plain << "certa" << false << true << ana << 0 << empresa << true
                                     << "O servidor de e-mail recusou a mensagem.";
    // The port is known only when the test runs, so %1 is filled in by falhas() from the mailer's
    // port.
    QTest::addRow("closed port") << -1 << "certa" << false << true << ana << 0 << empresa << false
                                 << "Não foi possível ligar ao servidor de e-mail 127.0.0.1 (porto %1).";
    QTest::addRow("server never answers") << int(ServidorSmtp::Modo::Mudo) << "certa" << false << true << ana << 0
                                          << empresa << false << "O servidor de e-mail não respondeu a tempo.";
    QTest::addRow("connection dropped at the greeting")
        << int(ServidorSmtp::Modo::Corta) << "certa" << false << true << ana << 0 << empresa << false
        << "A ligação ao servidor de e-mail foi interrompida antes de o envio terminar.";
    QTest::addRow("connection dropped in the data")
        << int(ServidorSmtp::Modo::CortaDados) << "certa" << false << true << ana << 16 << empresa << false
        << "A ligação ao servidor de e-mail foi interrompida antes de o envio terminar.";
    // Here confiaCA is false, which leaves caFile unset, and the certificate offered over STARTTLS
    // cannot be verified.
    QTest::addRow("untrusted certificate")
        << int(ServidorSmtp::Modo::StartTls) << "certa" << true << false << ana << 0 << empresa << false
        << "Não foi possível estabelecer uma ligação segura (SSL) com o servidor de e-mail.";
    // Encryption was asked for and the server does not offer it. The send must stop there and not
    // carry on in plain text with the login.
    QTest::addRow("no STARTTLS offered") << plain << "certa" << true << true << ana << 0 << empresa << false
                                         << "O servidor de e-mail não aceita ligação segura (SSL).";
}

void TstEnvioSmtp::falhas()
{
    QFETCH(int, modo);
    QFETCH(QString, senha);
    QFETCH(bool, ssl);
    QFETCH(bool, confiaCA);
    QFETCH(QString, destino);
    QFETCH(int, anexoMb);
    QFETCH(QString, remetente);
    QFETCH(bool, recusaMensagem);
    QFETCH(QString, primeiraLinha);
    // Stays null for mode -1, and the later steps test the pointer to learn whether there is a
    // server to ask for its port, its certificate authority or its messages.
    std::unique_ptr<ServidorSmtp> servidor;
    if (modo >= 0)
        servidor = std::make_unique<ServidorSmtp>(ServidorSmtp::Modo(modo), QStringLiteral("agencia"),
                                                  QStringLiteral("certa"), QStringLiteral("recusado@cliente.pt"),
                                                  recusaMensagem);
    QTemporaryDir pasta;
    QString anexos;
    if (anexoMb > 0) {
        // Big enough that the connection drops while the data is still being written.
        anexos = pasta.filePath(QStringLiteral("grande.pdf"));
        QFile f(anexos);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // For the row with 16 this writes 16 * 1024 * 1024 = 16777216 bytes. The path goes to
        // send() without a closing CR LF, so a single bare path must be accepted too.
        f.write(QByteArray(anexoMb * 1024 * 1024, 'x'));
    }
    SmtpMailer mailer;
    mailer.server = QStringLiteral("127.0.0.1");
    mailer.port = servidor ? servidor->porta() : portaFechada();
    mailer.login = QStringLiteral("agencia");
    mailer.password = senha;
    mailer.sender = remetente;
    if (servidor && confiaCA)
        mailer.caFile = servidor->ficheiroCA();
    // Kept short so that the silent server is given up on after about three seconds, well inside
    // the ten allowed below.
    mailer.responseTimeoutSeconds = 3;
    mailer.connectTimeoutSeconds = 3;
    mailer.addMessage(destino, {}, {}, QStringLiteral("Assunto"), QStringLiteral("Corpo"));

    QElapsedTimer relogio;
    relogio.start();
    QVERIFY(!mailer.send(ssl, anexos));
    QVERIFY(relogio.elapsed() < 10000);
    // The Portuguese sentence first, the mail library's own text only on the technical line.
    const QStringList linhas = mailer.falha().split(u'\r');
    QCOMPARE(linhas.size(), 2);
    // Only the closed port sentence has a placeholder. Calling arg() on a text without one would
    // print a warning and change nothing.
    QCOMPARE(linhas[0], primeiraLinha.contains(u'%') ? primeiraLinha.arg(mailer.port) : primeiraLinha);
    // The prefix is 17 characters long, so a length above 20 asks for at least four characters of
    // real detail after it.
    QVERIFY2(linhas[1].startsWith(QStringLiteral("Detalhe técnico: ")) && linhas[1].size() > 20, qPrintable(linhas[1]));
    if (servidor)
        QVERIFY(servidor->recebidas().isEmpty());
}

void TstEnvioSmtp::cancelar()
{
    ServidorSmtp servidor(ServidorSmtp::Modo::Plain);
    QTemporaryDir pasta;
    const QString anexo = pasta.filePath(QStringLiteral("grande.pdf"));
    {
        QFile f(anexo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 31457280 bytes, enough that the transfer is still running when the first progress report
        // triggers the cancel.
        f.write(bytesAleatorios(30 * 1024 * 1024));
    }
    SmtpMailer mailer;
    mailer.server = QStringLiteral("127.0.0.1");
    mailer.port = servidor.porta();
    mailer.sender = QStringLiteral("viagens@empresa.pt");
    mailer.addMessage(QStringLiteral("ana@cliente.pt"), {}, {}, QStringLiteral("Assunto"), QStringLiteral("Corpo"));
    // cancel() is called from inside the mailer's own callback, while send() is on the stack, and
    // possibly more than once, as each later report with bytes moved calls it again.
    mailer.setProgresso([&](const QString &, qint64, qint64 actual) {
        // Waits for the first bytes, so that the cancel falls in the middle of the transfer and
        // not before the connection.
        if (actual > 0)
            mailer.cancel();
    });
    QVERIFY(!mailer.send(false, anexo));
    // The whole text is compared: a cancel carries no technical line, unlike the failures in
    // falhas().
    QCOMPARE(mailer.falha(), QStringLiteral("Envio cancelado pelo utilizador."));
    QVERIFY(servidor.recebidas().isEmpty());
}

ZELVANI_TEST_GUILESS_MAIN(TstEnvioSmtp)
#include "tst_envio_smtp.moc"
