// What a table may hold, whoever writes it: no record number a whole restore would refuse (a
// clerk with a database client and his own program login plants one in a log nobody may clean),
// no amount that is not a number (NaN passes numeric and poisons every budget sum). A database
// that already holds either takes the schema pass all the same.
#include "app/apoio_base_empresa.h"
#include "app/adatabase.h"
#include "support/linhas_sql.h"
#include "support/main_teste.h"
#include "support/test_database.h"
#include "util/esquema.h"
#include "util/ligacao_pq.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

#include <libpq-fe.h>

#include <memory>

namespace {

// The stamp of a database an earlier version passed: the next login's pass is due.
void envelhece(const QSqlDatabase &db)
{
    QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE actualiza SET versao = '000000000001'")));
}

// `linhas` of (numregisto, `coluna`) through COPY FROM STDIN on `db`: "" when the server took
// them, else its SQLSTATE.
QString copia(const QSqlDatabase &db, const QString &tabela, const QString &coluna, const QByteArray &linhas)
{
    pg_conn *pq = ligacaoPq(db);
    PGresult *inicio =
        PQexec(pq, QStringLiteral("COPY %1 (numregisto, %2) FROM STDIN").arg(tabela, coluna).toUtf8().constData());
    const bool aceite = PQresultStatus(inicio) == PGRES_COPY_IN;
    QString estado = aceite ? QString() : QString::fromUtf8(PQresultErrorField(inicio, PG_DIAG_SQLSTATE));
    PQclear(inicio);
    if (!aceite)
        return estado;
    PQputCopyData(pq, linhas.constData(), int(linhas.size()));
    PQputCopyEnd(pq, nullptr);
    while (PGresult *r = PQgetResult(pq)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            estado = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        PQclear(r);
    }
    return estado;
}

} // namespace

class TstNumerosGuardados : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void numeroAcimaRecusadoAoLogin_data();
    void numeroAcimaRecusadoAoLogin();
    void dinheiroSoNumeros_data();
    void dinheiroSoNumeros();
    void passagemComNumeroAcima();
    void passagemZeraNan();
    void passagemRetiraChavesAntigas();

private:
    QSqlDatabase su() const { return QSqlDatabase::database(QStringLiteral("su_numeros")); }
    QSqlDatabase clerk() const { return QSqlDatabase::database(QStringLiteral("clerk_numeros")); }

    std::unique_ptr<apoio::BaseEmpresa> m_base;
    QString m_clerk;
};

void TstNumerosGuardados::initTestCase()
{
    m_clerk = QStringLiteral("ng%1_clerk").arg(QCoreApplication::applicationPid());
    const QString senha = QStringLiteral("Senha-") + QUuid::createUuid().toString(QUuid::Id128);
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("numeros"));
    m_base->criaLogin(m_clerk, senha);
    QSqlDatabase s = TestCluster::get().superuserConnection(QStringLiteral("su_numeros"), m_base->nome());
    QVERIFY(s.open());
    // The clerk over TCP with his password, as any database client of his would.
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("clerk_numeros"));
    c.setHostName(QStringLiteral("127.0.0.1"));
    c.setPort(TestCluster::get().port);
    c.setDatabaseName(m_base->nome());
    c.setUserName(m_clerk);
    c.setPassword(senha);
    QVERIFY2(c.open(), qPrintable(c.lastError().text()));
}

void TstNumerosGuardados::cleanupTestCase()
{
    for (const QString &n : {QStringLiteral("su_numeros"), QStringLiteral("clerk_numeros")}) {
        QSqlDatabase::database(n, false).close();
        QSqlDatabase::removeDatabase(n);
    }
    m_base.reset();
    apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(m_clerk));
}

