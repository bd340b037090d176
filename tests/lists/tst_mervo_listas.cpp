// The common services' list members on the offscreen platform: columns from a column
// specification, header sorts with the program's one direction switch, loads from the test
// database in every mode (Null dates and amounts, negative amounts, missing fields, bound
// values), cells by field name, colours, the tick pop-up, filters from ticked rows, merging,
// copying, moving, paging and saved widths.
#include "apoio_listas_teste.h"
#include "lists/clistviewmanager.h"
#include "lists/mervo_listas.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "support/test_database.h"
#include "util/ediv.h"
#include "util/ponteiro.h"
#include "util/sessao.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// "text|pixels|alignment|key|tag" of every column.
QStringList descreve(const GridView &v)
{
    // A hidden section counts as width 0, whatever size the header still holds for it, so hidden
    // columns compare equal to columns specified with width 0.
    QStringList r;
    for (int c = 0; c < v.colunas(); ++c) {
        const ColunaGrelha &col = v.modelo()->coluna(c);
        r << QStringLiteral("%1|%2|%3|%4|%5")
                 .arg(col.texto)
                 .arg(v.header()->isSectionHidden(c) ? 0 : v.header()->sectionSize(c))
                 .arg(col.alinhamento)
                 .arg(col.chave, col.etiqueta);
    }
    return r;
}

// The same description built from widths in twips; a shown column is never narrower than its
// caption.
QStringList esperado(const GridView &v, const QStringList &colunas)
{
    // The twips go through the same conversion for this very widget, so the expected pixels follow
    // the screen's resolution. The list must already have its columns, because the caption hint is
    // asked of its own header.
    QStringList r;
    for (int i = 0; i < colunas.size(); ++i) {
        QStringList p = colunas[i].split(u'|');
        const int px = EDiv::ConvertTwipsToPixels(&v, p[1].toInt());
        // Zero stays zero and stands for a hidden column. Raising it to the caption's width would
        // make every hidden column fail the comparison.
        p[1] = QString::number(px > 0 ? std::max(px, v.header()->sectionSizeHint(i)) : 0);
        r << p.join(u'|');
    }
    return r;
}

// Columns end with a slash, and their comma-separated parts are caption, width in twips,
// alignment, sort prefix and field name. The DATA and VALOR prefixes each append a hidden sort
// column after the written ones, so the list has six: model columns 0 to 3 as written, 4 for
// DATA_Data and 5 for VALOR_Valor.
const QString EspecViagens = QStringLiteral(
    "Nº Registo,0,,,NumRegisto/Passageiro,1850,,,Passageiro/Data,1000,,DATA,Data/Valor,1200,D,VALOR,Valor/");

// Rows written as a screen writes them: the sort cells through their field names.
void linha(GridView &v, const QString &num, const QString &nome, const QString &data, const QString &gdata,
           const QString &valor, const QString &chaveValor)
{
    // The new row's 1-based number goes to every write below, so these do not depend on which row
    // is selected.
    const qint32 r = MervoListas::lvw_AddLinha(&v);
    MervoListas::lvw_PutValue(&v, r, QStringLiteral("NumRegisto"), num);
    MervoListas::lvw_PutValue(&v, r, QStringLiteral("Passageiro"), nome);
    // The shown cell takes the day-first text and the hidden DATA_Data cell the year-first text.
    // Swapping the two would make the date sort compare day numbers first.
    MervoListas::lvw_PutValue(&v, r, QStringLiteral("Data"), gdata);
    MervoListas::lvw_PutValue(&v, r, QStringLiteral("DATA_Data"), data);
    MervoListas::lvw_PutValue(&v, r, QStringLiteral("Valor"), valor);
    MervoListas::lvw_PutValue(&v, r, QStringLiteral("VALOR_Valor"), chaveValor);
}

} // namespace

// QtTest runs the slots in the order they are declared. The database lives from initTestCase to
// cleanupTestCase and is shared by the tests, which only read it, while the regional values are
// set afresh around each test and each data row.
class TstMervoListas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_db.reset(); }
    // The expected texts such as 05-03-2024 and 1.500,00 hold only under these day-first,
    // comma-decimal values. A test that needs others puts a second guard inside this one.
    void init() { m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno()); }
    void cleanup() { m_regionais.reset(); }

    void criaColunas_data();
    void criaColunas();
    void criaColunasErros();
    void ordenaLista();
    void carrega_data();
    void carrega();
    void carregaModos();
    void carregaNulosEValoresNegativos();
    void carregaErros();
    void celulas();
    void seleccionaEColore();
    void inverteMarcacao_data();
    void inverteMarcacao();
    void inverteMarcacaoMenuProprio_data();
    void inverteMarcacaoMenuProprio();
    void filtros();
    void filtroDoGestor();
    void acumulaColuna();
    void copiaParaOutra();
    void passaRegistoEPagina();
    void largurasGuardadas();
    void acertaDecimais_data();
    void acertaDecimais();
    void camposEspeciais();
    void moveLinha();

private:
    // Declared before the regional guard, so on destruction the guard goes first and the database
    // last.
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<RegionaisGuard> m_regionais;
};

void TstMervoListas::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("mervo_listas"));
    // The citext column compares without case, which the bound search for o'neil relies on. Dates
    // are stored as year-first text, so their text order is also their date order.
    m_db->exec(QStringLiteral("CREATE TABLE tabviagens (numregisto bigint, passageiro citext, data varchar(10), "
                              "valor numeric(19,4), estado varchar(5))"));
    // The five rows cover the edge cases between them: a Null date in row 2, a Null amount in row
    // 3, negative amounts in rows 2 and 4, an apostrophe and a leap day in row 5. Many expected
    // lists below depend on these exact values.
    m_db->exec(QStringLiteral(
        "INSERT INTO tabviagens VALUES (1, 'Ana', '2024-03-05', 1500, 'A'), (2, 'Bruno', NULL, -5, 'B'), "
        "(3, 'Carla', '2023-12-31', NULL, 'A'), (4, 'Duarte', '2024-01-10', -7.25, 'C'), "
        "(5, 'O''Neil', '2024-02-29', 12345678.5, 'B')"));
}

