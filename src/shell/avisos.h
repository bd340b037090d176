#pragma once
// What the notices window lists: trips and cards whose alert date has come and whose alert is
// not done, and cost-centre budgets whose executed amount reached the alert percentage of the
// month or of the year. Only reads.

#include "util/moeda.h"
#include "util/quantia_larga.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

struct LinhaAviso {
    QString descricao; // column "Opção"
    QString aviso;     // column "Processo"

    friend bool operator==(const LinhaAviso &, const LinhaAviso &) = default;
};

namespace Avisos {

enum class Periodo { Mensal, Anual };

// "Histórico de Viagens" | "Processo nº " + process + " (" + passenger + ")"; Null parts empty.
LinhaAviso avisoViagem(const QVariant &idProcesso, const QVariant &designacao);
// "Histórico de Cartões" | "Nº Cartão : " + card, and the payment date in the regional display
// when it is not blank.
LinhaAviso avisoCartao(const QVariant &cartao, const QVariant &pagamentoData);

// 100 x executed / budget as an amount of four decimals, halves to even. Nothing for a zero
// budget, or when the result does not fit an amount.
std::optional<Moeda> percentagem(Moeda executado, Moeda orcamento);
// The same on amounts that may lie beyond the program's (a year's sum, a month written before
// the bound); nothing for a zero budget or beyond the wide range.
std::optional<QuantiaLarga> percentagem(QuantiaLarga executado, QuantiaLarga orcamento);

// The budget notice of one row (or one year's sum), or nothing: a percentage below the alert
// gives none, 100 or more "EXCEDIDO", anything else "Atingiu". A Null or zero budget has no
// percentage and gives none; a Null executed amount counts as 0. A percentage beyond the wide
// range gives none: the check tells it with avisoIlegivel.
std::optional<LinhaAviso> avisoOrcamento(Periodo periodo, const QString &centro, const QString &designacaoCentro,
                                         std::optional<QuantiaLarga> executado, std::optional<QuantiaLarga> orcamento,
                                         QuantiaLarga alerta);

// A month whose budget or executed amount lies beyond the program's amounts (a database written
// before the bound): the month named (`quando`, "Março de 2024"); nothing when both fit.
std::optional<LinhaAviso> avisoForaDaMoeda(const QString &centro, const QString &designacaoCentro,
                                           const QString &quando, std::optional<QuantiaLarga> executado,
                                           std::optional<QuantiaLarga> orcamento);

// A month (or a year, `quando` "2024") whose values the check could not read or weigh: told, so
// that a missing notice never passes for "nothing due".
LinhaAviso avisoIlegivel(Periodo periodo, const QString &centro, const QString &designacaoCentro,
                         const QString &quando);

} // namespace Avisos

// The one-minute timer's rule: a tick inside an open save transaction, or while a check runs,
// is not counted; the tenth counted tick after the last check asks for the next one.
class ContadorAvisos {
public:
    // True when this tick must run the check.
    bool tick(bool transaccaoAberta, bool verificando)
    {
        if (transaccaoAberta || verificando)
            return false;
        return ++m_contador >= Intervalo;
    }
    // Every check ends here, whatever started it.
    void zera() { m_contador = 0; }
    int valor() const { return m_contador; }

    static constexpr int Intervalo = 10;

private:
    int m_contador = 0;
};
