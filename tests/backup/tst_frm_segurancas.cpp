/*
 * Drives the backup and restore screen frmSegurancas against a real test database and checks what
 * the user is told, what lands in the archive, what the tables hold afterwards and what the log
 * records. init gives each test a new database and a new destination folder; a RecordingPrompter
 * then stands in for the message boxes, feeding queued answers and keeping the calls for
 * comparison. The screen must be loaded with Carrega before a folder, a mode or ticks are set, and
 * cmdExecutar_Click then runs the whole operation before it returns. Restore tests replace the
 * screen's two hooks, pedeAutorizacao and confirmaEmpresa, so that no dialog waits for a user.
 * Login state, QSettings and the TEMP variable are shared by the whole process, so whatever a test
 * changes there has to be put back or cleared.
 */
#include "apoio_backup.h"
#include "app/apoio_base_empresa.h"
#include "app/registo_ecras.h"
#include "backup/ecras_backup.h"
#include "backup/frm_segurancas.h"
#include "backup/info_empresa_xml.h"
#include "lists/grid_model.h"
#include "lists/grid_view.h"
#include "services/bloqueios.h"
#include "services/zip_archive.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/pasta_cheia.h"
#include "support/recording_prompter.h"
#include "support/titular_bloqueio.h"
#include "util/empresa.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Flattens each grid row to one string in model order: tick mark, column 1, column 2. A ticked
// table with two rows gives "x TabAgencias 2", and a count that could not be read shows as "?".
QStringList linhasLista(const frmSegurancas &f)
{
    QStringList r;
    const GridModel *m = f.lvwTabelas()->modelo();
    for (int i = 0; i < m->linhas(); ++i)
        r << (m->marcada(i) ? QStringLiteral("x ") : QStringLiteral("- ")) + m->celula(i, 1) + u' ' + m->celula(i, 2);
    return r;
}

// Names are matched exactly and with case against column 1, so "TabHoteis" matches and "tabhoteis"
// would not. A name that is not in the list is passed over silently, and the other rows keep their
// ticks.
void marca(frmSegurancas &f, const QStringList &tabelas, bool marcada)
{
    GridModel *m = f.lvwTabelas()->modelo();
    for (int i = 0; i < m->linhas(); ++i)
        if (tabelas.contains(m->celula(i, 1)))
            m->setMarcada(i, marcada);
}

// The server writes the workstation it knows: the login's presence (none here) or the address the
// connection comes from (none over the socket).
QStringList logs(const QSqlDatabase &db)
{
    // Each row comes back as its five columns joined by "|", oldest entry first. A finished copy
    // reads "login|1||/path/file.zip|1", with the workstation empty between the two bars.
    return apoio::linhas(db, "SELECT utilizador, accao, posto, destino, sucesso FROM logsegurancas ORDER BY numregisto");
}

} // namespace

// Qt Test runs the private slots in declared order: initTestCase once, then init and cleanup
// around each test and around each row of its _data table. A helper must therefore stay out of the
// slots section, or it would be taken for a test.
class TstFrmSegurancas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void registo();
    void listaDeTabelas_data();
    void listaDeTabelas();
    void listaComTabelasBloqueadas();
    void modos();
    void progresso();
    void copiaDoMenu();
    void recusasSemRegisto_data();
    void recusasSemRegisto();
    void reposicao();
    void reposicaoSemArquivo();
    void reposicaoArquivoNaoNormal_data();
    void reposicaoArquivoNaoNormal();
    void reposicaoComparaEmpresa_data();
    void reposicaoComparaEmpresa();
    void reposicaoFalhadaNaoDizTerminada();
    void pastaTrabalhoCheia_data();
    void pastaTrabalhoCheia();
    void reposicaoPorLoginSemDireitos_data();
    void reposicaoPorLoginSemDireitos();
    void fechoRecusadoDuranteExecucao();
    void propostaAutomatica();
    void aberturaPelaAgenda();

private:
    // Loaded, the test's folder chosen, the restore selected; the login authorises and the
    // company is confirmed.
    void preparaReposicao(frmSegurancas &f);
    // The archive at the destination: a control file of that company, and the files given.
    void arquivo(const QString &codigo, const QString &nome, const QStringList &ficheiros = {});

    // Released and remade by init, so changes to rows or tables do not reach the next test.
    std::unique_ptr<TestDatabase> m_bd;
    // Receives the archives; the folder is removed with its contents when init replaces the
    // pointer.
    std::unique_ptr<QTemporaryDir> m_destino;
    // The login found by init, kept so that cleanup can put it back after a test that ran the
    // screen as somebody else.
    QString m_login;
};

