#include "report/formas_texto.h"

#include "report/medidor_texto.h"

#include <QTextLayout>

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace relatorio {

namespace {

struct HashTexto {
    using is_transparent = void;
    size_t operator()(QStringView s) const noexcept { return qHash(s); }
};
struct IgualTexto {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
};

// Bounds what one font keeps; past it the font starts afresh.
constexpr size_t MaxTextosPorFonte = 20000;

FormasTexto::Forma molda(const QFont &fonte, const QString &texto)
{
    QTextLayout layout(texto, fonte);
    QTextOption opcao;
    opcao.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(opcao);
    layout.beginLayout();
    QTextLine linha = layout.createLine();
    if (linha.isValid()) {
        linha.setLineWidth(1e9);
        linha.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    FormasTexto::Forma f;
    if (linha.isValid()) {
        f.ascendente = linha.ascent();
        f.corridas = linha.glyphRuns();
    }
    return f;
}

} // namespace

struct FormasTexto::PorFonte {
    explicit PorFonte(const Fonte &f) : fonte(fonteQt(f)) {}
    QFont fonte;
    // A text seen once has no shape yet.
    std::unordered_map<QString, std::optional<Forma>, HashTexto, IgualTexto> formas;
};

FormasTexto &FormasTexto::partilhadas()
{
    static FormasTexto formas;
    return formas;
}

FormasTexto::FormasTexto() = default;
FormasTexto::~FormasTexto() = default;

FormasTexto::PorFonte &FormasTexto::porFonte(const Fonte &fonte)
{
    if (m_ultima && m_ultimaFonte == fonte)
        return *m_ultima;
    auto it = std::find_if(m_fontes.begin(), m_fontes.end(), [&](const auto &p) { return p.first == fonte; });
    if (it == m_fontes.end()) {
        m_fontes.emplace_back(fonte, std::make_unique<PorFonte>(fonte));
        it = std::prev(m_fontes.end());
    }
    m_ultimaFonte = fonte;
    m_ultima = it->second.get();
    return *m_ultima;
}

std::optional<FormasTexto::Forma> FormasTexto::forma(const Fonte &fonte, const QString &texto)
{
    const std::lock_guard guarda(m_mutex);
    PorFonte &pf = porFonte(fonte);
    const auto it = pf.formas.find(QStringView(texto));
    if (it == pf.formas.end()) {
        if (pf.formas.size() >= MaxTextosPorFonte)
            pf.formas.clear();
        pf.formas.emplace(texto, std::nullopt);
        return std::nullopt;
    }
    if (!it->second)
        it->second = molda(pf.fonte, texto);
    return it->second;
}

} // namespace relatorio
