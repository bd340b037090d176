#include "movements/viagens_gravacao.h"

#include "app/loggeral.h"
#include "services/espera_excedida.h"
#include "movements/viagens_escrita.h"
#include "movements/viagens_valores.h"
#include "services/ligacao.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

#include <optional>

namespace Viagens {

namespace {

// The sessions, other than this one, that hold what a save of the trip waits for: the Locker
// row and the turn before it, the budget lock, the turn of a stored trip's centre rows, the
// numbering an import holds, the trip's own rows and the budget rows of its centres. A row's xmax is the transaction that locks it while that transaction holds its own
// id. Asked after the rollback, while they still hold it; nothing when it cannot be read.
QList<int> sessoesQueBloqueiam(const QSqlDatabase &db, const QString &rotulo, const ViagemDados &dados)
{
    QJsonArray centros;
    for (const ViagemCCusto &c : dados.centros)
        centros << c.CentroCusto;
    const QString processo = valores::chave(rotulo).toString();
    QSqlQuery q(db);
    if (!executaIsolado(
            q, db,
            FragmentoSql(
                QStringLiteral(
                    "WITH linhas (bloqueio) AS ("
                    " SELECT xmax FROM locker"
                    " UNION ALL SELECT xmax FROM movviagens WHERE idprocesso = ?"
                    " UNION ALL SELECT xmax FROM movviagens_linhas WHERE idprocesso = ?"
                    " UNION ALL SELECT xmax FROM movviagens_ccustos WHERE idprocesso = ?"
                    " UNION ALL SELECT xmax FROM movdocumentos WHERE idprocesso = ?"
                    " UNION ALL SELECT o.xmax FROM movcentrocustosorc o WHERE o.centrocusto IN ("
                    "  SELECT c.centrocusto FROM movviagens_ccustos c WHERE c.idprocesso = ?"
                    "  UNION SELECT jsonb_array_elements_text(CAST(? AS jsonb))))"
                    "SELECT DISTINCT l.pid FROM pg_locks l WHERE l.granted AND l.pid <> pg_backend_pid() AND ("
                    " (l.locktype = 'transactionid'"
                    "  AND l.transactionid::text IN (SELECT bloqueio::text FROM linhas WHERE bloqueio::text <> '0'))"
                    " OR (l.locktype = 'advisory' AND l.objsubid = 2 AND l.classid = ? AND l.objid IN (?, ?, ?, ?)"
                    "  AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())))"
                    " ORDER BY l.pid"),
                {processo, processo, processo, QStringLiteral("Viagem_") + processo, processo,
                 QString::fromUtf8(QJsonDocument(centros).toJson(QJsonDocument::Compact)), Esquema::ChaveBloqueio,
                 Esquema::BloqueioOrcamento, Esquema::BloqueioViagens, Esquema::BloqueioCentrosViagens,
                 Esquema::BloqueioNumeracao})))
        return {};
    QList<int> pids;
    while (Consulta::proxima(q))
        pids << q.value(0).toInt();
    return pids;
}

QString gravaNaTransaccao(const QSqlDatabase &db, const QString &opcao, const QString &login, const QString &rotulo,
                          const ViagemDados &dados, const ObservadorGravacao &observador, QString *versaoGravada);

} // namespace

QString TextoBloqueio(const QString &rotulo, const QString &login)
{
    return primeirosCaracteres(QStringLiteral("Gravando Viagem ") + rotulo + QStringLiteral(" (") + login
                                   + QStringLiteral(")"),
                               100);
}

QString GravaViagemCompleta(const QSqlDatabase &db, const QString &opcao, const QString &login,
                            const QString &rotulo, const ViagemDados &dados, const ObservadorGravacao &observador,
                            QString *versaoGravada)
{
    try {
        return gravaNaTransaccao(db, opcao, login, rotulo, dados, observador, versaoGravada);
    } catch (const RuntimeError &e) {
        if (!EsperaExcedida::causa(e))
            throw;
        // Rolled back by now: who holds the lock can be asked on this same connection.
        throw EsperaExcedida(PresencaServidor::identifica(db, sessoesQueBloqueiam(db, rotulo, dados)));
    }
}

namespace {

QString gravaNaTransaccao(const QSqlDatabase &db, const QString &opcao, const QString &login, const QString &rotulo,
                          const ViagemDados &dados, const ObservadorGravacao &observador, QString *versaoGravada)
{
    const auto passo = [&](PassoGravacao p, const QString &processo) {
        if (observador)
            observador(p, processo);
    };

    Transaccao t(db);
    // A session that keeps what the save needs locked makes it give up, not hang.
    EsperaExcedida::limitaEspera(db);

    // Saves run side by side, each under its own number from the start (held until it ends, as
    // the uncommitted trips of the others count for the next number). The Locker row is their
    // last step before the commit, after every row and log line written: the saves end one after
    // the other, and none waits there while holding anything a save before it still needs.
    // The Locker row and the commit go in one message: the office's saves end one after the
    // other, and a client answering between the two would keep all of them waiting. Taken apart
    // only for an observer, which acts in between.
    const auto conclui = [&](const QString &p, const QList<EntradaLogGeral> &log) {
        Grava_LogGeral(Ligacao(db), opcao, log);
        passo(PassoGravacao::DataDias, p);
        if (!observador) {
            t.confirmar(escrita::instrucaoLocker(db, TextoBloqueio(rotulo, login)));
            return;
        }
        escrita::prendeLocker(db, TextoBloqueio(rotulo, login));
        passo(PassoGravacao::Bloqueio, p);
        t.confirmar();
    };

    // The trip's date and days as its legs will give them, set with the header; set again at the
    // end only when the stored legs say otherwise.
    const escrita::DataDias previstos = escrita::dataDiasPrevistos(dados.linhas);

    // A new trip as the screen makes it goes in one statement.
    const QString novo = rotulo == NovoRegisto ? escrita::reservaNumeros(db, 1).constFirst() : QString();
    if (!novo.isEmpty() && escrita::escreveInteira(dados)) {
        if (const std::optional<escrita::NovaEscrita> nova = escrita::escreveNova(db, novo, dados, previstos)) {
            // Every step done by now, reported in its order.
            passo(PassoGravacao::Cabecalho, novo);
            passo(PassoGravacao::MarcaLinhas, novo);
            for (qsizetype i = 0; i < dados.linhas.size(); ++i)
                passo(PassoGravacao::Linha, novo);
            passo(PassoGravacao::PurgaLinhas, novo);
            passo(PassoGravacao::MarcaCentros, novo);
            for (qsizetype i = 0; i < dados.centros.size(); ++i)
                passo(PassoGravacao::Centro, novo);
            passo(PassoGravacao::PurgaCentros, novo);
            passo(PassoGravacao::Documentos, novo);
            conclui(novo, nova->log);
            if (versaoGravada)
                *versaoGravada = nova->versao;
            return novo;
        }
        // Rows of that number are stored already: written one by one below, under the same number.
    }

    // The activity log is written in one go before the commit, in the order of the writes.
    QList<EntradaLogGeral> log;
    const escrita::CabecalhoEscrito cabecalho =
        novo.isEmpty() ? escrita::escreveCabecalho(db, rotulo, dados.cabecalho, &previstos, dados.versao,
                                                   [&] { escrita::reservaNumero(db, rotulo); })
                       : escrita::escreveCabecalho(db, novo, dados.cabecalho, &previstos);
    const QString p = cabecalho.processo;
    log << EntradaLogGeral{cabecalho.alterado ? QStringLiteral("Alterou") : QStringLiteral("Adicionou"),
                           DescricaoCabecalho(p, dados.cabecalho.PassageiroNome)};
    passo(PassoGravacao::Cabecalho, p);

    // Legs the screen still shows keep their rows (unchanged ones are not even rewritten); the
    // trip's other legs go.
    passo(PassoGravacao::MarcaLinhas, p);
    const escrita::Escritas pernas = escrita::escrevePernas(db, p, dados.linhas);
    log += pernas.log;
    for (qsizetype i = 0; i < dados.linhas.size(); ++i)
        passo(PassoGravacao::Linha, p);
    log += escrita::purgaPernas(db, p, pernas.mantidas);
    passo(PassoGravacao::PurgaLinhas, p);

    escrita::bloqueiaCentros(db);
    // The costs count to the month of the earliest dated leg.
    const escrita::DataDias guardados = escrita::dataDiasGuardados(db, p);
    const QString ano = guardados.data.left(4), mes = guardados.data.mid(5, 2);
    if (auto centros = escrita::escreveCentros(db, p, dados.centros, ano, mes)) {
        passo(PassoGravacao::MarcaCentros, p);
        log += centros->log;
        for (qsizetype i = 0; i < dados.centros.size(); ++i)
            passo(PassoGravacao::Centro, p);
        log += escrita::purgaCentros(db, p, centros->mantidas);
    } else {
        Grava_LogGeral(Ligacao(db), opcao, log);
        log.clear();
        Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE movviagens_ccustos SET eliminar = 'S' WHERE idprocesso = ?"),
                                           {p}));
        passo(PassoGravacao::MarcaCentros, p);
        for (const ViagemCCusto &c : dados.centros) {
            GravaViagemCCusto(db, opcao, p, c);
            passo(PassoGravacao::Centro, p);
        }
        EliminaRegistosMarcados(db, opcao, p);
    }
    passo(PassoGravacao::PurgaCentros, p);

    Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE movdocumentos SET gravado = 'S' "
                                                      "WHERE idprocesso = ? AND gravado = 'N'"),
                                       {QStringLiteral("Viagem_") + p}));
    passo(PassoGravacao::Documentos, p);

    if (!(guardados == previstos))
        Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE movviagens SET diasviagem = ?, data = ? WHERE idprocesso = ?"),
                                           {guardados.dias, guardados.data, valores::chave(p)}));
    conclui(p, log);
    // Every write above ran in the transaction itself, none in a savepoint: each version of the
    // header it wrote carries the version the first one returned.
    if (versaoGravada)
        *versaoGravada = cabecalho.versao;
    return p;
}

} // namespace

} // namespace Viagens
