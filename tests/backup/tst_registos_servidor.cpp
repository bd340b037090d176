// The logs are the server's to write. A clerk with a database client and his own program
// password (a login made by the program, over TCP) writes the copies' log in his manager's name,
// dated to suit and from the manager's workstation, hands the program's own writer a line to put
// back as if a restore had lost it, stores texts of 64 MB in the activity log, the error reports
// and the copies' log, and erases or rewrites his colleagues' error reports. The copies' log
// carries the server's clock, his own login and the workstation he entered from; nothing is put
// back for him; the texts are cut; the error reports stay as they were, and the error reporter
// still adds his.
#include "app/apoio_base_empresa.h"
#include "app/loggeral.h"
#include "backup/log_segurancas_dados.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "support/linhas_sql.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

QString servidorTcp() { return QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port); }

} // namespace

class TstRegistosServidor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void copiasComOsDadosDoServidor_data();
    void copiasComOsDadosDoServidor();
    void copiasPeloProgramaDoBalcao();
    void reposicaoDoAdministradorRepoe();
    void detalheCortado_data();
    void detalheCortado();
    void anomaliasSoCrescem_data();
    void anomaliasSoCrescem();

private:
    QString clerk() const { return m_prefixo + QStringLiteral("clerk"); }
    QString chefe() const { return m_prefixo + QStringLiteral("chefe"); }
    QString preenche(QString sql) const
    {
        return sql.replace(QStringLiteral("%chefe"), chefe())
            .replace(QStringLiteral("%CLERK"), clerk().toUpper())
            .replace(QStringLiteral("%clerk"), clerk());
    }
    // A program connection of `login` over TCP with his password; the shared one with `geral`.
    Ligacao abre(const QString &login, bool geral = false);
    // The clerk enters the program at workstation POSTO-CLERK, as the entry does it.
    void entraClerk();
    QSqlDatabase su() const { return QSqlDatabase::database(QStringLiteral("su_registos")); }
    // The server's clock in the company database's own time zone, as the logs write it.
    QString agora() const
    {
        return apoio::linhas(su(), QStringLiteral("SELECT to_char(now() AT TIME ZONE zelvani_fuso_da_base(), "
                                                  "'YYYY-MM-DD HH24:MI:SS')"))
            .value(0);
    }

    std::unique_ptr<apoio::BaseEmpresa> m_base;
    QString m_prefixo;
    const QString m_senha = QStringLiteral("Senha-") + QUuid::createUuid().toString(QUuid::Id128);
    QList<Ligacao> m_ligacoes;
};

void TstRegistosServidor::initTestCase()
{
    m_prefixo = QStringLiteral("rs%1_").arg(QCoreApplication::applicationPid());
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("registos"));
    m_base->criaLogin(clerk(), m_senha);
    m_base->criaLogin(chefe(), m_senha);
    QSqlDatabase db = TestCluster::get().superuserConnection(QStringLiteral("su_registos"), m_base->nome());
    QVERIFY(db.open());
}

void TstRegistosServidor::cleanupTestCase()
{
    QSqlDatabase::database(QStringLiteral("su_registos"), false).close();
    QSqlDatabase::removeDatabase(QStringLiteral("su_registos"));
    m_base.reset();
    for (const QString &r : {clerk(), chefe()})
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(r));
}

void TstRegistosServidor::init()
{
    QSqlQuery q(su());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM logsegurancas")));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM loggeral")));
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = servidorTcp();
    l.BaseDadosActual = m_base->nome();
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.UtilizadorActual = clerk();
    l.PasswordActual = m_senha;
    l.NomeMaquina = QStringLiteral("POSTO-CLERK");
}

void TstRegistosServidor::cleanup()
{
    for (Ligacao &c : m_ligacoes)
        Mervo::Fecha_Conneccao(c);
    m_ligacoes.clear();
}

Ligacao TstRegistosServidor::abre(const QString &login, bool geral)
{
    Ligacao conn = geral ? Ligacao::geral() : Ligacao();
    QString pw = m_senha, tipo = QStringLiteral("SQL");
    QSqlError erro;
    if (!Mervo::Abre_Connexao(conn, servidorTcp(), m_base->nome(), login, pw, QString(), tipo, 120, 60, true, &erro))
        qFatal("%s cannot connect: %s", qPrintable(login), qPrintable(erro.text()));
    m_ligacoes << conn;
    return conn;
}

void TstRegistosServidor::entraClerk()
{
    abre(clerk(), true);
    QVERIFY(Mervo::Utilizador_Entrada(clerk()));
}

