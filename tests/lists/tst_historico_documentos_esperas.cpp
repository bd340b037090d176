// The document history's writer against a clerk's open transaction, all program logins over
// TCP: a save or a delete waiting for an entry or a file he holds gives up within the bound naming
// him and his workstation, and a deadlock he makes with a save (he holds a file it removes, then
// asks for the entry it changed) names him too. His own database client, with no presence, is
// named by the address the server sees. A colleague queued behind him is never named for him,
// and a save that waited for a colleague first still gives up at the bound counted from its start.
// Nothing is written either way.
#include "support/main_teste.h"

#include "app/apoio_base_empresa.h"

#include "lists/historico_documentos_dados.h"
#include "services/bloqueios.h"
#include "util/ligacao_pq.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <thread>

namespace {

const QString Chave = QStringLiteral("Viagem_0000000007");
const QString Sub = QStringLiteral("S000000001");
const QString PostoClerk = QStringLiteral("POSTO-RUI");
const QString Gravacao = QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado");
const QString Eliminacao =
    QStringLiteral("A eliminação esperou demasiado e nada foi eliminado: o registo está bloqueado");
// Short for a test: the server's statement limit (15 s) is far beyond it.
constexpr std::chrono::milliseconds Limite{4000};

enum class Escrita { AlteraEntrada, RetiraFicheiro, Elimina };

void executa(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

QString valor(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<erro>");
}

} // namespace

Q_DECLARE_METATYPE(Escrita)

class TstHistoricoDocumentosEsperas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void desisteNomeandoOClerk_data();
    void desisteNomeandoOClerk();
    void impasseNomeiaOClerk();
    void clienteForaDoPrograma();
    void cadeiaNomeiaOClerk();
    void limiteDaGravacaoInteira();

private:
    static QSqlDatabase geral() { return QSqlDatabase::database(LigacaoGeral, false); }
    // A client of `login` over TCP under the connection name `nome`, its presence taken as the
    // program takes it on the workstation `posto` (none when empty), a transaction open.
    QSqlDatabase cliente(const QString &nome, const QString &login, const QString &posto);
    QSqlDatabase clerk() { return cliente(QStringLiteral("clerk"), m_clerk, PostoClerk); }
    // The colleague, on his workstation, queued (his statement sent, not answered) for the entry.
    QSqlDatabase colegaNaFila();
    QString estado() const;
    QString escreve(Escrita escrita) const;
    QString naming() const
    {
        return QStringLiteral(" pelo utilizador %1 (no posto 127.0.0.1, que se identifica como %2). Tente novamente.")
            .arg(m_clerk, PostoClerk);
    }

    std::unique_ptr<apoio::BaseEmpresa> m_base;
    QString m_clerk, m_chefe, m_colega;
    qint64 m_ficheiro = 0;
    const QString m_senha = QStringLiteral("Senha-Hist1");
};

void TstHistoricoDocumentosEsperas::initTestCase()
{
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("historico_esperas"));
    Bloqueios::defineLimite(Limite);
    const qint64 pid = QCoreApplication::applicationPid();
    m_clerk = QStringLiteral("hd%1_clerk").arg(pid);
    m_chefe = QStringLiteral("hd%1_chefe").arg(pid);
    m_colega = QStringLiteral("hd%1_colega").arg(pid);
    for (const QString &login : {m_clerk, m_chefe, m_colega}) {
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
        m_base->criaLogin(login, m_senha);
    }
    // Of a deadlock the server ends the session whose wait reaches its deadlock_timeout first: the
    // writer's, a while after it began (the clerk has asked by then), within its bound.
    apoio::BaseEmpresa::administra(QStringLiteral("ALTER ROLE %1 SET deadlock_timeout = '2s'").arg(m_chefe));
    apoio::BaseEmpresa::administra(QStringLiteral("ALTER ROLE %1 SET deadlock_timeout = '60s'").arg(m_clerk));
    {
        QSqlDatabase su = TestCluster::get().superuserConnection(QStringLiteral("semente"), m_base->nome());
        QVERIFY2(su.open(), qPrintable(su.lastError().text()));
        executa(su, QStringLiteral("INSERT INTO movdocumentos (idprocesso, subprocesso, data, assunto, gravado) "
                                   "VALUES ('%1', '%2', '2024-03-01', 'Bilhete', 'N')")
                        .arg(Chave, Sub));
        executa(su, QStringLiteral("INSERT INTO movdocumentosbin (idprocesso, subprocesso, filepath, filedate, filetime, "
                                   "documento) VALUES ('%1', '%2', '/tmp/bilhete.pdf', '2024-03-01', '10:00', "
                                   "'\\x25504446')")
                        .arg(Chave, Sub));
        m_ficheiro = valor(su, QStringLiteral("SELECT max(numregisto) FROM movdocumentosbin")).toLongLong();
        su.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("semente"));

    // The writer: a program login over the network with the program sessions' statement limit.
    QSqlDatabase db = m_base->pelaRede(LigacaoGeral, m_chefe, m_senha);
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    executa(db, QStringLiteral("SET statement_timeout = '15s'"));
    EstadoLogin &l = EstadoLogin::actual();
    l.UtilizadorActual = m_chefe;
    l.NomeMaquina = QStringLiteral("posto1");
    l.BaseDadosActual = m_base->nome();
}

