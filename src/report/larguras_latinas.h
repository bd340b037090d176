#pragma once
// Widths and glyph places of Latin texts in the Liberation fonts without shaping each text.
// In these fonts a text of Latin letters, digits and punctuation shapes as each character's
// advance plus one kerning value per pair of neighbours (no ligatures, nothing contextual), all
// in Qt's 64ths of a pixel. Taken from Qt's own shaping of one character and of one pair the
// first time each is needed, their sums are the widths and pen positions Qt gives, to the bit.
// Reports measure and paint hundreds of thousands of different codes, names and amounts.

#include <QFont>
#include <QFontMetricsF>
#include <QStringView>
#include <QVarLengthArray>

#include <array>
#include <limits>
#include <memory>
#include <optional>

namespace relatorio {

class LargurasLatinas {
public:
    // Serves `fonte` only when it resolves to a Liberation family; otherwise serves nothing.
    explicit LargurasLatinas(const QFont &fonte);
    LargurasLatinas(const LargurasLatinas &) = delete;
    LargurasLatinas &operator=(const LargurasLatinas &) = delete;

    bool serve() const { return m_serve; }

    // The width of `texto` in 64ths of a twip; none when a character of it is not served.
    std::optional<qint64> largura(QStringView texto);
    // Each character's pen position from the text's start, in 64ths, into `x`; false when a
    // character is not served.
    bool posicoes(QStringView texto, QVarLengthArray<qint64, 64> &x);

    // The characters served: printable ASCII and Latin-1 (not the soft hyphen), the euro sign,
    // dashes, quotes, the bullet and the ellipsis. Their index, -1 for any other.
    static constexpr int Caracteres = 199;
    static int indice(char16_t c);

private:
    static constexpr qint32 Desconhecido = std::numeric_limits<qint32>::min();
    static constexpr qint32 ForaDaFonte = Desconhecido + 1; // drawn from another font: not served
    // Calls porCaracter(x) with each character's pen position, then with the text's width;
    // false when a character is not served.
    template <typename PorCaracter>
    bool percorre(QStringView texto, PorCaracter &&porCaracter);
    qint32 avanco(int i, char16_t c);
    qint32 kerning(int a, int b, char16_t ca, char16_t cb);

    QFontMetricsF m_metricas;
    bool m_serve = false;
    std::array<qint32, Caracteres> m_avancos;
    // Pairs by their first character, a row made when first needed.
    std::array<std::unique_ptr<qint32[]>, Caracteres> m_pares;
};

} // namespace relatorio
