// The login's readying of the shared connection for new trips against a server that is slow to do
// it or stopped whole while it runs (its processes stopped, as a frozen machine), on a cluster of
// the test's own. The login never waits past its bound: a slow server leaves the readying to the
// first save, which readies and saves; a stopped one is told and the connection goes, and after
// the thaw a new login saves.
#include "apoio_empresa_dois_logins.h"

#include "app/acessos_chaves.h"
#include "app/numeracao_preparada.h"
#include "app/procedimento_login.h"
#include "support/cluster_proprio.h"
#include "support/recording_prompter.h"
#include "util/ligacao_pq.h"
#include "util/locale_numerico.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <signal.h>

using namespace apoio_viagens;
using Caixa = VistaLogin::Caixa;

namespace {

// The login window as the procedure sees it.
class VistaTeste final : public VistaLogin {
public:
    QString tipoEscolhido = QStringLiteral("SQL");
    QString textos[3];
    bool janelaActiva = true;
    QList<Caixa> focos;

    void setCaption(const QString &) override {}
    void setListaTipos(const QString &) override {}
    void setTipo(const QString &chave) override { tipoEscolhido = chave; }
    QString tipo() const override { return tipoEscolhido; }
    QString texto(Caixa c) const override { return textos[int(c)]; }
    void setTexto(Caixa c, const QString &t) override { textos[int(c)] = t; }
    bool caixaActiva(Caixa) const override { return true; }
    void setCaixaActiva(Caixa, bool) override {}
    void foco(Caixa c) override { focos << c; }
    bool activa() const override { return janelaActiva; }
    void setActiva(bool a) override { janelaActiva = a; }
    void mostra() override {}
    void repinta() override {}
    void descarrega() override {}
};

// One confirmation of the login window over TCP with the login's password.
struct Entrada {
    Entrada(const QString &base, const QString &login)
        : settings(pasta.filePath(QStringLiteral("Zelvani.ini")), QSettings::IniFormat)
    {
        GanchosLogin g;
        g.mostraMenu = [this] { ++menus; };
        proc = std::make_unique<ProcedimentoLogin>(vista, std::move(g), base, &settings);
        EstadoLogin::actual().BaseDadosActual = base;
        vista.textos[int(Caixa::Servidor)] = QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port);
        vista.textos[int(Caixa::Login)] = login;
        vista.textos[int(Caixa::Password)] = EmpresaDoisLogins::Senha;
    }
    // How long the confirmation took.
    std::chrono::milliseconds confirma()
    {
        QElapsedTimer t;
        t.start();
        proc->cmdOK_Click();
        return std::chrono::milliseconds(t.elapsed());
    }

    QTemporaryDir pasta;
    QSettings settings;
    VistaTeste vista;
    std::unique_ptr<ProcedimentoLogin> proc;
    int menus = 0;
};

// The parent process of `pid`, from /proc; 0 when unknown.
pid_t pai(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) state ppid ...": the name may hold anything but the last ')'.
    const QByteArray linha = f.readAll();
    const QList<QByteArray> campos = linha.mid(linha.lastIndexOf(')') + 2).split(' ');
    return campos.size() > 1 ? pid_t(campos.at(1).toInt()) : 0;
}

// The whole server stopped (the postmaster first, so that it starts nothing meanwhile), then
// continued: a frozen machine, its network still taking connections.
void sinalAoServidor(pid_t postmaster, int sinal)
{
    if (sinal == SIGSTOP)
        ::kill(postmaster, sinal);
    for (const QString &nome : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
        if (const pid_t pid = pid_t(nome.toInt()); pid > 0 && pai(pid) == postmaster)
            ::kill(pid, sinal);
    if (sinal == SIGCONT)
        ::kill(postmaster, sinal);
}

} // namespace

class TstEntradaServidorParado : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void servidorLentoDeixaAPrimeiraGravacao();
    void servidorParadoDitoSemEsperar();

