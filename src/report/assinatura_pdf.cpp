/*
 * Signs a PDF by reserving room for the signature first and filling it in afterwards. SignPDF
 * opens the PKCS#12 bytes, has comAssinaturaVazia rewrite the document in memory with an empty
 * signature, then works on the resulting bytes: it finds the reserved places, writes the byte
 * range, signs what lies outside the gap and puts the result into the gap. These steps may not
 * change the document's length, because the range holds offsets into it. The file on disk is
 * replaced at the very end, and failures reach the caller as a text.
 */
#include "report/assinatura_pdf.h"

#include "util/pastas_utilizador.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTimeZone>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <memory>
#include <mutex>

namespace {

// In the file this is 32768 hex digits between "<" and ">". A larger signature is refused, since
// the gap cannot grow once the offsets are fixed.
constexpr int BytesReservados = 16384;               // room for the CMS signature (DER)
// Must be the same digits as the integers comAssinaturaVazia puts in the array, because SignPDF
// searches for this text. Ten digits leave room for any offset below 10^10.
constexpr std::string_view Provisorio = "9999999999"; // each number of the ByteRange until known

// The release function is part of the type, so a unique_ptr using it stores nothing beyond the
// object's pointer.
template <auto F>
struct Liberta {
    template <class T>
    void operator()(T *p) const { F(p); }
};
using Bio = std::unique_ptr<BIO, Liberta<BIO_free_all>>;
using Pkcs12 = std::unique_ptr<PKCS12, Liberta<PKCS12_free>>;
using Chave = std::unique_ptr<EVP_PKEY, Liberta<EVP_PKEY_free>>;
using Certificado = std::unique_ptr<X509, Liberta<X509_free>>;
// Frees the certificates in the stack as well as the stack itself; sk_X509_free would release just
// the latter.
struct LibertaPilha {
    void operator()(STACK_OF(X509) *s) const { sk_X509_pop_free(s, X509_free); }
};
using Cadeia = std::unique_ptr<STACK_OF(X509), LibertaPilha>;
using Cms = std::unique_ptr<CMS_ContentInfo, Liberta<CMS_ContentInfo_free>>;

// Empties the thread's OpenSSL error queue, oldest entry first, and appends the texts to
// `contexto`. With an empty queue `contexto` comes back alone.
QString erroOpenSsl(const QString &contexto)
{
    QString r = contexto;
    unsigned long e = 0;
    QStringList motivos;
    while ((e = ERR_get_error()) != 0) {
        char texto[256];
        ERR_error_string_n(e, texto, sizeof texto);
        motivos << QString::fromLatin1(texto);
    }
    if (!motivos.isEmpty())
        r += QStringLiteral(" (") + motivos.join(QStringLiteral("; ")) + u')';
    return r;
}

// Many .pfx files still protect their key with RC2 or 3DES, which live in the legacy provider.
void carregaFornecedores()
{
    static std::once_flag feito;
    std::call_once(feito, [] {
        // Loading a provider explicitly stops OpenSSL from loading the default one by itself, so
        // both are loaded here; without the second, SHA-256 and the usual algorithms would be
        // missing.
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
    });
}

QString nomeComum(X509 *cert)
{
    X509_NAME *nome = X509_get_subject_name(cert);
    // The search starts after index -1, that is, at the first entry. A subject without a common
    // name gives an empty name.
    const int i = X509_NAME_get_index_by_NID(nome, NID_commonName, -1);
    if (i < 0)
        return {};
    // OpenSSL allocates this buffer, so it is copied into the QString and then released with
    // OPENSSL_free.
    unsigned char *utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nome, i)));
    if (n < 0)
        return {};
    const QString r = QString::fromUtf8(reinterpret_cast<const char *>(utf8), n);
    OPENSSL_free(utf8);
    return r;
}

