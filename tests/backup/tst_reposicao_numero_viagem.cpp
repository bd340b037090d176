// A table restore of the trips' centre rows as a program login, over TCP, as the copies screen
// runs it: rows under a trip number need their trip's header unless the table is held whole by a
// login whose copies screen has "Executar"; otherwise the whole statement is refused naming the
// first row's number, by COPY as by a multi-row INSERT, and nothing changes. A restore and a
// colleague's trip delete, in both orders, leave no centre row without its trip.
#include "app/acessos_chaves.h"
#include "app/apoio_base_empresa.h"
#include "support/main_teste.h"
#include "transferencia/transferencia_dados.h"
#include "util/consulta.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString Senha = QStringLiteral("Senha-Numero1");
const QString Colunas = QStringLiteral("idprocesso, centrocusto, ano, mes, peso, valor, eliminar");

QString recusa(const QString &numero)
{
    return QStringLiteral("A tabela MovViagens_CCustos não pode guardar registos com o número de processo %1: não existe "
                          "nenhuma viagem com esse número.")
        .arg(numero);
}

} // namespace

class TstReposicaoNumeroViagem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void centrosRepostos_data();
    void centrosRepostos();
    void reposicaoEEliminacaoNasDuasOrdens();

private:
    QSqlDatabase admin() const { return QSqlDatabase::database(QStringLiteral("admin_bd")); }
    QSqlDatabase restaurador() const { return QSqlDatabase::database(QStringLiteral("restaurador")); }
    QSqlDatabase colega() const { return QSqlDatabase::database(QStringLiteral("colega")); }
    QString valor(const QString &sql) const
    {
        QSqlQuery q(admin());
        return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<%1>").arg(q.lastError().text());
    }
    // The centre rows' numbers, in order.
    QString gravados() const
    {
        return valor(QStringLiteral("SELECT coalesce(string_agg(idprocesso::text, ',' ORDER BY idprocesso, numregisto), '') "
                                    "FROM movviagens_ccustos"));
    }
    // The copies screen for the restorer, its "Executar" with `executar` (-1: no rows of it).
    void daDireito(int executar);

    std::unique_ptr<apoio::BaseEmpresa> m_base;
    QString m_restaurador;
    QString m_colega;
};

void TstReposicaoNumeroViagem::initTestCase()
{
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("reposicao_numero"));
    const qint64 pid = QCoreApplication::applicationPid();
    m_restaurador = QStringLiteral("rn%1_restaura").arg(pid);
    m_colega = QStringLiteral("rn%1_colega").arg(pid);
    for (const QString &l : {m_restaurador, m_colega}) {
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(l));
        m_base->criaLogin(l, Senha);
    }
    QSqlDatabase a = TestCluster::get().superuserConnection(QStringLiteral("admin_bd"), m_base->nome());
    QVERIFY2(a.open(), qPrintable(a.lastError().text()));
}

void TstReposicaoNumeroViagem::cleanupTestCase()
{
    admin().close();
    QSqlDatabase::removeDatabase(QStringLiteral("admin_bd"));
    m_base.reset();
    for (const QString &l : {m_restaurador, m_colega})
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(l));
}

// Trips 1 to 3 with a centre row each; both logins connected over TCP.
void TstReposicaoNumeroViagem::init()
{
    QSqlQuery a(admin());
    for (const char *s : {"DELETE FROM movviagens_ccustos", "DELETE FROM movviagens_linhas", "DELETE FROM movviagens",
                          "DELETE FROM acessos",
                          "INSERT INTO movviagens (idprocesso, passageiro, data) VALUES ('0000000001', 'P1', "
                          "'2024-03-01'), ('0000000002', 'P1', '2024-03-02'), ('0000000003', 'P1', '2024-03-03')",
                          "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
                          "VALUES ('0000000001', 'CC1', '2024', '03', 100, 5, 'N'), ('0000000002', 'CC1', '2024', '03', "
                          "100, 6, 'N'), ('0000000003', 'CC1', '2024', '03', 100, 7, 'N')"})
        QVERIFY2(a.exec(QString::fromLatin1(s)), qPrintable(a.lastError().text()));
    for (const auto &[ligacao, login] : {std::pair{QStringLiteral("restaurador"), m_restaurador},
                                         std::pair{QStringLiteral("colega"), m_colega}}) {
        QSqlDatabase db = m_base->pelaRede(ligacao, login, Senha);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    }
}

void TstReposicaoNumeroViagem::cleanup()
{
    for (const QString &l : {QStringLiteral("restaurador"), QStringLiteral("colega")}) {
        QSqlDatabase::database(l, false).close();
        QSqlDatabase::removeDatabase(l);
    }
}

