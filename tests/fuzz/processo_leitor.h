#pragma once
// The .xls reading process runs under the program's own limits: those LeitorFolha takes when
// it is given none, as the program calls it. Under AddressSanitizer the process carries the
// sanitizer too, which reserves far more address space than the memory limit allows: there that
// one limit goes to the sanitizer instead, the same number of bytes as the most resident memory
// and the largest allocation (past it an allocation fails, as it would under the limit). A
// sanitizer report in the process ends it by a signal, which the caller sees as "terminou sem
// resposta".
#include "movements/leitor_folha.h"

#include <QByteArray>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define ZELVANI_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELVANI_FUZZ_ASAN 1
#endif
#endif

namespace fuzz {

inline LimitesLeitorXls limitesProcesso()
{
    LimitesLeitorXls l;
#ifdef ZELVANI_FUZZ_ASAN
    static const bool preparado = [memoria = l.memoria] {
        const QByteArray mb = QByteArray::number(memoria >> 20);
        // Read by the process at its start; this process read its own long before.
        ::setenv("ASAN_OPTIONS",
                 ("abort_on_error=1:detect_leaks=0:allocator_may_return_null=1:handle_abort=0:max_allocation_size_mb="
                  + mb + ":soft_rss_limit_mb=" + mb)
                     .constData(),
                 1);
        ::setenv("UBSAN_OPTIONS", "abort_on_error=1:print_stacktrace=1", 1);
        return true;
    }();
    (void)preparado;
    l.memoria = quint64(1) << 62;
#endif
    return l;
}

// The reading process ended by a signal (or said nothing at all).
inline bool processoMorreu(const QString &erro)
{
    return erro.contains(QStringLiteral("terminou sem resposta"));
}

} // namespace fuzz
