// The backup log's viewer, the schedule's settings and the activity-log viewer, offscreen.
#include "apoio_backup.h"
#include "app/segurancas_configura_dados.h"
#include "backup/frm_log_geral.h"
#include "backup/frm_segurancas_configura.h"
#include "backup/frm_segurancas_ver_log.h"
#include "controls/edatas.h"
#include "controls/ehoras.h"
#include "controls/selopta.h"
#include "lists/clistviewmanager.h"
#include "lists/grid_model.h"
#include "lists/grid_view.h"
#include "services/bloqueios.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/ponteiro_na_espera.h"
#include "support/recording_prompter.h"
#include "support/titular_bloqueio.h"
#include "util/registo_alterado.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

namespace {

// Reads one column top to bottom, so a test can compare contents and order together.
// GetColumnValue takes row numbers starting at 1, which is why the loop includes linhas(); the
// grid's own model, used by the schedule tests, counts its rows from 0.
QStringList coluna(const CListViewManager *m, const GridView *g, const QString &campo)
{
    QStringList r;
    for (int i = 1; i <= g->linhas(); ++i)
        r << m->GetColumnValue(campo, i, true).toString();
    return r;
}

} // namespace

// QTest runs the private slots in the order declared, and a slot ending in _data supplies the rows
// for the slot of the same name. The tests call the forms' handlers directly, such as
// cmdGravar_Click, and then look at three places: the widgets, the RecordingPrompter's calls and
// the table itself.
class TstVisores : public QObject {
    Q_OBJECT
private slots:
    void init();
    void registoDeCopias();
    void agendaDeTabelaVazia();
    void agendaDeUmaLinha();
    void agendaSemUtilizadores();
    void agendaDesactualizadaRecusada();
    void agendaEsperaComPonteiroOcupado();
    void aberturaComTabelaBloqueada_data();
    void aberturaComTabelaBloqueada();
    void historico();
    void historicoReducao();
    void historicoIlegivel();

private:
    // Owned here and replaced before each test, so rows inserted by one test are not seen by the
    // next.
    std::unique_ptr<TestDatabase> m_bd;
};

// QtTest calls this before every test function and again before every data row.
void TstVisores::init()
{
    // The old database object has to go first. Plain assignment would build the new "visores"
    // while the old one of the same name still existed.
    m_bd.reset();
    m_bd = apoio_backup::baseDados("visores");
}