std::string dataPdf(const QDateTime &agora)
{
    // The offset is split into sign and magnitude because hours and minutes are each written
    // without one: 14:07:09 on 5 March 2024 at UTC+1 gives D:20240305140709+01'00', and an offset
    // of -210 minutes ends in -03'30'.
    const int desvio = agora.offsetFromUtc() / 60;
    const QString sinal = desvio < 0 ? QStringLiteral("-") : QStringLiteral("+");
    return QStringLiteral("D:%1%2%3'%4'")
        .arg(agora.toString(QStringLiteral("yyyyMMddHHmmss")), sinal)
        .arg(qAbs(desvio) / 60, 2, 10, QChar(u'0'))
        .arg(qAbs(desvio) % 60, 2, 10, QChar(u'0'))
        .toStdString();
}

// The document with an empty signature in a field of its own, written to memory.
std::string comAssinaturaVazia(const QByteArray &original, const QString &nome, const QString &local,
                               const QString &razao)
{
    QPDF pdf;
    // The bytes are not copied by QPDF: `original` has to stay alive until the writer has
    // finished.
    pdf.processMemoryFile("documento", original.constData(), size_t(original.size()));

    // The first range starts at 0, which is already final; the other three numbers are
    // placeholders as wide as Provisorio.
    QPDFObjectHandle intervalo = QPDFObjectHandle::newArray();
    intervalo.appendItem(QPDFObjectHandle::newInteger(0));
    for (int i = 0; i < 3; ++i)
        intervalo.appendItem(QPDFObjectHandle::newInteger(9999999999LL));

    QPDFObjectHandle assinatura = QPDFObjectHandle::newDictionary();
    assinatura.replaceKey("/Type", QPDFObjectHandle::newName("/Sig"));
    assinatura.replaceKey("/Filter", QPDFObjectHandle::newName("/Adobe.PPKLite"));
    assinatura.replaceKey("/SubFilter", QPDFObjectHandle::newName("/adbe.pkcs7.detached"));
    assinatura.replaceKey("/Reason", QPDFObjectHandle::newUnicodeString(razao.toStdString()));
    assinatura.replaceKey("/Location", QPDFObjectHandle::newUnicodeString(local.toStdString()));
    assinatura.replaceKey("/M", QPDFObjectHandle::newString(dataPdf(QDateTime::currentDateTime())));
    assinatura.replaceKey("/Name", QPDFObjectHandle::newUnicodeString(nome.toStdString()));
    assinatura.replaceKey("/ByteRange", intervalo);
    // Written out in hex, these zero bytes become the run of "0" digits that SignPDF looks for.
    assinatura.replaceKey("/Contents", QPDFObjectHandle::newString(std::string(BytesReservados, '\0')));
    assinatura = pdf.makeIndirectObject(assinatura);

    std::vector<QPDFPageObjectHelper> paginas = QPDFPageDocumentHelper(pdf).getAllPages();
    if (paginas.empty())
        throw std::runtime_error("o documento não tem páginas");
    QPDFObjectHandle pagina = paginas.front().getObjectHandle();

    // A rectangle without area: the signature field takes up no visible place on the page.
    QPDFObjectHandle rect = QPDFObjectHandle::newArray();
    for (int i = 0; i < 4; ++i)
        rect.appendItem(QPDFObjectHandle::newInteger(0));
    // Field and page annotation are one dictionary. It is made indirect below so that /Annots and
    // /Fields can refer to the same object.
    QPDFObjectHandle campo = QPDFObjectHandle::newDictionary();
    campo.replaceKey("/FT", QPDFObjectHandle::newName("/Sig"));
    campo.replaceKey("/T", QPDFObjectHandle::newString("Assinatura1"));
    campo.replaceKey("/V", assinatura);
    campo.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    campo.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
    campo.replaceKey("/Rect", rect);
    campo.replaceKey("/F", QPDFObjectHandle::newInteger(132));
    campo.replaceKey("/P", pagina);
    campo = pdf.makeIndirectObject(campo);

    // An existing array is extended, which keeps the page's other annotations; a new one is
    // attached to the page when there is none.
    QPDFObjectHandle anotacoes = pagina.getKey("/Annots");
    if (!anotacoes.isArray()) {
        anotacoes = QPDFObjectHandle::newArray();
        pagina.replaceKey("/Annots", anotacoes);
    }
    anotacoes.appendItem(campo);

    QPDFObjectHandle raiz = pdf.getRoot();
    // Same approach as for the annotations: a form already in the document keeps its fields and
    // gains one more.
    QPDFObjectHandle formulario = raiz.getKey("/AcroForm");
    if (!formulario.isDictionary()) {
        formulario = QPDFObjectHandle::newDictionary();
        raiz.replaceKey("/AcroForm", formulario);
    }
    QPDFObjectHandle campos = formulario.getKey("/Fields");
    if (!campos.isArray()) {
        campos = QPDFObjectHandle::newArray();
        formulario.replaceKey("/Fields", campos);
    }
    campos.appendItem(campo);
    formulario.replaceKey("/SigFlags", QPDFObjectHandle::newInteger(3));

    QPDFWriter escritor(pdf);
    escritor.setOutputMemory();
    // Inside a compressed object stream the signature dictionary could not be found or patched as
    // plain bytes.
    escritor.setObjectStreamMode(qpdf_o_disable);
    escritor.setLinearization(false);
    escritor.setPreserveEncryption(false);
    escritor.write();
    auto buffer = escritor.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char *>(buffer->getBuffer()), buffer->getSize());
}

} // namespace