void TstNumerosGuardados::numeroAcimaRecusadoAoLogin_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("como");
    QTest::addColumn<bool>("aceite");
    const QString limite = QString::number(Esquema::MaiorNumeroRegisto);
    for (const char *como : {"insert", "copy"}) {
        for (const auto &[tabela, coluna] : {std::pair{"TabAnomalias", "opcao"}, std::pair{"LogSegurancas", "destino"}}) {
            QTest::addRow("%s %s 2^62+1", como, tabela) << tabela << coluna << "4611686018427387905" << como << false;
            QTest::addRow("%s %s 2^63-1", como, tabela) << tabela << coluna << "9223372036854775807" << como << false;
        }
        // The bound itself restores: its table is full, not refused.
        QTest::addRow("%s TabAnomalias no limite", como) << "TabAnomalias" << "opcao" << limite << como << true;
    }
    // A table the clerk may rewrite: a row renumbered past the bound.
    QTest::newRow("update TabAgencias 2^63-1") << "TabAgencias" << "agencia" << "9223372036854775807" << "update"
                                               << false;
}

// Whatever way the clerk's own login writes, no table takes a record number above the bound.
void TstNumerosGuardados::numeroAcimaRecusadoAoLogin()
{
    QFETCH(QString, tabela);
    QFETCH(QString, coluna);
    QFETCH(QString, numero);
    QFETCH(QString, como);
    QFETCH(bool, aceite);
    const QString t = tabela.toLower();
    QVERIFY(QSqlQuery(su()).exec(QStringLiteral("DELETE FROM %1").arg(t)));
    QVERIFY(QSqlQuery(su()).exec(QStringLiteral("INSERT INTO tabagencias (agencia) VALUES ('A1')")));
    QString estado;
    if (como == u"copy") {
        estado = copia(clerk(), t, coluna, numero.toLatin1() + "\tEnsaio\n");
    } else {
        QSqlQuery q(clerk());
        const QString sql = como == u"update"
                                ? QStringLiteral("UPDATE %1 SET numregisto = %2").arg(t, numero)
                                : QStringLiteral("INSERT INTO %1 (numregisto, %2) VALUES (%3, 'Ensaio')")
                                      .arg(t, coluna, numero);
        if (!q.exec(sql))
            estado = q.lastError().nativeErrorCode();
    }
    const QString acima = apoio::linhas(su(), QStringLiteral("SELECT count(*) FROM %1 WHERE numregisto > %2")
                                                  .arg(t)
                                                  .arg(Esquema::MaiorNumeroRegisto))
                              .value(0);
    QCOMPARE(acima, QStringLiteral("0"));
    if (aceite) {
        QCOMPARE(estado, QString());
        QCOMPARE(apoio::linhas(su(), QStringLiteral("SELECT numregisto FROM %1").arg(t)), QStringList{numero});
    } else {
        // The table's CHECK (a narrower grant would refuse it first, as soundly).
        QVERIFY2(estado == u"23514" || estado == u"42501", qPrintable(estado));
    }
    QVERIFY(QSqlQuery(su()).exec(QStringLiteral("DELETE FROM %1").arg(t)));
    QVERIFY(QSqlQuery(su()).exec(QStringLiteral("DELETE FROM tabagencias")));
}

void TstNumerosGuardados::dinheiroSoNumeros_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("estado");
    const QString centro = QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                                          "VALUES ('P9', 'CC1', '2024', '03', '%1')");
    QTest::newRow("centro NaN") << centro.arg(QStringLiteral("NaN")) << "23514";
    QTest::newRow("centro nan") << centro.arg(QStringLiteral("nan")) << "23514";
    // numeric(19,4) itself refuses the infinities.
    QTest::newRow("centro Infinity") << centro.arg(QStringLiteral("Infinity")) << "22003";
    QTest::newRow("centro -Infinity") << centro.arg(QStringLiteral("-Infinity")) << "22003";
    QTest::newRow("centro alterado NaN") << "UPDATE movviagens_ccustos SET valor = 'NaN'" << "23514";
    QTest::newRow("orçamento NaN") << "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) "
                                      "VALUES ('CC2', '2024', '03', 'NaN')"
                                   << "23514";
    QTest::newRow("orçamento alterado NaN") << "UPDATE movcentrocustosorc SET alertpercentmensal = 'NaN'" << "23514";
    QTest::newRow("viagem NaN") << "INSERT INTO movviagens (idprocesso, custo_total) VALUES ('P9', 'NaN')" << "23514";
}

