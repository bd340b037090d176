#pragma once
// The general-parameters row (`ParamGeral`): the company's address and contacts, the e-mail
// settings and the PDF-signing certificate. The program uses the row with the lowest
// numregisto wherever it reads or writes it.

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace ParamGeral {

// The row's columns. Read: a field without a value is a Null column (a smallint that is not
// a 16-bit integer counts as Null). Written: a field without a value leaves its column as it
// is, and a text with a value is stored as text, never as Null (an empty text stays "").
struct Linha {
    std::optional<QString> EmpresaDesignacao;
    std::optional<QString> EmpresaMorada;
    std::optional<QString> EmpresaLocalidade;
    std::optional<QString> EmpresaCodPostal;
    std::optional<QString> EmpresaContribuinte;
    std::optional<QString> EmpresaContactos;
    std::optional<QString> EmailAssunto;
    std::optional<QString> EmailCorpoMensagem;
    std::optional<QString> EmailSMTPServer;
    std::optional<QString> EmailSMTPLogin;
    std::optional<QString> EmailSMTPFrom;
    std::optional<QString> EmailSMTPTo;
    std::optional<QString> EmailSMTPPassword; // scrambled (EDiv::Encrypt)
    std::optional<qint16> EmailRecebeRecibo;  // 1 = ask for a receipt
    std::optional<QString> EmailRecibo;
    std::optional<qint16> EmailCertificaPDF;  // 1 = sign the PDF files sent
    std::optional<QByteArray> EmailFicheiroCertificado;
    std::optional<QString> EmailFicheiroCertificadoNome;
    std::optional<QString> EmailFicheiroCertificadoData;
    std::optional<QString> EmailCertificadoPassword; // scrambled (EDiv::Encrypt)
    std::optional<QString> EmailCertificadoRazao;
    std::optional<QString> EmailCertificadoLocalidade;
    std::optional<qint16> EmailSSL;
    std::optional<qint16> EmailPort;

    // Not a column: the row's version as read (its xmin), what a save from it checks.
    QString versao;
};

// The row, or nothing when the table has none. A failed read throws RuntimeError.
std::optional<Linha> ler(const QSqlDatabase &db);

// Writes the fields that have a value to the row in one transaction (the row is added first
// when the table has none; two workstations never both add one). Nothing is written when any
// step fails: RuntimeError with the database's error. With `versaoLida` (Linha::versao of what
// the screen showed, "" when it found no row) a row changed or added since is left as it is and
// RegistoAlterado raised (RegistoApagado when the row read is gone). Returns the row's version
// as saved.
QString gravar(const QSqlDatabase &db, const Linha &linha, const std::optional<QString> &versaoLida = std::nullopt);

// The certificate's stored name: the file name, every ".pfx" removed whatever its case, cut
// to 85 characters, then "_", the file's date as "yyyy_MM_dd" and ".pfx"
// ("Empresa.PFX" changed on 2011-03-15 -> "Empresa_2011_03_15.pfx").
QString nomeCertificado(const QString &caminho, const QDateTime &modificado);
// The file's date as stored: "yyyy_MM_dd" of its last change (local time).
QString dataCertificado(const QDateTime &modificado);

// The whole file; RuntimeError (53 or 75) when it cannot be read.
QByteArray lerCertificado(const QString &caminho);

} // namespace ParamGeral
