#pragma once
// The folders the program proposes for what the user keeps (exported files, backups), and the
// check that a file can be written in a folder before anything is written there.

#include <QString>

namespace PastasUtilizador {

// The user's documents folder, made when missing; the home folder when it cannot be made.
QString documentos();

// Where backups are proposed: a folder of their own under the documents folder, made when
// missing; the documents folder when it cannot be made.
QString copiasSeguranca();

// "" when a new file can be written in `pasta`; otherwise a message for the user that names the
// folder and says why not.
QString porQueNaoGrava(const QString &pasta);

// Why a write into `caminho` (a file, or the folder it was to be made in) failed, as the end of a
// Portuguese sentence ("o disco está cheio"): from `erroSistema` (the errno of the failed call, 0
// when lost) and, where that says nothing, from the free space and state of the storage holding
// it. Never the system's English text.
QString causaFalhaEscrita(const QString &caminho, int erroSistema);

// The storage's own state as such a cause ("o disco está cheio", "o disco só permite leitura"),
// or "" when the storage holding `caminho` looks writable: for writers that report no errno.
QString causaDoDisco(const QString &caminho);

// "Não foi possível gravar o ficheiro "<caminho>": <cause>." for a failed write of that file.
QString falhaEscrita(const QString &caminho, int erroSistema);

} // namespace PastasUtilizador
