// The record search window: its statement, count and initial field as pure rules; the window
// driven without exec on the test database: limits, keys, Null columns, dates and amounts,
// single and multiple choice, closing without a choice, a failing load, whole statements, and
// the time a fragment search takes over 100,000 passengers.
#include "apoio_listas_teste.h"
#include "support/main_teste.h"

#include "app/adatabase.h"
#include "controls/controlo_base.h"
#include "lists/grid_view.h"
#include "lists/wpesquisa_nova.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "support/test_database.h"
#include "util/teclado.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

// Drives WPesquisaNOVA and the RegrasPesquisa rules, mostly with requests from passageiros(),
// which describes a search over TabPassageiros. prepara() loads the grid from the request,
// cmdProcura_Click() loads it again from what the boxes then hold, and escreveRetorno() copies the
// choice into the caller's array. The tests share the database made in initTestCase, so one that
// alters it must put it back. RegistosPesquisa is static and outlives each window. Where a
// RecordingPrompter is used, an empty list of calls means that the load raised no alert.
PedidoPesquisa passageiros(const QString &chave = QString(), const QString &campo = QStringLiteral("Passageiro"))
{
    PedidoPesquisa p;
    p.chavePesquisa = chave;
    p.campoPesquisa = campo;
    p.especColunas = QStringLiteral("Código,1200/Designação,4000/Observações,4400/");
    p.tabelaBase = QStringLiteral("TabPassageiros");
    p.select = QStringLiteral("Select Passageiro,Designacao,Observacoes from TabPassageiros");
    p.ordem = QStringLiteral(" Order by ") + campo;
    p.campos = {{QStringLiteral("Passageiro"), QStringLiteral("Código")},
                {QStringLiteral("Designacao"), QStringLiteral("Designação")},
                {QStringLiteral("Observacoes"), QStringLiteral("Observações")}};
    return p;
}

} // namespace

// Qt Test calls each _data slot first and then runs the slot of the same name once per row, with
// init and cleanup around every row.
class TstWPesquisaNova : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_bd.reset(); }
    // Dates and amounts are shown by the regional settings, so each test gets day-month-year ones,
    // whatever the machine uses. The guard is released in cleanup before the next test makes its
    // own.
    void init() { m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno()); }
    void cleanup() { m_regionais.reset(); }

    void instrucao_data();
    void instrucao();
    void contagem_data();
    void contagem();
    void escolhaInicial_data();
    void escolhaInicial();

    void carregaAteAoLimite();
    void chaveFiltra_data();
    void chaveFiltra();
    void apostrofoPelaRotinaDeTeclado();
    void escolhaSimples();
    void multiSeleccao();
    void fecharNaoDevolveNada();
    void selecionarSemLinhas();
    void cargaFalhada();
    void disposicao();
    void datasEValores();
    void instrucaoCompleta();
    void fragmentoEmCemMilPassageiros();

private:
    // Lives from initTestCase to cleanupTestCase. Requests that set no ligacao of their own read
    // this database.
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RegionaisGuard> m_regionais;
};

void TstWPesquisaNova::initTestCase()
{
    m_bd = std::make_unique<TestDatabase>(QStringLiteral("wpesquisa_nova"));
    // The structure has to exist before the inserts below, so a failure here stops the setup.
    QCOMPARE(ADataBase::ActualizaEstrutura(m_bd->connection(), true).estado, ADataBase::EstadoEstrutura::Feita);
    // The names are picked for the key tests: three start with "ana" in different case, one holds
    // a back-quote and one a single backslash, since the C++ literal doubles it.
    m_bd->exec(QStringLiteral(
        "INSERT INTO TabPassageiros (Passageiro, Designacao, Observacoes) VALUES "
        "('00001', 'Ana Lisboa', NULL), ('00002', 'Analisa Costa', 'nota'), ('00003', 'Bruno Silva', NULL), "
        "('00004', 'Carla O`Neil', NULL), ('00005', 'Barra \\ Dupla', NULL), ('00006', 'ANABELA', NULL)"));
    // Codes 00010 to 00033 add 24 rows, which with the six above make the 30 that an open search
    // lists.
    m_bd->exec(QStringLiteral("INSERT INTO TabPassageiros (Passageiro, Designacao) "
                              "SELECT lpad(g::text, 5, '0'), 'Zulmira ' || g FROM generate_series(10, 33) g"));
    // A record number that is not above zero keeps a row out of the search, though it is still in
    // the table when rows are counted.
    m_bd->exec(QStringLiteral("INSERT INTO TabPassageiros (NumRegisto, Passageiro, Designacao) "
                              "VALUES (-1, '99999', 'Linha escondida')"));
    // The date is kept as text in year-month-day form, so any other form seen in the grid comes
    // from the column's format. numregisto is needed because the built statement filters on it.
    m_bd->exec(QStringLiteral("CREATE TABLE tabdatas (numregisto bigint, codigo text, data varchar(10), "
                              "valor numeric(19,4))"));
    m_bd->exec(QStringLiteral("INSERT INTO tabdatas VALUES (1, 'A', '2024-03-05', 1500), (2, 'B', NULL, NULL)"));
}

