#pragma once
// The private folders of backup and restore runs carry their owner: the process number and the
// moment that process started. A run that ends any ordinary way removes its folder; one killed
// half-way cannot, so each new run first removes the folders whose owner is gone.

#include <QString>

namespace PastasAbandonadas {

// The QTemporaryDir template of a new run folder of this process under `base`.
QString modelo(const QString &base);

// Removes the run folders under `base` that belong to this login and to a process no longer
// running; the number removed.
int remove(const QString &base);

// True while the process `pid` that started at `inicio` (clock ticks after boot) runs.
bool processoVivo(qint64 pid, qint64 inicio);
// When this process started, in clock ticks after boot; -1 when unknown.
qint64 inicioDoProcesso(qint64 pid);

} // namespace PastasAbandonadas