void TstReposicaoNumeroViagem::daDireito(int executar)
{
    if (executar < 0)
        return;
    const QString ecra = ChaveEcra(QStringLiteral("frmSegurancas"), QStringLiteral("Seguranças e Reposição da Base de Dados"));
    QSqlQuery a(admin());
    for (const auto &[chave, v] : {std::pair{ChaveAplicacao, 1}, std::pair{ecra, 1},
                                   std::pair{ChaveBotao(ecra, QStringLiteral("cmdExecutar")), executar}}) {
        a.prepare(QStringLiteral("INSERT INTO acessos (utilizador, chave, value, campotmp) VALUES (?, ?, ?, 1)"));
        a.addBindValue(m_restaurador);
        a.addBindValue(chave);
        a.addBindValue(v);
        QVERIFY2(a.exec(), qPrintable(a.lastError().text()));
    }
}

void TstReposicaoNumeroViagem::centrosRepostos_data()
{
    QTest::addColumn<QString>("forma");     // COPY, INSERT (one statement), UPDATE (a stored row moved)
    QTest::addColumn<QStringList>("numeros"); // the rows' numbers, in the order written
    QTest::addColumn<int>("executar");      // the copies screen's "Executar"; -1: no rows of it
    QTest::addColumn<bool>("tabelaInteira"); // the table held and emptied as a restore does
    QTest::addColumn<QString>("recusado");  // the number refused, "" when written

    const QStringList comCabecalhos{"0000000003", "0000000001", "0000000002", "0000000001"};
    const QStringList semUm{"0000000001", "0000000007", "0000000002", "0000000009", "CC-LIVRE"};
    for (const QString &forma : {QStringLiteral("COPY"), QStringLiteral("INSERT")}) {
        const QByteArray f = forma.toLatin1();
        QTest::addRow("%s under stored trips, no right, table not held", f.constData())
            << forma << comCabecalhos << -1 << false << QString();
        QTest::addRow("%s under stored trips, restore", f.constData()) << forma << comCabecalhos << 1 << true << QString();
        QTest::addRow("%s with trips missing, restore", f.constData()) << forma << semUm << 1 << true << QString();
        QTest::addRow("%s with trips missing, Executar denied", f.constData())
            << forma << semUm << 0 << true << QStringLiteral("0000000007");
        QTest::addRow("%s with trips missing, no copies right", f.constData())
            << forma << semUm << -1 << true << QStringLiteral("0000000007");
        QTest::addRow("%s with trips missing, right but table not held", f.constData())
            << forma << semUm << 1 << false << QStringLiteral("0000000007");
    }
    // No restore moves a row: only a header lets one move, whoever holds the table.
    QTest::newRow("UPDATE to a missing trip, restore's right, table held")
        << QStringLiteral("UPDATE") << QStringList{"0000000008"} << 1 << true << QStringLiteral("0000000008");
    QTest::newRow("UPDATE to a stored trip") << QStringLiteral("UPDATE") << QStringList{"0000000002"} << -1 << false
                                             << QString();
}

void TstReposicaoNumeroViagem::centrosRepostos()
{
    QFETCH(QString, forma);
    QFETCH(QStringList, numeros);
    QFETCH(int, executar);
    QFETCH(bool, tabelaInteira);
    QFETCH(QString, recusado);
    daDireito(executar);
    const QString antes = gravados();
    const QSqlDatabase db = restaurador();
    QString erro;
    try {
        Transaccao t(db);
        TransferenciaDados::limitaEsperaBloqueio(db);
        if (tabelaInteira) {
            TransferenciaDados::bloqueia(db, QStringLiteral("MovViagens_CCustos"));
            if (forma != u"UPDATE")
                TransferenciaDados::apaga(db, QStringLiteral("MovViagens_CCustos"));
        }
        if (forma == u"COPY") {
            TransferenciaDados::Carga carga(db, QStringLiteral("MovViagens_CCustos"),
                                            Colunas.split(QStringLiteral(", ")));
            for (const QString &n : std::as_const(numeros))
                carga.linha({n, QStringLiteral("CC2"), QStringLiteral("2024"), QStringLiteral("04"), 100, 3,
                             QStringLiteral("N")});
            carga.termina();
        } else if (forma == u"INSERT") {
            QStringList linhas;
            for (qsizetype i = 0; i < numeros.size(); ++i)
                linhas << QStringLiteral("(?, 'CC2', '2024', '04', 100, 3, 'N')");
            QVariantList valores;
            for (const QString &n : std::as_const(numeros))
                valores << n;
            Consulta::executa(db, FragmentoSql(QStringLiteral("INSERT INTO movviagens_ccustos (%1) VALUES %2")
                                                   .arg(Colunas, linhas.join(QStringLiteral(", "))),
                                               valores));
        } else {
            Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE movviagens_ccustos SET idprocesso = ? "
                                                              "WHERE idprocesso = '0000000003'"),
                                               {numeros.constFirst()}));
        }
        t.confirmar();
    } catch (const RuntimeError &e) {
        erro = e.info().description;
    }
    if (!recusado.isEmpty()) {
        QVERIFY2(erro.contains(recusa(recusado)), qPrintable(erro));
        QCOMPARE(gravados(), antes);
        return;
    }
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    if (forma == u"UPDATE") {
        QCOMPARE(gravados(), QStringLiteral("0000000001,0000000002,0000000002"));
        return;
    }
    QStringList esperados = tabelaInteira ? QStringList() : antes.split(u',');
    esperados += numeros;
    esperados.sort();
    QCOMPARE(gravados(), esperados.join(u','));
}

