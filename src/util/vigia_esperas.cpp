/*
 * Keeps one process-wide pointer to the current watcher and forwards the query kit's notices to
 * it.
 */
#include "util/vigia_esperas.h"

#include <atomic>

namespace {

// Atomic, since notices may come from whatever thread; each call loads it once, so the check and
// the use see the same pointer.
std::atomic<VigiaEsperas *> instalado{nullptr};

} // namespace

VigiaEsperas *VigiaEsperas::actual() { return instalado.load(); }

VigiaEsperas *VigiaEsperas::instalar(VigiaEsperas *v) { return instalado.exchange(v); }

void avisaAntesDoComando(QSqlDriver *driver)
{
    if (VigiaEsperas *v = VigiaEsperas::actual())
        v->antesDoComando(driver);
}

void avisaFalhaDoComando(const QSqlDriver *driver, const QSqlError &erro, const QString &sql)
{
    if (VigiaEsperas *v = VigiaEsperas::actual())
        v->falhou(driver, erro, sql);
}

bool esperaFaladaPeloVigia(qint32 numero)
{
    VigiaEsperas *v = VigiaEsperas::actual();
    return v && v->falaPor(numero);
}
