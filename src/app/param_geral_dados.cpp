/*
 * Reads and saves the general-parameters row, and prepares the certificate file's bytes, name and
 * date for storage. porColuna pairs the Linha fields with their columns, and both ler and gravar
 * walk it, so the SELECT list, the values read back and the UPDATE assignments stay in step. The
 * xmin that ler leaves in Linha::versao is what gravar compares when the caller hands it back, and
 * gravar returns the new one for the next save.
 */
#include "app/param_geral_dados.h"

#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "services/mervo.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/ficheiro_normal.h"
#include "util/registo_alterado.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QFile>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

#include <limits>

namespace {

// Each field of the row with its column, in one place for the read and the write.
template <typename L, typename F>
void porColuna(L &l, F &&f)
{
    // The order matters: ler walks this list once to build the SELECT and again to read the values
    // by position. L is deduced const or not, so the same list serves both for reading the fields
    // and for filling them.
    f(u"Empresa_Designacao", l.EmpresaDesignacao);
    f(u"Empresa_Morada", l.EmpresaMorada);
    f(u"Empresa_Localidade", l.EmpresaLocalidade);
    f(u"Empresa_CodPostal", l.EmpresaCodPostal);
    f(u"Empresa_Contribuinte", l.EmpresaContribuinte);
    f(u"Empresa_Contactos", l.EmpresaContactos);
    f(u"EMail_Assunto", l.EmailAssunto);
    f(u"EMail_CorpoMensagem", l.EmailCorpoMensagem);
    f(u"EMail_SMTPServer", l.EmailSMTPServer);
    f(u"EMail_SMTPLogin", l.EmailSMTPLogin);
    f(u"EMail_SMTPFrom", l.EmailSMTPFrom);
    f(u"EMail_SMTPTo", l.EmailSMTPTo);
    f(u"EMail_SMTPPassword", l.EmailSMTPPassword);
    f(u"EMail_RecebeRecibo", l.EmailRecebeRecibo);
    f(u"EMail_Recibo", l.EmailRecibo);
    f(u"EMail_CertificaPDF", l.EmailCertificaPDF);
    f(u"EMail_FicheiroCertificado", l.EmailFicheiroCertificado);
    f(u"EMail_FicheiroCertificadoNome", l.EmailFicheiroCertificadoNome);
    f(u"EMail_FicheiroCertificadoData", l.EmailFicheiroCertificadoData);
    f(u"EMail_CertificadoPassword", l.EmailCertificadoPassword);
    f(u"EMail_CertificadoRazao", l.EmailCertificadoRazao);
    f(u"EMail_CertificadoLocalidade", l.EmailCertificadoLocalidade);
    f(u"Email_SSL", l.EmailSSL);
    f(u"Email_Port", l.EmailPort);
}

// The name is joined straight into SQL text, so a column the schema does not list raises
// ArgumentoInvalido while the statement is still being built.
QString nomePg(QStringView coluna)
{
    const TabelaEsquema *tabela = Esquema::tabela(u"ParamGeral");
    const ColunaEsquema *c = tabela ? tabela->coluna(coluna) : nullptr;
    if (!c)
        throw RuntimeError(ErroNumero::ArgumentoInvalido, QStringLiteral("Coluna desconhecida: ") + coluna.toString());
    return c->nomePg();
}

void le(const QVariant &v, std::optional<QString> &campo)
{
    campo = v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

void le(const QVariant &v, std::optional<QByteArray> &campo)
{
    campo = v.isNull() ? std::nullopt : std::optional<QByteArray>(v.toByteArray());
}

void le(const QVariant &v, std::optional<qint16> &campo)
{
    campo.reset();
    if (v.isNull())
        return;
    bool ok = false;
    // Parsed as a wider int first, so the range can be checked before narrowing: "587" is kept,
    // while "40000" parses but exceeds 32767 and leaves the field without a value, as "abc" does.
    const int n = v.toString().toInt(&ok);
    if (ok && n >= std::numeric_limits<qint16>::min() && n <= std::numeric_limits<qint16>::max())
        campo = static_cast<qint16>(n);
}

// Qt binds a null QString as SQL NULL; the empty literal is not null, so the column gets ""
// instead.
QVariant valor(const QString &t) { return t.isNull() ? QStringLiteral("") : t; }
QVariant valor(qint16 n) { return int(n); }
QVariant valor(const QByteArray &b) { return b; }

} // namespace

namespace ParamGeral {

std::optional<Linha> ler(const QSqlDatabase &db)
{
    QStringList nomes;
    const Linha todas;
    porColuna(todas, [&nomes](QStringView coluna, const auto &) { nomes << nomePg(coluna); });
    const std::optional<QSqlRecord> r = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT ") + nomes.join(QStringLiteral(", ")) +
                         QStringLiteral(", xmin::text FROM paramgeral ORDER BY numregisto LIMIT 1")));
    if (!r)
        return std::nullopt;
    Linha linha;
    int i = 0;
    porColuna(linha, [&r, &i](QStringView, auto &campo) { le(r->value(i++), campo); });
    // The walk has advanced i past the 24 fields (0 to 23), so it now stands on the xmin selected
    // after them.
    linha.versao = r->value(i).toString();
    return linha;
}

