#include "movements/viagens_gravacao.h"

#include "app/loggeral.h"
#include "app/numeracao_preparada.h"
#include "services/bloqueios.h"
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
#include <QRegularExpression>
#include <QSqlQuery>

#include <optional>
#include <utility>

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
                    " OR (l.locktype = 'advisory' AND l.objsubid = 2 AND l.granted"
                    "  AND l.classid = ? AND l.objid IN (?, ?, ?, ?)"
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

// How a save takes its turn: a new trip written side by side and numbered at the end, or the
// turn and the number taken first (a trip the one-by-one writers must write, or a second try).
enum class Vez { NoFim, Primeiro };

QString gravaNaTransaccao(const QSqlDatabase &db, const QString &opcao, const QString &login, const QString &rotulo,
                          const ViagemDados &dados, Vez vez, const ObservadorGravacao &observador,
                          QString *versaoGravada);

// A lock kept past the limit: named after the rollback, while its holders still hold it (those
// queued behind another of them left out); the lock kit names the holder it saw instead.
[[noreturn]] void relancaEspera(const QSqlDatabase &db, const QString &rotulo, const ViagemDados &dados)
{
    throw Bloqueios::pelos(db, sessoesQueBloqueiam(db, rotulo, dados), FragmentoSql());
}

} // namespace

QString TextoBloqueio(const QString &rotulo, const QString &login)
{
    return primeirosCaracteres(QStringLiteral("Gravando Viagem ") + rotulo + QStringLiteral(" (") + login
                                   + QStringLiteral(")"),
                               100);
}

namespace {

QString gravaComSegundaVez(const QSqlDatabase &db, const QString &opcao, const QString &login,
                           const QString &rotulo, const ViagemDados &dados, const ObservadorGravacao &observador,
                           QString *versaoGravada)
{
    // The server may end a save against another one (a deadlock, a number taken meanwhile):
    // rolled back whole, it is tried once more with its turn taken first.
    ErrorInfo ultimo;
    for (const Vez vez : {Vez::NoFim, Vez::Primeiro}) {
        try {
            return gravaNaTransaccao(db, opcao, login, rotulo, dados, vez, observador, versaoGravada);
        } catch (const RuntimeError &e) {
            if (rotulo == NovoRegisto)
                escrita::largaFila(db);
            if (EsperaExcedida::causa(e))
                relancaEspera(db, rotulo, dados);
            if (e.number() == ErroNumero::Overflow || e.number() == ErroNumero::ConteudoNaoSuportado)
                throw escrita::semMoldura(e);
            if (e.number() == ErroNumero::ChavesDuplicadas)
                throw escrita::chaveDuplicada(e);
            if (e.number() != ErroNumero::RepetirOperacao)
                throw;
            ultimo = e.info();
        }
    }
    // A second deadlock: the lock kit names the other sessions of it.
    if (ultimo.estadoSql == u"40P01")
        throw RuntimeError(ultimo);
    throw RuntimeError(ErroNumero::RepetirOperacao,
                       QStringLiteral("A gravação colidiu duas vezes com a de outro posto e não foi feita: "
                                      "nada foi gravado. Grave novamente."));
}

} // namespace

QString GravaViagemCompleta(const QSqlDatabase &db, const QString &opcao, const QString &login,
                            const QString &rotulo, const ViagemDados &dados, const ObservadorGravacao &observador,
                            QString *versaoGravada)
{
    // Whatever the save waits for (the number's rows included), the holder is named.
    return Bloqueios::vigiada(
        db, [&] { return gravaComSegundaVez(db, opcao, login, rotulo, dados, observador, versaoGravada); });
}

