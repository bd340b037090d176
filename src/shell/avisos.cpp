/*
 * Turns values already read into the text of notice rows and decides whether a budget row is due,
 * without touching a database. avisoOrcamento weighs a budget through the wide percentagem and
 * picks its wording from the result. avisoForaDaMoeda and avisoIlegivel cover amounts too large
 * for Moeda and values that could not be read. An empty optional means that there is no row to
 * list.
 */
#include "shell/avisos.h"

#include "util/ediv.h"

#include <limits>

namespace {

QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// One decimal, the regional separators, no surrounding blanks.
QString umaDecimal(const QuantiaLarga &q) { return EDiv::TrimBrancos(q.textoRegional(1)); }

QString centroDe(const QString &centro, const QString &designacaoCentro)
{
    // Ends with an open bracket: each caller must finish its text with the closing one.
    return QStringLiteral("C.Custo: ") + centro + QStringLiteral("-") + designacaoCentro + QStringLiteral("       (");
}

} // namespace

namespace Avisos {

LinhaAviso avisoViagem(const QVariant &idProcesso, const QVariant &designacao)
{
    return {QStringLiteral("Histórico de Viagens"),
            QStringLiteral("Processo nº ") + texto(idProcesso) + QStringLiteral(" (") + texto(designacao) +
                QStringLiteral(")")};
}

LinhaAviso avisoCartao(const QVariant &cartao, const QVariant &pagamentoData)
{
    QString aviso = QStringLiteral("Nº Cartão : ") + texto(cartao);
    const QString data = texto(pagamentoData);
    // A date of blanks alone counts as none, and then the label is left out with it.
    if (!EDiv::TrimBrancos(data).isEmpty())
        aviso += QStringLiteral("  /  Data do Pagamento: ") + EDiv::partilhado().GData(data);
    return {QStringLiteral("Histórico de Cartões"), aviso};
}

std::optional<Moeda> percentagem(Moeda executado, Moeda orcamento)
{
    // Tested before the ratio below, which would otherwise divide by zero.
    if (orcamento == Moeda())
        return std::nullopt;
    try {
        // Multiplies and divides in one step, so only the final result is rounded: 25 executed of
        // 200 gives 100 x 25 / 200 = 12.5.
        return Moeda::deInteiro(100).vezesRazao(executado, orcamento, Arredondamento::MeioPar);
    } catch (const RuntimeError &) {
        return std::nullopt; // beyond the range of an amount
    }
}

std::optional<QuantiaLarga> percentagem(QuantiaLarga executado, QuantiaLarga orcamento)
{
    return executado.percentagemDe(orcamento);
}

std::optional<LinhaAviso> avisoOrcamento(Periodo periodo, const QString &centro, const QString &designacaoCentro,
                                         std::optional<QuantiaLarga> executado, std::optional<QuantiaLarga> orcamento,
                                         QuantiaLarga alerta)
{
    if (!orcamento)
        return std::nullopt;
    const std::optional<QuantiaLarga> pct = percentagem(executado.value_or(QuantiaLarga()), *orcamento);
    // The alert itself is included: with an alert of 80, 800 of 1000 gives a notice and 799 does
    // not. This test comes before the one for 100, so with an alert of 120 a budget spent to 110
    // percent gives no row.
    if (!pct || *pct < alerta)
        return std::nullopt;

    const bool mensal = periodo == Periodo::Mensal;
    QString descricao;
    // The title carries the alert and the text the percentage reached: 850 of 1000 with an alert
    // of 80 names 80 in the title and 85 in the text. At exactly 100 the budget already counts as
    // exceeded and the title drops the alert.
    if (*pct >= QuantiaLarga(Moeda::deInteiro(100)))
        descricao = mensal ? QStringLiteral("Orçamento Mensal EXCEDIDO") : QStringLiteral("Orçamento Anual EXCEDIDO");
    else
        descricao = (mensal ? QStringLiteral("Orçamento Mensal Atingiu  ") : QStringLiteral("Orçamento Anual Atingiu  ")) +
                    umaDecimal(alerta) + QStringLiteral("%");
    return LinhaAviso{descricao, centroDe(centro, designacaoCentro) + QStringLiteral("está nos ") + umaDecimal(*pct) +
                                     QStringLiteral(" %)")};
}

std::optional<LinhaAviso> avisoForaDaMoeda(const QString &centro, const QString &designacaoCentro,
                                           const QString &quando, std::optional<QuantiaLarga> executado,
                                           std::optional<QuantiaLarga> orcamento)
{
    // A Null amount is never out of range, so a row needs at least one value that is present and
    // does not fit Moeda.
    const bool gasto = executado && !executado->cabeNaMoeda();
    const bool orcado = orcamento && !orcamento->cabeNaMoeda();
    if (!gasto && !orcado)
        return std::nullopt;
    // One row covers both amounts, with the verb in the plural; otherwise the text names just the
    // one that does not fit.
    const QString quais = gasto && orcado ? QStringLiteral("o orçamento e o gasto de ") + quando + QStringLiteral(" excedem")
                          : orcado        ? QStringLiteral("o orçamento de ") + quando + QStringLiteral(" excede")
                                          : QStringLiteral("o gasto de ") + quando + QStringLiteral(" excede");
    return LinhaAviso{QStringLiteral("Orçamento Mensal FORA DO LIMITE"),
                      centroDe(centro, designacaoCentro) + quais + QStringLiteral(" o maior valor do programa)")};
}

LinhaAviso avisoIlegivel(Periodo periodo, const QString &centro, const QString &designacaoCentro,
                         const QString &quando)
{
    return {periodo == Periodo::Mensal ? QStringLiteral("Orçamento Mensal ILEGÍVEL")
                                       : QStringLiteral("Orçamento Anual ILEGÍVEL"),
            centroDe(centro, designacaoCentro) + QStringLiteral("os valores de ") + quando +
                QStringLiteral(" não puderam ser lidos)")};
}

} // namespace Avisos