void TstFrmSegurancas::initTestCase()
{
    // These names and the INI format decide which store a plain QSettings() opens. They must be
    // set before init, which clears that store and would otherwise empty another one.
    QCoreApplication::setOrganizationName("ZelvaniTestes");
    QCoreApplication::setApplicationName("tst_frm_segurancas");
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

void TstFrmSegurancas::init()
{
    // The screen remembers its last folder here, so a value left by one test would change what the
    // next one starts from.
    QSettings().clear();
    // The old database has to go before the new one is made; assigning alone would build the
    // second while the first still lived.
    m_bd.reset();
    m_bd = apoio_backup::baseDados("frmseg");
    m_login = EstadoLogin::actual().UtilizadorActual;
    // The apostrophe must survive the trip through the control file: copiaDoMenu reads the name
    // back and compares it whole.
    DadosEmpresa::actual().EmpresaNome = "Viagens d'Ouro";
    // Many expectations rest on these two rows: the count in "TabAgencias 2", and "Primeira",
    // "Segunda" as the sign that the original data is present.
    m_bd->exec("INSERT INTO tabagencias (agencia, designacao) VALUES ('A1', 'Primeira'), ('A2', 'Segunda')");
    m_bd->exec(QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES ('%1')").arg(m_login));
    m_destino = std::make_unique<QTemporaryDir>();
}

// Qt Test calls this even when the test stopped at a failed check, so the login is put back on
// that path too.
void TstFrmSegurancas::cleanup() { EstadoLogin::actual().UtilizadorActual = m_login; }

void TstFrmSegurancas::preparaReposicao(frmSegurancas &f)
{
    f.Carrega();
    f.setPasta(m_destino->path());
    f.optReposicao()->setChecked(true);
    // A local copy lets the hook below capture the value alone, without holding on to the test
    // object.
    const QString login = m_login;
    // The hook returns the authorisation, or an empty optional when none is given. A test that
    // needs another answer assigns its own hook after calling this helper, and the later
    // assignment wins.
    f.pedeAutorizacao = [login](const QString &, const QColor &) {
        return std::optional<AutorizacaoRestauro>(AutorizacaoRestauro{login, login, ""});
    };
    f.confirmaEmpresa = [](const QString &, const QString &) { return true; };
}

// Builds an archive without running a copy, so a test can choose the company in the control file
// and the exact data files. The file name must follow the current database, because that is the
// name the restore looks for in the folder.
void TstFrmSegurancas::arquivo(const QString &codigo, const QString &nome, const QStringList &ficheiros)
{
    QTemporaryDir t;
    QVERIFY(InfoEmpresaXML::escreve(t.filePath(InfoEmpresaXML::NomeFicheiro), {codigo, nome}));
    // The control file goes in after the data files, the same order that copiaDoMenu checks in a
    // real copy.
    QVERIFY(ZipArchive::pack(m_destino->filePath("Exporta" + EstadoLogin::actual().BaseDadosActual + ".zip"),
                             ficheiros + QStringList{t.filePath(InfoEmpresaXML::NomeFicheiro)}, 7)
                .ok);
}

void TstFrmSegurancas::registo()
{
    RegistoEcras r = RegistoEcras::programa();
    // The program's registry comes first and the backup screens are added to it; the checks below
    // need both steps.
    RegistaEcrasBackup(r);
    QVERIFY(r.entrada(u"frmSegurancas")->temFabrica());
    QVERIFY(r.entrada(u"frmLogGeral")->temFabrica());
    // Only problems of the two backup screens count here; those reported for other screens are
    // left out of the comparison.
    QStringList meus;
    for (const QString &p : r.problemas())
        if (p.startsWith("frmSegurancas") || p.startsWith("frmLogGeral"))
            meus << p;
    QCOMPARE(meus, QStringList());
}

void TstFrmSegurancas::listaDeTabelas_data()
{
    QTest::addColumn<int>("linhasPostal");
    QTest::addColumn<bool>("marcada");
    // The two rows sit on each side of the limit: a table of 10000 rows starts ticked, one of
    // 10001 starts unticked.
    QTest::newRow("10000 linhas") << 10000 << true;
    QTest::newRow("10001 linhas") << 10001 << false;
}

void TstFrmSegurancas::listaDeTabelas()
{
    QFETCH(int, linhasPostal);
    QFETCH(bool, marcada);
    // The company's tables are the owner role's.
    m_bd->exec("SET ROLE zelvani_dono");
    // Created while the owner role is set, so the role owns it. SET ROLE lasts for the session,
    // which is why the RESET ROLE below must come before the screen is used.
    m_bd->exec("CREATE TABLE tabpostal (numregisto bigint GENERATED BY DEFAULT AS IDENTITY, codigo text)");
    // generate_series(1, n) yields exactly n rows, so the table lands precisely on the count the
    // data row asks for.
    m_bd->exec(QStringLiteral("INSERT INTO tabpostal (codigo) SELECT g::text FROM generate_series(1, %1) g").arg(linhasPostal));
    // Its name starts with "lock", which must keep it out of the list even though the group may
    // read it.
    m_bd->exec("CREATE TABLE lockexemplo (numregisto bigint GENERATED BY DEFAULT AS IDENTITY)");
    m_bd->exec("GRANT SELECT, INSERT, UPDATE, DELETE ON tabpostal, lockexemplo TO zelvani_grupo");
    m_bd->exec("RESET ROLE");
    frmSegurancas f;
    f.Carrega();
    const QStringList l = linhasLista(f);
    QVERIFY(l.contains("x TabAgencias 2"));
    QVERIFY(l.contains(QStringLiteral("%1 tabpostal %2").arg(marcada ? "x" : "-").arg(linhasPostal)));
    // mid(2) drops the tick mark and its space, leaving the table name at the start. The
    // comparison ignores case because the list shows names such as "TabAgencias" for tables
    // created in lower case.
    for (const QString &linha : l)
        QVERIFY2(!linha.mid(2).startsWith("lock", Qt::CaseInsensitive), qPrintable(linha));
    QVERIFY(l.first().startsWith("x Acessos "));
}

// Another session holds two tables whole (a change of structure left open): the screen opens
// after one bounded wait for both, their counts unknown and their holder named; the other tables
// are counted.
void TstFrmSegurancas::listaComTabelasBloqueadas()
{
    // ACCESS EXCLUSIVE conflicts with every other lock mode, so even the SELECT that counts rows
    // has to wait. The object must live until the lock is to be released.
    apoio::TitularBloqueio titular(m_bd->name(), "LOCK TABLE tabagencias, tabutilizadores IN ACCESS EXCLUSIVE MODE");
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));
    RecordingPrompter prompter;
    frmSegurancas f;
    QElapsedTimer relogio;
    relogio.start();
    f.Carrega();
    // The time is only reported, not checked, so a slow machine does not fail the test.
    qInfo("two tables held: the screen opened after %lld ms (bound %lld ms)", relogio.elapsed(),
          qint64(Bloqueios::limite().count()));

    const QStringList l = linhasLista(f);
    QVERIFY(l.contains("x TabAgencias ?"));
    QVERIFY(l.contains("x TabUtilizadores ?"));
    // Acessos is not locked, so its count must be a number: one blocked table must not cost the
    // others theirs.
    QVERIFY2(l.first().startsWith("x Acessos ") && !l.first().endsWith(" ?"), qPrintable(l.first()));
    // The lock was taken by the test cluster's superuser, so that is the name the message has to
    // give.
    const QString fim = QStringLiteral(" não foi lido: a tabela está bloqueada pelo utilizador ") + TestCluster::get().superuser
                        + QStringLiteral(". Tente novamente.");
    // Both tables share one alert, their sentences joined by "\r"; an alert for each table would
    // make two operations here.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("ATENÇÃO!"));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("O número de registos da tabela TabAgencias") + fim
                                             + QStringLiteral("\rO número de registos da tabela TabUtilizadores") + fim);

    // Released: the next opening counts them.
    QVERIFY(titular.solta());
    // The same screen object is loaded again, which shows that an unknown count is not kept from
    // the first loading.
    f.Carrega();
    QVERIFY(linhasLista(f).contains("x TabAgencias 2"));
    // Still the one alert from the first opening: a loading without locks says nothing.
    QCOMPARE(prompter.calls.size(), 1);
}