QString gravar(const QSqlDatabase &db, const Linha &linha, const std::optional<QString> &versaoLida)
{
    QStringList atribuicoes;
    QVariantList valores;
    porColuna(linha, [&](QStringView coluna, const auto &campo) {
        if (!campo)
            return;
        atribuicoes << nomePg(coluna) + QStringLiteral(" = ?");
        valores << valor(*campo);
    });

    // Watched: whoever keeps the parameters locked is named, seen while the save waited, else by
    // his lock on the table (reading the row could wait for him again); a deadlock names the
    // other session of it.
    return Bloqueios::vigiada(
        db,
        [&] {
            Transaccao t(db);
            Bloqueios::limitaEspera(db);
            // An empty table gives the SELECT below no row to lock. This lock, taken before
            // looking, is what keeps two saves from both finding none and both adding one.
            Bloqueios::tomaDoPrograma(db, Esquema::BloqueioParamGeral);
            QVariant numero = Consulta::primeiroValor(
                db, Bloqueios::paraAlterar(FragmentoSql(
                        QStringLiteral("SELECT numregisto FROM paramgeral ORDER BY numregisto LIMIT 1"))));
            // The row shown is gone, or one was added since the screen found none.
            if (versaoLida && numero.isValid() == versaoLida->isEmpty()) {
                // A row found here means the screen had "" and one was added since; none found
                // means the screen had a version, say "812", whose row is gone. "812" with a row
                // still there passes on to the xmin test in the UPDATE. Without versaoLida neither
                // test applies and the save overwrites what it finds.
                if (numero.isValid())
                    throw RegistoAlterado();
                throw RegistoApagado();
            }
            const bool nova = !numero.isValid();
            if (nova)
                numero = Consulta::primeiroValor(
                    db, FragmentoSql(QStringLiteral("INSERT INTO paramgeral DEFAULT VALUES RETURNING numregisto")));
            // The marks are filled by position: the field values, then numero, then the version,
            // so additions to the text and to the values must keep the same order. With no field
            // to write, assigning numregisto to itself keeps the UPDATE valid, and the version is
            // still checked and returned.
            FragmentoSql sql(QStringLiteral("UPDATE paramgeral SET ") +
                                 (atribuicoes.isEmpty() ? QStringLiteral("numregisto = numregisto")
                                                        : atribuicoes.join(QStringLiteral(", "))) +
                                 QStringLiteral(" WHERE numregisto = ?"),
                             valores);
            // Run again after a deadlock, the values stay as built.
            sql.valores << numero;
            // Only the version the screen read is written over: another is another workstation's save.
            if (versaoLida && !nova) {
                // A row added just above skips this: versaoLida is "" then, and there is no
                // earlier version to compare.
                sql.texto += QStringLiteral(" AND xmin = ?::xid");
                sql.valores << *versaoLida;
            }
            sql.texto += QStringLiteral(" RETURNING xmin::text");
            const QVariant versao = Consulta::primeiroValor(db, sql);
            // No row came back, so the WHERE matched nothing: the xmin is no longer the one read.
            // Throwing here leaves the transaction unconfirmed.
            if (!versao.isValid())
                throw RegistoAlterado();
            t.confirmar();
            return versao.toString();
        },
        Bloqueios::bloqueioDoPrograma(Esquema::BloqueioParamGeral) + FragmentoSql(" OR ")
            + Bloqueios::tabelaBloqueada(QStringLiteral("paramgeral"), false));
}

QString dataCertificado(const QDateTime &modificado)
{
    return EDiv::partilhado().DtFormat(QVariant(modificado), QStringLiteral("yyyy_MM_dd")).toString();
}

QString nomeCertificado(const QString &caminho, const QDateTime &modificado)
{
    // The extension goes before the cut, so that the 85 characters are spent on the name itself;
    // the longest result is 85 + 1 + 10 + 4 = 100.
    const QString nome = Mervo::Tirar_Palavras_str(Mervo::Nome_do_Ficheiro_str(caminho), QStringLiteral(".pfx"),
                                                   QString());
    // The stored column holds 100 characters: the date and the extension always fit.
    return nome.left(85) + QStringLiteral("_") + dataCertificado(modificado) + QStringLiteral(".pfx");
}

QByteArray lerCertificado(const QString &caminho)
{
    QFile f(caminho);
    if (!f.exists())
        throw RuntimeError(ErroNumero::FicheiroNaoEncontrado,
                           QStringLiteral("O ficheiro do certificado não foi encontrado: ") + caminho);
    // Asked before opening, and a non-empty answer is itself the message raised.
    if (const QString recusa = FicheiroNormal::recusa(caminho, caminho); !recusa.isEmpty())
        throw RuntimeError(ErroNumero::ArgumentoInvalido, recusa);
    if (!f.open(QIODevice::ReadOnly))
        throw RuntimeError(ErroNumero::AcessoNegadoFicheiro,
                           QStringLiteral("Não foi possível ler o ficheiro do certificado: ") + caminho);
    QByteArray bytes = f.readAll();
    // readAll gives back whatever it managed to read and reports no failure by itself, so without
    // this test a partly read certificate would be returned as if whole.
    if (f.error() != QFileDevice::NoError)
        throw RuntimeError(ErroNumero::AcessoNegadoFicheiro,
                           QStringLiteral("Não foi possível ler o ficheiro do certificado: ") + caminho);
    return bytes;
}

} // namespace ParamGeral
