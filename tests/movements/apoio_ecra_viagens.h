#pragma once
// The trip screen under test: a seeded office (masters with five-character codes, three stored
// trips), a dialog double that writes scripted rows into the screen's lists, and readers of
// what the screen shows.

#include "apoio_viagens.h"

#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "movements/frm_mov_viagens.h"
#include "movements/viagens_dialogos.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include <QLabel>
#include <QLineEdit>

#include <functional>

namespace apoio_ecra_viagens {

using namespace apoio_viagens;

// Records each call; runs the scripted change for it, if any.
class DialogosDuplo final : public DialogosViagem {
public:
    // One entry per call, in call order, each starting with the dialog's name. It is never cleared
    // here, so entries pile up over the double's life.
    QStringList chamadas;
    // Left empty, a script makes its dialog record the call and change nothing, as if the user had
    // closed it. The test before each call is needed because invoking an empty std::function
    // throws.
    std::function<void(const QString &, GridView *)> linhas;
    std::function<void(GridView *, QString &)> despesas;
    std::function<void(GridView *)> centros;

    void AbrirLinhas(const QString &accao, GridView *viagens) override
    {
        chamadas << QStringLiteral("Linhas ") + accao;
        if (linhas)
            linhas(accao, viagens);
    }
    void AbrirDespesas(GridView *custos, qint16 dias, const QString &seguradora, QString &modo) override
    {
        // The text is built before the script runs, so it holds the mode the screen passed in, not
        // the one the script may write back through `modo`. Four days, insurer 00001 and mode
        // Cartão give "Despesas 4 00001 Cartão".
        chamadas << QStringLiteral("Despesas %1 %2 %3").arg(dias).arg(seguradora, modo);
        if (despesas)
            despesas(custos, modo);
    }
    // The script receives only the grid; the process number can be checked through `chamadas`.
    void AbrirCentroCustos(const QString &processo, GridView *ccusto) override
    {
        chamadas << QStringLiteral("CentroCustos ") + processo;
        if (centros)
            centros(ccusto);
    }
    void EnviarEmail(EmailViagem qual, frmMovViagens &) override
    {
        // Nothing is sent and no script runs; the kind of mail is logged as its enum number, so
        // reordering EmailViagem changes the expected texts.
        chamadas << QStringLiteral("Email %1").arg(int(qual));
    }
};

// Appends a leg as the leg dialog writes it (regional dates).
inline void acrescentaPerna(GridView *g, const QString &data, const QString &hora, const QString &origem,
                            const QString &destino, const QString &hotel = QString())
{
    // The new row's number addresses every write below, so the row has to be added first.
    const qint32 n = MervoListas::lvw_AddLinha(g);
    MervoListas::lvw_PutValue(g, n, QStringLiteral("Data"), data);
    MervoListas::lvw_PutValue(g, n, QStringLiteral("Hora"), hora);
    MervoListas::lvw_PutValue(g, n, QStringLiteral("ItinerarioOrigem"), origem);
    MervoListas::lvw_PutValue(g, n, QStringLiteral("ItinerarioDestino"), destino);
    MervoListas::lvw_PutValue(g, n, QStringLiteral("ListaEspera"), QStringLiteral("Não"));
    MervoListas::lvw_PutValue(g, n, QStringLiteral("Hotel"), hotel);
}

// Appends a cost-centre row with its weight as text and a zero amount written with a decimal
// comma. The amount is not worked out from the weight here.
inline void acrescentaCentro(GridView *g, const QString &centro, const QString &peso)
{
    const qint32 n = MervoListas::lvw_AddLinha(g);
    MervoListas::lvw_PutValue(g, n, QStringLiteral("NumRegisto"), QStringLiteral("0"));
    MervoListas::lvw_PutValue(g, n, QStringLiteral("CentroCusto"), centro);
    MervoListas::lvw_PutValue(g, n, QStringLiteral("Peso"), peso);
    MervoListas::lvw_PutValue(g, n, QStringLiteral("Valor"), QStringLiteral("0,00"));
}

// Every row of a list, the cells of `campos` joined by "|".
inline QStringList celulas(GridView *g, const QStringList &campos)
{
    QStringList r;
    // Grid rows count from 1, so the last one is linhas() itself. An empty grid gives an empty
    // list.
    for (int n = 1; n <= g->linhas(); ++n) {
        QStringList c;
        for (const QString &campo : campos)
            c << MervoListas::lvw_GetValue(g, n, campo);
        // An empty cell keeps its place between the bars: origin OPO, no hotel and destination LIS
        // read as "OPO||LIS".
        r << c.join(u'|');
    }
    return r;
}

// The masters of the seeded office and three stored trips:
//  0000000001 Rui Sá, 2024-03-30 to 2024-04-02, state EMI, two legs, CC1 60 % / CC2 40 %;
//  0000000002 Eva Lobo, 2024-05-10, state RES, one leg to a place that is gone, centre ZZ gone;
//  0000000003 Rui Sá, no legs, no state.
inline void semeia(const QSqlDatabase &db)
{
    // Only these two tables are emptied; the rest are added to as they stand, so a second run on
    // the same database would insert the same rows again.
    executa(db, QStringLiteral("DELETE FROM tabpassageiros; DELETE FROM tabmotivosviagem"));
    executa(db, QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao, maxviagens, maxviagensdatacontrolo) "
                               "VALUES ('00001', 'Rui Sá', 0, ''), ('00002', 'Eva Lobo', 0, '')"));
    executa(db, QStringLiteral("INSERT INTO tabmotivosviagem (motivoviagem, designacao, controlamaxviagens) "
                               "VALUES ('00001', 'Reunião', 0)"));
    // ANU is used by none of the stored trips, which leaves one state that matches no row.
    executa(db, QStringLiteral("INSERT INTO tabestadosbilhete (estadobilhete, designacao) "
                               "VALUES ('EMI', 'Emitido'), ('RES', 'Reservado'), ('ANU', 'Anulado')"));
    executa(db, QStringLiteral("INSERT INTO tabseguradoras (seguradora, designacao) VALUES ('00001', 'Segura & Cia')"));
    // XXX is left out on purpose: the leg of trip 2 points to it and finds no designation.
    executa(db, QStringLiteral("INSERT INTO tabitinerarios (itinerario, designacao) "
                               "VALUES ('LIS', 'Lisboa'), ('OPO', 'Porto')"));
    executa(db, QStringLiteral("INSERT INTO tabhoteis (hotel, designacao) VALUES ('H1', 'Hotel Sol')"));
    // The figures of trip 1 agree with each other: 500 + 120.5 + 0 + 10 + 30 + 20 + 0 = 680.5, and
    // 30 March to 2 April counts as 4 days with both ends included. Trip 3 also carries reason
    // 00009, which is not among the seeded reasons. Change one cost and the total and the centre
    // amounts below must follow.
    executa(db, QStringLiteral(
        "INSERT INTO movviagens (idprocesso, data, passageiro, motivoviagem, estadobilhete, seguradora, viatura, agencia, "
        "comseguro, comhotel, comviatura, comdespesas, comadiantamento, reservaefectuadapor, numerobilhete, sata_id, "
        "sata_milhas, adiantamento, adiantamentomodo, custo_aviao, custo_hotel, custo_viatura, custo_seguros, "
        "custo_alimentacao, custo_transportes, custo_outros, custo_total, custo_saldo, alert_data, alert_executado, "
        "diasviagem, observacoes) VALUES "
        "('0000000001', '2024-03-30', '00001', '00001', 'EMI', '00001', '', '', 1, 0, 0, 1, 1, 'Ana', 'TK1', '', 0, "
        "100, 'Cartão', 500, 120.5, 0, 10, 30, 20, 0, 680.5, 50, '2024-03-25', 0, 4, 'Nota'), "
        "('0000000002', '2024-05-10', '00002', '00001', 'RES', '', '', '', 0, 0, 0, 0, 0, '', '', '', 0, "
        "0, '', 0, 0, 0, 0, 0, 0, 0, 0, 0, '', 0, 1, ''), "
        "('0000000003', '', '00001', '00009', '', '', '', '', 0, 0, 0, 0, 0, '', '', '', 0, "
        "0, '', 0, 0, 0, 0, 0, 0, 0, 0, 0, '', 0, 0, '')"));
    // The legs of trip 1 go in with the later date first, so insertion order differs from date
    // order.
    executa(db, QStringLiteral(
        "INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerarioorigem, itinerariodestino, listaespera, hotel, "
        "hotelentrada, hotelsaida, eliminar) VALUES "
        "('0000000001', '2024-04-02', '18:00', 'LIS', 'OPO', 0, '', '', '', 'N'), "
        "('0000000001', '2024-03-30', '08:15', 'OPO', 'LIS', 1, 'H1', '2024-03-30', '2024-04-02', 'N'), "
        "('0000000002', '2024-05-10', '', 'OPO', 'XXX', 0, '', '', '', 'N')"));
    // The amounts are shares of the 680.5 total: 60 % is 408.3 and 40 % is 272.2. No cost centre
    // is inserted by this function, only these references to them.
    executa(db, QStringLiteral(
        "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) VALUES "
        "('0000000001', 'CC1', '2024', '03', 60, 408.3, 'N'), ('0000000001', 'CC2', '2024', '03', 40, 272.2, 'N'), "
        "('0000000002', 'ZZ', '2024', '05', 100, 0, 'N')"));
}

// Ticks the given states in the screen's saved filter of user "ana".
inline void filtro(const QSqlDatabase &db, const QStringList &estados)
{
    // Each state becomes a row of its own, EMI giving the key "Estado_EMI"; an empty list writes
    // nothing. Existing rows are not removed, so ticks add up over calls.
    for (const QString &e : estados)
        executa(db, QStringLiteral("INSERT INTO utilconfig_div (utilizador, nomeform, chave, conteudo, tipoconteudo) "
                                   "VALUES ('ana', 'frmMovViagens', 'Estado_%1', '1', 'String')")
                        .arg(e));
}

} // namespace apoio_ecra_viagens
