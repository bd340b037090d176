/*
 * Measures Latin texts by adding cached character advances and pair kerning instead of shaping
 * each text. indice() maps a character to a table slot, avanco() and kerning() fill slots from the
 * font metrics on first use, and percorre() walks the text for both largura() and posicoes(). One
 * character outside the table or the font refuses the whole text, as does a font of another
 * family.
 */
#include "report/larguras_latinas.h"

#include <QFontInfo>

#include <cmath>

namespace relatorio {

namespace {

// The order fixes the slots from 190 on, after two blocks of 95.
constexpr char16_t Extras[] = {u'\u20AC', u'\u2013', u'\u2014', u'\u2018', u'\u2019',
                               u'\u201C', u'\u201D', u'\u2022', u'\u2026'};
static_assert(95 + 95 + std::size(Extras) == LargurasLatinas::Caracteres);

qint32 unidades(double largura)
{
    return qint32(std::lround(largura * 64));
}

} // namespace

// 'A' (0x41) gives 33 and 0xE9 gives 95 + 72 = 167. The soft hyphen 0xAD has no slot, so the
// characters after it move down by one.
int LargurasLatinas::indice(char16_t c)
{
    if (c >= 0x20 && c < 0x7F)
        return c - 0x20;
    if (c >= 0xA0 && c <= 0xFF) {
        if (c == 0xAD)
            return -1;
        return 95 + (c < 0xAD ? c - 0xA0 : c - 0xA1);
    }
    for (std::size_t k = 0; k < std::size(Extras); ++k)
        if (Extras[k] == c)
            return int(190 + k);
    return -1;
}

LargurasLatinas::LargurasLatinas(const QFont &fonte) : m_metricas(fonte)
{
    // QFontInfo names the family really in use, which may differ from the one requested.
    const QString familia = QFontInfo(fonte).family();
    m_serve = familia == u"Liberation Sans" || familia == u"Liberation Serif" || familia == u"Liberation Mono";
    m_avancos.fill(Desconhecido);
}

qint32 LargurasLatinas::avanco(int i, char16_t c)
{
    qint32 &a = m_avancos[std::size_t(i)];
    if (a == Desconhecido)
        a = m_metricas.inFont(QChar(c)) ? unidades(m_metricas.horizontalAdvance(QString(QChar(c)))) : ForaDaFonte;
    return a;
}

// Kerning is the pair's width less both advances: 1312 - 704 - 640 = -32. A row of the table is
// allocated when its left character first needs it.
qint32 LargurasLatinas::kerning(int a, int b, char16_t ca, char16_t cb)
{
    std::unique_ptr<qint32[]> &linha = m_pares[std::size_t(a)];
    if (!linha) {
        linha = std::make_unique<qint32[]>(Caracteres);
        std::fill_n(linha.get(), Caracteres, Desconhecido);
    }
    qint32 &k = linha[b];
    if (k == Desconhecido) {
        const QChar par[] = {QChar(ca), QChar(cb)};
        k = unidades(m_metricas.horizontalAdvance(QString(par, 2))) - avanco(a, ca) - avanco(b, cb);
    }
    return k;
}

template <typename PorCaracter>
bool LargurasLatinas::percorre(QStringView texto, PorCaracter &&porCaracter)
{
    if (!m_serve)
        return false;
    // One pass with the known values read in place: a report measures millions of texts.
    qint64 soma = 0;
    int anterior = -1;
    char16_t ca = 0;
    for (const QChar ch : texto) {
        const char16_t c = ch.unicode();
        const int k = c >= 0x20 && c < 0x7F ? c - 0x20 : indice(c);
        if (k < 0)
            return false;
        qint32 a = m_avancos[std::size_t(k)];
        if (a == Desconhecido)
            a = avanco(k, c);
        if (a == ForaDaFonte)
            return false;
        if (anterior >= 0) {
            const qint32 *linha = m_pares[std::size_t(anterior)].get();
            const qint32 par = linha ? linha[k] : Desconhecido;
            soma += par != Desconhecido ? par : kerning(anterior, k, ca, c);
        }
        // Each character's start is reported before its advance is added, and the text's end after
        // the loop. Advances 640 and 704 with kerning -32 report 0, 608 and 1312.
        porCaracter(soma);
        soma += a;
        anterior = k;
        ca = c;
    }
    porCaracter(soma);
    return true;
}

std::optional<qint64> LargurasLatinas::largura(QStringView texto)
{
    qint64 total = 0;
    // Each call overwrites `total`, so the last one leaves the text's end, its width.
    if (!percorre(texto, [&](qint64 x) { total = x; }))
        return std::nullopt;
    return total;
}

bool LargurasLatinas::posicoes(QStringView texto, QVarLengthArray<qint64, 64> &x)
{
    x.clear();
    x.reserve(texto.size() + 1);
    // On refusal `x` may already hold the first positions, so it is of use only when the result is
    // true.
    if (!percorre(texto, [&](qint64 p) { x.append(p); }))
        return false;
    x.removeLast(); // the end of the text
    return true;
}

} // namespace relatorio