void TstWPesquisaNova::instrucao_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("filtro");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("ordem");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QVariantList>("valores");

    // Each expected text is the select, the record condition, the base filter, the key condition,
    // the order and the limit, in that order. The double blanks are where a part was left out or
    // joined, and the comparison is exact.
    const QString s = QStringLiteral("Select Passageiro,Designacao,Observacoes from TabPassageiros");
    QTest::newRow("key on the designation")
        << "TabPassageiros" << s << "" << "Designacao" << "ana" << " Order by Designacao"
        << s + " Where TabPassageiros.NumRegisto>0  and Designacao::text ILIKE ?  Order by Designacao LIMIT 500"
        << QVariantList{"ana%"};
    // A leading asterisk becomes "%", so "*lis" is bound as "%lis%" and matches inside the name,
    // while "ana" is bound as "ana%" and matches only its start.
    QTest::newRow("asterisk anywhere") << "TabPassageiros" << s << "" << "Designacao" << "*lis" << ""
                                       << s + " Where TabPassageiros.NumRegisto>0  and Designacao::text ILIKE ?  LIMIT 500"
                                       << QVariantList{"%lis%"};
    // A key of blanks adds no condition and binds no value; the same holds below for a key without
    // a field.
    QTest::newRow("blank key") << "TabPassageiros" << s << "" << "Designacao" << "   " << " Order by Passageiro"
                               << s + " Where TabPassageiros.NumRegisto>0  Order by Passageiro LIMIT 500"
                               << QVariantList{};
    QTest::newRow("no field") << "TabPassageiros" << s << "" << "" << "ana" << ""
                              << s + " Where TabPassageiros.NumRegisto>0  LIMIT 500" << QVariantList{};
    // The blank in front is part of the key, the backslash is doubled so that ILIKE reads it as a
    // plain character, and "_" stays a wildcard. The filter's "Z" comes before the key in the
    // values because its placeholder comes first in the text.
    QTest::newRow("key kept untrimmed, backslash literal")
        << "TabPassageiros" << s << " and Zona=?" << "Designacao" << " a\\b_" << ""
        << s + " Where TabPassageiros.NumRegisto>0  and Zona=? and Designacao::text ILIKE ?  LIMIT 500"
        << QVariantList{"Z", " a\\\\b_%"};
    // "Distinct" and a column name that begins with "Select" must come through unchanged.
    QTest::newRow("select words left alone") << "T" << "Select Distinct SelectedX from T" << "" << "" << "" << ""
                                             << "Select Distinct SelectedX from T Where T.NumRegisto>0  LIMIT 500"
                                             << QVariantList{};
    // For this table the record condition is on Record instead of NumRegisto.
    QTest::newRow("documents table") << "pdocumentos" << "Select a from pdocumentos" << "" << "" << "" << ""
                                     << "Select a from pdocumentos Where pdocumentos.Record>0  LIMIT 500"
                                     << QVariantList{};
    // Without a base table the select is wrapped as a subquery, so that the key can filter on an
    // alias such as loginname, which a WHERE at the same level could not see. "WHERE true" gives
    // the " and " something to follow.
    QTest::newRow("whole statement") << "" << "SELECT rolname AS loginname FROM pg_roles" << "" << "LoginName"
                                     << "po" << ""
                                     << "SELECT * FROM (SELECT rolname AS loginname FROM pg_roles) q WHERE true  and "
                                        "LoginName::text ILIKE ?  LIMIT 500"
                                     << QVariantList{"po%"};
}

