#pragma once
// A whole restore's archive into a new database, as data only (completa/leitura_script.h).

#include "completa/empresa_completa.h"

namespace EmpresaCompleta {

// The archive's rows restored into `destino` (an empty database made for it, owned as the live
// one): the structure made there by the program's schema pass, the archive refused (before any
// row) when its list of contents carries code the program's own schema does not have or rows of
// a table the program does not know, then its rows read from pg_restore's data-only script and
// loaded by the owner role over several connections at once, the indexes made the same way
// (each step committed: until the caller renames it into place the database is nobody's, and a
// failure is the caller's to drop). No statement text of the archive reaches the
// server. Fails when the dump is damaged: pg_restore is stopped before the dump's last block
// reaches it.
Resultado restaura(const EstadoLogin &login, const QString &pasta, const ArquivoCopia &copia, const QString &destino);

} // namespace EmpresaCompleta
