// A clerk's open transaction holding what a writer needs (a table he locked by hand, a row he
// changed, one of the program's locks, a row under the number the next trip takes) stops every
// writer of trips, cards and budgets for no longer than the workstation's bound: each gives up in
// Portuguese naming the clerk and his workstation, and writes nothing. The program's sessions run
// with their 15 s statement time limit: the server's English never comes first. A clerk who,
// holding a budget row, asks inside a savepoint for what the writer holds while it waits for his
// row makes a deadlock: the writer the server ends names him and his workstation. The savers'
// turn comes after the budget rows: a new trip or a delete waiting for his row does not hold it.
#include "support/main_teste.h"

#include "app/apoio_base_empresa.h"
#include "apoio_viagens.h"

#include "app/segurancas_configura_dados.h"
#include "movements/cartoes_dados.h"
#include "movements/importa_viagens_dados.h"
#include "movements/orcamentos_dados.h"
#include "movements/viagens_ecra_dados.h"
#include "movements/viagens_gravacao.h"
#include "services/bloqueios.h"
#include "util/ligacao_pq.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <thread>

using namespace apoio_viagens;

namespace {

const QString PostoClerk = QStringLiteral("POSTO-RUI");
// The clerk as a refusal names him: the address the server saw (TCP), his program's name beside it.
const QString NoPostoClerk = QStringLiteral(" (no posto 127.0.0.1, que se identifica como POSTO-RUI)");
const QString Guardada = QStringLiteral("0000000001");
const QString Seguinte = QStringLiteral("0000000002");

enum class Escritor { NovaInteira, NovaUmaAUma, Guardada, Elimina, Importa, Cartao, Orcamento, OrcamentoElimina, OrcamentoCopia, Agenda };

const QString Gravacao = QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado");
const QString Eliminacao = QStringLiteral("A eliminação esperou demasiado e nada foi eliminado: o registo está bloqueado");
const QString Copia = QStringLiteral("A cópia esperou demasiado e nada foi copiado: os orçamentos estão bloqueados");
const QString OrcamentosBloqueados = QStringLiteral("A gravação esperou demasiado e nada foi gravado: os orçamentos estão bloqueados");

// What a writer may touch, as text: equal before and after means nothing was written.
const char *const Tabelas[] = {"movviagens", "movviagens_linhas", "movviagens_ccustos", "movcentrocustosorc",
                               "movdocumentos", "movcartoes", "loggeral", "locker", "segurancasconfigura"};

ViagemDados viagem(const QString &centro, const char *valor)
{
    ViagemDados d = exemplo();
    d.centros = {{centro, m("100"), m(valor)}};
    return d;
}

} // namespace

Q_DECLARE_METATYPE(Escritor)

class TstEsperasEscritores : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void desisteNomeandoQuemRetem_data();
    void desisteNomeandoQuemRetem();
    void impasseNomeiaOColega_data();
    void impasseNomeiaOColega();

private:
    static QSqlDatabase geral() { return QSqlDatabase::database(LigacaoGeral, false); }
    QSqlDatabase pelaRede(const QString &nome, const QString &login) const;
    QString estado() const;
    // "" when the write went through, else what the user reads.
    static QString escreve(Escritor escritor);

    std::unique_ptr<apoio::BaseEmpresa> m_base;
    QString m_clerk, m_chefe;
    QStringList m_ligacoes;
    const QString m_senha = QStringLiteral("Senha-Esperas1");
};

QSqlDatabase TstEsperasEscritores::pelaRede(const QString &nome, const QString &login) const
{
    QSqlDatabase c = m_base->pelaRede(nome, login, m_senha);
    if (!c.open())
        qWarning("%s", qPrintable(c.lastError().text()));
    return c;
}

QString TstEsperasEscritores::estado() const
{
    QStringList r;
    for (const char *t : Tabelas)
        r << valor(geral(), QStringLiteral("SELECT md5(coalesce(string_agg(t::text, '|' ORDER BY t::text), '')) FROM %1 t")
                                .arg(QLatin1String(t)));
    return r.join(u',');
}

