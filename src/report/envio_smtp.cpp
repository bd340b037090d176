/*
 * Sends queued messages over SMTP with libcurl, with a new easy handle for each message. `send`
 * checks the attachments and the queue first, then passes the messages in order to `enviaUma`,
 * which builds recipients, headers and MIME parts and runs a blocking transfer; the first failure
 * stops the rest. Meanwhile libcurl calls back into two functions here: one reports progress and
 * honours the cancel flag, the other feeds the dialogue record that the failure text is made from.
 * The queue is not emptied by a send, so a second call would mail the same messages again.
 */
#include "report/envio_smtp.h"

#include "report/envio_smtp_falhas.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <list>
#include <memory>
#include <mutex>

namespace {

const QString TextoCancelado = QStringLiteral("Envio cancelado pelo utilizador.");

void iniciaCurl()
{
    // libcurl's global setup must be finished before a handle is made; call_once also makes a
    // second thread wait for the first one's setup.
    static std::once_flag feito;
    std::call_once(feito, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct LibertaEasy {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct LibertaMime {
    void operator()(curl_mime *m) const { curl_mime_free(m); }
};
struct LibertaLista {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
using Lista = std::unique_ptr<curl_slist, LibertaLista>;

void acrescenta(Lista &lista, const QByteArray &linha)
{
    // The append returns the head of the list, normally the pointer already held. It is therefore
    // released before being taken again: a plain reset would free the very list it is about to
    // own. On null the old list stays as it was.
    curl_slist *nova = curl_slist_append(lista.get(), linha.constData());
    if (nova)
        (void)lista.release(), lista.reset(nova);
}

QString semQuebras(QString t)
{
    // A break left in a value would end its header line early. CR LF becomes two blanks.
    t.replace(u'\r', u' ');
    t.replace(u'\n', u' ');
    return t;
}

// Tab is the one control character let through; an empty text counts as plain.
bool soAscii(const QString &t)
{
    for (QChar c : t)
        if (c.unicode() > 0x7E || (c.unicode() < 0x20 && c != u'\t'))
            return false;
    return true;
}

// Text with CR LF line ends, as the mail's body goes on the wire.
QByteArray linhasCrLf(QString t)
{
    // Everything is brought down to LF before being raised to CR LF, so no pair is doubled:
    // "a\r\nb\rc" becomes "a\nb\nc", then "a\r\nb\r\nc".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return t.toUtf8();
}

QString dominio(const QString &endereco)
{
    const qsizetype arroba = endereco.lastIndexOf(u'@');
    QString d = arroba >= 0 ? endereco.mid(arroba + 1) : QString();
    d.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9.-]")));
    return d.isEmpty() ? QStringLiteral("localhost") : d;
}

struct EstadoProgresso {
    const std::atomic<bool> *cancelado;
    const SmtpMailer::Progresso *progresso;
    QString operacao;
};

int informaProgresso(void *p, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
{
    auto *e = static_cast<EstadoProgresso *>(p);
    // A non-zero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which `enviaUma` turns
    // into the cancel text.
    if (e->cancelado->load())
        return 1;
    if (*e->progresso)
        (*e->progresso)(e->operacao, ultotal, ulnow);
    return 0;
}

// Commands and replies as they pass, for the failure's text. Message data and TLS bytes are
// not looked at.
int segueDialogo(CURL *, curl_infotype tipo, char *dados, size_t n, void *p)
{
    auto *d = static_cast<DialogoSmtp *>(p);
    if (tipo == CURLINFO_HEADER_OUT)
        d->comandoEnviado(QByteArray(dados, qsizetype(n)));
    else if (tipo == CURLINFO_HEADER_IN)
        d->respostaRecebida(QByteArray(dados, qsizetype(n)));
    return 0;
}

} // namespace

void SmtpMailer::addMessage(const QString &to, const QString &cc, const QString &bcc, const QString &subject,
                            const QString &body)
{
    m_mensagens.append(Mensagem{to, cc, bcc, subject, body});
}

QByteArray SmtpMailer::valorCabecalho(const QString &texto, bool codifica)
{
    const QString limpo = semQuebras(texto);
    if (!codifica || soAscii(limpo))
        return limpo.toUtf8();
    // Encoded words of at most 45 bytes of text each (75 characters once encoded), never
    // splitting a character.
    QByteArrayList palavras;
    QByteArray pedaco;
    for (qsizetype i = 0; i < limpo.size();) {
        // A surrogate pair is taken whole, because neither half converts to valid UTF-8 alone.
        const qsizetype n = (limpo.at(i).isHighSurrogate() && i + 1 < limpo.size()) ? 2 : 1;
        const QByteArray car = limpo.mid(i, n).toUtf8();
        // The word is closed before the character that would pass the limit: after 44 bytes, a
        // two-byte "ã" starts the next word. 45 bytes give 60 base64 characters, 72 with the 12 of
        // framing, within the 75 that an encoded word may have.
        if (pedaco.size() + car.size() > 45) {
            palavras << "=?UTF-8?B?" + pedaco.toBase64() + "?=";
            pedaco.clear();
        }
        pedaco += car;
        i += n;
    }
    if (!pedaco.isEmpty())
        palavras << "=?UTF-8?B?" + pedaco.toBase64() + "?=";
    // Readers drop the blank between neighbouring encoded words, so the pieces join without a gap.
    return palavras.join(' ');
}

QStringList SmtpMailer::separaEnderecos(const QString &lista)
{
    QStringList r;
    for (const QString &p : lista.split(QRegularExpression(QStringLiteral("[,;]")))) {
        const QString t = semQuebras(p).trimmed();
        if (!t.isEmpty())
            r << t;
    }
    return r;
}

bool SmtpMailer::send(bool ssl, const QString &attachList)
{
    // The cancel flag is not cleared here: once cancelled, this object refuses later sends too.
    m_falha.clear();
    QStringList anexos;
    for (const QString &linha : attachList.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        if (linha.trimmed().isEmpty())
            continue;
        // Files are checked before connecting, so a missing one fails the whole send with nothing
        // mailed.
        if (!QFileInfo(linha).isFile()) {
            m_falha = QStringLiteral("O anexo não existe: %1").arg(linha);
            return false;
        }
        anexos << linha;
    }
    if (m_mensagens.isEmpty()) {
        m_falha = QStringLiteral("Não há mensagens para enviar.");
        return false;
    }
    iniciaCurl();
    for (int i = 0; i < m_mensagens.size(); ++i)
        if (!enviaUma(m_mensagens.at(i), ssl, anexos, i + 1))
            return false;
    return true;
}

bool SmtpMailer::enviaUma(const Mensagem &m, bool ssl, const QStringList &anexos, int numero)
{
    // To, Cc and Bcc all become envelope recipients, but Bcc gets no header below, which keeps its
    // addresses out of the message. Repeated addresses are not merged.
    const QStringList destinos = separaEnderecos(m.to) + separaEnderecos(m.cc) + separaEnderecos(m.bcc);
    if (destinos.isEmpty()) {
        m_falha = QStringLiteral("A mensagem não tem destinatário.");
        return false;
    }
    if (m_cancelado) {
        m_falha = TextoCancelado;
        return false;
    }

    // Declared before the handle: curl_easy_cleanup still touches the MIME tree it was given,
    // so the handle must go first.
    Lista rcpt;
    Lista cabecalhos;
    // One header list for each attachment. The MIME parts only borrow them (the 0 given to
    // curl_mime_headers), so they are declared before the tree and freed after it.
    std::list<Lista> cabecalhosAnexos;
    std::unique_ptr<curl_mime, LibertaMime> mime;
    std::unique_ptr<CURL, LibertaEasy> curl(curl_easy_init());
    if (!curl) {
        m_falha = QStringLiteral("Não foi possível iniciar o envio.");
        return false;
    }
    CURL *c = curl.get();

    const bool implicito = ssl && port != 0 && port == implicitTlsPort;
    const int porta = port != 0 ? port : 25;
    const QString esquema = implicito ? QStringLiteral("smtps") : QStringLiteral("smtp");
    QString anfitriao = semQuebras(server).trimmed();
    // Colons in a bare IPv6 address would be confused with the port's: "::1" becomes "[::1]".
    if (anfitriao.contains(u':') && !anfitriao.startsWith(u'['))
        anfitriao = u'[' + anfitriao + u']';
    const QByteArray url = QStringLiteral("%1://%2:%3").arg(esquema, anfitriao).arg(porta).toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    if (ssl && !implicito)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray ca = caFile.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    const QByteArray utilizador = login.toUtf8();
    const QByteArray senha = password.toUtf8();
    // A blank login sets no credentials, so a server that asks for none can be used.
    if (!login.trimmed().isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, utilizador.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, senha.constData());
    }
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(connectTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(responseTimeoutSeconds));
    // Keeps libcurl from using signals for its timeouts, which does not suit a transfer on a
    // worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    char erro[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
    DialogoSmtp dialogo;
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, segueDialogo);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &dialogo);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L); // the debug function is called only in verbose mode