void TstMervoListas::criaColunas_data()
{
    QTest::addColumn<QString>("espec");
    QTest::addColumn<QStringList>("colunas");

    // The slash after the last column opens no fourth, empty one.
    QTest::newRow("legendas e larguras") << "Código,1200/Designação,4000/Observações,4400/"
                                         << QStringList{"Código|1200|0||", "Designação|4000|0||",
                                                        "Observações|4400|0||"};
    // Even an empty specification gives one column, with no caption and width 0.
    QTest::newRow("vazia") << "" << QStringList{"|0|0||"};
    // The blank after the field name Data is dropped from the tag, while the one after the caption
    // Hora stays in the caption.
    QTest::newRow("campo com branco final, legendas com brancos")
        << "Nº Registo,0,,,NumRegisto/Data,1000,C,,Data /Hora ,600,C,,Hora/"
        << QStringList{"Nº Registo|0|0||NumRegisto", "Data|1000|2||Data", "Hora |600|2||Hora"};
    // The last character decides without regard to case: C or 2 gives code 2, D or 1 gives code 1,
    // and anything else gives 0. So DC is read as C, and X or 7 falls back to 0. The missing final
    // slash does not lose column G.
    QTest::newRow("alinhamentos: só o último carácter")
        << "A,100,DC/B,100,X/C,100,d/D,100,1/E,100,2/F,100,0/G,100,7"
        << QStringList{"A|100|2||", "B|100|0||", "C|100|1||", "D|100|1||", "E|100|2||", "F|100|0||", "G|100|0||"};
    // The key joins prefix and field name as they were written, hence data_Data. Only DATA and
    // VALOR, in either case, bring a hidden column, and its name uses the capital form DATA_Data.
    // The prefix Outro gives a key and nothing more.
    QTest::newRow("data e valor com colunas de ordem")
        << "Data,1000,,data,Data/Valor,1200,D,VALOR,Valor/Obs,500,,Outro,Obs/"
        << QStringList{"Data|1000|0|data_Data|Data",   "Valor|1200|1|VALOR_Valor|Valor",
                       "Obs|500|0|Outro_Obs|Obs",      "DATA_Data|0|0|DATA_Data_Especial_Order|DATA_Data",
                       "VALOR_Valor|0|0|VALOR_Valor_Especial_Order|VALOR_Valor"};
    // A width is read up to its first letter, so 12ab is 12. The parts after the fifth are
    // ignored, and a lone caption gets width 0.
    QTest::newRow("campos a mais e largura com letras") << "A,12ab,E,,Campo,extra,mais/B"
                                                        << QStringList{"A|12|0||Campo", "B|0|0||"};
    QTest::newRow("espec das viagens") << EspecViagens
                                       << QStringList{"Nº Registo|0|0||NumRegisto", "Passageiro|1850|0||Passageiro",
                                                      "Data|1000|0|DATA_Data|Data", "Valor|1200|1|VALOR_Valor|Valor",
                                                      "DATA_Data|0|0|DATA_Data_Especial_Order|DATA_Data",
                                                      "VALOR_Valor|0|0|VALOR_Valor_Especial_Order|VALOR_Valor"};
}

void TstMervoListas::criaColunas()
{
    QFETCH(QString, espec);
    QFETCH(QStringList, colunas);
    RecordingPrompter prompter;
    GridView v;
    // The first build and its row are there to be replaced: columns or rows surviving the second
    // build would show up in the comparisons below.
    MervoListas::Cria_lvwLISTA(&v, QStringLiteral("Velha,100/Outra,100/"));
    MervoListas::lvw_AddLinha(&v);
    MervoListas::Cria_lvwLISTA(&v, espec);
    QCOMPARE(descreve(v), esperado(v, colunas));
    QCOMPARE(v.linhas(), 0);
    QVERIFY(prompter.calls.isEmpty());
    // Every path, failing ones included, must leave no pointer set, or the program would keep
    // showing it after the call.
    QVERIFY(!Ponteiro::actual().has_value());
}

void TstMervoListas::criaColunasErros()
{
    RecordingPrompter prompter;
    GridView v;
    // The second column repeats the key DATA_Data, which must be unique in a list. The build stops
    // there, so neither Outra nor the hidden sort column is reached.
    MervoListas::Cria_lvwLISTA(&v, QStringLiteral("Data,1000,,DATA,Data/Data,900,,DATA,Data/Outra,100/"));
    QCOMPARE(cabecalhos(v), QStringList{QStringLiteral("Data")}); // what was added stays
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertError")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("ListView"));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Cria_lvwLista"));
    QCOMPARE(prompter.calls[0].errorNumber, 35602);
    QVERIFY(!Ponteiro::actual().has_value());

    prompter.clear();
    QString espec;
    // Forty columns with a sort prefix fit. The 41st raises error 9 before it is added, and since
    // the hidden sort columns come after all the written ones, none is there yet and the count
    // stays at 40.
    for (int i = 1; i <= 41; ++i)
        espec += QStringLiteral("V%1,100,,VALOR,V%1/").arg(i);
    MervoListas::Cria_lvwLISTA(&v, espec);
    QCOMPARE(v.colunas(), 40);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertError")});
    QCOMPARE(prompter.calls[0].errorNumber, 9);

    prompter.clear();
    // The specification is 40 + 1 + 32767 = 32808 characters long, past 32767, the largest signed
    // 16-bit number, and the build answers with error 6.
    MervoListas::Cria_lvwLISTA(&v, QString(40, u'A') + QStringLiteral("/") + QString(32767, u'B'));
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].errorNumber, 6);
}

// The direction belongs to the MervoListas object, not to the list or the column, and turns at
// each call. The calls below therefore run descending, ascending, descending, ascending and so on,
// and inserting or removing one changes every later expectation.
void TstMervoListas::ordenaLista()
{
    RecordingPrompter prompter;
    MervoListas mervo; // a fresh switch: the first click sorts descending
    GridView v;
    MervoListas::Cria_lvwLISTA(&v, EspecViagens);
    // Amount keys are 12 characters long, padded with zeros on the left: 1500 becomes
    // 0001500,0000.
    linha(v, "1", "ana", "2024-03-05", "05-03-2024", "1.500,00", "0001500,0000");
    // The padding goes before the minus sign, so the key must be read as a number. Compared as
    // text, -5 would come before -7.
    linha(v, "2", "Bruno", "2023-12-31", "31-12-2023", "-5,00", "00000-5,0000");
    linha(v, "3", "Álvaro", "2024-01-10", "10-01-2024", "-7,00", "00000-7,0000");
    // With four decimals this amount needs 13 characters, so its key loses the last digit. The
    // empty date gives a row that has nothing to sort by.
    linha(v, "4", "carla", "", "", "12.345.678,00", "12345678,000");

    // Date column by its hidden stored dates, not by the day-first texts.
    mervo.OrdenaLista(&v, 3);
    QCOMPARE(colunaDaLista(v, 0), (QStringList{"1", "3", "2", "4"}));
    QCOMPARE(cabecalhos(v).mid(0, 4), (QStringList{"Nº Registo", "Passageiro", "Data (Des.)", "Valor"}));
    QCOMPARE(v.modelo()->coluna(4).texto, QStringLiteral("DATA_Data")); // never marked

    // Amounts by value, negatives and a cut key included; the first mark goes.
    mervo.OrdenaLista(&v, 4);
    QCOMPARE(colunaDaLista(v, 0), (QStringList{"3", "2", "1", "4"}));
    QCOMPARE(cabecalhos(v).mid(0, 4), (QStringList{"Nº Registo", "Passageiro", "Data", "Valor (Asc.)"}));

    // Texts in Portuguese order, case ignored; another list continues the alternation.
    GridView outra;
    MervoListas::Cria_lvwLISTA(&outra, QStringLiteral("A,100/"));
    MervoListas::lvw_AddLinha(&outra);
    mervo.OrdenaLista(&outra, 1);
    QCOMPARE(cabecalhos(outra), QStringList{QStringLiteral("A (Des.)")});
    mervo.OrdenaLista(&v, 2);
    // Comparing by character code would put Bruno before ana and Álvaro last.
    QCOMPARE(colunaDaLista(v, 1), (QStringList{"Álvaro", "ana", "Bruno", "carla"}));
    QCOMPARE(v.modelo()->coluna(1).texto, QStringLiteral("Passageiro (Asc.)"));
    mervo.OrdenaLista(&v, 2);
    QCOMPARE(v.modelo()->coluna(1).texto, QStringLiteral("Passageiro (Des.)"));

    // A column outside the list only flips the switch.
    mervo.OrdenaLista(&v, 99);
    mervo.OrdenaLista(&v, 2);
    QCOMPARE(v.modelo()->coluna(1).texto, QStringLiteral("Passageiro (Des.)"));
    QVERIFY(prompter.calls.isEmpty());
    QVERIFY(!Ponteiro::actual().has_value());
}