void TstFrmSegurancas::modos()
{
    {
        // Opened plainly: both modes can be chosen, copy is the preset, and nothing goes into the
        // log just for opening.
        frmSegurancas f;
        f.Carrega();
        QCOMPARE(f.windowTitle(), frmSegurancas::Caption);
        QCOMPARE(f.lblMsg()->text(), QString());
        QVERIFY(f.optSeguranca()->isEnabled() && f.optReposicao()->isEnabled() && f.optSeguranca()->isChecked());
        QVERIFY(!f.cmdLog()->isHidden() && !f.cmdAlterarAgenda()->isHidden());
        QVERIFY(!f.optCompleta()->isEnabled());
        QVERIFY(f.optTabelas()->isChecked());
        QVERIFY(logs(m_bd->connection()).isEmpty());
    }
    {
        frmSegurancas f;
        f.Carrega();
        // With the second argument false and the third true the screen becomes the scheduled copy:
        // restore is hidden and the table list is locked, so the user cannot leave tables out.
        f.preparaFormSeg("Viagens d'Ouro", false, true);
        QCOMPARE(f.windowTitle(), QStringLiteral("CRIAÇÃO DE CÓPIA DE SEGURANÇA"));
        QVERIFY(f.optReposicao()->isHidden());
        QVERIFY(!f.lvwTabelas()->isEnabled());
        QVERIFY(f.lblMsg()->text().startsWith("Foi agendada uma cópia de segurança a efectuar pelo seu utilizador.\nDeve"));
        QVERIFY(!f.cmdLog()->isHidden());
        // Preparing the scheduled copy already writes an entry, before anything is run: action 0,
        // no workstation, no destination, and -1 where a finished run has 1 or 0.
        QCOMPARE(logs(m_bd->connection()), QStringList{m_login + "|0|||-1"});
    }
    {
        frmSegurancas f;
        f.Carrega();
        // With the second argument true the screen becomes a restore: the copy option is hidden,
        // the log button goes too, and the warning takes its own colour.
        f.preparaFormSeg("X", true, false);
        QCOMPARE(f.windowTitle(), QStringLiteral("REPOSIÇÃO DE SEGURANÇAS"));
        QVERIFY(f.optSeguranca()->isHidden() && f.optReposicao()->isChecked());
        QCOMPARE(f.lblMsg()->text().split(u'\n').size(), 3);
        QCOMPARE(f.lblMsg()->palette().color(QPalette::WindowText), frmSegurancas::CorReposicao);
        QVERIFY(f.cmdLog()->isHidden());
    }
}

// Checks that the percentage label is rewritten only when the value changes, so frequent progress
// calls do not repaint it for nothing.
void TstFrmSegurancas::progresso()
{
    frmSegurancas f;
    int escritas = 0;
    for (const int p : {0, 0, 1, 1, 2}) {
        // The "-" is a marker set before each call: if it is still there afterwards, the call
        // wrote nothing.
        f.lblStatus()->setText("-");
        f.progresso("x", p);
        if (f.lblStatus()->text() != u"-")
            ++escritas;
    }
    // Of the calls 0, 0, 1, 1, 2 only two write. That fits a starting value of 0, from which only
    // the first 1 and the 2 are changes.
    QCOMPARE(escritas, 2);
    QCOMPARE(f.lblStatus()->text(), QStringLiteral(" 2 %"));
}

void TstFrmSegurancas::copiaDoMenu()
{
    // No answers are queued, and the confirmation still lets the copy go on; tests that need a
    // refusal have to queue one.
    RecordingPrompter prompter;
    // An older archive at the destination is replaced.
    QFile antigo(m_destino->filePath("Exporta" + EstadoLogin::actual().BaseDadosActual + ".zip"));
    // The old content is not a zip, so the extraction further down can only succeed if the file
    // was really replaced.
    QVERIFY(antigo.open(QIODevice::WriteOnly));
    antigo.write("antigo");
    antigo.close();
    frmSegurancas f;
    f.Carrega();
    f.setPasta(m_destino->path());
    // Must follow Carrega, which fills the list; ticks set earlier would have no rows to act on.
    marca(f, {"TabHoteis", "TabViaturas"}, false);
    f.cmdExecutar_Click();
    QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertInfo"}));
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Seguranças da Informação"));
    QCOMPARE(prompter.calls[1].mensagem, QStringLiteral("Exportação terminada!"));
    const QString zip = m_destino->filePath("Exporta" + EstadoLogin::actual().BaseDadosActual + ".zip");
    QTemporaryDir membros;
    const auto x = ZipArchive::extract(zip, "*.*", membros.path());
    QVERIFY2(x.ok, qPrintable(x.erro));
    QStringList nomes;
    for (const QString &c : x.ficheiros)
        nomes << QFileInfo(c).fileName();
    QVERIFY(nomes.contains("ZelvaniTabAgencias.dat"));
    QVERIFY(!nomes.contains("ZelvaniTabHoteis.dat"));
    // The control file is the last member, so the data files come before it. The read below takes
    // the last extracted file on the strength of this.
    QCOMPARE(nomes.last(), InfoEmpresaXML::NomeFicheiro);
    InfoEmpresaXML::Empresa e;
    QCOMPARE(InfoEmpresaXML::le(x.ficheiros.last(), e), InfoEmpresaXML::Leitura::Lida);
    QCOMPARE(e.nome, QStringLiteral("Viagens d'Ouro"));
    // Action 1 is a copy and the final 1 its success; the destination is the absolute path of the
    // archive, not just the folder.
    QCOMPARE(logs(m_bd->connection()),
             QStringList{m_login + "|1||" + QDir(m_destino->path()).absolutePath() + "/Exporta"
                         + EstadoLogin::actual().BaseDadosActual + ".zip|1"});
    // A finished copy leaves its folder in the settings, which is what propostaAutomatica later
    // relies on.
    QSettings s;
    QCOMPARE(s.value("frmSegurancas/dirLocal").toString(), m_destino->path());
    QVERIFY(!s.value("frmSegurancas/drvLocal").toString().isEmpty());
    QVERIFY(!f.EmExecucao());
    // The shared connection is left as it was.
    QVERIFY(QSqlDatabase::database(LigacaoGeral, false).isOpen());
}

