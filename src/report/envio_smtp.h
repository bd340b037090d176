#pragma once
// The SMTP component: sends the messages it was given, with their attachments, through the
// company's mail server. Widget-free; the mail window runs `send` on a worker thread and
// shows the progress it reports.

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

class SmtpMailer {
public:
    // Operation text, total and current count (bytes of the message being sent).
    using Progresso = std::function<void(const QString &operacao, qint64 total, qint64 actual)>;

    // Port 0 is SMTP's own, 25.
    qint32 port = 0;
    // The port that speaks TLS from the first byte when `ssl` is asked for.
    qint32 implicitTlsPort = 465;
    QString server;
    QString login;
    QString sender;
    QString password;
    QString receiptAddress; // asks for a read receipt when not blank

    // Extra certificate authorities trusted beside the system's (tests only).
    QString caFile;
    int connectTimeoutSeconds = 60;
    int responseTimeoutSeconds = 60;

    void addMessage(const QString &to, const QString &cc, const QString &bcc, const QString &subject,
                    const QString &body);
    // Sends every message added, one SMTP transaction each, with the files of `attachList`
    // (full paths, each followed by CR LF) attached. `ssl` with the implicit-TLS port speaks TLS from the
    // start; with any other port it requires STARTTLS. False with falha() on the first failure.
    bool send(bool ssl, const QString &attachList);
    // The failure in Portuguese; when the mail library failed, its own text follows on a second
    // line (after a CR).
    QString falha() const { return m_falha; }
    // Stops a send in progress from any thread; the send then fails with its own text.
    void cancel() { m_cancelado = true; }
    void setProgresso(Progresso p) { m_progresso = std::move(p); }

    // The header value as it may go on the wire: CR and LF become blanks, and a text that is
    // not plain ASCII becomes RFC 2047 encoded words.
    static QByteArray valorCabecalho(const QString &texto, bool codifica);
    // The recipients of a list separated by "," or ";", trimmed, blanks dropped.
    static QStringList separaEnderecos(const QString &lista);

private:
    struct Mensagem {
        QString to, cc, bcc, subject, body;
    };
    bool enviaUma(const Mensagem &m, bool ssl, const QStringList &anexos, int numero);

    QList<Mensagem> m_mensagens;
    QString m_falha;
    std::atomic<bool> m_cancelado{false};
    Progresso m_progresso;
};
