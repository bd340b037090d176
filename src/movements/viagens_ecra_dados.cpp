/*
 * Reads trips for display and deletes a trip together with what is stored under it. A row of
 * ListaViagens gives the NumRegisto that LeViagem takes, and the IDProcesso found there is the key
 * for LePernasViagem and for EliminaViagem. The header and its legs come from separate statements,
 * so they may show different moments if another session saves in between. The readers open no
 * transaction; the delete opens and commits its own. No state is kept between calls: each function
 * works on the connection it is given and returns plain values.
 */
#include "movements/viagens_ecra_dados.h"

#include "app/loggeral.h"
#include "movements/viagens_escrita.h"
#include "movements/viagens_valores.h"
#include "services/bloqueios.h"
#include "services/ligacao.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/transaccao.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <limits>
#include <vector>

namespace Viagens {

using valores::aparado;
using valores::txt;

namespace {

// LIKE takes "\" as its escape: doubled, it stands for itself.
QString padraoLike(const QString &s)
{
    // The replace works in place, so it is done on a copy: `a\b` becomes `a\\b`, which LIKE reads
    // as `a\b` again.
    QString r = s;
    return r.replace(u'\\', QStringLiteral("\\\\"));
}

Moeda moeda(const QSqlRecord &r, const char *campo)
{
    return valores::moeda(r.value(QLatin1String(campo)));
}

// A NULL column reads as 0. The cast checks no range, so the column must hold values that fit 16
// bits.
qint16 pequeno(const QSqlRecord &r, const char *campo)
{
    return static_cast<qint16>(r.value(QLatin1String(campo)).toInt());
}

// A NULL column reads as "", so callers cannot tell it from a stored empty text. A column name the
// record lacks gives "" as well, so a misspelt name raises nothing here.
QString texto(const QSqlRecord &r, const char *campo)
{
    return r.value(QLatin1String(campo)).toString();
}

} // namespace

QList<ViagemListada> ListaViagens(const QSqlDatabase &db, const QString &pesquisa, const QStringList &estados)
{
    // Codes and names compare as citext, whose every comparison lowers both sides: over a
    // hundred thousand trips that is most of the time. So the trips' distinct codes are matched
    // once each, and the passenger's name and the date are ranked once each, their order being
    // what ORDER BY v.data, the citext name would give; the trips then join those few rows by
    // the codes' exact text. A code stored NULL stands as '-nulo-', longer than any code.
    QStringList marcas;
    // Filled in step with `marcas`: two states give `?,?` and two values. The values are bound by
    // position, so these must stay ahead of the search values added further down.
    QVariantList valores;
    for (const QString &e : estados) {
        marcas << QStringLiteral("?");
        valores << txt(aparado(e));
    }
    // The inner join to `e` is the state filter: a trip whose state was not asked for finds no
    // partner and drops out. Passenger and date use left joins, so a trip without them stays. With
    // no states the test is `false`, since `IN ()` is not valid SQL. The columns are read by
    // position below: 0 date, 1 row number, 2 process, 3 passenger, 4 state, 5 date rank, 6 name
    // rank.
    FragmentoSql sql(
        QStringLiteral(
            "SELECT v.data, v.numregisto, v.idprocesso, COALESCE(p.designacao, '') AS mpassageirodesignacao, "
            "e.designacao AS mestadobilhete, dc.ordem, COALESCE(p.ordem, 0) FROM movviagens v "
            "JOIN (SELECT s.c, COALESCE(t.designacao, '') AS designacao FROM (SELECT DISTINCT "
            "COALESCE(estadobilhete::text, '-nulo-') AS c FROM movviagens OFFSET 0) s "
            "LEFT JOIN tabestadosbilhete t ON t.estadobilhete = s.c::citext WHERE ")
            + (estados.isEmpty() ? QStringLiteral("false")
                                 : QStringLiteral("(CASE WHEN s.c = '-nulo-' THEN '' ELSE s.c END)::citext IN (")
                                       + marcas.join(u',') + u')')
            // Kept apart (OFFSET 0): merged into the outer join, the state's citext join and
            // test would run once per trip instead of once per distinct code.
            + QStringLiteral(
                " OFFSET 0) e ON e.c = COALESCE(v.estadobilhete::text, '-nulo-') "
                "LEFT JOIN (SELECT s.c, t.designacao, rank() OVER (ORDER BY lower(COALESCE(t.designacao::text, ''))) "
                "AS ordem FROM (SELECT DISTINCT passageiro::text AS c FROM movviagens OFFSET 0) s "
                "LEFT JOIN tabpassageiros t ON t.passageiro = s.c::citext) p ON p.c = v.passageiro::text "
                "LEFT JOIN (SELECT d, rank() OVER (ORDER BY d) AS ordem FROM "
                "(SELECT DISTINCT data AS d FROM movviagens OFFSET 0) s) dc ON dc.d = v.data WHERE v.numregisto > 0"),
        valores);
    if (!pesquisa.trimmed().isEmpty()) {
        const QString like = padraoLike(pesquisa);
        // The brackets keep the three ORs behind the AND; without them a matching process number
        // would bypass the `numregisto > 0` test. Typing " 45 " looks for names and dates
        // containing it with its spaces, but for process 0000000045. The three values follow the
        // order of the marks.
        sql += FragmentoSql(QStringLiteral(" AND (p.designacao LIKE '%' || ? || '%' OR v.idprocesso = ? "
                                           "OR v.data LIKE '%' || ? || '%')"),
                            {like, EDiv::Zerar(pesquisa.trimmed(), 10, u'0', true), like});
    }

    // Sorted by their keys and place; the rows themselves are moved once, into the result.
    struct Chave {
        // Ranks start at 1, so a trip with a NULL passenger code, which gets 0 in `nome`, comes
        // before the others of its date.
        qint64 data; // no date: last
        qint64 nome;
        // Index of the trip in `linhas`, which must therefore keep its order until the result has
        // been built.
        qsizetype lugar;
    };
    std::vector<Chave> chaves;
    std::vector<ViagemListada> linhas;
    // All rows in one result rather than one allocation per row.
    QSqlQuery q(db);
    Consulta::executa(q, sql);
    // The size is -1 when the driver cannot tell it; cast to size_t that would ask for an enormous
    // reserve.
    if (q.size() > 0) {
        chaves.reserve(std::size_t(q.size()));
        linhas.reserve(std::size_t(q.size()));
    }
    while (Consulta::proxima(q)) {
        // The key goes in before its row, so the current size of `linhas` is the index the row is
        // about to get: 0 for the first.
        chaves.push_back({q.isNull(5) ? std::numeric_limits<qint64>::max() : q.value(5).toLongLong(),
                          q.value(6).toLongLong(), qsizetype(linhas.size())});
        // Filled in the field order of ViagemListada, which starts with the row number, while the
        // query starts with the date.
        linhas.push_back({q.value(1).toLongLong(), q.value(0).toString(), q.value(2).toString(), q.value(3).toString(),
                          q.value(4).toString()});
    }
    q.finish();
    // Compares integers only. Keys (2,5), (1,9), (2,3) come out as (1,9), (2,3), (2,5). Equal keys
    // keep the order in which the server sent them, and the query asks for none.
    std::stable_sort(chaves.begin(), chaves.end(), [](const Chave &a, const Chave &b) {
        return a.data != b.data ? a.data < b.data : a.nome < b.nome;
    });
    QList<ViagemListada> r;
    r.reserve(qsizetype(linhas.size()));
    // Each index occurs once among the keys, so no row is moved from twice.
    for (const Chave &c : chaves)
        r.append(std::move(linhas[std::size_t(c.lugar)]));
    return r;
}

QList<EstadoBilheteLista> EstadosBilhete(const QSqlDatabase &db)
{
    QList<EstadoBilheteLista> r;
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql(QStringLiteral("SELECT estadobilhete, designacao FROM tabestadosbilhete ORDER BY designacao")));
    while (Consulta::proxima(q))
        r.append({q.value(0).toString(), q.value(1).toString()});
    return r;
}

