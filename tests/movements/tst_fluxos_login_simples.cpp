// What the program does for a plain login (a program login in the group, with its own password,
// over TCP) works under the table of verbs, with no refusal of the server on the way: a trip, a
// card and a budget saved, copied and deleted, a document stored and taken out, the user's own
// settings, an error reported. And the rows every login shares stay out of his reach.
#include "apoio_empresa_dois_logins.h"
#include "support/main_teste.h"

#include "app/acessos_chaves.h"
#include "app/loggeral.h"
#include "lists/historico_documentos_dados.h"
#include "movements/cartoes_dados.h"
#include "movements/importa_viagens_dados.h"
#include "movements/viagens_escrita.h"
#include "movements/orcamentos_dados.h"
#include "movements/viagens_ecra_dados.h"
#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "support/recording_prompter.h"
#include "util/esquema.h"
#include "util/erros_numeros.h"
#include "util/esquema_verbos.h"
#include "util/runtime_error.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace apoio_viagens;

// Makes ViagemDados storable in a QVariant, which Qt Test needs for the ViagemDados column of
// importacaoSemLinhasPlantadas: addColumn and QFETCH both go by the metatype.
Q_DECLARE_METATYPE(ViagemDados)

class TstFluxosLoginSimples : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs these slots in the order declared, init and cleanup around each test and each
    // data row. The order matters: viagem counts the whole of movviagens and sums the 2024
    // budgets, so it has to run before numeracaoNaoSePrende, which leaves its two trips stored.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void viagem();
    void cartao();
    void cartaoNovoNaoFicaPreso();
    void numeracaoNaoSePrende();
    void chaveProvisoriaNaoSePlanta();
    void chaveLidaNaoEntraNaViagem();
    void numeracaoCheiaDizQual_data();
    void numeracaoCheiaDizQual();
    void chaveDuplicadaDizATabela();
    void numeroEscritoRecusado_data();
    void numeroEscritoRecusado();
    void importacaoSemLinhasPlantadas_data();
    void importacaoSemLinhasPlantadas();
    void viagemMaisAltaMantida_data();
    void viagemMaisAltaMantida();
    void cabecalhoEliminadoENovaNasDuasOrdens_data();
    void cabecalhoEliminadoENovaNasDuasOrdens();
    void numeracaoRecusaODesmedido_data();
    void numeracaoRecusaODesmedido();
    void orcamento();
    void documentosDefinicoesEErros();
    void partilhadasSoParaLer_data();
    void partilhadasSoParaLer();

private:
    // Used to prepare rows and to look at results, so that what a check sees does not depend on
    // the rights of the login under test. Its session is shared by the tests: a setting changed on
    // it has to be set back.
    QSqlDatabase admin() const { return EmpresaDoisLogins::admin(); }
    // The program's own general connection, opened by init as m_login. Saves and deletes go
    // through it, and chaveLidaNaoEntraNaViagem reads on it a setting of the save still under way.
    QSqlDatabase db() const { return Ligacao::geral().bd(); }
    // Gives a connection under the name passed, not yet open. The caller opens it, closes it, lets
    // every copy and query on it go out of scope and only then calls removeDatabase with that
    // name.
    QSqlDatabase clienteDoClerk(const QString &nome) const { return m_empresa->clienteDoClerk(nome); }
    // No server refusal reached the user or the error table.
    void semRecusas(const RecordingPrompter &prompter);

    // Made in initTestCase and let go in cleanupTestCase, so the same company and its rows serve
    // every test. A test that leaves rows behind leaves them for those after it.
    std::unique_ptr<EmpresaDoisLogins> m_empresa;
    // The login whose rights are under test; init checks that the general connection really runs
    // as it.
    QString m_login;
    QString m_clerk; // another plain login, with a database client of his own
};

void TstFluxosLoginSimples::initTestCase()
{
    // The third argument is the list of cost centres, CC1 and CC2. Their number counts:
    // numeracaoRecusaODesmedido expects a refusal that speaks of the 2 cost centres of the table.
    m_empresa = std::make_unique<EmpresaDoisLogins>(QStringLiteral("fluxos_login"), QStringLiteral("fx"),
                                                     QStringLiteral("('CC1', 'Comercial'), ('CC2', 'Produção')"));
    m_login = m_empresa->login();
    m_clerk = m_empresa->clerk();
    // Budgets for the month the sample trip charges, both starting at nothing spent, so that
    // viagem can read the trip's whole 300 in the sum of executado and 0 once the trip is deleted.
    executa(admin(), QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) VALUES "
                                    "('CC1', '2024', '03', 1000, 0), ('CC2', '2024', '03', 1000, 0)"));
}

void TstFluxosLoginSimples::cleanupTestCase() { m_empresa.reset(); }

// A fresh check before each test and each data row: the connection opens, and it is the plain
// login's.
void TstFluxosLoginSimples::init()
{
    QVERIFY(m_empresa->abreGeral());
    // A superuser passes over every table right, and the tests would then prove nothing about a
    // plain login. Joined to text, the PostgreSQL boolean reads as true or false, hence the
    // expected "|false".
    QCOMPARE(valor(db(), QStringLiteral("SELECT current_user || '|' || rolsuper FROM pg_roles "
                                        "WHERE rolname = current_user")),
             m_login + QStringLiteral("|false"));
}

void TstFluxosLoginSimples::cleanup()
{
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
}

void TstFluxosLoginSimples::semRecusas(const RecordingPrompter &prompter)
{
    // The message may be built even when the check passes, and first() may not be called on an
    // empty list, hence the second test of isEmpty inside it. A failure returns from this helper
    // only; the calling test is marked failed and runs on to its end.
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.calls.isEmpty() ? QString() : prompter.calls.first().mensagem));
    // The count takes in the whole error table, not just the rows of the current test, so a
    // refusal stored by an earlier test is caught here as well.
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM tabanomalias WHERE anomalia ILIKE '%permission%'")),
             QStringLiteral("0"));
}

// Follows one trip from its first save to its deletion and reads, after each step, what the tables
// hold: the legs written, the budget charged, and in the end neither trip nor charge.
void TstFluxosLoginSimples::viagem()
{
    RecordingPrompter prompter;
    // NovoRegisto asks for a new trip and the save answers with the process number it was given.
    // The later save passes that number instead, and has to get the same one back.
    const QString p = Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo());
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens_linhas WHERE idprocesso = '%1'").arg(p)),
             QStringLiteral("2"));
    // The sample's two centre rows add up to 300, and saving the trip charges them to the budgets.
    // The text carries four decimals, so the comparison is with "300.0000" and not "300".
    QCOMPARE(valor(admin(), QStringLiteral("SELECT sum(executado) FROM movcentrocustosorc WHERE ano = '2024'")),
             QStringLiteral("300.0000"));
    // The changed trip has other costs in its header and one leg fewer. The save has to take away
    // the stored leg that is no longer in the list, so the count goes from 2 to 1 under the same
    // number.
    ViagemDados d = exemplo();
    d.cabecalho.Custo_Aviao = m("400");
    d.cabecalho.Custo_Total = m("400");
    d.linhas.removeLast();
    QCOMPARE(Viagens::GravaViagemCompleta(db(), Opcao, m_login, p, d), p);
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens_linhas WHERE idprocesso = '%1'").arg(p)),
             QStringLiteral("1"));
    Viagens::EliminaViagem(db(), Opcao, p, QStringLiteral("Rui Sá"));
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens")), QStringLiteral("0"));
    // Deleting the trip gives its amounts back. The two budget rows remain and sum to 0.0000; had
    // they gone too, the sum would be null and not a zero.
    QCOMPARE(valor(admin(), QStringLiteral("SELECT sum(executado) FROM movcentrocustosorc WHERE ano = '2024'")),
             QStringLiteral("0.0000"));
    // Logged in his name, dated by the server.
    QCOMPARE(valor(admin(), QStringLiteral("SELECT string_agg(DISTINCT utilizador || '|' || "
                                           "(data = to_char(now() AT TIME ZONE zelvani_fuso_da_base(), 'YYYY-MM-DD')), ',') "
                                           "FROM loggeral WHERE opcao = '%1'").arg(Opcao)),
             m_login + QStringLiteral("|true"));
    semRecusas(prompter);
}