void TstWPesquisaNova::instrucao()
{
    QFETCH(QString, tabela);
    QFETCH(QString, select);
    QFETCH(QString, filtro);
    QFETCH(QString, campo);
    QFETCH(QString, chave);
    QFETCH(QString, ordem);
    QFETCH(QString, texto);
    QFETCH(QVariantList, valores);

    PedidoPesquisa p;
    p.tabelaBase = tabela;
    p.select = select;
    // A filter row brings its one placeholder value, "Z"; the other rows pass an empty fragment,
    // which must add neither text nor values.
    p.whereBase = filtro.isEmpty() ? FragmentoSql() : FragmentoSql(filtro, {QStringLiteral("Z")});
    p.ordem = ordem;
    const FragmentoSql sql = RegrasPesquisa::instrucao(p, campo, chave, 500);
    QCOMPARE(sql.texto, texto);
    QCOMPARE(sql.valores, valores);
}

void TstWPesquisaNova::contagem_data()
{
    QTest::addColumn<QString>("escrito");
    QTest::addColumn<QString>("fica");

    // Text that is not a whole number of zero or more falls back to the default of 500, with a
    // point or a comma alike.
    QTest::newRow("letters") << "abc" << "500";
    QTest::newRow("empty") << "" << "500";
    QTest::newRow("negative") << "-5" << "500";
    QTest::newRow("decimal") << "2.5" << "500";
    QTest::newRow("decimal comma") << "2,5" << "500";
    QTest::newRow("blanks around") << " 10 " << "10";
    QTest::newRow("leading zeros") << "0012" << "12";
    QTest::newRow("zero") << "0" << "0";
    QTest::newRow("below the threshold") << "399999998" << "399999998";
    // From 399999999 upwards the count becomes 999999999, also when the digits would overflow an
    // integer; one less is kept as typed.
    QTest::newRow("threshold") << "399999999" << "999999999";
    QTest::newRow("four hundred million") << "400000000" << "999999999";
    QTest::newRow("beyond any integer") << "123456789012345678901234" << "999999999";
}

void TstWPesquisaNova::contagem()
{
    QFETCH(QString, escrito);
    QFETCH(QString, fica);
    // The rule is checked by itself and then through the window's box, so that a handler that
    // stopped using it would be noticed.
    QCOMPARE(RegrasPesquisa::normalizaContagem(escrito, 500), fica);

    RecordingPrompter prompter;
    WPesquisaNOVA janela;
    janela.prepara(passageiros());
    janela.txtRegVer()->setText(escrito);
    // The handler is called directly, since the window is never shown and so its box never really
    // loses the focus.
    janela.txtRegVer_LostFocus();
    QCOMPARE(janela.txtRegVer()->text(), fica);
}

void TstWPesquisaNova::escolhaInicial_data()
{
    QTest::addColumn<QString>("pedido");
    QTest::addColumn<QStringList>("nomes");
    QTest::addColumn<int>("escolha");

    // The expected number is the zero-based position in the list of fields, or -1 when none fits.
    // Case, blanks around the name and the table prefix on either side make no difference.
    const QStringList tres = {"Passageiro", "Designacao", "Observacoes"};
    QTest::newRow("plain") << "designacao" << tres << 1;
    QTest::newRow("blanks") << " Designacao " << tres << 1;
    QTest::newRow("asked qualified") << "TabPassageiros.Designacao" << tres << 1;
    QTest::newRow("entry qualified") << "Designacao" << QStringList{"TabPassageiros.Passageiro",
                                                                    "TabPassageiros.Designacao"}
                                     << 1;
    QTest::newRow("no match") << "Zona" << tres << -1;
    // Entries 0 and 2 both match, and the later one is taken.
    QTest::newRow("last match wins") << "Designacao" << QStringList{"Designacao", "x", "DESIGNACAO"} << 2;
    QTest::newRow("uncaptioned entry not offered") << "Observacoes" << QStringList{"Passageiro", "Observacoes"} << -1;
}

