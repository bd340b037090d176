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

} // namespace PastasUtilizador
