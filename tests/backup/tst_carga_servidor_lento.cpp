// Rows streamed to a server that stops reading them for longer than a program connection's
// user timeout (another transaction holds a key the COPY must wait for, as a lock or a stalled
// disk would hold it) go in whole once it reads again: a live but slow server is not taken for a
// cut network. The connection is the program's own kind, over TCP with its keep-alives and user
// timeout, and keeps that user timeout for its other statements.
#include "services/vigia_ligacao.h"
#include "support/main_teste.h"
#include "support/test_database.h"
#include "transferencia/transferencia_dados.h"
#include "util/ligacao_pq.h"
#include "util/runtime_error.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <libpq-fe.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace {

constexpr int Linhas = 300'000;
// Longer than the user timeout of the program's connections, so that the kernel would cut it.
constexpr int SegundosRetida = 25;
static_assert(SegundosRetida > 2 * VigiaLigacao::PostoSegundosSemResposta);

const QString Papel = QStringLiteral("carga_lenta_%1").arg(QCoreApplication::applicationPid());
const QString Senha = QStringLiteral("Carga#Lenta1");

unsigned tempoUtilizador(const QSqlDatabase &db)
{
    unsigned ms = 0;
    socklen_t t = sizeof ms;
    getsockopt(PQsocket(ligacaoPq(db)), IPPROTO_TCP, TCP_USER_TIMEOUT, &ms, &t);
    return ms;
}

// A transaction of its own, over the socket, holding key 1 uncommitted: the COPY's first row
// waits for it. Once the COPY is seen waiting on it, it holds on for SegundosRetida (the stall
// itself, not an ordering) and rolls back. `retida` is told when the key is held, the result is
// whether the COPY was seen waiting.
bool retem(const std::string &conninfo, std::promise<void> &retida)
{
    PGconn *c = PQconnectdb(conninfo.c_str());
    const auto corre = [c](const char *sql) {
        PGresult *r = PQexec(c, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        const bool sim = ok && PQntuples(r) > 0 && PQgetvalue(r, 0, 0)[0] == 't';
        PQclear(r);
        return std::pair{ok, sim};
    };
    const bool tomada = PQstatus(c) == CONNECTION_OK && corre("BEGIN").first
                        && corre("INSERT INTO lenta VALUES (1, 'retida')").first;
    retida.set_value();
    bool vista = false;
    if (tomada) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!vista && std::chrono::steady_clock::now() < limite) {
            vista = corre("SELECT EXISTS (SELECT 1 FROM pg_stat_activity WHERE query LIKE 'COPY lenta%' "
                          "AND wait_event_type = 'Lock')")
                        .second;
            if (!vista)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (vista)
            std::this_thread::sleep_for(std::chrono::seconds(SegundosRetida));
        corre("ROLLBACK");
    }
    PQfinish(c);
    return vista;
}

} // namespace

class TstCargaServidorLento : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void copiaRetidaPeloServidorAcaba();
};

void TstCargaServidorLento::copiaRetidaPeloServidorAcaba()
{
    TestDatabase base(QStringLiteral("carga_lenta"), QStringLiteral("LigacaoGeral"), TestDatabase::Forma::Simples);
    base.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(Papel, Senha));
    const auto semPapel = qScopeGuard([&] {
        base.exec(QStringLiteral("DROP OWNED BY %1").arg(Papel));
        base.exec(QStringLiteral("DROP ROLE %1").arg(Papel));
    });
    base.exec(QStringLiteral("CREATE TABLE lenta (id integer PRIMARY KEY, texto text)"));
    base.exec(QStringLiteral("ALTER TABLE lenta OWNER TO %1").arg(Papel));

    // The program's kind of connection, over TCP.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("carga"));
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(TestCluster::get().port);
        db.setDatabaseName(base.name());
        db.setUserName(Papel);
        db.setPassword(Senha);
        db.setConnectOptions(VigiaLigacao::opcoesLibpq(10));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QCOMPARE(tempoUtilizador(db), unsigned(VigiaLigacao::PostoSegundosSemResposta * 1000));

        const TestCluster &cluster = TestCluster::get();
        const std::string conninfo = QStringLiteral("host='%1' port=%2 user='%3' dbname='%4'")
                                         .arg(cluster.socketDir)
                                         .arg(cluster.port)
                                         .arg(cluster.superuser, base.name())
                                         .toStdString();
        std::promise<void> retida;
        std::future<void> tomada = retida.get_future();
        std::future<bool> vista = std::async(std::launch::async, retem, conninfo, std::ref(retida));
        tomada.wait();

        try {
            TransferenciaDados::Carga carga(db, QStringLiteral("lenta"), {QStringLiteral("id"), QStringLiteral("texto")});
            QByteArray bloco;
            for (int i = 1; i <= Linhas; ++i) {
                bloco += QByteArray::number(i) + "\tuma linha de texto que ocupa o seu lugar no bloco\n";
                if (bloco.size() >= 1 << 16 || i == Linhas) {
                    carga.linhasTexto(bloco);
                    bloco.clear();
                }
            }
            carga.termina();
        } catch (const RuntimeError &e) {
            vista.wait();
            QFAIL(qPrintable(e.info().description));
        }
        QVERIFY2(vista.get(), "the COPY was never seen waiting for the held key");
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM lenta")) && q.next());
        QCOMPARE(q.value(0).toInt(), Linhas);
        // The connection's other statements keep the program's bound on a dead network.
        QCOMPARE(tempoUtilizador(db), unsigned(VigiaLigacao::PostoSegundosSemResposta * 1000));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("carga"));
}

ZELVANI_TEST_GUILESS_MAIN(TstCargaServidorLento)
#include "tst_carga_servidor_lento.moc"
