/*
 * Runs a mail server as a child Python process and reads back what it received through a temporary
 * folder the two share. The constructor returns only once the child has printed its port, so
 * porta() can be used at once; a failure on the way ends the test program through qFatal. The
 * server leaves each message as a numbered pair of files, .json for the envelope and .eml for the
 * raw data. recebidas() loads the pairs and has MensagemRecebida split the raw data into headers
 * and decoded parts.
 */
#pragma once
// A real SMTP server on 127.0.0.1 for the mail tests (tests/support/servidor_smtp.py over
// python3-aiosmtpd), started for one test and stopped with the object; and a small reader of
// the messages it saved.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// One received message, its MIME parts decoded.
struct MensagemRecebida {
    QString from;
    QStringList rcpt;
    QString login;
    QByteArray dados;
    QMap<QString, QString> cabecalhos; // names lower-case, folded lines joined
    struct Parte {
        QMap<QString, QString> cabecalhos;
        QByteArray conteudo; // transfer encoding undone
    };
    QList<Parte> partes; // the parts of a multipart message, else the body alone

    // Builds the map line by line, remembering the last name seen so that a line starting with a
    // space or tab is added to that header's value. "Subject: a" followed by " b" gives "a b"
    // under "subject". A repeated header keeps only its last value.
    static QMap<QString, QString> leCabecalhos(const QByteArray &bloco)
    {
        QMap<QString, QString> r;
        QString ultimo;
        for (const QByteArray &linha : bloco.split('\n')) {
            // Splitting on '\n' leaves the '\r' of each CRLF in place, so it is removed here;
            // otherwise a blank line would not be seen as empty.
            const QByteArray l = linha.endsWith('\r') ? linha.chopped(1) : linha;
            if (l.isEmpty())
                continue;
            if ((l.startsWith(' ') || l.startsWith('\t')) && !ultimo.isEmpty()) {
                r[ultimo] += QString::fromUtf8(l);
                continue;
            }
            const qsizetype p = l.indexOf(':');
            ultimo = QString::fromUtf8(l.left(p)).trimmed().toLower();
            r[ultimo] = QString::fromUtf8(l.mid(p + 1)).trimmed();
        }
        return r;
    }
    // Undoes quoted-printable: "=" before a line end is a soft break and vanishes, and "=" before
    // two hex digits becomes that byte, so "a=3Db" gives "a=b". An "=" with fewer than two bytes
    // after it is copied as it is.
    static QByteArray descodificaQp(const QByteArray &t)
    {
        QByteArray r;
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (t[i] == '=' && i + 2 < t.size() && t[i + 1] == '\r' && t[i + 2] == '\n') {
                i += 2;
            } else if (t[i] == '=' && i + 2 < t.size()) {
                r += char(t.mid(i + 1, 2).toInt(nullptr, 16));
                i += 2;
            } else {
                r += t[i];
            }
        }
        return r;
    }
    static Parte leParte(const QByteArray &bloco)
    {
        // The first blank line ends the headers. Without one, the whole block is read as headers
        // and the content stays empty.
        qsizetype fim = bloco.indexOf("\r\n\r\n");
        const qsizetype salto = fim < 0 ? 0 : 4;
        if (fim < 0)
            fim = bloco.size();
        Parte p{leCabecalhos(bloco.left(fim)), bloco.mid(fim + salto)};
        const QString cod = p.cabecalhos.value(QStringLiteral("content-transfer-encoding")).toLower();
        if (cod == u"base64")
            p.conteudo = QByteArray::fromBase64(p.conteudo);
        else if (cod == u"quoted-printable")
            p.conteudo = descodificaQp(p.conteudo);
        return p;
    }
    // Fills cabecalhos and partes from dados, which must be set first. Multipart parts are
    // appended to partes, so this is meant to run once per message. A part that is itself
    // multipart is kept whole, not split further.
    void separa()
    {
        const Parte todo = leParte(dados);
        cabecalhos = todo.cabecalhos;
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("boundary=\"?([^\";]+)\"?"))
                                              .match(cabecalhos.value(QStringLiteral("content-type")));
        if (!m.hasMatch()) {
            partes = {todo};
            return;
        }
        // Each delimiter line in the body is the boundary parameter with "--" in front. Only
        // header names were lower-cased, so the boundary keeps the case it needs to match.
        const QByteArray fronteira = "--" + m.captured(1).toUtf8();
        const QByteArray &juntos = todo.conteudo;
        qsizetype pos = juntos.indexOf(fronteira);
        while (pos >= 0) {
            const qsizetype inicio = juntos.indexOf("\r\n", pos) + 2;
            // The CRLF before a delimiter belongs to the delimiter, not to the part. In
            // "--b\r\nX\r\n--b--" the part starts at 5 and the next delimiter's CRLF is at 6, so
            // the part is "X"; pos then moves to 8, where the "--" after the boundary marks the
            // end and stops the loop.
            const qsizetype seguinte = juntos.indexOf("\r\n" + fronteira, inicio);
            if (seguinte < 0 || juntos.mid(pos + fronteira.size(), 2) == "--")
                break;
            partes << leParte(juntos.mid(inicio, seguinte - inicio));
            pos = seguinte + 2;
        }
    }
};

