// The company's copies, on a durable cluster (fsync on) as an office's server is. Table level:
// 500,000 activity-log rows copied into an archive and put back, each way at least 100,000
// rows a second and at most 2.5 times COPY of the same rows to a file and back (delete and COPY
// in one transaction), three turns each, the fastest compared, the rows counted after each. Whole database (ZELVANI_BENCH_MB
// megabytes as the server counts the database, 1024 by default: ten years of trips and of
// activity log): the backup at most 1.3 times what a user would run instead, each anchor
// measured: pg_dump's custom format with its own compression, and its uncompressed output piped
// into zip (each file checked as readable: pg_restore -l, unzip -t); the restore as the screen
// runs it (read straight from the archive into a new database, swap, the pass on what follows the
// rows, statistics, to the restore's told end: the last loader's tables' statistics go on after
// it, measured apart and waited for outside the measure) at most 1.1 times pg_restore of the same
// dump with the program's options and at most pg_restore -j 4's time (neither of which gathers
// statistics), a forced structure pass on
// the restored company, already of this version, within a second whatever its size, the
// backup's work folder at its peak at most the archive's size
// and 64 MB (the dump goes straight into the archive),
// the rows of both restored databases counted against the company's. All measured in the same
// run, the restores a few times each, the fastest compared.
//
// Both restores are the server's administrator's work in the program (the activity log and a whole
// company are put back only by him), so this program runs as the server's superuser, as the
// office's administrator login is; the program logins' table restores are measured in
// bench_orcamentos_massa.
//
// Like bench_avisos it starts its own throw-away cluster with scripts/pgcluster.sh unless
// ZELVANI_TEST_CLUSTER names the state file of one already running.

#include "app/adatabase.h"
#include "backup/cimport_export_xml.h"
#include "completa/empresa_completa.h"
#include "completa/empresa_completa_dados.h"
#include "completa/estatisticas_adiadas.h"
#include "completa/reposicao_completa.h"
#include "services/zip_archive.h"
#include "util/esquema.h"
#include "util/sessao.h"

#include <cstdio>
#include <QApplication>
#include <QEventLoop>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "apoio_bd.h"
#include "limites.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr qint64 LinhasTabela = 500000;
constexpr double MinimoLinhasSegundo = 100000;
constexpr double RazaoMaxima = 1.3;
constexpr double RazaoMaximaReposicao = 1.1;
constexpr double RazaoMaximaReposicaoJ4 = 1.0;
// The table copy and restore beside COPY: what the file format and the archive may cost.
constexpr double RazaoMaximaTabela = 2.5;
// A forced structure pass over a company already of this version, whatever its size.
constexpr double PassagemActualizadaMaxima = 1.0;
// Turns of pg_restore and of the program's restore (ZELVANI_BENCH_VOLTAS, 3 by default).
const int Voltas = qEnvironmentVariableIsSet("ZELVANI_BENCH_VOLTAS") ? qMax(1, qEnvironmentVariableIntValue("ZELVANI_BENCH_VOLTAS")) : 3;

double menor(const std::vector<double> &v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

double mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QString g_servidor;
double g_tamanhoMb = 0;

// Rows of the tables the generated data fill, in database `base`: what a restore must bring back.
QString linhasDe(const QString &base)
{
    QString r;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(QSqlDatabase::database(QStringLiteral("admin"), false),
                                                      QStringLiteral("contagem"));
        db.setDatabaseName(base);
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("SELECT (SELECT count(*) FROM loggeral) || '/' || "
                                               "(SELECT count(*) FROM movviagens) || '/' || (SELECT count(*) FROM tabpassageiros)"))
            && q.next())
            r = q.value(0).toString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("contagem"));
    return r;
}

