#include "report/medidor_texto.h"

#include "report/cache_textos.h"
#include "report/larguras_latinas.h"

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>
#include <array>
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
        if (m_ultimoTexto.medidas == &m && m_ultimoTexto.igual(texto))
            return m_ultimoTexto.largura;
        const double w = mede(m, texto);
        m_ultimoTexto.guarda(&m, texto, w);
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
    static double mede(MedidasFonte &m, QStringView texto)
    {
        if (const std::optional<qint64> u = m.latinas.largura(texto))
            return double(*u) / 64;
        if (const double *w = m.larguras.procura(texto))
            return *w;
        QString chave = texto.toString();
        const double w = m.metricas.horizontalAdvance(chave);
        m.larguras.insere(std::move(chave), w);
        return w;
    }

    // The text measured last: a box text is measured where it is cut to its column and again
    // where it is placed in its box.
    struct UltimoTexto {
        static constexpr qsizetype Maximo = 64;
        const MedidasFonte *medidas = nullptr;
        std::array<char16_t, Maximo> texto{};
        qsizetype tamanho = -1;
        double largura = 0;

        bool igual(QStringView t) const
        {
            return t.size() == tamanho && std::equal(t.utf16(), t.utf16() + t.size(), texto.begin());
        }
        void guarda(const MedidasFonte *m, QStringView t, double w)
        {
            if (t.size() > Maximo) {
                medidas = nullptr;
                return;
            }
            medidas = m;
            std::copy(t.utf16(), t.utf16() + t.size(), texto.begin());
            tamanho = t.size();
            largura = w;
        }
    };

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
    mutable UltimoTexto m_ultimoTexto;
};

} // namespace

std::shared_ptr<const MedidorTexto> medidorQt()
{
    // Fonts belong to the user-interface thread; one measurer serves every document there.
    static const std::shared_ptr<const MedidorTexto> medidor = std::make_shared<MedidorQt>();
    return medidor;
}

} // namespace relatorio