// The same round for a card: saved new, saved again under its key, deleted. The table is counted
// whole at the end, so no card may be left by this test.
void TstFluxosLoginSimples::cartao()
{
    RecordingPrompter prompter;
    CartaoRegisto c;
    c.Cartao = QStringLiteral("4000");
    c.CartaoValor = m("10");
    c.CentroCusto = QStringLiteral("CC1");
    // An empty process asks for a new card, and the answer is the process given to it. Saving
    // again with that process changes the card and has to return the same one.
    const QString p = Cartoes::Grava(db(), QStringLiteral("Movimentos de Cartões"), QString(), c);
    QVERIFY(!p.isEmpty());
    c.CartaoValor = m("12.5");
    QCOMPARE(Cartoes::Grava(db(), QStringLiteral("Movimentos de Cartões"), p, c), p);
    // Elimina wants the row's own number beside the process, so it is looked up from the process
    // first.
    const qint64 numero = Cartoes::NumRegistoDoProcesso(db(), p);
    // Shows that the second save reached the row: 10 became 12.5, read back with four decimals as
    // 12.5000.
    QCOMPARE(valor(admin(), QStringLiteral("SELECT cartaovalor FROM movcartoes WHERE numregisto = %1").arg(numero)),
             QStringLiteral("12.5000"));
    Cartoes::Elimina(db(), QStringLiteral("Movimentos de Cartões"), numero, p, c.Cartao);
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movcartoes")), QStringLiteral("0"));
    semRecusas(prompter);
}

// The new-card lock is any login's to take, through the program's function: one who keeps it in
// an open transaction holds up a new card only for the bounded wait, and is named.
void TstFluxosLoginSimples::cartaoNovoNaoFicaPreso()
{
    RecordingPrompter prompter;
    const QString cliente = QStringLiteral("cliente_clerk");
    {
        // The inner block is there for the lifetimes: the connection and the query on it have to
        // be destroyed before removeDatabase is called with the name, or Qt warns that the
        // connection is still in use.
        QSqlDatabase c = clienteDoClerk(cliente);
        QVERIFY2(c.open(), qPrintable(c.lastError().text()));
        // The lock taken next lasts as long as this transaction, so the rollback further down is
        // what frees it.
        QVERIFY(c.transaction());
        QSqlQuery q(c);
        QVERIFY2(q.exec(QStringLiteral("SELECT zelvani_bloqueia(%1)").arg(Esquema::BloqueioCartoes)),
                 qPrintable(q.lastError().text()));

        // The wait is cut to 1.5 seconds for this test only. The limit is not tied to a
        // connection, so the scope guard puts it back, even when a QVERIFY or QCOMPARE returns
        // early; otherwise later tests would run with the short one.
        const auto limite = Bloqueios::limite();
        Bloqueios::defineLimite(std::chrono::milliseconds(1500));
        const auto repoe = qScopeGuard([&] { Bloqueios::defineLimite(limite); });
        CartaoRegisto cartao;
        cartao.Cartao = QStringLiteral("4100");
        QString erro;
        // Only the exceeded wait is caught. Another exception is not taken for it, and a save that
        // goes through leaves erro empty, which fails the comparison below.
        try {
            Cartoes::Grava(db(), QStringLiteral("Movimentos de Cartões"), QString(), cartao);
        } catch (const EsperaExcedida &e) {
            erro = e.info().description;
        }
        // The whole sentence is compared: it names the login that holds the lock, its address, and
        // that it is not a session of the program, since the lock was taken by a bare client.
        QCOMPARE(erro, QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado pelo "
                                      "utilizador %1 (no endereço 127.0.0.1, fora do programa). Tente novamente.")
                           .arg(m_clerk));
        // The save that gave up left no card behind, not even a part of one.
        QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movcartoes")), QStringLiteral("0"));

        // With the lock freed the same card is saved under the same short limit, which shows that
        // the wait came from the clerk's transaction alone. The card is then deleted, so the table
        // is empty again.
        QVERIFY(c.rollback());
        const QString p = Cartoes::Grava(db(), QStringLiteral("Movimentos de Cartões"), QString(), cartao);
        Cartoes::Elimina(db(), QStringLiteral("Movimentos de Cartões"), Cartoes::NumRegistoDoProcesso(db(), p), p,
                         cartao.Cartao);
        c.close();
    }
    QSqlDatabase::removeDatabase(cliente);
    QVERIFY(prompter.calls.isEmpty());
}

// The trip numbering is no login's to gap: nothing of it can be held for later by his own
// database client, and a number he reads in an open transaction holds up a new trip only for the
// bounded wait, naming him; the number that trip takes follows the highest stored.
void TstFluxosLoginSimples::numeracaoNaoSePrende()
{
    RecordingPrompter prompter;
    // This trip is now the highest stored, so the number expected next can be worked out from it.
    const QString p = Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo());
    // Process numbers are text of ten digits with zeros in front: after 0000000007 comes
    // 0000000008. The arguments of arg are the value, the width, the base and the fill.
    const QString seguinte = QStringLiteral("%1").arg(p.toLongLong() + 1, 10, 10, QLatin1Char('0'));
    const QString cliente = QStringLiteral("cliente_numeracao");
    {
        QSqlDatabase c = clienteDoClerk(cliente);
        QVERIFY2(c.open(), qPrintable(c.lastError().text()));
        QSqlQuery q(c);
        // An earlier version's reservations are gone: no number can be held past a commit.
        for (const char *sql : {"SELECT zelvani_reserva_processos(10)", "SELECT zelvani_reserva_processo('0000000001')",
                                "SELECT zelvani_proximo_por_reservar()"}) {
            // Each call gets a transaction of its own, because in PostgreSQL a failed statement
            // makes every later one in the same transaction fail too. The rollback clears it
            // before the next call.
            QVERIFY(c.transaction());
            QVERIFY2(!q.exec(QString::fromLatin1(sql)), sql);
            QVERIFY(c.rollback());
        }
        // Reads the next number and commits, three times over, with no trip stored. The answer has
        // to stay the same: after trip 7 it is 8, 8 and 8 again, where a sequence would have moved
        // on to 10.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(c.transaction());
            QVERIFY2(q.exec(QStringLiteral("SELECT zelvani_proximo_processo()")) && q.next(),
                     qPrintable(q.lastError().text()));
            // Compared as numbers, so the zeros in front play no part.
            QCOMPARE(q.value(0).toLongLong(), seguinte.toLongLong());
            QVERIFY(c.commit());
        }

        // This time the transaction stays open after the number is read, and that is what the
        // colleague's save below has to wait for.
        QVERIFY(c.transaction());
        QVERIFY(q.exec(QStringLiteral("SELECT zelvani_proximo_processo()")));
        const auto limite = Bloqueios::limite();
        Bloqueios::defineLimite(std::chrono::milliseconds(1500));
        const auto repoe = qScopeGuard([&] { Bloqueios::defineLimite(limite); });
        QString erro;
        try {
            // Expected to give up after the 1.5 seconds. If it went through instead, erro would
            // stay empty and the check for the clerk's name would fail.
            Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo());
        } catch (const EsperaExcedida &e) {
            erro = e.info().description;
        }
        QVERIFY2(erro.contains(m_clerk), qPrintable(erro));
        QVERIFY(c.rollback());
        // The number is the one expected from the start: neither the clerk's four readings nor the
        // save that gave up used one. This trip and the first stay stored; later tests start from
        // the highest number they find.
        QCOMPARE(Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo()), seguinte);
        c.close();
    }
    QSqlDatabase::removeDatabase(cliente);
    QVERIFY(prompter.calls.isEmpty());
}

