#pragma once
// The .xls reading process under the fuzz build carries the sanitizers too, which reserve far
// more address space than the reading limit allows: the targets lift that limit and bound the
// process's memory through the sanitizer instead, and a sanitizer report in it ends it by a
// signal, which the caller sees as "terminou sem resposta".
#include "movements/leitor_folha.h"

#include <cstdlib>

namespace fuzz {

inline LimitesLeitorXls limitesProcesso()
{
    static const bool preparado = [] {
        // Read by the process at its start; this process read its own long before.
        ::setenv("ASAN_OPTIONS",
                 "abort_on_error=1:detect_leaks=0:allocator_may_return_null=1:max_allocation_size_mb=512:"
                 "soft_rss_limit_mb=1024:handle_abort=0",
                 1);
        ::setenv("UBSAN_OPTIONS", "abort_on_error=1:print_stacktrace=1", 1);
        return true;
    }();
    (void)preparado;
    LimitesLeitorXls l;
    l.memoria = quint64(1) << 62;
    l.cpuSegundos = 5;
    l.esperaMs = 20000;
    return l;
}

// The reading process ended by a signal (or said nothing at all).
inline bool processoMorreu(const QString &erro)
{
    return erro.contains(QStringLiteral("terminou sem resposta"));
}

} // namespace fuzz
