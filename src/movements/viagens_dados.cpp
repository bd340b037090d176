/*
 * Writes a trip's header, legs and cost-centre rows, with a log entry for each row saved or
 * purged, and reads the centre rows back for the lists. No transaction is opened in this code, so
 * a save that must be all or nothing needs the caller's. The order of calls matters: legs go
 * before centres, because a centre's year and month come from the stored legs, and the purge of
 * marked rows goes after both, because saving a row clears its mark. Changes to legs or centres
 * also touch the header.
 */
#include "movements/viagens_dados.h"

#include "app/loggeral.h"
#include "movements/viagens_escrita.h"
#include "movements/viagens_valores.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>
#include <utility>
#include <vector>

namespace Viagens {

using namespace valores;

namespace {

const QString Adicionou = QStringLiteral("Adicionou");
const QString Alterou = QStringLiteral("Alterou");
const QString Eliminou = QStringLiteral("Eliminou");

int afectadas(QSqlQuery &q)
{
    return q.numRowsAffected();
}

void regista(const QSqlDatabase &db, const QString &opcao, const QString &accao, const QString &descricao)
{
    Grava_LogGeral(Ligacao(db), opcao, accao, descricao);
}

// A trip's legs and centre rows are changed with its header: the screens tell a trip changed
// elsewhere by a new version of the header row alone.
void tocaCabecalho(const QSqlDatabase &db, const QString &processo)
{
    // Setting the column to itself changes no value, but PostgreSQL still writes a new version of
    // the row, which is what the screens look for.
    Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE movviagens SET diasviagem = diasviagem WHERE idprocesso = ?"),
                                       {chave(processo)}));
}

QString proximoProcesso(const QSqlDatabase &db, const QString &tabela)
{
    const QString n = Mervo::GetProximoCodigo(Ligacao(db), tabela, QStringLiteral("IDProcesso"));
    // Cutting an eleventh digit would hand out a number already taken.
    if (n.size() > 10) {
        // Ten digits still pass: 9999999999 is accepted and 10000000000 is refused. Trips get
        // their own failure, built with the connection at hand; the other table gets a plain
        // overflow error.
        if (tabela == u"MovViagens")
            throw escrita::numeracaoEsgotada(db, n.toLongLong());
        throw RuntimeError(ErroNumero::Overflow,
                           QStringLiteral("O número de processo seguinte (%1) excede 10 dígitos.").arg(n));
    }
    return EDiv::Zerar(n, 10, u'0', true);
}

} // namespace

QString DescricaoCabecalho(const QString &processo, const QString &nomePassageiro)
{
    return QStringLiteral("Processo: ") + processo + QStringLiteral("  Passageiro: ") + nomePassageiro;
}

// Saving and purging a leg both build their log text here, so the entries of one leg can be
// matched by reading them. Trip 0000000012 on 2024-03-15 at 10:30 from LIS to OPO ends in
// "Data/Hora: 2024-03-15/10:30  Viagem: LIS/OPO".
QString DescricaoLinha(const QString &processo, const QString &data, const QString &hora, const QString &origem,
                       const QString &destino)
{
    return QStringLiteral("Processo: ") + processo + QStringLiteral("  Data/Hora: ") + data + u'/' + hora
           + QStringLiteral("  Viagem: ") + origem + u'/' + destino;
}

QString DescricaoCCusto(const QString &processo, const QString &centro)
{
    return QStringLiteral("Processo: ") + processo + QStringLiteral("  Centro Custo: ") + centro;
}

// The number logged and returned is the one escreveCabecalho gives back, not the argument, so the
// legs and centres that follow should be saved under the returned one.
QString GravaViagem(const QSqlDatabase &db, const QString &opcao, const QString &processo,
                    const ViagemCabecalho &cabecalho)
{
    const escrita::CabecalhoEscrito e = escrita::escreveCabecalho(db, processo, cabecalho, nullptr);
    regista(db, opcao, e.alterado ? Alterou : Adicionou, DescricaoCabecalho(e.processo, cabecalho.PassageiroNome));
    return e.processo;
}

