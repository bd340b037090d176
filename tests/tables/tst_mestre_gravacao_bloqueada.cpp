// A master-table screen's save or delete, clicked by a clerk while another session holds what it
// writes (a colleague's database client with the table locked, his workstation with the record
// locked in an open transaction): it gives up within the wait bound, writes nothing, names the
// holder and keeps what the clerk typed; once the lock is gone the same click goes through.
#include "apoio_tables.h"

#include "app/apoio_base_empresa.h"
#include "services/bloqueios.h"
#include "services/mervo.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/titular_sessao.h"
#include "tables/descricao_mestre.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

namespace {

// Shared by both logins that initTestCase creates, and used again when TitularSessao opens the
// colleague's session.
const QString Senha = QStringLiteral("Senha-Mestres1");
const QString PostoAna = QStringLiteral("POSTO-ANA");

// How the other session holds what the save writes.
enum class Retencao {
    TabelaPartilhada, // a database client: LOCK TABLE ... IN SHARE MODE
    TabelaExclusiva,  // a database client: LOCK TABLE ... IN ACCESS EXCLUSIVE MODE
    RegistoNoPosto,   // a workstation of the program: the record FOR UPDATE
};

// Builds the expected title and message joined by "|", the same shape the tests make from a
// recorded call, so one comparison covers both.
QString sentenca(const QString &inicio, const QString &quem)
{
    return QStringLiteral("ATENÇÃO!|") + inicio + QStringLiteral(" pelo utilizador ") + quem
           + QStringLiteral(". Tente novamente.");
}

} // namespace

// Lets Retencao be a data column and be read with QFETCH; it must stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Retencao)

class TstMestreGravacaoBloqueada : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void gravacaoRetida_data();
    void gravacaoRetida();
    void eliminacaoRetida_data();
    void eliminacaoRetida();

private:
    // The superuser's connection opened by initTestCase, looked up by name. Rows are prepared and
    // results read through it, apart from the session the screen uses.
    QSqlDatabase admin() const { return QSqlDatabase::database(QStringLiteral("admin_bd")); }
    // This member hides the free function of the same name, hence the qualified call inside it.
    QString valor(const QString &sql) const { return apoio_tables::valor(admin(), sql); }
    // The record the case works on, alone in its table: its code and the holder's statement.
    QString prepara(const DescricaoMestre &d, Retencao retencao, QString &sql) const;
    // The clerk's colleague for the tables he may lock, the administrator for the others.
    QString quemPrende(const DescricaoMestre &d) const;

    std::unique_ptr<apoio::BaseEmpresa> m_base;
    QString m_rui;
    QString m_ana;
    // The bound in force before the tests, put back by cleanupTestCase.
    std::chrono::milliseconds m_limiteAntes{};
};

void TstMestreGravacaoBloqueada::initTestCase()
{
    m_base = std::make_unique<apoio::BaseEmpresa>(QStringLiteral("mestre_bloqueado"));
    const qint64 pid = QCoreApplication::applicationPid();
    // PostgreSQL roles belong to the whole server, not to one database. The process id keeps two
    // runs at the same time from dropping or sharing each other's logins.
    m_rui = QStringLiteral("mb%1_rui").arg(pid);
    m_ana = QStringLiteral("mb%1_ana").arg(pid);
    for (const QString &l : {m_rui, m_ana}) {
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(l));
        m_base->criaLogin(l, Senha);
    }
    QVERIFY(TestCluster::get().superuserConnection(QStringLiteral("admin_bd"), m_base->nome()).open());
    EstadoLogin &l = EstadoLogin::actual();
    l.BaseDadosActual = m_base->nome();
    l.ServidorActual = QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port);
    l.PasswordActual = Senha;
    l.UtilizadorActual = m_rui;
    l.NomeMaquina = QStringLiteral("posto1");
    // The clerk's own program session, with the program's 15 s statement time limit.
    Ligacao geral = Ligacao::geral();
    QString tipo = QStringLiteral("SQL"), senha = Senha;
    QVERIFY(Mervo::Abre_Connexao(geral, l.ServidorActual, m_base->nome(), m_rui, senha, QString(), tipo, 15, 15, true));
    // Short enough for a table of cases; one case keeps the program's own bound.
    m_limiteAntes = Bloqueios::limite();
    Bloqueios::defineLimite(std::chrono::milliseconds(1500));
}

// The sessions are closed before the company database is released, and the roles go last:
// PostgreSQL refuses to drop a role while objects or privileges still depend on it.
void TstMestreGravacaoBloqueada::cleanupTestCase()
{
    Bloqueios::defineLimite(m_limiteAntes);
    Ligacao geral = Ligacao::geral();
    Mervo::Fecha_Conneccao(geral);
    QSqlDatabase::database(QStringLiteral("admin_bd")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("admin_bd"));
    m_base.reset();
    for (const QString &l : {m_rui, m_ana})
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(l));
}

