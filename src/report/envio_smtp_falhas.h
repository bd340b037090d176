#pragma once
// What the user reads when a send fails: one Portuguese sentence for the kind of failure, then
// the transfer library's own text on a second line for whoever looks into it.

#include <QByteArray>
#include <QString>

// Follows the SMTP dialogue as it goes, so that a refusal can be told from a dropped connection
// and pinned on the command the server refused.
class DialogoSmtp {
public:
    // A command line the client sent (CR LF included or not).
    void comandoEnviado(const QByteArray &linha);
    void respostaRecebida(const QByteArray &linha);

    // The last command that asked something of the server ("MAIL", "RCPT", ...; QUIT and the
    // lines of a login exchange left out), and the address of the last RCPT.
    QByteArray comando() const { return m_comando; }
    QString destinatario() const { return m_destinatario; }
    // The reply code to that command, 0 while none came.
    int resposta() const { return m_resposta; }

private:
    QByteArray m_comando;
    QString m_destinatario;
    int m_resposta = 0;
    bool m_aSair = false;
};

struct FalhaSmtp {
    int codigoCurl = 0;       // the CURLcode of the failed transfer
    QString textoTecnico;     // the library's text
    QString servidor;
    int porta = 0;
    QString remetente;
};

// The first line by what failed, the technical text on the second (CR between them).
QString TextoFalhaSmtp(const FalhaSmtp &falha, const DialogoSmtp &dialogo);