void TstWPesquisaNova::escolhaInicial()
{
    QFETCH(QString, pedido);
    QFETCH(QStringList, nomes);
    QFETCH(int, escolha);
    QList<CampoPesquisa> campos;
    // Only the row with two names that include Observacoes gets a blank caption. That entry is
    // then not on offer, so the result is -1 although its name matches.
    for (const QString &n : nomes)
        campos << CampoPesquisa{n, n == u"Observacoes" && nomes.size() == 2 ? QStringLiteral(" ") : n};
    QCOMPARE(RegrasPesquisa::escolhaInicial(campos, pedido, QStringLiteral("TabPassageiros")), escolha);
}

void TstWPesquisaNova::carregaAteAoLimite()
{
    RecordingPrompter prompter;
    // Zero stands for a limit not yet set, so prepara() has to put 500 in its place. Setting it
    // here keeps the test apart from whatever earlier windows left in the static.
    WPesquisaNOVA::RegistosPesquisa = 0;
    WPesquisaNOVA janela;
    janela.prepara(passageiros());
    QCOMPARE(WPesquisaNOVA::RegistosPesquisa, 500);
    QCOMPARE(janela.txtRegVer()->text(), QStringLiteral("500"));
    GridView *lista = janela.lvwTabela();
    QCOMPARE(lista->linhas(), 30); // the row of NumRegisto -1 is not offered
    QCOMPARE(janela.TotReg()->text(), QStringLiteral("30"));
    // The count has no condition without a base filter: the hidden row counts too.
    QCOMPARE(janela.prgBarra()->maximum(), 32);
    QVERIFY(!janela.prgBarra()->isVisible());
    // The grid counts its rows from 1, so the first row is the current one after a load.
    QCOMPARE(lista->linhaActual(), 1);
    // A Null column after the first shows empty and the load goes on.
    QCOMPARE(colunaDaLista(*lista, 2).mid(0, 2), (QStringList{"", "nota"}));
    QCOMPARE(cabecalhos(*lista), (QStringList{"Código", "Designação", "Observações"}));

    janela.txtRegVer()->setText(QStringLiteral("10"));
    janela.cmdProcura_Click();
    QCOMPARE(lista->linhas(), 10);
    QCOMPARE(janela.prgBarra()->maximum(), 11);
    QCOMPARE(janela.TotReg()->text(), QStringLiteral("10"));
    QCOMPARE(WPesquisaNOVA::RegistosPesquisa, 500); // a typed count serves this opening only
    QVERIFY(prompter.calls.isEmpty());
}

void TstWPesquisaNova::chaveFiltra_data()
{
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QStringList>("codigos");
    QTest::addColumn<QString>("caixa");

    // The rows come in order of the searched field: "Ana Lisboa", "ANABELA", "Analisa Costa". The
    // last column is what the key box shows after the load.
    QTest::newRow("start of the designation, any case")
        << "ana" << "Designacao" << QStringList{"00001", "00006", "00002"} << "ana";
    // The box ends up holding the translated key, "%LIS", and not the asterisk that was given.
    QTest::newRow("asterisk: anywhere") << "*LIS" << "Designacao" << QStringList{"00001", "00002"} << "%LIS";
    // "_" stands for any one character: "an_b" fits the start of "ANABELA", while "Ana Lisboa" and
    // "Analisa" have another fourth character.
    QTest::newRow("underscore wildcard") << "an_b" << "Designacao" << QStringList{"00006"} << "an_b";
    QTest::newRow("backslash taken literally") << "barra \\" << "Designacao" << QStringList{"00005"} << "barra \\";
    QTest::newRow("back-quote as typed") << "carla o`" << "Designacao" << QStringList{"00004"} << "carla o`";
    // The codes from 00010 on begin with "0001" or more, so only the first six share "0000".
    QTest::newRow("by code") << "0000" << "Passageiro"
                             << QStringList{"00001", "00002", "00003", "00004", "00005", "00006"} << "0000";
    QTest::newRow("nothing") << "xyz" << "Designacao" << QStringList{} << "xyz";
}

