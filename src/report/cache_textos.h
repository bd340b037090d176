#pragma once
// A bounded store of values per text, looked up by view so a hit costs no copy. Two
// generations: when the young one fills up it becomes the old one and the older is dropped; a
// text found in the old one moves back to the young. Texts a report uses on every page stay,
// texts used once (card numbers, long motives) pass through.

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <unordered_map>

namespace relatorio {

template <typename V>
class CacheTextos {
public:
    explicit CacheTextos(size_t porGeracao) : m_porGeracao(porGeracao) {}

    // The value kept for `texto`, or null.
    V *procura(QStringView texto)
    {
        if (const auto it = m_nova.find(texto); it != m_nova.end())
            return &it->second;
        const auto it = m_velha.find(texto);
        if (it == m_velha.end())
            return nullptr;
        auto no = m_velha.extract(it);
        abreEspaco();
        return &m_nova.insert(std::move(no)).position->second;
    }

    V &insere(QString texto, V valor)
    {
        abreEspaco();
        return m_nova.insert_or_assign(std::move(texto), std::move(valor)).first->second;
    }

private:
    // Not noexcept on purpose: the map then keeps each text's hash beside it and walks its
    // buckets comparing numbers, not strings.
    struct Hash {
        using is_transparent = void;
        size_t operator()(QStringView s) const { return qHash(s); }
    };
    struct Igual {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };
    using Mapa = std::unordered_map<QString, V, Hash, Igual>;

    void abreEspaco()
    {
        if (m_nova.size() < m_porGeracao)
            return;
        m_velha = std::move(m_nova);
        m_nova = Mapa();
        m_nova.reserve(m_porGeracao);
    }

    size_t m_porGeracao;
    Mapa m_nova;
    Mapa m_velha;
};

} // namespace relatorio
