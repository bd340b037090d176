// A worker thread's own connection works as the program session does, and a background read
// hands every row over in order, reports the server's refusal and whatever stops it half-way,
// stops at once when dropped or given up while it waits (even when the server cannot be
// reached to be told), and reads the instant another session exported.
#include "support/logins_empresa.h"
#include "support/main_teste.h"
#include "support/sentencas_a_dormir.h"
#include "support/test_database.h"

#include "services/leitura_fundo.h"
#include "services/sessao_paralela.h"
#include "util/consulta.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class TstSessaoParalela : public QObject {
    Q_OBJECT
private slots:
    void mesmoEstado_data();
    void mesmoEstado();
    void linhasPorOrdem();
    void respondeEnquantoEspera();
    void recusaDoServidor();
    void paraQuandoLargada();
    void desisteDaEspera();
    void desisteSemServidor();
    void falhaAMeio_data();
    void falhaAMeio();
    void umSoInstante();
};

namespace {

QStringList estadoDe(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT current_user, current_setting('statement_timeout'), "
                               "current_setting('application_name')"))
        || !q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
}

// The worker's view of its own session.
QStringList estadoNumFio(const SessaoParalela &sessao)
{
    QStringList r;
    std::thread fio([&] {
        const QString nome = QStringLiteral("tst_paralela");
        {
            const QSqlDatabase db = sessao.abre(nome);
            r = estadoDe(db);
        }
        SessaoParalela::fecha(nome);
    });
    fio.join();
    return r;
}

int sessoesDe(const QSqlDatabase &db, const QString &aplicacao)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = ? AND pid <> pg_backend_pid()"));
    q.addBindValue(aplicacao);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// A loopback port that passes connections on to the test cluster, until it is silenced: from
// then on a new connection is taken and never answered (as a server the network lost would
// leave it), for a while, and then refused. The connections it passed before go on.
class PassagemCalavel {
public:
    PassagemCalavel()
    {
        m_escuta = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = enderecoLocal(0);
        socklen_t n = sizeof a;
        if (m_escuta < 0 || ::bind(m_escuta, reinterpret_cast<sockaddr *>(&a), n) != 0 || ::listen(m_escuta, 8) != 0
            || ::getsockname(m_escuta, reinterpret_cast<sockaddr *>(&a), &n) != 0)
            qFatal("no listening socket");
        m_porta = ntohs(a.sin_port);
        m_fio = std::thread([this] { corre(); });
    }
    ~PassagemCalavel()
    {
        m_fim = true;
        m_fio.join();
        for (const auto &[a, b] : m_pares)
            ::close(a), ::close(b);
        if (m_escuta >= 0)
            ::close(m_escuta);
    }
    PassagemCalavel(const PassagemCalavel &) = delete;
    PassagemCalavel &operator=(const PassagemCalavel &) = delete;

