#pragma once
// Measures texts in twips for the page layout. The real one measures with the Liberation
// fonts (metric twins of the names reports ask for), so layouts come out the same on every
// machine; tests may use a fixed-pitch one.

#include "report/pagina_relatorio.h"

#include <QFont>
#include <QStringView>

#include <memory>

namespace relatorio {

class MedidorTexto {
public:
    virtual ~MedidorTexto() = default;
    // Width of one line of text.
    virtual double largura(const Fonte &fonte, QStringView texto) const = 0;
    // Height of one line (the font's line spacing).
    virtual double alturaLinha(const Fonte &fonte) const = 0;
    // Distance from a line's top to its baseline.
    virtual double ascendente(const Fonte &fonte) const = 0;
};

// The family that stands for a requested name: "Times New Roman" -> "Liberation Serif",
// "Arial" and "MS Sans Serif" -> "Liberation Sans", "Courier New" -> "Liberation Mono";
// other names unchanged.
QString familiaSubstituta(const QString &nome);

// The QFont of a report font, sized in twips (pixel size = points x 20), hinting off. Painted
// through a painter whose units are twips it comes out at its point size.
QFont fonteQt(const Fonte &fonte);

// Measures with QFontMetricsF on fonteQt(); keeps the metrics of every font used and, per
// font, the widths of the texts measured last.
std::shared_ptr<const MedidorTexto> medidorQt();

// Every character `largura` wide, every line `altura` high (ascent 80 % of it).
class MedidorFixo : public MedidorTexto {
public:
    MedidorFixo(double largura = 100, double altura = 200) : m_largura(largura), m_altura(altura) {}
    double largura(const Fonte &, QStringView texto) const override { return m_largura * double(texto.size()); }
    double alturaLinha(const Fonte &) const override { return m_altura; }
    double ascendente(const Fonte &) const override { return m_altura * 0.8; }

private:
    double m_largura;
    double m_altura;
};

} // namespace relatorio