void TstWPesquisaNova::chaveFiltra()
{
    QFETCH(QString, chave);
    QFETCH(QString, campo);
    QFETCH(QStringList, codigos);
    QFETCH(QString, caixa);

    RecordingPrompter prompter;
    WPesquisaNOVA janela;
    janela.prepara(passageiros(chave, campo));
    QCOMPARE(colunaDaLista(*janela.lvwTabela(), 0), codigos);
    QCOMPARE(janela.txtChave()->text(), caixa);
    QCOMPARE(janela.TotReg()->text(), QString::number(codigos.size()));
    QVERIFY(prompter.calls.isEmpty());
}

void TstWPesquisaNova::apostrofoPelaRotinaDeTeclado()
{
    // Typed names are stored with "`" for "'": the key goes through the same routine.
    const FiltroTeclado rotina;
    RecordingPrompter prompter;
    WPesquisaNOVA janela;
    janela.prepara(passageiros(QString(), QStringLiteral("Designacao")));
    janela.show();
    janela.activateWindow();
    // A widget takes the focus only in an active window, so the typing has to wait for this.
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    janela.txtChave()->setFocus();
    QTest::keyClicks(janela.txtChave(), QStringLiteral("carla o'"));
    QCoreApplication::processEvents(); // the replacement arrives as a key of its own
    QCOMPARE(janela.txtChave()->text(), QStringLiteral("carla o`"));
    janela.cmdProcura_Click();
    QCOMPARE(colunaDaLista(*janela.lvwTabela(), 0), QStringList{"00004"});
    QVERIFY(prompter.calls.isEmpty());
}

void TstWPesquisaNova::escolhaSimples()
{
    WPesquisaNOVA janela;
    janela.prepara(passageiros(QStringLiteral("ana"), QStringLiteral("Designacao")));
    QCOMPARE(janela.cmbCampos()->currentText(), QStringLiteral("Designação"));
    // Row 3, counted from 1, is "Analisa Costa", by the name order that passageiros() asks for.
    janela.lvwTabela()->seleccionaLinha(3);
    janela.Selecionar_Click();
    QCOMPARE(janela.result(), int(QDialog::Accepted));

    // The array starts full of old values to show which places are written: 1 to 3 take the
    // columns, 4 to 10 are cleared and 0 is left to the caller.
    QVariantList retorno(11, QStringLiteral("antes"));
    janela.escreveRetorno(retorno);
    QCOMPARE(retorno.at(0).toString(), QStringLiteral("antes"));
    QCOMPARE(retorno.at(1).toString(), QStringLiteral("00002"));
    QCOMPARE(retorno.at(2).toString(), QStringLiteral("Analisa Costa"));
    QCOMPARE(retorno.at(3).toString(), QStringLiteral("nota"));
    for (int i = 4; i <= 10; ++i)
        QVERIFY(!retorno.at(i).isValid());

    // A shorter array takes what fits.
    QVariantList curto(2);
    janela.escreveRetorno(curto);
    QCOMPARE(curto.at(1).toString(), QStringLiteral("00002"));
}

void TstWPesquisaNova::multiSeleccao()
{
    PedidoPesquisa p = passageiros(QStringLiteral("ana"), QStringLiteral("Designacao"));
    p.multiSeleccao = true;
    WPesquisaNOVA janela;
    janela.prepara(p);
    GridView *lista = janela.lvwTabela();
    QVERIFY(lista->multiSeleccao());
    // Only the first 21 characters, the length of the expected text, are compared; whatever
    // follows in the tip is left open.
    QCOMPARE(lista->toolTip().left(21), QStringLiteral("Permite Multi-Seleção"));
    QCOMPARE(lista->palette().color(QPalette::Text), QColor(Qt::blue));

    // The choice is read from the selected rows at the moment of escreveRetorno(), so the test can
    // change the selection and write again without closing the window.
    lista->setLinhaSeleccionada(1, true);
    lista->setLinhaSeleccionada(3, true);
    QVariantList retorno(11);
    janela.escreveRetorno(retorno);
    // With several rows each value is followed by ";", the last one too. The Null remark of the
    // first row still takes its place, as ";nota;", so the three lists stay in step.
    QCOMPARE(retorno.at(1).toString(), QStringLiteral("00001;00002;"));
    QCOMPARE(retorno.at(2).toString(), QStringLiteral("Ana Lisboa;Analisa Costa;"));
    QCOMPARE(retorno.at(3).toString(), QStringLiteral(";nota;"));

    // A single row comes back as a plain value without ";", just as in a single choice window.
    lista->setLinhaSeleccionada(1, false);
    janela.escreveRetorno(retorno);
    QCOMPARE(retorno.at(1).toString(), QStringLiteral("00002"));
    QCOMPARE(retorno.at(2).toString(), QStringLiteral("Analisa Costa"));

    // With nothing selected the places are cleared, so the value of the previous call does not
    // linger.
    lista->setLinhaSeleccionada(3, false);
    janela.escreveRetorno(retorno);
    QVERIFY(!retorno.at(1).isValid());
}