bool AssinaturaPdf::SignPDF(const QString &caminho, const Pedido &pedido, QString &erro)
{
    erro.clear();
    carregaFornecedores();
    // Errors left on this thread by earlier calls would otherwise show up in the messages built by
    // erroOpenSsl.
    ERR_clear_error();

    // The BIO reads straight from the request's bytes without copying them, so `pedido` must
    // outlive it.
    Bio memoria(BIO_new_mem_buf(pedido.pkcs12.constData(), int(pedido.pkcs12.size())));
    Pkcs12 p12(d2i_PKCS12_bio(memoria.get(), nullptr));
    if (!p12) {
        erro = erroOpenSsl(QStringLiteral("O certificado não é um ficheiro PKCS#12 válido."));
        return false;
    }
    EVP_PKEY *chaveCrua = nullptr;
    X509 *certCru = nullptr;
    STACK_OF(X509) *cadeiaCrua = nullptr;
    const QByteArray senha = pedido.senha.toUtf8();
    if (!PKCS12_parse(p12.get(), senha.constData(), &chaveCrua, &certCru, &cadeiaCrua)) {
        erro = erroOpenSsl(QStringLiteral("Não foi possível abrir o certificado: a palavra-passe está errada ou o ficheiro está danificado."));
        return false;
    }
    // The raw pointers get their owners at once, so that each return below frees them.
    const Chave chave(chaveCrua);
    const Certificado cert(certCru);
    const Cadeia cadeia(cadeiaCrua);
    // PKCS12_parse also succeeds on a file that holds no key or no matching certificate, and
    // signing needs both.
    if (!chave || !cert) {
        erro = QStringLiteral("O certificado não tem chave privada.");
        return false;
    }

    QFile entrada(caminho);
    if (!entrada.open(QIODevice::ReadOnly)) {
        erro = QStringLiteral("Não foi possível ler o ficheiro %1: %2").arg(caminho, entrada.errorString());
        return false;
    }
    const QByteArray original = entrada.readAll();
    entrada.close();

    std::string doc;
    // QPDF reports damaged or unreadable documents by exception, and a document without pages
    // throws as well; both end here as a message.
    try {
        doc = comAssinaturaVazia(original, nomeComum(cert.get()), pedido.local, pedido.razao);
    } catch (const std::exception &e) {
        erro = QStringLiteral("O ficheiro PDF não pode ser assinado: %1").arg(QString::fromUtf8(e.what()));
        return false;
    }

    // The signature's place: the one run of zero bytes in hex, "<" to ">".
    std::string zeros(BytesReservados * 2 + 2, '0');
    zeros.front() = '<';
    zeros.back() = '>';
    // The match covers the brackets too. A second run of the same shape would leave the place
    // ambiguous, so it is refused just like a missing one.
    const size_t a = doc.find(zeros);
    if (a == std::string::npos || doc.find(zeros, a + 1) != std::string::npos) {
        erro = QStringLiteral("O lugar da assinatura não foi encontrado no documento.");
        return false;
    }
    // `a` is the offset of "<" and `b` that of the byte after ">". With a = 5000, b is 5000 +
    // 32770 = 37770, and a document of 40000 bytes gets the range [0 5000 37770 2230].
    const size_t b = a + zeros.size();
    const std::string marcas = std::string(Provisorio) + " " + std::string(Provisorio) + " " + std::string(Provisorio);
    const size_t m = doc.find(marcas);
    // Widens the match to the whole array, brackets included. When `marcas` was not found these
    // searches mean nothing, but the test below looks at `m` before either result is used.
    const size_t abre = doc.rfind('[', m);
    const size_t fecha = doc.find(']', m);
    if (m == std::string::npos || abre == std::string::npos || fecha == std::string::npos) {
        erro = QStringLiteral("O intervalo da assinatura não foi encontrado no documento.");
        return false;
    }
    std::string intervalo = "[0 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(doc.size() - b) + "]";
    const size_t largura = fecha - abre + 1;
    if (intervalo.size() > largura) {
        erro = QStringLiteral("O intervalo da assinatura não cabe no documento.");
        return false;
    }
    // Blanks before the "]" bring the text back to the width it replaces. One byte more or less
    // would shift what follows and make the offsets wrong.
    intervalo.insert(intervalo.size() - 1, largura - intervalo.size(), ' ');
    doc.replace(abre, largura, intervalo);

    // The signed data is the document without the gap. It is gathered after the range was written,
    // since the range lies within the signed bytes and may not change afterwards.
    Bio dados(BIO_new(BIO_s_mem()));
    BIO_write(dados.get(), doc.data(), int(a));
    BIO_write(dados.get(), doc.data() + b, int(doc.size() - b));
    // Detached keeps the document's bytes out of the signature, binary stops line ends from being
    // converted, and partial leaves the structure open so that the signer can be added with
    // SHA-256 before CMS_final closes it.
    const unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL;
    Cms cms(CMS_sign(nullptr, nullptr, cadeia.get(), nullptr, flags));
    if (!cms || !CMS_add1_signer(cms.get(), cert.get(), chave.get(), EVP_sha256(), flags)
        || !CMS_final(cms.get(), dados.get(), nullptr, flags)) {
        erro = erroOpenSsl(QStringLiteral("Não foi possível assinar o documento."));
        return false;
    }
    unsigned char *der = nullptr;
    // With `der` null, OpenSSL allocates the output itself, hence the OPENSSL_free once the hex
    // copy exists.
    const int n = i2d_CMS_ContentInfo(cms.get(), &der);
    if (n <= 0) {
        erro = erroOpenSsl(QStringLiteral("Não foi possível assinar o documento."));
        return false;
    }
    const QByteArray hex = QByteArray(reinterpret_cast<const char *>(der), n).toHex().toUpper();
    OPENSSL_free(der);
    if (hex.size() > BytesReservados * 2) {
        erro = QStringLiteral("A assinatura é maior do que o espaço que lhe foi reservado.");
        return false;
    }
    // Overwrites the leading digits after "<" and leaves the rest as zeros: a signature of 2000
    // bytes uses 4000 of the 32768 digits. DER carries its own length, so a reader can tell where
    // the signature ends.
    doc.replace(a + 1, size_t(hex.size()), hex.constData(), size_t(hex.size()));

    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves the document as it was. errno is cleared first so that an old code is not reported as
    // this save's.
    QSaveFile saida(caminho);
    errno = 0;
    if (!saida.open(QIODevice::WriteOnly) || saida.write(doc.data(), qint64(doc.size())) != qint64(doc.size())
        || !saida.commit()) {
        erro = PastasUtilizador::falhaEscrita(caminho, errno);
        return false;
    }
    return true;
}