void TstMervoListas::carrega_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("valores");
    QTest::addColumn<QStringList>("nomes");

    QTest::newRow("todas") << "SELECT * FROM tabviagens ORDER BY numregisto" << QVariantList()
                           << QStringList{"Ana", "Bruno", "Carla", "Duarte", "O'Neil"};
    // The values are bound in the order of the question marks. The name is found although it is
    // written in lower case, and its apostrophe needs no doubling.
    QTest::newRow("valores ligados") << "SELECT * FROM tabviagens WHERE passageiro = ? OR estado = ? ORDER BY 1"
                                     << QVariantList{QStringLiteral("o'neil"), QStringLiteral("C")}
                                     << QStringList{"Duarte", "O'Neil"};
    // The test starts with a leftover row, so this case shows that a load that finds nothing still
    // empties the list.
    QTest::newRow("nenhuma") << "SELECT * FROM tabviagens WHERE numregisto < 0" << QVariantList() << QStringList();
}

void TstMervoListas::carrega()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, valores);
    QFETCH(QStringList, nomes);
    RecordingPrompter prompter;
    GridView v;
    MervoListas::Cria_lvwLISTA(&v, EspecViagens);
    // A row from before the load. The empty mode replaces the contents, so it must not appear
    // among the names.
    MervoListas::lvw_AddLinha(&v);
    Ligacao conn;
    MervoListas::CarregaLVW_GERAL(&v, FragmentoSql(sql, valores), QString(), false, conn);
    QVERIFY(conn.ehGeral()); // the shared connection, written back
    QCOMPARE(colunaDaLista(v, 1), nomes);
    QVERIFY(prompter.calls.isEmpty());
    QVERIFY(!Ponteiro::actual().has_value());
}

void TstMervoListas::carregaModos()
{
    RecordingPrompter prompter;
    GridView v;
    MervoListas::Cria_lvwLISTA(&v, EspecViagens);
    const FragmentoSql um(QStringLiteral("SELECT * FROM tabviagens WHERE numregisto = ?"), {1});

    // Blank statement: nothing at all.
    MervoListas::CarregaLVW_GERAL(&v, QStringLiteral("   "), QString(), false);
    QCOMPARE(v.linhas(), 0);

    // Any other mode appends without selecting; ticks on request.
    MervoListas::CarregaLVW_GERAL(&v, um, QStringLiteral("x"), true);
    MervoListas::CarregaLVW_GERAL(&v, um, QStringLiteral("x"), false);
    QCOMPARE(v.linhas(), 2);
    QCOMPARE(v.linhaActual(), 0);
    QVERIFY(v.modelo()->marcada(0));
    QVERIFY(!v.modelo()->marcada(1));

    // "N" appends and selects each new row.
    MervoListas::CarregaLVW_GERAL(&v, QStringLiteral("SELECT * FROM tabviagens WHERE numregisto IN (2, 3) ORDER BY 1"),
                                  QStringLiteral("n"), false);
    QCOMPARE(v.linhas(), 4);
    QCOMPARE(v.linhaActual(), 4);
    // Row 0 means the selected row, and the field name is matched without regard to case.
    QCOMPARE(MervoListas::lvw_GetValue(&v, 0, QStringLiteral("passageiro")), QStringLiteral("Carla"));

    // "A" rewrites the selected row but not its first cell.
    v.seleccionaLinha(1);
    // Marks the first cell with a text the database does not hold, so that any rewriting of it by
    // the load would be seen.
    MervoListas::lvw_PutValue(&v, 1, QStringLiteral("NumRegisto"), QStringLiteral("antigo"));
    MervoListas::CarregaLVW_GERAL(&v, FragmentoSql(QStringLiteral("SELECT * FROM tabviagens WHERE numregisto = 4")),
                                  QStringLiteral("A"), false);
    QCOMPARE(v.linhas(), 4);
    QCOMPARE(MervoListas::lvw_GetValue(&v, 1, QStringLiteral("NumRegisto")), QStringLiteral("antigo"));
    QCOMPARE(MervoListas::lvw_GetValue(&v, 1, QStringLiteral("Passageiro")), QStringLiteral("Duarte"));
    QCOMPARE(MervoListas::lvw_GetValue(&v, 1, QStringLiteral("DATA_Data")), QStringLiteral("2024-01-10"));
    // The load asked for no tick, yet a row that is rewritten keeps the one it had.
    QVERIFY(v.modelo()->marcada(0)); // its tick kept

    // A sorted list comes back sorted after a reload.
    MervoListas mervo;
    mervo.OrdenaLista(&v, 2); // descending by name
    MervoListas::CarregaLVW_GERAL(&v, QStringLiteral("SELECT * FROM tabviagens ORDER BY numregisto"), QString(), false);
    QCOMPARE(colunaDaLista(v, 1), (QStringList{"O'Neil", "Duarte", "Carla", "Bruno", "Ana"}));
    QCOMPARE(v.modelo()->coluna(1).texto, QStringLiteral("Passageiro (Des.)"));
    QVERIFY(prompter.calls.isEmpty());
}

void TstMervoListas::carregaNulosEValoresNegativos()
{
    RecordingPrompter prompter;
    GridView v;
    MervoListas::Cria_lvwLISTA(&v, EspecViagens);
    MervoListas::CarregaLVW_GERAL(&v, QStringLiteral("SELECT * FROM tabviagens ORDER BY numregisto"), QString(), false);
    // A Null date or amount shows empty and the load goes on to the last row.
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(v.linhas(), 5);
    // Dates are shown by the regional values, day first here, while the hidden column below keeps
    // the stored year-first text.
    QCOMPARE(colunaDaLista(v, 2), (QStringList{"05-03-2024", "", "31-12-2023", "10-01-2024", "29-02-2024"}));
    QCOMPARE(colunaDaLista(v, 3), (QStringList{"1.500,00", "-5,00", "", "-7,25", "12.345.678,50"}));
    QCOMPARE(colunaDaLista(v, 4), (QStringList{"2024-03-05", "", "2023-12-31", "2024-01-10", "2024-02-29"}));
    // A Null amount shows as empty but gets the key of zero, so it sorts between the positive and
    // the negative amounts. The key for 12345678.5 is cut to 12 characters and keeps three
    // decimals.
    QCOMPARE(colunaDaLista(v, 5), (QStringList{"0001500,0000", "00000-5,0000", "0000000,0000", "00000-7,2500",
                                               "12345678,500"}));

    MervoListas mervo;
    // By value the rows run 12345678.5, 1500, Null as zero, -5 and -7.25, which are records 5, 1,
    // 3, 2 and 4.
    mervo.OrdenaLista(&v, 4); // descending
    QCOMPARE(colunaDaLista(v, 0), (QStringList{"5", "1", "3", "2", "4"}));
    mervo.OrdenaLista(&v, 3); // ascending by date, no date first
    QCOMPARE(colunaDaLista(v, 0), (QStringList{"2", "3", "4", "5", "1"}));

    // The month-first regional values change what shows, not what sorts.
    RegionaisGuard mdy(RegionaisGuard::mesDiaAno());
    MervoListas::CarregaLVW_GERAL(&v, QStringLiteral("SELECT * FROM tabviagens WHERE numregisto = 5"), QString(), false);
    QCOMPARE(colunaDaLista(v, 2), QStringList{QStringLiteral("02/29/2024")});
    QCOMPARE(colunaDaLista(v, 3), QStringList{QStringLiteral("12,345,678.50")});
    // The decimal point of the key follows the regional values, but its length of 12 does not
    // change.
    QCOMPARE(colunaDaLista(v, 5), QStringList{QStringLiteral("12345678.500")});
}

