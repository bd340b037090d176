/*
 * Works out equal shares and merges the screen's split into the full list of centres, on plain
 * values without widgets or database.
 */
#include "movements/frm_mov_viagens_centro_custos_calculo.h"

#include "util/arredonda.h"
#include "util/ediv.h"

QList<Moeda> PartesIguais(int n, int decimais)
{
    if (n <= 0)
        return {};
    const Moeda cem = Moeda::deInteiro(100);
    // 100 / n as a four-decimal amount, then rounded to the currency's decimals.
    const Moeda parte = Arredonda_Moeda(cem.divididoPor(qint64(n), Arredondamento::MeioPar, 4), decimais, 1);
    QList<Moeda> r(n, parte);
    // Three centres with two decimals get 33.33, 33.33 and 100 - 66.66 = 33.34; `last()` needs the
    // list that the check on `n` guarantees.
    r.last() = cem - parte.vezes(n - 1);
    return r;
}

namespace {

bool mesmoCentro(const QString &a, const QString &b)
{
    return QString::compare(EDiv::RTrimBrancos(a), EDiv::RTrimBrancos(b), Qt::CaseInsensitive) == 0;
}

} // namespace

QList<ViagemCCustoLista> SobrepoeCentrosDoEcra(QList<ViagemCCustoLista> todos, const QList<ViagemCCustoLista> &ecra)
{
    // Stored shares are cleared first, so a centre removed on screen does not come back with its
    // saved share.
    for (ViagemCCustoLista &c : todos) {
        c.Peso = Moeda();
        c.Valor = Moeda();
    }
    for (const ViagemCCustoLista &e : ecra) {
        auto it = std::find_if(todos.begin(), todos.end(),
                               [&](const ViagemCCustoLista &c) { return mesmoCentro(c.CentroCusto, e.CentroCusto); });
        if (it == todos.end()) {
            todos.append(e);
            continue;
        }
        it->NumRegisto = e.NumRegisto;
        it->Peso = e.Peso;
        it->Valor = e.Valor;
    }
    return todos;
}