void GravaViagemLinha(const QSqlDatabase &db, const QString &opcao, const QString &processo, const ViagemLinha &l)
{
    // Both statements below bind these nine values by position, so a new column has to go in at
    // the same place in the list, the UPDATE and the INSERT.
    const QVariantList v = {txt(processo), txt(l.Data), txt(l.Hora), txt(l.ItinerarioOrigem),
                            txt(l.ItinerarioDestino), int(l.ListaEspera), txt(l.Hotel), txt(l.HotelEntrada),
                            txt(l.HotelSaida)};
    QString accao = Adicionou;
    bool escrita = false;
    if (l.NumRegisto > 0) {
        QVariantList vu = v;
        // The two values of the WHERE come last. The trip is matched as well as the number, so a
        // leg number belonging to another trip changes nothing there.
        vu << l.NumRegisto << chave(processo);
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral("UPDATE movviagens_linhas SET idprocesso=?, data=?, hora=?, "
                                            "itinerarioorigem=?, itinerariodestino=?, listaespera=?, hotel=?, "
                                            "hotelentrada=?, hotelsaida=?, eliminar='N' WHERE numregisto = ? "
                                            "AND idprocesso = ?"),
                             vu));
        // A leg that has gone since it was shown matches no row: it is then inserted as new, under
        // a new number, and logged as added. In both cases eliminar becomes 'N', which keeps the
        // row out of the purge.
        escrita = afectadas(q) > 0;
        if (escrita)
            accao = Alterou;
    }
    if (!escrita)
        Consulta::executa(db, FragmentoSql(QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data, hora, "
                                                          "itinerarioorigem, itinerariodestino, listaespera, hotel, "
                                                          "hotelentrada, hotelsaida, eliminar) "
                                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'N')"),
                                           v));
    tocaCabecalho(db, processo);
    regista(db, opcao, accao,
            DescricaoLinha(processo, l.Data, l.Hora, l.ItinerarioOrigem, l.ItinerarioDestino));
}

void GravaViagemCCusto(const QSqlDatabase &db, const QString &opcao, const QString &processo, const ViagemCCusto &c)
{
    // Undated legs do not set the month the costs count to.
    const QString primeira =
        Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT data FROM movviagens_linhas WHERE "
                                                                "idprocesso = ? AND data <> '' ORDER BY data LIMIT 1"),
                                                 {chave(processo)}))
            .toString();
    // The date is text with the year first, which is also why ordering by it finds the earliest
    // leg: "2024-03-15" gives year "2024" and month "03". With no dated leg both stay empty.
    const QString ano = primeira.left(4);
    const QString mes = primeira.mid(5, 2);

    // The row is looked up by trip and centre, not by a number from the caller. If the centre has
    // several rows in the trip, only the one with the lowest number is updated; the others keep
    // their values and their marks.
    const QVariant numRegisto = Consulta::primeiroValor(
        db, FragmentoSql(QStringLiteral("SELECT numregisto FROM movviagens_ccustos WHERE idprocesso = ? "
                                        "AND centrocusto = ? ORDER BY numregisto LIMIT 1"),
                         {chave(processo), chave(c.CentroCusto)}));
    QString accao = Adicionou;
    if (numRegisto.isValid() && !numRegisto.isNull()) {
        Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE movviagens_ccustos SET ano=?, mes=?, peso=?, valor=?, "
                                                          "eliminar='N' WHERE numregisto = ? AND idprocesso = ?"),
                                           {txt(ano), txt(mes), num(c.Peso), num(c.Valor), numRegisto.toLongLong(),
                                            chave(processo)}));
        // Only the year, month, weight, amount and mark were rewritten; the centre is what found
        // the row, so it needs no update.
        accao = Alterou;
    } else {
        Consulta::executa(db, FragmentoSql(QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, "
                                                          "ano, mes, peso, valor, eliminar) "
                                                          "VALUES (?, ?, ?, ?, ?, ?, 'N')"),
                                           {txt(processo), txt(c.CentroCusto), txt(ano), txt(mes), num(c.Peso),
                                            num(c.Valor)}));
    }
    tocaCabecalho(db, processo);
    regista(db, opcao, accao, DescricaoCCusto(processo, c.CentroCusto));
}