// The four rows sit on both sides of the default range's edges. With today at 2024-03-01 the range
// starts on 2024-01-31, so the row of 30 January at 23:59:59 misses it by one second and the row
// of 2 March at 00:00:00 is just past its end.
void TstVisores::registoDeCopias()
{
    m_bd->exec("INSERT INTO logsegurancas (datasys, utilizador, accao, posto, destino, sucesso) VALUES "
               "('2024-01-30 23:59:59', 'ana', 1, 'P', 'fora', 1), ('2024-01-31 00:00:00', 'ana', 0, 'P', '', -1), "
               "('2024-03-01 23:59:59', 'rui', 2, 'Q', '/c/x.zip', 0), ('2024-03-02 00:00:00', 'rui', 1, 'Q', 'amanha', 1)");
    // Fixed before Carrega, because the form works out its two default dates from the clock while
    // loading.
    FixedClock relogio(QDate(2024, 3, 1), QTime(9, 0));
    frmSegurancas_VerLog v;
    v.Carrega();
    QCOMPARE(v.windowTitle(), QStringLiteral("Consulta do Registo de Cópias de  Segurança / Reposições Efectuadas"));
    QCOMPARE(v.edatDataInicial()->ConteudoAMD(), QStringLiteral("2024-01-31"));
    QCOMPARE(v.edatDataFinal()->ConteudoAMD(), QStringLiteral("2024-03-01"));
    // The 31 days to today, newest first.
    QCOMPARE(coluna(v.clsLista(), v.lvwLog(), "Destino"), QStringList({"/c/x.zip", ""}));
    // The stored codes come out as words: accao 2 is "Reposição" and 0 is "Aviso"; sucesso 0 is
    // "Mal Sucedido" and -1 shows as blank.
    QCOMPARE(coluna(v.clsLista(), v.lvwLog(), "Accao"), QStringList({"Reposição", "Aviso"}));
    QCOMPARE(coluna(v.clsLista(), v.lvwLog(), "Sucesso"), QStringList({"Mal Sucedido", ""}));
    QCOMPARE(coluna(v.clsLista(), v.lvwLog(), "Hora"), QStringList({"23:59:59", "00:00:00"}));
    // The rows a printout reads, without the window.
    const auto linhas = LogSegurancas::linhasVisor(m_bd->connection(), v.filtro());
    QCOMPARE(linhas.size(), 2);
    QCOMPARE(linhas[0].Accao, QStringLiteral("Reposição"));

    // Empty dates lift the range. The two rows with accao 1 are exactly the ones the default range
    // left out, so finding both shows that neither date still applies.
    v.eselAccao()->setChave("1");
    v.edatDataInicial()->setConteudoAMD("");
    v.edatDataFinal()->setConteudoAMD("");
    v.cmdProcurar_Click();
    QCOMPARE(coluna(v.clsLista(), v.lvwLog(), "Destino"), QStringList({"amanha", "fora"}));
    // An empty key takes the accao filter away again. "UI" finds "rui", so the user filter matches
    // part of a name and ignores case.
    v.eselAccao()->setChave("");
    v.txtUtilizador()->setText("UI");
    v.cmdProcurar_Click();
    QCOMPARE(coluna(v.clsLista(), v.lvwLog(), "Destino"), QStringList({"amanha", "/c/x.zip"}));
    // With the server gone the grid keeps what it showed.
    EstadoLogin::actual().ServidorActual = "127.0.0.1:1";
    // With the filter cleared, a search that worked would list all four rows; the 2 still counted
    // below are those of the search before.
    v.txtUtilizador()->clear();
    v.cmdProcurar_Click();
    QCOMPARE(v.lvwLog()->linhas(), 2);
}

// With no schedule stored, the form opens on its defaults, and the save has to create the row from
// what was ticked and typed.
void TstVisores::agendaDeTabelaVazia()
{
    m_bd->exec("INSERT INTO tabutilizadores (utilizador) VALUES ('ana'), ('joana')");
    RecordingPrompter prompter;
    frmSegurancasConfigura c;
    c.Carrega();
    QCOMPARE(c.eselEntrada_Saida()->chave(), QStringLiteral("0"));
    QVERIFY(c.optDia_Semana(0)->isChecked());
    // isHidden tells whether the frame itself was hidden, even while its window is not on screen,
    // when isVisible would be false in both states.
    QVERIFY(c.fraSemana()->isHidden());
    QCOMPARE(c.ehorHora()->ConteudoHMS(), QString());
    QCOMPARE(c.lvwUtilizadores()->linhas(), 2);
    // Model row 1 is the second user, joana, and the saved list reads "joana;": each name is
    // followed by a semicolon.
    c.lvwUtilizadores()->modelo()->setMarcada(1, true);
    c.optDia_Semana(1)->setChecked(true);
    QVERIFY(!c.fraSemana()->isHidden());
    // Box 6 is Sunday and box 0 Monday, so the row saved below ends in 0 for segunda and 1 for
    // domingo.
    c.chkDia(6)->setChecked(true);
    c.ehorHora()->setConteudoHMS("08:30");
    c.cmdGravar_Click();
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Configurações Gravadas!"));
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT entrada_saida, utilizadores, dia_semana, hora, segunda, domingo "
                                               "FROM segurancasconfigura"),
             QStringList{"0|joana;|1|08:30|0|1"});
}

