#pragma once
// A save, delete or import that may wait for a colleague (up to the lock kit's bound), shown for
// what it is: the hourglass from its first moment and the program's input held until it ends.
// The clicks and keys made meanwhile queue up behind the blocked call and are dropped, so that
// none lands on another record once the wait is over: read at once when the work is done, read
// by the event loop's next passes when it failed (its handler tells the failure first). A modal
// window opened inside the wait or after it (a question, the refusal's message) still takes its
// own input.

#include "util/ponteiro.h"

#include <memory>

class EsperaVisivel {
public:
    EsperaVisivel();
    ~EsperaVisivel();
    EsperaVisivel(const EsperaVisivel &) = delete;
    EsperaVisivel &operator=(const EsperaVisivel &) = delete;

private:
    class Retencao;
    int m_falhasAntes;
    Ponteiro::Ocupado m_ampulheta;
    std::unique_ptr<Retencao> m_retencao;
};
