// Budget rows moved by many trip cost-centre rows at once, on a durable cluster: the backup
// screen's table restore of 100,000 centre rows over 240 budget rows (a year of 20 centres), and
// the trip import's writer with 5,000 trips on one centre and month. Each written as the office
// writes it: a program login over TCP, with the right of the screen that does it (the copies
// screen's "Executar", the import's "Processar"), in the steps and locks of that screen. Each
// beside the same rows loaded by COPY with the triggers off by the server's administrator (limit
// 2.5x); after each run every budget row must hold the sum of its centre rows.
//
// Needs a PostgreSQL 15 (see bench_esquema.cpp for how the cluster is found or started).

#include "app/acessos_chaves.h"
#include "app/adatabase.h"
#include "movements/viagens_escrita.h"
#include "services/bloqueios.h"
#include "transferencia/transferencia_dados.h"
#include "util/consulta.h"
#include "util/transaccao.h"

#include "apoio_bd.h"
#include "limites.h"
#include "orcamentos_somados.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int LinhasReposicao = 100000;
constexpr int ViagensImportadas = 5000;
constexpr double RazaoMaxima = 2.5;
// Runs of each (ZELVANI_BENCH_VOLTAS, 2 by default), each figure beside its own anchor.
const int Voltas = qEnvironmentVariableIsSet("ZELVANI_BENCH_VOLTAS") ? qMax(1, qEnvironmentVariableIntValue("ZELVANI_BENCH_VOLTAS")) : 2;
// The company, and its program login's name and password.
const BaseDadosBench *g_bd = nullptr;
QString loginBench() { return QStringLiteral("bench%1").arg(QCoreApplication::applicationPid()); }
const QString SenhaBench = QStringLiteral("Bench-Massa1");
const QStringList ColunasCentros{QStringLiteral("idprocesso"), QStringLiteral("centrocusto"), QStringLiteral("ano"),
                                 QStringLiteral("mes"),        QStringLiteral("peso"),        QStringLiteral("valor"),
                                 QStringLiteral("eliminar")};

bool corre(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(200)), qPrintable(q.lastError().text()));
    return false;
}

// The rows of a table file, as the restore hands them to COPY: 20 centres, 12 months of 2024.
QByteArray linhasReposicao()
{
    QByteArray r;
    r.reserve(LinhasReposicao * 48);
    for (int i = 0; i < LinhasReposicao; ++i)
        r += QStringLiteral("%1\tC%2\t2024\t%3\t100\t%4.25\tN\n")
                 .arg(i + 1, 10, 10, QLatin1Char('0'))
                 .arg(i % 20, 3, 10, QLatin1Char('0'))
                 .arg(1 + (i / 20) % 12, 2, 10, QLatin1Char('0'))
                 .arg(1 + i % 90)
                 .toUtf8();
    return r;
}

// Loads the centre rows as the backup screen's restore of the table does (its table lock, the
// table emptied, COPY), in one transaction; with `semGatilhos` the triggers are off (the anchor,
// which only the server's administrator can do).
double repoeCentros(const QSqlDatabase &db, const QByteArray &linhas, bool semGatilhos)
{
    QElapsedTimer t;
    t.start();
    Transaccao tr(db);
    if (semGatilhos) {
        Consulta::executa(db, FragmentoSql(QStringLiteral("SET LOCAL session_replication_role = replica")));
        Consulta::executa(db, FragmentoSql(QStringLiteral("DELETE FROM movviagens_ccustos")));
    } else {
        TransferenciaDados::limitaEsperaBloqueio(db);
        TransferenciaDados::bloqueia(db, QStringLiteral("MovViagens_CCustos"));
        TransferenciaDados::apaga(db, QStringLiteral("MovViagens_CCustos"));
    }
    {
        TransferenciaDados::Carga carga(db, QStringLiteral("movviagens_ccustos"), ColunasCentros);
        carga.linhasTexto(linhas);
        carga.termina();
    }
    tr.confirmar();
    return t.nsecsElapsed() / 1e9;
}

