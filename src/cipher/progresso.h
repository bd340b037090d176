#pragma once
// The `Progress` notification of the byte operations: about one event per percent, the first
// unit always 0, and 100 at the end. Work is done in runs between the units at which an event
// may fall, so a caller with no subscriber pays nothing per block.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace cifra {

using AvisoProgresso = std::function<void(std::int32_t Percent)>;

class Progresso {
public:
    Progresso(const AvisoProgresso &aviso, std::size_t total) : m_aviso(aviso), m_total(total) {}

    // The offset of the last unit (of size `passo`, from `inicio`) to process before the next
    // check: the first whole unit at or past the threshold, or the last unit of the total.
    std::size_t proximaParagem(std::size_t inicio, std::size_t passo) const;
    // The check after the unit at offset `o`.
    void depoisDe(std::size_t o);
    // 100 when the last value raised was not 100.
    void concluir();

private:
    const AvisoProgresso &m_aviso;
    std::size_t m_total;
    double m_limiar = 0;
    std::int32_t m_ultimo = 0;
};

} // namespace cifra