    int porta() const { return m_porta; }
    void cala(std::chrono::milliseconds duracao)
    {
        m_caladaAte = (std::chrono::steady_clock::now() + duracao).time_since_epoch().count();
    }

private:
    static sockaddr_in enderecoLocal(int porta)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(porta));
        return a;
    }

    void corre()
    {
        char bloco[16384];
        while (!m_fim) {
            const auto calada = m_caladaAte.load();
            if (calada != 0 && m_escuta >= 0 && std::chrono::steady_clock::now().time_since_epoch().count() >= calada) {
                // Refused from now on; what waited unanswered is told so.
                ::close(m_escuta);
                m_escuta = -1;
            }
            std::vector<pollfd> fds;
            for (const auto &[a, b] : m_pares)
                fds.push_back({a, POLLIN, 0}), fds.push_back({b, POLLIN, 0});
            if (m_escuta >= 0 && calada == 0)
                fds.push_back({m_escuta, POLLIN, 0});
            if (::poll(fds.data(), nfds_t(fds.size()), 20) <= 0)
                continue;
            if (m_escuta >= 0 && calada == 0 && (fds.back().revents & POLLIN)) {
                const int cliente = ::accept(m_escuta, nullptr, nullptr);
                const int servidor = ::socket(AF_INET, SOCK_STREAM, 0);
                const sockaddr_in destino = enderecoLocal(TestCluster::get().port);
                if (cliente >= 0 && servidor >= 0
                    && ::connect(servidor, reinterpret_cast<const sockaddr *>(&destino), sizeof destino) == 0)
                    m_pares.emplace_back(cliente, servidor);
                else
                    ::close(cliente), ::close(servidor);
            }
            for (std::size_t k = 0; k < m_pares.size(); ++k) {
                bool fechado = false;
                for (int lado = 0; lado < 2 && !fechado; ++lado) {
                    if (!(fds[2 * k + std::size_t(lado)].revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    const int de = lado == 0 ? m_pares[k].first : m_pares[k].second;
                    const int para = lado == 0 ? m_pares[k].second : m_pares[k].first;
                    const ssize_t lidos = ::read(de, bloco, sizeof bloco);
                    fechado = lidos <= 0 || ::send(para, bloco, std::size_t(lidos), MSG_NOSIGNAL) != lidos;
                }
                if (fechado) {
                    ::close(m_pares[k].first), ::close(m_pares[k].second);
                    m_pares[k] = {-1, -1};
                }
            }
            std::erase_if(m_pares, [](const auto &p) { return p.first < 0; });
        }
    }

    int m_escuta = -1;
    int m_porta = 0;
    std::vector<std::pair<int, int>> m_pares; // client and server sides, the thread's own
    std::atomic<bool> m_fim{false};
    std::atomic<std::chrono::steady_clock::rep> m_caladaAte{0};
    std::thread m_fio;
};

} // namespace

void TstSessaoParalela::mesmoEstado_data()
{
    QTest::addColumn<bool>("comPapel");
    QTest::newRow("working as a group role") << true;
    QTest::newRow("working as its login") << false;
}

void TstSessaoParalela::mesmoEstado()
{
    QFETCH(bool, comPapel);
    TestDatabase bd(QStringLiteral("sessaoparalela"), QStringLiteral("LigacaoGeral"), TestDatabase::Forma::Simples);
    const QString papel = QStringLiteral("zt_paralela_%1").arg(QCoreApplication::applicationPid());
    bd.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(papel));
    bd.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(papel));
    if (comPapel)
        bd.exec(QStringLiteral("SELECT set_config('role', '%1', false)").arg(papel));
    bd.exec(QStringLiteral("SELECT set_config('statement_timeout', '4321', false)"));
    bd.exec(QStringLiteral("SELECT set_config('application_name', 'Zelvani:ana', false)"));
    const QStringList programa = estadoDe(bd.connection());
    QCOMPARE(programa.value(0), comPapel ? papel : TestCluster::get().superuser);
    QCOMPARE(estadoNumFio(SessaoParalela(bd.connection())), programa);
    bd.exec(QStringLiteral("RESET ROLE"));
    bd.exec(QStringLiteral("DROP ROLE %1").arg(papel));
}

void TstSessaoParalela::linhasPorOrdem()
{
    TestDatabase bd(QStringLiteral("sessaoparalela"), QStringLiteral("LigacaoGeral"), TestDatabase::Forma::Simples);
    LeituraFundo<int> leitura(SessaoParalela(bd.connection()),
                              FragmentoSql("SELECT g FROM generate_series(1, 25000) g ORDER BY g"),
                              [](const QSqlQuery &q, std::vector<int> &lote) { lote.push_back(q.value(0).toInt()); });
    std::vector<int> r;
    while (leitura.recebe(r)) {
    }
    QCOMPARE(r.size(), std::size_t(25000));
    for (std::size_t i = 0; i < r.size(); ++i)
        QCOMPARE(r[i], int(i) + 1);
}

