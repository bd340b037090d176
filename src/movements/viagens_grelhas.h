#pragma once
// The trip screen's inner lists as the screen, its dialogs and their tests build and read them:
// the column specifications, the ten cost rows, the trip days and the cost-centre amounts.

#include "util/moeda.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class GridView;

namespace Viagens {

// Column specifications (Mervo's `EspecColunas`).
inline const QString EspecTabela = QStringLiteral(
    "Nº Registo,0,,,NumRegisto/Passageiro,1850,,,MPassageiroDesignacao/Data,1000,,DATA,Data/Estado,1000,,,MEstadoBilhete/");
inline const QString EspecViagens = QStringLiteral(
    "Nº Registo,0,,,NumRegisto/Data,1000,C,,Data /Hora,600,C,,Hora/Itinerário Origem,0,,,ItinerarioOrigem/"
    "Origem,1200,,,Origem/Itinerário Destino,0,,,ItinerarioDestino/Destino,1200,,,Destino/Espera,700,C,,ListaEspera/"
    "Hotel,0,,,Hotel/Hotel,1200,,,HotelDesignacao/Entrada,1000,C,,HotelEntrada/Saída,1000,C,,HotelSaida/");
inline const QString EspecCCusto = QStringLiteral(
    "Nº Registo,0,,,NumRegisto/C.Custo,0,,,CentroCusto/Centro de Custo,2000,,,CentroCustoDesignacao/"
    "Perc.,750,D,,Peso/Valor,1000,D,,Valor/");
inline const QString EspecCustos = QStringLiteral("Custo,2550,,,Custo/Valor,1200,D,,Valor/");
inline const QString EspecEstadosBilhete = QStringLiteral(",330,,,EstadoBilhete/Designação,3050,,,Designacao/");

// The ten cost rows, in row order: air, lodging, vehicles, meals, local transport, insurance,
// other, total, advance, balance.
struct CustosViagem {
    Moeda Aviao;
    Moeda Hotel;
    Moeda Viatura;
    Moeda Alimentacao;
    Moeda Transportes;
    Moeda Seguros;
    Moeda Outros;
    Moeda Total;
    Moeda Adiantamento;
    Moeda Saldo;

    std::array<Moeda, 10> emLinhas() const;
    friend bool operator==(const CustosViagem &, const CustosViagem &) = default;
};

// The labels of rows 1 to 10.
const QStringList &RotulosCustos();

// Sets up the columns of the legs, costs and centre lists (any may be null).
void CriaGrelhasViagem(GridView *viagens, GridView *custos, GridView *ccusto);

// An amount as these lists show it: DecimaisMoeda decimals, regional separators.
QString TextoMontante(Moeda valor);

// Rewrites the ten cost rows; computes nothing.
void CarregaCustos(GridView *custos, const CustosViagem &valores);
// The amounts of the ten rows (all 0 when the list has no rows).
CustosViagem LeCustos(GridView *custos);

// Days of a trip whose legs carry these dates (`DataAMD`, "" or unreadable ones passed over):
// from the earliest to the latest, both counted; 1 when legs exist but none is dated; 0
// without legs.
qint16 DiasViagem(const QStringList &datasAMD);
// The same over the Data cells of the legs list.
qint16 CalculaDiasViagem_Local(GridView *viagens);
// "Dias de viagem -> " + days.
QString TextoDiasViagem(qint16 dias);

// A centre's share of `total` for a weight in percent: to four decimals (halves to even), then
// to DecimaisMoeda decimals with halves away from zero.
Moeda ValorCentro(Moeda total, Moeda peso);
// Rewrites the Valor of every centre row from the total in row 8 of the cost list.
void CalculaCustosLocais(GridView *custos, GridView *ccusto);

} // namespace Viagens