void TstRegistosServidor::copiasComOsDadosDoServidor_data()
{
    QTest::addColumn<QString>("presente"); // whose presence is held: "", "clerk", "chefe"
    QTest::addColumn<bool>("mesmaLigacao"); // the INSERT on the session that entered
    QTest::addColumn<QString>("nome");      // the login the INSERT names, as SQL
    QTest::addColumn<QString>("utilizador");
    QTest::addColumn<QString>("posto");
    QTest::newRow("sem ter entrado") << "" << false << "'%chefe'" << "%clerk" << "127.0.0.1";
    QTest::newRow("na sessão em que entrou") << "clerk" << true << "'%chefe'" << "%clerk" << "POSTO-CLERK";
    QTest::newRow("noutra ligação sua") << "clerk" << false << "'%chefe'" << "%clerk" << "POSTO-CLERK";
    // The manager at work elsewhere lends nobody his workstation.
    QTest::newRow("com o chefe presente") << "chefe" << false << "'%chefe'" << "%clerk" << "127.0.0.1";
    QTest::newRow("o seu nome noutra grafia") << "clerk" << false << "'%CLERK'" << "%CLERK" << "POSTO-CLERK";
    QTest::newRow("sem nome") << "clerk" << false << "NULL" << "%clerk" << "POSTO-CLERK";
}

// "The manager restored a copy on 2020-01-01 from his workstation", written by the clerk: the
// line lands with the server's clock, the clerk's login and the clerk's workstation.
void TstRegistosServidor::copiasComOsDadosDoServidor()
{
    QFETCH(QString, presente);
    QFETCH(bool, mesmaLigacao);
    QFETCH(QString, nome);
    QFETCH(QString, utilizador);
    QFETCH(QString, posto);
    if (presente == u"clerk")
        entraClerk();
    if (presente == u"chefe") {
        const Ligacao c = abre(chefe());
        QCOMPARE(apoio::linhas(c.bd(), QStringLiteral("SELECT zelvani_logins.presenca_entra('%1', 'POSTO-CHEFE')")
                                           .arg(chefe())),
                 QStringList{"true"});
    }
    const Ligacao conn = mesmaLigacao ? Ligacao::geral() : abre(clerk());
    const QString antes = agora();
    QSqlQuery q(conn.bd());
    QVERIFY2(q.exec(preenche(QStringLiteral("INSERT INTO logsegurancas (datasys, utilizador, accao, posto, destino, "
                                            "sucesso) VALUES ('2020-01-01 10:00:00', %1, 2, 'POSTO-CHEFE', "
                                            "'/c/forjada.zip', 1)")
                                 .arg(nome))),
             qPrintable(q.lastError().text()));
    const QString depois = agora();
    const QStringList linhas = apoio::linhas(
        su(), QStringLiteral("SELECT to_char(datasys, 'YYYY-MM-DD HH24:MI:SS'), utilizador, accao, posto, destino, "
                             "sucesso FROM logsegurancas"));
    QCOMPARE(linhas.size(), 1);
    const QString quando = linhas[0].section(u'|', 0, 0);
    QVERIFY2(quando >= antes && quando <= depois, qPrintable(antes + u' ' + quando + u' ' + depois));
    QCOMPARE(linhas[0].section(u'|', 1), preenche(utilizador) + QStringLiteral("|2|") + posto + QStringLiteral("|/c/forjada.zip|1"));
}

// The program's own writer, as the clerk's workstation runs it: its entry is the one it always
// wrote (same login, workstation and format), and a line it is handed to put back, as if a
// restore had lost it, is not written: no restore of his can take a line away.
void TstRegistosServidor::copiasPeloProgramaDoBalcao()
{
    entraClerk();
    const QList<RegistoLogSegurancas> forjadas{
        {QStringLiteral("2020-01-01 10:00:00"), chefe(), 2, QStringLiteral("POSTO-CHEFE"), QStringLiteral("/c/x.zip"), 1}};
    const QString antes = agora();
    LogSegurancas::Regista_LogSegurancas(clerk(), 1, QStringLiteral("/c/copia.zip"), 1, forjadas);
    const QString depois = agora();
    const QStringList linhas = apoio::linhas(
        su(), QStringLiteral("SELECT to_char(datasys, 'YYYY-MM-DD HH24:MI:SS'), utilizador, accao, posto, destino, "
                             "sucesso FROM logsegurancas"));
    QCOMPARE(linhas.size(), 1);
    const QString quando = linhas[0].section(u'|', 0, 0);
    QVERIFY2(quando >= antes && quando <= depois, qPrintable(quando));
    QCOMPARE(linhas[0].section(u'|', 1), clerk() + QStringLiteral("|1|POSTO-CLERK|/c/copia.zip|1"));
}