void BM_ReposicaoCentros(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    const QSqlDatabase admin = g_bd->administrador();
    const QByteArray linhas = linhasReposicao();
    for (auto _ : state) {
        Limites::programa().inicioMedida();
        const double ancora = repoeCentros(admin, linhas, true);
        // The anchor left the budget rows behind: made right again by their own trigger.
        corre(admin, QStringLiteral("UPDATE movcentrocustosorc SET executado = executado"));
        const double programa = repoeCentros(db, linhas, false);
        state.SetIterationTime(programa);
        state.counters["ancora_s"] = ancora;
        const qint64 errados = orcamentosErrados(admin);
        Limites::programa().verifica("table restore: budget rows not the sum of their centre rows", double(errados),
                                     0, "rows");
        Limites::programa().comparaComAncora("restore of 100,000 centre rows over 240 budget rows", programa * 1000,
                                             "the same rows by COPY, triggers off", ancora * 1000, RazaoMaxima, "ms");
    }
}
BENCHMARK(BM_ReposicaoCentros)->Unit(benchmark::kMillisecond)->Iterations(Voltas)->UseManualTime();

// 5,000 new trips of one leg and one centre, all counting to C001 in June 2024.
std::vector<ViagemDados> viagensImportadas()
{
    std::vector<ViagemDados> r(ViagensImportadas);
    for (int i = 0; i < ViagensImportadas; ++i) {
        ViagemDados &d = r[std::size_t(i)];
        d.cabecalho.Passageiro = QStringLiteral("00001");
        d.cabecalho.PassageiroNome = QStringLiteral("Passageiro 1");
        ViagemLinha l;
        l.Data = QStringLiteral("2024-06-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        l.Hora = QStringLiteral("09:00");
        l.ItinerarioOrigem = QStringLiteral("00001");
        l.ItinerarioDestino = QStringLiteral("00002");
        d.linhas << l;
        d.centros << ViagemCCusto{QStringLiteral("C001"), Moeda::deInteiro(100), Moeda::deInteiro(10 + i % 7)};
    }
    return r;
}

// The import's writer as its screen runs it (importa_viagens_dados.cpp), in one transaction: the
// trip tables, the numbering, the centre rows' lock and the turn, the run's numbers, the trips.
// The first number.
qint64 importa(const QSqlDatabase &db, const std::vector<ViagemDados> &dados)
{
    namespace escrita = Viagens::escrita;
    Transaccao tr(db);
    Bloqueios::limitaEspera(db);
    tr.descargaForaDaVez();
    escrita::tomaTabelasViagem(db);
    escrita::tomaNumeracao(db);
    escrita::bloqueiaCentros(db);
    escrita::prendeLocker(db, QStringLiteral("Gravando Viagem (") + loginBench() + u')');
    const qint64 primeiro = escrita::proximoNumero(db, ViagensImportadas).toLongLong();
    QList<escrita::ViagemNova> viagens;
    for (int i = 0; i < ViagensImportadas; ++i)
        viagens << escrita::ViagemNova{QString::number(primeiro + i).rightJustified(10, u'0'), &dados[std::size_t(i)],
                                       escrita::DataDias{dados[std::size_t(i)].linhas[0].Data, 1}};
    escrita::escreveNovas(db, viagens);
    tr.confirmar();
    return primeiro;
}

void BM_ImportacaoUmMes(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    const QSqlDatabase admin = g_bd->administrador();
    const std::vector<ViagemDados> dados = viagensImportadas();
    for (auto _ : state) {
        Limites::programa().inicioMedida();
        QElapsedTimer t;
        t.start();
        const qint64 primeiro = importa(db, dados);
        const double programa = t.nsecsElapsed() / 1e9;
        const qint64 errados = orcamentosErrados(admin);
        const QString intervalo = QStringLiteral("idprocesso BETWEEN '%1' AND '%2'")
                                      .arg(QString::number(primeiro).rightJustified(10, u'0'),
                                           QString::number(primeiro + ViagensImportadas - 1).rightJustified(10, u'0'));
        // The same rows again by COPY from files the server writes, with the triggers off.
        const QString pasta = QStringLiteral("/tmp/zb_orcamentos_%1").arg(QCoreApplication::applicationPid());
        bool ok = true;
        for (const char *tabela : {"movviagens", "movviagens_linhas", "movviagens_ccustos"})
            ok = ok && corre(admin, QStringLiteral("COPY (SELECT * FROM %1 WHERE %2) TO '%3_%1.copy'")
                                        .arg(QLatin1String(tabela), intervalo, pasta));
        for (const char *tabela : {"movviagens_ccustos", "movviagens_linhas", "movviagens"})
            ok = ok && corre(admin, QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(tabela), intervalo));
        t.restart();
        {
            Transaccao tr(admin);
            Consulta::executa(admin, FragmentoSql(QStringLiteral("SET LOCAL session_replication_role = replica")));
            for (const char *tabela : {"movviagens", "movviagens_linhas", "movviagens_ccustos"})
                ok = ok && corre(admin, QStringLiteral("COPY %1 FROM '%2_%1.copy'").arg(QLatin1String(tabela), pasta));
            tr.confirmar();
        }
        const double ancora = t.nsecsElapsed() / 1e9;
        for (const char *tabela : {"movviagens", "movviagens_linhas", "movviagens_ccustos"})
            QFile::remove(QStringLiteral("%1_%2.copy").arg(pasta, QLatin1String(tabela)));
        corre(admin, QStringLiteral("UPDATE movcentrocustosorc SET executado = executado"));
        if (!ok) {
            state.SkipWithError("the anchor's COPY failed");
            break;
        }
        state.SetIterationTime(programa);
        state.counters["ancora_s"] = ancora;
        Limites::programa().verifica("import: budget rows not the sum of their centre rows", double(errados), 0,
                                     "rows");
        Limites::programa().comparaComAncora("import writer, 5,000 trips on one centre and month", programa * 1000,
                                             "the same rows by COPY, triggers off", ancora * 1000, RazaoMaxima, "ms");
    }
}
BENCHMARK(BM_ImportacaoUmMes)->Unit(benchmark::kMillisecond)->Iterations(Voltas)->UseManualTime();

