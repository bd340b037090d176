// User presence between real processes (this binary re-invoked as a workstation), login
// registration, the access check and the identity-key tables, on the test cluster. Every case
// runs on a company database, whose presence the server's functions keep, and on a database
// the schema pass made before them, where the login's own advisory lock still does.
#include "app/adatabase.h"
#include "app/apoio_base_empresa.h"
#include "services/presenca_servidor.h"
#include "services/mervo.h"
#include "support/avisos_servidor.h"
#include "support/recording_prompter.h"
#include "support/processo_filho.h"
#include "support/test_database.h"
#include "util/locale_numerico.h"
#include "util/sessao.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <iostream>
#include <memory>
#include <string>

namespace {

// Written by Estacao on the child's command line and looked for by main(), so both sides must
// share this constant.
const char ModoEstacao[] = "--estacao";

// A workstation: its own process holding `LigacaoGeral` to the test database. It says
// "PRONTO" once connected, then answers each line read: "VAI" -> Utilizador_Entrada
// ("ENTROU"/"RECUSADO"), "SAIR" -> Utilizador_Saida ("SAIU"), "FIM" ends it.
int estacao(const QString &baseDados, const QString &login)
{
    // The connection gets the name LigacaoGeral inside the child too, so the Mervo calls below run
    // on the child's own session and not on the parent's.
    QSqlDatabase db = TestCluster::get().superuserConnection(LigacaoGeral, baseDados);
    if (!db.open()) {
        // The parent expects "PRONTO" as the first line, so this text shows up in its failed
        // comparison.
        std::cout << "SEM LIGACAO" << std::endl;
        return 1;
    }
    // std::endl matters here: it flushes the pipe, and without that the parent would wait for an
    // answer still sitting in the child's buffer.
    std::cout << "PRONTO" << std::endl;
    std::string linha;
    // The loop also ends when the input is closed, so the child does not depend on receiving
    // "FIM".
    while (std::getline(std::cin, linha)) {
        if (linha == "VAI")
            std::cout << (Mervo::Utilizador_Entrada(login) ? "ENTROU" : "RECUSADO") << std::endl;
        else if (linha == "SAIR") {
            // "SAIU" says only that the call returned; whether a presence was really ended is for
            // the tests to check.
            Mervo::Utilizador_Saida(login);
            std::cout << "SAIU" << std::endl;
        } else if (linha == "FIM")
            break;
    }
    return 0;
}

// Drives one child process from the test. The child's presence is tied to its own database
// session, which is what lets a test see two workstations compete.
class Estacao {
public:
    // Starts this same binary with three arguments, which makes argc 4 in the child, the count
    // main() looks for.
    Estacao(const QString &baseDados, const QString &login) : m_p(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ModoEstacao), baseDados, login}) {}

    QString linha(int ms = 20000) { return m_p.linha(ms); }
    void manda(const char *comando) { m_p.manda(comando); }
    // kill -9: the connection goes without a word to the server.
    void mata() { m_p.mata(); }
    // For commands that answer with one line. The greeting must have been read with linha() before
    // the first use, or it would be taken for the answer; "FIM" has no answer and goes through
    // manda().
    QString pergunta(const char *comando)
    {
        manda(comando);
        return linha();
    }

private:
    ProcessoFilho m_p;
};

// The false keeps Qt from opening the connection on lookup, so a test that closed it really works
// with a closed connection until it opens it again.
QSqlDatabase geral() { return QSqlDatabase::database(LigacaoGeral, false); }

// Waits until the login's presence is gone (the server notices a dead client at once, but
// ends its backend a moment later).
Mervo::EstadoPresenca esperaLivre(const QString &login)
{
    // Polls every 50 ms for at most 15 seconds and returns the last state seen. A timeout
    // therefore gives EmUso, and Desconhecido ends the wait at once; callers compare the result
    // with Livre.
    Mervo::EstadoPresenca e = Mervo::Utilizador_EmUso(login);
    for (QDeadlineTimer prazo(15000); e == Mervo::EstadoPresenca::EmUso && !prazo.hasExpired();
         e = Mervo::Utilizador_EmUso(login))
        QTest::qWait(50);
    return e;
}

