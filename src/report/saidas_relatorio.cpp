/*
 * Keeps the installed output roads in one function-local static, created empty on first use and
 * replaced as a whole.
 */
#include "report/saidas_relatorio.h"

namespace {
SaidasRelatorio &instaladas()
{
    static SaidasRelatorio s;
    return s;
}
} // namespace

const SaidasRelatorio &SaidasRelatorio::actuais()
{
    return instaladas();
}

SaidasRelatorio SaidasRelatorio::instalar(SaidasRelatorio saidas)
{
    SaidasRelatorio antes = std::move(instaladas());
    instaladas() = std::move(saidas);
    return antes;
}
