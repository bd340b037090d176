#include "report/enderecos_email_dados.h"

#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"

namespace {

const QString Uniao = QStringLiteral(
    "SELECT tabpassageiros.numregisto, tabpassageiros.designacao AS entidade, tabpassageiros.email AS email "
    "FROM tabpassageiros WHERE tabpassageiros.email <> '' "
    "UNION ALL "
    "SELECT tabagencias.numregisto, tabagencias.designacao AS entidade, tabagencias.email AS email "
    "FROM tabagencias WHERE tabagencias.email <> ''");

} // namespace

QList<EnderecosEmailDados::Endereco> EnderecosEmailDados::ler(const QSqlDatabase &db, QString &erro)
{
    erro.clear();
    // The view temp_emails, which other programs read, is the schema pass's: logins of the
    // program make no objects. The list reads the same union itself.
    QList<Endereco> r;
    try {
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral("SELECT DISTINCT entidade, email FROM (") + Uniao
                             + QStringLiteral(") AS t ORDER BY entidade, email")));
        while (Consulta::proxima(q))
            r.append(Endereco{q.value(0).toString(), q.value(1).toString()});
    } catch (const RuntimeError &e) {
        if (e.number() == ErroNumero::BloqueioIndisponivel)
            throw;
        erro = e.info().description;
    }
    return r;
}