void TstFrmSegurancas::recusasSemRegisto_data()
{
    QTest::addColumn<bool>("reposicao");
    QTest::addColumn<QString>("pasta");
    QTest::addColumn<bool>("nenhuma");
    // Answers are button numbers handed out in the order of the questions: 1 goes on, 2 refuses.
    QTest::addColumn<QList<int>>("respostas");
    // Holds either the name of the operation, when the run ends at a question, or the text of the
    // last message.
    QTest::addColumn<QString>("ultima");
    QTest::newRow("cópia recusada") << false << "" << false << QList<int>{2} << "alertYesNo";
    QTest::newRow("pasta inexistente") << false << "/nao/existe" << false << QList<int>{1} << "O caminho indicado é inválido!";
    QTest::newRow("nenhuma tabela na cópia") << false << "" << true << QList<int>{1}
                                             << "Não indicou nenhuma tabela para exportar!";
    QTest::newRow("reposição recusada") << true << "" << false << QList<int>{2} << "alertYesNo";
}

void TstFrmSegurancas::recusasSemRegisto()
{
    QFETCH(bool, reposicao);
    QFETCH(QString, pasta);
    QFETCH(bool, nenhuma);
    QFETCH(QList<int>, respostas);
    QFETCH(QString, ultima);
    RecordingPrompter prompter;
    prompter.answers = respostas;
    frmSegurancas f;
    f.Carrega();
    // An empty folder in the data row means the test's own folder, which exists only once init has
    // run and so cannot be written in the table.
    f.setPasta(pasta.isEmpty() ? m_destino->path() : pasta);
    if (reposicao)
        f.optReposicao()->setChecked(true);
    // Unticks every row, so the run gets past the question and the folder check with nothing to
    // export.
    if (nenhuma)
        f.mnuDesligaTodos_Click();
    f.cmdExecutar_Click();
    const PromptCall &c = prompter.calls.last();
    // A refused question is recognised by its operation, a rejected run by its message, so one
    // column can serve both kinds of row.
    QCOMPARE(c.operation == "alertYesNo" ? c.operation : c.mensagem, ultima);
    // Refusals at this stage leave no trace in the log, unlike a restore that was authorised and
    // then failed.
    QVERIFY(logs(m_bd->connection()).isEmpty());
    QVERIFY(!f.EmExecucao());
    // Matters for the row with its own folder: a path that was rejected must not be remembered for
    // the next opening.
    QVERIFY(!QSettings().contains("frmSegurancas/dirLocal") || pasta.isEmpty());
}

void TstFrmSegurancas::reposicao()
{
    {
        // The inner scope ends this prompter and the first screen before the restore starts, so
        // the calls checked below belong to the restore alone.
        RecordingPrompter prompter;
        frmSegurancas copia;
        copia.Carrega();
        copia.setPasta(m_destino->path());
        copia.cmdExecutar_Click();
    }
    // Changes made after the copy: if the restore did its work, "mudou" disappears and the
    // original names return.
    m_bd->exec("UPDATE tabagencias SET designacao = 'mudou'");
    // Added after the copy to a table that is then unticked; the row survives only if the restore
    // leaves that table alone.
    m_bd->exec("INSERT INTO tabhoteis (hotel) VALUES ('H9')");
    // Removes the entry of the copy just made, so the two entries expected at the end can only
    // come from the restore and from the old row below.
    m_bd->exec("DELETE FROM logsegurancas");
    m_bd->exec("INSERT INTO logsegurancas (datasys, utilizador, accao, posto, destino, sucesso) VALUES "
               "('2001-01-01 00:00:00', 'velho', 1, 'P', 'x', 1)");

    RecordingPrompter prompter;
    // One answer for the first question and one for the second confirmation; both must be 1 for
    // the import to run.
    prompter.answers = {1, 1};
    frmSegurancas f;
    preparaReposicao(f);
    marca(f, {"TabHoteis"}, false);
    QString pedido;
    QStringList empresa;
    // Replaces the hook set by preparaReposicao to catch what the user would be asked to confirm:
    // the code, which is the database name, and the company name.
    f.confirmaEmpresa = [&](const QString &codigo, const QString &nome) {
        empresa << codigo << nome;
        return true;
    };
    f.pedeAutorizacao = [&](const QString &msg, const QColor &) {
        pedido = msg;
        return std::optional<AutorizacaoRestauro>(AutorizacaoRestauro{m_login, m_login, ""});
    };
    f.cmdExecutar_Click();
    QCOMPARE(pedido, QStringLiteral("Indique o Utilizador / Password de um utilizador criado nesta base de dados\rO "
                                    "processo de reposição de seguranças é IRREVERSÍVEL!"));
    QCOMPARE(empresa, QStringList({EstadoLogin::actual().BaseDadosActual, "Viagens d'Ouro"}));
    QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertYesNo", "alertInfo"}));
    QCOMPARE(prompter.calls[1].mensagem, QStringLiteral("Vai sobrepor a informação existente\rConfirme a reposição novamente, por favor."));
    // The preset button is 2, the one that refuses, so a careless Enter does not overwrite the
    // data.
    QCOMPARE(prompter.calls[1].defaultIndex, 2);
    QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Importação Terminada!"));
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT designacao FROM tabagencias ORDER BY numregisto"),
             QStringList({"Primeira", "Segunda"}));
    // The unticked table kept its rows.
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT hotel FROM tabhoteis"), QStringList{"H9"});
    // The archive's log (taken before its own entry), the restore's entry, then what the archive
    // lacked of the log saved before the restore.
    const QStringList depois = logs(m_bd->connection());
    // The archive was taken before its copy was logged, so it brings no entries. That leaves the
    // restore's own entry and "velho", which comes second despite its 2001 date because the order
    // is by numregisto.
    QCOMPARE(depois.size(), 2);
    QVERIFY(depois[0].startsWith(m_login + "|2||"));
    QVERIFY(depois[0].endsWith("|1"));
    QCOMPARE(depois[1], QStringLiteral("velho|1|P|x|1"));
}