std::optional<ViagemGuardada> LeViagem(const QSqlDatabase &db, qint64 numRegisto)
{
    // The version comes in the same statement as the values, so the two belong to one state of the
    // row; read separately, a save in between could pair old values with a new version. `*` does
    // not include xmin, hence the column of its own.
    const auto linha = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT xmin::text AS versao_lida, * FROM movviagens WHERE numregisto = ?"),
                         {numRegisto}));
    if (!linha)
        return std::nullopt;
    const QSqlRecord &r = *linha;
    ViagemGuardada v;
    v.IDProcesso = texto(r, "idprocesso");
    v.Versao = texto(r, "versao_lida");
    // A reference into `v`: what is set through it is part of what is returned.
    ViagemCabecalho &c = v.cabecalho;
    c.ComViatura = pequeno(r, "comviatura");
    c.ComSeguro = pequeno(r, "comseguro");
    c.ComDespesas = pequeno(r, "comdespesas");
    c.ComHotel = pequeno(r, "comhotel");
    c.ComAdiantamento = pequeno(r, "comadiantamento");
    c.Passageiro = texto(r, "passageiro");
    c.MotivoViagem = texto(r, "motivoviagem");
    c.EstadoBilhete = texto(r, "estadobilhete");
    c.Seguradora = texto(r, "seguradora");
    c.Viatura = texto(r, "viatura");
    c.Agencia = texto(r, "agencia");
    c.ReservaEfectuadaPor = texto(r, "reservaefectuadapor");
    c.NumeroBilhete = texto(r, "numerobilhete");
    c.Alert_Data = texto(r, "alert_data");
    c.Alert_Executado = pequeno(r, "alert_executado");
    c.Sata_ID = texto(r, "sata_id");
    c.Sata_Milhas = moeda(r, "sata_milhas");
    c.DiasViagem = pequeno(r, "diasviagem");
    c.Custo_Aviao = moeda(r, "custo_aviao");
    c.Custo_Hotel = moeda(r, "custo_hotel");
    c.Custo_Viatura = moeda(r, "custo_viatura");
    c.Custo_Alimentacao = moeda(r, "custo_alimentacao");
    c.Custo_Transportes = moeda(r, "custo_transportes");
    c.Custo_Seguros = moeda(r, "custo_seguros");
    c.Custo_Outros = moeda(r, "custo_outros");
    c.Custo_Total = moeda(r, "custo_total");
    c.Adiantamento = moeda(r, "adiantamento");
    c.Custo_Saldo = moeda(r, "custo_saldo");
    c.Observacoes = texto(r, "observacoes");
    c.AdiantamentoModo = texto(r, "adiantamentomodo");
    return v;
}

