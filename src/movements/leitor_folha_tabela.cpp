/*
 * Stores a sheet's cells compactly as they are read and looks their text up by row and column
 * afterwards. Cells gather in one open row; a change of row number closes it, and its content
 * becomes a number shared by equal rows. Index 0 of the text list holds the empty string, so 0
 * means no text throughout. conclui must run after the last cell and before texto, whose binary
 * search needs ascending rows.
 */
#include "movements/leitor_folha_tabela.h"

#include <algorithm>

namespace {

std::size_t hashConteudo(const std::array<quint32, TabelaFolha::Colunas> &c)
{
    std::size_t h = 1469598103934665603ull;
    for (const quint32 v : c) {
        h ^= v;
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

TabelaFolha::Id TabelaFolha::novoTexto(QString texto)
{
    if (texto.isEmpty())
        return 0;
    m_textos.push_back(std::move(texto));
    return Id(m_textos.size() - 1);
}

TabelaFolha::Id TabelaFolha::textoUnico(const QString &texto)
{
    if (texto.isEmpty())
        return 0;
    const auto i = m_unicos.constFind(texto);
    if (i != m_unicos.cend())
        return i.value();
    const Id id = novoTexto(texto);
    m_unicos.insert(texto, id);
    return id;
}

TabelaFolha::Id TabelaFolha::reservaTexto()
{
    // Each call takes a new place, so the number stays distinct while its text is still empty.
    m_textos.emplace_back();
    return Id(m_textos.size() - 1);
}

void TabelaFolha::defineTexto(Id id, QString texto)
{
    m_textos[id] = std::move(texto);
}

void TabelaFolha::celula(int linha, int coluna, Id texto)
{
    if (linha != m_linhaActual) {
        fechaLinha();
        m_linhaActual = linha;
    }
    marcaLinha(linha);
    m_actual[std::size_t(coluna - 1)] = texto;
    m_actualComCelulas = true;
}

TabelaFolha::Id TabelaFolha::conteudoUnico(const Conteudo &c)
{
    const std::size_t h = hashConteudo(c);
    const auto [de, ate] = m_indiceConteudos.equal_range(h);
    // Different contents may share a hash, so only a full comparison decides that a number is
    // reused.
    for (auto i = de; i != ate; ++i)
        if (m_conteudos[i->second] == c)
            return i->second;
    m_conteudos.push_back(c);
    const Id id = Id(m_conteudos.size() - 1);
    m_indiceConteudos.emplace(h, id);
    return id;
}

void TabelaFolha::fechaLinha()
{
    if (!m_actualComCelulas)
        return;
    // Rows arriving as 5, 7, 5 clear the flag at the second 5, which leaves two pieces for conclui
    // to join.
    if (!m_linhas.empty() && m_linhas.back().first >= m_linhaActual)
        m_ordenadas = false;
    m_linhas.emplace_back(m_linhaActual, conteudoUnico(m_actual));
    m_actual.fill(0);
    m_actualComCelulas = false;
}

void TabelaFolha::conclui()
{
    fechaLinha();
    m_linhaActual = 0;
    if (!m_ordenadas) {
        // Pieces of one row met apart are joined, later cells over earlier ones.
        std::stable_sort(m_linhas.begin(), m_linhas.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<std::pair<int, Id>> juntas;
        for (std::size_t i = 0; i < m_linhas.size();) {
            std::size_t j = i + 1;
            if (j < m_linhas.size() && m_linhas[j].first == m_linhas[i].first) {
                // A copy, since conteudoUnico may grow m_conteudos and move its elements.
                Conteudo c = m_conteudos[m_linhas[i].second];
                for (; j < m_linhas.size() && m_linhas[j].first == m_linhas[i].first; ++j) {
                    const Conteudo &outro = m_conteudos[m_linhas[j].second];
                    // Zeros leave the earlier cell standing: {3, 4} followed by {7, 0} gives {7,
                    // 4}.
                    for (std::size_t k = 0; k < c.size(); ++k)
                        if (outro[k])
                            c[k] = outro[k];
                }
                juntas.emplace_back(m_linhas[i].first, conteudoUnico(c));
            } else {
                juntas.push_back(m_linhas[i]);
            }
            i = j;
        }
        m_linhas = std::move(juntas);
        m_ordenadas = true;
    }
    m_linhas.shrink_to_fit();
    // Released only after the joining above, which still looks contents up through conteudoUnico.
    m_indiceConteudos = {};
    m_unicos = {};
}

QString TabelaFolha::texto(int linha, int coluna) const
{
    if (coluna < 1 || coluna > Colunas)
        return QString();
    const auto i = std::lower_bound(m_linhas.cbegin(), m_linhas.cend(), linha,
                                    [](const auto &l, int n) { return l.first < n; });
    if (i == m_linhas.cend() || i->first != linha)
        return QString();
    return m_textos[m_conteudos[i->second][std::size_t(coluna - 1)]];
}
