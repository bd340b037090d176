// A restore killed with SIGKILL at random moments leaves the database as it was, or wholly
// restored when it had already committed: never half of it.
#include "apoio_backup.h"
#include "backup/cimport_export_xml.h"
#include "support/processo_filho.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

namespace {

void configura(CImportExportXML &x, const QString &zip, const QString &pasta)
{
    const EstadoLogin &l = EstadoLogin::actual();
    x.setSQLServer(l.ServidorActual);
    x.setSQLDataBase(l.BaseDadosActual);
    x.setSQLuID(l.UtilizadorActual);
    x.setXMLPrefixFileName("Zelvani");
    x.setEventRespondOcur(1000);
    x.setZipFilename(zip);
    x.setPastaTrabalho(pasta);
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
    configura(x, a.value(5), a.value(6));
    std::puts("comecou");
    std::fflush(stdout);
    const bool feito = x.ImportDataBin(false).feito;
    std::puts(feito ? "feito" : "falhou");
    std::fflush(stdout);
    return 0;
}

} // namespace

class TstReposicaoInterrompida : public QObject {
    Q_OBJECT
private slots:
    void mortaAMeio();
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
        configura(copia, zip, pasta.path());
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

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.value(1) == u"--filho")
        return filho(a);
    TstReposicaoInterrompida t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_reposicao_interrompida.moc"