// No row the clerk writes can stand in a colleague's new trip: a row under a provisional key
// never outlives its transaction, the key is drawn by the server for each save, and rows planted
// before (32,768 headers over every pid, the key a colleague's save would once have had) are
// never one of them.
void TstFluxosLoginSimples::chaveProvisoriaNaoSePlanta()
{
    RecordingPrompter prompter;
    // The key made of the process id of the program's own connection: '#' and nine digits, so that
    // pid 4321 gives #000004321.
    const QString pid = QStringLiteral("#%1").arg(valor(db(), QStringLiteral("SELECT pg_backend_pid()")).toInt(), 9, 10,
                                                 QLatin1Char('0'));
    const QString cliente = QStringLiteral("cliente_chave");
    {
        QSqlDatabase c = clienteDoClerk(cliente);
        QVERIFY2(c.open(), qPrintable(c.lastError().text()));
        QSqlQuery q(c);
        // One statement for each table of a trip: header, leg and centre row. %1 takes the key.
        const QStringList plantas = {
            QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro) VALUES ('%1', 'P1')"),
            QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data) VALUES ('%1', '2024-03-01')"),
            QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                           "VALUES ('%1', 'CC1', '2024', '03', 5)")};
        // Two shapes of provisional key, digits and letters: both start with '#' and both have to
        // be refused.
        for (const QString &chave : {pid, QStringLiteral("#abcdefghi")}) {
            for (const QString &sql : plantas) {
                // A header's key is checked at the commit, a leg's or a centre row's as it is
                // written (no header holds the key).
                QVERIFY(c.transaction());
                // True for a statement that was taken in, in which case the refusal is still to
                // come at the commit; false when the statement itself was refused.
                const bool escrita = q.exec(sql.arg(chave));
                // The commit is tried only when the statement went through, and has to fail then.
                // The next line takes the message from whichever of the two steps refused.
                QVERIFY2(!escrita || !c.commit(), qPrintable(sql));
                const QString erro = escrita ? c.lastError().text() : q.lastError().text();
                QVERIFY2(erro.contains(QStringLiteral("chave provisória")), qPrintable(erro));
                // Ends the transaction a refused statement left open, so that the next round can
                // begin one.
                c.rollback();
            }
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(cliente);
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens_ccustos WHERE idprocesso LIKE '#%'")),
             QStringLiteral("0"));

    // Rows planted before this version held its guard (a restore brings them without it).
    executa(admin(), QStringLiteral("SET session_replication_role = replica"));
    executa(admin(), QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro) "
                                    "SELECT '#' || lpad(g::text, 9, '0'), 'P1' FROM generate_series(1, 32768) g"));
    // The leg and the centre row go under the key of the connection that is about to save: the one
    // place where a key made from the process id would pick them up.
    executa(admin(), QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data) VALUES ('%1', '2024-01-01')")
                         .arg(pid));
    executa(admin(), QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                                    "VALUES ('%1', 'CC1', '2024', '03', 7)").arg(pid));
    executa(admin(), QStringLiteral("SET session_replication_role = origin"));
    const QString p = Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo());
    // The trip ends up under a number and not a provisional key: the first character is a zero,
    // not '#'.
    QCOMPARE(p.left(1), QStringLiteral("0"));
    // Two legs are the sample's own. If the planted leg had been taken in there would be three;
    // the same goes for the centre rows below.
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens_linhas WHERE idprocesso = '%1'").arg(p)),
             QStringLiteral("2"));
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens_ccustos WHERE idprocesso = '%1'").arg(p)),
             QStringLiteral("2"));
    // The planted rows go out the way they came in, with the triggers off, and the role is set
    // back before the real trip is deleted by the program's own function.
    executa(admin(), QStringLiteral("SET session_replication_role = replica"));
    executa(admin(), QStringLiteral("DELETE FROM movviagens WHERE idprocesso LIKE '#%'"));
    executa(admin(), QStringLiteral("DELETE FROM movviagens_linhas WHERE idprocesso LIKE '#%'"));
    executa(admin(), QStringLiteral("DELETE FROM movviagens_ccustos WHERE idprocesso LIKE '#%'"));
    executa(admin(), QStringLiteral("SET session_replication_role = origin"));
    Viagens::EliminaViagem(db(), Opcao, p, QStringLiteral("Rui Sá"));
    semRecusas(prompter);
}

// The key a save draws, read by the clerk while the save waits for its number (as if he had
// seen it go by): what he writes under it is his own, never the colleague's trip.
void TstFluxosLoginSimples::chaveLidaNaoEntraNaViagem()
{
    RecordingPrompter prompter;
    const QString cliente = QStringLiteral("cliente_chave_lida");
    // Stays empty if the observer never reaches its step or the clerk's connection does not open.
    // The check after the save then fails, so the test cannot pass without the attempt having been
    // made.
    QString erroPlanta;
    // The save calls this at its steps, on the same thread and with its transaction still open.
    // Only the Documentos step is used; the others return at once.
    const Viagens::ObservadorGravacao observador = [&](Viagens::PassoGravacao passo, const QString &) {
        if (passo != Viagens::PassoGravacao::Documentos)
            return;
        // Read on the connection that is saving, since a setting of this kind belongs to its
        // session and the clerk's session would not see it.
        const QString chave = valor(db(), QStringLiteral("SELECT current_setting('zelvani.chave_provisoria')"));
        QSqlDatabase c = clienteDoClerk(cliente);
        // A plain return instead of a check: the empty erroPlanta is what reports the failure.
        if (!c.open())
            return;
        QSqlQuery q(c);
        // The save stands still until this observer returns. A clerk's statement that had to wait
        // for one of the save's locks would therefore wait for ever; after 200 ms it fails
        // instead.
        q.exec(QStringLiteral("SET lock_timeout = '200ms'"));
        // Puts the same key in the clerk's own session. The last argument, false, makes it last
        // beyond the statement, so it still holds for the inserts that follow.
        q.exec(QStringLiteral("SELECT set_config('zelvani.chave_provisoria', '%1', false)").arg(chave));
        c.transaction();
        // Refused as written (the save's header is not the clerk's to see), or at the commit.
        if (!q.exec(QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data) VALUES ('%1', '2024-05-05')")
                        .arg(chave)))
            erroPlanta = q.lastError().text();
        else if (!q.exec(QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                                        "VALUES ('%1', 'CC1', '2024', '03', 9)")
                             .arg(chave)))
            erroPlanta = q.lastError().text();
        else if (!c.commit())
            erroPlanta = c.lastError().text();
        // Undoes what was refused before the connection is closed; the result is not looked at,
        // since after a refused commit there may be nothing left to undo.
        c.rollback();
        c.close();
    };
    const QString p = Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo(), observador);
    QSqlDatabase::removeDatabase(cliente);
    // The text has to be that of the provisional key. A lock timeout or another error would also
    // fill erroPlanta, but would not pass here.
    QVERIFY2(erroPlanta.contains(QStringLiteral("chave provisória")), qPrintable(erroPlanta));
    // Count and sum together: the clerk's centre row of 9, if taken in, would turn 2|300.0000 into
    // 3|309.0000.
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) || '|' || sum(valor) FROM movviagens_ccustos "
                                           "WHERE idprocesso = '%1'").arg(p)),
             QStringLiteral("2|300.0000"));
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens_linhas WHERE idprocesso = '%1'").arg(p)),
             QStringLiteral("2"));
    Viagens::EliminaViagem(db(), Opcao, p, QStringLiteral("Rui Sá"));
    semRecusas(prompter);
}

void TstFluxosLoginSimples::numeracaoCheiaDizQual_data()
{
    // peloPrograma tells who stored the last number, a save or a plain insert; importacao tells
    // which way the new trip is then tried, import or single save.
    QTest::addColumn<bool>("peloPrograma");
    QTest::addColumn<bool>("importacao");
    QTest::newRow("saved by a colleague, a new trip") << true << false;
    QTest::newRow("typed in by hand, a new trip") << false << false;
    QTest::newRow("typed in by hand, an import") << false << true;
}

// The last number stored (by a save or by hand) stops every new trip: the refusal names the trip
// and, from the history, who stored it.
void TstFluxosLoginSimples::numeracaoCheiaDizQual()
{
    QFETCH(bool, peloPrograma);
    QFETCH(bool, importacao);
    RecordingPrompter prompter;
    // The highest number that ten digits can hold. The one after it, 10000000000, has eleven, and
    // that is the number the refusal quotes.
    const QString ultimo = QStringLiteral("9999999999");
    // A number no login may type any more: brought by a copy, or by a client of an earlier
    // version. The colleague's save then takes the last one.
    if (peloPrograma) {
        // With 9999999998 stored, the save is given 9999999999 and leaves its entry in the
        // history, from which the refusal later takes the login and the workstation.
        executa(admin(), QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro) VALUES ('9999999998', 'P1')"));
        QCOMPARE(Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo()), ultimo);
    } else {
        // Stored directly, with no save and so no entry in the history: the refusal has to say
        // that the history does not tell who saved it.
        executa(admin(), QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro) VALUES ('%1', 'P1')").arg(ultimo));
    }
    const QString antes = valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens"));
    QString erro;
    // Both ways of storing a trip have to stop with the same sentence, so one catch and one
    // expected text serve the two.
    try {
        if (importacao)
            ImportaViagens::grava(db(), m_login, QStringLiteral("viagens.xlsx"), {exemplo()});
        else
            Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo());
    } catch (const RuntimeError &e) {
        erro = e.info().description;
    }
    const QString comeco = QStringLiteral("O número de processo seguinte (10000000000) excede 10 dígitos: a viagem "
                                          "9999999999 (passageiro P1) tem o maior número de processo possível e ");
    const QString quem = peloPrograma ? QStringLiteral("foi gravada por %1 (posto posto1) em ").arg(m_login)
                                      : QStringLiteral("o histórico não diz quem a gravou");
    // Only the start is compared, because after the login and the workstation comes the date of
    // the save, which changes with each run.
    QVERIFY2(erro.startsWith(comeco + quem), qPrintable(erro));
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens")), antes);
    // The trips are taken out directly, with the triggers off, and not by the program. The budgets
    // are therefore not kept up during these deletes.
    executa(admin(), QStringLiteral("SET session_replication_role = replica"));
    for (const char *t : {"movviagens", "movviagens_linhas", "movviagens_ccustos"})
        executa(admin(), QStringLiteral("DELETE FROM %1 WHERE idprocesso IN ('%2', '9999999998')").arg(QLatin1String(t), ultimo));
    // The history entry has to go as well. The row saved by a colleague runs first, and its entry
    // would let the two rows typed by hand name someone for the same number.
    executa(admin(), QStringLiteral("DELETE FROM loggeral WHERE descricao LIKE 'Processo: %1%'").arg(ultimo));
    executa(admin(), QStringLiteral("SET session_replication_role = origin"));
    // Changes no value by itself, but fires the update triggers on each budget row now that they
    // are on again, after the deletes that ran without them.
    executa(admin(), QStringLiteral("UPDATE movcentrocustosorc SET executado = executado"));
}