// The server's administrator restores the company: the lines the restore had taken away go
// back as they were (the only one whose restore can take any), his own entry is the server's.
void TstRegistosServidor::reposicaoDoAdministradorRepoe()
{
    const TestCluster &c = TestCluster::get();
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = QStringLiteral("%1:%2").arg(c.socketDir).arg(c.port);
    l.UtilizadorActual = c.superuser;
    l.PasswordActual.clear();
    l.NomeMaquina = QStringLiteral("POSTO-ADMIN");
    {
        Ligacao geral = Ligacao::geral();
        QString pw, tipo = QStringLiteral("SQL");
        QVERIFY(Mervo::Abre_Connexao(geral, l.ServidorActual, m_base->nome(), c.superuser, pw, QString(), tipo, 120,
                                     60, true));
        m_ligacoes << geral;
        // A program session of his works as the group, as any login's.
        QCOMPARE(apoio::linhas(geral.bd(), QStringLiteral("SELECT current_user")), QStringList{"zelvani_grupo"});
        QVERIFY(Mervo::Utilizador_Entrada(c.superuser));
    }
    const QList<RegistoLogSegurancas> guardados{
        {QStringLiteral("2020-01-01 10:00:00"), chefe(), 1, QStringLiteral("POSTO-CHEFE"), QStringLiteral("/c/a.zip"), 1},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}};
    const QString antes = agora();
    LogSegurancas::Regista_LogSegurancas(QStringLiteral("outro"), 2, QStringLiteral("/c/r.zip"), 1, guardados);
    const QString depois = agora();
    const QStringList linhas = apoio::linhas(
        su(), QStringLiteral("SELECT coalesce(to_char(datasys, 'YYYY-MM-DD HH24:MI:SS'), '<null>'), utilizador, accao, "
                             "posto, destino, sucesso FROM logsegurancas ORDER BY numregisto"));
    QCOMPARE(linhas.size(), 3);
    const QString quando = linhas[0].section(u'|', 0, 0);
    QVERIFY2(quando >= antes && quando <= depois, qPrintable(quando));
    QCOMPARE(linhas[0].section(u'|', 1), c.superuser + QStringLiteral("|2|POSTO-ADMIN|/c/r.zip|1"));
    QCOMPARE(linhas.mid(1), (QStringList{QStringLiteral("2020-01-01 10:00:00|") + chefe() + QStringLiteral("|1|POSTO-CHEFE|/c/a.zip|1"),
                                         QStringLiteral("<null>|<null>|<null>|<null>|<null>|<null>")}));
}

void TstRegistosServidor::detalheCortado_data()
{
    QTest::addColumn<QString>("registo"); // loggeral, tabanomalias, logsegurancas
    QTest::addColumn<bool>("peloPrograma");
    QTest::addColumn<bool>("fronteira"); // a character of two UTF-16 units right at the cut
    for (const char *registo : {"loggeral", "tabanomalias", "logsegurancas"})
        for (const bool programa : {false, true})
            for (const bool fronteira : {false, true})
                QTest::addRow("%s, %s%s", registo, programa ? "pelo escritor do programa" : "pelo servidor",
                              fronteira ? ", carácter na fronteira" : "")
                    << QString::fromLatin1(registo) << programa << fronteira;
}