void TstHistoricoDocumentosEsperas::cleanupTestCase()
{
    Bloqueios::defineLimite(Bloqueios::LimiteNormal);
    geral().close();
    QSqlDatabase::removeDatabase(LigacaoGeral);
    m_base.reset();
    for (const QString &login : {m_clerk, m_chefe, m_colega})
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
}

void TstHistoricoDocumentosEsperas::cleanup()
{
    for (const QString &nome : {QStringLiteral("clerk"), QStringLiteral("colega")}) {
        QSqlDatabase::database(nome, false).close();
        QSqlDatabase::removeDatabase(nome);
    }
}

QSqlDatabase TstHistoricoDocumentosEsperas::cliente(const QString &nome, const QString &login, const QString &posto)
{
    QSqlDatabase c = m_base->pelaRede(nome, login, m_senha);
    if (!c.open())
        qFatal("%s", qPrintable(c.lastError().text()));
    if (!posto.isEmpty())
        executa(c, QStringLiteral("SELECT zelvani_logins.presenca_entra('%1', '%2')").arg(login, posto));
    if (!c.transaction())
        qFatal("%s", qPrintable(c.lastError().text()));
    return c;
}

QSqlDatabase TstHistoricoDocumentosEsperas::colegaNaFila()
{
    QSqlDatabase c = cliente(QStringLiteral("colega"), m_colega, QStringLiteral("POSTO-ANA"));
    const QByteArray sql = QStringLiteral("UPDATE movdocumentos SET assunto = assunto WHERE idprocesso = '%1' "
                                          "AND subprocesso = '%2'")
                               .arg(Chave, Sub)
                               .toUtf8();
    if (PQsendQuery(ligacaoPq(c), sql.constData()) != 1)
        qFatal("the colleague's statement was not sent");
    // The locks, not the activity view: a program login sees no other login's waits there.
    for (int i = 0; i < 4000 && valor(geral(), QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND "
                                                              "pid <> pg_backend_pid()"))
                                    == QStringLiteral("0");
         ++i)
        QThread::msleep(5);
    return c;
}

// The colleague's answer read, his transaction undone.
static void terminaColega(QSqlDatabase &c)
{
    while (PGresult *r = PQgetResult(ligacaoPq(c)))
        PQclear(r);
    c.rollback();
}

QString TstHistoricoDocumentosEsperas::estado() const
{
    return valor(geral(), QStringLiteral("SELECT md5((SELECT coalesce(string_agg(t::text, '|' ORDER BY t::text), '') "
                                         "FROM movdocumentos t) || (SELECT coalesce(string_agg(t::text, '|' ORDER BY "
                                         "t::text), '') FROM movdocumentosbin t) || (SELECT count(*) FROM loggeral))"));
}