class ServidorSmtp {
public:
    // Mudo never answers; Corta greets and drops the connection at the first command; CortaDados
    // drops it while the message's data is coming in.
    enum class Modo { Plain, StartTls, Tls, Mudo, Corta, CortaDados };

    // `recusa`: an address the server refuses as sender or recipient; `recusaMensagem`: it
    // refuses every message once its data has come (Plain, StartTls and Tls).
    explicit ServidorSmtp(Modo modo, const QString &utilizador = {}, const QString &senha = {},
                          const QString &recusa = {}, bool recusaMensagem = false)
    {
        // The script's place comes from CTest's environment, so that no compiled file names a clone.
        QStringList args{qEnvironmentVariable("ZELVANI_SERVIDOR_SMTP"), QStringLiteral("--pasta"), m_pasta.path()};
        // Indexed by the value of Modo, so the names must stay in the order of the enum: StartTls
        // is 1 and picks "starttls".
        static const char *const nomes[] = {"plain", "starttls", "tls", "mudo", "corta", "corta-dados"};
        args << QStringLiteral("--modo") << QString::fromLatin1(nomes[int(modo)]);
        if (modo == Modo::StartTls || modo == Modo::Tls) {
            // A throw-away certificate for 127.0.0.1, trusted by the client through caFile.
            const int r = QProcess::execute(
                QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                 QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                 QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                 QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"),
                 m_pasta.filePath(QStringLiteral("chave.pem")), QStringLiteral("-out"), ficheiroCA()});
            if (r != 0)
                qFatal("openssl req failed");
            // The certificate is self-signed, so the one file serves both as the server's
            // certificate and as the authority the client checks it against.
            args << QStringLiteral("--cert") << ficheiroCA() << QStringLiteral("--chave")
                 << m_pasta.filePath(QStringLiteral("chave.pem"));
        }
        if (!utilizador.isEmpty())
            args << QStringLiteral("--utilizador") << utilizador << QStringLiteral("--senha") << senha;
        if (!recusa.isEmpty())
            args << QStringLiteral("--recusa") << recusa;
        if (recusaMensagem)
            args << QStringLiteral("--recusa-mensagem");
        // Errors go to the test's own error output, leaving standard output for the port line read
        // below.
        m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_processo.start(QStringLiteral("/usr/bin/python3"), args);
        if (!m_processo.waitForStarted(10000))
            qFatal("SMTP test server did not start");
        // Waits up to 200 times 100 ms, about 20 seconds, for one complete line; a partial line
        // does not end the wait.
        for (int i = 0; i < 200 && !m_processo.canReadLine(); ++i)
            m_processo.waitForReadyRead(100);
        // An empty or non-numeric line converts to 0, which is taken as no port.
        m_porta = m_processo.readLine().trimmed().toInt();
        if (m_porta == 0)
            qFatal("SMTP test server gave no port");
    }
    ~ServidorSmtp()
    {
        // Closing the child's standard input is the request to stop; it is killed only if it is
        // still running after 10 seconds.
        m_processo.closeWriteChannel();
        if (!m_processo.waitForFinished(10000)) {
            m_processo.kill();
            m_processo.waitForFinished();
        }
    }
    ServidorSmtp(const ServidorSmtp &) = delete;
    ServidorSmtp &operator=(const ServidorSmtp &) = delete;

    int porta() const { return m_porta; }
    // The path is given in every mode, but the file is made only for StartTls and Tls.
    QString ficheiroCA() const { return m_pasta.filePath(QStringLiteral("ca.pem")); }

    // The messages saved so far, in the order received.
    QList<MensagemRecebida> recebidas() const
    {
        QList<MensagemRecebida> r;
        // Numbers start at 1 and reading stops at the first one lacking either file, so with pairs
        // 1, 2 and 4 only two messages are returned. Nothing is waited for: each call reads the
        // folder afresh as it is at that moment.
        for (int n = 1;; ++n) {
            QFile env(m_pasta.filePath(QStringLiteral("%1.json").arg(n)));
            QFile eml(m_pasta.filePath(QStringLiteral("%1.eml").arg(n)));
            if (!env.open(QIODevice::ReadOnly) || !eml.open(QIODevice::ReadOnly))
                break;
            const QJsonObject o = QJsonDocument::fromJson(env.readAll()).object();
            MensagemRecebida m;
            m.from = o.value(QStringLiteral("from")).toString();
            for (const QJsonValue &v : o.value(QStringLiteral("rcpt")).toArray())
                m.rcpt << v.toString();
            m.login = o.value(QStringLiteral("login")).toString();
            m.dados = eml.readAll();
            m.separa();
            r << m;
        }
        return r;
    }

private:
    // Declared before m_processo and so destroyed after it: the folder is removed only when the
    // server that writes there has ended.
    QTemporaryDir m_pasta;
    QProcess m_processo;
    int m_porta = 0;
};