QString TstEsperasEscritores::escreve(Escritor escritor)
{
    const QSqlDatabase db = geral();
    try {
        switch (escritor) {
        case Escritor::NovaInteira:
            Viagens::GravaViagemCompleta(db, Opcao, QStringLiteral("chefe"), Viagens::NovoRegisto,
                                         viagem(QStringLiteral("CC1"), "50"));
            break;
        case Escritor::NovaUmaAUma:
            // A code the server alone compares: written one row at a time.
            Viagens::GravaViagemCompleta(db, Opcao, QStringLiteral("chefe"), Viagens::NovoRegisto,
                                         viagem(QStringLiteral("CÇ1"), "50"));
            break;
        case Escritor::Guardada:
            Viagens::GravaViagemCompleta(db, Opcao, QStringLiteral("chefe"), Guardada,
                                         viagem(QStringLiteral("CC1"), "70"));
            break;
        case Escritor::Elimina:
            Viagens::EliminaViagem(db, Opcao, Guardada, QStringLiteral("Rui Sá"));
            break;
        case Escritor::Importa:
            ImportaViagens::grava(db, QStringLiteral("chefe"), QStringLiteral("viagens.xlsx"),
                                  {viagem(QStringLiteral("CC1"), "50")});
            break;
        case Escritor::Cartao: {
            CartaoRegisto c;
            c.Cartao = QStringLiteral("C-77");
            c.CartaoValor = m("25");
            Cartoes::Grava(db, QStringLiteral("Cartões"), QString(), c);
            break;
        }
        case Escritor::Orcamento: {
            OrcamentoRegisto o;
            o.CentroCusto = QStringLiteral("CC1");
            o.Ano = QStringLiteral("2024");
            o.Mes = QStringLiteral("03");
            o.Orcamento = m("2000");
            Orcamentos::Grava(db, QStringLiteral("Orçamentos"), o, std::nullopt);
            break;
        }
        case Escritor::OrcamentoElimina:
            Orcamentos::Elimina(db, QStringLiteral("Orçamentos"),
                                valor(db, QStringLiteral("SELECT numregisto FROM movcentrocustosorc "
                                                         "WHERE centrocusto = 'CC2' AND ano = '2024' AND mes = '03'"))
                                    .toLongLong(),
                                QStringLiteral("CC2"), QStringLiteral("2024"), QStringLiteral("03"),
                                QStringLiteral("C.C.:CC2 Ano:2024 Mês:03"));
            break;
        case Escritor::OrcamentoCopia:
            Orcamentos::CopiaRegistos(db, QStringLiteral("2025"), {QStringLiteral("01")});
            break;
        case Escritor::Agenda: {
            SegurancasConfigura c;
            c.Hora = QStringLiteral("18:00");
            SegurancasConfiguraDados::gravar(db, c);
            break;
        }
        }
    } catch (const RuntimeError &e) {
        return e.info().description;
    }
    return QString();
}

