/*
 * Restarts the process once so that glibc's malloc, which reads its tunables at startup, uses huge
 * pages; the marker variable prevents a second restart.
 */
#include "util/paginas_grandes.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr const char *Marca = "ZELVANI_ALOCADOR_PAGINAS_GRANDES";
constexpr const char *Afinacoes = "GLIBC_TUNABLES";

// "always" needs no asking and "never" gives nothing.
bool soAQuemPede()
{
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modos;
    std::getline(f, modos);
    return modos.find("[madvise]") != std::string::npos;
}

} // namespace

void PaginasGrandes::pedeAoAlocador(char **argv)
{
    if (std::getenv(Marca)) {
        // Cleared so that child processes do not inherit them.
        unsetenv(Afinacoes);
        unsetenv(Marca);
        return;
    }
    if (std::getenv(Afinacoes) || !soAQuemPede())
        return;
    setenv(Afinacoes, "glibc.malloc.hugetlb=1", 1);
    setenv(Marca, "1", 1);
    execv("/proc/self/exe", argv);
    // Reached only when execv fails; the program then carries on without the setting.
    unsetenv(Afinacoes);
    unsetenv(Marca);
}