// Returns the first column of the first row as an integer, hence the ::int casts on boolean
// queries. A query that fails or yields no row aborts the whole run with its SQL, so the
// connection must be open.
int conta(const QString &sql)
{
    QSqlQuery q(geral());
    if (!q.exec(sql) || !q.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.value(0).toInt();
}

} // namespace

Q_DECLARE_METATYPE(Mervo::EstadoPresenca)

class TstPresenca : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Columns declared in this slot are global data: Qt Test runs each test slot once per row,
    // with init() before each run.
    void initTestCase_data();
    void initTestCase();
    void cleanupTestCase();
    void init();

    void soUmaEstacaoEntraAoMesmoTempo();
    void anaNaoEAnabela();
    void loginsDeChaveCurtaIgualNaoColidem();
    void segundaEntradaNaMesmaLigacao();
    void presencaSobreviveAoRollback();
    void fecharALigacaoTerminaAPresenca();
    void saidaSemPresencaNadaMostra();
    void entradaComLigacaoFechadaReporta();
    void emUsoSemLigacaoGeral();
    void emUsoServidorInacessivel();

    void criaUtilizador();
    void criaUtilizadorNaoEstragaATransaccao();
    void acesso_data();
    void acesso();
    void acessoSupervisorSemLer();
    void acessoFalhaDeLeituraChegaAoChamador();
    void tabelaTemporaria();

private:
    // For setup statements whose failure would make the test meaningless: it aborts the run
    // instead of reporting a failed check.
    void exec(const QString &sql) const
    {
        QSqlQuery q(geral());
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }

    std::unique_ptr<TestDatabase> m_anterior;
    std::unique_ptr<apoio::BaseEmpresa> m_empresa;
    QString m_base; // the database of the current case
};

void TstPresenca::initTestCase_data()
{
    QTest::addColumn<bool>("empresa");
    QTest::newRow("base da empresa") << true;
    QTest::newRow("base anterior às funções de presença") << false;
}

void TstPresenca::initTestCase()
{
    // Made as before the owner role: the superuser's, open to every login.
    m_anterior = std::make_unique<TestDatabase>(QStringLiteral("presenca"), QStringLiteral("presenca_anterior"),
                                                TestDatabase::Forma::Simples);
    // The schema pass must finish before the next check means anything: this database has the
    // tables but not the presence functions.
    const auto r = ADataBase::ActualizaEstrutura(m_anterior->connection(), true);
    QVERIFY2(r.estado == ADataBase::EstadoEstrutura::Feita, qPrintable(r.erro));
    // Comparing with a filled optional also rejects an empty one, so a missing answer cannot pass
    // for "no functions".
    QCOMPARE(PresencaServidor::existe(m_anterior->connection()), std::optional<bool>(false));
    m_empresa = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("presenca_empresa"));
    // Only sets the connection up under its general name; init() opens it and points it at the
    // database of the current row.
    TestCluster::get().superuserConnection(LigacaoGeral, m_empresa->nome());
}

void TstPresenca::cleanupTestCase()
{
    // The connection is closed and removed before the databases are released, since PostgreSQL
    // refuses a plain drop of a database that still has a session in it.
    geral().close();
    QSqlDatabase::removeDatabase(LigacaoGeral);
    m_empresa.reset();
    m_anterior.reset();
}

void TstPresenca::init()
{
    QFETCH_GLOBAL(bool, empresa);
    // The login state is shared by the whole process, so it is reset to keep one test's user and
    // server out of the next.
    EstadoLogin::actual() = EstadoLogin();
    m_base = empresa ? m_empresa->nome() : m_anterior->name();
    QSqlDatabase db = geral();
    // A new database name takes effect only at the next open, so the connection is closed first.
    // When the name is unchanged the session carries over between tests, along with any presence
    // still held on it; that is why tests end theirs with Utilizador_Saida.
    if (db.databaseName() != m_base) {
        db.close();
        db.setDatabaseName(m_base);
    }
    QVERIFY2(db.isOpen() || db.open(), qPrintable(db.lastError().text()));
    // Makes sure the row really runs against the variant it names, with or without the presence
    // functions.
    QCOMPARE(PresencaServidor::existe(db), std::optional<bool>(empresa));
}

