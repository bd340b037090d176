#pragma once
// The private folder of one run and the copy of a finished archive to its destination.

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace PastaExecucao {

// A new private folder under $TEMP when it is set, else the system's temporary folder; removed
// with the object. Invalid when it cannot be made, `porque` (when given) then saying why as
// causaFalha does. The folders there of runs whose process is gone are removed first.
std::unique_ptr<QTemporaryDir> nova(QString *porque = nullptr);
// The same removal of dead runs' folders, at the program's start: a killed run's password file
// does not wait there for the next copy. The number removed.
int removeAbandonadas();

// "não foi possível gravar na pasta de trabalho "<pasta>" (<cause>)", the cause from `erroSistema`
// and the storage's state: to follow "... não foi feita porque".
QString causaFalha(const QString &pasta, int erroSistema);

// Copies `origem` to `destino` + ".part", checks its size, then renames it over `destino`, so
// that an older archive there is only ever replaced by a complete one. "" on success, else why.
QString copiaCompleta(const QString &origem, const QString &destino);

} // namespace PastaExecucao