    const QByteArray remetente = valorCabecalho(sender, false).trimmed();
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + remetente + ">").constData());
    for (const QString &d : destinos)
        acrescenta(rcpt, "<" + d.toUtf8() + ">");
    // libcurl copies string options but not lists: `rcpt`, and `cabecalhos` below, must live until
    // the transfer ends.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

    acrescenta(cabecalhos, "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    acrescenta(cabecalhos, "From: " + valorCabecalho(sender, true));
    acrescenta(cabecalhos, "To: " + valorCabecalho(m.to, true));
    if (!m.cc.trimmed().isEmpty())
        acrescenta(cabecalhos, "Cc: " + valorCabecalho(m.cc, true));
    acrescenta(cabecalhos, "Subject: " + valorCabecalho(m.subject, true));
    acrescenta(cabecalhos, "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@"
                               + dominio(sender).toLatin1() + ">");
    if (!receiptAddress.trimmed().isEmpty())
        acrescenta(cabecalhos, "Disposition-Notification-To: " + valorCabecalho(receiptAddress, true));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabecalhos.get());

    mime.reset(curl_mime_init(c));
    const QByteArray corpo = linhasCrLf(m.body);
    curl_mimepart *texto = curl_mime_addpart(mime.get());
    curl_mime_data(texto, corpo.constData(), size_t(corpo.size()));
    curl_mime_type(texto, "text/plain; charset=UTF-8");
    curl_mime_encoder(texto, "quoted-printable");
    for (const QString &caminho : anexos) {
        curl_mimepart *parte = curl_mime_addpart(mime.get());
        // This call also names the part after the file; both branches below replace that name.
        curl_mime_filedata(parte, QFile::encodeName(caminho).constData());
        const QString nome = QFileInfo(caminho).fileName();
        curl_mime_type(parte, nome.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? "application/pdf"
                                                                                         : "application/octet-stream");
        curl_mime_encoder(parte, "base64");
        if (!soAscii(nome) || nome.contains(u'"')) {
            // A name beyond ASCII travels percent-encoded in UTF-8 (RFC 2231).
            curl_mime_filename(parte, nullptr);
            Lista &h = cabecalhosAnexos.emplace_back();
            // "Relatório.pdf" travels as "Relat%C3%B3rio.pdf".
            acrescenta(h, "Content-Disposition: attachment; filename*=UTF-8''"
                              + QUrl::toPercentEncoding(nome));
            curl_mime_headers(parte, h.get(), 0);
        } else {
            curl_mime_filename(parte, nome.toUtf8().constData());
        }
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    EstadoProgresso estado{&m_cancelado, &m_progresso,
                           QStringLiteral("A enviar a mensagem %1 de %2").arg(numero).arg(m_mensagens.size())};
    if (m_progresso)
        m_progresso(QStringLiteral("A ligar a %1").arg(anfitriao), 0, 0);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, informaProgresso);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &estado);
    // Progress calls are off by default. Cancelling depends on them as well, since the flag is
    // looked at there during a transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode r = curl_easy_perform(c);
    if (r == CURLE_OK) {
        if (m_progresso)
            m_progresso(QStringLiteral("Mensagem enviada"), 1, 1);
        return true;
    }
    if (r == CURLE_ABORTED_BY_CALLBACK) {
        m_falha = TextoCancelado;
        return false;
    }
    FalhaSmtp falha;
    falha.codigoCurl = int(r);
    // The buffer starts empty, so a first byte of zero means libcurl left no specific message and
    // the general text of the code is used.
    falha.textoTecnico = QString::fromUtf8(erro[0] ? erro : curl_easy_strerror(r)).trimmed();
    falha.servidor = semQuebras(server).trimmed();
    falha.porta = porta;
    falha.remetente = QString::fromUtf8(remetente);
    m_falha = TextoFalhaSmtp(falha, dialogo);
    return false;
}
