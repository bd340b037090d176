#include "util/moeda.h"
#include "util/regionais.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

using Largo = __int128;

[[noreturn]] void divisaoPorZero(const char *membro)
{
    throw RuntimeError(ErroNumero::DivisaoPorZero, QStringLiteral("Division by zero"), QString::fromLatin1(membro));
}

// Ten-thousandths in one unit of the given decimal, the decimals kept within 0 to 4.
qint64 passo(int decimais)
{
    constexpr qint64 tabela[] = {10000, 1000, 100, 10, 1};
    return tabela[std::clamp(decimais, 0, 4)];
}

Moeda cabe(Largo v, const char *membro)
{
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
        Moeda::estouro(membro);
    return Moeda::deBruto(static_cast<qint64>(v));
}

// num / den ten-thousandths, rounded once by `modo` to a multiple of one unit of the decimals.
// Both terms stay far below the 128-bit limit: at most 2^126 and 2^63 x 10^6.
Moeda quociente(Largo num, Largo den, Arredondamento modo, int decimais, const char *membro)
{
    if (den == 0)
        divisaoPorZero(membro);
    const qint64 unidade = passo(decimais);
    den *= unidade;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // q is the floor and 0 <= r < den.
    Largo q = num / den;
    Largo r = num % den;
    if (r < 0) {
        q -= 1;
        r += den;
    }
    if (r != 0) {
        const bool negativo = num < 0;
        bool sobe = false;
        switch (modo) {
        case Arredondamento::MeioPar:
            sobe = 2 * r > den || (2 * r == den && q % 2 != 0);
            break;
        case Arredondamento::MeioLongeDoZero:
            sobe = 2 * r > den || (2 * r == den && !negativo);
            break;
        case Arredondamento::ParaZero:
            sobe = negativo;
            break;
        case Arredondamento::ParaBaixo:
            break;
        case Arredondamento::ParaCima:
            sobe = true;
            break;
        case Arredondamento::LongeDoZero:
            sobe = !negativo;
            break;
        }
        if (sobe)
            q += 1;
    }
    return cabe(q * unidade, membro);
}

// Largest remainders on the size of the total; the weights are checked and summed by the caller.
QList<Moeda> reparteTamanho(Moeda total, const QList<Largo> &pesos, int decimais)
{
    Largo soma = 0;
    for (const Largo p : pesos) {
        if (p < 0)
            throw RuntimeError(ErroNumero::ArgumentoInvalido, QStringLiteral("Invalid procedure call or argument"),
                               QStringLiteral("reparte"));
        soma += p;
    }
    QList<Moeda> partes(pesos.size());
    if (total == Moeda())
        return partes;
    if (soma == 0)
        divisaoPorZero("reparte");

    const bool negativo = total < Moeda();
    const Largo tamanho = total.magnitude();
    const Largo unidade = passo(decimais);
    // Each share cut to whole units; what the cuts left over is dealt out afterwards.
    QList<Largo> cortes(pesos.size()), restos(pesos.size());
    Largo sobra = tamanho;
    for (qsizetype i = 0; i < pesos.size(); ++i) {
        const Largo exacto = tamanho * pesos[i]; // the share, times `soma`
        cortes[i] = exacto / (soma * unidade) * unidade;
        restos[i] = exacto - cortes[i] * soma;
        sobra -= cortes[i];
    }
    QList<qsizetype> ordem(pesos.size());
    std::iota(ordem.begin(), ordem.end(), 0);
    std::stable_sort(ordem.begin(), ordem.end(), [&restos](qsizetype a, qsizetype b) {
        return restos[a] != restos[b] ? restos[a] > restos[b] : a > b;
    });
    // The leftover is below one unit per part with a rest, so it never reaches a zero weight.
    for (const qsizetype i : ordem) {
        if (sobra == 0)
            break;
        const Largo d = std::min(sobra, unidade);
        cortes[i] += d;
        sobra -= d;
    }
    for (qsizetype i = 0; i < pesos.size(); ++i) {
        const auto parte = Moeda::deMagnitude(negativo, static_cast<quint64>(cortes[i]));
        partes[i] = *parte; // no part exceeds the total's size
    }
    return partes;
}

} // namespace