namespace {

QString gravaNaTransaccao(const QSqlDatabase &db, const QString &opcao, const QString &login, const QString &rotulo,
                          const ViagemDados &dados, Vez vez, const ObservadorGravacao &observador,
                          QString *versaoGravada)
{
    const auto passo = [&](PassoGravacao p, const QString &processo) {
        if (observador)
            observador(p, processo);
    };

    const bool novo = rotulo == NovoRegisto;
    if (novo && vez == Vez::NoFim && escrita::escreveInteira(dados))
        NumeracaoPreparada::prepara(db);
    Transaccao t(db);
    // A session that keeps what the save needs locked makes it give up, not hang.
    Bloqueios::limitaEspera(db);
    // The office's saves wait for this one's turn, not for its disk.
    t.descargaForaDaVez();

    // The trip's date and days as its legs will give them, set with the header; set again at the
    // end only when the stored legs say otherwise.
    const escrita::DataDias previstos = escrita::dataDiasPrevistos(dados.linhas);

    // Saves run side by side (their locks' order: docs/desenvolvimento.md). The Locker row is
    // their last step before the commit, after every row written: the saves end one after the
    // other, and none waits there while holding anything a save before it still needs. A new
    // trip's header is written under a key of this session's and takes its number there, in that
    // turn: the number is the highest committed plus one, so a save that failed leaves no gap,
    // and a writer that takes the Locker row first is waited for. The centre rows (with their
    // budget moves, before the turn), the turn, the number, the legs, the log and the commit go in
    // one message: a client answering between them would keep all the office's saves waiting. Taken apart only for an observer, which acts in
    // between.
    if (novo && vez == Vez::NoFim && escrita::escreveInteira(dados)) {
        const QString chave = escrita::chaveProvisoria(db);
        if (const std::optional<escrita::NovaEscrita> nova = escrita::escreveNova(db, chave, dados, previstos)) {
            // Every step done by now, reported in its order.
            passo(PassoGravacao::Cabecalho, rotulo);
            passo(PassoGravacao::MarcaLinhas, rotulo);
            for (qsizetype i = 0; i < dados.linhas.size(); ++i)
                passo(PassoGravacao::Linha, rotulo);
            passo(PassoGravacao::PurgaLinhas, rotulo);
            passo(PassoGravacao::MarcaCentros, rotulo);
            for (qsizetype i = 0; i < dados.centros.size(); ++i)
                passo(PassoGravacao::Centro, rotulo);
            passo(PassoGravacao::PurgaCentros, rotulo);
            passo(PassoGravacao::Documentos, rotulo);
            const QString texto = TextoBloqueio(rotulo, login);
            escrita::Numeracao n;
            if (!observador) {
                n = escrita::numeracao(
                    t.confirmar(escrita::instrucaoNumeracao(db, texto, opcao, *nova)));
            } else {
                n = escrita::numera(db, texto, opcao, *nova);
                passo(PassoGravacao::Bloqueio, n.numero);
                passo(PassoGravacao::DataDias, n.numero);
                t.confirmar();
            }
            if (!n.registado)
                AvisaFalhaLogGeral(db);
            if (versaoGravada)
                *versaoGravada = n.versao;
            return n.numero;
        }
        // Rows under the key already (left by a database client): written one by one below.
    }

    // A new trip the one-by-one writers write takes its turn and its number first, in the order
    // of the other locks (the trip tables, the numbering, then a trip's centre rows, then the
    // turn, as every save takes them). The numbering held exclusive: no new trip written whole
    // has rows under a number meanwhile.
    QString numero;
    if (novo) {
        escrita::tomaTabelasViagem(db);
        escrita::tomaNumeracao(db);
        escrita::bloqueiaCentros(db);
        escrita::prendeLocker(db, TextoBloqueio(rotulo, login));
        passo(PassoGravacao::Bloqueio, rotulo);
        numero = escrita::proximoNumero(db);
    }

    // The activity log is written in one go before the commit, in the order of the writes.
    QList<EntradaLogGeral> log;
    // A stored trip deleted meanwhile is written again under its number once the save has its
    // turn: no new trip is given the number meanwhile.
    escrita::CabecalhoEscrito cabecalho =
        novo ? escrita::escreveCabecalho(db, numero, dados.cabecalho, &previstos)
             : escrita::escreveCabecalho(db, rotulo, dados.cabecalho, &previstos, dados.versao, [&] {
                   escrita::tomaTabelasViagem(db);
                   escrita::tomaNumeracao(db);
                   escrita::bloqueiaCentros(db);
                   escrita::prendeLocker(db, TextoBloqueio(rotulo, login));
               });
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

    // The header's last version is the one a later save is checked against.
    if (!(guardados == previstos))
        cabecalho.versao =
            Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("UPDATE movviagens SET diasviagem = ?, data = ? "
                                                                    "WHERE idprocesso = ? RETURNING xmin::text"),
                                                     {guardados.dias, guardados.data, valores::chave(p)}))
                .toString();
    Grava_LogGeral(Ligacao(db), opcao, log);
    passo(PassoGravacao::DataDias, p);
    if (novo) {
        t.confirmar();
    } else if (!observador) {
        t.confirmar(escrita::instrucaoLocker(db, TextoBloqueio(rotulo, login)));
    } else {
        escrita::prendeLocker(db, TextoBloqueio(rotulo, login));
        passo(PassoGravacao::Bloqueio, p);
        t.confirmar();
    }
    if (versaoGravada)
        *versaoGravada = cabecalho.versao;
    return p;
}

} // namespace

} // namespace Viagens
