#pragma once
// What earlier releases of the program made in a company database and this one no longer makes,
// read from the history of app/sql and of the pass: functions, by the signature pg_dump lists
// them under (their input types as format_type writes them: "character varying" for varchar),
// and triggers on the program's tables.
// The schema pass drops them (the triggers go with every trigger it does not make); a whole copy
// made under an earlier release lists them, and its restore accepts them, as the restored
// structure is this program's own and no code of the copy is ever run. A function or trigger the
// program stops making joins this list (docs/desenvolvimento.md, "Versions").

#include <QString>

#include <span>

namespace CodigoAnterior {

struct Funcao {
    const char *nome;
    const char *argumentos; // "text, json", as pg_dump's list writes them
};

struct Gatilho {
    const char *tabela; // its table, as the server names it
    const char *nome;
};

// In the company's schema.
std::span<const Funcao> funcoes();
std::span<const Gatilho> gatilhos();

// "nome(argumentos)", as pg_dump's list names the function and DROP FUNCTION takes it.
QString assinatura(const Funcao &f);

} // namespace CodigoAnterior
