#pragma once
// The whole company database as one archive: a pg_dump in custom format beside a one-line
// description, and its restore into a new database that takes the live one's name by rename
// only once it is complete. The server tools run as child processes with an argument list;
// the password reaches them through a password file in the run's own folder.

#include "util/sessao.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace EmpresaCompleta {

inline const QString NomeDbReport = QStringLiteral("DbReport.txt");

struct Resultado {
    bool ok = false;
    QString erro; // the tool's error output, or why
};

// Runs a server tool (pg_dump, pg_restore) against `login`'s server, waiting in a local event
// loop. `pasta` receives the password file.
Resultado corre(const QString &programa, const QStringList &argumentos, const EstadoLogin &login, const QString &pasta);

// The database name on the server (`BaseDadosActual` lower-cased).
QString nomeBd(const EstadoLogin &login);

// "DbReport.txt": database + "'" + company + seven "'", CR LF, in Windows-1252.
bool escreveDbReport(const QString &caminho, const QString &baseDados, const QString &empresa);
struct DbReport {
    QString baseDados, empresa, terceiro;
};
// The first line read back: database before the first "'", company up to a final run of seven
// "'" (else up to the next "'"); three "" when there is no file.
DbReport leDbReport(const QString &caminho);

// pg_dump of the company database into `ficheiro` (custom format, uncompressed).
Resultado exporta(const EstadoLogin &login, const QString &pasta, const QString &ficheiro);
// pg_restore --list of a dump: proves it can be read.
Resultado verifica(const EstadoLogin &login, const QString &pasta, const QString &ficheiro);
// The dump into `destino` (an empty database made for it), in one transaction, stopping at
// the first error, every object owned by `dono` (the live database's owner).
Resultado restaura(const EstadoLogin &login, const QString &pasta, const QString &ficheiro, const QString &destino,
                   const QString &dono);

// True when the file starts as a custom-format dump does.
bool cabecalhoDump(const QString &ficheiro);

} // namespace EmpresaCompleta
