// Budget rows moved by many trip cost-centre rows at once, on a durable cluster: the backup
// screen's table restore of 100,000 centre rows over 240 budget rows (a year of 20 centres), and
// the trip import's writer with 5,000 trips on one centre and month. Each beside the same rows
// loaded by COPY with the triggers off (limit 2.5x); after each run every budget row must hold
// the sum of its centre rows.
//
// Needs a PostgreSQL 15 (see bench_esquema.cpp for how the cluster is found or started).

#include "app/adatabase.h"
#include "movements/viagens_escrita.h"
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
// table emptied, COPY), in one transaction; with `semGatilhos` the triggers are off (the anchor).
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
    const QByteArray linhas = linhasReposicao();
    for (auto _ : state) {
        Limites::programa().inicioMedida();
        const double ancora = repoeCentros(db, linhas, true);
        // The anchor left the budget rows behind: made right again by their own trigger.
        corre(db, QStringLiteral("UPDATE movcentrocustosorc SET executado = executado"));
        const double programa = repoeCentros(db, linhas, false);
        state.SetIterationTime(programa);
        state.counters["ancora_s"] = ancora;
        const qint64 errados = orcamentosErrados(db);
        Limites::programa().verifica("table restore: budget rows not the sum of their centre rows", double(errados),
                                     0, "rows");
        Limites::programa().comparaComAncora("restore of 100,000 centre rows over 240 budget rows", programa * 1000,
                                             "the same rows by COPY, triggers off", ancora * 1000, RazaoMaxima, "ms");
    }
}
BENCHMARK(BM_ReposicaoCentros)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

// 5,000 new trips of one leg and one centre, all counting to C001 in June 2024.
struct Importacao {
    std::vector<ViagemDados> dados;
    QList<Viagens::escrita::ViagemNova> viagens;
};

Importacao importacao(qint64 primeiro)
{
    Importacao r;
    r.dados.resize(ViagensImportadas);
    for (int i = 0; i < ViagensImportadas; ++i) {
        ViagemDados &d = r.dados[std::size_t(i)];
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
    for (int i = 0; i < ViagensImportadas; ++i)
        r.viagens << Viagens::escrita::ViagemNova{QString::number(primeiro + i).rightJustified(10, u'0'),
                                                  &r.dados[std::size_t(i)],
                                                  Viagens::escrita::DataDias{r.dados[std::size_t(i)].linhas[0].Data, 1}};
    return r;
}

void BM_ImportacaoUmMes(benchmark::State &state)
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral);
    qint64 primeiro = 9000000001;
    for (auto _ : state) {
        Limites::programa().inicioMedida();
        const Importacao imp = importacao(primeiro);
        const QString ultimo = QString::number(primeiro + ViagensImportadas - 1).rightJustified(10, u'0');
        const QString intervalo = QStringLiteral("idprocesso BETWEEN '%1' AND '%2'")
                                      .arg(imp.viagens.constFirst().processo, ultimo);
        QElapsedTimer t;
        t.start();
        {
            Transaccao tr(db);
            Viagens::escrita::escreveNovas(db, imp.viagens);
            tr.confirmar();
        }
        const double programa = t.nsecsElapsed() / 1e9;
        const qint64 errados = orcamentosErrados(db);
        // The same rows again by COPY from files the server writes, with the triggers off.
        const QString pasta = QStringLiteral("/tmp/zb_orcamentos_%1").arg(QCoreApplication::applicationPid());
        bool ok = true;
        for (const char *tabela : {"movviagens", "movviagens_linhas", "movviagens_ccustos"})
            ok = ok && corre(db, QStringLiteral("COPY (SELECT * FROM %1 WHERE %2) TO '%3_%1.copy'")
                                       .arg(QLatin1String(tabela), intervalo, pasta));
        for (const char *tabela : {"movviagens_ccustos", "movviagens_linhas", "movviagens"})
            ok = ok && corre(db, QStringLiteral("DELETE FROM %1 WHERE %2").arg(QLatin1String(tabela), intervalo));
        t.restart();
        {
            Transaccao tr(db);
            Consulta::executa(db, FragmentoSql(QStringLiteral("SET LOCAL session_replication_role = replica")));
            for (const char *tabela : {"movviagens", "movviagens_linhas", "movviagens_ccustos"})
                ok = ok && corre(db, QStringLiteral("COPY %1 FROM '%2_%1.copy'").arg(QLatin1String(tabela), pasta));
            tr.confirmar();
        }
        const double ancora = t.nsecsElapsed() / 1e9;
        for (const char *tabela : {"movviagens", "movviagens_linhas", "movviagens_ccustos"})
            QFile::remove(QStringLiteral("%1_%2.copy").arg(pasta, QLatin1String(tabela)));
        corre(db, QStringLiteral("UPDATE movcentrocustosorc SET executado = executado"));
        primeiro += ViagensImportadas;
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
BENCHMARK(BM_ImportacaoUmMes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

bool prepara(BaseDadosBench &bd)
{
    const QSqlDatabase db = bd.ligacao();
    if (ADataBase::ActualizaEstrutura(db, true).estado != ADataBase::EstadoEstrutura::Feita)
        return false;
    return corre(db, QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) "
                                      "SELECT 'C' || lpad(c::text, 3, '0'), '2024', lpad(m::text, 2, '0'), 100000, 0 "
                                      "FROM generate_series(0, 19) c, generate_series(1, 12) m"));
}

} // namespace

int main(int argc, char **argv)
{
    return correSobreBaseDados(argc, argv, QStringLiteral("zb_orcamentos_massa"), prepara);
}