// A clerk's NaN reaches neither a centre row nor a budget row; the budget still sums.
void TstNumerosGuardados::dinheiroSoNumeros()
{
    QFETCH(QString, sql);
    QFETCH(QString, estado);
    QVERIFY(QSqlQuery(su()).exec(QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) "
                                                "VALUES ('CC1', '2024', '03', 1000)")));
    QVERIFY(QSqlQuery(su()).exec(QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                                                "VALUES ('P1', 'CC1', '2024', '03', 12.5)")));
    QSqlQuery q(clerk());
    QVERIFY(!q.exec(sql));
    QCOMPARE(q.lastError().nativeErrorCode(), estado);
    QCOMPARE(apoio::linhas(su(), QStringLiteral("SELECT executado FROM movcentrocustosorc"), QSql::HighPrecision),
             QStringList{QStringLiteral("12.5000")});
    for (const char *t : {"movviagens_ccustos", "movcentrocustosorc", "movviagens"})
        QVERIFY(QSqlQuery(su()).exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t))));
}

// A database whose log already holds a number above the bound (written before the CHECK, by a
// client of the owner's): the pass completes and says so, no new row goes above it meanwhile,
// and once the row is gone a later pass validates the CHECK and says nothing.
void TstNumerosGuardados::passagemComNumeroAcima()
{
    TestDatabase tdb(QStringLiteral("num_acima"), QStringLiteral("num_acima"));
    QSqlDatabase db = tdb.connection();
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, ADataBase::EstadoEstrutura::Feita);
    tdb.exec(QStringLiteral("ALTER TABLE tabanomalias DROP CONSTRAINT tabanomalias_numregisto_limite"));
    tdb.exec(QStringLiteral("ALTER TABLE logsegurancas DROP CONSTRAINT logsegurancas_numregisto_limite"));
    tdb.exec(QStringLiteral("INSERT INTO tabanomalias (numregisto, opcao) VALUES (1, 'a'), (9223372036854775807, 'b')"));
    tdb.exec(QStringLiteral("INSERT INTO logsegurancas (numregisto, accao) VALUES (4611686018427387905, 1)"));
    envelhece(db);

    const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(db, false);
    QCOMPARE(int(r.estado), int(ADataBase::EstadoEstrutura::Feita));
    QCOMPARE(r.aviso, QStringLiteral(
        "A tabela TabAnomalias tem o registo número 9223372036854775807, acima do maior número que a reposição de uma "
        "cópia completa aceita (4611686018427387903). A tabela LogSegurancas tem o registo número 4611686018427387905, "
        "acima do maior número que a reposição de uma cópia completa aceita (4611686018427387903). Os registos novos já "
        "não podem passar esses números, mas as cópias de segurança completas serão recusadas até que o administrador "
        "do servidor de base de dados apague esses registos ou lhes dê números menores."));
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT versao FROM actualiza")), QStringList{ADataBase::VersaoPrograma()});
    const QString validadas = QStringLiteral("SELECT conname || '|' || convalidated FROM pg_constraint WHERE conname IN "
                                             "('tabanomalias_numregisto_limite', 'logsegurancas_numregisto_limite') "
                                             "ORDER BY 1");
    QCOMPARE(apoio::linhas(db, validadas),
             (QStringList{"logsegurancas_numregisto_limite|false", "tabanomalias_numregisto_limite|false"}));
    // Not even the owner's client adds another.
    QSqlQuery q(db);
    QVERIFY(!q.exec(QStringLiteral("INSERT INTO tabanomalias (numregisto, opcao) VALUES (4611686018427387904, 'c')")));
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("23514"));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO tabanomalias (opcao) VALUES ('d')")));

    // The administrator removes one: the other is still told.
    tdb.exec(QStringLiteral("DELETE FROM tabanomalias WHERE numregisto > 4611686018427387903"));
    const ADataBase::ResultadoEstrutura depois = ADataBase::ActualizaEstrutura(db, true);
    QCOMPARE(int(depois.estado), int(ADataBase::EstadoEstrutura::Feita));
    QVERIFY2(depois.aviso.startsWith(QStringLiteral("A tabela LogSegurancas tem o registo número 4611686018427387905,")),
             qPrintable(depois.aviso));
    QVERIFY(depois.aviso.endsWith(QStringLiteral("apague esse registo ou lhe dê um número menor.")));
    QCOMPARE(apoio::linhas(db, validadas),
             (QStringList{"logsegurancas_numregisto_limite|false", "tabanomalias_numregisto_limite|true"}));

    tdb.exec(QStringLiteral("UPDATE logsegurancas SET numregisto = 2"));
    const ADataBase::ResultadoEstrutura limpa = ADataBase::ActualizaEstrutura(db, true);
    QCOMPARE(int(limpa.estado), int(ADataBase::EstadoEstrutura::Feita));
    QCOMPARE(limpa.aviso, QString());
    QCOMPARE(apoio::linhas(db, validadas),
             (QStringList{"logsegurancas_numregisto_limite|true", "tabanomalias_numregisto_limite|true"}));
}