private:
    QString doServidor(const QString &sql) const { return valor(EmpresaDoisLogins::admin(), sql); }
    // The login's sessions that the server still runs.
    QString sessoesDoLogin() const
    {
        return doServidor(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = '%1'").arg(m_empresa->login()));
    }
    // The readying made slow on the server: it sleeps in the first trip header it writes.
    void preparacaoLenta(bool lenta)
    {
        const QString esquema = doServidor(QStringLiteral(
            "SELECT table_schema FROM information_schema.tables WHERE table_name = 'movviagens'"));
        executa(EmpresaDoisLogins::admin(),
                lenta ? QStringLiteral("CREATE TRIGGER teste_preparacao_lenta BEFORE INSERT ON %1.movviagens FOR EACH ROW "
                                       "EXECUTE FUNCTION %1.teste_preparacao_lenta()")
                            .arg(esquema)
                      : QStringLiteral("DROP TRIGGER IF EXISTS teste_preparacao_lenta ON %1.movviagens").arg(esquema));
    }

    std::unique_ptr<EmpresaDoisLogins> m_empresa;
    std::unique_ptr<RecordingPrompter> m_prompter;
};

void TstEntradaServidorParado::initTestCase()
{
    m_empresa = std::make_unique<EmpresaDoisLogins>(QStringLiteral("parado"), QStringLiteral("sp"),
                                                    QStringLiteral("('CC1', 'Comercial'), ('CC2', 'Produção')"));
    const QSqlDatabase a = EmpresaDoisLogins::admin();
    executa(a, QStringLiteral("INSERT INTO acessos (utilizador, chave, value) VALUES ('%1', '%2', 1)")
                   .arg(m_empresa->login(), ChaveAplicacao));
    executa(a, QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) VALUES "
                              "('CC1', '2024', '03', 1000, 0), ('CC2', '2024', '03', 1000, 0)"));
    const QString esquema =
        valor(a, QStringLiteral("SELECT table_schema FROM information_schema.tables WHERE table_name = 'movviagens'"));
    executa(a, QStringLiteral("CREATE FUNCTION %1.teste_preparacao_lenta() RETURNS trigger LANGUAGE plpgsql AS $$ "
                              "BEGIN IF current_query() LIKE '%zelvani_prepara_numeracao%' THEN PERFORM pg_sleep(60); "
                              "END IF; RETURN NEW; END $$")
                   .arg(esquema));
}

void TstEntradaServidorParado::cleanupTestCase() { m_empresa.reset(); }

void TstEntradaServidorParado::init()
{
    m_prompter = std::make_unique<RecordingPrompter>();
}