void TstFrmSegurancas::reposicaoSemArquivo()
{
    RecordingPrompter prompter;
    // A single answer is enough: without an archive the run ends before a second question.
    prompter.answers = {1};
    frmSegurancas f;
    preparaReposicao(f);
    bool mostrou = false;
    // The assignment both records the call and returns true, so a hook called by mistake would
    // show up in mostrou.
    f.confirmaEmpresa = [&](const QString &, const QString &) { return mostrou = true; };
    f.cmdExecutar_Click();
    QVERIFY(!mostrou);
    QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertInfo"}));
    QVERIFY(prompter.calls[1].mensagem.startsWith("Não existe ficheiro de controle ou a origem não contém ficheiros "
                                                  "válidos para esta importação !\rNão vai ser possivel importar os "
                                                  "dados!\rVerifique o diretório temporário: "));
    // Authorisation had been given by then, so the failed attempt is logged: action 2, result 0.
    const QStringList l = logs(m_bd->connection());
    QCOMPARE(l.size(), 1);
    QVERIFY(l[0].startsWith(m_login + "|2|") && l[0].endsWith("|0"));
}

void TstFrmSegurancas::reposicaoArquivoNaoNormal_data()
{
    QTest::addColumn<bool>("canal");
    QTest::newRow("canal") << true;
    QTest::newRow("pasta") << false;
}

// An archive's name taken by a pipe or a folder: refused by its name, never opened.
void TstFrmSegurancas::reposicaoArquivoNaoNormal()
{
    QFETCH(bool, canal);
    RecordingPrompter prompter;
    prompter.answers = {1};
    frmSegurancas f;
    preparaReposicao(f);
    const QString nome = "Exporta" + EstadoLogin::actual().BaseDadosActual + ".zip";
    const QString caminho = m_destino->filePath(nome);
    // Opening a pipe for reading blocks until somebody writes to it, so a screen that tried to
    // open this one would hang the test instead of failing it.
    if (canal)
        QCOMPARE(::mkfifo(QFile::encodeName(caminho).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkpath(caminho));
    bool mostrou = false;
    f.confirmaEmpresa = [&](const QString &, const QString &) { return mostrou = true; };
    f.cmdExecutar_Click();
    QVERIFY(!mostrou);
    QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertInfo"}));
    // The message gives the bare file name, not the whole path, and the same sentence serves for
    // the pipe and the folder.
    QCOMPARE(prompter.calls[1].mensagem,
             nome + " não é um ficheiro que possa ser lido (é uma pasta, um dispositivo ou um canal).\r"
                    "Não vai ser possivel importar os dados!");
}

void TstFrmSegurancas::reposicaoComparaEmpresa_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("mensagem");
    // "OUTRA" is only a marker: the test replaces it with the current database name in capitals.
    QTest::newRow("código noutra caixa") << "OUTRA" << "Viagens d'Ouro"
                                         << "Foram detetadas diferenças nos dados a importar:Os codigos são diferentes.";
    QTest::newRow("ambos") << "OUTRA" << "Outra"
                           << "Foram detetadas diferenças nos dados a importar:Os codigos são diferentes.\rOs nomes são "
                              "diferentes.";
}

void TstFrmSegurancas::reposicaoComparaEmpresa()
{
    QFETCH(QString, codigo);
    QFETCH(QString, nome);
    QFETCH(QString, mensagem);
    // In capitals the code differs from the real one by case alone, and must still be reported as
    // different. Any other code in the data row would be used as written.
    arquivo(codigo == "OUTRA" ? EstadoLogin::actual().BaseDadosActual.toUpper() : codigo, nome);
    RecordingPrompter prompter;
    // Accepts the restore, then declines when told of the differences.
    prompter.answers = {1, 2};
    frmSegurancas f;
    preparaReposicao(f);
    f.cmdExecutar_Click();
    QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertYesNo"}));
    QCOMPARE(prompter.calls[1].mensagem, mensagem);
    QCOMPARE(prompter.calls[1].pergunta, QStringLiteral("Deseja Continuar?"));
    // Stopping at the comparison leaves no log entry, although the login had already been
    // authorised.
    QVERIFY(logs(m_bd->connection()).isEmpty());
}