// The server's refusal of a duplicate key, told in Portuguese with the table it belongs to.
void TstFluxosLoginSimples::chaveDuplicadaDizATabela()
{
    // Two rows with the same key in one statement: the second breaks the unique index and the
    // whole statement is undone, so nothing has to be cleaned up.
    QSqlQuery q(admin());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO movviagens (idprocesso) VALUES ('0000000077'), ('0000000077')"))
            == false);
    // The error takes the path of the program: the driver's error becomes a RuntimeError with the
    // program's own number, and chaveDuplicada turns that into the sentence for the user.
    const RuntimeError servidor(ErroBaseDados(q.lastError()));
    QCOMPARE(servidor.number(), ErroNumero::ChavesDuplicadas);
    // The sentence carries the table, the index and its column, all worked out from the server's
    // error, since nothing else is passed in.
    QCOMPARE(Viagens::escrita::chaveDuplicada(servidor).info().description,
             QStringLiteral("A gravação foi recusada e nada foi gravado: a tabela MovViagens já tem um registo com a "
                            "mesma chave (IDX_IDProcesso: IDProcesso)."));
}

void TstFluxosLoginSimples::numeroEscritoRecusado_data()
{
    // %1 the next number, %2 a stored trip's, %3 the next one not in ten digits, %4 the one after
    // the next, %5 the next but two, %6 the last of a million from the next.
    QTest::addColumn<QString>("instrucoes");
    QTest::addColumn<bool>("importa"); // the clerk's rights run the trip import
    QTest::addColumn<QString>("recusa"); // what the refusal says; empty: accepted
    QTest::addColumn<int>("escritas");   // the numbers an accepted row stores
    // Left with its %1 open. Used as it stands it gets the next number from the test;
    // insere.arg("%4") puts another placeholder in its place, which the test fills in the same
    // way.
    const QString insere = QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro) VALUES ('%1', 'P1')");
    // The three refusals told apart here: a number typed for a new header, a stored header given a
    // number, and a number that was handed out but is stored before its turn.
    const QString manual = QStringLiteral("não foi dado pela numeração do programa");
    const QString mantido = QStringLiteral("só a numeração do programa dá números às viagens novas");
    const QString porOrdem = QStringLiteral("só pode ser gravado depois do");
    QTest::newRow("the next number typed") << insere << false << manual << 0;
    QTest::newRow("a far one") << insere.arg(QStringLiteral("0000001001")) << false << manual << 0;
    QTest::newRow("one short of the last") << insere.arg(QStringLiteral("9999999998")) << false << manual << 0;
    // If the next number is 0000000008, this types a bare 8: the same number in another writing
    // has to be refused like the first.
    QTest::newRow("the next, not in ten digits") << insere.arg(QStringLiteral("%3")) << false << manual << 0;
    // A header with a key of letters comes first in the same insert. The number behind it still
    // has to be found and the statement refused whole.
    QTest::newRow("among other headers")
        << QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro) VALUES ('X1', 'P1'), ('%1', 'P1')") << false
        << manual << 0;
    // Holding the turn of the savers is not the same as being given a number: the insert after it
    // is refused as if the turn had not been taken.
    QTest::newRow("the savers' turn taken, a far one")
        << QStringLiteral("SELECT zelvani_prende_numeracao('x');") + insere.arg(QStringLiteral("0000001001")) << false
        << manual << 0;
    QTest::newRow("a stored trip renumbered to the next")
        << QStringLiteral("UPDATE movviagens SET idprocesso = '%1' WHERE idprocesso = '%2'") << false << mantido << 0;
    QTest::newRow("a stored trip renumbered far")
        << QStringLiteral("UPDATE movviagens SET idprocesso = '0000000500' WHERE idprocesso = '%2'") << false << mantido
        << 0;
    // Goes round the insert: X1 is taken in as a header, and the refusal comes when it is renamed
    // to a number. The rollback then takes X1 away too.
    QTest::newRow("a header renamed to a number")
        << QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro) VALUES ('X1', 'P1');"
                          "UPDATE movviagens SET idprocesso = '%1' WHERE idprocesso = 'X1'")
        << false << mantido << 0;
    // The import's numbers are its rights' alone, and stored only one after the other.
    QTest::newRow("a million asked without the import's right")
        << QStringLiteral("SELECT zelvani_proximos_processos(1000000);") + insere.arg(QStringLiteral("%6")) << false
        << QStringLiteral("Só um utilizador com acesso a \"Processar\" em \"Importar de Viagens (Ficheiro de Excel)\"")
        << 0;
    // With 8 as the next number the run goes from 8 to 1000007. Storing 1000007 first would leave
    // the rest as a gap, so it is refused although it was handed out.
    QTest::newRow("a million, the last stored first")
        << QStringLiteral("SELECT zelvani_proximos_processos(1000000);") + insere.arg(QStringLiteral("%6")) << true
        << porOrdem << 0;
    // Handed 8, 9 and 10, the clerk stores 9 while 8 has no header yet.
    QTest::newRow("three, the second stored first")
        << QStringLiteral("SELECT zelvani_proximos_processos(3);") + insere.arg(QStringLiteral("%4")) + u';' + insere
        << true << porOrdem << 0;
    // Takes 8 and 9 through zelvani_toma_numeros without writing their headers and then tries 10.
    // What counts is the headers stored, not the numbers taken.
    QTest::newRow("three, two taken without their headers")
        << QStringLiteral("SELECT zelvani_proximos_processos(3);SELECT zelvani_toma_numeros(ARRAY['%1', '%4']);")
               + insere.arg(QStringLiteral("%5"))
        << true << porOrdem << 0;
    // Stores 8 and 9 and leaves 10 unused. That is accepted, and the colleague's next save takes
    // 10, so the end of a run that is not used leaves no gap.
    QTest::newRow("three, two of them stored in order")
        << QStringLiteral("SELECT zelvani_proximos_processos(3);") + insere + u';' + insere.arg(QStringLiteral("%4"))
        << true << QString() << 2;
    QTest::newRow("the number the numbering gives, in its turn")
        << QStringLiteral("SELECT zelvani_proximo_processo();") + insere << false << QString() << 1;
    // Setting the number to itself is not a renumbering: the update is accepted and no number is
    // used.
    QTest::newRow("a stored trip changed, its number kept")
        << QStringLiteral("UPDATE movviagens SET observacoes = 'x', idprocesso = idprocesso WHERE idprocesso = '%2'")
        << false << QString() << 0;
}