void TstWPesquisaNova::fecharNaoDevolveNada()
{
    WPesquisaNOVA janela;
    janela.prepara(passageiros());
    janela.Cancelar_Click();
    // Cancelling empties the grid, which leaves escreveRetorno() no row to read. Places 1 to 10
    // are then cleared, so that the caller cannot take an earlier search's result for a new one.
    QCOMPARE(janela.lvwTabela()->linhas(), 0);
    QCOMPARE(janela.result(), int(QDialog::Rejected));
    QVariantList retorno(11, QStringLiteral("de uma pesquisa anterior"));
    janela.escreveRetorno(retorno);
    QCOMPARE(retorno.at(0).toString(), QStringLiteral("de uma pesquisa anterior"));
    for (int i = 1; i <= 10; ++i)
        QVERIFY(!retorno.at(i).isValid());

    // Esc is the window's cancel key.
    WPesquisaNOVA outra;
    outra.prepara(passageiros());
    outra.show();
    QTest::keyClick(outra.lvwTabela(), Qt::Key_Escape);
    QVERIFY(!outra.isVisible());
    QCOMPARE(outra.lvwTabela()->linhas(), 0);
}

void TstWPesquisaNova::selecionarSemLinhas()
{
    WPesquisaNOVA janela;
    // No passenger starts with "xyz", so there is nothing to choose: both the button and Return in
    // the grid must leave the window open.
    janela.prepara(passageiros(QStringLiteral("xyz"), QStringLiteral("Designacao")));
    janela.show();
    janela.Selecionar_Click();
    QVERIFY(janela.isVisible());
    QTest::keyClick(janela.lvwTabela(), Qt::Key_Return);
    QVERIFY(janela.isVisible());

    // "bru" finds only "Bruno Silva". Return now accepts the row and closes, so it was the lack of
    // rows that held the window open.
    janela.txtChave()->setText(QStringLiteral("bru"));
    janela.cmdProcura_Click();
    QCOMPARE(janela.lvwTabela()->linhas(), 1);
    QTest::keyClick(janela.lvwTabela(), Qt::Key_Return);
    QVERIFY(!janela.isVisible());
    QCOMPARE(janela.result(), int(QDialog::Accepted));
}

void TstWPesquisaNova::cargaFalhada()
{
    RecordingPrompter prompter;
    WPesquisaNOVA janela;
    PedidoPesquisa p = passageiros();
    p.caption = QStringLiteral("Pesquisa de Passageiros");
    janela.prepara(p);
    QCOMPARE(janela.windowTitle(), QStringLiteral("Pesquisa de Passageiros"));
    QCOMPARE(janela.TotReg()->text(), QStringLiteral("30"));

    // Renaming a selected column makes the next load fail. The name is put back before any check,
    // because a failed QCOMPARE leaves the function at once and the later tests would find the
    // column missing.
    m_bd->exec(QStringLiteral("ALTER TABLE TabPassageiros RENAME COLUMN Observacoes TO Obs"));
    janela.cmdProcura_Click();
    m_bd->exec(QStringLiteral("ALTER TABLE TabPassageiros RENAME COLUMN Obs TO Observacoes"));

    QCOMPARE(prompter.operations(), QStringList{"alertError"});
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Pesquisa de Passageiros"));
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("CarregaGrelha"));
    // After the failure the total still shows the 30 of the earlier load, while the grid is empty
    // and the bar has not been hidden.
    QCOMPARE(janela.TotReg()->text(), QStringLiteral("30"));
    QCOMPARE(janela.lvwTabela()->linhas(), 0);
    QVERIFY(!janela.prgBarra()->isHidden());
}