void TstEsperasEscritores::initTestCase()
{
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("esperas_escritores"));
    // The workstation's own bound, as the program runs.
    Bloqueios::defineLimite(Bloqueios::LimiteNormal);
    const qint64 pid = QCoreApplication::applicationPid();
    m_clerk = QStringLiteral("ee%1_clerk").arg(pid);
    m_chefe = QStringLiteral("ee%1_chefe").arg(pid);
    for (const QString &login : {m_clerk, m_chefe}) {
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
        m_base->criaLogin(login, m_senha);
    }
    // Of a deadlock, the server ends the session whose wait reaches its deadlock_timeout first
    // and checks each wait once: the writer's, a while after it began waiting, so that a loaded
    // machine's clerk has asked by then; never the clerk's, within the writer's bound.
    apoio::BaseEmpresa::administra(QStringLiteral("ALTER ROLE %1 SET deadlock_timeout = '4s'").arg(m_chefe));
    apoio::BaseEmpresa::administra(QStringLiteral("ALTER ROLE %1 SET deadlock_timeout = '60s'").arg(m_clerk));
    {
        QSqlDatabase su = TestCluster::get().superuserConnection(QStringLiteral("semente"), m_base->nome());
        QVERIFY2(su.open(), qPrintable(su.lastError().text()));
        executa(su, QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('P1', 'Rui Sá')"));
        executa(su, QStringLiteral("INSERT INTO tabmotivosviagem (motivoviagem, designacao) VALUES ('REU', 'Reunião')"));
        executa(su, QStringLiteral("INSERT INTO tabcentrocustos (centrocusto, designacao) "
                                   "VALUES ('CC1', 'Comercial'), ('CC2', 'Produção')"));
        executa(su, QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) VALUES "
                                   "('CC1', '2024', '03', 1000, 0), ('CC2', '2024', '03', 1000, 0)"));
        executa(su, QStringLiteral("INSERT INTO segurancasconfigura (entrada_saida, utilizadores, dia_semana, hora, "
                                   "segunda, terca, quarta, quinta, sexta, sabado, domingo) "
                                   "VALUES (0, '', 0, '', 0, 0, 0, 0, 0, 0, 0)"));
        // A document of the trip to come, not yet taken in by its save.
        executa(su, QStringLiteral("INSERT INTO movdocumentos (idprocesso, subprocesso, assunto, gravado) "
                                   "VALUES ('Viagem_%1', '1', 'Bilhete', 'N')")
                        .arg(Seguinte));
        su.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("semente"));

    // The writer: a program login over the network, as a workstation connects, with the
    // program sessions' statement time limit.
    QSqlDatabase db = pelaRede(LigacaoGeral, m_chefe);
    QVERIFY(db.isOpen());
    executa(db, QStringLiteral("SET statement_timeout = '15s'"));
    EstadoLogin &l = EstadoLogin::actual();
    l.UtilizadorActual = m_chefe;
    l.NomeMaquina = QStringLiteral("posto1");
    QCOMPARE(Viagens::GravaViagemCompleta(db, Opcao, m_chefe, Viagens::NovoRegisto, exemplo()), Guardada);
}

void TstEsperasEscritores::cleanupTestCase()
{
    geral().close();
    QSqlDatabase::removeDatabase(LigacaoGeral);
    m_base.reset();
    for (const QString &login : {m_clerk, m_chefe})
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
}

void TstEsperasEscritores::cleanup()
{
    for (const QString &nome : std::as_const(m_ligacoes)) {
        QSqlDatabase::database(nome, false).close();
        QSqlDatabase::removeDatabase(nome);
    }
    m_ligacoes.clear();
}