void TstPresenca::soUmaEstacaoEntraAoMesmoTempo()
{
    RecordingPrompter prompter;
    const QString login = QStringLiteral("maria");
    std::vector<std::unique_ptr<Estacao>> estacoes;
    for (int i = 0; i < 6; ++i)
        estacoes.push_back(std::make_unique<Estacao>(m_base, login));
    // All six must be connected before the first command goes out, or the time each process takes
    // to start would spread them out and there would be no race.
    for (auto &e : estacoes)
        QCOMPARE(e->linha(), QStringLiteral("PRONTO"));
    // All at once: each takes the lock as soon as it reads the line.
    for (auto &e : estacoes)
        e->manda("VAI");
    // Holds the index of the winner. The comparison with -1 in the loop fails as soon as a second
    // workstation reports that it entered.
    int vencedora = -1;
    for (int i = 0; i < int(estacoes.size()); ++i) {
        const QString r = estacoes[size_t(i)]->linha();
        QVERIFY2(r == u"ENTROU" || r == u"RECUSADO", qPrintable(r));
        if (r == u"ENTROU") {
            QCOMPARE(vencedora, -1);
            vencedora = i;
        }
    }
    QVERIFY(vencedora >= 0);

    // Seen from here, in any case of the login; this workstation is refused, silently.
    QCOMPARE(Mervo::Utilizador_EmUso(login), Mervo::EstadoPresenca::EmUso);
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("MARIA")), Mervo::EstadoPresenca::EmUso);
    QVERIFY(!Mervo::Utilizador_Entrada(QStringLiteral("Maria")));
    QVERIFY(prompter.calls.isEmpty());

    // The winner dies without a word: its presence goes with its connection.
    estacoes[size_t(vencedora)]->mata();
    // The server ends the dead session in its own time, so the state is polled here; after an
    // ordinary exit further down it is checked directly.
    QCOMPARE(esperaLivre(login), Mervo::EstadoPresenca::Livre);
    QVERIFY(Mervo::Utilizador_Entrada(login));

    // Any workstation but the killed one will do: index 1 if the winner was 0, otherwise index 0.
    Estacao &outra = *estacoes[size_t(vencedora == 0 ? 1 : 0)];
    QCOMPARE(outra.pergunta("VAI"), QStringLiteral("RECUSADO"));
    Mervo::Utilizador_Saida(login);
    // No waiting is needed after Utilizador_Saida: the presence is gone when the call returns.
    QCOMPARE(Mervo::Utilizador_EmUso(login), Mervo::EstadoPresenca::Livre);
    QCOMPARE(outra.pergunta("VAI"), QStringLiteral("ENTROU"));
    QCOMPARE(outra.pergunta("SAIR"), QStringLiteral("SAIU"));
    QCOMPARE(Mervo::Utilizador_EmUso(login), Mervo::EstadoPresenca::Livre);
    for (auto &e : estacoes)
        e->manda("FIM");
    QVERIFY(prompter.calls.isEmpty());
}

void TstPresenca::anaNaoEAnabela()
{
    RecordingPrompter prompter;
    Estacao ana(m_base, QStringLiteral("ana"));
    QCOMPARE(ana.linha(), QStringLiteral("PRONTO"));
    QCOMPARE(ana.pergunta("VAI"), QStringLiteral("ENTROU"));

    // None of these may match "ana": a longer name, a shorter one, and two that would match if the
    // login were used as a LIKE pattern, where _ stands for one character and % for any run. Only
    // the case is ignored.
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("anabela")), Mervo::EstadoPresenca::Livre);
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("an")), Mervo::EstadoPresenca::Livre);
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("an_")), Mervo::EstadoPresenca::Livre);
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("an%")), Mervo::EstadoPresenca::Livre);
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("ANA")), Mervo::EstadoPresenca::EmUso);
    // The two logins are held at the same time by different sessions, so ending one can be shown
    // to leave the other.
    QVERIFY(Mervo::Utilizador_Entrada(QStringLiteral("anabela")));
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("anabela")), Mervo::EstadoPresenca::EmUso);
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("ana")), Mervo::EstadoPresenca::EmUso);

    // Each ends on its own.
    QCOMPARE(ana.pergunta("SAIR"), QStringLiteral("SAIU"));
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("ana")), Mervo::EstadoPresenca::Livre);
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("anabela")), Mervo::EstadoPresenca::EmUso);
    Mervo::Utilizador_Saida(QStringLiteral("anabela"));
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("anabela")), Mervo::EstadoPresenca::Livre);

    // A domain login with its backslash is a login like any other.
    QVERIFY(Mervo::Utilizador_Entrada(QStringLiteral("EMPRESA\\ana")));
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("empresa\\ANA")), Mervo::EstadoPresenca::EmUso);
    // As a pattern the underscore would match the backslash, so this again requires an exact
    // comparison.
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("empresa_ana")), Mervo::EstadoPresenca::Livre);
    Mervo::Utilizador_Saida(QStringLiteral("EMPRESA\\ana"));
    ana.manda("FIM");
    QVERIFY(prompter.calls.isEmpty());
}

