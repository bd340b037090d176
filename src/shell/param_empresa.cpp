/*
 * Refreshes the shared company data with the name, tax number and e-mail transport settings of the
 * parameters row with the lowest numregisto. A closed connection, a failed query or an empty table
 * leaves that data as it was.
 */
#include "shell/param_empresa.h"

#include "util/ediv.h"
#include "util/empresa.h"
#include "util/ponteiro.h"
#include "util/transaccao.h"

#include <QSqlQuery>

#include <limits>

namespace {

// A smallint column as a 16-bit integer; nothing for Null or a value that is not one.
std::optional<qint16> inteiro16(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    // The range is tested on the wider int before the cast: 70000 gives nothing, where a direct
    // cast would wrap it to 4464.
    bool ok = false;
    const int n = v.toString().toInt(&ok);
    if (!ok || n < std::numeric_limits<qint16>::min() || n > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(n);
}

} // namespace

void Carrega_ParamEmpresa(const Ligacao &conn)
{
    const Ponteiro::Ocupado ampulheta;
    if (!conn.aberta())
        return;
    const QSqlDatabase db = conn.bd();
    QSqlQuery q(db);
    if (!executaIsolado(q, db,
                        FragmentoSql(QStringLiteral(
                            "SELECT empresa_designacao, empresa_contribuinte, email_ssl, email_port "
                            "FROM paramgeral ORDER BY numregisto LIMIT 1"))) ||
        !q.next())
        return;

    // Each column is copied on its own, so a Null one keeps the value already held.
    DadosEmpresa &d = DadosEmpresa::actual();
    if (!q.isNull(0))
        d.EmpresaNome = q.value(0).toString();
    if (!q.isNull(1))
        d.EmpresaContribuinte = q.value(1).toString();
    if (const auto ssl = inteiro16(q.value(2)))
        d.EmailSSL = EDiv::IntToBool(*ssl);
    if (const auto porta = inteiro16(q.value(3)))
        d.EmailPorta = *porta;
}
