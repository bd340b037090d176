#include "report/larguras_latinas.h"

#include <QFontInfo>

#include <cmath>

namespace relatorio {

namespace {

constexpr char16_t Extras[] = {u'\u20AC', u'\u2013', u'\u2014', u'\u2018', u'\u2019',
                               u'\u201C', u'\u201D', u'\u2022', u'\u2026'};
static_assert(95 + 95 + std::size(Extras) == LargurasLatinas::Caracteres);

qint32 unidades(double largura)
{
    return qint32(std::lround(largura * 64));
}

} // namespace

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

bool LargurasLatinas::indices(QStringView texto, QVarLengthArray<qint16, 64> &i)
{
    if (!m_serve)
        return false;
    i.resize(texto.size());
    for (qsizetype n = 0; n < texto.size(); ++n) {
        const int k = indice(texto[n].unicode());
        if (k < 0 || avanco(k, texto[n].unicode()) == ForaDaFonte)
            return false;
        i[n] = qint16(k);
    }
    return true;
}

std::optional<qint64> LargurasLatinas::largura(QStringView texto)
{
    QVarLengthArray<qint16, 64> i;
    if (!indices(texto, i))
        return std::nullopt;
    qint64 soma = 0;
    for (qsizetype n = 0; n < i.size(); ++n) {
        soma += avanco(i[n], texto[n].unicode());
        if (n + 1 < i.size())
            soma += kerning(i[n], i[n + 1], texto[n].unicode(), texto[n + 1].unicode());
    }
    return soma;
}

bool LargurasLatinas::posicoes(QStringView texto, QVarLengthArray<qint64, 64> &x)
{
    QVarLengthArray<qint16, 64> i;
    if (!indices(texto, i))
        return false;
    x.resize(i.size());
    qint64 soma = 0;
    for (qsizetype n = 0; n < i.size(); ++n) {
        x[n] = soma;
        soma += avanco(i[n], texto[n].unicode());
        if (n + 1 < i.size())
            soma += kerning(i[n], i[n + 1], texto[n].unicode(), texto[n + 1].unicode());
    }
    return true;
}

} // namespace relatorio
