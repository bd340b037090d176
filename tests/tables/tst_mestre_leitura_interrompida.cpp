// A master table's list whose read stops half-way (a row that cannot be computed, the statement
// time-out) raises the failure: the screen never gets the rows before it as the whole table.
#include "apoio_tables.h"
#include "support/main_teste.h"

#include "tables/descricao_mestre.h"
#include "tables/mestre_dados.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QtTest>

class TstMestreLeituraInterrompida : public QObject {
    Q_OBJECT
private slots:
    void falhaAMeio_data();
    void falhaAMeio();
};

void TstMestreLeituraInterrompida::falhaAMeio_data()
{
    QTest::addColumn<bool>("espera"); // a wait past the time-out rather than a division by zero
    QTest::addColumn<QString>("sqlState");
    QTest::newRow("division by zero at row 3000") << false << "22012";
    QTest::newRow("statement time-out at row 3000") << true << "57014";
}

void TstMestreLeituraInterrompida::falhaAMeio()
{
    QFETCH(bool, espera);
    QFETCH(QString, sqlState);
    auto bd = apoio_tables::baseDados(QStringLiteral("mestrefalha"));
    bd->exec(QStringLiteral("INSERT INTO tabviaturas (viatura, designacao) "
                            "SELECT lpad(g::text, 5, '0'), 'Viatura ' || g FROM generate_series(1, 5000) g"));
    bd->exec(QStringLiteral(
        "CREATE FUNCTION zt_falha(n bigint, espera boolean) RETURNS bigint LANGUAGE plpgsql IMMUTABLE AS "
        "$$ BEGIN IF espera THEN IF n = 3000 THEN PERFORM pg_sleep(5); END IF; RETURN 0; END IF; "
        "RETURN 1 / (n - 3000); END $$"));
    // The rows come in the code's order straight from its index, as the server reads them.
    bd->exec(QStringLiteral("ALTER TABLE tabviaturas RENAME TO tabviaturas_dados"));
    bd->exec(QStringLiteral("CREATE VIEW tabviaturas AS SELECT numregisto, viatura, CASE WHEN zt_falha(numregisto, %1) "
                            "IS NOT NULL THEN designacao END AS designacao, observacoes FROM tabviaturas_dados")
                 .arg(espera ? QStringLiteral("true") : QStringLiteral("false")));
    bd->exec(QStringLiteral("ANALYZE"));
    bd->exec(QStringLiteral("SET enable_sort = off"));
    if (espera)
        bd->exec(QStringLiteral("SET statement_timeout = '1s'"));
    const DadosMestre dados(DescricoesMestres::viaturas());
    int numero = 0;
    qsizetype linhas = -1;
    try {
        linhas = dados.carregaLinhas(QString()).size();
    } catch (const RuntimeError &e) {
        numero = e.number();
    }
    QVERIFY2(linhas < 0, qPrintable(QStringLiteral("%1 rows given as the whole table").arg(linhas)));
    QCOMPARE(numero, NumeroErroSqlState(sqlState));
    bd->exec(QStringLiteral("RESET statement_timeout"));
}

ZELVANI_TEST_MAIN(TstMestreLeituraInterrompida)
#include "tst_mestre_leitura_interrompida.moc"
