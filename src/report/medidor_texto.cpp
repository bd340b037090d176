#include "report/medidor_texto.h"

#include "report/cache_textos.h"
#include "report/larguras_latinas.h"

#include <QFontMetricsF>
#include <QHash>

#include <cmath>
#include <mutex>

namespace relatorio {

QString familiaSubstituta(const QString &nome)
{
    const QString n = nome.trimmed();
    if (n.compare(u"Times New Roman", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Serif");
    if (n.compare(u"Arial", Qt::CaseInsensitive) == 0 || n.compare(u"MS Sans Serif", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    if (n.compare(u"Courier New", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Mono");
    return n;
}

QFont fonteQt(const Fonte &fonte)
{
    QFont f(familiaSubstituta(fonte.nome));
    f.setPixelSize(std::max(1, int(std::nearbyint(fonte.tamanho * 20))));
    f.setBold(fonte.negrito);
    f.setItalic(fonte.italico);
    f.setUnderline(fonte.sublinhado);
    f.setStrikeOut(fonte.riscado);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

namespace {

// Shaping a text is what measuring costs. Latin texts in the Liberation fonts are summed from
// their characters; the others are shaped, and each font keeps the widths they gave, since
// reports repeat dates, amounts, names and headings on every page.
constexpr size_t LargurasPorGeracao = 16384;

struct MedidasFonte {
    explicit MedidasFonte(const QFont &f) : metricas(f), latinas(f) {}
    QFontMetricsF metricas;
    LargurasLatinas latinas;
    CacheTextos<double> larguras{LargurasPorGeracao};
};

// Metrics per font, kept for the whole run: reports use a handful of fonts.
class MedidorQt final : public MedidorTexto {
public:
    double largura(const Fonte &fonte, QStringView texto) const override
    {
        const std::lock_guard guarda(m_mutex);
        MedidasFonte &m = medidas(fonte);
        if (const std::optional<qint64> u = m.latinas.largura(texto))
            return double(*u) / 64;
        if (const double *w = m.larguras.procura(texto))
            return *w;
        QString chave = texto.toString();
        const double w = m.metricas.horizontalAdvance(chave);
        m.larguras.insere(std::move(chave), w);
        return w;
    }
    double alturaLinha(const Fonte &fonte) const override
    {
        const std::lock_guard guarda(m_mutex);
        return medidas(fonte).metricas.lineSpacing();
    }
    double ascendente(const Fonte &fonte) const override
    {
        const std::lock_guard guarda(m_mutex);
        return medidas(fonte).metricas.ascent();
    }

private:
    MedidasFonte &medidas(const Fonte &fonte) const
    {
        if (m_ultima && m_ultimaFonte == fonte)
            return *m_ultima;
        const QString chave = fonte.nome + u'|' + QString::number(fonte.tamanho) + u'|'
                              + QChar(u'0' + fonte.negrito) + QChar(u'0' + fonte.italico)
                              + QChar(u'0' + fonte.sublinhado) + QChar(u'0' + fonte.riscado);
        auto it = m_cache.find(chave);
        if (it == m_cache.end())
            it = m_cache.insert(chave, std::make_shared<MedidasFonte>(fonteQt(fonte)));
        m_ultimaFonte = fonte;
        m_ultima = it.value().get();
        return *m_ultima;
    }
    // Whoever measures from another thread finds the caches whole.
    mutable std::mutex m_mutex;
    mutable QHash<QString, std::shared_ptr<MedidasFonte>> m_cache;
    mutable Fonte m_ultimaFonte;
    mutable MedidasFonte *m_ultima = nullptr;
};

} // namespace

std::shared_ptr<const MedidorTexto> medidorQt()
{
    // Fonts belong to the user-interface thread; one measurer serves every document there.
    static const std::shared_ptr<const MedidorTexto> medidor = std::make_shared<MedidorQt>();
    return medidor;
}

} // namespace relatorio