void TstMervoListas::carregaErros()
{
    RecordingPrompter prompter;
    GridView v;
    // The column can be built, since the specification is not checked against any table. The
    // missing field comes to light when a row is loaded.
    MervoListas::Cria_lvwLISTA(&v, EspecViagens + QStringLiteral("Falta,100,,,CampoInexistente/"));
    MervoListas::CarregaLVW_GERAL(&v, QStringLiteral("SELECT * FROM tabviagens ORDER BY numregisto"), QString(), false);
    // The query gives five rows but there is a single alert: the load stops at the first missing
    // field instead of reporting it for each row.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertError")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("CarregaLvw_Geral"));
    QCOMPARE(prompter.calls[0].mensagem, QString());
    QCOMPARE(prompter.calls[0].errorNumber, 3265);
    QVERIFY(prompter.calls[0].errorDescription.contains(QStringLiteral("CampoInexistente")));
    QVERIFY(!Ponteiro::actual().has_value());

    prompter.clear();
    // Rebuilt without the missing field, or that error could come up in place of those tested
    // below.
    MervoListas::Cria_lvwLISTA(&v, EspecViagens);
    MervoListas::CarregaLVW_GERAL(&v, QStringLiteral("SELECT * FROM tabela_que_nao_existe"), QString(), false);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertError")});
    QCOMPARE(prompter.calls[0].errorNumber, -2147217865); // the missing table's number

    // A read that fails at its 4000th row: the list shows the error, not the 3999 rows before it.
    prompter.clear();
    // The integer division is valid up to n = 3999, where it is 1 / -1, and fails at n = 4000. The
    // error therefore comes from the server after the statement has begun to produce rows, not
    // when it is prepared.
    MervoListas::CarregaLVW_GERAL(&v,
                                  QStringLiteral("SELECT n AS numregisto, 'P' || (1 / (n - 4000)) AS passageiro, "
                                                 "NULL AS data, 0 AS valor FROM generate_series(1, 5000) n"),
                                  QString(), false);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertError")});
    // The description must come in Portuguese, without the server's English words.
    QVERIFY2(prompter.calls[0].errorDescription.contains(QStringLiteral("dividiu por zero")),
             qPrintable(prompter.calls[0].errorDescription));
    QVERIFY(!prompter.calls[0].errorDescription.contains(QStringLiteral("division by zero")));
    QCOMPARE(v.linhas(), 0);

    // Mode "A" with no selected row stops the load.
    prompter.clear();
    // The failed load above left the list empty, so there is no row for mode A to rewrite. The
    // mode is again accepted in lower case.
    MervoListas::CarregaLVW_GERAL(&v, QStringLiteral("SELECT * FROM tabviagens"), QStringLiteral("a"), false);
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].errorNumber, 91);
    QCOMPARE(v.linhas(), 0);
}

void TstMervoListas::celulas()
{
    RecordingPrompter prompter;
    GridView v;
    MervoListas::Cria_lvwLISTA(&v, EspecViagens);

    // An empty list: nothing written, nothing shown, even for an unknown field.
    MervoListas::lvw_PutValue(&v, 0, QStringLiteral("Nada"), QStringLiteral("x"));
    QCOMPARE(MervoListas::lvw_GetValue(&v, 0, QStringLiteral("Nada")), QString());
    QVERIFY(prompter.calls.isEmpty());
    qint32 indice = 0;
    // With no row to select the answer is 0, and no error is raised.
    QCOMPARE(MervoListas::lvw_SelectLinha(&v, indice), 0);

    // The result is the new row's number, counted from 1, and the new row becomes the selected
    // one.
    QCOMPARE(MervoListas::lvw_AddLinha(&v), 1);
    QCOMPARE(MervoListas::lvw_AddLinha(&v), 2);
    QCOMPARE(v.linhaActual(), 2);
    MervoListas::lvw_PutValue(&v, 0, QStringLiteral("passageiro"), QStringLiteral("Eva"));
    // When writing, a negative row number means the selected row, just as 0 does. Reading is
    // stricter and raises an error for -1, as checked below.
    MervoListas::lvw_PutValue(&v, -3, QStringLiteral("NUMREGISTO"), QStringLiteral("9"));
    QCOMPARE(MervoListas::lvw_GetValue(&v, 2, QStringLiteral("Passageiro")), QStringLiteral("Eva"));
    // The model counts from 0 while the MervoListas calls count from 1, so row 2 is model row 1.
    QCOMPARE(v.modelo()->celula(1, 0), QStringLiteral("9")); // the first column is the row's own text
    QCOMPARE(MervoListas::lvw_GetValue(&v, 0, QStringLiteral("valor_valor")), QString());

    // Field names are upper-cased, not trimmed.
    QCOMPARE(MervoListas::lvw_GetValue(&v, 1, QStringLiteral("Passageiro ")), QString());
    MervoListas::lvw_PutValue(&v, 1, QStringLiteral("Nada"), QStringLiteral("x"));
    QCOMPARE(prompter.operations(), (QStringList{"messageBox", "messageBox"}));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Campo não encontrado na Grelha -> Passageiro "));
    QCOMPARE(prompter.calls[1].mensagem, QStringLiteral("Campo não encontrado na Grelha -> Nada"));
    QCOMPARE(prompter.calls[0].icon, static_cast<int>(IconeCaixa::Exclamacao));

    // Rows that do not exist reach the caller.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, MervoListas::lvw_GetValue(&v, -1, QStringLiteral("Passageiro")));
    QVERIFY_THROWS_EXCEPTION(RuntimeError, MervoListas::lvw_GetValue(&v, 3, QStringLiteral("Passageiro")));
    QVERIFY_THROWS_EXCEPTION(RuntimeError,
                             MervoListas::lvw_PutValue(&v, 3, QStringLiteral("Passageiro"), QStringLiteral("x")));
    // Row 0 needs a selection once the list has rows. Without one the read raises an error,
    // whereas on an empty list it returned an empty text.
    v.limpaSeleccao();
    QVERIFY_THROWS_EXCEPTION(RuntimeError, MervoListas::lvw_GetValue(&v, 0, QStringLiteral("Passageiro")));

    // Selecting: 0 stores the selected row's number.
    v.seleccionaLinha(1);
    // The index is passed by reference: 0 asks which row is selected and is overwritten with the
    // answer, while another number selects that row.
    indice = 0;
    QCOMPARE(MervoListas::lvw_SelectLinha(&v, indice), 1);
    QCOMPARE(indice, 1);
    indice = 2;
    QCOMPARE(MervoListas::lvw_SelectLinha(&v, indice), 2);
    QCOMPARE(v.linhaActual(), 2);
}