void TstPresenca::loginsDeChaveCurtaIgualNaoColidem()
{
    RecordingPrompter prompter;
    // Two names whose 32-bit text hashes are equal.
    const QString um = QStringLiteral("posto113516"), outro = QStringLiteral("posto315766");
    // Checks the premise on the server itself. If the two hashes differed there, the rest would
    // pass without proving anything.
    QCOMPARE(conta(QStringLiteral("SELECT (hashtext('%1') = hashtext('%2'))::int").arg(um, outro)), 1);

    Estacao estacao(m_base, um);
    QCOMPARE(estacao.linha(), QStringLiteral("PRONTO"));
    QCOMPARE(estacao.pergunta("VAI"), QStringLiteral("ENTROU"));
    QCOMPARE(Mervo::Utilizador_EmUso(um), Mervo::EstadoPresenca::EmUso);
    QCOMPARE(Mervo::Utilizador_EmUso(outro), Mervo::EstadoPresenca::Livre);
    // Both presences now exist together, which a key of only 32 bits would not allow.
    QVERIFY(Mervo::Utilizador_Entrada(outro));

    // The two-integer locks of the schema, budget and inventory never meet a presence, even with
    // the halves of its key.
    QCOMPARE(conta(QStringLiteral("SELECT pg_try_advisory_xact_lock((k >> 32)::int4, (k & 4294967295)::bit(32)::int4)"
                                  "::int FROM (SELECT hashtextextended('%1', 0) AS k) s")
                       .arg(um)),
             1);
    Mervo::Utilizador_Saida(outro);
    QCOMPARE(estacao.pergunta("SAIR"), QStringLiteral("SAIU"));
    estacao.manda("FIM");
    QVERIFY(prompter.calls.isEmpty());
}

void TstPresenca::segundaEntradaNaMesmaLigacao()
{
    RecordingPrompter prompter;
    const QString login = QStringLiteral("duplo");
    QVERIFY(Mervo::Utilizador_Entrada(login));
    // Entering again from the session that already holds the presence succeeds, where another
    // session would be refused.
    QVERIFY(Mervo::Utilizador_Entrada(login));
    QVERIFY(prompter.calls.isEmpty());
    // Taken once only: one exit ends the presence.
    QCOMPARE(conta(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objsubid = 1 "
                                  "AND pid = pg_backend_pid()")),
             1);
    Mervo::Utilizador_Saida(login);
    QCOMPARE(Mervo::Utilizador_EmUso(login), Mervo::EstadoPresenca::Livre);

    // Keys of either sign are found in pg_locks (objid is unsigned there).
    bool negativa = false, positiva = false;
    for (const char *l : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
        const QString outro = QString::fromLatin1(l);
        // The sign is that of the login's 64-bit hash with seed 0. Its halves appear as unsigned
        // numbers in pg_locks, so a lookup that rebuilt negative keys wrongly would miss the
        // presence.
        const bool menor = conta(QStringLiteral("SELECT (hashtextextended('%1', 0) < 0)::int").arg(outro)) == 1;
        (menor ? negativa : positiva) = true;
        QVERIFY(Mervo::Utilizador_Entrada(outro));
        QCOMPARE(Mervo::Utilizador_EmUso(outro), Mervo::EstadoPresenca::EmUso);
        Mervo::Utilizador_Saida(outro);
        QCOMPARE(Mervo::Utilizador_EmUso(outro), Mervo::EstadoPresenca::Livre);
    }
    // Guards the loop itself: the eight names must include keys of both signs, or one of the cases
    // was never tried.
    QVERIFY(negativa && positiva);
}

