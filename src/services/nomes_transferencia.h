#pragma once
// Table and column names read from a transfer file reach SQL only when the schema catalogue
// knows them, and then in its canonical spelling. A name it does not know is refused before
// any statement runs.

#include "util/esquema.h"

#include <QStringView>

namespace NomesTransferencia {

// The catalogue's table of that name (compared without regard to case); RuntimeError when the
// catalogue does not know it.
const TabelaEsquema &tabela(QStringView nome);
// The column of that name of `tabela` (compared without regard to case); RuntimeError when the
// table has no such column.
const ColunaEsquema &coluna(const TabelaEsquema &tabela, QStringView nome);

} // namespace NomesTransferencia