// NaN amounts a database holds from before (a centre row's, hence its budget row's Executado,
// and a budget): the pass makes them 0 and adds the CHECKs, and the budget sums right after it.
void TstNumerosGuardados::passagemZeraNan()
{
    TestDatabase tdb(QStringLiteral("num_nan"), QStringLiteral("num_nan"));
    QSqlDatabase db = tdb.connection();
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, ADataBase::EstadoEstrutura::Feita);
    for (const char *r : {"movviagens_ccustos DROP CONSTRAINT movviagens_ccustos_valor_numero",
                          "movcentrocustosorc DROP CONSTRAINT movcentrocustosorc_executado_numero",
                          "movcentrocustosorc DROP CONSTRAINT movcentrocustosorc_orcamento_numero",
                          "movviagens DROP CONSTRAINT movviagens_custo_total_numero"})
        tdb.exec(QStringLiteral("ALTER TABLE ") + QLatin1String(r));
    tdb.exec(QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) VALUES "
                            "('CC1', '2024', '03', 'NaN'), ('CC2', '2024', '03', 500)"));
    tdb.exec(QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) VALUES "
                            "('P1', 'CC1', '2024', '03', 10), ('P2', 'CC1', '2024', '03', 'NaN'), "
                            "('P3', 'CC2', '2024', '03', 7.25)"));
    tdb.exec(QStringLiteral("INSERT INTO movviagens (idprocesso, custo_total, custo_aviao) VALUES ('P2', 'NaN', 3)"));
    const QString orcamentos =
        QStringLiteral("SELECT centrocusto || '|' || orcamento || '|' || executado FROM movcentrocustosorc ORDER BY 1");
    QCOMPARE(apoio::linhas(db, orcamentos, QSql::HighPrecision), (QStringList{"CC1|NaN|NaN", "CC2|500.0000|7.2500"}));
    envelhece(db);

    const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(db, false);
    QCOMPARE(int(r.estado), int(ADataBase::EstadoEstrutura::Feita));
    QCOMPARE(r.aviso, QString());
    QCOMPARE(apoio::linhas(db, orcamentos, QSql::HighPrecision), (QStringList{"CC1|0.0000|10.0000", "CC2|500.0000|7.2500"}));
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT idprocesso || '|' || valor FROM movviagens_ccustos ORDER BY 1"),
                           QSql::HighPrecision),
             (QStringList{"P1|10.0000", "P2|0.0000", "P3|7.2500"}));
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT custo_total || '|' || custo_aviao FROM movviagens"), QSql::HighPrecision),
             QStringList{"0.0000|3.0000"});
    // Every amount of the catalogue keeps its CHECK, validated.
    int dinheiro = 0;
    for (const TabelaEsquema &t : Esquema::tabelas())
        for (const ColunaEsquema &c : t.colunas)
            dinheiro += c.tipo == TipoColuna::Dinheiro;
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT count(*) FROM pg_constraint WHERE contype = 'c' AND convalidated "
                                              "AND conname LIKE '%\\_numero'")),
             QStringList{QString::number(dinheiro)});
    QSqlQuery q(db);
    QVERIFY(!q.exec(QStringLiteral("UPDATE movviagens_ccustos SET valor = 'NaN' WHERE idprocesso = 'P1'")));
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("23514"));
}

