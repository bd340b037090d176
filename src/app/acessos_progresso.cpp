/*
 * Keeps one static pointer to the current progress display, which instalar() swaps and actual()
 * reads, falling back to a do-nothing object so that callers need no null test.
 */
#include "app/acessos_progresso.h"

#include <utility>

namespace {

class Silencioso final : public ProgressoInventario {
public:
    void inicia(int, int) override {}
    void passo(int, const QString &) override {}
    void limpaLegenda() override {}
    void termina() override {}
};

ProgressoInventario *&instalado()
{
    static ProgressoInventario *p = nullptr;
    return p;
}

} // namespace

ProgressoInventario &ProgressoInventario::actual()
{
    static Silencioso silencioso;
    ProgressoInventario *p = instalado();
    return p ? *p : silencioso;
}

// The returned pointer lets a caller reinstall the earlier one.
ProgressoInventario *ProgressoInventario::instalar(ProgressoInventario *p) { return std::exchange(instalado(), p); }
