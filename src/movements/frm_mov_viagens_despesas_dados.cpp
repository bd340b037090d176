/*
 * Reads one insurer's factors with a single query, keeping a Null column apart from a zero.
 */
#include "movements/frm_mov_viagens_despesas_dados.h"

#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QSqlRecord>
#include <QVariant>

// An insurer without a row gives an empty result; one whose columns are Null gives a struct with
// empty members.
std::optional<FactoresSeguro> LeFactoresSeguro(const QSqlDatabase &db, const QString &seguradora)
{
    // Trailing blanks never matched anything but the bare code.
    const std::optional<QSqlRecord> r = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT factor_dias, factor_valor FROM tabseguradoras WHERE seguradora = ? "
                                        "ORDER BY numregisto LIMIT 1"),
                         {EDiv::RTrimBrancos(seguradora)}));
    if (!r)
        return std::nullopt;
    FactoresSeguro f;
    if (!r->isNull(0))
        f.Factor_Dias = r->value(0).toInt();
    if (!r->isNull(1)) {
        // Read as text to keep the amount exact. Unreadable text raises an error instead of
        // passing for Null.
        f.Factor_Valor = Moeda::deTextoExacto(r->value(1).toString());
        if (!f.Factor_Valor)
            throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Factor_Valor ilegível: ") + r->value(1).toString());
    }
    return f;
}
