#include "shell/avisos.h"

#include "util/ediv.h"

#include <limits>

namespace {

QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// One decimal, the regional separators, no surrounding blanks.
QString umaDecimal(Moeda m) { return EDiv::TrimBrancos(EDiv::FDNum(m, 1)); }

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
    if (!EDiv::TrimBrancos(data).isEmpty())
        aviso += QStringLiteral("  /  Data do Pagamento: ") + EDiv::partilhado().GData(data);
    return {QStringLiteral("Histórico de Cartões"), aviso};
}

std::optional<Moeda> percentagem(Moeda executado, Moeda orcamento)
{
    if (orcamento == Moeda())
        return std::nullopt;
    try {
        return Moeda::deInteiro(100).vezesRazao(executado, orcamento, Arredondamento::MeioPar);
    } catch (const RuntimeError &) {
        return std::nullopt; // beyond the range of an amount
    }
}

std::optional<LinhaAviso> avisoOrcamento(Periodo periodo, const QString &centro, const QString &designacaoCentro,
                                         std::optional<Moeda> executado, std::optional<Moeda> orcamento,
                                         Moeda alerta)
{
    if (!orcamento)
        return std::nullopt;
    const std::optional<Moeda> pct = percentagem(executado.value_or(Moeda()), *orcamento);
    if (!pct || *pct < alerta)
        return std::nullopt;

    const bool mensal = periodo == Periodo::Mensal;
    QString descricao;
    if (*pct >= Moeda::deInteiro(100))
        descricao = mensal ? QStringLiteral("Orçamento Mensal EXCEDIDO") : QStringLiteral("Orçamento Anual EXCEDIDO");
    else
        descricao = (mensal ? QStringLiteral("Orçamento Mensal Atingiu  ") : QStringLiteral("Orçamento Anual Atingiu  ")) +
                    umaDecimal(alerta) + QStringLiteral("%");
    return LinhaAviso{descricao, QStringLiteral("C.Custo: ") + centro + QStringLiteral("-") + designacaoCentro +
                                     QStringLiteral("       (está nos ") + umaDecimal(*pct) + QStringLiteral(" %)")};
}

} // namespace Avisos