void TstEsperasEscritores::desisteNomeandoQuemRetem_data()
{
    QTest::addColumn<Escritor>("escritor");
    QTest::addColumn<QString>("sql"); // what the clerk holds
    QTest::addColumn<QString>("inicio");

    const auto tabela = [](const char *t) { return QStringLiteral("LOCK TABLE %1 IN SHARE MODE").arg(QLatin1String(t)); };
    const QString orcamento = QStringLiteral("SELECT 1 FROM movcentrocustosorc WHERE centrocusto = 'CC1' AND ano = '2024' "
                                             "AND mes = '03' FOR UPDATE");
    const QString centros =
        QStringLiteral("SELECT 1 FROM movviagens_ccustos WHERE idprocesso = '%1' FOR UPDATE").arg(Guardada);
    // Only the numbering gives a number, in its turn: the header written under it is held with the turn.
    const QString cabecalho = QStringLiteral("SELECT zelvani_proximo_processo(); "
                                             "INSERT INTO movviagens (idprocesso) VALUES ('%1')").arg(Seguinte);
    const QString documento =
        QStringLiteral("UPDATE movdocumentos SET assunto = assunto WHERE idprocesso = 'Viagem_%1'").arg(Seguinte);
    const auto bloqueio = [](int n) { return QStringLiteral("SELECT zelvani_bloqueia(%1)").arg(n); };
    const QString vez = QStringLiteral("SELECT zelvani_prende_numeracao('Gravando Viagem (clerk)')");

    // A table locked by hand, against the writers that write it.
    QTest::newRow("new trip whole, MovViagens") << Escritor::NovaInteira << tabela("movviagens") << Gravacao;
    QTest::newRow("new trip whole, MovViagens_Linhas") << Escritor::NovaInteira << tabela("movviagens_linhas") << Gravacao;
    QTest::newRow("new trip whole, MovViagens_CCustos") << Escritor::NovaInteira << tabela("movviagens_ccustos") << Gravacao;
    QTest::newRow("new trip whole, MovCentroCustosOrc") << Escritor::NovaInteira << tabela("movcentrocustosorc") << Gravacao;
    QTest::newRow("new trip whole, MovDocumentos") << Escritor::NovaInteira << tabela("movdocumentos") << Gravacao;
    QTest::newRow("new trip row by row, MovViagens") << Escritor::NovaUmaAUma << tabela("movviagens") << Gravacao;
    QTest::newRow("stored trip, MovViagens_CCustos") << Escritor::Guardada << tabela("movviagens_ccustos") << Gravacao;
    QTest::newRow("stored trip, MovDocumentos") << Escritor::Guardada << tabela("movdocumentos") << Gravacao;
    QTest::newRow("delete, MovViagens") << Escritor::Elimina << tabela("movviagens") << Eliminacao;
    QTest::newRow("delete, MovViagens_CCustos") << Escritor::Elimina << tabela("movviagens_ccustos") << Eliminacao;
    QTest::newRow("delete, MovCentroCustosOrc") << Escritor::Elimina << tabela("movcentrocustosorc") << Eliminacao;
    QTest::newRow("delete, MovDocumentos") << Escritor::Elimina << tabela("movdocumentos") << Eliminacao;
    QTest::newRow("import, MovViagens") << Escritor::Importa << tabela("movviagens") << Gravacao;
    QTest::newRow("import, MovViagens_CCustos") << Escritor::Importa << tabela("movviagens_ccustos") << Gravacao;
    QTest::newRow("new card, MovCartoes") << Escritor::Cartao << tabela("movcartoes") << Gravacao;
    QTest::newRow("new card, MovDocumentos") << Escritor::Cartao << tabela("movdocumentos") << Gravacao;
    QTest::newRow("budget, MovCentroCustosOrc") << Escritor::Orcamento << tabela("movcentrocustosorc") << Gravacao;
    QTest::newRow("year copy, MovCentroCustosOrc") << Escritor::OrcamentoCopia << tabela("movcentrocustosorc") << Copia;
    QTest::newRow("copies' schedule, its row")
        << Escritor::Agenda << QStringLiteral("SELECT 1 FROM segurancasconfigura FOR UPDATE") << Gravacao;

    // A row changed and not committed.
    QTest::newRow("new trip whole, budget row") << Escritor::NovaInteira << orcamento << Gravacao;
    QTest::newRow("delete, budget row") << Escritor::Elimina << orcamento << Eliminacao;
    QTest::newRow("import, budget row") << Escritor::Importa << orcamento << Gravacao;
    QTest::newRow("budget, budget row") << Escritor::Orcamento << orcamento << Gravacao;
    QTest::newRow("budget delete, budget row")
        << Escritor::OrcamentoElimina
        << QStringLiteral("SELECT 1 FROM movcentrocustosorc WHERE centrocusto = 'CC2' AND ano = '2024' AND mes = '03' "
                          "FOR UPDATE")
        << Eliminacao;
    QTest::newRow("stored trip, centre rows") << Escritor::Guardada << centros << Gravacao;
    QTest::newRow("delete, centre rows") << Escritor::Elimina << centros << Eliminacao;

    // The program's own locks, held by another program session.
    QTest::newRow("new trip whole, budget lock 2") << Escritor::NovaInteira << bloqueio(2) << Gravacao;
    QTest::newRow("delete, budget lock 2") << Escritor::Elimina << bloqueio(2) << Eliminacao;
    QTest::newRow("budget, budget lock 2") << Escritor::Orcamento << bloqueio(2) << OrcamentosBloqueados;
    QTest::newRow("new trip whole, turn 7") << Escritor::NovaInteira << vez << Gravacao;
    QTest::newRow("stored trip, turn 7") << Escritor::Guardada << vez << Gravacao;
    QTest::newRow("new trip whole, centre rows' lock 8") << Escritor::NovaInteira << bloqueio(8) << Gravacao;
    QTest::newRow("new trip row by row, centre rows' lock 8") << Escritor::NovaUmaAUma << bloqueio(8) << Gravacao;
    QTest::newRow("stored trip, centre rows' lock 8") << Escritor::Guardada << bloqueio(8) << Gravacao;
    QTest::newRow("delete, centre rows' lock 8") << Escritor::Elimina << bloqueio(8) << Eliminacao;
    QTest::newRow("import, centre rows' lock 8") << Escritor::Importa << bloqueio(8) << Gravacao;
    QTest::newRow("import, numbering lock 9") << Escritor::Importa << bloqueio(9) << Gravacao;

    // Rows under the number the next trip takes.
    QTest::newRow("new trip whole, header under the next number") << Escritor::NovaInteira << cabecalho << Gravacao;
    QTest::newRow("new trip row by row, header under the next number") << Escritor::NovaUmaAUma << cabecalho << Gravacao;
    QTest::newRow("import, header under the next number") << Escritor::Importa << cabecalho << Gravacao;
    QTest::newRow("new trip whole, document under the next number") << Escritor::NovaInteira << documento << Gravacao;
    QTest::newRow("new trip row by row, document under the next number") << Escritor::NovaUmaAUma << documento << Gravacao;
}