void TstPresenca::presencaSobreviveAoRollback()
{
    const QString login = QStringLiteral("transaccao");
    QSqlDatabase db = geral();
    QVERIFY(db.transaction());
    // Entered inside a transaction that is then undone. A lock bound to the transaction would
    // vanish with the rollback, so the presence has to belong to the session.
    QVERIFY(Mervo::Utilizador_Entrada(login));
    QVERIFY(db.rollback());
    QCOMPARE(Mervo::Utilizador_EmUso(login), Mervo::EstadoPresenca::EmUso);
    Mervo::Utilizador_Saida(login);
    QCOMPARE(Mervo::Utilizador_EmUso(login), Mervo::EstadoPresenca::Livre);
}

void TstPresenca::fecharALigacaoTerminaAPresenca()
{
    const QString login = QStringLiteral("fecho");
    // Uses the same login from another session, so being refused and later admitted shows from
    // outside when the presence ends.
    Estacao vigia(m_base, login);
    QCOMPARE(vigia.linha(), QStringLiteral("PRONTO"));
    QVERIFY(Mervo::Utilizador_Entrada(login));
    QCOMPARE(vigia.pergunta("VAI"), QStringLiteral("RECUSADO"));
    geral().close();
    QVERIFY(geral().open());
    // Reopening starts a new session while the old one may still be ending on the server, hence
    // the polling before the watcher tries again.
    QCOMPARE(esperaLivre(login), Mervo::EstadoPresenca::Livre);
    QCOMPARE(vigia.pergunta("VAI"), QStringLiteral("ENTROU"));
    vigia.manda("FIM");
}

// PostgreSQL warns when a session unlocks an advisory lock it does not hold, so the exit has to
// know what it holds before it releases anything. Neither a server warning nor a prompt may
// appear.
void TstPresenca::saidaSemPresencaNadaMostra()
{
    RecordingPrompter prompter;
    {
        // Not even the server's warning about a lock not held: no presence ever, one ended
        // already, one another workstation holds.
        Estacao outra(m_base, QStringLiteral("outra"));
        QCOMPARE(outra.linha(), QStringLiteral("PRONTO"));
        QCOMPARE(outra.pergunta("VAI"), QStringLiteral("ENTROU"));
        const AvisosServidor avisos(geral());
        // Without a working listener the empty list checked below would prove nothing.
        QVERIFY(avisos.ligado());
        Mervo::Utilizador_Saida(QStringLiteral("ninguem"));
        QVERIFY(Mervo::Utilizador_Entrada(QStringLiteral("uma vez")));
        Mervo::Utilizador_Saida(QStringLiteral("uma vez"));
        Mervo::Utilizador_Saida(QStringLiteral("uma vez"));
        // Another session's presence must survive this call, which the state check after it
        // confirms.
        Mervo::Utilizador_Saida(QStringLiteral("outra"));
        QCOMPARE(avisos.textos(), QStringList());
        QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("uma vez")), Mervo::EstadoPresenca::Livre);
        QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("outra")), Mervo::EstadoPresenca::EmUso);
        outra.manda("FIM");
    }
    geral().close();
    // With the connection closed there is nothing to release, and the exit stays silent where an
    // entry reports.
    Mervo::Utilizador_Saida(QStringLiteral("ninguem"));
    QVERIFY(geral().open());
    QVERIFY(prompter.calls.isEmpty());
}

void TstPresenca::entradaComLigacaoFechadaReporta()
{
    RecordingPrompter prompter;
    geral().close();
    // A failure to ask is refused like a login in use, but here the user is told; the refusal in
    // soUmaEstacaoEntraAoMesmoTempo() shows nothing.
    QVERIFY(!Mervo::Utilizador_Entrada(QStringLiteral("fechada")));
    // Reopened before the checks because the last of them asks the server about the login.
    QVERIFY(geral().open());
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Registo do Utilizador -> Registo do Utilizador"));
    QCOMPARE(prompter.calls[0].icon, 3);
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("fechada")), Mervo::EstadoPresenca::Livre);
}

