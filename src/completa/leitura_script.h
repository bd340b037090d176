#pragma once
// A whole-company archive is taken as data only. Whatever statement text a dump holds (a
// table's definition, a function, a trigger, even the text pg_restore would send before a
// table's rows) was written by whoever made the archive, so none of it reaches the server: the
// restored database gets its structure from the program's own schema pass, and the archive's
// rows are read from pg_restore's script output and loaded by the program's own COPY, into
// tables and columns the catalogue knows (completa/carga_script.h). Before that, the archive's
// list of contents, read here, is held against the program's own: code the program does not
// define is named and the archive refused.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>


#include "transferencia/transferencia_dados.h"

namespace CopiaSoDados {

// One line of pg_restore --list: its kind ("FUNCTION", "TABLE DATA"), schema ("-" for none),
// name ("evil()", "tabagencias evil_trg") and owner.
struct EntradaToc {
    QString tipo, esquema, nome, dono;
};
QList<EntradaToc> leToc(const QByteArray &lista);

// The refusal of an archive carrying code (functions, triggers, constraints, defaults, views,
// rules, extensions, operators, casts, policies, ...) that `proprio`, the program's own
// schema's list, does not have and that no earlier release made (app/codigo_anterior.h); ""
// when it carries none.
QString codigoEstranho(const QList<EntradaToc> &copia, const QList<EntradaToc> &proprio);
// The refusal of an archive holding rows of a table the catalogue does not know; "" when none.
QString tabelasEstranhas(const QList<EntradaToc> &copia);
// The catalogue's names of the tables whose rows the archive holds.
QStringList tabelasComDados(const QList<EntradaToc> &copia);

// The text columns an archive's tables hold wider than the catalogue makes them (as a table
// restore widens them), read from pg_restore's script of its definitions, never run: per
// table (the catalogue's name), the widening the program's own structure step makes.
QHash<QString, TransferenciaDados::MudancaEstrutura> alargamentos(const QByteArray &definicoes);

// An identifier as pg_dump writes it: plain, or in double quotes.
QString identificador(QStringView texto);

} // namespace CopiaSoDados