void TstFrmSegurancas::reposicaoFalhadaNaoDizTerminada()
{
    // An archive whose data file is cut short: the import fails and says so; no "Importação Terminada!".
    QTemporaryDir t;
    // The member's name ties the file to its table, so the import takes this one for TabAgencias.
    QFile dat(t.filePath("ZelvaniTabAgencias.dat"));
    QVERIFY(dat.open(QIODevice::WriteOnly));
    // The length is given because the data holds zero bytes; without it the array would end at the
    // first one.
    dat.write(QByteArray("\x01\x00\x0A\x00", 4));
    // Closing writes the buffered bytes to disk, which has to happen before the archive is packed
    // from the file.
    dat.close();
    // Code and name match the current company, so the comparison passes and the run reaches the
    // damaged data.
    arquivo(EstadoLogin::actual().BaseDadosActual, "Viagens d'Ouro", {dat.fileName()});
    RecordingPrompter prompter;
    prompter.answers = {1, 1};
    frmSegurancas f;
    preparaReposicao(f);
    f.cmdExecutar_Click();
    // The failure itself is an alertError; the alertInfo after it tells the user what became of
    // the data.
    QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertYesNo", "alertError", "alertInfo"}));
    QCOMPARE(prompter.calls.last().mensagem,
             QStringLiteral("A reposição não se efectuou: nenhuma tabela foi reposta e os dados ficaram como estavam."));
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT designacao FROM tabagencias ORDER BY numregisto"),
             QStringList({"Primeira", "Segunda"}));
    const QStringList l = logs(m_bd->connection());
    QCOMPARE(l.size(), 1);
    QVERIFY(l[0].endsWith("|0"));
}

void TstFrmSegurancas::pastaTrabalhoCheia_data()
{
    QTest::addColumn<bool>("reposicao");
    QTest::addColumn<qint64>("livres"); // left free in the work folder
    // Not a page: the copy's control file cannot be written, nor the restore's read out of the archive.
    QTest::newRow("cópia, pasta sem espaço") << false << qint64(0);
    QTest::newRow("reposição, pasta sem espaço") << true << qint64(0);
    // The copy's control file fits, the tables' data files do not; the restore's extraction finds
    // no room beside the reserve it leaves free.
    QTest::newRow("cópia, 256 KB livres") << false << qint64(256 << 10);
    // 256 << 10 is 262144 bytes. Here that is the whole free space, while the last row adds the
    // same amount on top of ZipArchive::ReservaDisco, so small files fit without touching the
    // reserve.
    QTest::newRow("reposição, 256 KB livres") << true << qint64(256 << 10);
    // The restore's control file is read and the company confirmed; its tables' data files do not fit.
    QTest::newRow("reposição, sem lugar para as tabelas") << true << ZipArchive::ReservaDisco + (256 << 10);
}

// The work folder (TEMP) on a small filesystem of the test's own, with little or no room: the
// user reads one sentence that names the folder and says the disk is full, never that a sound
// archive is not valid; the archive in the destination and the company's data are kept, and
// nothing is left in the work folder.
void TstFrmSegurancas::pastaTrabalhoCheia()
{
    QFETCH(bool, reposicao);
    QFETCH(qint64, livres);
    // About a megabyte of rows: more than the small folder takes.
    m_bd->exec("INSERT INTO loggeral (data, hora, utilizador, opcao, accao, descricao, detalhe) SELECT '2024-01-01', "
               "'10:00:00', 'ana', 'o', 'a', 'linha ' || g, repeat(md5(g::text), 16) FROM generate_series(1, 2000) g");
    const QString zip = m_destino->filePath("Exporta" + EstadoLogin::actual().BaseDadosActual + ".zip");
    {
        // This copy runs with the normal TEMP, because the restore rows need a sound archive and
        // the copy rows need an older one that must survive.
        RecordingPrompter prompter;
        frmSegurancas copia;
        copia.Carrega();
        copia.setPasta(m_destino->path());
        copia.cmdExecutar_Click();
        QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertInfo"}));
    }
    QFile f(zip);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Kept in memory to compare byte by byte after the failed run.
    const QByteArray arquivo = f.readAll();
    f.close();
    m_bd->exec("UPDATE tabagencias SET designacao = 'mudou'");
    // Drops the first copy's entry, so the single entry expected at the end belongs to the failed
    // run.
    m_bd->exec("DELETE FROM logsegurancas");

    apoio::PastaCheia trabalho(livres);
    // When the small filesystem cannot be set up here, the reason is given and the test is
    // skipped, not failed.
    if (!trabalho.porque().isEmpty())
        QSKIP(qPrintable(trabalho.porque()));
    const QByteArray temp = qgetenv("TEMP");
    qputenv("TEMP", trabalho.caminho().toUtf8());
    // Puts TEMP back on every way out, including a failed check that returns early. Being declared
    // after trabalho, it runs before the small folder is taken down.
    const auto repoeTemp = qScopeGuard([&] { qputenv("TEMP", temp); });

    RecordingPrompter prompter;
    prompter.answers = {1, 1};
    // Built after TEMP was changed, so the screen works in the small folder from its first step.
    frmSegurancas ecra;
    if (reposicao) {
        preparaReposicao(ecra);
    } else {
        ecra.Carrega();
        ecra.setPasta(m_destino->path());
    }
    ecra.cmdExecutar_Click();
    QVERIFY(!prompter.calls.isEmpty());
    // How many questions come first depends on where the space runs out, so the test asks only
    // that everything before the final message is a yes or no question.
    QStringList antes = prompter.operations();
    antes.removeLast();
    QCOMPARE(antes, QStringList(antes.size(), QStringLiteral("alertYesNo")));
    const PromptCall &c = prompter.calls.last();
    QCOMPARE(c.operation, QStringLiteral("alertInfo"));
    QCOMPARE(c.icon, 2);
    // The sentence must name a file or folder inside the work folder, hence the "/" after the
    // path; the exact name is left open.
    const QString inicio = (reposicao ? QStringLiteral("A reposição não foi feita")
                                      : QStringLiteral("A cópia de segurança não foi feita"))
                           + QStringLiteral(" porque não foi possível gravar na pasta de trabalho \"") + trabalho.caminho()
                           + u'/';
    QVERIFY2(c.mensagem.startsWith(inicio) && c.mensagem.endsWith(QStringLiteral("\" (o disco está cheio).")),
             qPrintable(c.mensagem));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Same bytes as before: a copy that fails must not damage or replace the archive already in
    // the destination.
    QCOMPARE(f.readAll(), arquivo);
    // The rows changed after the copy are still there, so a failed restore has not half replaced
    // them either.
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT designacao FROM tabagencias ORDER BY numregisto"),
             QStringList({"mudou", "mudou"}));
    QCOMPARE(logs(m_bd->connection()).size(), 1);
    QVERIFY(logs(m_bd->connection()).first().endsWith("|0"));
    QCOMPARE(trabalho.outras(), QStringList());
}