void TstPresenca::emUsoSemLigacaoGeral()
{
    RecordingPrompter prompter;
    const QString login = QStringLiteral("privada");
    Estacao outra(m_base, login);
    QCOMPARE(outra.linha(), QStringLiteral("PRONTO"));
    QCOMPARE(outra.pergunta("VAI"), QStringLiteral("ENTROU"));

    // With the general connection closed, the check has to connect by itself, and these fields are
    // what it has to go by: the test server's socket directory and port, the database, the user
    // and the kind of authentication.
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("%1:%2").arg(TestCluster::get().socketDir).arg(TestCluster::get().port);
    l.BaseDadosActual = m_base;
    l.UtilizadorActual = TestCluster::get().superuser;
    l.TipoAutenticacao = QStringLiteral("SQL");
    geral().close();
    // The presence is held by another process, so it is visible from whatever session does the
    // asking. The next line shows that the answer is a real lookup and not a fixed result.
    QCOMPARE(Mervo::Utilizador_EmUso(login), Mervo::EstadoPresenca::EmUso);
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("outro")), Mervo::EstadoPresenca::Livre);
    // The check must leave the general connection as it found it and not open it on the side.
    QVERIFY(!geral().isOpen());
    QVERIFY(geral().open());
    QVERIFY(prompter.calls.isEmpty());
    outra.manda("FIM");
}

void TstPresenca::emUsoServidorInacessivel()
{
    RecordingPrompter prompter;
    EstadoLogin &l = EstadoLogin::actual();
    // A port where no database server is expected to listen, so the attempt to connect fails.
    l.ServidorActual = QStringLiteral("127.0.0.1:1");
    l.BaseDadosActual = m_base;
    l.UtilizadorActual = QStringLiteral("alguem");
    l.TipoAutenticacao = QStringLiteral("SQL");
    geral().close();
    // A failed check has its own state. Returning Livre here would report a login as free when
    // nobody could tell.
    QCOMPARE(Mervo::Utilizador_EmUso(QStringLiteral("alguem")), Mervo::EstadoPresenca::Desconhecido);
    QVERIFY(geral().open());
    // The connection's own failure, then the report.
    QCOMPARE(prompter.operations(), (QStringList{QStringLiteral("alertInfo"), QStringLiteral("alertInfo")}));
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Não foi possível estabelecer a Ligação"));
    QCOMPARE(prompter.calls[1].titulo,
             QStringLiteral("Verificação do Utilizador em Uso -> Verificação do Utilizador em Uso"));
    QVERIFY(prompter.calls[1].mensagem.endsWith(u" ]"));
}