// A trip number is the numbering's alone: the clerk's own client types none, ahead or far, nor
// gives a stored trip another, nor asks for a run of them without the import's right, nor
// stores one handed to him before those handed ahead of it; the next save then takes the next
// number, no gap left. What the numbering gives him in its turn he may write, as the program does.
void TstFluxosLoginSimples::numeroEscritoRecusado()
{
    QFETCH(QString, instrucoes);
    QFETCH(bool, importa);
    QFETCH(QString, recusa);
    QFETCH(int, escritas);
    RecordingPrompter prompter;
    // A trip stored by the program gives the highest number to start from, and a stored trip for
    // the rows that try to renumber one.
    const QString guardada = Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo());
    const qint64 seguinte = guardada.toLongLong() + 1;
    // Writes a number the way the table holds it: ten digits, zeros in front.
    const auto numero = [](qint64 n) { return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')); };
    const QString viagens = QStringLiteral("SELECT string_agg(idprocesso, ',' ORDER BY idprocesso) FROM movviagens");
    const QString antes = valor(admin(), viagens);
    // The import's right takes three rows in acessos: the application, the screen and its button.
    // The keys are built with the same functions the program has for them. Rows without the right
    // leave the clerk with none of these.
    if (importa) {
        const QString ecra = ChaveEcra(QStringLiteral("frmMovViagens_ImportaExcel"),
                                       QStringLiteral("Importar de Viagens (Ficheiro de Excel)"));
        for (const QString &chave : {ChaveAplicacao, ecra, ChaveBotao(ecra, QStringLiteral("cmdProcessar"))})
            executa(admin(), QStringLiteral("INSERT INTO acessos (utilizador, chave, chave1, value, campotmp) "
                                            "VALUES ('%1', '%2', '%2', 1, 1)")
                                 .arg(m_clerk, chave));
    }
    const QString cliente = QStringLiteral("cliente_numero");
    QString erro;
    {
        QSqlDatabase c = clienteDoClerk(cliente);
        QVERIFY2(c.open(), qPrintable(c.lastError().text()));
        QSqlQuery q(c);
        QVERIFY(c.transaction());
        // The clerk's own statements keep no order of the program's locks.
        QVERIFY(q.exec(QStringLiteral("SET LOCAL zelvani.verifica_ordem_bloqueios = off")));
        // The statements run one at a time so that the first refusal stops the rest. The split is
        // simple because none of the texts has a semicolon of its own.
        for (const QString &sql : instrucoes.split(u';', Qt::SkipEmptyParts)) {
            // Named replacements, not arg: arg fills the lowest placeholder present, so a
            // statement with only %6 would receive the next number in its place. Each statement
            // uses just some of the six.
            if (!q.exec(QString(sql).replace(QStringLiteral("%1"), numero(seguinte))
                            .replace(QStringLiteral("%2"), guardada)
                            .replace(QStringLiteral("%3"), QString::number(seguinte))
                            .replace(QStringLiteral("%4"), numero(seguinte + 1))
                            .replace(QStringLiteral("%5"), numero(seguinte + 2))
                            .replace(QStringLiteral("%6"), numero(seguinte + 999'999)))) {
                erro = q.lastError().databaseText();
                break;
            }
        }
        // Checks put off to the end of the transaction speak only at the commit, so a row that is
        // meant to be accepted has to get through it too.
        if (erro.isEmpty())
            QVERIFY(c.commit());
        else
            c.rollback();
        c.close();
    }
    QSqlDatabase::removeDatabase(cliente);
    // Runs for every data row, also where no right was given, so that the next row starts with a
    // clerk without rights.
    executa(admin(), QStringLiteral("DELETE FROM acessos WHERE utilizador = '%1'").arg(m_clerk));
    if (recusa.isEmpty()) {
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
    } else {
        QVERIFY2(erro.contains(recusa), qPrintable(erro));
        // The list of numbers is the same as before the attempt: a refused row leaves no header,
        // not even those that came before it in the same transaction.
        QCOMPARE(valor(admin(), viagens), antes);
    }
    // The colleague's next trip follows the highest number stored.
    const QString nova = Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo());
    // With 7 stored, a refused attempt leaves 8 for the colleague; after one accepted header the
    // next is 9, and after two it is 10.
    QCOMPARE(nova, numero(seguinte + escritas));
    for (const QString &p : {guardada, nova})
        Viagens::EliminaViagem(db(), Opcao, p, QStringLiteral("Rui Sá"));
    // The headers the clerk was allowed to write have no legs or centre rows, so they are deleted
    // directly. The numbers not in the table are simply not found.
    executa(admin(), QStringLiteral("DELETE FROM movviagens WHERE idprocesso IN ('X1', '%1', '%2')")
                         .arg(numero(seguinte), numero(seguinte + 1)));
    semRecusas(prompter);
}

void TstFluxosLoginSimples::importacaoSemLinhasPlantadas_data()
{
    QTest::addColumn<ViagemDados>("viagem");
    // The same trip with a single cost centre beside the sample's two: the names of the rows tell
    // the two ways of writing that are meant to be covered. The test takes its expected counts and
    // sums from the trip itself.
    ViagemDados umCentro = exemplo();
    umCentro.centros = {{QStringLiteral("CC1"), m("100"), m("5")}};
    QTest::newRow("written whole") << umCentro;
    QTest::newRow("written row by row") << exemplo();
}

// A leg and a centre row under the next number are refused to the clerk's client (no header
// there); left there all the same (an earlier version, the owner), the number is passed over:
// the trip the import writes and the colleague's next one take the numbers after it, each with
// its own legs and centres only, the budget its sum, and the rows left stand as they were.
void TstFluxosLoginSimples::importacaoSemLinhasPlantadas()
{
    QFETCH(ViagemDados, viagem);
    RecordingPrompter prompter;
    // Read from the table without saving a trip, as the planted rows need a number that has no
    // header. Keys that are not all digits are left out, and an empty table gives 1.
    const qint64 seguinte = valor(admin(), QStringLiteral("SELECT coalesce(max(idprocesso::numeric), 0) + 1 "
                                                          "FROM movviagens WHERE idprocesso ~ '^[0-9]+$'"))
                                .toLongLong();
    const auto numero = [](qint64 n) { return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')); };
    // The amount of one million is far from anything in the trips, so it would show at once in the
    // sum of a trip that took the row in.
    const QStringList plantas{QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data, hora, eliminar) "
                                             "VALUES ('%1', '2024-05-05', '07:00', 'N')")
                                  .arg(numero(seguinte)),
                              QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, "
                                             "eliminar) VALUES ('%1', 'CC1', '2024', '03', 100, 1000000, 'N')")
                                  .arg(numero(seguinte))};
    const QString cliente = QStringLiteral("cliente_plantas");
    {
        QSqlDatabase c = clienteDoClerk(cliente);
        QVERIFY2(c.open(), qPrintable(c.lastError().text()));
        QSqlQuery q(c);
        for (const QString &planta : plantas) {
            QVERIFY2(!q.exec(planta), qPrintable(planta));
            // 23000 is the standard code of an integrity violation. It tells this refusal from one
            // for lack of rights on the table, which would be 42501.
            QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("23000"));
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(cliente);
    // The same two statements, now as the administrator, are taken in. From here on the next
    // number has a leg and a centre row but no header.
    for (const QString &planta : plantas)
        executa(admin(), planta);
    // Reads the two rows with their own numregisto, so a row deleted and written again with the
    // same contents would not pass for the one left there.
    const auto deixadas = [&] {
        return linhas(admin(), QStringLiteral("SELECT 'l', numregisto, data, hora FROM movviagens_linhas WHERE idprocesso = "
                                              "'%1' UNION ALL SELECT 'c', numregisto, centrocusto::text, valor::text "
                                              "FROM movviagens_ccustos WHERE idprocesso = '%1' ORDER BY 1")
                                   .arg(numero(seguinte)));
    };
    const QStringList antes = deixadas();
    QCOMPARE(antes.size(), 2);
    // The highest history entry so far. Entries after it are the ones looked at later, so
    // deletions logged by earlier tests do not count.
    const QString historico = valor(admin(), QStringLiteral("SELECT coalesce(max(numregisto), 0) FROM loggeral"));
    QCOMPARE(ImportaViagens::grava(db(), m_login, QStringLiteral("viagens.xlsx"), {viagem}), 1);
    // With 7 as the highest trip and the rows planted under 8, the import takes 9 and the
    // colleague's save 10.
    const QString importada = numero(seguinte + 1);
    QCOMPARE(valor(admin(), QStringLiteral("SELECT max(idprocesso) FROM movviagens")), importada);
    const QString nova = Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, viagem);
    QCOMPARE(nova, numero(seguinte + 2));
    // The sum expected for each trip, worked out from the trip passed in, so the same checks serve
    // the one centre and the two.
    Moeda soma;
    for (const ViagemCCusto &c : viagem.centros)
        soma += c.Valor;
    // For each trip, the number of legs, then the number of centre rows with whether their sum is
    // the expected one, compared by the server as numbers: "1|true" or "2|true".
    for (const QString &p : {importada, nova}) {
        QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens_linhas WHERE idprocesso = '%1'").arg(p)),
                 QString::number(viagem.linhas.size()));
        QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) || '|' || (sum(valor) = %2) FROM movviagens_ccustos "
                                               "WHERE idprocesso = '%1'").arg(p, soma.textoPonto())),
                 QStringLiteral("%1|true").arg(viagem.centros.size()));
    }
    // Passing over the number is not enough: the rows left there must not be deleted or changed by
    // either save.
    QCOMPARE(deixadas(), antes);
    // Every budget its centre rows' sum.
    const QString somas = QStringLiteral("SELECT bool_and(o.executado = (SELECT coalesce(sum(c.valor), 0) FROM "
                                         "movviagens_ccustos c WHERE c.centrocusto = o.centrocusto AND c.ano = o.ano "
                                         "AND c.mes = o.mes)) FROM movcentrocustosorc o");
    // Holds for every budget at once. The planted million is a centre row of CC1 in March 2024
    // like any other, so it belongs in that budget for as long as the row stands.
    QCOMPARE(valor(admin(), somas), QStringLiteral("true"));
    // Nothing taken away.
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM loggeral WHERE accao = 'Eliminou' AND numregisto > %1")
                                .arg(historico)),
             QStringLiteral("0"));
    for (const QString &p : {importada, nova})
        Viagens::EliminaViagem(db(), Opcao, p, QStringLiteral("Rui Sá"));
    // The planted rows have no header and belong to no trip the program could delete, so they are
    // taken out by hand. The budgets are then checked again, now without the million.
    for (const char *t : {"movviagens_linhas", "movviagens_ccustos"})
        executa(admin(), QStringLiteral("DELETE FROM %1 WHERE idprocesso = '%2'").arg(QLatin1String(t), numero(seguinte)));
    QCOMPARE(valor(admin(), somas), QStringLiteral("true"));
    semRecusas(prompter);
}

