#pragma once
// The control file "OSTRELEXInfo.xml" of a table-level copy: one row with the database's code
// and the company's name, in the rowset XML that the copy has always carried, so that a restore
// can show and compare the company an archive comes from.

#include <QString>

#include <optional>

namespace InfoEmpresaXML {

inline const QString NomeFicheiro = QStringLiteral("OSTRELEXInfo.xml");
// The file is a few hundred bytes; what an archive may hold under its name.
inline constexpr qint64 TamanhoMaximo = 1 << 20;

struct Empresa {
    QString codigo;
    QString nome;
};

// Writes the file from the values (no query involved). False when it cannot be written.
bool escreve(const QString &caminho, const Empresa &e);

enum class Leitura { Lida, SemLinhas, Invalida };
// The lengths the file's two values can have: a database's name and the company's designation.
inline constexpr int CaracteresCodigo = 128;
inline constexpr int CaracteresNome = 100;
// The first row's "codigo" and "Nome" (names compared without regard to case, prefixes free);
// a missing attribute reads "". A file that declares a DTD or goes past what the file ever holds
// (two values no longer than above, the format's nesting) is Invalida, read no further, with
// `motivo` saying why and naming the file.
Leitura le(const QString &caminho, Empresa &e, QString *motivo = nullptr);

} // namespace InfoEmpresaXML
