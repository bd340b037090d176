#pragma once
// The movement types of the other products' table TabTipoMov, read row by row.

#include "util/fragmento_sql.h"

#include <QString>

#include <functional>

struct TipoMovimento {
    // Plain texts; Null and a column the table lacks give "".
    QString codigo, descricao, modulo, afectaCli, afectaFor, afectaStk, afectaCaixa, afectaBan;
};

namespace TiposMovimentoDados {

// `SELECT * FROM TabTipoMov WHERE Numregisto > 0` + filtro + ordem on `LigacaoGeral`, handing
// each row to `linha` as it is read. A failing read raises RuntimeError once the rows read so
// far have been handed over; it is never retried.
void le(const FragmentoSql &filtro, const FragmentoSql &ordem, const std::function<void(const TipoMovimento &)> &linha);

} // namespace TiposMovimentoDados