// "" when the write went through, else what the user reads.
QString TstHistoricoDocumentosEsperas::escreve(Escrita escrita) const
{
    try {
        if (escrita == Escrita::Elimina) {
            HistoricoDocumentos::EliminaEntrada(
                valor(geral(), QStringLiteral("SELECT numregisto FROM movdocumentos WHERE subprocesso = '%1'").arg(Sub))
                    .toLongLong(),
                Chave, Sub);
            return QString();
        }
        HistoricoDocumentos::Gravacao g;
        g.opcao = QStringLiteral("Histórico de Documentos de Viagens");
        g.idProcesso = Chave;
        g.subProcesso = Sub;
        g.data = QStringLiteral("2024-03-02");
        g.assunto = QStringLiteral("Bilhete de volta");
        if (escrita == Escrita::RetiraFicheiro)
            g.remocoes = {m_ficheiro};
        HistoricoDocumentos::Grava(g);
    } catch (const RuntimeError &e) {
        return e.info().description;
    }
    return QString();
}

void TstHistoricoDocumentosEsperas::desisteNomeandoOClerk_data()
{
    QTest::addColumn<Escrita>("escrita");
    QTest::addColumn<QString>("sql"); // what the clerk holds
    QTest::addColumn<QString>("inicio");
    const QString entrada =
        QStringLiteral("SELECT 1 FROM movdocumentos WHERE idprocesso = '%1' AND subprocesso = '%2' FOR UPDATE")
            .arg(Chave, Sub);
    const QString ficheiro =
        QStringLiteral("UPDATE movdocumentosbin SET filetime = filetime WHERE idprocesso = '%1'").arg(Chave);
    QTest::newRow("save, the entry") << Escrita::AlteraEntrada << entrada << Gravacao;
    QTest::newRow("save removing a file, the file") << Escrita::RetiraFicheiro << ficheiro << Gravacao;
    QTest::newRow("delete, the entry") << Escrita::Elimina << entrada << Eliminacao;
    QTest::newRow("delete, its file") << Escrita::Elimina << ficheiro << Eliminacao;
}

// Within the bound (with a margin for a loaded machine: not a speed) and never as a server too
// slow (its statement limit, 15 s), the clerk named with his workstation.
void TstHistoricoDocumentosEsperas::desisteNomeandoOClerk()
{
    QFETCH(Escrita, escrita);
    QFETCH(QString, sql);
    QFETCH(QString, inicio);
    const QString antes = estado();
    QSqlDatabase c = clerk();
    executa(c, sql);

    QElapsedTimer relogio;
    relogio.start();
    const QString aviso = escreve(escrita);
    const qint64 ms = relogio.elapsed();
    QVERIFY(c.rollback());

    QCOMPARE(aviso, inicio + naming());
    QVERIFY2(ms < 2 * Limite.count(), qPrintable(QString::number(ms)));
    QCOMPARE(estado(), antes);
}

