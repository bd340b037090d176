#include "util/padrao_like.h"

#include <optional>

namespace {

// Whether `c` is in the bracket list starting after "[" at `p`; `fim` receives the position
// after the closing "]". Nothing when the list is not closed.
std::optional<bool> naLista(QStringView padrao, qsizetype p, QChar c, qsizetype &fim)
{
    bool negado = false;
    if (p < padrao.size() && padrao[p] == u'!') {
        negado = true;
        ++p;
    }
    bool dentro = false;
    bool primeiro = true;
    while (p < padrao.size()) {
        const QChar a = padrao[p];
        if (a == u']' && !primeiro) {
            fim = p + 1;
            return dentro != negado;
        }
        primeiro = false;
        if (p + 2 < padrao.size() && padrao[p + 1] == u'-' && padrao[p + 2] != u']') {
            const QChar b = padrao[p + 2];
            if (a <= c && c <= b)
                dentro = true;
            p += 3;
        } else {
            if (a == c)
                dentro = true;
            ++p;
        }
    }
    return std::nullopt;
}

// One character of the pattern at `p` against `c`; `proximo` receives the pattern position
// after it. Nothing when the pattern is malformed there.
std::optional<bool> coincideUm(QStringView padrao, qsizetype p, QChar c, qsizetype &proximo)
{
    const QChar a = padrao[p];
    proximo = p + 1;
    if (a == u'?')
        return true;
    if (a == u'#')
        return c >= u'0' && c <= u'9';
    if (a == u'[')
        return naLista(padrao, p + 1, c, proximo);
    return a == c;
}

} // namespace

bool CoincidePadrao(QStringView texto, QStringView padrao)
{
    // Iterative matching that backtracks to the last "*" only: linear in practice.
    qsizetype t = 0, p = 0;
    qsizetype estrelaP = -1, estrelaT = 0;
    while (t < texto.size()) {
        if (p < padrao.size() && padrao[p] == u'*') {
            estrelaP = ++p;
            estrelaT = t;
            continue;
        }
        if (p < padrao.size()) {
            qsizetype proximo = p;
            const std::optional<bool> r = coincideUm(padrao, p, texto[t], proximo);
            if (!r)
                return false;
            if (*r) {
                p = proximo;
                ++t;
                continue;
            }
        }
        if (estrelaP < 0)
            return false;
        p = estrelaP;
        t = ++estrelaT;
    }
    while (p < padrao.size() && padrao[p] == u'*')
        ++p;
    return p == padrao.size();
}