void TstFluxosLoginSimples::viagemMaisAltaMantida_data()
{
    // %1 the highest trip's number; the statements run one after the other in the clerk's client.
    QTest::addColumn<QStringList>("instrucoes");
    QTest::addColumn<bool>("copias");    // the clerk's rights restore copies
    QTest::addColumn<QString>("recusa"); // what the refusal says; empty: accepted
    QTest::addColumn<int>("depois");     // 0: the trip stands whole; 1: its legs and centre rows, its
                                         // header gone; 2: nothing of it
    const QString chave = QStringLiteral("mantém o seu número de processo");
    const QString comLinhas = QStringLiteral("só pode ser eliminada com as suas linhas");
    const QString cabecalho = QStringLiteral("DELETE FROM movviagens WHERE idprocesso = '%1'");
    const QString pernas = QStringLiteral("DELETE FROM movviagens_linhas WHERE idprocesso = '%1'");
    const QString centros = QStringLiteral("DELETE FROM movviagens_ccustos WHERE idprocesso = '%1'");
    // The transactions are part of the lists. A list without them runs each statement as a
    // transaction of its own, where a check put off to the commit comes at the end of that
    // statement.
    const QString inicio = QStringLiteral("BEGIN"), fim = QStringLiteral("COMMIT");
    // The lock under which a restore writes the headers. It counts only together with the right to
    // restore copies, as the rows below try each with and without the other.
    const QString inteira = QStringLiteral("LOCK TABLE movviagens IN EXCLUSIVE MODE");

    // Keeps the last nine digits and swaps the first: 0000000007 would become X000000007 and would
    // no longer count among the numbers.
    QTest::newRow("renamed to a key of letters")
        << QStringList{QStringLiteral("UPDATE movviagens SET idprocesso = 'X' || right(idprocesso, 9) WHERE idprocesso = '%1'")}
        << false << chave << 0;
    QTest::newRow("renamed to a key with a blank")
        << QStringList{QStringLiteral("UPDATE movviagens SET idprocesso = ' ' || right(idprocesso, 9) WHERE idprocesso = '%1'")}
        << false << chave << 0;
    QTest::newRow("renamed to a provisional key")
        << QStringList{QStringLiteral("UPDATE movviagens SET idprocesso = zelvani_chave_provisoria() WHERE idprocesso = '%1'")}
        << false << chave << 0;
    QTest::newRow("its key emptied")
        << QStringList{QStringLiteral("UPDATE movviagens SET idprocesso = NULL WHERE idprocesso = '%1'")} << false << chave
        << 0;
    // The same change by another road, to show that the refusal does not depend on the statement
    // being an UPDATE.
    QTest::newRow("renamed by MERGE")
        << QStringList{QStringLiteral("MERGE INTO movviagens v USING (SELECT '%1' AS p) s ON v.idprocesso = s.p "
                                      "WHEN MATCHED THEN UPDATE SET idprocesso = 'X' || right(s.p, 9)")}
        << false << chave << 0;
    // The right and the lock together let a header be deleted, as the last row shows, but not
    // renamed.
    QTest::newRow("renamed by one who may restore copies, the table held whole")
        << QStringList{inicio, inteira,
                       QStringLiteral("UPDATE movviagens SET idprocesso = 'X' || right(idprocesso, 9) WHERE idprocesso = '%1'")}
        << true << chave << 0;
    QTest::newRow("header deleted alone") << QStringList{cabecalho} << false << comLinhas << 0;
    // The DELETE goes through and the refusal comes at the COMMIT, the last statement of the list.
    QTest::newRow("header deleted alone, in a transaction")
        << QStringList{inicio, cabecalho, fim} << false << comLinhas << 0;
    // Brings the check forward to the DELETE itself. The list has no COMMIT because it is not
    // meant to get that far; the test rolls back.
    QTest::newRow("header deleted alone, checked at once")
        << QStringList{inicio, QStringLiteral("SET CONSTRAINTS ALL IMMEDIATE"), cabecalho} << false << comLinhas << 0;
    QTest::newRow("header deleted by a writable WITH")
        << QStringList{QStringLiteral("WITH e AS (DELETE FROM movviagens WHERE idprocesso = '%1' RETURNING 1) "
                                      "SELECT count(*) FROM e")}
        << false << comLinhas << 0;
    // Either kind of row left behind is enough for the refusal: here the centre rows, in the next
    // one the legs.
    QTest::newRow("header and legs deleted, centre rows left")
        << QStringList{inicio, cabecalho, pernas, fim} << false << comLinhas << 0;
    QTest::newRow("header and centre rows deleted, legs left")
        << QStringList{inicio, cabecalho, centros, fim} << false << comLinhas << 0;
    QTest::newRow("header deleted alone, the table held whole by one who may not restore copies")
        << QStringList{inicio, inteira, cabecalho, fim} << false << comLinhas << 0;
    // What the number holds at the commit counts.
    QTest::newRow("header deleted and written again in the savers' turn")
        << QStringList{inicio, cabecalho, QStringLiteral("SELECT zelvani_prende_numeracao('x')"),
                       QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro) VALUES ('%1', 'P1')"), fim}
        << false << QString() << 0;
    // The header goes first and its rows after it. That order works because the check waits for
    // the commit, when nothing of the trip is left.
    QTest::newRow("the whole trip deleted, as the program deletes it")
        << QStringList{inicio, cabecalho, pernas, centros, fim} << false << QString() << 2;
    // A restore of the headers from a copy without the trip: its rows stand, and no new trip
    // takes them in.
    QTest::newRow("header deleted by one who may restore copies, the table held whole")
        << QStringList{inicio, inteira, cabecalho, fim} << true << QString() << 1;
}

// The clerk's own client renames the highest trip or deletes its header alone: refused, nothing
// changed, so that the colleague's next trip takes a number no row holds (no second trip under
// one number, none of its rows purged by the save). The whole trip deleted, its number is the
// next one again.
void TstFluxosLoginSimples::viagemMaisAltaMantida()
{
    QFETCH(QStringList, instrucoes);
    QFETCH(bool, copias);
    QFETCH(QString, recusa);
    QFETCH(int, depois);
    RecordingPrompter prompter;
    const QString guardada = Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo());
    const auto numero = [](qint64 n) { return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')); };
    // The legs and centre rows of a trip with their own numregisto, so that rows replaced by equal
    // ones would show as different.
    const auto daViagem = [this](const QString &p) {
        return linhas(admin(), QStringLiteral("SELECT 'l', numregisto, itinerarioorigem, itinerariodestino FROM "
                                              "movviagens_linhas WHERE idprocesso = '%1' UNION ALL SELECT 'c', "
                                              "numregisto, centrocusto::text, valor::text FROM movviagens_ccustos "
                                              "WHERE idprocesso = '%1' ORDER BY 1, 2")
                                   .arg(p));
    };
    // Holds each header's numregisto beside its number, so a header deleted and written again
    // under the same number would be seen.
    const QString viagens = QStringLiteral("SELECT string_agg(idprocesso || ':' || numregisto, ',' ORDER BY numregisto) "
                                           "FROM movviagens");
    const QString antes = valor(admin(), viagens);
    const QStringList rows = daViagem(guardada);
    // Two legs and two centre rows, the whole of the sample trip. The checks on the colleague's
    // trip below use the same four.
    QCOMPARE(rows.size(), 4);
    // The right to restore copies, given as for the program: the application, the screen and its
    // button. It is taken away again after the clerk's statements.
    if (copias) {
        const QString ecra = ChaveEcra(QStringLiteral("frmSegurancas"),
                                       QStringLiteral("Seguranças e Reposição da Base de Dados"));
        for (const QString &chave : {ChaveAplicacao, ecra, ChaveBotao(ecra, QStringLiteral("cmdExecutar"))})
            executa(admin(), QStringLiteral("INSERT INTO acessos (utilizador, chave, chave1, value, campotmp) "
                                            "VALUES ('%1', '%2', '%2', 1, 1)")
                                 .arg(m_clerk, chave));
    }
    const QString cliente = QStringLiteral("cliente_viagem_alta");
    QString erro;
    {
        QSqlDatabase c = clienteDoClerk(cliente);
        QVERIFY2(c.open(), qPrintable(c.lastError().text()));
        QSqlQuery q(c);
        // No transaction is opened here, since a list that wants one brings its own BEGIN.
        for (const QString &sql : instrucoes) {
            if (!q.exec(QString(sql).replace(QStringLiteral("%1"), guardada))) {
                erro = q.lastError().databaseText();
                // Closes the transaction the refused statement may have left open. Outside one the
                // server only gives a warning, so it can be sent in both cases.
                q.exec(QStringLiteral("ROLLBACK"));
                break;
            }
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(cliente);
    executa(admin(), QStringLiteral("DELETE FROM acessos WHERE utilizador = '%1'").arg(m_clerk));
    if (recusa.isEmpty()) {
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
    } else {
        QVERIFY2(erro.contains(recusa), qPrintable(erro));
        QCOMPARE(valor(admin(), viagens), antes);
    }
    // In two of the three outcomes the legs and centre rows stand untouched, also when a restore
    // has taken the header away.
    QCOMPARE(daViagem(guardada), depois == 2 ? QStringList() : rows);

    const QString nova = Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo());
    // With 7 as the trip: deleted whole, its number is free and the new trip is 7 again. In the
    // other cases it is 8, also where only the header is gone, because the legs and centre rows
    // still hold 7.
    QCOMPARE(nova, depois == 2 ? guardada : numero(guardada.toLongLong() + 1));
    // Exactly its own four rows: under a number that still had rows there would be more.
    QCOMPARE(daViagem(nova).size(), 4);
    if (depois != 2)
        QCOMPARE(daViagem(guardada), rows);
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens WHERE idprocesso = '%1'").arg(nova)),
             QStringLiteral("1"));
    Viagens::EliminaViagem(db(), Opcao, nova, QStringLiteral("Rui Sá"));
    // Where the trip was deleted whole its number has passed to the new one, which is already
    // deleted, so there is nothing more to delete.
    if (depois != 2)
        Viagens::EliminaViagem(db(), Opcao, guardada, QStringLiteral("Rui Sá"));
    semRecusas(prompter);
}