void TstMervoListas::seleccionaEColore()
{
    GridView v;
    MervoListas::Cria_lvwLISTA(&v, QStringLiteral("A,100/B,100/C,100/"));
    for (int i = 0; i < 3; ++i)
        MervoListas::lvw_AddLinha(&v);
    // The colour number holds blue in its high byte and red in its low one, the reverse of the
    // usual web order. The row comes as text with a decimal comma, and 1,6 rounds to 2, model row
    // 1.
    MervoListas::LVW_Lista_Cor_Registo(&v, 0xFF0000, QStringLiteral("1,6"), true); // blue; rounds to row 2
    QCOMPARE(v.linhaActual(), 2);
    const GridModel &m = *v.modelo();
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(m.cor(1, c), QColor(0, 0, 255));
        QVERIFY(m.negrito(1, c));
        // The neighbouring row must stay plain, which shows that the formatting covers one row and
        // not the whole list.
        QVERIFY(!m.negrito(0, c));
    }
    // Passing false takes away the bold type set before; it does not just leave it as it was.
    MervoListas::LVW_Lista_Cor_Registo(&v, 0x0000FF, QStringLiteral("2"), false);
    QCOMPARE(m.cor(1, 2), QColor(255, 0, 0));
    QVERIFY(!m.negrito(1, 0));
    // A text that is not a number changes neither the colours nor the selection.
    MervoListas::LVW_Lista_Cor_Registo(&v, 0, QStringLiteral("abc"), true); // ignored
    QCOMPARE(v.linhaActual(), 2);
    QCOMPARE(MervoListas::Conta_LVW_Registos_Checked(&v), 0);
}

void TstMervoListas::inverteMarcacao_data()
{
    QTest::addColumn<int>("escolha");
    QTest::addColumn<bool>("resultado");
    QTest::addColumn<QList<bool>>("marcas");

    // The marks start as true, false, true in every case. Closing the menu without a choice
    // returns false and must leave them so.
    QTest::newRow("fecha sem escolher") << 0 << false << QList<bool>{true, false, true};
    QTest::newRow("inverte") << 1 << true << QList<bool>{false, true, false};
    QTest::newRow("liga todos") << 2 << true << QList<bool>{true, true, true};
    QTest::newRow("desliga todos") << 3 << true << QList<bool>{false, false, false};
}

void TstMervoListas::inverteMarcacao()
{
    QFETCH(int, escolha);
    QFETCH(bool, resultado);
    QFETCH(QList<bool>, marcas);
    // Stands in for the main window and answers the pop-up with the chosen entry, so no real menu
    // opens. It has to exist before the call.
    JanelaFalsa janela;
    janela.escolha = escolha;
    // The choice travels in three global flags. One left set from before must be cleared before
    // the menu shows, or closing it without a choice would tick every row.
    LVW_LigaTodos = true; // an old choice never leaks into this one
    GridView v;
    v.setCaixas(true);
    MervoListas::Cria_lvwLISTA(&v, QStringLiteral("A,100/"));
    for (int i = 0; i < 3; ++i)
        MervoListas::lvw_AddLinha(&v);
    v.modelo()->setMarcada(0, true);
    v.modelo()->setMarcada(2, true);

    QCOMPARE(MervoListas::LVW_LISTA_Inverte_Check(&v, true), resultado);
    QCOMPARE(janela.chamadas, 1);
    QVERIFY(janela.bandeirasLimpasAntes);
    QVERIFY(!janela.ultimoPonto.has_value()); // at the mouse
    QList<bool> vistas;
    for (int r = 0; r < 3; ++r)
        vistas << v.modelo()->marcada(r);
    QCOMPARE(vistas, marcas);
    // The flags are cleared again after use, so that the next call starts without a choice.
    QVERIFY(!LVW_InverteSeleccao && !LVW_LigaTodos && !LVW_DesligaTodos);
    QCOMPARE(MervoListas::Conta_LVW_Registos_Checked(&v), qint32(marcas.count(true)));

    // From the keyboard: beside the list, 800 and 1400 twips in.
    janela.escolha = 0;
    QVERIFY(!MervoListas::LVW_LISTA_Inverte_Check(&v, false));
    QVERIFY(janela.ultimoPonto.has_value());
    QCOMPARE(*janela.ultimoPonto, QPoint(800, 1400));
}

void TstMervoListas::inverteMarcacaoMenuProprio_data()
{
    QTest::addColumn<QList<int>>("teclas");
    QTest::addColumn<bool>("resultado");
    QTest::addColumn<QList<bool>>("marcas");

    QTest::newRow("Esc") << QList<int>{Qt::Key_Escape} << false << QList<bool>{true, false, true};
    // The menu opens with no entry active, so the first Down lands on the first entry and three of
    // them on the last.
    QTest::newRow("inverte") << QList<int>{Qt::Key_Down, Qt::Key_Return} << true << QList<bool>{false, true, false};
    QTest::newRow("desliga todos") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << true
                                   << QList<bool>{false, false, false};
}

// Without a main window the list pops up its own menu with the same entries.
void TstMervoListas::inverteMarcacaoMenuProprio()
{
    QFETCH(QList<int>, teclas);
    QFETCH(bool, resultado);
    QFETCH(QList<bool>, marcas);
    // A main window left over from another test would take the pop-up, and the list's own menu
    // would never open.
    QVERIFY(!JanelaPrincipal::actual());
    GridView v;
    v.setCaixas(true);
    MervoListas::Cria_lvwLISTA(&v, QStringLiteral("A,100/"));
    for (int i = 0; i < 3; ++i)
        MervoListas::lvw_AddLinha(&v);
    v.modelo()->setMarcada(0, true);
    v.modelo()->setMarcada(2, true);

    QStringList entradas;
    // The call does not return until the menu closes, so the keys must come from inside its event
    // loop. The timer looks every 10 ms until a pop-up is there.
    QTimer vigia;
    vigia.setInterval(10);
    connect(&vigia, &QTimer::timeout, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped before any key is sent, so that the timer cannot fire again and repeat the keys
        // while they are being handled.
        vigia.stop();
        // The captions are read first, because the last key closes the menu.
        for (const QAction *a : menu->actions())
            entradas << a->text();
        for (const int t : teclas)
            QTest::keyClick(menu, static_cast<Qt::Key>(t));
    });
    vigia.start();
    QCOMPARE(MervoListas::LVW_LISTA_Inverte_Check(&v, false), resultado);
    QCOMPARE(entradas, (QStringList{"Inverte Seleção", "Ligar Todos", "Desligar Todos"}));
    QList<bool> vistas;
    for (int r = 0; r < 3; ++r)
        vistas << v.modelo()->marcada(r);
    QCOMPARE(vistas, marcas);
    QVERIFY(!LVW_InverteSeleccao && !LVW_LigaTodos && !LVW_DesligaTodos);
}

