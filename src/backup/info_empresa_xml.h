#pragma once
// The control file "OSTRELEXInfo.xml" of a table-level copy: one row with the database's code
// and the company's name, in the rowset XML that the copy has always carried, so that a restore
// can show and compare the company an archive comes from.

#include <QString>

#include <optional>

namespace InfoEmpresaXML {

inline const QString NomeFicheiro = QStringLiteral("OSTRELEXInfo.xml");

struct Empresa {
    QString codigo;
    QString nome;
};

// Writes the file from the values (no query involved). False when it cannot be written.
bool escreve(const QString &caminho, const Empresa &e);

enum class Leitura { Lida, SemLinhas, Invalida };
// The first row's "codigo" and "Nome" (names compared without regard to case, prefixes free);
// a missing attribute reads "". A file declaring a DTD is Invalida, read no further.
Leitura le(const QString &caminho, Empresa &e);

} // namespace InfoEmpresaXML