// psql's commands on the company database as the login, in one transaction; false when it fails.
bool psql(const QStringList &comandos)
{
    const EstadoLogin &l = EstadoLogin::actual();
    QProcess p;
    QStringList argumentos{QStringLiteral("-h"), g_servidor.section(u':', 0, 0), QStringLiteral("-p"),
                           g_servidor.section(u':', 1), QStringLiteral("-U"), l.UtilizadorActual,
                           QStringLiteral("-d"), l.BaseDadosActual, QStringLiteral("-X"), QStringLiteral("-q"),
                           QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-1")};
    for (const QString &c : comandos)
        argumentos << QStringLiteral("-c") << c;
    p.start(QStringLiteral("psql"), argumentos);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "psql %s: %s\n", qPrintable(comandos.join(u' ')), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// CPU seconds spent so far by this program with its children (pg_dump, pg_restore) and by the
// cluster's server processes, ended ones included: on a loaded machine a measure beside the
// elapsed time that the other programs do not swell.
struct Cpu {
    double programa = 0, servidor = 0;
};

double segundos(const timeval &t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// utime + stime (+ cutime + cstime with `filhos`) of a process, in seconds.
double cpuProcesso(const QString &pid, bool filhos, qint64 *pai = nullptr)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray b = f.readAll();
    const QList<QByteArray> c = b.mid(b.lastIndexOf(')') + 2).split(' ');
    if (c.size() < 15)
        return 0;
    if (pai)
        *pai = c[1].toLongLong();
    double t = c[11].toDouble() + c[12].toDouble();
    if (filhos)
        t += c[13].toDouble() + c[14].toDouble();
    return t / static_cast<double>(sysconf(_SC_CLK_TCK));
}

Cpu cpuAgora()
{
    Cpu r;
    rusage u{}, f{};
    getrusage(RUSAGE_SELF, &u);
    getrusage(RUSAGE_CHILDREN, &f);
    r.programa = segundos(u.ru_utime) + segundos(u.ru_stime) + segundos(f.ru_utime) + segundos(f.ru_stime);
    QFile pidFile(g_servidor.section(u':', 0, 0) + QStringLiteral("/data/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return r;
    const QString postmaster = QString::fromLatin1(pidFile.readLine().trimmed());
    r.servidor = cpuProcesso(postmaster, true);
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        qint64 pai = 0;
        const double t = pid.at(0).isDigit() ? cpuProcesso(pid, false, &pai) : 0;
        if (pai == postmaster.toLongLong())
            r.servidor += t;
    }
    return r;
}

// Elapsed and CPU seconds of one step, shown as counters "<nome>_s", "<nome>_cpu_prog_s",
// "<nome>_cpu_serv_s".
class Medida {
public:
    Medida() { reinicia(); }
    void reinicia()
    {
        m_cpu = cpuAgora();
        m_tempo.start();
    }
    double fecha(benchmark::State &state, const std::string &nome)
    {
        const double s = static_cast<double>(m_tempo.nsecsElapsed()) / 1e9;
        const Cpu c = cpuAgora();
        state.counters[nome + "_s"] = s;
        state.counters[nome + "_cpu_prog_s"] = c.programa - m_cpu.programa;
        state.counters[nome + "_cpu_serv_s"] = c.servidor - m_cpu.servidor;
        return s;
    }

private:
    QElapsedTimer m_tempo;
    Cpu m_cpu;
};

bool povoa(const QSqlDatabase &db)
{
    if (ADataBase::ActualizaEstrutura(db, true).estado != ADataBase::EstadoEstrutura::Feita)
        return false;
    const qint64 mb = qEnvironmentVariableIsSet("ZELVANI_BENCH_MB") ? qEnvironmentVariableIntValue("ZELVANI_BENCH_MB") : 1024;
    // About 250 bytes a log row with its index share; the trips take the rest of the ten years.
    const qint64 linhasLog = std::max<qint64>(LinhasTabela, mb * 1024 * 1024 / 250);
    const QStringList sql{
        QStringLiteral("INSERT INTO loggeral (data, hora, utilizador, machinename, opcao, accao, descricao, detalhe) "
                       "SELECT to_char(DATE '2015-01-01' + (g % 3650), 'YYYY-MM-DD'), to_char(time '08:00' + g * "
                       "interval '1 second', 'HH24:MI:SS'), 'utilizador' || (g % 40), 'POSTO' || (g % 25), "
                       "'Movimentos de Viagens', 'Alterou', 'Processo ' || g, "
                       "CASE WHEN g % 3 = 0 THEN NULL ELSE '[Designacao] de ' || md5(g::text) || ' para ' || "
                       "md5((g + 1)::text) END FROM generate_series(1, %1) g")
            .arg(linhasLog),
        QStringLiteral("INSERT INTO movviagens (idprocesso, data, passageiro, custo_aviao, custo_total, observacoes) "
                       "SELECT lpad(g::text, 10, '0'), to_char(DATE '2015-01-01' + g % 3650, 'YYYY-MM-DD'), "
                       "lpad((g % 90000)::text, 5, '0'), (g % 100000) / 100.0, (g % 700000) / 100.0, "
                       "'Viagem ' || g FROM generate_series(1, 100000) g"),
        QStringLiteral("ANALYZE"),
    };
    if (!std::all_of(sql.cbegin(), sql.cend(), [&](const QString &s) { return executa(db, s); }))
        return false;
    // The name says a size: more log rows until the server counts that much, at the rows' own
    // measured size.
    const qint64 alvo = mb * 1024 * 1024;
    for (int volta = 0; volta < 4; ++volta) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT pg_database_size(current_database()), pg_total_relation_size('loggeral'), "
                                   "(SELECT count(*) FROM loggeral)"))
            || !q.next())
            return false;
        const qint64 tamanho = q.value(0).toLongLong();
        g_tamanhoMb = double(tamanho) / (1024 * 1024);
        if (tamanho >= alvo)
            break;
        const double porLinha = q.value(1).toDouble() / std::max<qint64>(1, q.value(2).toLongLong());
        const qint64 mais = qint64(double(alvo - tamanho) / porLinha * 1.02) + 1000;
        if (!executa(db, QStringLiteral("INSERT INTO loggeral (data, hora, utilizador, machinename, opcao, accao, "
                                        "descricao, detalhe) SELECT data, hora, utilizador, machinename, opcao, accao, "
                                        "descricao, detalhe FROM loggeral ORDER BY numregisto LIMIT %1").arg(mais))
            || !executa(db, QStringLiteral("ANALYZE loggeral")))
            return false;
    }
    std::fprintf(stderr, "company database: %.0f MB\n", g_tamanhoMb);
    return true;
}