// The colleague deletes trip 3 as the program does (its header first, then its rows) while the
// restorer puts back centre rows under it. The delete first: the restore is not held up by the
// header being deleted (it holds the table whole) and the delete then takes the restored rows
// too. The restore first: its rows hold the header, so the delete waits for its commit, then
// takes them.
void TstReposicaoNumeroViagem::reposicaoEEliminacaoNasDuasOrdens()
{
    daDireito(1);
    const QSqlDatabase db = restaurador();
    // The restore of `numeros`, `antesDoFim` run before its commit.
    const auto repoe = [&](std::initializer_list<const char *> numeros, const std::function<void()> &antesDoFim) {
        Transaccao t(db);
        TransferenciaDados::limitaEsperaBloqueio(db);
        TransferenciaDados::bloqueia(db, QStringLiteral("MovViagens_CCustos"));
        TransferenciaDados::apaga(db, QStringLiteral("MovViagens_CCustos"));
        TransferenciaDados::Carga carga(db, QStringLiteral("MovViagens_CCustos"), Colunas.split(QStringLiteral(", ")));
        for (const char *n : numeros)
            carga.linha({QString::fromLatin1(n), QStringLiteral("CC2"), QStringLiteral("2024"), QStringLiteral("04"), 100,
                         3, QStringLiteral("N")});
        carga.termina();
        antesDoFim();
        t.confirmar();
    };
    QSqlQuery c(colega());
    const QStringList resto{QStringLiteral("DELETE FROM movviagens_linhas WHERE idprocesso = '0000000003'"),
                            QStringLiteral("DELETE FROM movviagens_ccustos WHERE idprocesso = '0000000003'"),
                            QStringLiteral("COMMIT")};
    QVERIFY(c.exec(QStringLiteral("SET lock_timeout = '5s'")));

    // The delete first.
    QVERIFY(c.exec(QStringLiteral("BEGIN")));
    QVERIFY(c.exec(QStringLiteral("DELETE FROM movviagens WHERE idprocesso = '0000000003'")));
    repoe({"0000000001", "0000000003", "0000000003"}, [] {});
    QCOMPARE(gravados(), QStringLiteral("0000000001,0000000003,0000000003"));
    for (const QString &s : resto)
        QVERIFY2(c.exec(s), qPrintable(c.lastError().text()));
    QCOMPARE(gravados(), QStringLiteral("0000000001"));
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM movviagens WHERE idprocesso = '0000000003'")), QStringLiteral("0"));

    // The restore first.
    QVERIFY(QSqlQuery(admin()).exec(QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro, data) "
                                                   "VALUES ('0000000003', 'P1', '2024-03-03')")));
    repoe({"0000000001", "0000000003"}, [&] {
        // The header is held by the restore's rows: the delete waits for it.
        QVERIFY(c.exec(QStringLiteral("BEGIN")));
        QVERIFY(c.exec(QStringLiteral("SET LOCAL lock_timeout = '300ms'")));
        QVERIFY(!c.exec(QStringLiteral("DELETE FROM movviagens WHERE idprocesso = '0000000003'")));
        QCOMPARE(c.lastError().nativeErrorCode(), QStringLiteral("55P03"));
        QVERIFY(c.exec(QStringLiteral("ROLLBACK")));
    });
    QCOMPARE(gravados(), QStringLiteral("0000000001,0000000003"));
    QVERIFY(c.exec(QStringLiteral("BEGIN")));
    QVERIFY(c.exec(QStringLiteral("DELETE FROM movviagens WHERE idprocesso = '0000000003'")));
    for (const QString &s : resto)
        QVERIFY2(c.exec(s), qPrintable(c.lastError().text()));
    QCOMPARE(gravados(), QStringLiteral("0000000001"));
}

ZELVANI_TEST_GUILESS_MAIN(TstReposicaoNumeroViagem)
#include "tst_reposicao_numero_viagem.moc"