void TstMervoListas::filtros()
{
    RecordingPrompter prompter;
    GridView v;
    MervoListas::Cria_lvwLISTA(&v, QStringLiteral("Código,500,,,Estado/Designação,2000,,,Designacao/"));
    // The columns are filled by field name, so the query's alias must match the specification. The
    // second column holds texts like A's, which the apostrophe check below needs.
    MervoListas::CarregaLVW_GERAL(&v, QStringLiteral("SELECT DISTINCT estado, estado || '''s' AS designacao "
                                                     "FROM tabviagens ORDER BY 1"),
                                  QString(), false);
    QCOMPARE(colunaDaLista(v, 0), (QStringList{"A", "B", "C"}));
    const QString campo = QStringLiteral("Estado"), sql = QStringLiteral("tabviagens.estado");

    // Nothing ticked: empty filter and empty heading.
    FragmentoSql f = MervoListas::lvw_Gerar_SQL_str(&v, campo, sql, QString(), false);
    QVERIFY(f.texto.isEmpty() && f.valores.isEmpty());
    QVERIFY(MervoListas::lvw_Gerar_SQL_str(&v, campo, sql, QString(), true).texto.isEmpty());

    v.modelo()->setMarcada(0, true);
    v.modelo()->setMarcada(2, true);
    f = MervoListas::lvw_Gerar_SQL_str(&v, campo, sql, QString(), false);
    QCOMPARE(f.texto, QStringLiteral(" And (tabviagens.estado=? or tabviagens.estado=?) "));
    QCOMPARE(f.valores, (QVariantList{QStringLiteral("A"), QStringLiteral("C")}));
    QSqlQuery q(m_db->connection());
    // The fragment begins with And, so it must follow an existing condition. This is why the query
    // has one that every row meets.
    QVERIFY(q.prepare(QStringLiteral("SELECT count(*) FROM tabviagens WHERE numregisto > 0") + f.texto));
    // Values are bound in the order of the ticked rows, which is also the order of the question
    // marks, and after prepare().
    f.ligar(q);
    QVERIFY(q.exec() && q.next());
    // State A has Ana and Carla, and state C has Duarte.
    QCOMPARE(q.value(0).toInt(), 3);

    // Values go bound, so an apostrophe in a value is only a character.
    f = MervoListas::lvw_Gerar_SQL_str(&v, QStringLiteral("Designacao"), QStringLiteral("estado || '''s'"),
                                       QStringLiteral("%"), false);
    QCOMPARE(f.valores, (QVariantList{QStringLiteral("%A's%"), QStringLiteral("%C's%")}));
    // The condition is written with equals signs, for which the percent signs would be ordinary
    // characters. Turning them into LIKE lets them work as wildcards.
    f.texto.replace(QStringLiteral("=?"), QStringLiteral(" LIKE ?"));
    QVERIFY(q.prepare(QStringLiteral("SELECT count(*) FROM tabviagens WHERE numregisto > 0") + f.texto));
    f.ligar(q);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toInt(), 3);

    // The heading: a blank first value gives way to the next.
    MervoListas::lvw_PutValue(&v, 1, campo, QStringLiteral(" "));
    QCOMPARE(MervoListas::lvw_Gerar_SQL_str(&v, campo, sql, QString(), true).texto, QStringLiteral("C"));
    v.modelo()->setMarcada(1, true);
    MervoListas::lvw_PutValue(&v, 1, campo, QStringLiteral("A"));
    // The values of the ticked rows are joined with slashes in row order, which is why the second
    // A comes between the other two.
    QCOMPARE(MervoListas::lvw_Gerar_SQL_str(&v, campo, sql, QString(), true).texto, QStringLiteral("A/B/C"));
    QVERIFY(prompter.calls.isEmpty());
}

void TstMervoListas::filtroDoGestor()
{
    GridView v;
    CListViewManager gestor;
    gestor.setListView(&v);
    gestor.AppendColumns(QStringLiteral("Código"), 500, 0, 0, 0, QString(), QStringLiteral("Codigo"));
    gestor.AppendColumns(QStringLiteral("Valor"), 900, 1, 1, 2, QString(), QStringLiteral("Valor"));
    for (const char *c : {"01", "02", "03"}) {
        gestor.AddNewItem(0);
        gestor.SetColumnValue(QStringLiteral("Codigo"), QString::fromLatin1(c));
        // The raw number has four implied decimals, so 12345 is 1.2345, and the two decimals of
        // the column show it as 1,23.
        gestor.SetColumnValue(QStringLiteral("Valor"), QVariant::fromValue(Moeda::deBruto(12345)));
    }
    // With every tick off, the manager's filter is empty too, as it is for a plain list.
    gestor.Check_OnOff(false);
    QVERIFY(MervoListas::GerarSQLfromClsLvw(&gestor, QStringLiteral("c"), QStringLiteral("Codigo"), QString())
                .texto.isEmpty());
    v.modelo()->setMarcada(0, true);
    v.modelo()->setMarcada(2, true);
    // The column is found without regard to case, and the asterisk goes on both sides of each
    // value.
    FragmentoSql f = MervoListas::GerarSQLfromClsLvw(&gestor, QStringLiteral("t.codigo"), QStringLiteral("codigo"), "*");
    QCOMPARE(f.texto, QStringLiteral(" And (t.codigo=? or t.codigo=?) "));
    QCOMPARE(f.valores, (QVariantList{QStringLiteral("*01*"), QStringLiteral("*03*")}));
    f = MervoListas::GerarSQLfromClsLvw(&gestor, QStringLiteral("t.valor"), QStringLiteral("Valor"), QString());
    // The filter takes the amount as the cell shows it, not the raw value. Equal values are not
    // merged, so each ticked row has its own question mark.
    QCOMPARE(f.valores, (QVariantList{QStringLiteral("1,23"), QStringLiteral("1,23")}));
    gestor.Liberta();
}

void TstMervoListas::acumulaColuna()
{
    GridView v;
    MervoListas::Cria_lvwLISTA(&v, QStringLiteral("Centro,500,,,CC/Ano,500,,,Ano/Valor,900,D,,Valor/"));
    // Three rows share C1 and 2024 and must become one with 1 + 2 + 3 = 6. The C1 row of 2023 and
    // the C2 row differ in one of the two cells and stay apart.
    const QList<QStringList> linhas{{"C1", "2024", "1,00"}, {"C2", "2024", "4,00"}, {"C1", "2024", "2,00"},
                                    {"C1", "2024", "3,00"}, {"C1", "2023", "5,00"}};
    for (const QStringList &l : linhas) {
        MervoListas::lvw_AddLinha(&v);
        MervoListas::lvw_PutValue(&v, 0, QStringLiteral("CC"), l[0]);
        MervoListas::lvw_PutValue(&v, 0, QStringLiteral("Ano"), l[1]);
        MervoListas::lvw_PutValue(&v, 0, QStringLiteral("Valor"), l[2]);
    }
    MervoListas::LVW_AcumularColuna(&v, 2);
    QCOMPARE(v.linhas(), 3);
    QStringList vistas;
    for (int r = 1; r <= v.linhas(); ++r)
        vistas << MervoListas::lvw_GetValue(&v, r, QStringLiteral("CC")) + u'/'
                      + MervoListas::lvw_GetValue(&v, r, QStringLiteral("Ano")) + u'/'
                      + MervoListas::lvw_GetValue(&v, r, QStringLiteral("Valor"));
    // Sorted here so that the check does not depend on where the merged row ends up.
    vistas.sort();
    QCOMPARE(vistas, (QStringList{"C1/2023/5,00", "C1/2024/6,00", "C2/2024/4,00"}));
}