void configura(CImportExportXML &x, const QString &zip, const QString &pasta, const QString &excluir)
{
    const EstadoLogin &l = EstadoLogin::actual();
    x.setSQLServer(l.ServidorActual);
    x.setSQLDataBase(l.BaseDadosActual);
    x.setSQLuID(l.UtilizadorActual);
    x.setXMLPrefixFileName(QStringLiteral("Zelvani"));
    x.setZipCompressionFactor(7);
    x.setEventRespondOcur(10);
    x.setZipFilename(zip);
    x.setPastaTrabalho(pasta);
    x.setStripExcludeTables(excluir);
}

// Every table but the activity log left out.
QString soLogGeral()
{
    QString lista = QStringLiteral("lock,");
    for (const TabelaEsquema &t : Esquema::tabelas())
        if (t.nome != u"LogGeral")
            lista += t.nome + u',';
    return lista;
}

void BM_TabelaCopiaEReposicao(benchmark::State &state)
{
    QTemporaryDir pasta;
    const QString zip = pasta.filePath(QStringLiteral("Exporta.zip"));
    const qint64 linhas = LinhasTabela;
    // The table of exactly 500,000 rows: the rest of the log goes for this measure.
    executa(QSqlDatabase::database(LigacaoGeral),
            QStringLiteral("CREATE TABLE IF NOT EXISTS bench_loggeral AS SELECT * FROM loggeral"));
    executa(QSqlDatabase::database(LigacaoGeral),
            QStringLiteral("DELETE FROM loggeral WHERE numregisto > (SELECT numregisto FROM loggeral ORDER BY numregisto "
                           "OFFSET %1 LIMIT 1)").arg(linhas - 1));
    const QString rowsAntes = linhasDe(EstadoLogin::actual().BaseDadosActual);
    const QString copiaCopy = pasta.filePath(QStringLiteral("loggeral.copy"));
    std::vector<double> copias, reposicoes, copiasCopy, reposicoesCopy;
    bool certo = true;
    for (auto _ : state) {
        // The program's copy and COPY of the same rows to a file, then the program's restore and
        // COPY back (the table emptied first, in one transaction), rows counted after each.
        QTemporaryDir run;
        CImportExportXML x;
        configura(x, zip, run.path(), soLogGeral());
        Medida m;
        const bool exportou = x.ExportDataBin(false).feito;
        copias.push_back(m.fecha(state, "copia"));
        m.reinicia();
        certo = psql({QStringLiteral("\\copy loggeral TO '%1'").arg(copiaCopy)}) && certo;
        copiasCopy.push_back(m.fecha(state, "copy_para_ficheiro"));
        CImportExportXML y;
        configura(y, zip, run.path(), soLogGeral());
        m.reinicia();
        const bool importou = y.ImportDataBin(false).feito;
        reposicoes.push_back(m.fecha(state, "reposicao"));
        certo = certo && linhasDe(EstadoLogin::actual().BaseDadosActual) == rowsAntes;
        m.reinicia();
        certo = psql({QStringLiteral("DELETE FROM loggeral"), QStringLiteral("\\copy loggeral FROM '%1'").arg(copiaCopy)})
                && certo;
        reposicoesCopy.push_back(m.fecha(state, "copy_do_ficheiro"));
        certo = certo && linhasDe(EstadoLogin::actual().BaseDadosActual) == rowsAntes;
        if (!exportou || !importou || !certo)
            state.SkipWithError("transfer failed or rows differ");
        state.SetIterationTime(copias.back() + reposicoes.back());
    }
    const double copia = menor(copias), reposicao = menor(reposicoes);
    state.counters["copia_linhas_s"] = linhas / copia;
    state.counters["reposicao_linhas_s"] = linhas / reposicao;
    state.counters["carga"] = cargaMaquina();
    Limites &l = Limites::programa();
    l.verifica("table copy, seconds per 100,000 rows", copia * 100000 / linhas, 100000 / MinimoLinhasSegundo, "s");
    l.verifica("table restore, seconds per 100,000 rows", reposicao * 100000 / linhas, 100000 / MinimoLinhasSegundo, "s");
    l.comparaComAncora("table copy, 500,000 log rows", copia, "COPY of the same rows to a file", menor(copiasCopy),
                       RazaoMaximaTabela, "s");
    l.comparaComAncora("table restore, 500,000 log rows", reposicao, "DELETE and COPY of the same rows back",
                       menor(reposicoesCopy), RazaoMaximaTabela, "s");
    // The full measures below see the whole log again.
    executa(QSqlDatabase::database(LigacaoGeral), QStringLiteral("TRUNCATE loggeral"));
    executa(QSqlDatabase::database(LigacaoGeral), QStringLiteral("INSERT INTO loggeral SELECT * FROM bench_loggeral"));
    executa(QSqlDatabase::database(LigacaoGeral), QStringLiteral("DROP TABLE bench_loggeral"));
}
BENCHMARK(BM_TabelaCopiaEReposicao)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// A command line tool run to its end; false, saying why, when it fails.
bool corre(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    if (p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(programa), p.readAllStandardError().constData());
    return false;
}