QList<PernaGuardada> LePernasViagem(const QSqlDatabase &db, const QString &processo)
{
    // PostgreSQL sorts NULLs last in ascending order unless told otherwise, hence NULLS FIRST. The
    // row number settles legs with the same date and time, so their order does not change between
    // reads.
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql(QStringLiteral(
                             "SELECT l.numregisto, l.data, l.hora, l.itinerarioorigem, l.itinerariodestino, "
                             "l.listaespera, l.hotel, l.hotelentrada, l.hotelsaida, "
                             "COALESCE(o.designacao,'') AS mitorigem, COALESCE(d.designacao,'') AS mitdestino, "
                             "COALESCE(h.designacao,'') AS mhotel FROM movviagens_linhas l "
                             "LEFT JOIN tabitinerarios o ON o.itinerario = l.itinerarioorigem "
                             "LEFT JOIN tabitinerarios d ON d.itinerario = l.itinerariodestino "
                             "LEFT JOIN tabhoteis h ON h.hotel = l.hotel WHERE l.idprocesso = ? "
                             "ORDER BY l.data NULLS FIRST, l.hora NULLS FIRST, l.numregisto"),
                         {aparado(processo)}));
    QList<PernaGuardada> r;
    while (Consulta::proxima(q)) {
        PernaGuardada p;
        // Keeps the stored row's number with the leg; GravaViagemLinha needs it to update that row
        // instead of inserting another.
        p.linha.NumRegisto = q.value(0).toInt();
        p.linha.Data = q.value(1).toString();
        p.linha.Hora = q.value(2).toString();
        p.linha.ItinerarioOrigem = q.value(3).toString();
        p.linha.ItinerarioDestino = q.value(4).toString();
        p.linha.ListaEspera = static_cast<qint16>(q.value(5).toInt());
        p.linha.Hotel = q.value(6).toString();
        p.linha.HotelEntrada = q.value(7).toString();
        p.linha.HotelSaida = q.value(8).toString();
        p.Origem = q.value(9).toString();
        p.Destino = q.value(10).toString();
        p.HotelDesignacao = q.value(11).toString();
        r.append(p);
    }
    return r;
}

