// A restore killed with SIGKILL at random moments leaves the database as it was, or wholly
// restored when it had already committed: never half of it. The working folder it leaves
// behind goes at the next copy or restore.
#include "apoio_backup.h"
#include "apoio_transferencia.h"
#include "backup/cimport_export_xml.h"
#include "support/processo_filho.h"
#include "transferencia/pasta_execucao.h"
#include "util/locale_numerico.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

namespace {

// The run folders under `base` (names only).
QStringList pastasDeExecucao(const QString &base)
{
    return QDir(base).entryList({"Zelvani-execucao-*"}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList estado(const QSqlDatabase &db)
{
    return apoio::linhas(db, "SELECT count(*), md5(string_agg(descricao || coalesce(detalhe, '-'), ',' ORDER BY numregisto)) "
                             "FROM loggeral UNION ALL SELECT count(*), md5(string_agg(agencia || designacao, ',' ORDER BY "
                             "numregisto)) FROM tabagencias");
}

// The child: one restore of the archive into the database named on the command line.
int filho(const QStringList &a)
{
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = a.value(2);
    l.BaseDadosActual = a.value(3);
    l.UtilizadorActual = a.value(4);
    l.TipoAutenticacao = "SQL";
    CImportExportXML x;
    apoio_backup::configura(x, a.value(5), a.value(6));
    // Once the data files are out: the restore is under way.
    QObject::connect(&x, &CImportExportXML::AccaoActual, [](const QString &t) {
        if (t == u"Abrindo Conecções no Destino") {
            std::puts("extraiu");
            std::fflush(stdout);
        }
    });
    std::puts("comecou");
    std::fflush(stdout);
    const bool feito = x.ImportDataBin(false).feito;
    std::puts(feito ? "feito" : "falhou");
    std::fflush(stdout);
    return 0;
}

// Another running copy of the program in the middle of a run: its folder stays its own.
int guarda()
{
    const auto pasta = PastaExecucao::nova();
    std::puts(qPrintable(pasta->path()));
    std::fflush(stdout);
    char linha[16];
    return std::fgets(linha, sizeof linha, stdin) ? 0 : 1;
}

} // namespace

class TstReposicaoInterrompida : public QObject {
    Q_OBJECT
private slots:
    void mortaAMeio();
    void pastaDaMortaRemovida_data();
    void pastaDaMortaRemovida();
};

void TstReposicaoInterrompida::mortaAMeio()
{
    auto bd = apoio_backup::baseDados("interrompida");
    bd->exec("INSERT INTO loggeral (data, hora, utilizador, opcao, accao, descricao, detalhe) SELECT '2024-01-01', "
             "'10:00:00', 'ana', 'o', 'a', 'linha ' || g, CASE WHEN g % 2 = 0 THEN NULL ELSE md5(g::text) END "
             "FROM generate_series(1, 60000) g");
    bd->exec("INSERT INTO tabagencias (agencia, designacao) SELECT lpad(g::text, 5, '0'), 'Agência ' || g "
             "FROM generate_series(1, 3000) g");
    QTemporaryDir pasta;
    const QString zip = pasta.filePath("Exporta.zip");
    {
        CImportExportXML copia;
        apoio_backup::configura(copia, zip, pasta.path());
        QVERIFY(copia.ExportDataBin(false).feito);
    }
    const QStringList copiado = estado(bd->connection());
    bd->exec("UPDATE loggeral SET descricao = 'mudou' WHERE numregisto % 7 = 0");
    bd->exec("DELETE FROM tabagencias WHERE numregisto % 5 = 0");
    QStringList vivo = estado(bd->connection());
    QVERIFY(vivo != copiado);

    const EstadoLogin &l = EstadoLogin::actual();
    int mortas = 0;
    for (int i = 0; i < 20; ++i) {
        QTemporaryDir run;
        ProcessoFilho p(QCoreApplication::applicationFilePath(),
                        {"--filho", l.ServidorActual, l.BaseDadosActual, l.UtilizadorActual, zip, run.path()});
        QCOMPARE(p.linha(30000), QStringLiteral("comecou"));
        QThread::msleep(QRandomGenerator::global()->bounded(1500));
        p.mata();
        // The server notices the closed socket and rolls the transaction back.
        const QStringList agora = estado(bd->connection());
        if (agora == copiado) {
            // It had finished: restore the live state for the next round.
            bd->exec("UPDATE loggeral SET descricao = 'mudou' WHERE numregisto % 7 = 0");
            bd->exec("DELETE FROM tabagencias WHERE numregisto % 5 = 0");
            vivo = estado(bd->connection());
            continue;
        }
        ++mortas;
        QCOMPARE(agora.size(), vivo.size());
        // Counts and contents of the rows as they were (their numbers unchanged as well).
        QCOMPARE(agora, vivo);
    }
    QVERIFY2(mortas > 0, "no run was killed before its end");
}

void TstReposicaoInterrompida::pastaDaMortaRemovida_data()
{
    QTest::addColumn<bool>("seguinteEReposicao");
    QTest::newRow("a reposição seguinte") << true;
    QTest::newRow("a cópia seguinte") << false;
}

void TstReposicaoInterrompida::pastaDaMortaRemovida()
{
    QFETCH(bool, seguinteEReposicao);
    auto bd = apoio_backup::baseDados("pasta_morta");
    bd->exec("INSERT INTO loggeral (data, hora, utilizador, opcao, accao, descricao) SELECT '2024-01-01', '10:00:00', "
             "'ana', 'o', 'a', 'linha ' || g FROM generate_series(1, 200000) g");
    QTemporaryDir pasta, temp;
    const QString zip = pasta.filePath("Exporta.zip");
    {
        CImportExportXML copia;
        apoio_backup::configura(copia, zip, pasta.path());
        QVERIFY(copia.ExportDataBin(false).feito);
    }
    // The runs' folders go to a temporary folder of this test alone.
    qputenv("TEMP", temp.path().toUtf8());
    const auto repoe = qScopeGuard([] { qunsetenv("TEMP"); });

    const EstadoLogin &l = EstadoLogin::actual();
    ProcessoFilho outra(QCoreApplication::applicationFilePath(), {"--guarda"});
    const QString daOutra = outra.linha(30000);
    QVERIFY(QFileInfo(daOutra).isDir());

    QString daMorta;
    {
        ProcessoFilho p(QCoreApplication::applicationFilePath(),
                        {"--filho", l.ServidorActual, l.BaseDadosActual, l.UtilizadorActual, zip, QString()});
        QCOMPARE(p.linha(30000), QStringLiteral("comecou"));
        QCOMPARE(p.linha(60000), QStringLiteral("extraiu"));
        p.mata();
        for (const QString &n : pastasDeExecucao(temp.path()))
            if (temp.filePath(n) != daOutra)
                daMorta = temp.filePath(n);
    }
    QVERIFY2(!daMorta.isEmpty(), "the killed restore left no folder");
    QVERIFY(QFile::exists(daMorta + "/ZelvaniLogGeral.dat"));

    CImportExportXML seguinte;
    apoio_backup::configura(seguinte, zip, QString());
    const auto r = seguinteEReposicao ? seguinte.ImportDataBin(false) : seguinte.ExportDataBin(false);
    QVERIFY2(r.feito, qPrintable(r.erro));
    // The killed run's folder is gone, the running one's stays, and the run just made left none.
    QCOMPARE(pastasDeExecucao(temp.path()), QStringList{QFileInfo(daOutra).fileName()});
    QVERIFY(QFileInfo(daOutra).isDir());

    // A run that fails leaves no folder either.
    CImportExportXML falhada;
    apoio_backup::configura(falhada, pasta.filePath("nada.zip"), QString());
    QVERIFY(!falhada.ImportDataBin(false).feito);
    QCOMPARE(pastasDeExecucao(temp.path()), QStringList{QFileInfo(daOutra).fileName()});
    outra.manda("fim");
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    const QStringList a = app.arguments();
    if (a.value(1) == u"--filho")
        return filho(a);
    if (a.value(1) == u"--guarda")
        return guarda();
    TstReposicaoInterrompida t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reposicao_interrompida.moc"
