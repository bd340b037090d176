#include "xls/texto_formula.h"

#include "xls/bytes.h"
#include "xls/falha_xls.h"
#include "xls/texto_biff.h"

#include <algorithm>

namespace xls {

void TextoFormula::inicia(std::string_view d, bool biff8)
{
    m_biff8 = biff8;
    m_unidades.clear();
    m_bytes.clear();
    if (d.size() < (biff8 ? 3u : 2u))
        estrutura(Onde::Registo);
    m_faltam = u16(d.data());
    if (!biff8) {
        caracteres(d.substr(2));
        return;
    }
    const auto flags = std::uint8_t(d[2]);
    // Runs of formatting and phonetic text, when flagged, are counted before the characters
    // and kept after them; no cell shows them.
    const std::size_t inicio = 3 + ((flags & 8) ? 2 : 0) + ((flags & 4) ? 4 : 0);
    if (d.size() < inicio)
        estrutura(Onde::Registo);
    m_largos = (flags & 1) != 0;
    caracteres(d.substr(inicio));
}

void TextoFormula::continua(std::string_view d)
{
    if (!m_biff8) {
        caracteres(d);
        return;
    }
    if (d.empty())
        estrutura(Onde::Registo);
    m_largos = (d[0] & 1) != 0;
    caracteres(d.substr(1));
}

void TextoFormula::caracteres(std::string_view d)
{
    const std::size_t largura = m_biff8 && m_largos ? 2 : 1;
    const std::size_t k = std::min<std::size_t>(m_faltam, d.size() / largura);
    // A record ends on a whole character: what is cut in the middle of one is broken.
    if (k < m_faltam && d.size() % largura != 0)
        estrutura(Onde::Registo);
    if (m_biff8)
        acrescentaUnidades(d.data(), k, m_largos, m_unidades);
    else
        m_bytes.append(d.substr(0, k));
    m_faltam -= std::uint32_t(k);
}

std::string_view TextoFormula::texto(PaginaCodigo &pagina)
{
    m_texto.clear();
    if (m_biff8)
        utf16ParaUtf8(m_unidades, m_texto);
    else
        pagina.converte(m_bytes, m_texto);
    return m_texto;
}

} // namespace xls
