#include "report/medidor_texto.h"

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

// Metrics per font, kept for the whole run: reports use a handful of fonts.
class MedidorQt final : public MedidorTexto {
public:
    double largura(const Fonte &fonte, QStringView texto) const override
    {
        // The writers measure a text and then lay the same text out: keep the last answer.
        const QFontMetricsF &m = metricas(fonte);
        if (&m == m_ultimaMedida && texto == m_ultimoTexto)
            return m_ultimaLargura;
        m_ultimoTexto = texto.toString();
        m_ultimaLargura = m.horizontalAdvance(m_ultimoTexto);
        m_ultimaMedida = &m;
        return m_ultimaLargura;
    }
    double alturaLinha(const Fonte &fonte) const override { return metricas(fonte).lineSpacing(); }
    double ascendente(const Fonte &fonte) const override { return metricas(fonte).ascent(); }

private:
    const QFontMetricsF &metricas(const Fonte &fonte) const
    {
        if (m_ultima && m_ultimaFonte == fonte)
            return *m_ultima;
        const QString chave = fonte.nome + u'|' + QString::number(fonte.tamanho) + u'|'
                              + QChar(u'0' + fonte.negrito) + QChar(u'0' + fonte.italico)
                              + QChar(u'0' + fonte.sublinhado) + QChar(u'0' + fonte.riscado);
        auto it = m_cache.find(chave);
        if (it == m_cache.end())
            it = m_cache.insert(chave, std::make_shared<QFontMetricsF>(fonteQt(fonte)));
        m_ultimaFonte = fonte;
        m_ultima = it.value();
        return *m_ultima;
    }
    mutable QHash<QString, std::shared_ptr<QFontMetricsF>> m_cache;
    mutable Fonte m_ultimaFonte;
    mutable std::shared_ptr<QFontMetricsF> m_ultima;
    mutable QString m_ultimoTexto;
    mutable double m_ultimaLargura = 0;
    mutable const QFontMetricsF *m_ultimaMedida = nullptr;
};

} // namespace

std::shared_ptr<const MedidorTexto> medidorQt()
{
    // Fonts belong to the user-interface thread; one measurer serves every document there.
    static const std::shared_ptr<const MedidorTexto> medidor = std::make_shared<MedidorQt>();
    return medidor;
}

} // namespace relatorio