// Loads a stored row whose values differ from what the form writes, then saves it untouched to see
// what is put in their place.
void TstVisores::agendaDeUmaLinha()
{
    m_bd->exec("INSERT INTO tabutilizadores (utilizador) VALUES ('ana'), ('jo'), ('Joana')");
    m_bd->exec("INSERT INTO segurancasconfigura (entrada_saida, utilizadores, dia_semana, hora, segunda, terca, quarta, "
               "quinta, sexta, sabado, domingo) VALUES (-1, 'JOANA;', 0, '18:00', 1, 0, 0, 0, 0, 0, 1)");
    RecordingPrompter prompter;
    frmSegurancasConfigura c;
    c.Carrega();
    // -1 shows as the entry; whole entries only: neither "ana" nor "jo" is ticked by "JOANA;".
    QCOMPARE(c.eselEntrada_Saida()->chave(), QStringLiteral("0"));
    const GridModel *m = c.lvwUtilizadores()->modelo();
    // Collects the ticked rows. The two cells are joined so that the check does not depend on
    // which column holds the name.
    QStringList marcados;
    for (int i = 0; i < m->linhas(); ++i)
        if (m->marcada(i))
            marcados << m->celula(i, 0) + m->celula(i, 1);
    QCOMPARE(marcados.size(), 1);
    QVERIFY(marcados[0].contains("Joana"));
    QVERIFY(c.chkDia(0)->isChecked() && c.chkDia(6)->isChecked());
    QCOMPARE(c.ehorHora()->ConteudoHMS(), QStringLiteral("18:00"));
    // Saving without a change still rewrites the row: -1 becomes 0, and "JOANA;" becomes "Joana;",
    // spelled as in the users' table. The count of 1 shows that no second row was added.
    c.cmdGravar_Click();
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT count(*), min(entrada_saida), min(utilizadores) FROM segurancasconfigura"),
             QStringList{"1|0|Joana;"});
}

// Saving with nobody ticked asks first. Answer 2, also the default, leaves the table without a
// row; answer 1 writes the schedule with an empty user list.
void TstVisores::agendaSemUtilizadores()
{
    m_bd->exec("INSERT INTO tabutilizadores (utilizador) VALUES ('ana')");
    RecordingPrompter prompter;
    prompter.answers = {2};
    frmSegurancasConfigura c;
    c.Carrega();
    c.cmdGravar_Click();
    QCOMPARE(prompter.operations(), QStringList{"alertYesNo"});
    QCOMPARE(prompter.calls[0].titulo, frmSegurancasConfigura::Caption);
    QCOMPARE(prompter.calls[0].mensagem,
             QStringLiteral("Não indicou utilizadores.\rSe continuar desta forma, não serão propostas seguranças."));
    QCOMPARE(prompter.calls[0].pergunta, QStringLiteral("Pretende continuar desta forma?"));
    QCOMPARE(prompter.calls[0].defaultIndex, 2);
    QVERIFY(apoio::linhas(m_bd->connection(), "SELECT 1 FROM segurancasconfigura").isEmpty());
    prompter.clear();
    prompter.answers = {1};
    c.cmdGravar_Click();
    // A list holding one empty string means one row with no users, unlike the empty list checked
    // after the first answer.
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT utilizadores FROM segurancasconfigura"), QStringList{""});
}