void TstFrmSegurancas::reposicaoPorLoginSemDireitos_data()
{
    // Answer to the third prompt, the warning about the tables. The last row has 0 because that
    // run gets a plain message there and asks nothing.
    QTest::addColumn<int>("resposta");
    QTest::addColumn<bool>("soEssas"); // only the tables the login may not restore are ticked
    QTest::newRow("pára") << 2 << false;
    QTest::newRow("continua sem elas") << 1 << false;
    QTest::newRow("nenhuma outra marcada") << 0 << true;
}

// A program login without rights over the rights rows, the history and the parameters is told
// before anything runs; it stops with nothing changed, or the rest is restored without them.
void TstFrmSegurancas::reposicaoPorLoginSemDireitos()
{
    QFETCH(int, resposta);
    QFETCH(bool, soEssas);
    // Roles belong to the whole PostgreSQL server, not to one database, so the process number
    // keeps two simultaneous runs from sharing a name.
    const QString maria = QStringLiteral("frmseg%1_maria").arg(QCoreApplication::applicationPid());
    const QString senha = QStringLiteral("Senha-Maria1");
    {
        // A company database as a first login makes it: program logins work in it as its group.
        m_bd.reset();
        // Lives only inside this block, so the company database is finished with before the role
        // is dropped at the end.
        const apoio::BaseEmpresa base(QStringLiteral("frmseg_empresa"));
        // Opened under the name of the program's shared connection, which m_bd had to give up
        // first.
        QSqlDatabase geral = TestCluster::get().superuserConnection(LigacaoGeral, base.nome());
        QVERIFY(geral.open());
        EstadoLogin &l = EstadoLogin::actual();
        // The archive's name and the company code both follow this value, so it must be set before
        // the copy.
        l.BaseDadosActual = base.nome();
        const auto executa = [&geral](const QString &sql) {
            QSqlQuery q(geral);
            QVERIFY2(q.exec(sql), qPrintable(sql + u' ' + q.lastError().text()));
        };
        executa("INSERT INTO tabagencias (agencia, designacao) VALUES ('A1', 'Primeira'), ('A2', 'Segunda')");
        {
            RecordingPrompter prompter;
            frmSegurancas copia;
            copia.Carrega();
            copia.setPasta(m_destino->path());
            copia.cmdExecutar_Click();
            QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Exportação terminada!"));
        }
        // Clears a role of the same name left by a run that stopped before its own DROP ROLE.
        apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE IF EXISTS %1").arg(maria));
        base.criaLogin(maria, senha);
        // From here the data departs from the archive: each "Depois" row is lost if its table is
        // restored and stays if it is skipped.
        executa("UPDATE tabagencias SET designacao = 'mudou'");
        executa(QStringLiteral("INSERT INTO acessos (utilizador, chave, value) VALUES ('%1', 'Depois', 1)").arg(maria));
        executa("INSERT INTO loggeral (utilizador, accao) VALUES ('rui', 'Depois')");
        executa("INSERT INTO paramgeral (empresa_designacao) VALUES ('Depois')");
        // Sums up the four tables in one string: "1|1|1|mudou,mudou" means nothing was restored,
        // and a 0 would betray a protected table that was replaced.
        const auto depois = [&geral] {
            return apoio::linhas(geral, "SELECT (SELECT count(*) FROM acessos WHERE chave = 'Depois') || '|' || "
                                        "(SELECT count(*) FROM loggeral WHERE accao = 'Depois') || '|' || "
                                        "(SELECT count(*) FROM paramgeral WHERE empresa_designacao = 'Depois') || '|' || "
                                        "(SELECT string_agg(designacao, ',' ORDER BY numregisto) FROM tabagencias)");
        };

        RecordingPrompter prompter;
        prompter.answers = {1, 1, resposta};
        frmSegurancas f;
        preparaReposicao(f);
        // Ticks only the five tables this login may not restore, which leaves nothing to carry on
        // with.
        if (soEssas) {
            f.mnuDesligaTodos_Click();
            marca(f, {"Acessos", "Actualiza", "LogGeral", "LogSegurancas", "ParamGeral"}, true);
        }
        f.pedeAutorizacao = [&](const QString &, const QColor &) {
            return std::optional<AutorizacaoRestauro>(AutorizacaoRestauro{maria, maria, senha});
        };
        // A password login, as from a workstation.
        const QString servidor = l.ServidorActual;
        l.ServidorActual = QStringLiteral("127.0.0.1:%1").arg(TestCluster::get().port);
        f.cmdExecutar_Click();
        // Put back, and the password cleared, before the checks start: a failed check returns at
        // once and would leave both to the next test.
        l.ServidorActual = servidor;
        l.PasswordActual.clear();

        // Guards the index on the next line: a run that stopped early must fail here instead of
        // reading past the end.
        QVERIFY(prompter.calls.size() >= 3);
        const PromptCall &aviso = prompter.calls[2];
        // One line for each table, with the reason it is refused. These five are named in every
        // case; the full selection adds three more.
        const QString nomeadas = QStringLiteral("O utilizador %1 não pode repor estas tabelas:"
                                                "\r- Acessos: só o administrador do servidor de base de dados a pode repor."
                                                "\r- Actualiza: só o administrador do servidor de base de dados a pode repor."
                                                "\r- LogGeral: só o administrador do servidor de base de dados a pode repor."
                                                "\r- LogSegurancas: só o administrador do servidor de base de dados a pode "
                                                "repor."
                                                "\r- ParamGeral: só um utilizador com acesso a gravar os \"Parâmetros "
                                                "Gerais da Aplicação\" a pode repor.")
                                     .arg(maria);
        if (soEssas) {
            // Nothing would be left to restore: told, and nothing asked.
            QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertYesNo", "alertInfo"}));
            QCOMPARE(aviso.mensagem, nomeadas + QStringLiteral("\rNão foi reposta nenhuma tabela."));
            // The counts still stand at 1 and the agencies at "mudou": being told of the tables
            // changes nothing.
            QCOMPARE(depois(), QStringList{"1|1|1|mudou,mudou"});
        } else if (resposta == 2) {
            QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertYesNo", "alertYesNo"}));
            QCOMPARE(depois(), QStringList{"1|1|1|mudou,mudou"});
        } else {
            QCOMPARE(prompter.operations(), QStringList({"alertYesNo", "alertYesNo", "alertYesNo", "alertInfo"}));
            QCOMPARE(prompter.calls.last().mensagem, QStringLiteral("Importação Terminada!"));
            // The agencies came back from the archive while the three "Depois" rows stayed, so the
            // tables named in the warning really were left out.
            QCOMPARE(depois(), QStringList{"1|1|1|Primeira,Segunda"});
        }
        if (!soEssas) {
            // The error reports only grow: replacing them is the administrator's too.
            // So do the users, whose restore holds up every entry meanwhile, and the copies'
            // schedule, as its own dialog would change it.
            QCOMPARE(aviso.mensagem, nomeadas + QStringLiteral("\r- SegurancasConfigura: só um utilizador com acesso a "
                                                               "alterar o agendamento das \"Seguranças e Reposição da Base "
                                                               "de Dados\" a pode repor."
                                                               "\r- TabAnomalias: só o administrador do servidor de base "
                                                               "de dados a pode repor."
                                                               "\r- TabUtilizadores: só um administrador do programa a "
                                                               "pode repor."));
            QCOMPARE(aviso.pergunta, QStringLiteral("Deseja continuar a reposição sem estas tabelas?"));
            // Esc counts as button 2, the answer that stops the restore.
            QCOMPARE(aviso.escIndex, 2);
        }
        // PostgreSQL does not drop a database that still has connections, so this one closes
        // before base goes out of scope.
        geral.close();
    }
    apoio::BaseEmpresa::administra(QStringLiteral("DROP ROLE %1").arg(maria));
}

