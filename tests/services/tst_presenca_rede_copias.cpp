// A whole copy (pg_dump), a whole restore and a copy or restore by tables run by a workstation
// whose network drops everything in the middle of them: the progress window says the server no
// longer answers on the network within SegundosDeteccaoPosto of the cut, and the user then reads
// the reconnection's words that the connection was cut, never the tool's or libpq's. The workstation is this binary re-invoked
// inside a network namespace of its own (support/rede_isolada.h).
#include "app/adatabase.h"
#include "app/recupera_ligacao.h"
#include "backup/frm_segurancas.h"
#include "services/mervo.h"
#include "services/vigia_ligacao.h"
#include "support/recording_prompter.h"
#include "support/processo_filho.h"
#include "support/rede_isolada.h"
#include "util/empresa.h"
#include "util/ligacao_perdida.h"
#include "util/locale_numerico.h"
#include "util/sessao.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <iostream>
#include <string>

namespace {

const char ModoPosto[] = "--posto";
const QString Empresa = QStringLiteral("zelvani_rede_copias");
const QString Password = QStringLiteral("Rede#2024");
// Only to catch a hang.
constexpr int LimiteMs = 300'000;

void nomesDaAplicacao()
{
    QCoreApplication::setOrganizationName("ZelvaniTestes");
    QCoreApplication::setApplicationName("tst_presenca_rede_copias");
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

// A workstation logged in to the company on `servidor` as `utilizador`: says "PRONTO"; on
// "COPIA <método> <pasta>" makes the copy ("completa" or "tabelas") into <pasta>, on
// "REPOE <método> <pasta>" restores the archive there, its button pressed on "VAI"; "SEM REDE" when the progress window says the server's machine does not answer, "VOLTOU"
// when the screen's button returns, then "DITO <operation>|<message>" for each box the user read
// and "FIM DITOS".
int posto(const QString &servidor, const QString &utilizador)
{
    nomesDaAplicacao();
    RecordingPrompter prompter;
    EstadoLogin &e = EstadoLogin::actual();
    e.ServidorActual = servidor;
    e.BaseDadosActual = Empresa;
    e.UtilizadorActual = utilizador;
    e.PasswordActual = Password;
    e.TipoAutenticacao = QStringLiteral("SQL");
    e.NomeMaquina = QStringLiteral("POSTO1");
    DadosEmpresa::actual().EmpresaNome = QStringLiteral("Viagens");
    bool terminou = false;
    RecuperaLigacao recupera(GanchosRecuperacao{
        .espera = {},
        .terminar = [&terminou](int) { terminou = true; },
        .semRede = [](bool semRede) { std::cout << (semRede ? "SEM REDE" : "COM REDE") << std::endl; }});
    Ligacao geral = Ligacao::geral();
    QString tipo = QStringLiteral("SQL"), password = Password;
    QSqlError erro;
    if (!Mervo::Abre_Connexao(geral, servidor, Empresa, utilizador, password, QString(), tipo, 30, 10, true, &erro)) {
        std::cout << "SEM LIGACAO " << erro.text().toStdString() << std::endl;
        return 1;
    }
    std::cout << "PRONTO" << std::endl;
    std::string linha;
    while (std::getline(std::cin, linha)) {
        const QString l = QString::fromStdString(linha);
        if (l == u"LIGA") {
            // The network back after a cut: the shared connection opened again, as a new login
            // does it ("PRONTO" or "SEM LIGACAO").
            Mervo::Fecha_Conneccao(geral);
            geral = Ligacao::geral();
            terminou = false;
            password = Password;
            tipo = QStringLiteral("SQL");
            if (!Mervo::Abre_Connexao(geral, servidor, Empresa, utilizador, password, QString(), tipo, 30, 10, true,
                                      &erro))
                std::cout << "SEM LIGACAO " << erro.text().toStdString() << std::endl;
            else
                std::cout << "PRONTO" << std::endl;
            continue;
        }
        if (!l.startsWith(u"COPIA ") && !l.startsWith(u"REPOE "))
            break;
        const bool reposicao = l.startsWith(u"REPOE ");
        const bool tabelas = l.section(u' ', 1, 1) == u"tabelas";
        frmSegurancas f;
        f.Carrega();
        f.setPasta(l.section(u' ', 2));
        if (reposicao)
            f.optReposicao()->setChecked(true);
        (tabelas ? f.optTabelas() : f.optCompleta())->setChecked(true);
        f.pedeAutorizacao = [utilizador](const QString &, const QColor &) {
            return std::optional<AutorizacaoRestauro>(AutorizacaoRestauro{utilizador, utilizador, Password});
        };
        f.confirmaEmpresa = [](const QString &, const QString &) { return true; };
        // The screen's own questions answered yes; asked whether to try again, the user leaves.
        prompter.answers = !reposicao ? QList<int>{1, 2} : tabelas ? QList<int>{1, 1, 2} : QList<int>{1, 1, 1, 2};
        // The screen open, its counts read: the button on "VAI".
        std::cout << "A TRABALHAR" << std::endl;
        if (!std::getline(std::cin, linha) || linha != "VAI")
            break;
        // A whole restore goes on after the call returns: its run's end is waited for.
        QSignalSpy fimExecucao(&f, &frmSegurancas::execucaoTerminada);
        f.cmdExecutar_Click();
        if (fimExecucao.isEmpty())
            fimExecucao.wait(600'000);
        std::cout << "VOLTOU" << std::endl;
        const QDeadlineTimer fim(120'000);
        while (VigiaLigacaoPerdida::actual().pendente() && !terminou && !fim.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        for (const PromptCall &c : std::as_const(prompter.calls))
            std::cout << "DITO " << qPrintable(c.operation + u'|' + QString(c.mensagem).replace(u'\n', u' '))
                      << std::endl;
        prompter.calls.clear();
        std::cout << "FIM DITOS" << std::endl;
    }
    // Alive to its end: a run that crashed on the way never says it.
    std::cout << "ADEUS" << std::endl;
    return 0;
}

QVariant valor(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : QVariant();
}

// Polls the server (every 20 ms) until `condicao` holds; false after a minute.
bool aguarda(const QSqlDatabase &db, const QString &condicao)
{
    const QDeadlineTimer fim(60'000);
    while (!fim.hasExpired()) {
        if (valor(db, QStringLiteral("SELECT ") + condicao).toBool())
            return true;
        QTest::qWait(20);
    }
    return false;
}

} // namespace

class TstPresencaRedeCopias : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void corteDuranteCopiaOuReposicao_data();
    void corteDuranteCopiaOuReposicao();
    void cortesSeguidosNumPosto();
};

void TstPresencaRedeCopias::initTestCase() { nomesDaAplicacao(); }

void TstPresencaRedeCopias::corteDuranteCopiaOuReposicao_data()
{
    QTest::addColumn<bool>("reposicao");
    QTest::addColumn<bool>("tabelas");
    QTest::addColumn<QString>("momento");
    // Another session in the company meanwhile, and the lock it holds there ("" none).
    QTest::addColumn<bool>("outraSessao");
    QTest::addColumn<QString>("bloqueio");
    const QString agencias = QStringLiteral("LOCK TABLE tabagencias IN ACCESS EXCLUSIVE MODE");
    // pg_dump waiting for the server's answer: a table it must lock is held by another session.
    QTest::newRow("cópia, pg_dump a correr") << false << false
                                               << QStringLiteral("EXISTS (SELECT 1 FROM pg_stat_activity WHERE "
                                                                 "application_name LIKE 'Zelvani:%' AND "
                                                                 "wait_event_type = 'Lock')")
                                               << true << agencias;
    // The restore's rows on their way to the new database.
    QTest::newRow("reposição, linhas a carregar")
        << true << false
        << QStringLiteral("EXISTS (SELECT 1 FROM pg_stat_activity WHERE datname = '%1_reposicao' AND query "
                          "LIKE 'COPY %')")
               .arg(Empresa)
        << false << QString();
    // The swap's first rename waiting for another session to leave the company.
    QTest::newRow("reposição, troca") << true << false
                                      << QStringLiteral("EXISTS (SELECT 1 FROM pg_stat_activity WHERE query LIKE "
                                                        "'ALTER DATABASE % RENAME TO %')")
                                      << true << QString();
    // The copy by tables waiting for the rows of a table another session holds.
    QTest::newRow("cópia de tabelas, linhas a ler")
        << false << true
        << QStringLiteral("EXISTS (SELECT 1 FROM pg_stat_activity WHERE datname = '%1' AND query LIKE "
                          "'COPY (SELECT %' AND wait_event_type = 'Lock')")
               .arg(Empresa)
        << true << agencias;
    // The restore by tables waiting to lock a table another session reads (its check of the
    // rights, which only deletes nothing, goes by).
    QTest::newRow("reposição de tabelas, tabelas a bloquear")
        << true << true
        << QStringLiteral("EXISTS (SELECT 1 FROM pg_stat_activity WHERE datname = '%1' AND query LIKE "
                          "'LOCK TABLE %' AND wait_event_type = 'Lock')")
               .arg(Empresa)
        << true << QStringLiteral("LOCK TABLE tabagencias IN ROW SHARE MODE");
}

void TstPresencaRedeCopias::corteDuranteCopiaOuReposicao()
{
    QFETCH(bool, reposicao);
    QFETCH(bool, tabelas);
    QFETCH(QString, momento);
    QFETCH(bool, outraSessao);
    QFETCH(QString, bloqueio);
    const QString metodo = tabelas ? QStringLiteral("tabelas ") : QStringLiteral("completa ");
    RedeIsolada rede;
    bool semNamespace = false;
    const QString falha = rede.prepara(semNamespace);
    if (semNamespace)
        QSKIP(qPrintable(falha + QStringLiteral("; the cut network is not tested")));
    QVERIFY2(falha.isEmpty(), qPrintable(falha));

    // The company as the program makes it, on the server's own socket, by its administrator,
    // who logs in over the network with a password.
    RecordingPrompter prompter;
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = rede.servidorLocal();
    l.BaseDadosActual = Empresa;
    l.UtilizadorActual = rede.superuser();
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.PasswordActual.clear();
    l.NomeMaquina = QStringLiteral("POSTO0");
    DadosEmpresa::actual().EmpresaNome = QStringLiteral("Viagens");
    QString erro;
    QVERIFY2(ADataBase::CriaBaseDados(Empresa, &erro), qPrintable(erro));
    Ligacao geral = Ligacao::geral();
    QString tipo = QStringLiteral("SQL"), nada;
    QVERIFY(Mervo::Abre_Connexao(geral, rede.servidorLocal(), Empresa, rede.superuser(), nada, QString(), tipo, 30, 10));
    const auto fechaGeral = qScopeGuard([&geral] { Mervo::Fecha_Conneccao(geral); });
    // The server's administrator itself, beside the program's connection.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("su_rede"));
    const auto fechaSu = qScopeGuard([&db] {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("su_rede"));
    });
    db.setHostName(rede.servidorLocal().section(u':', 0, -2));
    db.setPort(rede.servidorLocal().section(u':', -1).toInt());
    db.setUserName(rede.superuser());
    db.setDatabaseName(Empresa);
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    // Only the workstation on the company while it works: the restore's swap needs it alone.
    const auto deixaEmpresa = [&] {
        Mervo::Fecha_Conneccao(geral);
        db.close();
        db.setDatabaseName(QStringLiteral("postgres"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    };
    valor(db, QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(rede.superuser(), Password));
    // Enough rows that their loading is always seen.
    valor(db, QStringLiteral("INSERT INTO loggeral (data, hora, utilizador, opcao, accao, descricao, detalhe) SELECT "
                             "'2024-01-01', '10:00:00', 'ana', 'o', 'a', 'linha ' || g, md5(g::text) FROM "
                             "generate_series(1, 600000) g"));
    valor(db, QStringLiteral("INSERT INTO tabagencias (agencia, designacao) VALUES ('A1', 'Lisboa')"));
    valor(db, QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES ('%1')").arg(rede.superuser()));
    QTemporaryDir destino;
    if (reposicao) {
        frmSegurancas f;
        f.Carrega();
        f.setPasta(destino.path());
        (tabelas ? f.optTabelas() : f.optCompleta())->setChecked(true);
        f.cmdExecutar_Click();
        QCOMPARE(prompter.operations(), tabelas ? QStringList({"alertYesNo", "alertInfo"}) : QStringList{"alertYesNo"});
        prompter.calls.clear();
        // Not in the archive: a restore by tables that does not finish leaves it.
        if (tabelas)
            valor(db, QStringLiteral("INSERT INTO tabagencias (agencia, designacao) VALUES ('A2', 'Porto')"));
    }

    QSqlDatabase titular = QSqlDatabase::cloneDatabase(db, QStringLiteral("titular"));
    const auto fechaTitular = qScopeGuard([&titular] {
        titular.close();
        titular = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("titular"));
    });
    if (reposicao && !tabelas)
        deixaEmpresa();
    ProcessoFilho posto(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), rede.ns(),
                                              QCoreApplication::applicationFilePath(), QString::fromLatin1(ModoPosto),
                                              rede.servidorRede(), rede.superuser()});
    QCOMPARE(posto.linha(30000), QStringLiteral("PRONTO"));
    posto.manda(qPrintable((reposicao ? QStringLiteral("REPOE ") : QStringLiteral("COPIA ")) + metodo + destino.path()));
    QCOMPARE(posto.linha(30000), QStringLiteral("A TRABALHAR"));
    // Once the screen has read its counts, another session holds the table pg_dump must lock
    // (the copy's own check of the rows does not read it while its constraint stands).
    if (outraSessao)
        QVERIFY(titular.open());
    if (!bloqueio.isEmpty()) {
        QVERIFY(titular.transaction());
        valor(titular, bloqueio);
    }
    posto.manda("VAI");
    if (!aguarda(db, momento)) {
        QStringList dito;
        for (QString l = posto.linha(5000); l != u"<nada>"; l = posto.linha(5000))
            dito << l;
        QFAIL(qPrintable(momento + u'\n' + dito.join(u'\n')));
    }
    QVERIFY(rede.buracoNegro());
    QElapsedTimer relogio;
    relogio.start();
    QStringList linhas;
    qint64 semRedeMs = -1, voltouMs = -1;
    while (!linhas.endsWith(QStringLiteral("FIM DITOS"))) {
        const QString linha = posto.linha(LimiteMs);
        QVERIFY2(linha != u"<nada>", qPrintable(linhas.join(u'\n')));
        if (linha == u"SEM REDE" && semRedeMs < 0)
            semRedeMs = relogio.elapsed();
        if (linha == u"VOLTOU")
            voltouMs = relogio.elapsed();
        linhas << linha;
    }
    qInfo("%s%s: the progress window told the cut %lld ms after it; the screen's button returned after %lld ms",
          reposicao ? "restore" : "copy", tabelas ? " by tables" : "", semRedeMs, voltouMs);
    QVERIFY2(semRedeMs >= 0, qPrintable(linhas.join(u'\n')));
    QVERIFY2(semRedeMs <= VigiaLigacao::SegundosDeteccaoPosto * 1000, qPrintable(QString::number(semRedeMs)));
    // No failure box: the user reads the reconnection's words after the screen's own questions.
    const QStringList ditos = linhas.filter(QRegularExpression(QStringLiteral("^DITO ")));
    QVERIFY2(!ditos.isEmpty() && ditos.last() == QStringLiteral("DITO alertYesNo|") + RecuperaLigacao::TextoCortada,
             qPrintable(ditos.join(u'\n')));
    QVERIFY2(ditos.filter(QRegularExpression(QStringLiteral("^DITO alertYesNo\\|"))).size() == ditos.size(),
             qPrintable(ditos.join(u'\n')));
    if (!reposicao)
        QVERIFY(!QFile::exists(destino.filePath((tabelas ? QStringLiteral("Exporta") : QStringLiteral("ExportMDF")) + Empresa
                                                + QStringLiteral(".zip"))));
    if (reposicao && tabelas)
        QCOMPARE(valor(db, QStringLiteral("SELECT string_agg(agencia, ',' ORDER BY agencia) FROM tabagencias")).toString(),
                 QStringLiteral("A1,A2"));
    posto.manda("FIM");
    posto.mata();
}

// One workstation process through the whole method's cuts one after another, the network mended
// between them: a whole copy cut while pg_dump runs, a whole restore cut while its rows load, and
// one cut after one of its loaders has finished while the other still works. Each is told as the
// cut, and the process lives on to its end (what one case leaves behind, a finished loader's
// objects among it, must not bring down the next).
void TstPresencaRedeCopias::cortesSeguidosNumPosto()
{
    RedeIsolada rede;
    bool semNamespace = false;
    const QString falha = rede.prepara(semNamespace);
    if (semNamespace)
        QSKIP(qPrintable(falha + QStringLiteral("; the cut network is not tested")));
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    RecordingPrompter prompter;
    EstadoLogin &l = EstadoLogin::actual();
    l.ServidorActual = rede.servidorLocal();
    l.BaseDadosActual = Empresa;
    l.UtilizadorActual = rede.superuser();
    l.TipoAutenticacao = QStringLiteral("SQL");
    l.PasswordActual.clear();
    l.NomeMaquina = QStringLiteral("POSTO0");
    DadosEmpresa::actual().EmpresaNome = QStringLiteral("Viagens");
    QString erro;
    QVERIFY2(ADataBase::CriaBaseDados(Empresa, &erro), qPrintable(erro));
    Ligacao geral = Ligacao::geral();
    QString tipo = QStringLiteral("SQL"), nada;
    QVERIFY(Mervo::Abre_Connexao(geral, rede.servidorLocal(), Empresa, rede.superuser(), nada, QString(), tipo, 30, 10));
    const auto fechaGeral = qScopeGuard([&geral] { Mervo::Fecha_Conneccao(geral); });
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("su_rede"));
    QSqlDatabase titular;
    const auto fecha = qScopeGuard([&db, &titular] {
        titular.close();
        titular = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("titular"));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("su_rede"));
    });
    db.setHostName(rede.servidorLocal().section(u':', 0, -2));
    db.setPort(rede.servidorLocal().section(u':', -1).toInt());
    db.setUserName(rede.superuser());
    db.setDatabaseName(Empresa);
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    valor(db, QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(rede.superuser(), Password));
    valor(db, QStringLiteral("INSERT INTO loggeral (data, hora, utilizador, opcao, accao, descricao, detalhe) SELECT "
                             "'2024-01-01', '10:00:00', 'ana', 'o', 'a', 'linha ' || g, md5(g::text) FROM "
                             "generate_series(1, 600000) g"));
    valor(db, QStringLiteral("INSERT INTO tabagencias (agencia, designacao) VALUES ('A1', 'Lisboa')"));
    valor(db, QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES ('%1')").arg(rede.superuser()));
    // The archive the restores read, made here.
    QTemporaryDir destino, destinoCopia;
    {
        frmSegurancas f;
        f.Carrega();
        f.setPasta(destino.path());
        f.optCompleta()->setChecked(true);
        f.cmdExecutar_Click();
        QCOMPARE(prompter.operations(), QStringList{"alertYesNo"});
        prompter.calls.clear();
    }
    titular = QSqlDatabase::cloneDatabase(db, QStringLiteral("titular"));
    Mervo::Fecha_Conneccao(geral);
    db.close();
    db.setDatabaseName(QStringLiteral("postgres"));
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));

    ProcessoFilho posto(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), rede.ns(),
                                              QCoreApplication::applicationFilePath(), QString::fromLatin1(ModoPosto),
                                              rede.servidorRede(), rede.superuser()});
    QCOMPARE(posto.linha(30000), QStringLiteral("PRONTO"));
    // The neighbours' entries the black hole wrote, taken away: the network answers again. The
    // pair's names as support/rede_isolada.h makes them.
    const qint64 pid = QCoreApplication::applicationPid();
    const auto remenda = [&] {
        rede.noPosto({QStringLiteral("ip"), QStringLiteral("neigh"), QStringLiteral("del"),
                      rede.servidorRede().section(u':', 0, 0), QStringLiteral("dev"), QStringLiteral("zvn%1").arg(pid)});
        corre(QStringLiteral("ip"), {QStringLiteral("neigh"), QStringLiteral("del"), rede.ipPosto(),
                                     QStringLiteral("dev"), QStringLiteral("zvh%1").arg(pid)});
    };
    const auto corta = [&](const QString &comando, const QStringList &momentos, bool comTitular) {
        posto.manda(qPrintable(comando));
        QCOMPARE(posto.linha(30000), QStringLiteral("A TRABALHAR"));
        if (comTitular) {
            QVERIFY(titular.open());
            QVERIFY(titular.transaction());
            valor(titular, QStringLiteral("LOCK TABLE tabagencias IN ACCESS EXCLUSIVE MODE"));
        }
        posto.manda("VAI");
        for (const QString &momento : momentos) {
            if (!aguarda(db, momento)) {
                QStringList dito;
                for (QString l = posto.linha(5000); l != u"<nada>"; l = posto.linha(5000))
                    dito << l;
                QFAIL(qPrintable(comando + u'\n' + momento + u'\n' + dito.join(u'\n')));
            }
        }
        QVERIFY(rede.buracoNegro());
        QStringList linhas;
        while (!linhas.endsWith(QStringLiteral("FIM DITOS"))) {
            const QString linha = posto.linha(LimiteMs);
            QVERIFY2(linha != u"<nada>", qPrintable(comando + u'\n' + linhas.join(u'\n')));
            linhas << linha;
        }
        const QStringList ditos = linhas.filter(QRegularExpression(QStringLiteral("^DITO ")));
        QVERIFY2(!ditos.isEmpty() && ditos.last() == QStringLiteral("DITO alertYesNo|") + RecuperaLigacao::TextoCortada,
                 qPrintable(comando + u'\n' + ditos.join(u'\n')));
        if (comTitular) {
            titular.rollback();
            titular.close();
        }
        remenda();
        // What the cut left on the server (the workstation's sessions, a half-made database)
        // goes, as the administrator's next login would take it away.
        valor(db, QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE client_addr = '%1'")
                      .arg(rede.ipPosto()));
        QVERIFY(aguarda(db, QStringLiteral("NOT EXISTS (SELECT 1 FROM pg_stat_activity WHERE client_addr = '%1')")
                                .arg(rede.ipPosto())));
        valor(db, QStringLiteral("DROP DATABASE IF EXISTS %1_reposicao WITH (FORCE)").arg(Empresa));
        posto.manda("LIGA");
        QCOMPARE(posto.linha(60000), QStringLiteral("PRONTO"));
    };
    const QString copiando = QStringLiteral("EXISTS (SELECT 1 FROM pg_stat_activity WHERE datname = '%1_reposicao' AND "
                                            "query LIKE 'COPY %')")
                                 .arg(Empresa);
    // pg_dump waiting for the table another session holds.
    corta(QStringLiteral("COPIA completa ") + destinoCopia.path(),
          {QStringLiteral("EXISTS (SELECT 1 FROM pg_stat_activity WHERE application_name LIKE 'Zelvani:%' AND "
                          "wait_event_type = 'Lock')")},
          true);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!QFile::exists(destinoCopia.filePath(QStringLiteral("ExportMDF") + Empresa + QStringLiteral(".zip"))));
    corta(QStringLiteral("REPOE completa ") + destino.path(), {copiando}, false);
    if (QTest::currentTestFailed())
        return;
    // The rows loading, then one loader's connections gone while the other still works on the
    // new database (its rows, its indexes or its statistics): left are that loader's four and the
    // restore's own.
    corta(QStringLiteral("REPOE completa ") + destino.path(),
          {copiando,
           QStringLiteral("(SELECT count(*) FROM pg_stat_activity WHERE datname = '%1_reposicao') <= 5 AND EXISTS "
                          "(SELECT 1 FROM pg_stat_activity WHERE datname = '%1_reposicao' AND state = 'active' AND "
                          "query NOT LIKE 'SELECT%')")
               .arg(Empresa)},
          false);
    if (QTest::currentTestFailed())
        return;
    posto.manda("FIM");
    QCOMPARE(posto.linha(30000), QStringLiteral("ADEUS"));
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], ModoPosto) == 0) {
        QApplication app(argc, argv);
        FixaLocaleNumerico();
        return posto(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(2 * LimiteMs));
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    TstPresencaRedeCopias tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_presenca_rede_copias.moc"