// Headers, legs and centre rows an earlier version left under its provisional keys ('#' and
// nine digits, made from a session's number) belong to no trip: the pass removes them, moves
// the budget they were counted in and says how many it removed. The trips stay.
void TstNumerosGuardados::passagemRetiraChavesAntigas()
{
    TestDatabase tdb(QStringLiteral("num_chaves"), QStringLiteral("num_chaves"));
    QSqlDatabase db = tdb.connection();
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, ADataBase::EstadoEstrutura::Feita);
    tdb.exec(QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) VALUES ('CC1', '2024', '03', 100)"));
    // As a restore of that version brought them, with no guard on the way.
    tdb.exec(QStringLiteral("SET session_replication_role = replica"));
    tdb.exec(QStringLiteral("INSERT INTO movviagens (idprocesso) VALUES ('#000012345'), ('#000012346'), ('0000000001'), "
                            "('#12345'), ('#00001234')"));
    tdb.exec(QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data) VALUES ('#000012345', '2024-03-01'), "
                            "('0000000001', '2024-03-02')"));
    tdb.exec(QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) VALUES "
                            "('#000012345', 'CC1', '2024', '03', 7), ('0000000001', 'CC1', '2024', '03', 5)"));
    tdb.exec(QStringLiteral("SET session_replication_role = origin"));
    tdb.exec(QStringLiteral("UPDATE movcentrocustosorc SET executado = executado"));
    const QString orcamento = QStringLiteral("SELECT executado FROM movcentrocustosorc");
    QCOMPARE(apoio::linhas(db, orcamento), QStringList{"12"});
    envelhece(db);

    const ADataBase::ResultadoEstrutura r = ADataBase::ActualizaEstrutura(db, false);
    QCOMPARE(int(r.estado), int(ADataBase::EstadoEstrutura::Feita));
    QCOMPARE(r.aviso, QStringLiteral("4 registos deixados sob as chaves provisórias de uma versão anterior (\"#\" e nove "
                                     "algarismos), que não pertenciam a nenhuma viagem, foram removidos: 2 em MovViagens, "
                                     "1 em MovViagens_Linhas e 1 em MovViagens_CCustos."));
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT string_agg(idprocesso, ',' ORDER BY idprocesso) FROM movviagens")),
             QStringList{"#00001234,#12345,0000000001"});
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT string_agg(idprocesso, ',') FROM movviagens_linhas")),
             QStringList{"0000000001"});
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT string_agg(idprocesso, ',') FROM movviagens_ccustos")),
             QStringList{"0000000001"});
    QCOMPARE(apoio::linhas(db, orcamento), QStringList{"5"});
    // Nothing left to remove: nothing said.
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).aviso, QString());
}

ZELVANI_TEST_MAIN(TstNumerosGuardados)
#include "tst_numeros_guardados.moc"