// While the server works on a part before its first row, the one who waits is called back
// every few milliseconds (the preview answers the user meanwhile); the rows still all come.
void TstSessaoParalela::respondeEnquantoEspera()
{
    TestDatabase bd(QStringLiteral("sessaoparalela"), QStringLiteral("LigacaoGeral"), TestDatabase::Forma::Simples);
    LeituraFundo<int> leitura(SessaoParalela(bd.connection()),
                              FragmentoSql("SELECT g FROM pg_sleep(0.4), generate_series(1, 3) g"),
                              [](const QSqlQuery &q, std::vector<int> &lote) { lote.push_back(q.value(0).toInt()); });
    int chamadas = 0;
    std::vector<int> r;
    while (leitura.recebe(r, [&chamadas] {
        ++chamadas;
        return true;
    })) {
    }
    QCOMPARE(r, (std::vector<int>{1, 2, 3}));
    QVERIFY2(chamadas >= 10, qPrintable(QString::number(chamadas)));
}

void TstSessaoParalela::recusaDoServidor()
{
    TestDatabase bd(QStringLiteral("sessaoparalela"), QStringLiteral("LigacaoGeral"), TestDatabase::Forma::Simples);
    LeituraFundo<int> leitura(SessaoParalela(bd.connection()), FragmentoSql("SELECT 1 FROM tabela_que_nao_existe"),
                              [](const QSqlQuery &, std::vector<int> &lote) { lote.push_back(0); });
    std::vector<int> r;
    QVERIFY_THROWS_EXCEPTION(RuntimeError, leitura.recebe(r));
    QVERIFY(r.empty());
}