// The clerk holds the file a save removes; once the save waits for it (having changed the entry),
// he asks for the entry. The server ends the save: it names him with his workstation.
void TstHistoricoDocumentosEsperas::impasseNomeiaOClerk()
{
    const QString antes = estado();
    QSqlDatabase c = clerk();
    executa(c, QStringLiteral("SELECT 1 FROM movdocumentosbin WHERE numregisto = %1 FOR UPDATE").arg(m_ficheiro));

    pg_conn *pq = ligacaoPq(c);
    std::string respostaClerk;
    std::thread lado([&] {
        // The locks, not the activity view: a program login sees no other login's waits there.
        const std::string quemEspera = "SELECT count(*) FROM pg_locks WHERE NOT granted AND pid <> pg_backend_pid() "
                                       "AND pid IN (SELECT pid FROM pg_stat_activity WHERE datname = current_database())";
        for (int i = 0; i < 4000; ++i) {
            PGresult *r = PQexec(pq, quemEspera.c_str());
            const bool esperando = PQresultStatus(r) == PGRES_TUPLES_OK && std::string(PQgetvalue(r, 0, 0)) != "0";
            PQclear(r);
            if (esperando)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const std::string pedido = QStringLiteral("SAVEPOINT s; UPDATE movdocumentos SET assunto = assunto "
                                                  "WHERE idprocesso = '%1' AND subprocesso = '%2'")
                                       .arg(Chave, Sub)
                                       .toStdString();
        PGresult *r = PQexec(pq, pedido.c_str());
        respostaClerk = PQresStatus(PQresultStatus(r));
        PQclear(r);
    });
    QElapsedTimer relogio;
    relogio.start();
    const QString aviso = escreve(Escrita::RetiraFicheiro);
    const qint64 ms = relogio.elapsed();
    lado.join();
    QVERIFY(c.rollback());

    QCOMPARE(respostaClerk, std::string("PGRES_COMMAND_OK"));
    QCOMPARE(aviso, QStringLiteral("A operação e a do utilizador %1 (no posto 127.0.0.1, que se identifica como %2) "
                                   "esperavam uma pela outra, e o servidor anulou-a: nada foi alterado. Tente novamente.")
                        .arg(m_clerk, PostoClerk));
    QVERIFY2(ms < 2 * Limite.count(), qPrintable(QString::number(ms)));
    QCOMPARE(estado(), antes);
}

// The clerk's own client, with no presence: named by the address the server sees it at.
void TstHistoricoDocumentosEsperas::clienteForaDoPrograma()
{
    const QString antes = estado();
    QSqlDatabase c = cliente(QStringLiteral("clerk"), m_clerk, QString());
    executa(c, QStringLiteral("SELECT 1 FROM movdocumentos WHERE idprocesso = '%1' AND subprocesso = '%2' FOR UPDATE")
                   .arg(Chave, Sub));
    const QString aviso = escreve(Escrita::AlteraEntrada);
    QVERIFY(c.rollback());
    QCOMPARE(aviso, Gravacao
                        + QStringLiteral(" pelo utilizador %1 (no endereço 127.0.0.1, fora do programa). Tente novamente.")
                              .arg(m_clerk));
    QCOMPARE(estado(), antes);
}

// The clerk holds the entry, a colleague queues for it, the save queues behind the colleague: the
// save names the clerk alone.
void TstHistoricoDocumentosEsperas::cadeiaNomeiaOClerk()
{
    const QString antes = estado();
    QSqlDatabase c = clerk();
    executa(c, QStringLiteral("SELECT 1 FROM movdocumentos WHERE idprocesso = '%1' AND subprocesso = '%2' FOR UPDATE")
                   .arg(Chave, Sub));
    QSqlDatabase colega = colegaNaFila();

    QElapsedTimer relogio;
    relogio.start();
    const QString aviso = escreve(Escrita::AlteraEntrada);
    const qint64 ms = relogio.elapsed();
    QVERIFY(c.rollback());
    terminaColega(colega);

    QCOMPARE(aviso, Gravacao + naming());
    QVERIFY2(ms < 2 * Limite.count(), qPrintable(QString::number(ms)));
    QCOMPARE(estado(), antes);
}

// The save first waits for a colleague who holds the entry and lets it go near the end of the
// bound, then for the file the clerk holds: it gives up at the bound counted from its start (a
// margin for a loaded machine, well short of a second whole bound), naming the clerk.
void TstHistoricoDocumentosEsperas::limiteDaGravacaoInteira()
{
    const QString antes = estado();
    QSqlDatabase colega = cliente(QStringLiteral("colega"), m_colega, QStringLiteral("POSTO-ANA"));
    executa(colega, QStringLiteral("SELECT 1 FROM movdocumentos WHERE idprocesso = '%1' AND subprocesso = '%2' "
                                   "FOR UPDATE")
                        .arg(Chave, Sub));
    QSqlDatabase c = clerk();
    executa(c, QStringLiteral("SELECT 1 FROM movdocumentosbin WHERE numregisto = %1 FOR UPDATE").arg(m_ficheiro));

    pg_conn *pq = ligacaoPq(colega);
    std::thread solta([&] {
        std::this_thread::sleep_for(Limite * 9 / 10);
        PQclear(PQexec(pq, "ROLLBACK"));
    });
    QElapsedTimer relogio;
    relogio.start();
    const QString aviso = escreve(Escrita::RetiraFicheiro);
    const qint64 ms = relogio.elapsed();
    solta.join();
    QVERIFY(c.rollback());

    QCOMPARE(aviso, Gravacao + naming());
    qInfo("gave up after %lld ms", ms);
    QVERIFY2(ms < Limite.count() * 3 / 2, qPrintable(QString::number(ms)));
    QCOMPARE(estado(), antes);
}

ZELVANI_TEST_GUILESS_MAIN(TstHistoricoDocumentosEsperas)
#include "tst_historico_documentos_esperas.moc"