// Another desk saved the schedule after the screen showed it: the screen's save is refused with
// the master screens' sentence, the other desk's hour stays and is shown; saved again from there
// it goes through.
void TstVisores::agendaDesactualizadaRecusada()
{
    m_bd->exec("INSERT INTO tabutilizadores (utilizador) VALUES ('ana')");
    m_bd->exec("INSERT INTO segurancasconfigura (entrada_saida, utilizadores, dia_semana, hora) VALUES (0, 'ana;', 0, '18:00')");
    RecordingPrompter prompter;
    frmSegurancasConfigura c;
    c.Carrega();
    // Reading and saving through SegurancasConfiguraDados plays the other desk. gravar receives
    // the versao that came with the record, so this save is accepted, and the one the form read in
    // Carrega is then out of date.
    std::optional<SegurancasConfigura> outra = SegurancasConfiguraDados::ler(m_bd->connection());
    QVERIFY(outra);
    outra->Hora = QStringLiteral("20:00");
    SegurancasConfiguraDados::gravar(m_bd->connection(), *outra, outra->versao);

    c.ehorHora()->setConteudoHMS("08:30");
    c.cmdGravar_Click();
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    QCOMPARE(prompter.calls[0].titulo, RegistoAlterado::Titulo);
    QCOMPARE(prompter.calls[0].mensagem, RegistoAlterado::Texto);
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT hora FROM segurancasconfigura"), QStringList{"20:00"});
    // The refusal also reloads the form: the 08:30 typed above is replaced by the stored 20:00.
    QCOMPARE(c.ehorHora()->ConteudoHMS(), QStringLiteral("20:00"));

    // After the reload the form holds the current version, so the same hour can be saved. A
    // refusal and a success both arrive as alertInfo, so the message text is needed to tell them
    // apart.
    prompter.clear();
    c.ehorHora()->setConteudoHMS("08:30");
    c.cmdGravar_Click();
    c.cmdGravar_Click(); // from what it saved, the next save goes through too
    QCOMPARE(prompter.operations(), (QStringList{"alertInfo", "alertInfo"}));
    QCOMPARE(prompter.calls[1].mensagem, QStringLiteral("Configurações Gravadas!"));
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT utilizadores, hora FROM segurancasconfigura"),
             QStringList{"ana;|08:30"});
}

// A colleague holds the schedule's row: the save waits with the hourglass and is refused after
// the bound, nothing written; once he lets go the same save goes through.
void TstVisores::agendaEsperaComPonteiroOcupado()
{
    // The bound belongs to the whole process, so the guard puts the old one back even when a
    // failed check returns from the test early.
    const auto limite = Bloqueios::limite();
    Bloqueios::defineLimite(std::chrono::milliseconds(1500));
    const auto repoe = qScopeGuard([limite] { Bloqueios::defineLimite(limite); });
    m_bd->exec("INSERT INTO tabutilizadores (utilizador) VALUES ('ana')");
    m_bd->exec("INSERT INTO segurancasconfigura (entrada_saida, utilizadores, dia_semana, hora) VALUES (0, 'ana;', 0, '18:00')");
    RecordingPrompter prompter;
    frmSegurancasConfigura c;
    c.Carrega();
    c.ehorHora()->setConteudoHMS("08:30");
    // Taken after Carrega, so that the save is the step that meets the locked row.
    apoio::TitularBloqueio titular(m_bd->name(), QStringLiteral("SELECT * FROM segurancasconfigura FOR UPDATE"));
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));
    // Runs the save and returns the pointer's shape seen during the wait. Once the save is over,
    // the shape reported is -1 and no longer the hourglass.
    const int forma = apoio::ponteiroNaEspera(m_bd->name(), 0, nullptr, [&] { c.cmdGravar_Click(); });
    QCOMPARE(forma, int(Qt::WaitCursor));
    QCOMPARE(apoio::formaDoPonteiro(), -1);
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    QVERIFY2(prompter.calls[0].mensagem.contains(QStringLiteral("esperou demasiado")), qPrintable(prompter.calls[0].mensagem));
    QVERIFY(titular.solta());
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT hora FROM segurancasconfigura"), QStringList{"18:00"});
    prompter.clear();
    // Nothing is typed again: the form kept the 08:30 through the refusal, and this save writes
    // it.
    c.cmdGravar_Click();
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Configurações Gravadas!"));
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT hora FROM segurancasconfigura"), QStringList{"08:30"});
}

