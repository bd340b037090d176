#include "util/ligacoes_ao_sair.h"

#include <QCoreApplication>
#include <QSqlDatabase>

#include <mutex>

namespace {

void fechaRegistadas()
{
    // A name whose handles are all gone takes its driver with it; a handle still held (a
    // connection another thread uses) keeps it, and Qt says so.
    for (const QString &nome : QSqlDatabase::connectionNames())
        QSqlDatabase::removeDatabase(nome);
}

} // namespace

void FechaLigacoesAoSair()
{
    static std::once_flag registada;
    std::call_once(registada, [] { qAddPostRoutine(fechaRegistadas); });
}