void TstWPesquisaNova::disposicao()
{
    WPesquisaNOVA janela;
    QCOMPARE(janela.windowTitle(), QStringLiteral("Pesquisa de Registos"));
    PedidoPesquisa p = passageiros();
    // Blank and empty captions both leave a field out of the box. With no field left to offer, the
    // whole frame is hidden, yet the rows still load.
    p.campos = {{QStringLiteral("Passageiro"), QStringLiteral(" ")}, {QStringLiteral("Designacao"), QString()}};
    p.hideSeleccionar = true;
    janela.prepara(p);
    QVERIFY(janela.fraCamposPesca()->isHidden());
    QVERIFY(janela.Selecionar()->isHidden());
    // With the select button hidden, the cancel button takes over its position and reads as a
    // close button.
    QCOMPARE(janela.Cancelar()->x(), janela.Selecionar()->x());
    QCOMPARE(janela.Cancelar()->text(), QStringLiteral("&Fechar"));
    QCOMPARE(janela.lvwTabela()->linhas(), 30);

    WPesquisaNOVA outra;
    PedidoPesquisa semCampo = passageiros(QString(), QStringLiteral("Zona"));
    // passageiros() builds the order from the field name, so it would sort by Zona; clearing it
    // leaves only the unmatched field to be tested.
    semCampo.ordem.clear();
    outra.prepara(semCampo);
    QVERIFY(!outra.fraCamposPesca()->isHidden());
    QCOMPARE(outra.cmbCampos()->currentIndex(), -1);
    QVERIFY(!outra.Selecionar()->isHidden());
    // A twip is 1/1440 of an inch, so 240 of them are 16 pixels at 96 dots per inch. The
    // conversion follows the window's own resolution, which keeps the check valid on other
    // screens.
    QCOMPARE(outra.Cancelar()->x(), outra.Selecionar()->width() + ControloBase::twipsParaPixels(&outra, 240));
    // A key with no field chosen filters nothing.
    outra.txtChave()->setText(QStringLiteral("ana"));
    outra.cmdProcura_Click();
    QCOMPARE(outra.lvwTabela()->linhas(), 30);
}

void TstWPesquisaNova::datasEValores()
{
    PedidoPesquisa p;
    // The fourth part of a column is its format and the fifth the field it shows. The format's
    // case matters: "Data" turns 2024-03-05 into 05-03-2024, while "DATA" leaves the stored text.
    // Four columns come from three selected ones because data is named twice.
    p.especColunas = QStringLiteral("Código,500/Data,1000,,Data,data/Valor,1200,D,Valor,valor/Cru,1000,,DATA,data/");
    p.tabelaBase = QStringLiteral("tabdatas");
    p.select = QStringLiteral("Select codigo, data, valor from tabdatas");
    p.ordem = QStringLiteral(" Order by codigo");
    p.campos = {{QStringLiteral("codigo"), QStringLiteral("Código")},
                {QStringLiteral("tabdatas.data"), QStringLiteral("Data")},
                {QStringLiteral("valor"), QStringLiteral("Valor")},
                {QStringLiteral("data"), QStringLiteral("Cru")}};
    RecordingPrompter prompter;
    WPesquisaNOVA janela;
    janela.prepara(p);
    QVERIFY(prompter.calls.isEmpty());
    const GridView &v = *janela.lvwTabela();
    QCOMPARE(v.modelo()->linha(0).celulas.mid(0, 4), (QList<QString>{"A", "05-03-2024", "1.500,00", "2024-03-05"}));
    // A Null date and a Null amount show as empty cells, not as a zero or some default date.
    QCOMPARE(v.modelo()->linha(1).celulas.mid(0, 4), (QList<QString>{"B", "", "", ""}));
}