// Within about the bound (a generous ceiling for a loaded machine: not a speed), the holder named
// with his workstation, and nothing of the write in the database.
void TstEsperasEscritores::desisteNomeandoQuemRetem()
{
    QFETCH(Escritor, escritor);
    QFETCH(QString, sql);
    QFETCH(QString, inicio);
    const QString antes = estado();

    m_ligacoes << QStringLiteral("titular");
    QSqlDatabase clerk = pelaRede(m_ligacoes.last(), m_clerk);
    QVERIFY(clerk.isOpen());
    executa(clerk, QStringLiteral("SELECT zelvani_logins.presenca_entra('%1', '%2')").arg(m_clerk, PostoClerk));
    QVERIFY(clerk.transaction());
    QSqlQuery q(clerk);
    // The clerk's own statements keep no order of the program's locks (a header after the turn).
    QVERIFY(q.exec(QStringLiteral("SET LOCAL zelvani.verifica_ordem_bloqueios = off")));
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));

    QElapsedTimer relogio;
    relogio.start();
    const QString aviso = escreve(escritor);
    const qint64 ms = relogio.elapsed();
    QVERIFY(clerk.rollback());
    qInfo("gave up after %lld ms", ms);

    QCOMPARE(aviso, inicio + QStringLiteral(" pelo utilizador %1%2. Tente novamente.").arg(m_clerk, NoPostoClerk));
    QVERIFY2(ms < 30'000, qPrintable(QString::number(ms)));
    QCOMPARE(estado(), antes);
    // However the wait ended (its bound, the watcher's cancel), the session keeps no place in the
    // new trips' queue: no colleague would save again.
    QCOMPARE(valor(geral(), QStringLiteral("SELECT count(*) FROM pg_locks WHERE pid = pg_backend_pid() "
                                           "AND locktype = 'advisory' AND classid = 23126 AND objid = 10")),
             QStringLiteral("0"));
}