void TstMervoListas::copiaParaOutra()
{
    GridView origem, destino;
    MervoListas::Cria_lvwLISTA(&origem, QStringLiteral("A,1200/B,600,D,,B/C,0,C,,C/"));
    origem.setCaixas(true);

    // An empty source copies no row.
    MervoListas::LVW_Copiar_para_Outro(&origem, &destino, true, false, 0);
    QCOMPARE(destino.linhas(), 0);

    for (const char *t : {"1", "2"}) {
        MervoListas::lvw_AddLinha(&origem);
        // Column A has no field name in the specification, so its cell is written through the
        // model by position.
        origem.modelo()->setCelula(origem.linhas() - 1, 0, QString::fromLatin1(t));
        MervoListas::lvw_PutValue(&origem, 0, QStringLiteral("B"), QStringLiteral("b") + QString::fromLatin1(t));
        MervoListas::lvw_PutValue(&origem, 0, QStringLiteral("C"), QStringLiteral("c") + QString::fromLatin1(t));
    }
    origem.modelo()->setMarcada(1, true);

    // Columns first, then the rows; no keys or tags; no tick without boxes.
    MervoListas::LVW_Copiar_para_Outro(&origem, &destino, true, true, 0);
    // The destination had no columns at all, and a row needs them for its cells, so they have to
    // be copied first.
    QCOMPARE(cabecalhos(destino), (QStringList{"A", "B", "C"}));
    QCOMPARE(destino.larguraTwips(0), origem.larguraTwips(0));
    QCOMPARE(destino.larguraTwips(2), 0);
    QCOMPARE(destino.modelo()->coluna(1).alinhamento, 1);
    QVERIFY(destino.modelo()->coluna(1).etiqueta.isEmpty());
    QCOMPARE(colunaDaLista(destino, 0), (QStringList{"1", "2"}));
    QCOMPARE(colunaDaLista(destino, 2), (QStringList{"c1", "c2"}));
    QVERIFY(!destino.modelo()->marcada(1));

    // With boxes the tick goes along; one row alone.
    destino.setCaixas(true);
    // The columns are already there from the copy before, so they are not asked for again. Rows
    // are appended to those present, making three.
    MervoListas::LVW_Copiar_para_Outro(&origem, &destino, true, false, 2);
    QCOMPARE(destino.linhas(), 3);
    QVERIFY(destino.modelo()->marcada(2));
    QCOMPARE(destino.modelo()->celula(2, 1), QStringLiteral("b2"));

    // A destination with fewer columns fails after appending the row's text.
    GridView estreita;
    MervoListas::Cria_lvwLISTA(&estreita, QStringLiteral("Só,100/"));
    // The copy is not undone when it fails: the new row with its first cell stays in the
    // destination, and a caller that catches the error has to reckon with it.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, MervoListas::LVW_Copiar_para_Outro(&origem, &estreita, true, false, 1));
    QCOMPARE(colunaDaLista(estreita, 0), QStringList{QStringLiteral("1")});
    MervoListas::LVW_Copiar_para_Outro(nullptr, &estreita, true, true, 0); // no source: nothing
    QCOMPARE(estreita.linhas(), 1);
}

void TstMervoListas::passaRegistoEPagina()
{
    GridView v;
    MervoListas::Cria_lvwLISTA(&v, QStringLiteral("N,100,,,N/A,100,,,A/B,100,,,B/"));
    for (int i = 1; i <= 20; ++i) {
        MervoListas::lvw_AddLinha(&v);
        MervoListas::lvw_PutValue(&v, 0, QStringLiteral("N"), QString::number(i));
        MervoListas::lvw_PutValue(&v, 0, QStringLiteral("A"), QStringLiteral("a%1").arg(i));
        MervoListas::lvw_PutValue(&v, 0, QStringLiteral("B"), QStringLiteral("b%1").arg(i));
    }
    // Up from row 3: the cells but the first change places; the selection follows.
    v.seleccionaLinha(3);
    // The first column holds the position number and stays in place, so the list reads 2, 3 before
    // and after while the contents a2 and a3 change places.
    MervoListas::LVW_PassaRegisto_Cima_Baixo(&v, true, false);
    QCOMPARE(v.linhaActual(), 2);
    QCOMPARE(colunaDaLista(v, 0).mid(1, 2), (QStringList{"2", "3"}));
    QCOMPARE(colunaDaLista(v, 1).mid(1, 2), (QStringList{"a3", "a2"}));
    MervoListas::LVW_PassaRegisto_Cima_Baixo(&v, false, true);
    QCOMPARE(colunaDaLista(v, 1).mid(1, 2), (QStringList{"a2", "a3"}));
    QCOMPARE(v.linhaActual(), 3);
    // First row up and last row down change nothing.
    v.seleccionaLinha(1);
    // There is no row above the first to change with, so both the cells and the selection stay.
    MervoListas::LVW_PassaRegisto_Cima_Baixo(&v, true, true);
    QCOMPARE(colunaDaLista(v, 1).first(), QStringLiteral("a1"));
    QCOMPARE(v.linhaActual(), 1);
    v.seleccionaLinha(20);
    MervoListas::LVW_PassaRegisto_Cima_Baixo(&v, false, true);
    QCOMPARE(colunaDaLista(v, 1).last(), QStringLiteral("a20"));

    // Paging: eight rows unless a page is given, never past either end.
    v.seleccionaLinha(2);
    // From row 2, eight rows back would be -6, so the selection stops at row 1. The steps after it
    // give 1 + 8 = 9 and 9 + 5 = 14.
    MervoListas::lvw_SaltaPagina(&v, 0, QStringLiteral("-"));
    QCOMPARE(v.linhaActual(), 1);
    MervoListas::lvw_SaltaPagina(&v, 0, QStringLiteral("+"));
    QCOMPARE(v.linhaActual(), 9);
    MervoListas::lvw_SaltaPagina(&v, 5, QStringLiteral("+"));
    QCOMPARE(v.linhaActual(), 14);
    v.seleccionaLinha(19);
    // 19 + 8 = 27 is past the end, so the last row, 20, is selected.
    MervoListas::lvw_SaltaPagina(&v, 0, QStringLiteral("+"));
    QCOMPARE(v.linhaActual(), 20);
    MervoListas::lvw_SaltaPagina(&v, 0, QStringLiteral("*"));
    QCOMPARE(v.linhaActual(), 20);
}