void TstVisores::aberturaComTabelaBloqueada_data()
{
    // agenda chooses which form to open, tabela the table to lock, and inicio how the message must
    // begin. A blocked list gives the same sentence in both forms; the schedule's own settings
    // have one of their own.
    QTest::addColumn<bool>("agenda");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("inicio");
    const QString lista = QStringLiteral("A lista esperou demasiado e não foi lida: uma tabela está bloqueada");
    QTest::newRow("agenda, os utilizadores") << true << "tabutilizadores" << lista;
    QTest::newRow("agenda, as definições")
        << true << "segurancasconfigura"
        << "As definições de agendamento não foram lidas: a tabela está bloqueada";
    QTest::newRow("registo de cópias") << false << "logsegurancas" << lista;
}

// Another session holds the table a screen reads as it opens (a change of structure left open):
// the screen opens after the bounded wait and names who holds it.
void TstVisores::aberturaComTabelaBloqueada()
{
    QFETCH(bool, agenda);
    QFETCH(QString, tabela);
    QFETCH(QString, inicio);
    const auto limite = Bloqueios::limite();
    Bloqueios::defineLimite(std::chrono::milliseconds(1500));
    const auto repoe = qScopeGuard([limite] { Bloqueios::defineLimite(limite); });
    m_bd->exec("INSERT INTO tabutilizadores (utilizador) VALUES ('ana')");
    // ACCESS EXCLUSIVE stops even a plain SELECT, which a row lock would not. The user is inserted
    // before it, since that insert would itself wait when tabutilizadores is the locked table.
    apoio::TitularBloqueio titular(m_bd->name(), QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(tabela));
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));

    // Created before either form, so that what Carrega says while loading is recorded.
    RecordingPrompter prompter;
    if (agenda) {
        frmSegurancasConfigura c;
        c.Carrega();
    } else {
        FixedClock relogio(QDate(2024, 3, 1), QTime(9, 0));
        frmSegurancas_VerLog v;
        v.Carrega();
        QCOMPARE(v.lvwLog()->linhas(), 0);
    }
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("ATENÇÃO!"));
    QCOMPARE(prompter.calls[0].mensagem, inicio + QStringLiteral(" pelo utilizador ") + TestCluster::get().superuser
                                             + QStringLiteral(". Tente novamente."));
    // The lock is let go only here, so everything above happened with the table still held.
    QVERIFY(titular.solta());
}

void TstVisores::historico()
{
    m_bd->exec("INSERT INTO loggeral (data, hora, utilizador, machinename, opcao, accao, descricao, detalhe) VALUES "
               "('2024-03-01', '10:00:00', 'ana', 'P', 'Tabela de Hotéis', 'Alterou', 'H1', '[Designacao] a -> b'), "
               "('2024-03-01', '09:00:00', 'rui', 'P', 'Tabela de Hotéis', 'Adicionou', 'H2', ''), "
               "('2024-02-01', '09:00:00', 'ana', 'P', 'Zelvani', 'Entrou', '', ''), "
               "('2024-03-01', '11:00:00', 'ana', 'P', 'Tabela 50%', 'Eliminou', 'x''y', '')");
    FixedClock relogio(QDate(2024, 3, 1));
    frmLogGeral g;
    g.Carrega();
    QCOMPARE(g.windowTitle(), QStringLiteral("Histórico de Utilizador"));
    QCOMPARE(g.edatDataIni()->ConteudoAMD(), QStringLiteral("2024-03-01"));
    // Opening lists nothing; the grid is filled when the search button's handler runs.
    QCOMPARE(g.lvwLista1()->linhas(), 0);
    QCOMPARE(g.cmbUtilizador()->count(), 2);
    g.cmdPesquisar_Click();
    // The title counts all 4 records in the log, while the grid and its tooltip have the 3 of the
    // default day, in order of hour: 09:00, 10:00, 11:00.
    QCOMPARE(g.windowTitle(), QStringLiteral("Histórico de Trabalho   ( Total de Registos -> 4 )"));
    QCOMPARE(coluna(g.clsLista(), g.lvwLista1(), "Descricao"), QStringList({"H2", "H1", "x'y"}));
    QCOMPARE(g.lvwLista1()->toolTip(), QStringLiteral("3 Registos"));

    // The asterisk stands for any text, case is ignored and the end may be left open, so
    // "tabela*hot" finds "Tabela de Hotéis". The blanks around "ana" are dropped. H2 falls out by
    // its user and "Tabela 50%" by its option.
    g.cmbOpcao()->setEditText("tabela*hot");
    g.cmbUtilizador()->setEditText(" ana ");
    g.cmdPesquisar_Click();
    QCOMPARE(coluna(g.clsLista(), g.lvwLista1(), "Descricao"), QStringList({"H1"}));
    QString aberto;
    // Replaces the opening of the detail window, so the double-click hands its text over here.
    g.abreDetalhe = [&](const QString &d) { aberto = d; };
    g.lvwLista1_DblClick();
    QCOMPARE(aberto, QStringLiteral("[Designacao] a -> b"));

    // Nothing found: the filters page.
    g.cmbAccao()->setEditText("Nada");
    g.cmdPesquisar_Click();
    QCOMPARE(g.tabPagina()->currentIndex(), 1);

    frmLogGeral_Detalhe d;
    d.prepara("linha");
    QVERIFY(d.txtDetalhe()->toPlainText().startsWith("Campos Alterados:"));
    QVERIFY(d.txtDetalhe()->toPlainText().endsWith("\nlinha"));
}

