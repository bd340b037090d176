/*
 * Fills a database with generated rows through set-based SQL, where a running number g yields each
 * id, date and foreign code by arithmetic, so every run gives the same data. The first function
 * brings the structure up to date, then inserts lookup rows, budgets, trips and the trips' legs
 * and centre rows. The second adds cards charged to centres C000 to C099, which the first one
 * inserts, so it belongs after it.
 */
#pragma once
// Ten years of an office, for the benchmarks that read trips: 2,000 passengers, 300 places and
// hotels, 100 cost centres with ten years of monthly budgets, 100,000 trips (one a day and a
// bit) of 3 legs each and 500,000 trip cost-centre rows; on request 100,000 cards as well.

#include "app/adatabase.h"

#include "apoio_bd.h"

// Returns false at the first step that fails; no transaction is opened here, so this function does
// not itself undo the earlier steps.
inline bool povoaEscritorioDezAnos(const QSqlDatabase &db)
{
    // Any outcome other than Feita ends the run before a row is inserted.
    if (ADataBase::ActualizaEstrutura(db, true).estado != ADataBase::EstadoEstrutura::Feita)
        return false;
    // Order matters to the reader: codes come before the trips that use them. The id and date
    // formulas are repeated for trips, legs and centre rows and must change together. Integer
    // division puts about 27 trips on a day: g = 27 gives day 0, g = 28 day 1, and g = 100000 day
    // 3650, 2024-12-29, so even the third leg, two days later, stays within the budgeted years.
    // Trip g takes five neighbouring centres: g = 1 gives C005 to C009, g = 20 wraps to C000 to
    // C004. Their five values of 100 add up to the trip's total of 500.
    const char *passos[] = {
        "INSERT INTO tabpassageiros (passageiro, designacao, maxviagens, maxviagensdatacontrolo) "
        "SELECT lpad(g::text, 5, '0'), 'Passageiro ' || g, 0, '' FROM generate_series(1, 2000) g",
        "INSERT INTO tabmotivosviagem (motivoviagem, designacao, controlamaxviagens) "
        "SELECT lpad(g::text, 5, '0'), 'Motivo ' || g, 0 FROM generate_series(1, 20) g",
        "INSERT INTO tabestadosbilhete (estadobilhete, designacao) "
        "SELECT lpad(g::text, 5, '0'), 'Estado ' || g FROM generate_series(1, 6) g",
        "INSERT INTO tabitinerarios (itinerario, designacao) "
        "SELECT lpad(g::text, 5, '0'), 'Cidade ' || g FROM generate_series(1, 300) g",
        "INSERT INTO tabhoteis (hotel, designacao) SELECT lpad(g::text, 5, '0'), 'Hotel ' || g "
        "FROM generate_series(1, 300) g",
        "INSERT INTO tabcentrocustos (centrocusto, designacao) "
        "SELECT 'C' || lpad(c::text, 3, '0'), 'Centro ' || c FROM generate_series(0, 99) c",
        "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) "
        "SELECT 'C' || lpad(c::text, 3, '0'), y::text, lpad(m::text, 2, '0'), 10000, 0 "
        "FROM generate_series(0, 99) c, generate_series(2015, 2024) y, generate_series(1, 12) m",
        // One trip a day and a bit over ten years.
        "INSERT INTO movviagens (idprocesso, data, passageiro, motivoviagem, estadobilhete, seguradora, viatura, "
        "agencia, comseguro, comhotel, comviatura, comdespesas, comadiantamento, reservaefectuadapor, numerobilhete, "
        "sata_id, sata_milhas, adiantamento, adiantamentomodo, custo_aviao, custo_hotel, custo_viatura, custo_seguros, "
        "custo_alimentacao, custo_transportes, custo_outros, custo_total, custo_saldo, alert_data, alert_executado, "
        "diasviagem, observacoes) "
        "SELECT lpad(g::text, 10, '0'), to_char(date '2015-01-01' + (g * 3650 / 100000), 'YYYY-MM-DD'), "
        "lpad((1 + g % 2000)::text, 5, '0'), lpad((1 + g % 20)::text, 5, '0'), "
        "CASE WHEN g % 7 = 0 THEN '' ELSE lpad((1 + g % 6)::text, 5, '0') END, '', '', '', 0, 1, 0, 1, 0, 'Ana', "
        "'TK' || g, '', 0, 0, '', 300, 200, 0, 0, 0, 0, 0, 500, 0, '', 0, 3, '' FROM generate_series(1, 100000) g",
        "INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerarioorigem, itinerariodestino, listaespera, "
        "hotel, hotelentrada, hotelsaida, eliminar) "
        "SELECT v.idprocesso, to_char(v.data::date + k, 'YYYY-MM-DD'), '08:30', lpad((1 + (g + k) % 300)::text, 5, '0'), "
        "lpad((1 + (g + k + 1) % 300)::text, 5, '0'), 0, lpad((1 + g % 300)::text, 5, '0'), v.data, v.data, 'N' "
        "FROM (SELECT g, lpad(g::text, 10, '0') AS idprocesso, to_char(date '2015-01-01' + (g * 3650 / 100000), "
        "'YYYY-MM-DD') AS data FROM generate_series(1, 100000) g) v, generate_series(0, 2) k",
        "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
        "SELECT lpad(g::text, 10, '0'), 'C' || lpad(((g * 5 + k) % 100)::text, 3, '0'), "
        "to_char(date '2015-01-01' + (g * 3650 / 100000), 'YYYY'), to_char(date '2015-01-01' + (g * 3650 / 100000), 'MM'), "
        "20, 100, 'N' FROM generate_series(1, 100000) g, generate_series(0, 4) k",
        "ANALYZE",
    };
    // Latin-1 decoding suits these statements because they are pure ASCII; accented text added
    // here would be garbled.
    for (const char *p : passos)
        if (!executa(db, QString::fromLatin1(p)))
            return false;
    return true;
}

// 100,000 cards over the same ten years, charged to the same centres.
inline bool povoaCartoesDezAnos(const QSqlDatabase &db)
{
    // Card values run from 1 to 1250.75 (g % 5000 = 4999 gives 1249.75 + 1), and g % 3 / 2 is
    // integer division, so only every third card is concluded. ANALYZE runs only after a
    // successful insert, to give the planner statistics on the new rows.
    return executa(db, QStringLiteral(
               "INSERT INTO movcartoes (idprocesso, cartao, codigoencomenda, cartaovalor, datacarregamento, "
               "dataentrega, motivo, entregara, centrocusto, concluido, facturado, fatura, pagamento, "
               "pagamentoalertdata, pagamentoalertexecutado) "
               "SELECT lpad(g::text, 10, '0'), lpad((g * 7919 % 1000003)::text, 16, '4'), 'E' || g, "
               "(g % 5000) / 4.0 + 1, to_char(date '2015-01-01' + (g * 3650 / 100000), 'YYYY-MM-DD'), "
               "to_char(date '2015-01-01' + (g * 3650 / 100000) + 2, 'YYYY-MM-DD'), "
               "'Carregamento para deslocação número ' || g, 'Passageiro ' || (1 + g % 2000), "
               "'C' || lpad((g % 100)::text, 3, '0'), g % 3 / 2, g % 2, g % 2, g % 2, "
               "to_char(date '2015-01-01' + (g * 3650 / 100000), 'YYYY-MM-DD'), g % 2 "
               "FROM generate_series(1, 100000) g"))
           && executa(db, QStringLiteral("ANALYZE movcartoes"));
}
