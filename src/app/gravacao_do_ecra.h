#pragma once
// A writer screen's save of its one record as the user meets it, the same on each of them: the
// hourglass with the input held while it runs (EsperaVisivel); a stale save (RegistoAlterado,
// RegistoApagado) told with the master screens' sentence and its one button, then the record as
// now stored shown; a wait past the lock kit's bound or a deadlock (EsperaExcedida) told naming
// who held it, what the user entered kept for a later save; any other failure told by the
// screen's own report. A failed save wrote nothing. The busy pointer is gone before any message.

#include "util/runtime_error.h"

#include <functional>

struct GravacaoDoEcra {
    // What the screen shows of the save under way (a progress bar), put away before any message.
    std::function<void()> arruma = {};
    // After a stale save's refusal: the record as now stored.
    std::function<void()> mostraGuardado = {};
    // Any other failure, in Portuguese.
    std::function<void(const ErrorInfo &)> relataErro = {};

    // Runs `grava` so; true when it went through.
    bool executa(const std::function<void()> &grava) const;
};
