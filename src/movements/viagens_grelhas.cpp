/*
 * Fills the trip screen's cost list, reads it back, and derives the trip's days and each centre's
 * amount from what the lists show. The lists themselves hold the state: amounts go in as formatted
 * text and are parsed again on reading. Cost rows are found by position, so the cost list has to
 * be filled before the centre amounts are worked out from it.
 */
#include "movements/viagens_grelhas.h"

#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "util/arredonda.h"
#include "util/ediv.h"
#include "util/numeros.h"
#include "util/sessao.h"

#include <QDate>

#include <algorithm>

namespace Viagens {

namespace {

const QString Custo = QStringLiteral("Custo");
const QString Valor = QStringLiteral("Valor");

Moeda lido(const QString &texto)
{
    return TextoParaMoeda(texto);
}

} // namespace

std::array<Moeda, 10> CustosViagem::emLinhas() const
{
    // This order must match the labels in RotulosCustos and the positional rebuild in LeCustos;
    // CalculaCustosLocais also counts on Total being eighth.
    return {Aviao, Hotel, Viatura, Alimentacao, Transportes, Seguros, Outros, Total, Adiantamento, Saldo};
}

const QStringList &RotulosCustos()
{
    static const QStringList rotulos = {
        QStringLiteral("Custo com Avião"),       QStringLiteral("Custos c/ Alojamento"),
        QStringLiteral("Custo com Viaturas"),    QStringLiteral("Custos c/ Alimentação"),
        QStringLiteral("Custo com Transportes"), QStringLiteral("Custo com Seguros"),
        QStringLiteral("Outros Custos"),         QStringLiteral("Total de Custos"),
        QStringLiteral("Adiantamento"),          QStringLiteral("SALDO"),
    };
    return rotulos;
}

void CriaGrelhasViagem(GridView *viagens, GridView *custos, GridView *ccusto)
{
    if (viagens)
        MervoListas::Cria_lvwLISTA(viagens, EspecViagens);
    if (custos)
        MervoListas::Cria_lvwLISTA(custos, EspecCustos);
    if (ccusto)
        MervoListas::Cria_lvwLISTA(ccusto, EspecCCusto);
}

QString TextoMontante(Moeda valor)
{
    return EDiv::FDNum(valor, DecimaisMoeda).trimmed();
}

void CarregaCustos(GridView *custos, const CustosViagem &valores)
{
    // Without clearing, a second load would append ten more rows, and readers by position would
    // still get the old amounts.
    custos->modelo()->limpaLinhas();
    const std::array<Moeda, 10> montantes = valores.emLinhas();
    for (int i = 0; i < 10; ++i) {
        const qint32 n = MervoListas::lvw_AddLinha(custos);
        MervoListas::lvw_PutValue(custos, n, Custo, RotulosCustos().at(i));
        MervoListas::lvw_PutValue(custos, n, Valor, TextoMontante(montantes[std::size_t(i)]));
    }
}

CustosViagem LeCustos(GridView *custos)
{
    // Rows the list lacks stay at zero; rows past the tenth are ignored.
    std::array<Moeda, 10> m{};
    const int n = std::min(custos->linhas(), 10);
    for (int i = 0; i < n; ++i)
        m[std::size_t(i)] = lido(MervoListas::lvw_GetValue(custos, i + 1, Valor));
    return {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9]};
}

qint16 DiasViagem(const QStringList &datasAMD)
{
    QString primeira, ultima;
    for (const QString &d : datasAMD) {
        // Only valid yyyy-MM-dd text gets past here, which is why comparing the strings below also
        // orders the dates.
        if (!QDate::fromString(d, QStringLiteral("yyyy-MM-dd")).isValid())
            continue;
        if (primeira.isEmpty() || d < primeira)
            primeira = d;
        if (ultima.isEmpty() || d > ultima)
            ultima = d;
    }
    qint64 dias = 0;
    // From 2024-03-30 to 2024-04-02 daysTo gives 3, and the added 1 makes 4 days.
    if (!primeira.isEmpty())
        dias = QDate::fromString(primeira, QStringLiteral("yyyy-MM-dd"))
                   .daysTo(QDate::fromString(ultima, QStringLiteral("yyyy-MM-dd")))
               + 1;
    if (dias == 0 && !datasAMD.isEmpty())
        dias = 1;
    // Capped before the cast, since a longer span would not fit in qint16.
    return static_cast<qint16>(std::min<qint64>(dias, 32767));
}

qint16 CalculaDiasViagem_Local(GridView *viagens)
{
    QStringList datas;
    for (int i = 1; i <= viagens->linhas(); ++i) {
        const QString celula = MervoListas::lvw_GetValue(viagens, i, QStringLiteral("Data"));
        // A blank cell still adds an empty entry, so a list of undated legs counts as 1 day, not
        // 0.
        datas << (celula.trimmed().isEmpty() ? QString() : EDiv::partilhado().PData(celula, false, false));
    }
    return DiasViagem(datas);
}

QString TextoDiasViagem(qint16 dias)
{
    return QStringLiteral("Dias de viagem -> ") + QString::number(dias);
}

Moeda ValorCentro(Moeda total, Moeda peso)
{
    // 12.5% of 100.01 is 12.50125, which the first rounding takes to 12.5012.
    return Arredonda_Moeda(total.vezesPercentagem(peso, Arredondamento::MeioPar, 4), DecimaisMoeda, 1);
}

void CalculaCustosLocais(GridView *custos, GridView *ccusto)
{
    // With fewer than eight rows there is no total, and every centre gets zero.
    const Moeda total = custos->linhas() >= 8 ? lido(MervoListas::lvw_GetValue(custos, 8, Valor)) : Moeda();
    for (int i = 1; i <= ccusto->linhas(); ++i) {
        const Moeda peso = lido(MervoListas::lvw_GetValue(ccusto, i, QStringLiteral("Peso")));
        MervoListas::lvw_PutValue(ccusto, i, Valor, TextoMontante(ValorCentro(total, peso)));
    }
}

} // namespace Viagens