// The two rows are one day apart around the cut. 2023-09-03 is 180 days before the fixed
// 2024-03-01 and stays; 2023-09-02 is deleted.
void TstVisores::historicoReducao()
{
    m_bd->exec("INSERT INTO loggeral (data, hora, utilizador, opcao, accao, descricao, detalhe) VALUES "
               "('2023-09-02', '10:00:00', 'ana', 'o', 'a', 'velho', ''), ('2023-09-03', '10:00:00', 'ana', 'o', 'a', "
               "'no dia', '')");
    FixedClock relogio(QDate(2024, 3, 1));
    RecordingPrompter prompter;
    // The first question is answered with 2, which deletes nothing, and the second with 1, which
    // goes ahead.
    prompter.answers = {2, 1};
    frmLogGeral g;
    g.Carrega();
    g.cmdReduz_Click();
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT count(*) FROM loggeral"), QStringList{"2"});
    g.cmdReduz_Click();
    QCOMPARE(prompter.operations(), QStringList({"alertDelete", "alertDelete"}));
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Redução do Histórico de Trabalho"));
    // The question's lines are parted by carriage returns; the third of the four states the last
    // date to be deleted.
    const QStringList linhas = prompter.calls[0].mensagem.split(u'\r');
    QCOMPARE(linhas.size(), 4);
    QVERIFY(linhas[2].startsWith("Serão eliminados todos os registos até "));
    QCOMPARE(apoio::linhas(m_bd->connection(), "SELECT descricao FROM loggeral"), QStringList{"no dia"});
}

// A log that cannot be read is told, never shown as a day without work.
void TstVisores::historicoIlegivel()
{
    FixedClock relogio(QDate(2024, 3, 1));
    RecordingPrompter prompter;
    frmLogGeral g;
    g.Carrega();
    // Forgets anything said while loading, so that the one alert counted below comes from the
    // search.
    prompter.clear();
    // Renaming the table makes the search's query fail. The name is put back before the checks, as
    // a failed check would return at once.
    m_bd->exec("ALTER TABLE loggeral RENAME TO loggeral_fora");
    g.cmdPesquisar_Click();
    m_bd->exec("ALTER TABLE loggeral_fora RENAME TO loggeral");
    QCOMPARE(g.lvwLista1()->linhas(), 0);
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Histórico de Utilizador -> CarregaLista"));
}

ZELVANI_TEST_MAIN(TstVisores)
#include "tst_visores.moc"
