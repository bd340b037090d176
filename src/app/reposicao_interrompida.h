#pragma once
// What a whole restore killed half-way (a crash, a power cut, the window ended by hand) may have
// left on the server, and its mending at the next administrator's login. The restore itself
// never leaves the company closed (its swap is one transaction), but older versions closed it to
// connections for the swap, and any version leaves the half-made "<company>_reposicao" behind.
// A running restore holds a session lock of its own on the server's postgres, so that nothing
// it is still making is taken for a leftover; the lock goes with its session, however it ends.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace ReposicaoInterrompida {

// The half-made database of a whole restore of `empresa` (the company database's name).
QString nomeReposicao(const QString &empresa);

// Taken on `servidor` (the server's postgres) by a whole restore of `empresa` before it makes
// anything, held until that connection closes. False when another session holds it.
bool toma(const QSqlDatabase &servidor, const QString &empresa);
// Why a restore did not take it: the sentence naming who holds it.
QString emCurso(const QSqlDatabase &servidor, const QString &empresa);

// On `servidor` (the server's postgres), by a login that may change the company database:
// `empresa` opened again when closed to connections, and its half-made restore dropped, unless a
// whole restore of it is under way. One Portuguese sentence per thing done or found and not
// mended; empty when there was nothing, or when the login may not change the company.
QStringList repara(const QSqlDatabase &servidor, const QString &empresa);

} // namespace ReposicaoInterrompida