void TstMervoListas::largurasGuardadas()
{
    QTemporaryDir pasta;
    // Sends the settings to a temporary folder, so the test neither reads nor changes the user's
    // own. It has to come before any settings object is created.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, pasta.path());
    GridView v;
    // The object's name is part of the key of each saved width, so a list must carry the same name
    // when saving and when reading.
    v.setObjectName(QStringLiteral("lvwTabela"));
    MervoListas::Cria_lvwLISTA(&v, QStringLiteral("A,1440/B,720/C,0/"));
    // Read back from the list instead of repeating the specification, because a shown column may
    // be wider than asked to fit its caption.
    const QList<int> antes{v.larguraTwips(0), v.larguraTwips(1), v.larguraTwips(2)};

    // Never saved: nothing changes.
    MervoListas::LVW_Lista_GetSettings(&v, QStringLiteral("frmTeste"));
    QCOMPARE((QList<int>{v.larguraTwips(0), v.larguraTwips(1), v.larguraTwips(2)}), antes);

    v.setLarguraTwips(1, 2880);
    MervoListas::LVW_Lista_SaveSettings(&v, QStringLiteral("frmTeste"));
    {
        // Read with a settings object of its own, to see what was really stored: screen name as
        // group, then list name, underscore and column number from 1, with the width in twips as
        // text.
        QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelvani"), QStringLiteral("Zelvani"));
        QCOMPARE(s.value(QStringLiteral("frmTeste/lvwTabela_1")).toString(), QStringLiteral("1440"));
        QCOMPARE(s.value(QStringLiteral("frmTeste/lvwTabela_2")).toString(), QStringLiteral("2880"));
        QCOMPARE(s.value(QStringLiteral("frmTeste/lvwTabela_3")).toString(), QStringLiteral("0"));
    }
    GridView outra;
    outra.setObjectName(QStringLiteral("lvwTabela"));
    // Same name but other widths, plus a fourth column. The first three must take the saved
    // widths, and the saved 0 hides C again.
    MervoListas::Cria_lvwLISTA(&outra, QStringLiteral("A,100/B,100/C,100/D,300/"));
    MervoListas::LVW_Lista_GetSettings(&outra, QStringLiteral("frmTeste"));
    QCOMPARE((QList<int>{outra.larguraTwips(0), outra.larguraTwips(1), outra.larguraTwips(2)}),
             (QList<int>{1440, 2880, 0}));
    QVERIFY(outra.larguraTwips(3) > 0); // no saved width: kept
}

void TstMervoListas::acertaDecimais_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("resultado");
    // Fills up to six decimals and never cuts, so the seven decimals below stay. The separator
    // found in the text is kept, and a comma is added when there is none.
    QTest::newRow("inteiro") << "1500" << "1500,000000";
    QTest::newRow("quatro decimais") << "12,3456" << "12,345600";
    QTest::newRow("sete decimais") << "1,2345678" << "1,2345678";
    QTest::newRow("negativo com uma") << "-3,5" << "-3,500000";
    QTest::newRow("ponto") << "7.25" << "7.250000";
    // An empty text gets no leading zero, just the comma and the six zeros.
    QTest::newRow("vazio") << "" << ",000000";
}

void TstMervoListas::acertaDecimais()
{
    QFETCH(QString, texto);
    QFETCH(QString, resultado);
    // The text is passed by reference and changed in place, so the returned and the rewritten text
    // must agree.
    QCOMPARE(MervoListas::AcertaDecimais(texto), resultado);
    QCOMPARE(texto, resultado); // written back
}

void TstMervoListas::camposEspeciais()
{
    JanelaFalsa janela;
    GridView v;
    MervoListas::Cria_lvwLISTA(&v, EspecViagens);
    // The date key and the amount key are left empty, so whatever the hidden columns hold
    // afterwards was worked out from the shown cells.
    linha(v, "1", "Ana", "", "05-03-2024", "-1.234,5", "");
    linha(v, "2", "Rui", "", "nada", "7", "");
    MervoListas::Carrega_Lista_CamposESPCIAL(&v, 0);
    // The shown date is turned into year-first text. A text that is not a date gives an empty key
    // and no error.
    QCOMPARE(colunaDaLista(v, 4), (QStringList{"2024-03-05", ""}));
    // These keys have six decimals and 20 characters, unlike the 12 of a load from the database:
    // -1.234,5 loses its thousands point, becomes -1234,500000 and takes eight zeros in front.
    QCOMPARE(colunaDaLista(v, 5), (QStringList{"00000000-1234,500000", "0000000000007,000000"}));
    QVERIFY(!janela.prgVisivel());
    MervoListas::lvw_PutValue(&v, 2, QStringLiteral("Valor"), QStringLiteral("10"));
    // A row number limits the work to that row, while 0 goes through the whole list. The key of
    // row 2 follows its new value 10.
    MervoListas::Carrega_Lista_CamposESPCIAL(&v, 2);
    QCOMPARE(v.modelo()->celula(1, 5), QStringLiteral("0000000000010,000000"));
    // The list has two rows, and the error for the third reaches the caller.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, MervoListas::Carrega_Lista_CamposESPCIAL(&v, 3));
}

void TstMervoListas::moveLinha()
{
    GridView v;
    v.setCaixas(true);
    MervoListas::Cria_lvwLISTA(&v, QStringLiteral("A,100/B,100/"));
    for (int i = 1; i <= 3; ++i) {
        MervoListas::lvw_AddLinha(&v);
        // Each row gets its own number, text and tag, so that after a move it can be seen which
        // parts travelled together.
        v.modelo()->setCelula(i - 1, 0, QString::number(i));
        v.modelo()->setCelula(i - 1, 1, QStringLiteral("b%1").arg(i));
        v.modelo()->setEtiquetaLinha(i - 1, i * 10);
    }
    v.modelo()->setMarcada(2, true);
    v.modelo()->setCor(2, 0, Qt::red);
    // Direction 2 moves the row up and 1 moves it down. Here the first cell moves as well, unlike
    // in LVW_PassaRegisto_Cima_Baixo, and so do the tag and the tick. The selection follows the
    // moved row to its new place.
    MervoListas::MoveListViewItem(&v, 3, 2);
    QCOMPARE(colunaDaLista(v, 0), (QStringList{"1", "3", "2"}));
    QCOMPARE(colunaDaLista(v, 1), (QStringList{"b1", "b3", "b2"}));
    QCOMPARE(v.modelo()->etiquetaLinha(1).toInt(), 30);
    QVERIFY(v.modelo()->marcada(1) && !v.modelo()->marcada(2));
    QCOMPARE(v.modelo()->cor(2, 0), QColor(Qt::red)); // colours stay with their rows
    QCOMPARE(v.linhaActual(), 2);
    // The first row cannot go up nor the last one down, and both calls leave the order alone
    // without an error.
    MervoListas::MoveListViewItem(&v, 1, 2);
    MervoListas::MoveListViewItem(&v, 3, 1);
    QCOMPARE(colunaDaLista(v, 0), (QStringList{"1", "3", "2"}));
    // Caught by hand because the error number is checked too, and the list must be unchanged after
    // the refused move.
    try {
        MervoListas::MoveListViewItem(&v, 2, 3);
        QFAIL("no error for a direction other than 1 or 2");
    } catch (const RuntimeError &e) {
        QCOMPARE(e.number(), 9);
    }
    QCOMPARE(colunaDaLista(v, 0), (QStringList{"1", "3", "2"}));
}

// Supplies the program's main function for this class. The moc include after it is needed because
// a class with Q_OBJECT is declared in a source file and not in a header.
ZELVANI_TEST_MAIN(TstMervoListas)
#include "tst_mervo_listas.moc"