// The company made and its budgets written by the server's administrator; then the program
// login who may restore copies and run the import works on the shared connection.
bool prepara(BaseDadosBench &bd)
{
    g_bd = &bd;
    const QSqlDatabase db = bd.ligacao();
    if (ADataBase::ActualizaEstrutura(db, true).estado != ADataBase::EstadoEstrutura::Feita)
        return false;
    if (!corre(db, QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) "
                                  "SELECT 'C' || lpad(c::text, 3, '0'), '2024', lpad(m::text, 2, '0'), 100000, 0 "
                                  "FROM generate_series(0, 19) c, generate_series(1, 12) m")))
        return false;
    const QString segurancas =
        ChaveEcra(QStringLiteral("frmSegurancas"), QStringLiteral("Seguranças e Reposição da Base de Dados"));
    const QString importa =
        ChaveEcra(QStringLiteral("frmMovViagens_ImportaExcel"), QStringLiteral("Importar de Viagens (Ficheiro de Excel)"));
    return bd.criaLoginComDireitos(loginBench(), SenhaBench,
                                   {segurancas, ChaveBotao(segurancas, QStringLiteral("cmdExecutar")), importa,
                                    ChaveBotao(importa, QStringLiteral("cmdProcessar"))})
           && bd.entraComo(loginBench(), SenhaBench);
}

} // namespace

int main(int argc, char **argv)
{
    return correSobreBaseDados(argc, argv, QStringLiteral("zb_orcamentos_massa"), prepara);
}