// Runs after every case, because the one that asks for the program's own bound changes this
// setting for those after it.
void TstMestreGravacaoBloqueada::cleanup() { Bloqueios::defineLimite(std::chrono::milliseconds(1500)); }

// Descriptions are compared by address, so d must be the shared object and not a copy. An empty
// result means the administrator, whose name gravacaoRetida then expects in the message.
QString TstMestreGravacaoBloqueada::quemPrende(const DescricaoMestre &d) const
{
    // A clerk may lock no more than a row of the users' table.
    return &d == &DescricoesMestres::utilizadores() ? QString() : m_ana;
}

// Leaves one record in the table and returns its code. The holder's statement is only written into
// sql here; the lock is taken later, when the test hands it to a TitularSessao.
QString TstMestreGravacaoBloqueada::prepara(const DescricaoMestre &d, Retencao retencao, QString &sql) const
{
    const QString tabela = d.tabela.toLower();
    const QString coluna = d.colunaCodigo.toLower();
    const bool utilizadores = &d == &DescricoesMestres::utilizadores();
    // The users' screen saves a login the server has: the colleague's.
    const QString codigo = utilizadores ? m_ana : d.normalizaCodigo(QStringLiteral("7"));
    // With the table emptied first, the record inserted next is the one the screen opens on.
    apoio_tables::executa(admin(), QStringLiteral("DELETE FROM %1").arg(tabela));
    // A table without a designation gets its code alone, and the tests then have no text to type
    // or compare.
    apoio_tables::executa(admin(), d.temDesignacao
                                       ? QStringLiteral("INSERT INTO %1 (%2, designacao) VALUES ('%3', 'Alfa')")
                                             .arg(tabela, coluna, codigo)
                                       : QStringLiteral("INSERT INTO %1 (%2) VALUES ('%3')").arg(tabela, coluna, codigo));
    // The three reach differently far: SHARE lets others read but not write, ACCESS EXCLUSIVE
    // stops reading too, and FOR UPDATE holds back only those who would change or lock that one
    // row.
    switch (retencao) {
    case Retencao::TabelaPartilhada: sql = QStringLiteral("LOCK TABLE %1 IN SHARE MODE").arg(tabela); break;
    case Retencao::TabelaExclusiva: sql = QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(tabela); break;
    case Retencao::RegistoNoPosto:
        sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = '%3' FOR UPDATE").arg(tabela, coluna, codigo);
        break;
    }
    return codigo;
}

void TstMestreGravacaoBloqueada::gravacaoRetida_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<Retencao>("retencao");
    QTest::addColumn<bool>("limiteDoPrograma");
    // Goes through the list of descriptions, so a newly described table gets its three cases
    // without a change here.
    for (const DescricaoMestre *d : DescricoesMestres::todas()) {
        const QByteArray t = d->tabela.toUtf8();
        QTest::addRow("%s, a client's SHARE lock", t.constData()) << d->form << Retencao::TabelaPartilhada << false;
        QTest::addRow("%s, a client's ACCESS EXCLUSIVE lock", t.constData())
            << d->form << Retencao::TabelaExclusiva << false;
        QTest::addRow("%s, the record held by a workstation", t.constData())
            << d->form << Retencao::RegistoNoPosto << false;
    }
    QTest::newRow("TabPassageiros, the record held, the program's own bound")
        << QStringLiteral("frmTabPassageiros") << Retencao::RegistoNoPosto << true;
}