void TstEsperasEscritores::impasseNomeiaOColega_data()
{
    QTest::addColumn<Escritor>("escritor");
    QTest::addColumn<QString>("pedido"); // what the clerk asks for, holding the budget row
    QTest::addColumn<QString>("desiste"); // "" when the server must end the writer
    const QString vez = QStringLiteral("SELECT zelvani_prende_numeracao('Gravando Viagem (clerk)')");
    const QString orcamento = QStringLiteral("SELECT zelvani_bloqueia(2)");
    QTest::newRow("delete, the budget lock") << Escritor::Elimina << orcamento << QString();
    QTest::newRow("import, the savers' turn") << Escritor::Importa << vez << QString();
    QTest::newRow("budget save, the budget lock") << Escritor::Orcamento << orcamento << QString();
    // The budget rows come before the turn: a writer waiting for one holds no turn to ask for.
    QTest::newRow("new trip whole, the savers' turn") << Escritor::NovaInteira << vez << Gravacao;
    QTest::newRow("delete, the savers' turn") << Escritor::Elimina << vez << Eliminacao;
}

// The clerk holds the month's budget row; once the writer waits for it, he asks inside a
// savepoint for what the writer may hold. Where it holds it, the server ends the writer (the
// first to wait): it names the clerk and his workstation in Portuguese; where it does not, the
// clerk gets it and the writer gives up at its bound naming him. Nothing of it is written.
void TstEsperasEscritores::impasseNomeiaOColega()
{
    QFETCH(Escritor, escritor);
    QFETCH(QString, pedido);
    QFETCH(QString, desiste);
    const QString antes = estado();

    m_ligacoes << QStringLiteral("titular");
    QSqlDatabase clerk = pelaRede(m_ligacoes.last(), m_clerk);
    QVERIFY(clerk.isOpen());
    executa(clerk, QStringLiteral("SELECT zelvani_logins.presenca_entra('%1', '%2')").arg(m_clerk, PostoClerk));
    QVERIFY(clerk.transaction());
    executa(clerk, QStringLiteral("SELECT 1 FROM movcentrocustosorc WHERE centrocusto = 'CC1' AND ano = '2024' "
                                  "AND mes = '03' FOR UPDATE"));

    // The clerk's side, on a thread of its own over his connection (unused here meanwhile).
    pg_conn *c = ligacaoPq(clerk);
    std::string respostaClerk;
    std::thread lado([&] {
        // The locks, not the activity view: a program login sees no other login's waits there.
        const std::string quemEspera = "SELECT count(*) FROM pg_locks WHERE NOT granted AND pid <> pg_backend_pid() "
                                       "AND pid IN (SELECT pid FROM pg_stat_activity WHERE datname = current_database())";
        for (int i = 0; i < 4000; ++i) {
            PGresult *r = PQexec(c, quemEspera.c_str());
            const bool esperando = PQresultStatus(r) == PGRES_TUPLES_OK && std::string(PQgetvalue(r, 0, 0)) != "0";
            PQclear(r);
            if (esperando)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        PGresult *r = PQexec(c, ("SAVEPOINT s; " + pedido.toStdString()).c_str());
        respostaClerk = PQresStatus(PQresultStatus(r));
        PQclear(r);
    });
    const QString aviso = escreve(escritor);
    lado.join();
    QVERIFY(clerk.rollback());

    QCOMPARE(respostaClerk, std::string("PGRES_TUPLES_OK"));
    QCOMPARE(aviso, desiste.isEmpty()
                        ? QStringLiteral("A operação e a do utilizador %1%2 esperavam uma pela outra, e o servidor "
                                         "anulou-a: nada foi alterado. Tente novamente.")
                              .arg(m_clerk, NoPostoClerk)
                        : desiste + QStringLiteral(" pelo utilizador %1%2. Tente novamente.").arg(m_clerk, NoPostoClerk));
    QCOMPARE(estado(), antes);
}

ZELVANI_TEST_MAIN(TstEsperasEscritores)
#include "tst_esperas_escritores.moc"