// pg_dump with `argumentos` piped into zip, as a shell pipeline would run them.
bool correEmZip(const QStringList &argumentos, const QString &zip)
{
    QProcess dump, compressor;
    dump.setStandardOutputProcess(&compressor);
    compressor.start(QStringLiteral("zip"), {QStringLiteral("-q"), zip, QStringLiteral("-")});
    dump.start(QStringLiteral("pg_dump"), argumentos);
    const bool dumpOk = dump.waitForFinished(-1) && dump.exitStatus() == QProcess::NormalExit && dump.exitCode() == 0;
    const bool zipOk = compressor.waitForFinished(-1) && compressor.exitStatus() == QProcess::NormalExit
                       && compressor.exitCode() == 0;
    if (!dumpOk || !zipOk)
        std::fprintf(stderr, "pg_dump | zip: %s%s\n", dump.readAllStandardError().constData(),
                     compressor.readAllStandardError().constData());
    return dumpOk && zipOk;
}

// The most a folder's files took together, sampled every few milliseconds from a thread of its
// own until termina().
class PicoPasta {
public:
    explicit PicoPasta(const QString &pasta)
        : m_thread([this, caminho = QFile::encodeName(pasta).toStdString()] {
              while (!m_parar) {
                  std::error_code erro;
                  qint64 total = 0;
                  for (const auto &f : std::filesystem::directory_iterator(caminho, erro)) {
                      std::error_code e;
                      const auto n = f.file_size(e);
                      if (!e)
                          total += static_cast<qint64>(n);
                  }
                  m_pico = std::max<qint64>(m_pico, total);
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          })
    {
    }
    ~PicoPasta() { termina(); }
    qint64 termina()
    {
        m_parar = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_pico;
    }

private:
    std::atomic<bool> m_parar{false};
    std::atomic<qint64> m_pico{0};
    std::thread m_thread;
};

void BM_EmpresaCompleta(benchmark::State &state)
{
    const EstadoLogin &l = EstadoLogin::actual();
    QTemporaryDir pasta, trabalho;
    // Named as the program names its dumps: the restore checks the name.
    const QString dump = pasta.filePath(QStringLiteral("Zelvani_") + l.BaseDadosActual + QStringLiteral(".dump"));
    const QString relatorio = trabalho.filePath(EmpresaCompleta::NomeDbReport);
    double base = 0, baseFc = 0, nossa = 0, baseRepoe = 0, baseRepoe4 = 0, nossaRepoe = 0, passagemActualizada = 0;
    qint64 picoTrabalho = 0, tamanhoArquivo = 0;
    for (auto _ : state) {
        Limites::programa().inicioMedida();
        // What a user would run instead, each file checked as readable whole: pg_dump's own
        // format with its own compression (the file one keeps), and its uncompressed output
        // piped into zip.
        const QString linhasEmpresa = linhasDe(EmpresaCompleta::nomeBd(l));
        const QStringList ligacao{QStringLiteral("-h"), g_servidor.section(u':', 0, 0), QStringLiteral("-p"),
                                  g_servidor.section(u':', 1), QStringLiteral("-U"), l.UtilizadorActual,
                                  QStringLiteral("-d"), EmpresaCompleta::nomeBd(l)};
        const QString soDump = pasta.filePath(QStringLiteral("pg_dump.dump"));
        const QString dumpZip = pasta.filePath(QStringLiteral("pg_dump.zip"));
        Medida m;
        bool ok = corre(QStringLiteral("pg_dump"), ligacao + QStringList{QStringLiteral("-Fc"), QStringLiteral("-f"), soDump});
        baseFc = m.fecha(state, "pg_dump_fc");
        ok = ok && corre(QStringLiteral("pg_restore"), {QStringLiteral("-l"), soDump});
        m.reinicia();
        ok = ok && correEmZip(ligacao + QStringList{QStringLiteral("-Fc"), QStringLiteral("-Z0")}, dumpZip);
        base = m.fecha(state, "pg_dump_z0_zip");
        ok = ok && corre(QStringLiteral("unzip"), {QStringLiteral("-tqq"), dumpZip});
        state.counters["pg_dump_fc_mb"] = double(QFileInfo(soDump).size()) / (1 << 20);
        state.counters["pg_dump_z0_zip_mb"] = double(QFileInfo(dumpZip).size()) / (1 << 20);
        QFile::remove(soDump);
        QFile::remove(dumpZip);
        if (!ok)
            std::fprintf(stderr, "full backup's anchors failed\n");
        // The program's whole backup: description, pg_dump streamed into the archive, check; the
        // work folder's peak sampled meanwhile.
        const QString zip = trabalho.filePath(QStringLiteral("ExportMDF.zip"));
        m.reinicia();
        {
            PicoPasta pico(trabalho.path());
            ok = ok && EmpresaCompleta::escreveDbReport(relatorio, l.BaseDadosActual, QStringLiteral("Empresa"));
            ok = ok && EmpresaCompleta::exporta(l, trabalho.path(), zip, QFileInfo(dump).fileName(), {relatorio}).ok;
            const EmpresaCompleta::ArquivoCopia feita(zip);
            ok = ok && EmpresaCompleta::verifica(l, trabalho.path(), feita).ok;
            nossa = m.fecha(state, "copia");
            picoTrabalho = pico.termina();
        }
        tamanhoArquivo = QFileInfo(zip).size();
        state.counters["copia_mb"] = double(tamanhoArquivo) / (1 << 20);
        state.counters["copia_pico_pasta_mb"] = double(picoTrabalho) / (1 << 20);
        if (!ok)
            std::fprintf(stderr, "full backup failed\n");
        // The dump pg_restore reads, as the program's options made it before (not measured).
        ok = ok && corre(QStringLiteral("pg_dump"), ligacao + QStringList{QStringLiteral("-Fc"), QStringLiteral("-Z0"),
                                                                          QStringLiteral("-f"), dump});

        // pg_restore of the same dump into an empty database, and the program's whole restore,
        // in turns: on a shared machine the load comes and goes, so each is run a few times and
        // the fastest runs are compared (the medians are shown beside them).
        QSqlDatabase admin = QSqlDatabase::database(QStringLiteral("admin"));
        Medida passo;
        const QString viva = EmpresaCompleta::nomeBd(l);
        const EmpresaCompletaDados::Descricao d = EmpresaCompletaDados::descreve(admin, viva);
        std::vector<double> passosAntesDasLinhas, passosRestauro, passosEstrutura, passosEstatisticas, passosActualizada,
            passosEmFundo;
        bool linhasCertas = !linhasEmpresa.isEmpty();
        // A failed step says why: a figure of work not done must never pass for a fast one.
        const auto passou = [](const char *etapa, const EmpresaCompleta::Resultado &r) {
            if (!r.ok)
                std::fprintf(stderr, "full backup or restore, %s failed: %s\n", etapa, qPrintable(r.erro));
            return r.ok;
        };
        const auto pgRestore = [&] {
            EmpresaCompletaDados::criaComo(admin, viva + QStringLiteral("_base"), d);
            // The program's options, reading the dump from its file.
            Medida mb;
            ok = ok && passou("plain pg_restore", EmpresaCompleta::corre(QStringLiteral("pg_restore"),
                                              {QStringLiteral("-h"), g_servidor.section(u':', 0, 0), QStringLiteral("-p"),
                                               g_servidor.section(u':', 1), QStringLiteral("-U"), l.UtilizadorActual,
                                               QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"),
                                               QStringLiteral("--no-owner"), QStringLiteral("--role=") + d.dono,
                                               QStringLiteral("--exclude-schema=")
                                                   + QString::fromLatin1(Esquema::EsquemaLogins),
                                               QStringLiteral("-d"), viva + QStringLiteral("_base"), dump},
                                              l, pasta.path()));
            const double t = mb.fecha(state, "pg_restore");
            linhasCertas = linhasCertas && linhasDe(viva + QStringLiteral("_base")) == linhasEmpresa;
            EmpresaCompletaDados::apaga(admin, viva + QStringLiteral("_base"));
            return t;
        };
        // pg_restore -j 4 of the same dump: what an administrator runs to restore faster (four
        // jobs cannot share one transaction).
        const auto pgRestore4 = [&] {
            EmpresaCompletaDados::criaComo(admin, viva + QStringLiteral("_base"), d);
            Medida mb;
            ok = ok && passou("pg_restore -j 4", EmpresaCompleta::corre(QStringLiteral("pg_restore"),
                                              {QStringLiteral("-h"), g_servidor.section(u':', 0, 0), QStringLiteral("-p"),
                                               g_servidor.section(u':', 1), QStringLiteral("-U"), l.UtilizadorActual,
                                               QStringLiteral("--exit-on-error"), QStringLiteral("-j"), QStringLiteral("4"),
                                               QStringLiteral("--no-owner"), QStringLiteral("--role=") + d.dono,
                                               QStringLiteral("--exclude-schema=")
                                                   + QString::fromLatin1(Esquema::EsquemaLogins),
                                               QStringLiteral("-d"), viva + QStringLiteral("_base"), dump},
                                              l, pasta.path()));
            const double t = mb.fecha(state, "pg_restore_j4");
            linhasCertas = linhasCertas && linhasDe(viva + QStringLiteral("_base")) == linhasEmpresa;
            EmpresaCompletaDados::apaga(admin, viva + QStringLiteral("_base"));
            return t;
        };
        // The program's whole restore as the screen runs it: the archive's description and dump
        // checked, then the program's own sequence (new database, the dump streamed from the
        // archive into pg_restore, swap, the shared connection opened again on the restored
        // company, forced structure pass, statistics), each step measured as it begins.
        const auto reposicao = [&] {
            Medida mr;
            passo.reinicia();
            const EmpresaCompleta::ArquivoCopia arquivo(zip);
            if (ok && !(arquivo.temDescricao() && arquivo.dumpValido()))
                std::fprintf(stderr, "full restore: the archive has no description or no valid dump\n");
            ok = ok && arquivo.temDescricao() && arquivo.dumpValido()
                 && passou("check", EmpresaCompleta::verifica(l, pasta.path(), arquivo));
            passo.fecha(state, "reposicao_verificacao");
            const auto mede = [&](EmpresaCompleta::Passo p) {
                switch (p) {
                case EmpresaCompleta::Passo::Cria: break;
                case EmpresaCompleta::Passo::Carga: passo.fecha(state, "reposicao_cria"); break;
                // The structure made and checked before the first row: what pg_restore -j 4 does not.
                case EmpresaCompleta::Passo::Linhas:
                    passosAntesDasLinhas.push_back(passo.fecha(state, "reposicao_antes_das_linhas"));
                    break;
                case EmpresaCompleta::Passo::Troca: passosRestauro.push_back(passo.fecha(state, "reposicao_pg_restore")); break;
                case EmpresaCompleta::Passo::Estrutura: passo.fecha(state, "reposicao_troca"); break;
                case EmpresaCompleta::Passo::Estatisticas:
                    passosEstrutura.push_back(passo.fecha(state, "reposicao_estrutura"));
                    break;
                }
                passo.reinicia();
            };
            if (ok) {
                // The program's sequence goes on from its threads' end through this thread's event
                // loop: the bench's own loop runs until the restore says it has ended.
                EmpresaCompleta::ReposicaoCompleta reposicao(admin, l, pasta.path(), arquivo, l.UtilizadorActual);
                QObject::connect(&reposicao, &EmpresaCompleta::ReposicaoCompleta::passo, mede);
                QEventLoop ciclo;
                QObject::connect(&reposicao, &EmpresaCompleta::ReposicaoCompleta::concluida, &ciclo, &QEventLoop::quit,
                                 Qt::QueuedConnection);
                reposicao.comeca();
                ciclo.exec();
                const EmpresaCompleta::Reposicao r = reposicao.resultado();
                passosEstatisticas.push_back(passo.fecha(state, "reposicao_estatisticas"));
                ok = r.fim == EmpresaCompleta::Reposicao::Fim::Feita && !r.entregueDepois;
                if (!ok)
                    std::fprintf(stderr, "full restore failed: %s\n", qPrintable(r.texto.isEmpty() ? r.falha.erro : r.texto));
            }
            QSqlDatabase geral = QSqlDatabase::database(LigacaoGeral);
            ok = ok && geral.isOpen();
            const double t = mr.fecha(state, "reposicao");
            // The statistics that go on after the restore's end, waited for before anything else
            // runs: the next turn's anchors do not share the server with them.
            passo.reinicia();
            bool emFundoFeitas = true;
            for (EmpresaCompleta::EstatisticasAdiadas *e : EmpresaCompleta::EstatisticasAdiadas::emCurso()) {
                QEventLoop ciclo;
                QObject::connect(e, &EmpresaCompleta::EstatisticasAdiadas::terminadas, &ciclo,
                                 [&](bool feitas) {
                                     emFundoFeitas = emFundoFeitas && feitas;
                                     ciclo.quit();
                                 });
                ciclo.exec();
            }
            passosEmFundo.push_back(passo.fecha(state, "reposicao_estatisticas_em_fundo"));
            ok = ok && emFundoFeitas;
            if (!ok)
                std::fprintf(stderr, "full restore, structure pass or statistics failed\n");
            linhasCertas = linhasCertas && linhasDe(viva) == linhasEmpresa;
            // The same pass once more, outside the measure: what a forced pass costs on a company
            // already of this version, and the log's details all there.
            passo.reinicia();
            ok = ok && ADataBase::ActualizaEstrutura(geral, true).estado == ADataBase::EstadoEstrutura::Feita;
            passosActualizada.push_back(passo.fecha(state, "passagem_actualizada"));
            QSqlQuery nulos(geral);
            ok = ok && nulos.exec(QStringLiteral("SELECT count(*) FROM loggeral WHERE detalhe IS NULL")) && nulos.next()
                 && nulos.value(0).toLongLong() == 0;
            // The safety copy goes before the next turn, outside the measure: a first restore has
            // no older copy to drop. (A null name to keep would match none.)
            EmpresaCompletaDados::apagaAnteriores(admin, viva, QStringLiteral("-"));
            return t;
        };
        std::vector<double> bases, bases4, nossas;
        for (int volta = 0; volta < Voltas && ok; ++volta) {
            if (volta % 2 == 0) {
                bases.push_back(pgRestore());
                bases4.push_back(pgRestore4());
                nossas.push_back(reposicao());
            } else {
                nossas.push_back(reposicao());
                bases4.push_back(pgRestore4());
                bases.push_back(pgRestore());
            }
        }
        // Each turn's pair, as the load of a shared machine may have swayed it.
        for (std::size_t k = 0; k < std::min(nossas.size(), bases4.size()); ++k)
            std::fprintf(stderr, "full restore, turn %zu: %.2f s, pg_restore -j 4 %.2f s, ratio %.3f\n", k + 1,
                         nossas[k], bases4[k], nossas[k] / bases4[k]);
        baseRepoe4 = menor(bases4);
        state.counters["pg_restore_j4_s"] = baseRepoe4;
        state.counters["pg_restore_j4_mediana_s"] = mediana(bases4);
        baseRepoe = menor(bases);
        nossaRepoe = menor(nossas);
        state.counters["pg_restore_s"] = baseRepoe;
        state.counters["reposicao_s"] = nossaRepoe;
        state.counters["pg_restore_mediana_s"] = mediana(bases);
        state.counters["reposicao_mediana_s"] = mediana(nossas);
        state.counters["reposicao_razao_mediana"] = mediana(nossas) / mediana(bases);
        state.counters["reposicao_antes_das_linhas_s"] = menor(passosAntesDasLinhas);
        state.counters["reposicao_pg_restore_s"] = menor(passosRestauro);
        state.counters["reposicao_estrutura_s"] = menor(passosEstrutura);
        state.counters["reposicao_estatisticas_s"] = menor(passosEstatisticas);
        state.counters["reposicao_estatisticas_em_fundo_s"] = menor(passosEmFundo);
        passagemActualizada = menor(passosActualizada);
        state.counters["passagem_actualizada_s"] = passagemActualizada;

        // Reading the archive's dump once through, checksum included: what checking it whole
        // before the restore would add (the restore checks it as it reads instead).
        {
            const ZipArchive::Leitura arquivo(zip);
            const auto membro = arquivo.abre(QFileInfo(dump).fileName());
            QByteArray bloco(1 << 20, Qt::Uninitialized);
            passo.reinicia();
            qint64 n = membro ? 1 : -1;
            while (n > 0)
                n = membro->le(bloco.data(), bloco.size());
            passo.fecha(state, "leitura_do_dump");
            ok = ok && n == 0;
        }
        ok = ok && linhasCertas;
        if (!ok)
            state.SkipWithError("full backup or restore failed, or a restored database's rows differ");
        state.SetIterationTime(nossa + nossaRepoe);
    }
    state.counters["reposicao_razao"] = nossaRepoe / baseRepoe;
    state.counters["base_mb"] = g_tamanhoMb;
    state.counters["carga"] = cargaMaquina();
    const std::string tamanho = QStringLiteral("%1 MB").arg(g_tamanhoMb, 0, 'f', 0).toStdString();
    Limites::programa().comparaComAncora(("full backup, " + tamanho).c_str(), nossa,
                                         "pg_dump -Fc (its own compression)", baseFc, RazaoMaxima, "s");
    Limites::programa().comparaComAncora(("full backup, " + tamanho).c_str(), nossa, "pg_dump -Fc -Z0 piped to zip", base,
                                         RazaoMaxima, "s");
    Limites::programa().comparaComAncora(("full restore, " + tamanho).c_str(), nossaRepoe,
                                         "pg_restore with the program's options", baseRepoe, RazaoMaximaReposicao, "s");
    Limites::programa().comparaComAncora(("full restore, " + tamanho).c_str(), nossaRepoe, "pg_restore -j 4", baseRepoe4,
                                         RazaoMaximaReposicaoJ4, "s");
    // Next to nothing: the pass reads the catalogue and sends the program's SQL again, and looks
    // through no table of the company's.
    Limites::programa().figura(("forced structure pass on an up-to-date company, " + tamanho).c_str(),
                               passagemActualizada, PassagemActualizadaMaxima, "s");
    // The backup writes no uncompressed dump: the work folder holds little more than the archive.
    Limites::programa().comparaComAncora(("full backup's work folder peak, " + tamanho).c_str(),
                                         double(picoTrabalho) / (1 << 20), "the archive's size + 64 MB",
                                         double(tamanhoArquivo) / (1 << 20) + 64, 1.0, "MB");
}
BENCHMARK(BM_EmpresaCompleta)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return correSobreBaseDados(argc, argv, QStringLiteral("zb_segurancas"), [](BaseDadosBench &bd) {
        g_servidor = bd.servidor();
        return povoa(bd.ligacao());
    });
}