void TstFluxosLoginSimples::cabecalhoEliminadoENovaNasDuasOrdens_data()
{
    QTest::addColumn<bool>("clienteAntes"); // the clerk's delete before the colleague's save, or once it has its number
    QTest::newRow("the clerk's delete first") << true;
    QTest::newRow("the colleague's number first") << false;
}

// The clerk's client deletes the highest trip's header alone while a colleague saves a new trip,
// in both orders: the colleague's trip takes the number after it, the clerk's commit is refused,
// and the trip stands with its legs and centre rows.
void TstFluxosLoginSimples::cabecalhoEliminadoENovaNasDuasOrdens()
{
    QFETCH(bool, clienteAntes);
    RecordingPrompter prompter;
    const QString guardada = Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo());
    const auto daViagem = [this](const QString &p) {
        return linhas(admin(), QStringLiteral("SELECT 'l', numregisto FROM movviagens_linhas WHERE idprocesso = '%1' "
                                              "UNION ALL SELECT 'c', numregisto FROM movviagens_ccustos "
                                              "WHERE idprocesso = '%1' ORDER BY 1, 2")
                                   .arg(p));
    };
    const QStringList rows = daViagem(guardada);
    const QString cliente = QStringLiteral("cliente_duas_ordens");
    // Filled by the two lambdas below, whichever order they run in, and checked once the clerk's
    // connection is gone.
    QString nova, erro;
    bool eliminado = false;
    {
        QSqlDatabase c = clienteDoClerk(cliente);
        QVERIFY2(c.open(), qPrintable(c.lastError().text()));
        QSqlQuery q(c);
        // Begins and deletes but does not commit. Both have to succeed, which shows that the
        // refusal comes at the commit and not at the DELETE.
        const auto apaga = [&] {
            eliminado = q.exec(QStringLiteral("BEGIN"))
                        && q.exec(QStringLiteral("DELETE FROM movviagens WHERE idprocesso = '%1'").arg(guardada));
        };
        // Keeps the message of the refused commit. If the commit went through, erro would stay
        // empty and the check after the block would fail.
        const auto confirma = [&] {
            if (!q.exec(QStringLiteral("COMMIT")))
                erro = q.lastError().databaseText();
        };
        // First order: the header is deleted but not committed while the colleague saves. The save
        // has to finish without waiting for the clerk, as his commit comes only after it on this
        // same thread.
        if (clienteAntes) {
            apaga();
            nova = Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo());
            confirma();
        } else {
            // Second order: the delete and its commit run from inside the save, when it reports
            // the Bloqueio step. The save's own transaction is still open at that moment.
            nova = Viagens::GravaViagemCompleta(db(), Opcao, m_login, Viagens::NovoRegisto, exemplo(),
                                                [&](Viagens::PassoGravacao p, const QString &) {
                                                    if (p == Viagens::PassoGravacao::Bloqueio) {
                                                        apaga();
                                                        confirma();
                                                    }
                                                });
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(cliente);
    QVERIFY(eliminado);
    QVERIFY2(erro.contains(QStringLiteral("só pode ser eliminada com as suas linhas")), qPrintable(erro));
    // The trip whose header was being deleted keeps its number in both orders: with 7 stored the
    // new trip is 8.
    QCOMPARE(nova, QStringLiteral("%1").arg(guardada.toLongLong() + 1, 10, 10, QLatin1Char('0')));
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movviagens WHERE idprocesso IN ('%1', '%2')")
                                .arg(guardada, nova)),
             QStringLiteral("2"));
    QCOMPARE(daViagem(guardada), rows);
    QCOMPARE(daViagem(nova).size(), rows.size());
    for (const QString &p : {guardada, nova})
        Viagens::EliminaViagem(db(), Opcao, p, QStringLiteral("Rui Sá"));
    semRecusas(prompter);
}

void TstFluxosLoginSimples::numeracaoRecusaODesmedido_data()
{
    // The first three columns are the JSON lists handed to the server function, the last one the
    // refusal expected. Their order here is not the order in which the function takes them.
    QTest::addColumn<QString>("centros");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("pernas");
    QTest::addColumn<QString>("mensagem");
    // Builds the text of a JSON list by repeating an element with its index in %1: "x%1" twice
    // gives [x0,x1].
    const auto repete = [](const QString &elemento, int n) {
        QStringList r;
        for (int i = 0; i < n; ++i)
            r << elemento.arg(i);
        return u'[' + r.join(u',') + u']';
    };
    // The table has the 2 cost centres of initTestCase, so a trip cannot have 100000 centre rows.
    // The refusal quotes both numbers.
    QTest::newRow("more centre rows than cost centres")
        << repete(QStringLiteral("[\"C%1\", \"2024\", \"03\", \"1\", \"1\"]"), 100000) << QStringLiteral("[]")
        << QStringLiteral("[]")
        << QStringLiteral("A viagem traz 100000 linhas de centros de custo, mais do que os 2 centros de custo da tabela.");
    // The test writes a single row, the header, before the call, and that is the 1 the refusal
    // sets against the 1000 lines.
    QTest::newRow("more log lines than rows written")
        << QStringLiteral("[]") << repete(QStringLiteral("[\"Adicionou\", \"Processo: x%1\"]"), 1000)
        << QStringLiteral("[]")
        << QStringLiteral("A gravação da viagem trouxe 1000 linhas para o histórico, mais do que os 1 registos que escreveu.");
    const QString montante = QStringLiteral("A gravação da viagem trouxe um peso ou um valor de centro de custo que não é "
                                            "um montante.");
    // NaN is a value that PostgreSQL's numeric accepts, so reading the text as a number is not
    // enough to refuse it. The same message is expected for infinity and for 1e20, which is a
    // number but too large for the column.
    QTest::newRow("NaN weight") << QStringLiteral("[[\"CC1\", \"2024\", \"03\", \"NaN\", \"1\"]]") << QStringLiteral("[]")
                                << QStringLiteral("[]") << montante;
    QTest::newRow("infinite amount") << QStringLiteral("[[\"CC1\", \"2024\", \"03\", \"1\", \"Infinity\"]]")
                                     << QStringLiteral("[]") << QStringLiteral("[]") << montante;
    QTest::newRow("amount past the column") << QStringLiteral("[[\"CC1\", \"2024\", \"03\", \"1\", \"1e20\"]]")
                                            << QStringLiteral("[]") << QStringLiteral("[]") << montante;
    const QString perna = QStringLiteral("A gravação da viagem trouxe uma linha de itinerário que não é uma linha de "
                                         "itinerário.");
    // Eight values of a leg, all good. The ninth is what the two rows try: left out in one, and a
    // word in place of a number in the other.
    const QString pernaBoa = QStringLiteral("\"#x\", \"2024-03-01\", \"09:00\", \"LIS\", \"OPO\", \"\", \"\", \"\"");
    QTest::newRow("a leg short of a column")
        << QStringLiteral("[]") << QStringLiteral("[]") << QStringLiteral("[[") + pernaBoa + QStringLiteral("]]") << perna;
    QTest::newRow("a waiting list that is no number")
        << QStringLiteral("[]") << QStringLiteral("[]") << QStringLiteral("[[") + pernaBoa + QStringLiteral(", \"sim\"]]")
        << perna;
}