void TstMestreGravacaoBloqueada::gravacaoRetida()
{
    QFETCH(QString, form);
    QFETCH(Retencao, retencao);
    QFETCH(bool, limiteDoPrograma);
    if (limiteDoPrograma)
        Bloqueios::defineLimite(Bloqueios::LimiteNormal);
    const DescricaoMestre *d = nullptr;
    for (const DescricaoMestre *e : DescricoesMestres::todas())
        if (e->form == form)
            d = e;
    QVERIFY(d);
    QString sql;
    const QString codigo = prepara(*d, retencao, sql);
    const QString tabela = d->tabela.toLower();
    const QString onde = QStringLiteral(" FROM %1 WHERE %2 = '%3'").arg(tabela, d->colunaCodigo.toLower(), codigo);
    // Counted after prepara and before the click, as the base for both later comparisons:
    // unchanged after the refused save, one more after the good one.
    const QString registos = valor(QStringLiteral("SELECT count(*) FROM loggeral"));

    RecordingPrompter prompter;
    // Opened before the lock is taken, since an ACCESS EXCLUSIVE lock would hold up the reading of
    // the list as well.
    auto f = apoio_tables::abre(form);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    QCOMPARE(f->caixaCodigo()->text(), codigo);
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.operations().join(u',')));

    const QString posto = retencao == Retencao::RegistoNoPosto ? PostoAna : QString();
    // Holds the lock from here until solta is called. A non-empty error means the statement did
    // not run and there would be nothing to wait for.
    apoio::TitularSessao titular(m_base->nome(), quemPrende(*d), Senha, posto, sql);
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));
    if (d->temDesignacao) {
        f->caixaDesignacao()->selectAll();
        QTest::keyClicks(f->caixaDesignacao(), QStringLiteral("Beta"));
        QCOMPARE(f->caixaDesignacao()->text(), QStringLiteral("Beta"));
    }

    QElapsedTimer relogio;
    relogio.start();
    QTest::mouseClick(f->botaoGravar(), Qt::LeftButton);
    // The click returns only when the save's handler has finished, so this is the whole wait. The
    // ceiling of 30 s is wide on purpose: it serves both the 1.5 s bound and the program's own.
    const qint64 ms = relogio.elapsed();
    QVERIFY2(ms < 30000, qPrintable(QString::number(ms)));

    // Who holds it, in one sentence; nothing written; the screen as the clerk left it.
    const QString quem = quemPrende(*d).isEmpty() ? TestCluster::get().superuser : m_ana;
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo + u'|' + prompter.calls[0].mensagem,
             sentenca(QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado"),
                      quem + titular.onde()));
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM loggeral")), registos);
    if (d->temDesignacao) {
        QCOMPARE(f->caixaDesignacao()->text(), QStringLiteral("Beta"));
        // The lock has to go before the table is read: under ACCESS EXCLUSIVE the administrator's
        // SELECT would wait for it as well.
        QVERIFY(titular.solta());
        QCOMPARE(valor(QStringLiteral("SELECT designacao") + onde), QStringLiteral("Alfa"));
    } else {
        QVERIFY(titular.solta());
    }

    // Free again, the same click saves.
    prompter.clear();
    QTest::mouseClick(f->botaoGravar(), Qt::LeftButton);
    // The message argument may be evaluated even when the check passes, so calls[0] is reached
    // only if there is a call.
    QVERIFY2(prompter.calls.isEmpty(), qPrintable(prompter.calls.isEmpty() ? QString() : prompter.calls[0].mensagem));
    if (d->temDesignacao)
        QCOMPARE(valor(QStringLiteral("SELECT designacao") + onde), QStringLiteral("Beta"));
    // Exactly one more log line than before both clicks: the refused save left none and the second
    // save one.
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM loggeral")).toInt(), registos.toInt() + 1);
}

void TstMestreGravacaoBloqueada::eliminacaoRetida_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<Retencao>("retencao");
    QTest::newRow("TabPassageiros, a client's SHARE lock") << QStringLiteral("frmTabPassageiros") << Retencao::TabelaPartilhada;
    QTest::newRow("TabSeguradoras, the record held by a workstation")
        << QStringLiteral("frmTabSeguradoras") << Retencao::RegistoNoPosto;
}

// The delete, confirmed with "&Sim", the same.
void TstMestreGravacaoBloqueada::eliminacaoRetida()
{
    QFETCH(QString, form);
    QFETCH(Retencao, retencao);
    const DescricaoMestre *d = nullptr;
    for (const DescricaoMestre *e : DescricoesMestres::todas())
        if (e->form == form)
            d = e;
    QVERIFY(d);
    QString sql;
    prepara(*d, retencao, sql);
    const QString tabela = d->tabela.toLower();

    RecordingPrompter prompter;
    auto f = apoio_tables::abre(form);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    const QString posto = retencao == Retencao::RegistoNoPosto ? PostoAna : QString();
    // The colleague is named directly because neither table of these cases is the users' table.
    apoio::TitularSessao titular(m_base->nome(), m_ana, Senha, posto, sql);
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));

    auto *eliminar = f->findChild<QPushButton *>(QStringLiteral("cmdEliminar"));
    QVERIFY(eliminar);
    // The question is answered within the click, so the answer must be queued before it. Answers
    // count from 1, which makes this the first button.
    prompter.answers = {1};
    QElapsedTimer relogio;
    relogio.start();
    QTest::mouseClick(eliminar, Qt::LeftButton);
    QVERIFY2(relogio.elapsed() < 30000, qPrintable(QString::number(relogio.elapsed())));
    // The question comes first and the refusal second: the lock is met only after the user has
    // confirmed.
    QCOMPARE(prompter.operations(), (QStringList{QStringLiteral("alertYesNo"), QStringLiteral("alertInfo")}));
    QCOMPARE(prompter.calls[1].titulo + u'|' + prompter.calls[1].mensagem,
             sentenca(QStringLiteral("A eliminação esperou demasiado e nada foi eliminado: o registo está bloqueado"),
                      m_ana + titular.onde()));
    QVERIFY(titular.solta());
    // One is the single record prepara left, read once the lock is gone.
    QCOMPARE(valor(QStringLiteral("SELECT count(*) FROM %1").arg(tabela)), QStringLiteral("1"));
}

ZELVANI_TEST_MAIN(TstMestreGravacaoBloqueada)
#include "tst_mestre_gravacao_bloqueada.moc"