QString DesignacaoMestre(const QSqlDatabase &db, MestreViagem mestre, const QString &codigo)
{
    const QString c = aparado(codigo);
    // A blank code is answered without a query.
    if (c.trimmed().isEmpty())
        return {};
    const char *sql = "";
    // Table and column names cannot be bound as values, so each master has its whole statement and
    // only the code is a parameter. Should a code occur twice, the lowest row number wins, which
    // keeps the answer the same on each call.
    switch (mestre) {
    case MestreViagem::Passageiro:
        sql = "SELECT designacao FROM tabpassageiros WHERE passageiro = ? ORDER BY numregisto LIMIT 1";
        break;
    case MestreViagem::MotivoViagem:
        sql = "SELECT designacao FROM tabmotivosviagem WHERE motivoviagem = ? ORDER BY numregisto LIMIT 1";
        break;
    case MestreViagem::EstadoBilhete:
        sql = "SELECT designacao FROM tabestadosbilhete WHERE estadobilhete = ? ORDER BY numregisto LIMIT 1";
        break;
    case MestreViagem::Seguradora:
        sql = "SELECT designacao FROM tabseguradoras WHERE seguradora = ? ORDER BY numregisto LIMIT 1";
        break;
    case MestreViagem::Viatura:
        sql = "SELECT designacao FROM tabviaturas WHERE viatura = ? ORDER BY numregisto LIMIT 1";
        break;
    case MestreViagem::Agencia:
        sql = "SELECT designacao FROM tabagencias WHERE agencia = ? ORDER BY numregisto LIMIT 1";
        break;
    }
    const QVariant v = Consulta::primeiroValor(db, FragmentoSql(QString::fromLatin1(sql), {c}));
    return v.isValid() ? v.toString() : QString();
}

namespace {

void eliminaViagem(const QSqlDatabase &db, const QString &opcao, const QString &processo,
                   const QString &nomePassageiro)
{
    const QString p = aparado(processo);
    // Documents are filed under a prefixed key: trip 0000000045 has its own under
    // Viagem_0000000045.
    const QString documentos = QStringLiteral("Viagem_") + p;
    // The header and the legs, then the centre rows' lock, where a stored trip's save takes it
    // (the locks' one order: docs/desenvolvimento.md).
    Transaccao t(db);
    t.descargaForaDaVez();
    // Row counts are not looked at: a trip without legs, centre rows or documents passes through
    // the same steps and still gets its log entry.
    Consulta::executa(db, FragmentoSql(QStringLiteral("DELETE FROM movviagens WHERE idprocesso = ?"), {p}));
    Consulta::executa(db, FragmentoSql(QStringLiteral("DELETE FROM movviagens_linhas WHERE idprocesso = ?"), {p}));
    // Taken before the header delete, this lock could be held while waiting for a header that a
    // save has locked, with that save waiting for this lock: a deadlock.
    escrita::bloqueiaCentros(db);
    Consulta::executa(db, FragmentoSql(QStringLiteral("DELETE FROM movviagens_ccustos WHERE idprocesso = ?"), {p}));
    Consulta::executa(db, FragmentoSql(QStringLiteral("DELETE FROM movdocumentos WHERE idprocesso = ?"), {documentos}));
    Consulta::executa(db,
                      FragmentoSql(QStringLiteral("DELETE FROM movdocumentosbin WHERE idprocesso = ?"), {documentos}));
    // Logged on the same connection before the commit, so the entry and the deletes stand or fall
    // together.
    Grava_LogGeral(Ligacao(db), opcao, QStringLiteral("Eliminou"), DescricaoCabecalho(processo, nomePassageiro));
    t.confirmar();
}

} // namespace

void EliminaViagem(const QSqlDatabase &db, const QString &opcao, const QString &processo,
                   const QString &nomePassageiro)
{
    // Its first lock comes with the transaction: the session's waits are bounded meanwhile.
    const QString p = aparado(processo);
    // The work is passed as a function, next to a condition that looks for the locks it may wait
    // on: the centres' program lock, or rows of the three trip tables. In PostgreSQL xmax holds
    // the transaction that is deleting or locking a row. The code is trimmed as in eliminaViagem,
    // so the condition looks at the same rows the deletes touch, and it is bound three times, once
    // for each SELECT.
    Bloqueios::limitada(
        db, [&] { eliminaViagem(db, opcao, processo, nomePassageiro); },
        Bloqueios::bloqueioDoPrograma(Esquema::BloqueioCentrosViagens) + FragmentoSql(" OR ")
            + Bloqueios::linhasBloqueadas(FragmentoSql(
                QStringLiteral("SELECT xmax FROM movviagens WHERE idprocesso = ? UNION ALL "
                               "SELECT xmax FROM movviagens_linhas WHERE idprocesso = ? UNION ALL "
                               "SELECT xmax FROM movviagens_ccustos WHERE idprocesso = ?"),
                {p, p, p})),
        QStringLiteral("A eliminação esperou demasiado e nada foi eliminado: o registo está bloqueado"));
}

} // namespace Viagens
