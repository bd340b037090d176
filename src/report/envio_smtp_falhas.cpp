/*
 * Turns a failed libcurl transfer into the sentence the user reads. While the transfer runs,
 * DialogoSmtp keeps the last relevant command and the latest reply code to it; afterwards the
 * result code is classed, and where it is ambiguous the recorded dialogue decides. Lines must be
 * fed in the order they pass, and each transfer needs a fresh record, because nothing clears the
 * flag set by QUIT.
 */
#include "report/envio_smtp_falhas.h"

#include <curl/curl.h>

namespace {

// The match is exact, so the caller upper-cases the word first. The lines a client sends after
// AUTH carry login data rather than a command, and the list keeps them out of the record.
bool eComando(const QByteArray &verbo)
{
    static const QByteArray conhecidos[] = {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "BDAT"};
    for (const QByteArray &c : conhecidos)
        if (verbo == c)
            return true;
    return false;
}

QByteArray semFimDeLinha(QByteArray l)
{
    while (l.endsWith('\n') || l.endsWith('\r'))
        l.chop(1);
    return l;
}

// Each kind has its sentence in `TextoFalhaSmtp`, whose switch has no default: a new kind needs a
// case there, or its first line stays empty.
enum class Tipo {
    NaoAlcancado,
    Interrompida,
    LoginRecusado,
    DestinatarioRecusado,
    RemetenteRecusado,
    MensagemRecusada,
    LigacaoRecusada,
    Tempo,
    SemLigacaoSegura,
    LigacaoSeguraFalhou,
    Outra,
};

// A refusal (4xx or 5xx reply) pinned on the command it answered.
Tipo recusaDe(const DialogoSmtp &d)
{
    const QByteArray &c = d.comando();
    if (c == "RCPT")
        return Tipo::DestinatarioRecusado;
    if (c == "MAIL")
        return Tipo::RemetenteRecusado;
    if (c == "AUTH")
        return Tipo::LoginRecusado;
    if (c == "STARTTLS")
        return Tipo::SemLigacaoSegura;
    if (c == "DATA" || c == "BDAT")
        return Tipo::MensagemRecusada;
    // What remains is EHLO, HELO or no command yet, so the server turned the client away before
    // any mail step.
    return Tipo::LigacaoRecusada;
}

Tipo tipo(const FalhaSmtp &f, const DialogoSmtp &d)
{
    // 0 means that no reply came, so it does not count as a refusal.
    const bool recusou = d.resposta() >= 400;
    switch (CURLcode(f.codigoCurl)) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_URL_MALFORMAT:
        return Tipo::NaoAlcancado;
    case CURLE_OPERATION_TIMEDOUT:
        return Tipo::Tempo;
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        return Tipo::LoginRecusado;
    case CURLE_USE_SSL_FAILED:
        return Tipo::SemLigacaoSegura;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return Tipo::LigacaoSeguraFalhou;
    // An RCPT answered 550 passes the 400 test and becomes DestinatarioRecusado; the same code
    // from libcurl with the reply still 0 becomes Interrompida.
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_PARTIAL_FILE:
    case CURLE_UPLOAD_FAILED:
        // libcurl gives the same codes to a refused command and to a connection that died.
        return recusou ? recusaDe(d) : Tipo::Interrompida;
    default:
        return recusou ? recusaDe(d) : Tipo::Outra;
    }
}

} // namespace

void DialogoSmtp::comandoEnviado(const QByteArray &linha)
{
    const QByteArray l = semFimDeLinha(linha);
    const QByteArray verbo = l.left(l.indexOf(' ') < 0 ? l.size() : l.indexOf(' ')).toUpper();
    if (verbo == "QUIT") {
        m_aSair = true; // its reply says nothing about what failed
        return;
    }
    if (!eComando(verbo))
        return; // a line of the login exchange
    m_comando = verbo;
    // Forgets the previous command's reply; otherwise an old code could be taken for the answer to
    // a command that got none.
    m_resposta = 0;
    if (verbo == "RCPT") {
        const qsizetype a = l.indexOf('<');
        const qsizetype b = l.indexOf('>', a + 1);
        m_destinatario = a >= 0 && b > a ? QString::fromUtf8(l.mid(a + 1, b - a - 1)) : QString();
    }
}

void DialogoSmtp::respostaRecebida(const QByteArray &linha)
{
    if (m_aSair || linha.size() < 3)
        return;
    bool ok = false;
    // "250-SIZE" and "250 OK" both give 250, so each line of a long reply counts and the last one
    // stands. A line that does not start with a number leaves the code alone.
    const int codigo = linha.left(3).toInt(&ok);
    if (ok)
        m_resposta = codigo;
}

QString TextoFalhaSmtp(const FalhaSmtp &f, const DialogoSmtp &d)
{
    QString texto;
    switch (tipo(f, d)) {
    case Tipo::NaoAlcancado:
        texto = QStringLiteral("Não foi possível ligar ao servidor de e-mail %1 (porto %2).").arg(f.servidor).arg(f.porta);
        break;
    case Tipo::Interrompida:
        texto = QStringLiteral("A ligação ao servidor de e-mail foi interrompida antes de o envio terminar.");
        break;
    case Tipo::LoginRecusado:
        texto = QStringLiteral("O servidor de e-mail recusou o utilizador ou a password.");
        break;
    case Tipo::DestinatarioRecusado:
        texto = QStringLiteral("O servidor de e-mail recusou o destinatário %1.").arg(d.destinatario());
        break;
    case Tipo::RemetenteRecusado:
        texto = QStringLiteral("O servidor de e-mail recusou o remetente %1.").arg(f.remetente);
        break;
    case Tipo::MensagemRecusada:
        texto = QStringLiteral("O servidor de e-mail recusou a mensagem.");
        break;
    case Tipo::LigacaoRecusada:
        texto = QStringLiteral("O servidor de e-mail recusou a ligação.");
        break;
    case Tipo::Tempo:
        texto = QStringLiteral("O servidor de e-mail não respondeu a tempo.");
        break;
    case Tipo::SemLigacaoSegura:
        texto = QStringLiteral("O servidor de e-mail não aceita ligação segura (SSL).");
        break;
    case Tipo::LigacaoSeguraFalhou:
        texto = QStringLiteral("Não foi possível estabelecer uma ligação segura (SSL) com o servidor de e-mail.");
        break;
    case Tipo::Outra:
        texto = QStringLiteral("Ocorreu um erro inesperado no envio.");
        break;
    }
    if (!f.textoTecnico.isEmpty())
        texto += QStringLiteral("\rDetalhe técnico: ") + f.textoTecnico;
    return texto;
}