void TstEntradaServidorParado::cleanup()
{
    preparacaoLenta(false);
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
    QTRY_COMPARE_WITH_TIMEOUT(sessoesDoLogin(), QStringLiteral("0"), 30'000);
    m_prompter.reset();
}

void TstEntradaServidorParado::servidorLentoDeixaAPrimeiraGravacao()
{
    // The server answers, but not the readying within the bound: cancelled, the login goes on
    // with the connection as it was, and the first save readies it and saves.
    preparacaoLenta(true);
    Entrada e(m_empresa->nome(), m_empresa->login());
    const std::chrono::milliseconds demorou = e.confirma();
    QVERIFY2(m_prompter->calls.isEmpty(), qPrintable(m_prompter->operations().join(u',')));
    QCOMPARE(e.menus, 1);
    QVERIFY2(demorou < NumeracaoPreparada::LimiteEntrada + NumeracaoPreparada::LimiteCancelamento + std::chrono::seconds(5),
             qPrintable(QString::number(demorou.count())));
    const QSqlDatabase geral = Ligacao::geral().bd();
    QVERIFY(geral.isOpen());
    QVERIFY(!NumeracaoPreparada::preparada(geral));
    QCOMPARE(PQtransactionStatus(ligacaoPq(geral)), PQTRANS_IDLE);
    QCOMPARE(doServidor(QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = %1")
                            .arg(PQbackendPID(ligacaoPq(geral)))),
             QStringLiteral("idle"));

    preparacaoLenta(false);
    const QString numero =
        Viagens::GravaViagemCompleta(geral, Opcao, m_empresa->login(), Viagens::NovoRegisto, exemplo());
    QVERIFY(NumeracaoPreparada::preparada(geral));
    QCOMPARE(doServidor(QStringLiteral("SELECT count(*) FROM movviagens WHERE idprocesso = '%1'").arg(numero)),
             QStringLiteral("1"));
}

void TstEntradaServidorParado::servidorParadoDitoSemEsperar()
{
    // The whole server stops while it readies the connection, for twenty seconds. The login ends
    // within its bounds, the server still stopped, and tells it; the connection goes. After the
    // thaw a new login comes in and saves.
    preparacaoLenta(true);
    const pid_t postmaster = pai(pid_t(doServidor(QStringLiteral("SELECT pg_backend_pid()")).toInt()));
    QVERIFY(postmaster > 0);
    const QString base = m_empresa->nome();
    const QString login = m_empresa->login();
    std::atomic<bool> parado = false, continuado = false;
    std::atomic<qint64> paradoEm = 0;
    QElapsedTimer relogio;
    relogio.start();
    std::jthread congela([&] {
        const QString nome = QStringLiteral("congela");
        bool viu = false;
        {
            QSqlDatabase v = TestCluster::get().superuserConnection(nome, base);
            if (v.open())
                for (int i = 0; i < 3000 && !viu; ++i) {
                    QSqlQuery q(v);
                    viu = q.exec(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE usename = '%1' "
                                                "AND wait_event = 'PgSleep'")
                                     .arg(login))
                          && q.next();
                    if (!viu)
                        QThread::msleep(10);
                }
            v.close();
        }
        QSqlDatabase::removeDatabase(nome);
        if (!viu)
            return;
        sinalAoServidor(postmaster, SIGSTOP);
        paradoEm = relogio.elapsed();
        parado = true;
        QThread::sleep(20);
        continuado = true;
        sinalAoServidor(postmaster, SIGCONT);
    });

    Entrada e(base, login);
    e.confirma();
    const qint64 terminou = relogio.elapsed();
    QVERIFY(parado);
    QVERIFY(!continuado);
    const auto desdeParagem = std::chrono::milliseconds(terminou - paradoEm);
    QVERIFY2(desdeParagem <= NumeracaoPreparada::LimiteEntrada + NumeracaoPreparada::LimiteCancelamento
                                 + std::chrono::seconds(3),
             qPrintable(QString::number(desdeParagem.count())));
    QCOMPARE(m_prompter->operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(m_prompter->calls[0].titulo, QStringLiteral("Zelvani"));
    QCOMPARE(m_prompter->calls[0].mensagem, QStringLiteral("O servidor de base de dados não respondeu a tempo e a entrada "
                                                           "não foi feita. Tente novamente dentro de instantes."));
    QCOMPARE(e.menus, 0);
    QVERIFY(!Ligacao::geral().aberta());
    QVERIFY(e.vista.janelaActiva);
    QCOMPARE(e.vista.focos, QList<Caixa>{Caixa::Password});

    congela.join();
    preparacaoLenta(false);
    // The stopped session ends once the server runs again, and the login's presence with it.
    QTRY_COMPARE_WITH_TIMEOUT(sessoesDoLogin(), QStringLiteral("0"), 30'000);
    m_prompter->clear();
    Entrada outra(base, login);
    outra.confirma();
    QVERIFY2(m_prompter->calls.isEmpty(), qPrintable(m_prompter->operations().join(u',')));
    QCOMPARE(outra.menus, 1);
    const QString numero =
        Viagens::GravaViagemCompleta(Ligacao::geral().bd(), Opcao, login, Viagens::NovoRegisto, exemplo());
    QCOMPARE(doServidor(QStringLiteral("SELECT count(*) FROM movviagens WHERE idprocesso = '%1'").arg(numero)),
             QStringLiteral("1"));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    TstEntradaServidorParado tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return apoio::correNoClusterProprio(tc, argc, argv);
}

#include "tst_entrada_servidor_parado.moc"