void Moeda::estouro(const char *membro)
{
    throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Overflow"), QString::fromLatin1(membro));
}

Moeda Moeda::vezes(qint64 factor) const
{
    return cabe(Largo(m_v) * factor, "Moeda::vezes");
}

Moeda Moeda::vezesPercentagem(Moeda percentagem, Arredondamento modo, int decimais) const
{
    return quociente(Largo(m_v) * percentagem.m_v, Largo(100) * Escala, modo, decimais, "Moeda::vezesPercentagem");
}

Moeda Moeda::vezesRazao(Moeda numerador, Moeda denominador, Arredondamento modo, int decimais) const
{
    return quociente(Largo(m_v) * numerador.m_v, denominador.m_v, modo, decimais, "Moeda::vezesRazao");
}

Moeda Moeda::divididoPor(qint64 divisor, Arredondamento modo, int decimais) const
{
    return quociente(m_v, divisor, modo, decimais, "Moeda::divididoPor");
}

Moeda Moeda::divididoPor(Moeda divisor, Arredondamento modo, int decimais) const
{
    return quociente(Largo(m_v) * Escala, divisor.m_v, modo, decimais, "Moeda::divididoPor");
}

QList<Moeda> reparte(Moeda total, const QList<qint64> &pesos, int decimais)
{
    return reparteTamanho(total, QList<Largo>(pesos.begin(), pesos.end()), decimais);
}

QList<Moeda> reparte(Moeda total, const QList<Moeda> &pesos, int decimais)
{
    QList<Largo> brutos;
    brutos.reserve(pesos.size());
    for (const Moeda p : pesos)
        brutos << p.bruto();
    return reparteTamanho(total, brutos, decimais);
}

std::optional<Moeda> Moeda::deTextoExacto(QStringView texto)
{
    qsizetype i = 0;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == u'-' || texto[i] == u'+'))
        negativo = texto[i++] == u'-';
    qint64 inteiro = 0;
    qsizetype digitos = 0;
    for (; i < texto.size() && texto[i].isDigit(); ++i, ++digitos) {
        if (inteiro > std::numeric_limits<qint64>::max() / Escala)
            return std::nullopt;
        inteiro = inteiro * 10 + texto[i].digitValue();
    }
    qint64 fraccao = 0;
    qint64 peso = Escala / 10;
    if (i < texto.size() && texto[i] == u'.') {
        for (++i; i < texto.size() && texto[i].isDigit(); ++i, ++digitos) {
            if (peso == 0) {
                if (texto[i] != u'0')
                    return std::nullopt; // more than four decimals would be inexact
                continue;
            }
            fraccao += texto[i].digitValue() * peso;
            peso /= 10;
        }
    }
    if (digitos == 0 || i != texto.size())
        return std::nullopt;
    // The size as unsigned, so that the lowest amount (one more than the highest) reads too.
    if (inteiro > std::numeric_limits<qint64>::max() / Escala)
        return std::nullopt;
    return deMagnitude(negativo, static_cast<quint64>(inteiro) * Escala + static_cast<quint64>(fraccao));
}

QString Moeda::textoPonto() const
{
    return texto(u".");
}

QString Moeda::textoSimples() const
{
    return texto(DefRegionais::actuais().SeparadorDecimal);
}

QString Moeda::texto(QStringView separadorDecimal) const
{
    const quint64 mag = magnitude();
    QString s = QString::number(mag / Escala);
    quint64 frac = mag % Escala;
    if (frac) {
        QString f = QString::number(frac).rightJustified(4, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        s += separadorDecimal;
        s += f;
    }
    return m_v < 0 ? u'-' + s : s;
}