// A 64 MB text, in a log nobody may purge or delete from: kept to the cut, in his name, by a
// plain INSERT (or the log's function) as by the program's own writer; the program cuts where
// the server does, never half a character.
void TstRegistosServidor::detalheCortado()
{
    QFETCH(QString, registo);
    QFETCH(bool, peloPrograma);
    QFETCH(bool, fronteira);
    QSqlQuery limpa(su());
    QVERIFY(limpa.exec(QStringLiteral("DELETE FROM tabanomalias")));
    RecordingPrompter prompter;
    constexpr qsizetype Corte = 1048576;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString enorme = fronteira ? QString(Corte - 1, u'x') + emoji + QStringLiteral("yyyy")
                                     : QString(64 * 1024 * 1024, u'x');
    const Ligacao conn = abre(clerk(), registo == u"tabanomalias" && peloPrograma);
    QString coluna;
    if (registo == u"loggeral") {
        coluna = QStringLiteral("detalhe");
        if (peloPrograma) {
            Grava_LogGeral(conn, QStringLiteral("Teste"), QStringLiteral("Encheu"), QStringLiteral("grande"), enorme);
        } else {
            QSqlQuery q(conn.bd());
            QVERIFY(q.prepare(QStringLiteral("SELECT lancloggeral('2020-01-01', '10:00:00', ?, 'POSTO-CHEFE', 'Teste', "
                                             "'Encheu', 'grande', ?)")));
            q.addBindValue(chefe());
            q.addBindValue(enorme);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    } else if (registo == u"tabanomalias") {
        coluna = QStringLiteral("anomalia");
        if (peloPrograma) {
            PesquisaTabelas::partilhado().LancaErros(QStringLiteral("Teste"), enorme);
            PesquisaTabelas::partilhado().FechaLigacaoErros();
        } else {
            QSqlQuery q(conn.bd());
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO tabanomalias (opcao, anomalia, machinename, utilizador) "
                                             "VALUES ('Teste', ?, 'POSTO-CLERK', ?)")));
            q.addBindValue(enorme);
            q.addBindValue(clerk());
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    } else {
        coluna = QStringLiteral("destino");
        if (peloPrograma) {
            LogSegurancas::Regista_LogSegurancas(clerk(), 1, enorme, 1);
        } else {
            QSqlQuery q(conn.bd());
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO logsegurancas (utilizador, accao, posto, destino, sucesso) "
                                             "VALUES (?, 1, 'POSTO-CLERK', ?, 1)")));
            q.addBindValue(clerk());
            q.addBindValue(enorme);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }
    const QString fim = fronteira ? QStringLiteral("x") + emoji : QStringLiteral("xx");
    QCOMPARE(apoio::linhas(su(), QStringLiteral("SELECT utilizador, char_length(%1), right(%1, 2), "
                                                "%1 = repeat('x', char_length(%1) - 1) || right(%1, 1) FROM %2")
                                     .arg(coluna, registo)),
             QStringList{clerk() + QStringLiteral("|%1|").arg(Corte) + fim + QStringLiteral("|true")});
    QCOMPARE(prompter.calls.size(), 0);
}

void TstRegistosServidor::anomaliasSoCrescem_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("apagar todas") << "DELETE FROM tabanomalias";
    QTest::newRow("apagar as do chefe") << "DELETE FROM tabanomalias WHERE utilizador = '%chefe'";
    QTest::newRow("reescrever") << "UPDATE tabanomalias SET anomalia = 'nada'";
    QTest::newRow("esvaziar") << "TRUNCATE tabanomalias";
    QTest::newRow("bloquear o registo dos erros")
        << "DO $d$BEGIN LOCK TABLE tabanomalias IN ACCESS EXCLUSIVE MODE; END$d$";
}

// The error reports only grow: his colleagues' reports can be neither erased nor rewritten, and
// the error reporter's line still goes in.
void TstRegistosServidor::anomaliasSoCrescem()
{
    QFETCH(QString, sql);
    QSqlQuery semente(su());
    QVERIFY(semente.exec(QStringLiteral("DELETE FROM tabanomalias")));
    QVERIFY(semente.exec(preenche(QStringLiteral("INSERT INTO tabanomalias (opcao, anomalia, machinename, utilizador) "
                                                 "VALUES ('Viagens/Gravar', 'falha 1', 'POSTO-CHEFE', '%chefe'), "
                                                 "('Cartões/Gravar', 'falha 2', 'POSTO-2', 'colega')"))));
    const QString estado = QStringLiteral("SELECT md5(string_agg(t::text, ',' ORDER BY numregisto)) FROM tabanomalias t");
    const QStringList antes = apoio::linhas(su(), estado);
    const Ligacao conn = abre(clerk());
    QSqlQuery q(conn.bd());
    QVERIFY(!q.exec(preenche(sql)));
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("42501"));
    QCOMPARE(apoio::linhas(su(), estado), antes);
    QVERIFY2(q.exec(preenche(QStringLiteral("INSERT INTO tabanomalias (opcao, anomalia, machinename, utilizador) "
                                            "VALUES ('Ensaio', 'a sua', 'POSTO-CLERK', '%clerk')"))),
             qPrintable(q.lastError().text()));
    QCOMPARE(apoio::linhas(su(), QStringLiteral("SELECT count(*) FROM tabanomalias")), QStringList{"3"});
}

ZELVANI_TEST_MAIN(TstRegistosServidor)
#include "tst_registos_servidor.moc"