// Deletes the legs and then the centre rows marked 'S', and logs each from the values the DELETE
// returns, since the rows can no longer be read afterwards.
void EliminaRegistosMarcados(const QSqlDatabase &db, const QString &opcao, const QString &processo)
{
    // The marks are this transaction's own writes: deleted and read back on its own connection.
    std::vector<std::pair<qint64, QString>> eliminados;
    {
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral("DELETE FROM movviagens_linhas WHERE idprocesso = ? AND eliminar = 'S' "
                                            "RETURNING numregisto, data, hora, itinerarioorigem, itinerariodestino"),
                             {chave(processo)}));
        while (Consulta::proxima(q))
            eliminados.emplace_back(q.value(0).toLongLong(),
                                    DescricaoLinha(processo, q.value(1).toString(), q.value(2).toString(),
                                                   q.value(3).toString(), q.value(4).toString()));
    }
    // RETURNING promises no order, so the entries are sorted by row number to be logged in a
    // steady sequence.
    std::sort(eliminados.begin(), eliminados.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    bool eliminou = !eliminados.empty();
    for (const auto &e : eliminados)
        regista(db, opcao, Eliminou, e.second);

    // The list is reused for the centres, so eliminou has to be set from the legs before this
    // point.
    eliminados.clear();
    {
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral("DELETE FROM movviagens_ccustos WHERE idprocesso = ? AND eliminar = 'S' "
                                            "RETURNING numregisto, centrocusto"),
                             {chave(processo)}));
        while (Consulta::proxima(q))
            eliminados.emplace_back(q.value(0).toLongLong(), DescricaoCCusto(processo, q.value(1).toString()));
    }
    std::sort(eliminados.begin(), eliminados.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    eliminou = eliminou || !eliminados.empty();
    // One touch covers both kinds of row. With nothing deleted the header is left alone, so an
    // empty purge does not make the trip look changed.
    if (eliminou)
        tocaCabecalho(db, processo);
    for (const auto &e : eliminados)
        regista(db, opcao, Eliminou, e.second);
}

// Rewrites the header's days and date from what dataDiasGuardados gives for the trip, and returns
// the days so that the caller need not read them back.
int ActualizaDataDiasViagem(const QSqlDatabase &db, const QString &processo)
{
    const escrita::DataDias d = escrita::dataDiasGuardados(db, processo);
    Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE movviagens SET diasviagem = ?, data = ? WHERE idprocesso = ?"),
                                       {d.dias, txt(d.data), chave(processo)}));
    return d.dias;
}

QString ProximoProcessoViagem(const QSqlDatabase &db)
{
    return proximoProcesso(db, QStringLiteral("MovViagens"));
}

// Cards take their next number from their own table, independently of the trips.
QString ProximoProcessoCartao(const QSqlDatabase &db)
{
    return proximoProcesso(db, QStringLiteral("MovCartoes"));
}

// With the flag, each centre of the master table is listed, and one without a row in the trip
// comes with number 0 and zero amounts. The trip is tested in the join and not in a WHERE, which
// would drop exactly those centres. If the master has A and B and the trip only B with 50, the
// result is A with 0 and B with 50.
QList<ViagemCCustoLista> CarregaCCustosViagem(const QSqlDatabase &db, const QString &processo, bool todos)
{
    // Without the flag the trip's own rows, also of a centre since removed from the master table
    // (an inner join would hide them and the next save would purge them).
    const FragmentoSql sql =
        todos ? FragmentoSql(QStringLiteral("SELECT c.centrocusto, c.designacao, COALESCE(v.numregisto, 0), "
                                            "COALESCE(v.peso, 0), COALESCE(v.valor, 0) FROM tabcentrocustos c "
                                            "LEFT JOIN movviagens_ccustos v ON v.idprocesso = ? "
                                            "AND v.centrocusto = c.centrocusto ORDER BY c.centrocusto, v.numregisto"),
                             {chave(processo)})
              : FragmentoSql(QStringLiteral("SELECT v.centrocusto, COALESCE(c.designacao, ''), v.numregisto, "
                                            "COALESCE(v.peso, 0), COALESCE(v.valor, 0) FROM movviagens_ccustos v "
                                            "LEFT JOIN tabcentrocustos c ON c.centrocusto = v.centrocusto "
                                            "WHERE v.idprocesso = ? ORDER BY v.centrocusto, v.numregisto"),
                             {chave(processo)});
    QList<ViagemCCustoLista> r;
    QSqlQuery q = Consulta::executa(db, sql);
    // Both queries return their five columns in the same order, so one loop reads either; a column
    // moved in one must move in the other.
    while (Consulta::proxima(q)) {
        ViagemCCustoLista l;
        l.CentroCusto = q.value(0).toString();
        l.CentroCustoDesignacao = q.value(1).toString();
        l.NumRegisto = q.value(2).toLongLong();
        l.Peso = moeda(q.value(3));
        l.Valor = moeda(q.value(4));
        r << l;
    }
    return r;
}

} // namespace Viagens
