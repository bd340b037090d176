/*
 * Turns byte offsets into progress percentages. The caller processes units up to the stop given by
 * proximaParagem, calls depoisDe with that offset and repeats. It ends with concluir.
 */
#include "cipher/progresso.h"

#include <algorithm>
#include <cmath>

namespace cifra {

std::size_t Progresso::proximaParagem(std::size_t inicio, std::size_t passo) const
{
    // m_total must be at least passo, or this subtraction wraps.
    const std::size_t ultimo = m_total - passo;
    if (!m_aviso)
        return ultimo;
    const auto limiar = static_cast<std::size_t>(m_limiar);
    const std::size_t primeiro = (limiar + passo - 1) / passo * passo;
    return std::min(std::max(primeiro, inicio), ultimo);
}

void Progresso::depoisDe(std::size_t o)
{
    if (!m_aviso || static_cast<double>(o) < m_limiar)
        return;
    const double total = static_cast<double>(m_total);
    const auto percentagem = static_cast<std::int32_t>(std::floor(static_cast<double>(o) / total * 100.0));
    // Halves to even: the default rounding mode.
    m_limiar = std::nearbyint((percentagem + 1) / 100.0 * total + 1);
    m_ultimo = percentagem;
    m_aviso(percentagem);
}

void Progresso::concluir()
{
    if (m_aviso && m_ultimo != 100) {
        m_ultimo = 100;
        m_aviso(100);
    }
}

} // namespace cifra
