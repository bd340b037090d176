/*
 * Hands out ready-placed glyph runs for a font and a text, or nothing when the caller has to draw
 * the text itself. forma() finds the font's entry and first tries to place the glyphs from the
 * widths in LargurasLatinas; otherwise it turns to a cache that counts requests and lays out texts
 * that return. The mutex taken in forma() guards the font entries, their glyph tables and the
 * last-font shortcut, so porFonte() and formaLatina() rely on being called under it.
 */
#include "report/formas_texto.h"

#include "report/cache_textos.h"
#include "report/larguras_latinas.h"
#include "report/medidor_texto.h"

#include <QFontMetricsF>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <iterator>

namespace relatorio {

namespace {

// What one font keeps, per generation of texts.
constexpr size_t TextosPorGeracao = 16384;
// The first request stores a count of 1 and the second raises it to 2, both returning nothing; the
// third reaches 3 and gets the shape, provided the cache still holds the text.
constexpr int VezesAntesDeMoldar = 3;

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
    // The initialisers depend on the member order: `fonte` must be declared before `latinas`,
    // which is built from it.
    explicit PorFonte(const Fonte &f) : fonte(fonteQt(f)), latinas(fonte) {}
    QFont fonte;
    // Latin texts are placed from their characters' advances and kerning, glyph by glyph.
    LargurasLatinas latinas;
    QRawFont bruta; // made in the painting thread, on the first Latin text
    double ascendente = 0;
    std::array<quint32, LargurasLatinas::Caracteres> glifos{}; // 0: not looked up yet
    // Other texts are laid out once they keep coming back.
    struct Visto {
        int vezes = 0;
        std::optional<Forma> forma;
    };
    CacheTextos<Visto> formas{TextosPorGeracao};

    std::optional<Forma> formaLatina(QStringView texto);
};

std::optional<FormasTexto::Forma> FormasTexto::PorFonte::formaLatina(QStringView texto)
{
    QVarLengthArray<qint64, 64> x;
    if (!latinas.posicoes(texto, x))
        return std::nullopt;
    if (!bruta.isValid()) {
        bruta = QRawFont::fromFont(fonte);
        ascendente = QFontMetricsF(fonte).ascent();
        if (!bruta.isValid())
            return std::nullopt;
    }
    Forma f;
    f.ascendente = ascendente;
    // An empty text is a valid shape with an ascent and no runs, not a refusal.
    if (texto.isEmpty())
        return f;
    QList<quint32> indices(texto.size());
    QList<QPointF> lugares(texto.size());
    for (qsizetype n = 0; n < texto.size(); ++n) {
        // The index cannot be -1 here, because posicoes() has already refused texts with
        // characters outside the table.
        quint32 &g = glifos[std::size_t(LargurasLatinas::indice(texto[n].unicode()))];
        if (g == 0) {
            const QChar c = texto[n];
            int quantos = 1;
            if (!bruta.glyphIndexesForChars(&c, 1, &g, &quantos) || g == 0)
                return std::nullopt;
        }
        indices[n] = g;
        // Positions come in 1/64 units, so 96 gives 1.5; the ascent as y puts the baseline below
        // the line's top.
        lugares[n] = QPointF(double(x[n]) / 64, ascendente);
    }
    QGlyphRun corrida;
    corrida.setRawFont(bruta);
    corrida.setGlyphIndexes(indices);
    corrida.setPositions(lugares);
    f.corridas.append(std::move(corrida));
    return f;
}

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
    // The remembered pointer survives growth of the vector, since each entry lives behind its own
    // unique_ptr and only the pointers move.
    m_ultimaFonte = fonte;
    m_ultima = it->second.get();
    return *m_ultima;
}

std::optional<FormasTexto::Forma> FormasTexto::forma(const Fonte &fonte, const QString &texto)
{
    const std::lock_guard guarda(m_mutex);
    PorFonte &pf = porFonte(fonte);
    if (std::optional<Forma> f = pf.formaLatina(texto))
        return f;
    PorFonte::Visto *v = pf.formas.procura(texto);
    if (!v) {
        pf.formas.insere(texto, PorFonte::Visto{1, std::nullopt});
        return std::nullopt;
    }
    // Laying a text out costs more than drawing it: only texts that keep coming back (not a
    // page the preview paints twice) are worth a shape.
    if (!v->forma && ++v->vezes >= VezesAntesDeMoldar)
        v->forma = molda(pf.fonte, texto);
    return v->forma;
}

} // namespace relatorio