// The clerk's own call of the numbering with lists no trip holds: refused before the savers'
// turn, so nobody waits for it.
void TstFluxosLoginSimples::numeracaoRecusaODesmedido()
{
    QFETCH(QString, centros);
    QFETCH(QString, log);
    QFETCH(QString, pernas);
    QFETCH(QString, mensagem);
    const QString cliente = QStringLiteral("cliente_desmedido");
    {
        QSqlDatabase c = clienteDoClerk(cliente);
        QVERIFY2(c.open(), qPrintable(c.lastError().text()));
        QSqlQuery q(c);
        QVERIFY(c.transaction());
        // The header goes in under a key drawn by the server, as a new trip's does. It is never
        // committed under it: the test ends with a rollback.
        QVERIFY2(q.exec(QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro) "
                                       "VALUES (zelvani_chave_provisoria(), 'P1')")),
                 qPrintable(q.lastError().text()));
        q.prepare(QStringLiteral("SELECT * FROM zelvani_numera_viagem('x', 'x', 'x', 'x', CAST(? AS json), "
                                 "CAST(? AS json), CAST(? AS json))"));
        // Bound by position, in the order of the call: history lines, centre rows, legs. The data
        // columns have the first two the other way round, so a swap here would set off the wrong
        // refusal.
        q.addBindValue(log);
        q.addBindValue(centros);
        q.addBindValue(pernas);
        QVERIFY(!q.exec());
        // The exact reason has to be found in the server's text; that the call failed is not
        // enough, as a badly formed list would fail too.
        QVERIFY2(q.lastError().databaseText().contains(mensagem), qPrintable(q.lastError().databaseText()));
        // The turn was never taken.
        QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' "
                                               "AND database = (SELECT oid FROM pg_database WHERE datname = "
                                               "current_database()) AND classid = %1 AND objid = %2")
                                    .arg(Esquema::ChaveBloqueio)
                                    .arg(Esquema::BloqueioViagens)),
                 QStringLiteral("0"));
        c.rollback();
        c.close();
    }
    QSqlDatabase::removeDatabase(cliente);
}

// A budget saved new, saved again, copied into other months and deleted, all in 2030, a year the
// trips of the other tests do not touch.
void TstFluxosLoginSimples::orcamento()
{
    RecordingPrompter prompter;
    OrcamentoRegisto r;
    r.CentroCusto = QStringLiteral("CC2");
    r.Ano = QStringLiteral("2030");
    r.Mes = QStringLiteral("01");
    r.Orcamento = m("1000");
    // Grava tells by its answer what it did: the first save of this centre, year and month adds
    // the row, the second finds it and changes it.
    QCOMPARE(Orcamentos::Grava(db(), QStringLiteral("Orçamentos"), r), QStringLiteral("Adicionou"));
    r.Orcamento = m("1200");
    QCOMPARE(Orcamentos::Grava(db(), QStringLiteral("Orçamentos"), r), QStringLiteral("Alterou"));
    // Both centres' latest rows into February and March.
    QCOMPARE(Orcamentos::CopiaRegistos(db(), QStringLiteral("2030"), {QStringLiteral("02"), QStringLiteral("03")}), 4);
    // Five rows: January's CC2 and the four copies, two centres into two months. CC1 has no row in
    // 2030 before the copy; its latest is the one of March 2024.
    const QStringList numeros = linhas(admin(), QStringLiteral("SELECT numregisto || '|' || centrocusto || '|' || mes "
                                                               "FROM movcentrocustosorc WHERE ano = '2030' ORDER BY mes"));
    QCOMPARE(numeros.size(), 5);
    for (const QString &l : numeros) {
        // The three parts come in the order of the query: row number, cost centre, month. Cost
        // centre and month also make up the description passed to Elimina.
        const QStringList n = l.split(u'|');
        QVERIFY(Orcamentos::Elimina(db(), QStringLiteral("Orçamentos"), n.at(0).toLongLong(), n.at(1),
                                    QStringLiteral("2030"), n.at(2),
                                    Orcamentos::Descricao(n.at(1), QStringLiteral("2030"), n.at(2))));
    }
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM movcentrocustosorc WHERE ano = '2030'")),
             QStringLiteral("0"));
    semRecusas(prompter);
}

void TstFluxosLoginSimples::documentosDefinicoesEErros()
{
    RecordingPrompter prompter;
    // A folder of its own for the file to be stored, removed with its contents when the test ends.
    QTemporaryDir pasta;
    QFile f(pasta.filePath(QStringLiteral("bilhete.pdf")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 bilhete");
    f.close();
    HistoricoDocumentos::Gravacao g;
    g.opcao = QStringLiteral("Histórico de Documentos");
    g.idProcesso = QStringLiteral("Viagem_0000000009");
    g.data = QStringLiteral("2030-01-02");
    g.assunto = QStringLiteral("Bilhete");
    // One new file: its path, date and time. The file is closed before this, so its contents are
    // on disk when Grava runs.
    g.novos = {{f.fileName(), QStringLiteral("2030-01-02"), QStringLiteral("10:00")}};
    HistoricoDocumentos::Grava(g);
    const QList<HistoricoDocumentos::Entrada> entradas = HistoricoDocumentos::LeEntradas(g.idProcesso);
    QCOMPARE(entradas.size(), 1);
    // The entry is deleted by its row number, process and sub-process as read back, since the test
    // does not choose the number itself.
    HistoricoDocumentos::EliminaEntrada(entradas[0].NumRegisto, g.idProcesso, entradas[0].SubProcesso);
    // Two tables are counted, the entries and the stored contents. A deletion that left the
    // contents behind would give 0|1.
    QCOMPARE(valor(admin(), QStringLiteral("SELECT (SELECT count(*) FROM movdocumentos) || '|' || "
                                           "(SELECT count(*) FROM movdocumentosbin)")),
             QStringLiteral("0|0"));

    // His own settings, written and written again.
    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(m_login, QStringLiteral("frmMovCartoes"), QStringLiteral("Facturado"), true));
    // The second write of the same setting has to change the row and not add another, so the count
    // below stays at 1.
    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(m_login, QStringLiteral("frmMovCartoes"), QStringLiteral("Facturado"), false));
    QCOMPARE(valor(admin(), QStringLiteral("SELECT count(*) FROM utilconfig_div WHERE utilizador = '%1'").arg(m_login)),
             QStringLiteral("1"));
    Grava_LogGeral(Ligacao::geral(), QStringLiteral("Menu do Zelvani"), QStringLiteral("Entrou"), QStringLiteral("Zelvani"));
    // Called before the error that is reported on purpose below, so that only what came from the
    // ordinary work is checked.
    semRecusas(prompter);

    // An error the program reports is kept in the error table, in his name.
    PesquisaTabelas::partilhado().Erros(5, QStringLiteral("Falha de ensaio"), QStringLiteral("Ensaio"),
                                        QStringLiteral("Ensaio"));
    // The column utilizador has to hold the login itself, though he has no right to change that
    // table's rows, as the next test shows.
    QCOMPARE(valor(admin(), QStringLiteral("SELECT utilizador FROM tabanomalias WHERE anomalia LIKE '%Falha de ensaio%'")),
             m_login);
}

// One statement for each table that has to refuse him. They have no WHERE, so they would touch
// every row if they were let through; the refusal has to come before any row is reached.
void TstFluxosLoginSimples::partilhadasSoParaLer_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("carimbo da versão") << "UPDATE actualiza SET versao = '999999999999'";
    QTest::newRow("numeração") << "DELETE FROM locker";
    QTest::newRow("cópias") << "UPDATE logsegurancas SET sucesso = 0";
    QTest::newRow("anomalias") << "UPDATE tabanomalias SET anomalia = ''";
}

// The tables whose rows every login shares, or that only grow, take no change from him; he
// reads them all.
void TstFluxosLoginSimples::partilhadasSoParaLer()
{
    QFETCH(QString, sql);
    QSqlQuery q(db());
    // Runs outside a transaction, so the refused statement does not stop the reads that follow on
    // the same query.
    QVERIFY(!q.exec(sql));
    // 42501 is the code for insufficient privilege. A table that does not exist or a refusal by a
    // trigger would fail too, but with another code.
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("42501"));
    // The list of tables is the program's own table of verbs, so a table added there is read here
    // without any change to the test.
    for (const VerbosTabela &v : Esquema::verbos())
        QVERIFY2(q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(v.tabela)), qPrintable(q.lastError().text()));
}

// The class with Q_OBJECT is declared in this .cpp, so the .moc include that follows has to stay:
// without it the meta-object code of the class would be missing when linking.
ZELVANI_TEST_MAIN(TstFluxosLoginSimples)
#include "tst_fluxos_login_simples.moc"