// A listing cancelled while its later rows are still being read: the statement stops on the
// server and the worker's connection goes with the reader.
void TstSessaoParalela::paraQuandoLargada()
{
    TestDatabase bd(QStringLiteral("sessaoparalela"), QStringLiteral("LigacaoGeral"), TestDatabase::Forma::Simples);
    const QString aplicacao = QStringLiteral("Zelvani:largada");
    bd.exec(QStringLiteral("SELECT set_config('application_name', '%1', false)").arg(aplicacao));
    {
        LeituraFundo<int> leitura(
            SessaoParalela(bd.connection()),
            FragmentoSql("SELECT g FROM generate_series(1, 3000) g UNION ALL SELECT 0 FROM pg_sleep(600)"),
            [](const QSqlQuery &q, std::vector<int> &lote) { lote.push_back(q.value(0).toInt()); });
        std::vector<int> r;
        QVERIFY(leitura.recebe(r));
        QVERIFY(!r.empty());
        QCOMPARE(sessoesDe(bd.connection(), aplicacao), 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(sessoesDe(bd.connection(), aplicacao), 0, 30000);
}

// "Cancelar" pressed while a part's first row is still seconds away: the wait ends there and
// then, with nothing handed over, and the statement is stopped on the server without waiting
// for the reader to go.
void TstSessaoParalela::desisteDaEspera()
{
    TestDatabase bd(QStringLiteral("sessaoparalela"), QStringLiteral("LigacaoGeral"), TestDatabase::Forma::Simples);
    const QString aplicacao = QStringLiteral("Zelvani:desiste");
    bd.exec(QStringLiteral("SELECT set_config('application_name', '%1', false)").arg(aplicacao));
    LeituraFundo<int> leitura(SessaoParalela(bd.connection()),
                              FragmentoSql("SELECT g FROM pg_sleep(6), generate_series(1, 3) g"),
                              [](const QSqlQuery &q, std::vector<int> &lote) { lote.push_back(q.value(0).toInt()); });
    QTRY_COMPARE_WITH_TIMEOUT(sentencasADormir(bd.connection()), 1, 5000);
    QElapsedTimer relogio;
    relogio.start();
    qint64 pedido = -1;
    std::vector<int> r;
    QVERIFY(!leitura.recebe(r, [&] {
        if (relogio.elapsed() < 100)
            return true;
        if (pedido < 0)
            pedido = relogio.elapsed();
        return false;
    }));
    const qint64 devolvida = relogio.elapsed();
    QVERIFY(leitura.interrompida());
    QVERIFY(r.empty());
    QVERIFY2(pedido >= 0 && devolvida - pedido < 2000, qPrintable(QStringLiteral("%1 ms").arg(devolvida - pedido)));
    // Well before the six seconds are up, the reader still in place.
    QTRY_COMPARE_WITH_TIMEOUT(sentencasADormir(bd.connection()), 0, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(sessoesDe(bd.connection(), aplicacao), 0, 3000);
    // Given up for good.
    QVERIFY(!leitura.recebe(r));
    QVERIFY(r.empty());
}

// The same with the server out of reach for the cancel request (a connect that is taken and
// never answered): the thread that gave up, and the reader's end, do not wait for it.
void TstSessaoParalela::desisteSemServidor()
{
    TestDatabase bd(QStringLiteral("sessaoparalela"), QStringLiteral("LigacaoGeral"), TestDatabase::Forma::Simples);
    const QString login = QStringLiteral("zt_passagem_%1").arg(QCoreApplication::applicationPid());
    const QString password = QStringLiteral("Passagem#1");
    QString erro;
    QVERIFY2(apoio::executaNosRoles(bd.connection(), QStringLiteral("DROP ROLE IF EXISTS %1").arg(login), &erro),
             qPrintable(erro));
    QVERIFY2(apoio::executaNosRoles(bd.connection(),
                                    QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2").arg(login, apoio::literalSql(password)),
                                    &erro),
             qPrintable(erro));
    const QString nome = QStringLiteral("pela_passagem");
    qint64 aoDesistir = -1, aoLargar = -1;
    {
        PassagemCalavel passagem;
        {
            QSqlDatabase programa = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
            programa.setHostName(QStringLiteral("127.0.0.1"));
            programa.setPort(passagem.porta());
            programa.setDatabaseName(bd.name());
            programa.setUserName(login);
            programa.setPassword(password);
            QVERIFY2(programa.open(), qPrintable(programa.lastError().text()));
            auto leitura = std::make_unique<LeituraFundo<int>>(
                SessaoParalela(programa), FragmentoSql("SELECT g FROM pg_sleep(6), generate_series(1, 3) g"),
                [](const QSqlQuery &q, std::vector<int> &lote) { lote.push_back(q.value(0).toInt()); });
            QTRY_COMPARE_WITH_TIMEOUT(sentencasADormir(bd.connection()), 1, 5000);
            // Longer than any wait this test allows: an end that waited for the request shows.
            passagem.cala(std::chrono::seconds(10));
            QElapsedTimer relogio;
            relogio.start();
            std::vector<int> r;
            QVERIFY(!leitura->recebe(r, [] { return false; }));
            aoDesistir = relogio.elapsed();
            leitura.reset();
            aoLargar = relogio.elapsed();
            QVERIFY(r.empty());
        }
        QSqlDatabase::removeDatabase(nome);
    }
    QVERIFY2(aoDesistir < 2000 && aoLargar < 2000, qPrintable(QStringLiteral("%1 ms, %2 ms").arg(aoDesistir).arg(aoLargar)));
    // The statement the server could not be told of ends on its own.
    QTRY_COMPARE_WITH_TIMEOUT(sentencasADormir(bd.connection()), 0, 15000);
    apoio::executaNosRoles(bd.connection(), QStringLiteral("DROP ROLE IF EXISTS %1").arg(login), nullptr);
}

// Whatever stops the worker half-way (the server's error at row N, the statement's time-out,
// the conversion of a row failing, memory running out) reaches the thread that receives, after
// the rows before it: never an end that looks whole.
void TstSessaoParalela::falhaAMeio_data()
{
    QTest::addColumn<QString>("preparacao");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("lancaNaLinha"); // the conversion throws at this row (0: never)
    QTest::addColumn<bool>("semMemoria");  // ... std::bad_alloc rather than RuntimeError

    const QString dividePorZero = QStringLiteral("SELECT n, 1 / (n - 3000) FROM generate_series(1, 5000) n");
    const QString inteira = QStringLiteral("SELECT n FROM generate_series(1, 5000) n");
    QTest::newRow("division by zero at row 3000") << QString() << dividePorZero << 0 << false;
    QTest::newRow("statement time-out after row 2500")
        << "SET statement_timeout = '300ms'"
        << "SELECT n, CASE WHEN n > 2500 THEN pg_sleep(5) END FROM generate_series(1, 5000) n" << 0 << false;
    QTest::newRow("conversion fails at row 2500") << QString() << inteira << 2500 << false;
    QTest::newRow("memory runs out at row 2500") << QString() << inteira << 2500 << true;
}

void TstSessaoParalela::falhaAMeio()
{
    QFETCH(QString, preparacao);
    QFETCH(QString, sql);
    QFETCH(int, lancaNaLinha);
    QFETCH(bool, semMemoria);
    TestDatabase bd(QStringLiteral("paralelafalha"), QStringLiteral("LigacaoGeral"), TestDatabase::Forma::Simples);
    if (!preparacao.isEmpty())
        bd.exec(preparacao);
    LeituraFundo<int> leitura(SessaoParalela(bd.connection()), FragmentoSql(sql),
                              [lancaNaLinha, semMemoria](const QSqlQuery &q, std::vector<int> &lote) {
                                  const int n = q.value(0).toInt();
                                  if (n == lancaNaLinha) {
                                      if (semMemoria)
                                          throw std::bad_alloc();
                                      throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Overflow"));
                                  }
                                  lote.push_back(n);
                              });
    std::vector<int> r;
    bool erro = false, memoria = false;
    try {
        while (leitura.recebe(r)) {
        }
    } catch (const RuntimeError &) {
        erro = true;
    } catch (const std::bad_alloc &) {
        memoria = true;
    }
    QCOMPARE(memoria, semMemoria);
    QCOMPARE(erro, !semMemoria);
    QVERIFY(r.size() < 5000);
}

// A read given another session's exported instant sees the rows as they stood then, whatever
// was committed after.
void TstSessaoParalela::umSoInstante()
{
    TestDatabase bd(QStringLiteral("paralelainstante"), QStringLiteral("LigacaoGeral"), TestDatabase::Forma::Simples);
    bd.exec(QStringLiteral("CREATE TABLE t (v int)"));
    bd.exec(QStringLiteral("INSERT INTO t SELECT generate_series(1, 10)"));
    const QSqlDatabase db = bd.connection();
    QSqlDatabase outra = TestCluster::get().superuserConnection(QStringLiteral("outra"), bd.name());
    QVERIFY(outra.open());
    {
        Transaccao instante(db, Transaccao::Instantanea{});
        const QString nome = instante.exportaInstantaneo();
        QVERIFY(!nome.isEmpty());
        Consulta::executa(outra, FragmentoSql("INSERT INTO t SELECT generate_series(11, 20)"));
        LeituraFundo<int> leitura(
            SessaoParalela(db), FragmentoSql("SELECT count(*) FROM t"),
            [](const QSqlQuery &q, std::vector<int> &lote) { lote.push_back(q.value(0).toInt()); }, nome);
        leitura.aguardaInicio();
        instante.confirmar();
        // Committed after the import: not seen either.
        Consulta::executa(outra, FragmentoSql("DELETE FROM t"));
        std::vector<int> r;
        while (leitura.recebe(r)) {
        }
        QCOMPARE(r, std::vector<int>{10});
    }
    outra.close();
    outra = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("outra"));
    QCOMPARE(Consulta::primeiroValor(db, FragmentoSql("SELECT count(*) FROM t")).toInt(), 0);
}

ZELVANI_TEST_GUILESS_MAIN(TstSessaoParalela)
#include "tst_sessao_paralela.moc"