void TstFrmSegurancas::fechoRecusadoDuranteExecucao()
{
    RecordingPrompter prompter;
    prompter.answers = {1};
    frmSegurancas f;
    preparaReposicao(f);
    // isVisible tells nothing about a window that was not shown, so the screen must be on display
    // for the checks on closing.
    f.show();
    bool visivelAposFechar = false;
    // The authorisation hook is called in the middle of a run, which makes it the place to try
    // closing the window and clicking again.
    f.pedeAutorizacao = [&](const QString &, const QColor &) {
        f.close();
        visivelAposFechar = f.isVisible();
        f.cmdExecutar_Click(); // a second click while running does nothing
        // An empty optional abandons the authorisation, so the run ends there without another
        // message.
        return std::optional<AutorizacaoRestauro>();
    };
    f.cmdExecutar_Click();
    QVERIFY(visivelAposFechar);
    // A second run started by the inner click would have asked its own question and made two
    // operations.
    QCOMPARE(prompter.operations(), QStringList{"alertYesNo"});
    QVERIFY(!f.EmExecucao());
    // With the run over, the same close is accepted.
    f.close();
    QVERIFY(!f.isVisible());
}

void TstFrmSegurancas::propostaAutomatica()
{
    // The automatic copy has no user to choose a folder; it takes the remembered one, so this must
    // be stored before the screen is used.
    QSettings().setValue("frmSegurancas/dirLocal", m_destino->path());
    RecordingPrompter prompter;
    frmSegurancas f;
    // Returns once the copy is done and the window hidden, so the results can be checked straight
    // away.
    f.ShowSegProposta("Viagens d'Ouro");
    // No confirmation: straight to the copy and its own message.
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Exportação terminada!"));
    const QStringList l = logs(m_bd->connection());
    // Two entries: the proposal, with action 0 and -1, and then the copy itself, with action 1 and
    // its success.
    QCOMPARE(l.size(), 2);
    QCOMPARE(l[0], m_login + "|0|||-1");
    QVERIFY(l[1].startsWith(m_login + "|1|") && l[1].endsWith("|1"));
    QVERIFY(!f.isVisible());
}

void TstFrmSegurancas::aberturaPelaAgenda()
{
    // As the main window's proposal opens it: built by the registry, ShowFormSeg by name.
    RegistoEcras r = RegistoEcras::programa();
    // Adds the factory that constroi below depends on.
    RegistaEcrasBackup(r);
    const std::unique_ptr<QWidget> w = r.entrada(u"frmSegurancas")->constroi();
    QString titulo;
    // Starts as true, so if the timer never finds the screen the check at the end fails instead of
    // passing by default.
    bool listaActiva = true;
    QTimer espera;
    // Runs inside the modal window's own event loop. It repeats every 20 ms, so a tick that comes
    // before the window is active does no harm; the first one that finds it reads the state and
    // closes it.
    connect(&espera, &QTimer::timeout, this, [&] {
        if (auto *f = qobject_cast<frmSegurancas *>(QApplication::activeModalWidget())) {
            titulo = f->windowTitle();
            listaActiva = f->lvwTabelas()->isEnabled();
            f->close();
        }
    });
    espera.start(20);
    // The call does not return until the modal window closes, so the timer must already be
    // running. invokeMethod finds the method by name and argument types and gives false when none
    // matches.
    QVERIFY(QMetaObject::invokeMethod(w.get(), "ShowFormSeg", Q_ARG(QString, "Viagens d'Ouro"), Q_ARG(bool, false),
                                      Q_ARG(bool, true)));
    QCOMPARE(titulo, QStringLiteral("CRIAÇÃO DE CÓPIA DE SEGURANÇA"));
    QVERIFY(!listaActiva);
    // Only the opening entry is there: closing the screen without running the copy adds nothing.
    QCOMPARE(logs(m_bd->connection()), QStringList{m_login + "|0|||-1"});
}

ZELVANI_TEST_MAIN(TstFrmSegurancas)
#include "tst_frm_segurancas.moc"