void TstPresenca::criaUtilizador()
{
    exec(QStringLiteral("DELETE FROM tabutilizadores"));
    EstadoLogin &l = EstadoLogin::actual();
    // A login of blanks alone must create no row.
    l.UtilizadorActual = QStringLiteral("   ");
    Mervo::CriaUtilizador();
    QCOMPARE(conta(QStringLiteral("SELECT count(*) FROM tabutilizadores")), 0);

    // The apostrophe must reach the table intact, and the later calls with another case must find
    // this row: the count stays 1 and the first spelling is kept.
    l.UtilizadorActual = QStringLiteral("O'Neil");
    Mervo::CriaUtilizador();
    l.UtilizadorActual = QStringLiteral("o'neil");
    Mervo::CriaUtilizador();
    Mervo::CriaUtilizador();
    QCOMPARE(conta(QStringLiteral("SELECT count(*) FROM tabutilizadores")), 1);
    QSqlQuery q(geral());
    QVERIFY(q.exec(QStringLiteral("SELECT utilizador FROM tabutilizadores")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("O'Neil"));

    // Too long for the column: nothing stored, nothing said.
    RecordingPrompter prompter;
    // The recorder starts only before this call, so the check for silence covers the refused
    // insert alone.
    l.UtilizadorActual = QString(129, u'x');
    Mervo::CriaUtilizador();
    QCOMPARE(conta(QStringLiteral("SELECT count(*) FROM tabutilizadores")), 1);
    QVERIFY(prompter.calls.isEmpty());
}

// PostgreSQL rejects every statement after an error until the transaction is rolled back, so the
// refused insert must be contained for the caller's own transaction to go on.
void TstPresenca::criaUtilizadorNaoEstragaATransaccao()
{
    exec(QStringLiteral("DELETE FROM tabutilizadores"));
    exec(QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES ('rita')"));
    QSqlDatabase db = geral();
    QVERIFY(db.transaction());
    EstadoLogin::actual().UtilizadorActual = QString(200, u'y'); // refused by the column
    Mervo::CriaUtilizador();
    // Already present as "rita", so no row is added. Together with "joao" below that makes the 2
    // expected.
    EstadoLogin::actual().UtilizadorActual = QStringLiteral("RITA");
    Mervo::CriaUtilizador();
    EstadoLogin::actual().UtilizadorActual = QStringLiteral("joao");
    Mervo::CriaUtilizador();
    QSqlQuery q(db);
    // This query would itself fail in an aborted transaction.
    QVERIFY2(q.exec(QStringLiteral("SELECT count(*) FROM tabutilizadores")), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 2);
    QVERIFY(db.commit());
    // Checked after the commit because PostgreSQL answers a commit of an aborted transaction by
    // rolling back, without an error; only the stored row proves that the work was kept.
    QCOMPARE(conta(QStringLiteral("SELECT count(*) FROM tabutilizadores WHERE utilizador = 'joao'")), 1);
}

// An empty objecto asks about the whole screen, a filled one about a single control of it. An
// empty mensagem means that no prompt may appear.
void TstPresenca::acesso_data()
{
    QTest::addColumn<QString>("utilizador");
    QTest::addColumn<QString>("objecto");
    QTest::addColumn<bool>("mostra");
    QTest::addColumn<bool>("esperado");
    QTest::addColumn<QString>("mensagem");

    const QString negadoEcra = QStringLiteral("Acesso negado à opção Viagens");
    QTest::newRow("ecrã permitido") << "ines" << "" << true << true << "";
    QTest::newRow("login e chave sem distinção de maiúsculas") << "INES" << "" << true << true << "";
    // The row exists with value 0, so access is denied, and the name "Apagar" in the message comes
    // from its ctrlcap column.
    QTest::newRow("controlo negado") << "ines" << "cmdApagar" << true << false
                                     << "Acesso negado à funcionalidade Apagar da opção Viagens";
    QTest::newRow("controlo negado sem mensagem") << "ines" << "cmdApagar" << false << false << "";
    QTest::newRow("sem linha, ecrã") << "pedro" << "" << true << false << negadoEcra;
    // With no row there is no caption to show, so the control's name is empty and two blanks stand
    // together in the message.
    QTest::newRow("sem linha, controlo") << "pedro" << "cmdApagar" << true << false
                                         << "Acesso negado à funcionalidade  da opção Viagens";
    QTest::newRow("apóstrofo no login") << "d'ávila" << "" << true << true << "";
    // A login made of digits gets no special treatment: with no row it is denied like "pedro".
    QTest::newRow("login de dois dígitos já não passa") << "99" << "" << false << false << "";
}

void TstPresenca::acesso()
{
    QFETCH(QString, utilizador);
    QFETCH(QString, objecto);
    QFETCH(bool, mostra);
    QFETCH(bool, esperado);
    QFETCH(QString, mensagem);

    exec(QStringLiteral("DELETE FROM acessos"));
    // The key is "Zelvani" followed by the form, the option and, for a control, the control's
    // name. The second row stores it in small letters and must still be found. The doubled
    // apostrophe is SQL quoting for a single one.
    exec(QStringLiteral(
        "INSERT INTO acessos (utilizador, chave, ctrlcap, value) VALUES "
        "('ines', 'ZelvanifrmMovViagensViagens', 'Viagens', 1), "
        "('ines', 'zelvanifrmmovviagensviagenscmdapagar', 'Apagar', 0), "
        "('d''ávila', 'ZelvanifrmMovViagensViagens', 'Viagens', 1)"));
    EstadoLogin::actual().UtilizadorActual = utilizador;
    RecordingPrompter prompter;
    QCOMPARE(Mervo::Acesso(QStringLiteral("frmMovViagens"), QStringLiteral("Viagens"), objecto, mostra), esperado);
    if (mensagem.isEmpty()) {
        QVERIFY(prompter.calls.isEmpty());
    } else {
        QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
        QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Controlo de acessos"));
        QCOMPARE(prompter.calls[0].mensagem, mensagem);
        QCOMPARE(prompter.calls[0].icon, 2);
        QCOMPARE(prompter.calls[0].botoes, QStringList{QStringLiteral("&Ok")});
    }
}

void TstPresenca::acessoSupervisorSemLer()
{
    RecordingPrompter prompter;
    // With the connection closed nothing can be read, so these logins can pass only if they are
    // recognised, in any case, before the table is consulted.
    geral().close();
    for (const char *login : {"SUPERVISOR", "supervisor", "Sa"}) {
        EstadoLogin::actual().UtilizadorActual = QString::fromLatin1(login);
        QVERIFY(Mervo::Acesso(QStringLiteral("frmX"), QStringLiteral("X"), QString()));
    }
    QVERIFY(geral().open());
    QVERIFY(prompter.calls.isEmpty());
}

void TstPresenca::acessoFalhaDeLeituraChegaAoChamador()
{
    EstadoLogin::actual().UtilizadorActual = QStringLiteral("ines");
    geral().close();
    // A failed read must not look like a denial: the error goes up to the caller instead of
    // returning false.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, Mervo::Acesso(QStringLiteral("frmX"), QStringLiteral("X"), QString()));
    QVERIFY(geral().open());
}

void TstPresenca::tabelaTemporaria()
{
    const Ligacao conn = Ligacao::geral();
    QVERIFY(Mervo::Cria_Tabela_Temporaria(conn, QStringLiteral("Trabalho_1")));
    // The name is folded to small letters, so this is the table just created and the second
    // creation is refused.
    QVERIFY(!Mervo::Cria_Tabela_Temporaria(conn, QStringLiteral("trabalho_1")));
    exec(QStringLiteral("INSERT INTO trabalho_1 DEFAULT VALUES"));
    exec(QStringLiteral("INSERT INTO trabalho_1 DEFAULT VALUES"));
    // The two inserts gave no values, so numregisto numbers the rows by itself, from 1 to 2.
    QCOMPARE(conta(QStringLiteral("SELECT max(numregisto) FROM trabalho_1")), 2);
    // The primary key is named "prk_" plus the table name in small letters.
    QCOMPARE(conta(QStringLiteral("SELECT count(*) FROM pg_constraint WHERE conname = 'prk_trabalho_1' "
                                  "AND contype = 'p'")),
             1);
    // The name becomes part of the SQL text, so anything but a plain identifier is refused: empty,
    // with punctuation, with a quote or with accented letters. The name itself is the failure
    // text.
    for (const char *mau : {"", "x; DROP TABLE acessos", "a-b", "tabela\"", "ção"})
        QVERIFY2(!Mervo::Cria_Tabela_Temporaria(conn, QString::fromUtf8(mau)), mau);
    // Dropping applies the same rule to the name. The table is still there afterwards, as the next
    // line can drop it, while a second drop returns false.
    QVERIFY(!Mervo::Elimina_Tabela_Temporaria(conn, QStringLiteral("trabalho_1 CASCADE")));
    QVERIFY(Mervo::Elimina_Tabela_Temporaria(conn, QStringLiteral("trabalho_1")));
    QVERIFY(!Mervo::Elimina_Tabela_Temporaria(conn, QStringLiteral("trabalho_1")));
    QVERIFY(!Mervo::Cria_Tabela_Temporaria(Ligacao(), QStringLiteral("outra")));
    // The count is 0 by its condition; what matters is that the query runs, because conta() aborts
    // if the table acessos no longer exists.
    QCOMPARE(conta(QStringLiteral("SELECT count(*) FROM acessos WHERE false")), 0);
}

int main(int argc, char **argv)
{
    // The child mode has to be caught before Qt Test sees the arguments, which it would not
    // understand; this is why main() is written out instead of using QTEST_MAIN. Any other command
    // line runs the tests.
    if (argc == 4 && qstrcmp(argv[1], ModoEstacao) == 0) {
        QCoreApplication app(argc, argv);
        // Called after the application object in both modes, because on Unix its constructor sets
        // the C locale from the environment and would undo an earlier setting.
        FixaLocaleNumerico();
        return estacao(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    TstPresenca tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_presenca.moc"
