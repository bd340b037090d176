#pragma once
// The trip store: a trip's header, legs and cost-centre rows as values, and the writers of the
// group `Viagens`. The writers work inside a transaction their caller holds on the connection
// given: they begin, commit and roll back nothing, catch nothing and leave `Locker` alone.
// Every failure raises RuntimeError. Whatever changes a trip's legs or centre rows writes its
// header row too: a new version of that row (xmin) is how a screen learns the trip changed.

#include "util/moeda.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The header of a trip (MovViagens) as the screen or the import hands it over.
struct ViagemCabecalho {
    qint16 ComViatura = 0;
    qint16 ComSeguro = 0;
    qint16 ComDespesas = 0;
    qint16 ComHotel = 0;
    qint16 ComAdiantamento = 0;
    QString Passageiro;
    QString PassageiroNome; // only for the activity log
    QString MotivoViagem;
    QString EstadoBilhete;
    QString Seguradora;
    QString Viatura;
    QString Agencia;
    QString ReservaEfectuadaPor;
    QString NumeroBilhete;
    QString Alert_Data; // DataAMD or ""
    qint16 Alert_Executado = 0;
    QString Sata_ID;
    Moeda Sata_Milhas;
    qint16 DiasViagem = 0;
    Moeda Custo_Aviao;
    Moeda Custo_Hotel;
    Moeda Custo_Viatura;
    Moeda Custo_Alimentacao;
    Moeda Custo_Transportes;
    Moeda Custo_Seguros;
    Moeda Custo_Outros;
    Moeda Custo_Total;
    Moeda Adiantamento;
    Moeda Custo_Saldo;
    QString Observacoes;
    QString AdiantamentoModo; // stored as its first 20 characters
};

// One leg (MovViagens_Linhas). NumRegisto 0 or less: a leg not stored yet.
struct ViagemLinha {
    qint32 NumRegisto = 0;
    QString Data; // DataAMD or ""
    QString Hora; // "HH:mm" or ""
    QString ItinerarioOrigem;
    QString ItinerarioDestino;
    qint16 ListaEspera = 0;
    QString Hotel;
    QString HotelEntrada;
    QString HotelSaida;
};

// One cost-centre row of a trip (MovViagens_CCustos), found by trip and centre.
struct ViagemCCusto {
    QString CentroCusto;
    Moeda Peso;
    Moeda Valor;
};

// A cost centre as the trip's centre lists show it.
struct ViagemCCustoLista {
    qint64 NumRegisto = 0; // 0 for a centre the trip has no row for
    QString CentroCusto;
    QString CentroCustoDesignacao;
    Moeda Peso;
    Moeda Valor;
};

namespace Viagens {

// The label a trip not yet stored carries; exactly this text (case counts) makes a new number.
inline const QString NovoRegisto = QStringLiteral("NOVO REGISTO");

// Writes the header of trip `processo` and returns its number: a new one for NovoRegisto
// (always inserted), else the one given (updated, or inserted again when the row has gone).
QString GravaViagem(const QSqlDatabase &db, const QString &opcao, const QString &processo,
                    const ViagemCabecalho &cabecalho);

// Writes one leg of trip `processo`: updates the row NumRegisto, or inserts one when there is
// none (or NumRegisto <= 0). The new row's number is not handed back.
void GravaViagemLinha(const QSqlDatabase &db, const QString &opcao, const QString &processo, const ViagemLinha &linha);

// Writes the row of (`processo`, centre), in the year and month of the trip's earliest dated leg.
void GravaViagemCCusto(const QSqlDatabase &db, const QString &opcao, const QString &processo,
                       const ViagemCCusto &centro);

// Deletes the trip's legs, then its centre rows, still marked "S", one "Eliminou" entry each.
void EliminaRegistosMarcados(const QSqlDatabase &db, const QString &opcao, const QString &processo);

// Sets the trip's Data (earliest dated leg, or "") and DiasViagem from its legs; returns the days.
int ActualizaDataDiasViagem(const QSqlDatabase &db, const QString &processo);

// The next process number of trips / cards, ten digits; reserves nothing.
QString ProximoProcessoViagem(const QSqlDatabase &db);
QString ProximoProcessoCartao(const QSqlDatabase &db);

// The trip's own centre rows (by centre, then row), or with `todos` every cost centre in code
// order with the trip's values, 0 where it has none.
QList<ViagemCCustoLista> CarregaCCustosViagem(const QSqlDatabase &db, const QString &processo, bool todos);

// The log descriptions of a header, a leg and a centre row.
QString DescricaoCabecalho(const QString &processo, const QString &nomePassageiro);
QString DescricaoLinha(const QString &processo, const QString &data, const QString &hora, const QString &origem,
                       const QString &destino);
QString DescricaoCCusto(const QString &processo, const QString &centro);

} // namespace Viagens