void TstWPesquisaNova::instrucaoCompleta()
{
    PedidoPesquisa p;
    p.campoPesquisa = QStringLiteral("LoginName");
    p.especColunas = QStringLiteral("Nome do Utilizador,8200/");
    // With no tabelaBase the statement is used whole, its own WHERE and ORDER BY included, and is
    // wrapped when a key has to be added.
    p.select = QStringLiteral("SELECT rolname AS loginname FROM pg_roles WHERE rolcanlogin ORDER BY rolname");
    p.campos = {{QStringLiteral("LoginName"), QStringLiteral("Nome do Utilizador")}};
    RecordingPrompter prompter;
    WPesquisaNOVA janela;
    janela.prepara(p);
    QVERIFY(prompter.calls.isEmpty());
    // The cluster's superuser is the one role sure to be there, whatever other roles the machine
    // has.
    const QString eu = TestCluster::get().superuser;
    QVERIFY(colunaDaLista(*janela.lvwTabela(), 0).contains(eu));
    // There is no table to count here, so the bar takes the limit of 500 plus one.
    QCOMPARE(janela.prgBarra()->maximum(), 501);

    janela.txtChave()->setText(eu.left(3));
    janela.cmdProcura_Click();
    for (const QString &l : colunaDaLista(*janela.lvwTabela(), 0))
        QVERIFY(l.startsWith(eu.left(3), Qt::CaseInsensitive));
}

void TstWPesquisaNova::fragmentoEmCemMilPassageiros()
{
    TestDatabase bd(QStringLiteral("wpesquisa_cem_mil"), QStringLiteral("cem_mil"));
    QCOMPARE(ADataBase::ActualizaEstrutura(bd.connection(), true).estado, ADataBase::EstadoEstrutura::Feita);
    // The remainder keeps each code at five digits and distinct, with row 100000 becoming 00000.
    // SQL arrays start at 1, hence "+ 1"; each of the eight names gets 12,500 rows, and md5 makes
    // the rest of the name differ.
    bd.exec(QStringLiteral("INSERT INTO TabPassageiros (Passageiro, Designacao, Observacoes) "
                           "SELECT lpad((g % 100000)::text, 5, '0'), "
                           "(ARRAY['Ana','Bruno','Carla','Duarte','Eva','Filipe','Graça','Hugo'])[g % 8 + 1] || ' ' || "
                           "md5(g::text), CASE WHEN g % 3 = 0 THEN NULL ELSE 'obs ' || g END "
                           "FROM generate_series(1, 100000) g"));
    // Gives the planner fresh statistics, so that the times do not depend on whether autovacuum
    // has already been over the new rows.
    bd.exec(QStringLiteral("ANALYZE TabPassageiros"));

    // The best of five openings: the window's own cost, not a moment when the machine is busy.
    // "hugo" names come last by name: a plan that walks the name order to find them reads
    // nearly every row first.
    const QList<std::pair<QString, int>> chaves = {
        {QStringLiteral("graç"), 500}, {QStringLiteral("hugo"), 500}, {QStringLiteral("*ab1"), 500},
        {QStringLiteral("zz"), 0}, {QString(), 500}};
    for (const auto &[chave, esperadas] : chaves) {
        qint64 melhor = std::numeric_limits<qint64>::max();
        for (int vez = 0; vez < 5; ++vez) {
            RecordingPrompter prompter;
            WPesquisaNOVA janela;
            PedidoPesquisa p = passageiros(chave, QStringLiteral("Designacao"));
            // Points this window at the large database instead of the shared one.
            p.ligacao = Ligacao(bd.connection());
            QElapsedTimer t;
            // The clock covers prepara() alone; building the window and the checks on its rows
            // stay outside the measure.
            t.start();
            janela.prepara(p);
            melhor = std::min(melhor, t.elapsed());
            QVERIFY(prompter.calls.isEmpty());
            QCOMPARE(janela.lvwTabela()->linhas(), esperadas);
            // A key with an asterisk may match anywhere, so its prefix is left empty. Every name
            // starts with an empty text, and for that key only the number of rows is checked.
            const QString prefixo = chave.startsWith(u'*') ? QString() : chave;
            for (const QString &nome : colunaDaLista(*janela.lvwTabela(), 1))
                QVERIFY2(nome.startsWith(prefixo, Qt::CaseInsensitive), qPrintable(nome));
        }
        qInfo("key '%s': %d rows in %lld ms", qPrintable(chave), esperadas, melhor);
        // Only a window that hangs is caught here, with room for a busy machine: its speed is
        // the benchmark's to judge.
        QVERIFY2(melhor <= 2000, qPrintable(QStringLiteral("%1 ms").arg(melhor)));
    }
}

ZELVANI_TEST_MAIN(TstWPesquisaNova)
#include "tst_wpesquisa_nova.moc"
