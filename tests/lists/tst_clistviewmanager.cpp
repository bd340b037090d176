// The grid manager on the offscreen platform: typed cells and their sort values, loads from the
// test database with their events and cancel, row changes, header sorts and marks, clicks,
// ticks, keys and the bold mark, finding, ticks from lists, filters, copies, clones and XML.
#include "apoio_listas_teste.h"
#include "lists/clistviewmanager.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "support/test_database.h"
#include "util/ediv.h"
#include "util/moeda.h"
#include "util/runtime_error.h"

#include <QSqlQuery>

#include <QHeaderView>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Each option is key:caption closed by a semicolon. Key -1 has an empty caption, so a cell with
// that key looks blank while its sort value is still "-1".
const QString ListaSucesso = QStringLiteral("-1:;1:Bem Sucedido;0:Mal Sucedido;");

// A managed list with one column of every type.
struct Grelha {
    GridView v;
    CListViewManager g;
    // AppendColumns takes caption, width in twips, alignment, type, decimals, option list and
    // field name, in that order. The view is attached before the columns are defined. With colunas
    // false the list stays without columns, for tests that define their own.
    explicit Grelha(bool colunas = true)
    {
        v.setObjectName(QStringLiteral("lvwTeste"));
        v.resize(800, 400);
        g.setListView(&v);
        if (!colunas)
            return;
        g.AppendColumns(QStringLiteral("Nome"), 1500, 0, 0, 0, QString(), QStringLiteral("Nome"));
        g.AppendColumns(QStringLiteral("Valor"), 1200, 1, 1, 2, QString(), QStringLiteral("Valor"));
        g.AppendColumns(QStringLiteral("Data"), 1100, 2, 3, 0, QString(), QStringLiteral("Data"));
        g.AppendColumns(QStringLiteral("Sucesso"), 1500, 0, 4, 0, ListaSucesso, QStringLiteral("Sucesso"));
        g.AppendColumns(QStringLiteral("Hora"), 900, 2, 5, 0, QString(), QStringLiteral("Hora"));
        g.AppendColumns(QStringLiteral("HoraS"), 900, 2, 6, 0, QString(), QStringLiteral("HoraS"));
    }
    // Detaches the manager while both members still exist; after this body g is destroyed before
    // v, the reverse of their declaration.
    ~Grelha() { g.Liberta(); }
    // The sort value kept for a column of row r (1-based).
    QString ordem(int r, int coluna) const
    {
        // The column's etiqueta holds the cell index of its sort value. Valor is column 1 with
        // etiqueta "6", so its sort text is in cell 6, past the six visible cells; Nome has "0"
        // and sorts on its own cell.
        return v.modelo()->celula(r - 1, v.modelo()->coluna(coluna).etiqueta.toInt());
    }
    // Appends a row and fills it without passing a row number: AddNewItem selects the row it adds,
    // and SetColumnValue then writes to the selected row. The new row therefore stays current when
    // this returns, which later tests count on.
    void linha(const QString &nome, const QVariant &valor, const QString &data, const QString &sucesso = QString())
    {
        g.AddNewItem(0);
        g.SetColumnValue(QStringLiteral("Nome"), nome);
        g.SetColumnValue(QStringLiteral("Valor"), valor);
        g.SetColumnValue(QStringLiteral("Data"), data);
        g.SetColumnValue(QStringLiteral("Sucesso"), sucesso);
    }
    QStringList nomes() const { return colunaDaLista(v, 0); }
    // Sends a real mouse click near the left edge of the section, so that the header's own
    // handling runs. The position is asked of the header and follows moved columns; callers show
    // the view first.
    void clicaCabecalho(int coluna)
    {
        const QHeaderView *h = v.header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(coluna) + 4, 4));
    }
    // Clicks the middle of the first column's cell, away from the tick box at its left. r counts
    // from 1, the model from 0.
    void clicaLinha(int r)
    {
        QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, v.visualRect(v.modelo()->index(r - 1, 0)).center());
    }
    // The cells shown bold in row r (1-based).
    QList<int> negritos(int r) const
    {
        // Collects column indexes of the model, not places on screen: with column 2 moved to the
        // front, a bold leftmost cell is reported as 2.
        QList<int> n;
        for (int c = 0; c < v.colunas(); ++c)
            if (v.modelo()->negrito(r - 1, c))
                n << c;
        return n;
    }
};

// The result is dereferenced without a check, so the literal must be a valid amount. It is written
// with a decimal point even in tests that run under day-first settings, where the grid shows a
// comma.
Moeda valor(const char *texto) { return *Moeda::deTextoExacto(QString::fromLatin1(texto)); }

} // namespace

// The test functions build their own views and managers, so columns, sort direction and selection
// don't carry over from one to the next. The database is shared, and the tests only read from it;
// one that changed tablog would alter the expected rows of the others.
class TstCListViewManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_db.reset(); }

    void celulasTipadas_data();
    void celulasTipadas();
    void identidadeECampos();
    void campoRepetido();
    void colunasVisiveisEOrdem();
    void carrega();
    void carregaCancela();
    void carregaDeNovoEPosicao();
    void carregaFalha();
    void carregaSemIdentidade();
    void linhasNovasERemovidas();
    void acrescentaEActualiza();
    void ordenaPeloCabecalho();
    void cliquesEMarcas();
    void seleccionaENegrito();
    void teclas();
    void ligacaoEDicas();
    void procura();
    void marcasEListas();
    void filtroSql();
    void copiasEClone();
    void xml();

private:
    // Held by pointer so that the database is created in initTestCase and dropped in
    // cleanupTestCase, not with the test object.
    std::unique_ptr<TestDatabase> m_db;
};

void TstCListViewManager::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("gestor_listas"));
    m_db->exec(QStringLiteral("CREATE TABLE tablog (numregisto bigint, nome citext, valor numeric(19,4), "
                              "data varchar(10), sucesso varchar(2), hora varchar(8), horas varchar(8))"));
    // Rows 1 to 8 are computed so that columns sort differently. The amount is g * 100.25 - 300:
    // -199.75 for row 1, 101 for row 4, 502 for row 8, and Null for row 2. Dates run against the
    // numbers, from 2024-01-09 for row 1 down to 2024-01-02 for row 8. Even rows have sucesso "1".
    m_db->exec(QStringLiteral(
        "INSERT INTO tablog SELECT g, 'Nome ' || g, CASE WHEN g = 2 THEN NULL ELSE g * 100.25 - 300 END, "
        "'2024-01-' || lpad((10 - g)::text, 2, '0'), CASE WHEN g % 2 = 0 THEN '1' ELSE '0' END, "
        "'0' || g || ':30', '0' || g || ':30:15' FROM generate_series(1, 8) g"));
}

// One record is one write to a typed cell, checked in three ways: mostrado is the text in the
// cell, ordem the sort value kept beside it, lido the value read back unformatted. mesDia picks
// month-first settings with a decimal point, otherwise day-first with a comma.
void TstCListViewManager::celulasTipadas_data()
{
    QTest::addColumn<bool>("mesDia");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QVariant>("entrada");
    QTest::addColumn<QString>("mostrado");
    QTest::addColumn<QString>("ordem");
    QTest::addColumn<QVariant>("lido");

    // A null value that still has the text type, as opposed to the QVariant() without a type used
    // for the null amount.
    const QVariant nulo{QMetaType::fromType<QString>()};
    // The sort text has four decimals and is padded with zeros to 20 characters: "1234.5000" is 9
    // long, so 11 zeros go before it.
    QTest::newRow("valor") << true << "Valor" << QVariant::fromValue(valor("1234.5")) << "1,234.50"
                           << "000000000001234.5000" << QVariant::fromValue(valor("1234.5"));
    // Text is read by the settings in force: here the point groups thousands and the comma starts
    // the decimals, giving the same sort value as the exact 1234.5.
    QTest::newRow("valor em texto regional") << false << "Valor" << QVariant(QStringLiteral("1.234,5")) << "1.234,50"
                                             << "000000000001234.5000" << QVariant::fromValue(valor("1234.5"));
    // The zeros go before the sign: "-5.0000" has 7 characters and gets 13 zeros. A plain integer
    // is accepted as well as a Moeda.
    QTest::newRow("valor negativo") << true << "Valor" << QVariant(-5) << "-5.00" << "0000000000000-5.0000"
                                    << QVariant::fromValue(valor("-5"));
    QTest::newRow("valor negativo abaixo de um") << true << "Valor" << QVariant::fromValue(valor("-0.5")) << "-0.50"
                                                 << "0000000000000-0.5000" << QVariant::fromValue(valor("-0.5"));
    // Longer than 20 characters: the sort text keeps its first 20.
    QTest::newRow("valor de quinze algarismos negativo")
        << true << "Valor" << QVariant::fromValue(valor("-123456789012345.6789")) << "-123,456,789,012,345.68"
        << "-123456789012345.678" << QVariant::fromValue(valor("-123456789012345.68"));
    // A null amount is stored as zero, so it shows 0.00 and reads back as a zero Moeda; the null
    // itself is not kept.
    QTest::newRow("valor nulo") << true << "Valor" << QVariant() << "0.00" << "000000000000000.0000"
                                << QVariant::fromValue(Moeda());
    // Dates come in as year-month-day and keep that form as the sort value, in which text order is
    // also date order. The regional settings affect just the shown text.
    QTest::newRow("data") << true << "Data" << QVariant(QStringLiteral("2024-03-05")) << "03/05/2024" << "2024-03-05"
                          << QVariant(QStringLiteral("2024-03-05"));
    QTest::newRow("data dia primeiro") << false << "Data" << QVariant(QStringLiteral("2024-03-05")) << "05-03-2024"
                                       << "2024-03-05" << QVariant(QStringLiteral("2024-03-05"));
    // Unlike an amount, a null date stays empty in the cell, in the sort value and when read back.
    QTest::newRow("data nula") << false << "Data" << nulo << "" << "" << QVariant(QString());
    // The cell shows the caption, while the sort value and the unformatted read give the key.
    QTest::newRow("lista") << false << "Sucesso" << QVariant(1) << "Bem Sucedido" << "1" << QVariant(QStringLiteral("1"));
    QTest::newRow("lista vazia") << false << "Sucesso" << QVariant(QString()) << "" << "" << QVariant(QString());
    QTest::newRow("lista chave -1") << false << "Sucesso" << QVariant(QStringLiteral("-1")) << "" << "-1"
                                    << QVariant(QStringLiteral("-1"));
    // This type shows hours and minutes, but the seconds survive in the sort value and come back
    // when the field is read unformatted.
    QTest::newRow("hora") << false << "Hora" << QVariant(QStringLiteral("14:30:15")) << "14:30" << "14:30:15"
                          << QVariant(QStringLiteral("14:30:15"));
    QTest::newRow("hora com segundos") << false << "HoraS" << QVariant(QStringLiteral("14:30:15")) << "14:30:15"
                                       << "14:30:15" << QVariant(QStringLiteral("14:30:15"));
    QTest::newRow("hora 12 horas") << true << "HoraS" << QVariant(QStringLiteral("14:30:15")) << "2:30:15 PM"
                                   << "14:30:15" << QVariant(QStringLiteral("14:30:15"));
    // The field is given in lower case on purpose: both the manager's lookup and the model's key
    // lookup must find the column defined as Nome.
    QTest::newRow("texto") << false << "nome" << QVariant(QStringLiteral("Ana")) << "Ana" << "Ana"
                           << QVariant(QStringLiteral("Ana"));
}

void TstCListViewManager::celulasTipadas()
{
    QFETCH(bool, mesDia);
    QFETCH(QString, campo);
    QFETCH(QVariant, entrada);
    QFETCH(QString, mostrado);
    QFETCH(QString, ordem);
    QFETCH(QVariant, lido);
    // Declared before the grid so that it is destroyed after it, and the chosen settings hold for
    // the grid's whole life.
    RegionaisGuard r(mesDia ? RegionaisGuard::mesDiaAno() : RegionaisGuard::diaMesAno());
    RecordingPrompter prompter;
    Grelha gr;
    // Two rows are added and the second stays selected, so the write to row 1 below succeeds only
    // if the explicit row number wins over the selection.
    gr.g.AddNewItem(0);
    gr.g.AddNewItem(0);
    gr.g.SetColumnValue(campo, entrada, 1);
    const int k = gr.v.modelo()->colunaPorChave(QStringLiteral("K") + campo);
    QVERIFY(k >= 0);
    QCOMPARE(gr.v.modelo()->celula(0, k), mostrado);
    QCOMPARE(gr.ordem(1, k), ordem);
    // The amount read back has the decimals of the cell, not those of the sort text:
    // -123456789012345.6789 is shown rounded to two decimals and returns as -123456789012345.68,
    // although its sort text ends in .678.
    const QVariant v = gr.g.GetColumnValue(campo, 1, false);
    // The type is checked before the value, because value<Moeda>() on a variant of another type
    // could yield a default amount and hide the difference.
    if (lido.metaType() == QMetaType::fromType<Moeda>()) {
        QCOMPARE(v.metaType(), QMetaType::fromType<Moeda>());
        QCOMPARE(v.value<Moeda>(), lido.value<Moeda>());
    } else {
        QCOMPARE(v.toString(), lido.toString());
    }
    // With the last argument true the read gives the text as shown in the cell.
    QCOMPARE(gr.g.GetColumnValue(campo, 1, true).toString(), mostrado);
    QVERIFY(prompter.calls.isEmpty());
}

void TstCListViewManager::identidadeECampos()
{
    RecordingPrompter prompter;
    Grelha gr;
    // No rows: nothing written, empty results.
    gr.g.SetColumnValue(QStringLiteral("Nome"), QStringLiteral("x"));
    QVERIFY(!gr.g.GetColumnValue(QStringLiteral("Nome")).isValid());

    QCOMPARE(gr.v.modelo()->coluna(0).chave, QStringLiteral("KNome"));
    QCOMPARE(gr.v.modelo()->coluna(5).chave, QStringLiteral("KHoraS"));
    // Text columns sort on their own cell; the others on a value kept after the columns.
    QStringList etiquetas;
    for (int c = 0; c < gr.v.colunas(); ++c)
        etiquetas << gr.v.modelo()->coluna(c).etiqueta;
    // Six columns take cells 0 to 5, so the five columns that are not plain text get their sort
    // cells at 6 to 10. That makes the 11 cells a new row has below.
    QCOMPARE(etiquetas, (QStringList{"0", "6", "7", "8", "9", "10"}));

    gr.g.AddNewItem(0);
    QCOMPARE(gr.v.modelo()->celulasLinha(0), 11);
    // The identity field reads and writes the row's identity, even with a column of that name.
    gr.g.setIdField(QStringLiteral("Nome"));
    // The name is matched with outer spaces and case ignored. The number needs more than 32 bits,
    // so a narrowing on the way in or out would change it.
    gr.g.SetColumnValue(QStringLiteral(" nome "), qint64(9000000000));
    // The cell of the column Nome stays empty because the value went to the row's identity.
    QCOMPARE(gr.v.modelo()->celula(0, 0), QString());
    QCOMPARE(gr.g.GetColumnValue(QStringLiteral("NOME")).toLongLong(), qint64(9000000000));

    // With the identity field renamed, the same name reaches the visible column again.
    gr.g.setIdField(QStringLiteral("NumRegisto"));
    gr.g.SetColumnValue(QStringLiteral(" nome "), QStringLiteral("Eva"));
    QCOMPARE(gr.g.GetColumnValue(QStringLiteral("NOME")).toString(), QStringLiteral("Eva"));
    // A negative row number is not an error: the read falls back to the one row there is, which is
    // also the selected one.
    QCOMPARE(gr.g.GetColumnValue(QStringLiteral("Nome"), -4).toString(), QStringLiteral("Eva"));
    // Unknown fields and rows beyond the last: nothing, and no message in a normal run.
    gr.g.SetColumnValue(QStringLiteral("Email"), QStringLiteral("x"));
    gr.g.SetColumnValue(QStringLiteral("Nome"), QStringLiteral("y"), 2);
    QVERIFY(!gr.g.GetColumnValue(QStringLiteral("Email")).isValid());
    QVERIFY(!gr.g.GetColumnValue(QStringLiteral("Nome"), 2).isValid());
    QCOMPARE(gr.g.GetColumnValue(QStringLiteral("Nome")).toString(), QStringLiteral("Eva"));
    QVERIFY(prompter.calls.isEmpty());

    // No selected row: writing fails to the caller, reading gives nothing.
    gr.v.limpaSeleccao();
    QVERIFY(!gr.g.GetColumnValue(QStringLiteral("Nome")).isValid());
    QVERIFY_THROWS_EXCEPTION(RuntimeError, gr.g.SetColumnValue(QStringLiteral("Nome"), QStringLiteral("z")));
    // A malformed option list reaches the caller too.
    gr.g.AppendColumns(QStringLiteral("Má"), 100, 0, 4, 0, QStringLiteral("sem dois pontos;"), QStringLiteral("Ma"));
    // AppendColumns accepted the list without a colon; it is read when a value is written, and
    // that is where the exception comes up.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, gr.g.SetColumnValue(QStringLiteral("Ma"), QStringLiteral("1"), 1));
}

void TstCListViewManager::campoRepetido()
{
    RecordingPrompter prompter;
    Grelha gr(false);
    gr.g.AppendColumns(QStringLiteral("A"), 1000, 0, 0, 0, QString(), QStringLiteral("Campo"));
    // The field differs from the first one in case alone, which is enough for the two to count as
    // the same key.
    gr.g.AppendColumns(QStringLiteral("B"), 1000, 0, 3, 0, QString(), QStringLiteral("campo"));
    gr.g.AppendColumns(QStringLiteral("C"), 1000, 0, 3, 0, QString(), QStringLiteral("Outro"));
    // The refusal is reported through the prompter, not thrown, so the caller goes on to define
    // the next column.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertError")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("CListViewManager"));
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("AppendColumns"));
    QCOMPARE(prompter.calls[0].errorNumber, 35602);
    // Nothing of the refused column is kept: the next one still matches its header.
    QCOMPARE(cabecalhos(gr.v), (QStringList{"A", "C"}));
    gr.g.AddNewItem(0);
    gr.g.SetColumnValue(QStringLiteral("Outro"), QStringLiteral("2024-05-01"));
    // Outro was appended third but sits at index 1, and still formats as a date: its type did not
    // slip to the refused column's place. No settings guard is set here, so the expected text
    // relies on day-first settings being in force.
    QCOMPARE(gr.v.modelo()->celula(0, 1), QStringLiteral("01-05-2024"));
    QCOMPARE(gr.g.GetColumnValue(QStringLiteral("Outro")).toString(), QStringLiteral("2024-05-01"));
}

void TstCListViewManager::colunasVisiveisEOrdem()
{
    RecordingPrompter prompter;
    Grelha gr;
    // The header measures in pixels and columns are defined in twips, so the expected width is
    // converted for this view.
    const int px1500 = EDiv::ConvertTwipsToPixels(&gr.v, 1500);
    gr.v.setLarguraTwips(0, 3000); // the user's width
    gr.g.SetColumnVisible(QStringLiteral("nome"), false);
    // A hidden column is one with width 0, so the width it had before has to come from the
    // column's definition when it is shown again.
    QCOMPARE(gr.v.larguraTwips(0), 0);
    gr.g.SetColumnVisible(QStringLiteral("NOME"), true);
    QCOMPARE(gr.v.header()->sectionSize(0), px1500); // the defined width, not the user's
    // The text need not be the whole field name: "hora" hits both Hora and HoraS, and leaves
    // Sucesso alone.
    gr.g.SetColumnVisible_Multiple(QStringLiteral("hora"), false);
    QCOMPARE(gr.v.larguraTwips(4), 0);
    QCOMPARE(gr.v.larguraTwips(5), 0);
    QVERIFY(gr.v.larguraTwips(3) > 0);
    gr.g.SetColumnVisible_Multiple(QStringLiteral("HORA"), true);
    QVERIFY(gr.v.larguraTwips(4) > 0 && gr.v.larguraTwips(5) > 0);

    // Positions count from 1. Data is column 2 of the model, third as defined, and goes to the
    // first place on screen.
    gr.g.SetColumnOrder(QStringLiteral(" data "), 1);
    QCOMPARE(gr.v.posicaoColuna(2), 1);
    // Position 0 leaves the column where it is, here still first.
    gr.g.SetColumnOrder(QStringLiteral("Data"), 0);
    QCOMPARE(gr.v.posicaoColuna(2), 1);
    // -1 returns the column to its defined place: index 2 is position 3.
    gr.g.SetColumnOrder(QStringLiteral("Data"), -1);
    QCOMPARE(gr.v.posicaoColuna(2), 3);
    // Unknown fields are passed over without a message, in both calls.
    gr.g.SetColumnOrder(QStringLiteral("Nada"), 1);
    gr.g.SetColumnVisible(QStringLiteral("Nada"), false);
    QVERIFY(prompter.calls.isEmpty());
}

void TstCListViewManager::carrega()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    RecordingPrompter prompter;
    Grelha gr;
    // The two signals are recorded in full, so that their number and order are checked as well as
    // their values.
    QList<qint32> contagens, actuais;
    connect(&gr.g, &CListViewManager::RecordCount, this, [&](qint32 &n) { contagens << n; });
    connect(&gr.g, &CListViewManager::ActualRecord, this, [&](qint32 &n) { actuais << n; });
    // The statement's values travel beside its text and are bound to the placeholders. The
    // descending order makes grid row r hold record 4 - r, so a mix-up of row and record numbers
    // shows.
    const FragmentoSql sql(QStringLiteral("SELECT * FROM tablog WHERE numregisto <= ? ORDER BY numregisto DESC"), {3});
    gr.g.Load(Ligacao::geral(), sql, false);
    // The total is announced once; the record number is then announced row by row, counting from
    // 1.
    QCOMPARE(contagens, QList<qint32>{3});
    QCOMPARE(actuais, (QList<qint32>{1, 2, 3}));
    QCOMPARE(gr.nomes(), (QStringList{"Nome 3", "Nome 2", "Nome 1"}));
    // No test code set this name: it is the identity field a manager starts with.
    QCOMPARE(gr.g.IdField(), QStringLiteral("NumRegisto"));
    QCOMPARE(gr.g.GetColumnValue(QStringLiteral("numregisto"), 1).toLongLong(), qint64(3));
    // With no base statement set beforehand, the first load keeps its statement as both the first
    // and the last.
    QCOMPARE(gr.g.FirstSQL().texto, sql.texto);
    QCOMPARE(gr.g.LastSQL().texto, sql.texto);
    for (int i = 0; i < 3; ++i)
        QVERIFY(gr.v.modelo()->marcada(i)); // every loaded row is ticked
    // Row 3 (first shown): -199.75... the typed cells as the table gives them.
    QCOMPARE(gr.v.modelo()->celula(2, 1), QStringLiteral("-199,75"));
    // Grid row 3 is record 1: 1 * 100.25 - 300 = -199.75, eight characters with three... padded
    // after formatting to four decimals, so 11 zeros come before "-199.7500".
    QCOMPARE(gr.ordem(3, 1), QStringLiteral("00000000000-199.7500"));
    QCOMPARE(gr.v.modelo()->celula(1, 1), QStringLiteral("0,00")); // Null amount
    QCOMPARE(gr.ordem(2, 1), QStringLiteral("000000000000000.0000"));
    // Record 1 has day 10 - 1 = 9; the cell shows it day first, the sort value keeps the stored
    // form.
    QCOMPARE(gr.v.modelo()->celula(2, 2), QStringLiteral("09-01-2024"));
    QCOMPARE(gr.ordem(3, 2), QStringLiteral("2024-01-09"));
    QCOMPARE(gr.v.modelo()->celula(2, 3), QStringLiteral("Mal Sucedido"));
    QCOMPARE(gr.v.modelo()->celula(1, 3), QStringLiteral("Bem Sucedido"));
    QCOMPARE(gr.ordem(2, 3), QStringLiteral("1"));
    QCOMPARE(gr.v.modelo()->celula(2, 4), QStringLiteral("01:30"));
    QCOMPARE(gr.v.modelo()->celula(2, 5), QStringLiteral("01:30:15"));
    QCOMPARE(gr.ordem(3, 5), QStringLiteral("01:30:15"));
    QVERIFY(prompter.calls.isEmpty());
}

void TstCListViewManager::carregaCancela()
{
    {
        Grelha gr;
        int actuais = 0;
        connect(&gr.g, &CListViewManager::ActualRecord, this, [&](qint32 &n) {
            ++actuais;
            // The flag is looked at after the next row has been added and before that row is
            // announced. Set during the signal for record 2, it lets row 3 in and then stops:
            // three rows, two signals.
            if (n == 2)
                gr.g.setCancel(true);
        });
        gr.g.Load(Ligacao::geral(), QStringLiteral("SELECT * FROM tablog ORDER BY numregisto"), false);
        QCOMPARE(gr.v.linhas(), 3);
        QCOMPARE(actuais, 2); // none for the row after which it stopped
        // A load that was cancelled clears the flag, so the next one does not stop at its first
        // row.
        QVERIFY(!gr.g.Cancel());
    }
    Grelha gr;
    int actuais = 0;
    // The same rule at the earliest point: the flag is up before the first row, which is still
    // added but not announced.
    connect(&gr.g, &CListViewManager::RecordCount, this, [&](qint32 &) { gr.g.setCancel(true); });
    connect(&gr.g, &CListViewManager::ActualRecord, this, [&](qint32 &) { ++actuais; });
    gr.g.Load(Ligacao::geral(), QStringLiteral("SELECT * FROM tablog ORDER BY numregisto"), false);
    QCOMPARE(gr.v.linhas(), 1);
    QCOMPARE(actuais, 0);
    QVERIFY(!gr.g.Cancel());
}

void TstCListViewManager::carregaDeNovoEPosicao()
{
    RecordingPrompter prompter;
    Grelha gr;
    const FragmentoSql base(QStringLiteral("SELECT * FROM tablog ORDER BY numregisto"));
    // With a base statement set and nothing loaded yet, an empty statement runs the base one.
    // LastSQL stays blank, as checked below.
    gr.g.setFirstSQL(base);
    gr.g.Load(Ligacao::geral(), QString(), true);
    QCOMPARE(gr.v.linhas(), 8);
    QVERIFY(gr.g.LastSQL().emBranco());

    // Row 5 of 8 stays row 5; the base statement is kept.
    gr.v.seleccionaLinha(5);
    // The last argument asks to keep the position. It is kept by row number, not by record: row 5
    // now holds record 4, because the order was reversed.
    gr.g.Load(Ligacao::geral(), QStringLiteral("SELECT * FROM tablog ORDER BY numregisto DESC"), true);
    QCOMPARE(gr.g.FirstSQL().texto, base.texto);
    QCOMPARE(gr.v.linhaActual(), 5);
    QCOMPARE(gr.nomes().at(4), QStringLiteral("Nome 4"));
    // The reload replaces the rows, so the last clicked item and the bold mark must be set anew on
    // the row selected.
    QCOMPARE(gr.g.LastItemClicked().row(), 4);
    QCOMPARE(gr.negritos(5), QList<int>{0});

    // Fewer rows: the last; an empty statement runs the last one again.
    gr.g.Load(Ligacao::geral(), QStringLiteral("SELECT * FROM tablog WHERE numregisto <= 3 ORDER BY 1"), true);
    QCOMPARE(gr.v.linhaActual(), 3);
    // Blanks count as an empty statement. The last one is repeated, not the base one, which would
    // bring 8 rows back instead of 3.
    gr.g.Load(Ligacao::geral(), QStringLiteral("   "), true);
    QCOMPARE(gr.v.linhas(), 3);
    QCOMPARE(gr.v.linhaActual(), 3);

    // Rows but no selected row: taken as the first.
    gr.v.limpaSeleccao();
    gr.g.Load(Ligacao::geral(), QString(), true);
    QCOMPARE(gr.v.linhas(), 3);
    QCOMPARE(gr.v.linhaActual(), 1);

    // The sort mark goes with a load.
    gr.g.lvwColumnClick(0, true, 0);
    // lvwColumnClick with 0 as its last argument gives a descending sort here, whereas
    // OrderByField takes 1 for descending.
    QCOMPARE(gr.v.modelo()->coluna(0).texto, QStringLiteral("Nome (Des.)"));
    gr.g.Load(Ligacao::geral(), QString(), false);
    QCOMPARE(gr.v.modelo()->coluna(0).texto, QStringLiteral("Nome"));
    QCOMPARE(gr.nomes().first(), QStringLiteral("Nome 1")); // the statement's order again

    // The user's widths, hidden columns and column order outlive a load.
    gr.v.setLarguraTwips(1, 2880);
    gr.v.setPosicaoColuna(2, 1);
    gr.g.SetColumnVisible(QStringLiteral("Hora"), false);
    // The width is read back before the load and compared with itself afterwards, so the test does
    // not depend on how 2880 twips convert to pixels.
    const int largura = gr.v.larguraTwips(1);
    gr.g.Load(Ligacao::geral(), QString(), false);
    QCOMPARE(gr.v.linhas(), 3);
    QCOMPARE(gr.v.larguraTwips(1), largura);
    QCOMPARE(gr.v.posicaoColuna(2), 1);
    QCOMPARE(gr.v.larguraTwips(4), 0);

    // Nothing ever loaded: only emptied.
    Grelha nova;
    // A row is put in by hand so that the emptying can be seen, as there is neither a base nor a
    // last statement to run.
    nova.g.AddNewItem(0);
    nova.g.Load(Ligacao::geral(), QString(), false);
    QCOMPARE(nova.v.linhas(), 0);
    QVERIFY(!nova.g.LastItemClicked().isValid());
    QVERIFY(prompter.calls.isEmpty());
}

void TstCListViewManager::carregaFalha()
{
    RecordingPrompter prompter;
    Grelha gr;
    // Raised before the load to show that a statement that fails leaves the flag alone, while a
    // cancelled load clears it.
    gr.g.setCancel(true);
    const QString mau = QStringLiteral("SELECT nada FROM tabela_inexistente");
    gr.g.Load(Ligacao::geral(), mau, false);
    // Load reports a failing statement in a message box and returns normally; AddItem, in
    // contrast, throws to its caller.
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("messageBox")});
    QCOMPARE(prompter.calls[0].icon, static_cast<int>(IconeCaixa::Critico));
    QVERIFY2(prompter.calls[0].mensagem.startsWith(QStringLiteral("-2147217865 - ")), qPrintable(prompter.calls[0].mensagem));
    QVERIFY(prompter.calls[0].mensagem.contains(QStringLiteral("tabela_inexistente")));
    QCOMPARE(gr.v.linhas(), 0);
    QVERIFY(gr.g.Cancel()); // left as it was
    // The statement is recorded even though it failed. That is why the empty Load below has
    // something to run again and brings a second message.
    QCOMPARE(gr.g.FirstSQL().texto, mau);
    QCOMPARE(gr.g.LastSQL().texto, mau);
    gr.g.Load(Ligacao::geral(), QString(), false); // runs it again
    QCOMPARE(prompter.calls.size(), 2);
}

void TstCListViewManager::carregaSemIdentidade()
{
    RecordingPrompter prompter;
    Grelha gr;
    // The result lacks the identity field as well as valor, sucesso and the times.
    gr.g.Load(Ligacao::geral(), QStringLiteral("SELECT nome, data FROM tablog ORDER BY nome LIMIT 2"), false);
    QCOMPARE(gr.v.linhas(), 2);
    QVERIFY(gr.g.GetColumnValue(QStringLiteral("NumRegisto"), 1).isNull());
    // A field the result lacks leaves its cell empty; the row is still added.
    QCOMPARE(gr.v.modelo()->celula(0, 1), QString());
    // A missing field differs from a null one: a null amount would show as zero, while the amount
    // cell here stays empty.
    QCOMPARE(gr.v.modelo()->celula(0, 3), QString());
    QCOMPARE(gr.g.GetColumnValue(QStringLiteral("Data"), 1).toString(), QStringLiteral("2024-01-09"));
    QVERIFY(prompter.calls.isEmpty());
}

void TstCListViewManager::linhasNovasERemovidas()
{
    GridView v;
    CListViewManager g;
    // The manager is used without Grelha, since the cell counts below depend on having just these
    // three columns; Liberta must then be called by hand at the end.
    g.setListView(&v);
    g.setIdField(QStringLiteral("NumRegisto"));
    g.AppendColumns(QStringLiteral("Nome"), 1000, 0, 0, 0, QString(), QStringLiteral("Nome"));
    g.AppendColumns(QStringLiteral("Data"), 1000, 2, 3, 0, QString(), QStringLiteral("Data"));
    g.AppendColumns(QStringLiteral("Obs"), 1000, 1, 0, 0, QString(), QStringLiteral("Obs"));

    // 0 means at the end, and the return value is the new row's number, counting from 1.
    QCOMPARE(g.AddNewItem(0), 1);
    QCOMPARE(v.modelo()->celulasLinha(0), 4); // the text, two cells, one sort cell
    QCOMPARE(v.linhaActual(), 1);
    QVERIFY(v.modelo()->marcada(0));
    QVERIFY(v.modelo()->negrito(0, 0));
    // Empty cells under right or centred headers hold a blank until written.
    QCOMPARE(g.GetColumnValue(QStringLiteral("Obs")).toString(), QStringLiteral(" "));
    QCOMPARE(g.GetColumnValue(QStringLiteral("Data"), 0, true).toString(), QStringLiteral(" "));
    QCOMPARE(g.GetColumnValue(QStringLiteral("Nome")).toString(), QString());

    // Row 0 stands for the selected row, which right after AddNewItem is the row just added.
    auto nome = [&](int r, const QString &n, const QVariant &id) {
        g.SetColumnValue(QStringLiteral("Nome"), n, r);
        g.SetColumnValue(QStringLiteral("NumRegisto"), id, r);
    };
    nome(1, QStringLiteral("a"), 10);
    // Rows b to e get identities 20 to 50, the letter being 'a' plus i - 1. The identities are
    // used later to remove rows by number.
    for (int i = 2; i <= 5; ++i) {
        QCOMPARE(g.AddNewItem(0), i);
        nome(0, QString(QChar(u'a' + i - 1)), i * 10);
    }
    QVERIFY(!v.modelo()->negrito(0, 0)); // the mark moved to the new row
    QCOMPARE(colunaDaLista(v, 0), (QStringList{"a", "b", "c", "d", "e"}));

    // Inserting before row 2: the rows move down, the new row is selected and ticked.
    v.modelo()->setMarcada(1, false);
    QCOMPARE(g.AddNewItem(2), 2);
    QCOMPARE(colunaDaLista(v, 0), (QStringList{"a", "", "b", "c", "d", "e"}));
    QCOMPARE(v.linhaActual(), 2);
    QVERIFY(v.modelo()->marcada(1));
    // The tick moves down with its row: b was unticked at row 2 and is still unticked at row 3,
    // while the inserted row comes ticked.
    QVERIFY(!v.modelo()->marcada(2));
    QVERIFY(!g.GetColumnValue(QStringLiteral("NumRegisto"), 2).isValid());
    QVERIFY(v.modelo()->negrito(1, 0));

    // Marked rows go; the selection stays at its place or falls to the last row.
    g.SetColumnValue(QStringLiteral("NumRegisto"), QStringLiteral("X"), 4);
    // The mark is written over the row's identity. Rows 4 and 6 are c and e here; the identities
    // of the others are not touched.
    g.SetColumnValue(QStringLiteral("NumRegisto"), QStringLiteral("X"), 6);
    g.SetSelectedItem(5);
    // Row 5, d, is selected. Two rows go and four remain, so place 5 no longer exists and the
    // selection falls to row 4, which is again d.
    g.RemoveMarkedItems(QStringLiteral("X"));
    QCOMPARE(colunaDaLista(v, 0), (QStringList{"a", "", "b", "d"}));
    QCOMPARE(v.linhaActual(), 4);
    QCOMPARE(g.LastItemClicked().row(), 3);

    // 20 is the identity given to b at the start; it followed the row through the insertion and
    // the removals.
    g.RemoveItemID(20);
    QCOMPARE(colunaDaLista(v, 0), (QStringList{"a", "", "d"}));
    // An identity that no row has is ignored.
    g.RemoveItemID(999);
    QCOMPARE(v.linhas(), 3);
    g.RemoveItemIndex(99); // silent
    // The removed row is the selected last one, so selection and bold mark pass to row 2.
    g.RemoveItemIndex(3);
    QCOMPARE(colunaDaLista(v, 0), (QStringList{"a", ""}));
    QCOMPARE(v.linhaActual(), 2);
    QVERIFY(v.modelo()->negrito(1, 0));
    // 0 is a valid row number here and removes a row: two were left, and this call and the next
    // empty the list.
    g.RemoveItemIndex(0);
    g.RemoveItemIndex(1);
    QCOMPARE(v.linhas(), 0);
    QVERIFY(!g.LastItemClicked().isValid());
    g.Liberta();
}

void TstCListViewManager::acrescentaEActualiza()
{
    Grelha gr;
    gr.g.Load(Ligacao::geral(), QStringLiteral("SELECT * FROM tablog WHERE numregisto <= 2 ORDER BY 1"), false);
    // Done before the signal is connected, so that it sets the previous row without being
    // recorded.
    gr.g.SetSelectedItem(1);
    QList<QPair<int, int>> cliques;
    connect(&gr.g, &CListViewManager::ListItemClick, this,
            [&](const QPersistentModelIndex &antes, const QPersistentModelIndex &item) {
                // Turns the indexes into row numbers counting from 1, with 0 for no row. It is
                // done while the signal runs, since a persistent index can change or become
                // invalid later.
                cliques << qMakePair(antes.isValid() ? antes.row() + 1 : 0, item.isValid() ? item.row() + 1 : 0);
            });
    // The new row is appended, selected and made bold, and the bold mark leaves row 1. One click
    // event is raised as if the user had gone from row 1 to row 3.
    gr.g.AddItem(Ligacao::geral(), FragmentoSql(QStringLiteral("SELECT * FROM tablog WHERE numregisto = ?"), {7}));
    QCOMPARE(gr.nomes(), (QStringList{"Nome 1", "Nome 2", "Nome 7"}));
    QCOMPARE(gr.v.linhaActual(), 3);
    QCOMPARE(gr.negritos(3), QList<int>{0});
    QCOMPARE(gr.negritos(1), QList<int>());
    QCOMPARE(cliques, (QList<QPair<int, int>>{{1, 3}})); // the row clicked before the call

    gr.v.modelo()->setMarcada(2, false);
    // Rewrites the selected row in place, identity included, so record 8 replaces record 7 on row
    // 3.
    gr.g.UpdateSelectedItem(Ligacao::geral(), QStringLiteral("SELECT * FROM tablog WHERE numregisto = 8"));
    QCOMPARE(gr.nomes().last(), QStringLiteral("Nome 8"));
    QCOMPARE(gr.g.GetColumnValue(QStringLiteral("NumRegisto")).toInt(), 8);
    QVERIFY(!gr.v.modelo()->marcada(2)); // its tick kept
    QCOMPARE(cliques.size(), 1);         // no event

    // A result without rows adds nothing and is not an error.
    gr.g.AddItem(Ligacao::geral(), QStringLiteral("SELECT * FROM tablog WHERE numregisto < 0"));
    QCOMPARE(gr.v.linhas(), 3);
    QVERIFY_THROWS_EXCEPTION(RuntimeError, gr.g.AddItem(Ligacao::geral(), QStringLiteral("SELECT * FROM nada")));
}

void TstCListViewManager::ordenaPeloCabecalho()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    {
        Grelha vazia;
        vazia.v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&vazia.v));
        // The mark is planted by hand, because with no rows a click has nothing to sort and would
        // leave nothing to observe.
        vazia.v.modelo()->setTextoColuna(0, QStringLiteral("Nome (Asc.)"));
        vazia.clicaCabecalho(0);
        QCOMPARE(vazia.v.modelo()->coluna(0).texto, QStringLiteral("Nome")); // only the captions reset
    }
    Grelha gr;
    gr.v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gr.v));
    gr.linha(QStringLiteral("b"), -5, QStringLiteral("2024-03-05"), QStringLiteral("1"));
    gr.linha(QStringLiteral("a"), QVariant::fromValue(valor("1234.5")), QStringLiteral("2023-12-31"), QStringLiteral("0"));
    gr.linha(QStringLiteral("c"), -7, QStringLiteral("2024-01-10"), QStringLiteral("-1"));

    // The shown texts are 05-03-2024, 31-12-2023 and 10-01-2024; sorted descending as text they
    // would give a, c, b. The expected b, c, a comes from the dates themselves.
    gr.clicaCabecalho(2); // the first click: descending, chronologically
    QCOMPARE(gr.nomes(), (QStringList{"b", "c", "a"}));
    QCOMPARE(cabecalhos(gr.v).mid(0, 3), (QStringList{"Nome", "Valor", "Data (Des.)"}));
    // Compared as text, the sort value of -5 would come before that of -7, since the zeros in
    // front are the same. Having c, with -7, first shows that the numbers are compared.
    gr.clicaCabecalho(1); // the manager's one direction flips: ascending by value
    QCOMPARE(gr.nomes(), (QStringList{"c", "b", "a"}));
    QCOMPARE(cabecalhos(gr.v).mid(0, 3), (QStringList{"Nome", "Valor (Asc.)", "Data"}));
    // The direction flips again, to descending. By caption that is Mal, Bem and blank, so a, b, c;
    // by key it would be 1, 0, -1, so b, a, c.
    gr.clicaCabecalho(3); // option lists by the caption shown, not the key
    QCOMPARE(gr.nomes(), (QStringList{"a", "b", "c"}));
    QCOMPARE(gr.v.modelo()->coluna(3).texto, QStringLiteral("Sucesso (Des.)"));
    QCOMPARE(gr.v.colunas(), 6); // no temporary columns

    gr.g.setAllowSorting(false);
    gr.clicaCabecalho(0);
    QCOMPARE(gr.nomes(), (QStringList{"a", "b", "c"}));
    QCOMPARE(gr.v.modelo()->coluna(3).texto, QStringLiteral("Sucesso (Des.)"));
    gr.g.setAllowSorting(true);
    // Sorting is allowed again but the events are off, and that alone is enough for a header click
    // to be ignored.
    gr.g.setWithListViewEvents(false);
    gr.clicaCabecalho(0);
    QCOMPARE(gr.v.modelo()->coluna(3).texto, QStringLiteral("Sucesso (Des.)"));

    // A sort asked for by code works with the events still off. 1 is descending and 0 ascending,
    // whatever direction the last click left.
    gr.g.OrderByField(QStringLiteral(" VALOR "), 1);
    QCOMPARE(gr.nomes(), (QStringList{"a", "b", "c"}));
    QCOMPARE(gr.v.modelo()->coluna(1).texto, QStringLiteral("Valor (Des.)"));
    gr.g.OrderByField(QStringLiteral("Data"), 0);
    QCOMPARE(gr.nomes(), (QStringList{"a", "c", "b"}));
    // An unknown field leaves both the order and the mark of the last sort in place.
    gr.g.OrderByField(QStringLiteral("Nada"), 0);
    QCOMPARE(gr.v.modelo()->coluna(2).texto, QStringLiteral("Data (Asc.)"));

    // A column the manager did not define sorts by its text and takes no mark.
    Grelha solta(false);
    solta.g.AppendColumns(QStringLiteral("Nome"), 1500, 0, 0, 0, QString(), QStringLiteral("Nome"));
    // The column is added straight to the view, so the manager has no type or field for it.
    solta.v.acrescentaColuna(ColunaGrelha{QStringLiteral("Extra"), 0, {}, {}}, 1000);
    for (const auto &[nome, extra] : {std::pair{"a", "y"}, std::pair{"b", "Z"}, std::pair{"c", "x"}}) {
        const qint32 r = solta.g.AddNewItem(0);
        solta.g.SetColumnValue(QStringLiteral("Nome"), QString::fromLatin1(nome));
        solta.v.modelo()->setCelula(r - 1, 1, QString::fromLatin1(extra));
    }
    solta.g.lvwColumnClick(1, true, 0);
    // Case is ignored: descending gives Z, y, x. By character code Z would come after both small
    // letters and the order would be a, c, b.
    QCOMPARE(solta.nomes(), (QStringList{"b", "a", "c"}));
    QCOMPARE(cabecalhos(solta.v), (QStringList{"Nome", "Extra"}));
}

void TstCListViewManager::cliquesEMarcas()
{
    Grelha gr;
    gr.v.setCaixas(true);
    for (const char *n : {"a", "b", "c"})
        gr.linha(QString::fromLatin1(n), 1, QStringLiteral("2024-01-01"));
    gr.v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&gr.v));
    QList<QPair<int, int>> cliques;
    connect(&gr.g, &CListViewManager::ListItemClick, this,
            [&](const QPersistentModelIndex &antes, const QPersistentModelIndex &item) {
                // The current row is taken as present and just the previous one is checked, with 0
                // for none.
                cliques << qMakePair(antes.isValid() ? antes.row() + 1 : 0, item.row() + 1);
            });
    QVERIFY(!gr.g.WithListViewEvents());
    gr.clicaLinha(2);
    QVERIFY(gr.g.WithListViewEvents()); // the first click turns the events on
    gr.clicaLinha(2);
    // Two clicks on row 2 leave a single event. Its previous row is 3, the one that adding the
    // rows left current.
    QCOMPARE(cliques, (QList<QPair<int, int>>{{3, 2}}));
    QCOMPARE(gr.negritos(2), QList<int>{0});
    QCOMPARE(gr.negritos(3), QList<int>());

    // A tick acts as a click and leaves the previous row unselected.
    const QRect r = gr.v.visualRect(gr.v.modelo()->index(2, 0));
    // Unticked first, so that the click on the box has to tick it again.
    gr.v.modelo()->setMarcada(2, false);
    // A few pixels in from the row's left edge is the tick box; the middle of the cell, as in
    // clicaLinha, would be a plain click.
    QTest::mouseClick(gr.v.viewport(), Qt::LeftButton, {}, QPoint(r.left() + 8, r.center().y()));
    QVERIFY(gr.v.modelo()->marcada(2));
    // The event reports the move from row 2 to row 3, as a click on the text would.
    QCOMPARE(cliques.last(), qMakePair(2, 3));
    QVERIFY(!gr.v.linhaSeleccionada(2));
    QCOMPARE(gr.g.LastItemClicked().row(), 2);
    QCOMPARE(gr.negritos(3), QList<int>{0});

    gr.g.setWithListViewEvents(false);
    gr.clicaLinha(1);
    // With the events off the click raises no event and the bold mark does not move to row 1.
    QCOMPARE(cliques.size(), 2);
    QCOMPARE(gr.negritos(1), QList<int>());
}

void TstCListViewManager::seleccionaENegrito()
{
    Grelha gr;
    QList<QPair<int, int>> cliques;
    connect(&gr.g, &CListViewManager::ListItemClick, this,
            [&](const QPersistentModelIndex &antes, const QPersistentModelIndex &item) {
                cliques << qMakePair(antes.isValid() ? antes.row() + 1 : 0, item.row() + 1);
            });
    gr.g.SetSelectedItem(1); // an empty list: nothing
    QVERIFY(cliques.isEmpty());
    QVERIFY(!gr.g.LastItemClicked().isValid());
    for (const char *n : {"a", "b", "c"})
        gr.linha(QString::fromLatin1(n), 1, QStringLiteral("2024-01-01"));
    gr.g.SetSelectedItem(99);
    gr.g.SetSelectedItem(3);
    gr.g.SetSelectedItem(0);
    // 99 is brought back to the last row, and 0 takes the row already current. The previous row is
    // given as none because adding the rows had already made row 3 the last one clicked.
    QCOMPARE(cliques, (QList<QPair<int, int>>{{0, 3}, {0, 3}, {0, 3}}));
    QCOMPARE(gr.v.linhaActual(), 3);

    // The leftmost cell on screen carries the mark.
    gr.v.setPosicaoColuna(2, 1);
    gr.g.SetSelectedItem(1);
    // Column 2 now stands first on screen, so the mark goes to its cell and not to that of column
    // 0.
    QCOMPARE(gr.negritos(1), QList<int>{2});
    QCOMPARE(gr.negritos(3), QList<int>());

    Grelha semNegrito;
    // Set before the row is added, since adding a row already puts the mark on it.
    semNegrito.g.setSetBoldOnSelected(false);
    semNegrito.linha(QStringLiteral("a"), 1, QString());
    semNegrito.g.SetSelectedItem(1);
    QCOMPARE(semNegrito.negritos(1), QList<int>());
}

void TstCListViewManager::teclas()
{
    Grelha gr;
    for (const char *n : {"a", "b", "c"})
        gr.linha(QString::fromLatin1(n), 1, QString());
    // The events are switched off to show that resetting the columns does not depend on them.
    gr.g.setWithListViewEvents(false);
    const int px1500 = EDiv::ConvertTwipsToPixels(&gr.v, 1500);
    // Disturbs both a width and a place, so that reposto turns true only when the two are back to
    // their definition.
    auto mexe = [&] {
        gr.v.setLarguraTwips(0, 3000);
        gr.v.setPosicaoColuna(2, 1);
    };
    auto reposto = [&] { return gr.v.header()->sectionSize(0) == px1500 && gr.v.posicaoColuna(2) == 3; };
    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

    // Each key event on its own, as the keyboard gives them (no modifier keys pressed for us).
    auto tecla = [&](QEvent::Type tipo, int k, Qt::KeyboardModifiers m) {
        QKeyEvent e(tipo, k, m);
        QCoreApplication::sendEvent(&gr.v, &e);
    };
    mexe();
    tecla(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    tecla(QEvent::KeyPress, Qt::Key_Shift, ctrlShift);
    tecla(QEvent::KeyPress, Qt::Key_R, ctrlShift);
    QVERIFY(reposto()); // works with the events off
    tecla(QEvent::KeyRelease, Qt::Key_R, ctrlShift);

    mexe();
    tecla(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    // Ctrl+Shift must be the exact combination: with Alt as well, or with one of the two missing,
    // R does nothing.
    tecla(QEvent::KeyPress, Qt::Key_R, ctrlShift | Qt::AltModifier);
    tecla(QEvent::KeyPress, Qt::Key_R, Qt::ControlModifier);
    tecla(QEvent::KeyPress, Qt::Key_R, Qt::ShiftModifier);
    QVERIFY(!reposto());
    tecla(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier); // any key up ends the held Ctrl
    // The modifiers on this press are right, yet nothing happens: the shortcut also needs a Ctrl
    // press seen earlier and not ended by a key release.
    tecla(QEvent::KeyPress, Qt::Key_R, ctrlShift);
    QVERIFY(!reposto());
    // The last argument marks the release as an auto-repeat, which leaves the held Ctrl in force.
    QKeyEvent repetida(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier, QString(), true);
    tecla(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QCoreApplication::sendEvent(&gr.v, &repetida); // an auto-repeat release does not
    tecla(QEvent::KeyPress, Qt::Key_R, ctrlShift);
    QVERIFY(reposto());

    // Ctrl+T selects every row only with multi-selection; Delete raises its event on key up.
    gr.g.setWithListViewEvents(true);
    gr.g.SetSelectedItem(1);
    QTest::keyPress(&gr.v, Qt::Key_T, Qt::ControlModifier);
    // Without multi-selection the shortcut leaves just row 1 selected.
    QCOMPARE(gr.g.GetSelectedCount(), 1);
    gr.g.setMultiSelect(true);
    QTest::keyPress(&gr.v, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(gr.g.GetSelectedCount(), 3);
    int apagar = 0;
    connect(&gr.g, &CListViewManager::KeyDelete, this, [&] { ++apagar; });
    QTest::keyPress(&gr.v, Qt::Key_Delete);
    QCOMPARE(apagar, 0);
    QTest::keyRelease(&gr.v, Qt::Key_Delete);
    QCOMPARE(apagar, 1);
    // Delete, unlike the column reset, does depend on the events being on.
    gr.g.setWithListViewEvents(false);
    QTest::keyClick(&gr.v, Qt::Key_Delete);
    QCOMPARE(apagar, 1);
}

void TstCListViewManager::ligacaoEDicas()
{
    const QString frase = QStringLiteral("Para reinicializar o tamanho das colunas, utilize Ctrl+Shift+R");
    GridView v;
    v.setToolTip(QStringLiteral("  Lista de documentos  "));
    CListViewManager g;
    g.setListView(&v);
    QCOMPARE(v.toolTip(), QStringLiteral("Lista de documentos ") + frase);
    // Attaching the same view again must notice that the hint is already in the tooltip.
    g.setListView(&v);
    QCOMPARE(v.toolTip(), QStringLiteral("Lista de documentos ") + frase); // once only
    QVERIFY(v.colunasMoveis());
    QVERIFY(!v.multiSeleccao());
    QVERIFY(!g.MultiSelect());
    QCOMPARE(g.ListView(), &v);
    g.Liberta();
    QVERIFY(!g.ListView());

    GridView semDica;
    CListViewManager multi;
    // Set while there is no view; the manager keeps the setting and applies it when one is
    // attached.
    multi.setMultiSelect(true);
    multi.setListView(&semDica);
    // The joining space is put in even when there was no tooltip before it.
    QCOMPARE(semDica.toolTip(), u' ' + frase);
    QVERIFY(semDica.multiSeleccao());
    multi.Liberta();
}

void TstCListViewManager::procura()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    RecordingPrompter prompter;
    Grelha gr;
    gr.linha(QStringLiteral("Ana"), 10, QStringLiteral("2024-01-01"));
    gr.linha(QStringLiteral("Bruno"), 20, QStringLiteral("2024-02-01"));
    gr.linha(QStringLiteral("Carla"), QVariant::fromValue(valor("1234.5")), QStringLiteral("2024-03-01"));

    // Arguments are the field, the text, the row to start from and whether a part of the text is
    // enough. Case counts in both modes; the result is a row number from 1, or -1.
    QCOMPARE(gr.g.FindItem(QStringLiteral("Nome"), QStringLiteral("Bruno"), 1, false), 2);
    QCOMPARE(gr.g.FindItem(QStringLiteral("Nome"), QStringLiteral("bruno"), 1, false), -1);
    QCOMPARE(gr.g.FindItem(QStringLiteral("Nome"), QStringLiteral("run"), 1, true), 2);
    QCOMPARE(gr.g.FindItem(QStringLiteral("Nome"), QStringLiteral("RUN"), 1, true), -1);
    // The start row is included in the search but rows before it are not, so Ana on row 1 is
    // missed. A start past the last row finds nothing.
    QCOMPARE(gr.g.FindItem(QStringLiteral("Nome"), QStringLiteral("Ana"), 2, false), -1);
    QCOMPARE(gr.g.FindItem(QStringLiteral("Nome"), QStringLiteral("Ana"), 9, false), -1);
    // Dates are searched in their stored form, although the cell shows 01-03-2024.
    QCOMPARE(gr.g.FindItem(QStringLiteral("Data"), QStringLiteral("2024-03-01"), 1, false), 3);

    // Any shown cell, case ignored, from the row after the current one.
    gr.g.SetSelectedItem(1);
    // This search looks at the text as shown, so the amount is found in its regional form, as part
    // of "1.234,50".
    gr.g.FindAnywhere(QStringLiteral("1.234,5"));
    QCOMPARE(gr.v.linhaActual(), 3);
    gr.g.SetSelectedItem(1);
    // The outer spaces are dropped and the question mark stands for one character, so b?UNO
    // matches Bruno.
    gr.g.FindAnywhere(QStringLiteral(" b?UNO "));
    QCOMPARE(gr.v.linhaActual(), 2);
    QVERIFY(prompter.calls.isEmpty());

    // Past the last row: asked whether to start again, row 1 included.
    gr.g.FindAnywhere(QStringLiteral("ana"));
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertYesNo")});
    const PromptCall &c = prompter.calls[0];
    QCOMPARE(c.titulo, QStringLiteral("Fim de pesquisa"));
    QCOMPARE(c.mensagem, QStringLiteral("Fim de pesquisa"));
    QCOMPARE(c.pergunta, QStringLiteral("Pretende voltar ao início?"));
    QCOMPARE(c.icon, 1);
    QCOMPARE(c.botoes, (QStringList{"&Sim", "&Não"}));
    // Buttons count from 1, so the default is the second one, No.
    QCOMPARE(c.defaultIndex, 2);
    QCOMPARE(gr.v.linhaActual(), 2); // the default answer: stay

    prompter.clear();
    // Answer 1 is Yes: the search goes on from the top and finds Ana without asking again.
    prompter.answers = {1};
    gr.g.FindAnywhere(QStringLiteral("ana"));
    QCOMPARE(gr.v.linhaActual(), 1);
    QCOMPARE(prompter.calls.size(), 1);

    prompter.clear();
    // The text is nowhere in the list, so after the Yes the end is reached a second time and asked
    // about again; the No ends it.
    prompter.answers = {1, 2};
    gr.g.FindAnywhere(QStringLiteral("zzz"));
    QCOMPARE(prompter.calls.size(), 2);
    gr.g.FindAnywhere(QString());
    QCOMPARE(prompter.calls.size(), 2);
}

void TstCListViewManager::marcasEListas()
{
    Grelha gr;
    for (const char *n : {"1", "11", "2"})
        gr.linha(QString::fromLatin1(n), 1, QString());
    QCOMPARE(gr.g.GetCheckedCount(), 0); // ticked, but no boxes shown
    gr.v.setCaixas(true);
    QCOMPARE(gr.g.GetCheckedCount(), 3);
    gr.g.Check_OnOff(false);
    QCOMPARE(gr.g.GetCheckedCount(), 0);
    QVERIFY(gr.g.CheckBox_BuildLista(QStringLiteral("Nome"), QStringLiteral(";")).isEmpty());
    gr.v.modelo()->setMarcada(1, true);
    // The separator follows each value, the last one included, which is what CheckBox_SetFromLista
    // looks for.
    const QString lista = gr.g.CheckBox_BuildLista(QStringLiteral("Nome"), QStringLiteral(";"));
    QCOMPARE(lista, QStringLiteral("11;"));
    // "1;" is found inside "11;": that row is ticked as well.
    gr.g.CheckBox_SetFromLista(lista, QStringLiteral(";"), QStringLiteral("Nome"));
    QList<bool> marcas;
    for (int r = 0; r < 3; ++r)
        marcas << gr.v.modelo()->marcada(r);
    // Row 1 had no tick before the call, and row 3 gets none because "2;" does not occur in "11;".
    QCOMPARE(marcas, (QList<bool>{true, true, false}));
    gr.g.InverteCheck();
    QCOMPARE(gr.g.GetCheckedCount(), 1);
    QVERIFY(gr.v.modelo()->marcada(2));

    QCOMPARE(gr.g.GetSelectedCount(), 1);
    qint32 indice = 0;
    // The row number is passed by reference: 0 means the current row, and the number actually used
    // is written back. The colour is checked in column 3 to show that it is not limited to the
    // first cell.
    gr.g.ChangeItemColor(0x00FF00, indice);
    QCOMPARE(indice, gr.v.linhaActual());
    QCOMPARE(gr.v.modelo()->cor(indice - 1, 3), QColor(0, 255, 0));
    indice = -2;
    // A row number below the first is brought up to 1. The lowest byte of the colour is red, so
    // 0x0000FF gives pure red and not blue.
    gr.g.ChangeItemColor(0x0000FF, indice);
    QCOMPARE(indice, 1);
    QCOMPARE(gr.v.modelo()->cor(0, 0), QColor(255, 0, 0));
}

void TstCListViewManager::filtroSql()
{
    Grelha gr;
    gr.v.setCaixas(true);
    gr.linha(QStringLiteral("01"), 101, QString());
    gr.linha(QStringLiteral("02"), QVariant::fromValue(valor("2.5")), QString());
    gr.linha(QStringLiteral("03"), 502, QString());
    gr.g.Check_OnOff(false);
    QString sinal;
    // With no row ticked the filter is empty, so it can be appended to a statement without effect.
    // The empty operator is still filled in with "=" for the caller.
    QVERIFY(gr.g.SQLFromListView(QStringLiteral("Nome"), QStringLiteral("Codigo"), QString(), sinal).texto.isEmpty());
    QCOMPARE(sinal, QStringLiteral("="));

    gr.v.modelo()->setMarcada(0, true);
    gr.v.modelo()->setMarcada(1, true);
    // The second argument names the database column, and the empty third one makes the conditions
    // join with "or". The values stay out of the text, as one bound value for each ticked row.
    FragmentoSql f = gr.g.SQLFromListView(QStringLiteral("Nome"), QStringLiteral("Codigo"), QString(), sinal);
    QCOMPARE(f.texto, QStringLiteral(" and (Codigo=? or Codigo=?) "));
    QCOMPARE(f.valores, (QVariantList{QStringLiteral("01"), QStringLiteral("02")}));
    sinal = QStringLiteral("<>");
    // Without a column name the field name is used as the caller wrote it, here in lower case. The
    // joining word and the operator are also taken as given.
    f = gr.g.SQLFromListView(QStringLiteral("nome"), QString(), QStringLiteral("AND"), sinal);
    QCOMPARE(f.texto, QStringLiteral(" and (nome<>? AND nome<>?) "));

    // Amounts go as numbers, and the server compares them as such.
    gr.v.modelo()->setMarcada(1, false);
    gr.v.modelo()->setMarcada(2, true);
    // Emptied because the call writes back to it; otherwise "<>" would still be in force.
    sinal.clear();
    f = gr.g.SQLFromListView(QStringLiteral("Valor"), QStringLiteral("tablog.valor"), QString(), sinal);
    QCOMPARE(f.texto, QStringLiteral(" and (tablog.valor=? or tablog.valor=?) "));
    QCOMPARE(f.valores, (QVariantList{QStringLiteral("101"), QStringLiteral("502")}));
    QSqlQuery q(m_db->connection());
    // The fragment brings its own leading "and", so it needs a condition before it, which the
    // identity test supplies.
    QVERIFY(q.prepare(QStringLiteral("SELECT count(*) FROM tablog WHERE numregisto > 0") + f.texto));
    f.ligar(q);
    QVERIFY(q.exec() && q.next());
    // The amounts match records 4 and 8: 4 * 100.25 - 300 = 101 and 8 * 100.25 - 300 = 502.
    QCOMPARE(q.value(0).toInt(), 2);
}

void TstCListViewManager::copiasEClone()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    Grelha a;
    a.g.setIdField(QStringLiteral("Id"));
    for (const char *n : {"x", "y", "z"}) {
        a.linha(QString::fromLatin1(n), 5, QStringLiteral("2024-06-01"));
        // The identity is the name in capitals, so a copied row shows whether its identity came
        // along or its text was taken instead.
        a.g.SetColumnValue(QStringLiteral("Id"), QString::fromLatin1(n).toUpper());
    }
    a.v.modelo()->setMarcada(1, false);
    Grelha b;
    for (const char *n : {"1", "2", "3"})
        b.linha(QString::fromLatin1(n), 1, QString());
    b.v.modelo()->setMarcada(1, false);
    b.v.modelo()->setMarcada(2, false);

    // Into place 1: the rows move down, the ticks stay where they were.
    a.g.CopyItem(1, &b.v, 1);
    QCOMPARE(b.nomes(), (QStringList{"x", "1", "2", "3"}));
    QCOMPARE(b.v.modelo()->etiquetaLinha(0).toString(), QStringLiteral("X"));
    QList<bool> marcas;
    for (int i = 0; i < 4; ++i)
        marcas << b.v.modelo()->marcada(i);
    // Row "1" was ticked and now stands unticked in place 2, because the tick belongs to the place
    // here. AddNewItem with a row number behaves differently and moves ticks along with their
    // rows.
    QCOMPARE(marcas, (QList<bool>{true, false, false, false}));
    // At the end: with its tick and identity.
    a.g.CopyItem(2, &b.v, 0);
    QCOMPARE(b.nomes().last(), QStringLiteral("y"));
    QVERIFY(!b.v.modelo()->marcada(4));
    QCOMPARE(b.v.modelo()->etiquetaLinha(4).toString(), QStringLiteral("Y"));
    // There is no row 9 to copy, so the target is left as it is.
    a.g.CopyItem(9, &b.v, 0);
    QCOMPARE(b.v.linhas(), 5);

    a.g.CopyAllItemsTo(&b.g, true); // appended whatever the flag says
    QCOMPARE(b.v.linhas(), 8);
    QCOMPARE(b.nomes().mid(5), (QStringList{"x", "y", "z"}));
    QVERIFY(!b.v.modelo()->etiquetaLinha(5).isValid());
    // Row x is ticked and has an identity in the source, but copying the whole list carries
    // neither, unlike CopyItem at the end of a list.
    QVERIFY(!b.v.modelo()->marcada(5));
    // Reading the date unformatted shows that the hidden sort values were copied together with the
    // visible cells.
    QCOMPARE(b.g.GetColumnValue(QStringLiteral("Data"), 6).toString(), QStringLiteral("2024-06-01"));

    // A clone: the settings, the columns and, on request, the rows.
    a.g.setAllowSorting(false);
    a.g.SetSelectedItem(2);
    GridView destino;
    // The target starts with a column and a row of its own, so the checks below also show that the
    // clone clears what was there.
    destino.acrescentaColuna(ColunaGrelha{QStringLiteral("Velha"), 0, {}, {}}, 500);
    destino.modelo()->acrescentaLinha();
    std::unique_ptr<CListViewManager> clone;
    // CloneMe fills the pointer with a new manager attached to the given view; the caller owns it.
    a.g.CloneMe(clone, &destino, true);
    QVERIFY(clone);
    QCOMPARE(clone->ListView(), &destino);
    QCOMPARE(cabecalhos(destino), cabecalhos(a.v));
    QCOMPARE(destino.modelo()->coluna(1).chave, QStringLiteral("KValor"));
    QVERIFY(!clone->AllowSorting());
    QCOMPARE(clone->IdField(), QStringLiteral("Id"));
    QVERIFY(clone->WithListViewEvents()); // not given here: on
    QCOMPARE(colunaDaLista(destino, 0), (QStringList{"x", "y", "z"}));
    QCOMPARE(clone->GetColumnValue(QStringLiteral("Data"), 3).toString(), QStringLiteral("2024-06-01"));
    QCOMPARE(clone->GetColumnValue(QStringLiteral("Valor"), 3).value<Moeda>(), Moeda::deInteiro(5));
    QVERIFY(!destino.modelo()->etiquetaLinha(0).isValid());
    QVERIFY(!destino.modelo()->marcada(0));
    // The selected row follows the source's last clicked row, set to 2 above.
    QCOMPARE(destino.linhaActual(), 2);

    // Without a last clicked row nothing is selected.
    Grelha semClique(false);
    semClique.g.AppendColumns(QStringLiteral("A"), 500, 0, 0, 0, QString(), QStringLiteral("A"));
    // Added directly to the model, past the manager, so the list has a row but no last clicked
    // one.
    semClique.v.modelo()->acrescentaLinha();
    GridView outro;
    semClique.g.CloneMe(clone, &outro, true);
    QCOMPARE(outro.linhas(), 1);
    QCOMPARE(outro.linhaActual(), 0);
    // outro is declared after clone and so is destroyed before it; the manager has to let go of
    // the view first.
    clone->Liberta();
}

void TstCListViewManager::xml()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    RecordingPrompter prompter;
    Grelha gr(false);
    gr.g.AppendColumns(QStringLiteral("Nome"), 1500, 0, 0, 0, QString(), QStringLiteral("Nome"));
    gr.g.AppendColumns(QStringLiteral("Valor"), 1200, 1, 1, 2, QString(), QStringLiteral("Valor"));
    gr.g.AppendColumns(QStringLiteral("Data"), 1100, 2, 3, 0, QString(), QStringLiteral("Data"));
    gr.g.AppendColumns(QStringLiteral("Sucesso"), 1500, 0, 4, 0, ListaSucesso, QStringLiteral("Sucesso"));
    // Without the definitions the text has just the items, and an empty list still gives a
    // readable document.
    QCOMPARE(gr.g.ListViewToXML(false), QStringLiteral("<clistviewmanager><items/></clistviewmanager>"));

    gr.linha(QStringLiteral("Ana"), QVariant::fromValue(valor("1234.5")), QStringLiteral("2024-03-05"),
             QStringLiteral("1"));
    gr.linha(QStringLiteral("Rui & <Co>"), -5, QString(), QStringLiteral("0"));
    const QString xml = gr.g.ListViewToXML(true);
    // The amounts, dates and keys are written in their unformatted form, so the text does not
    // depend on the day-first settings in force: 1234.5 and not 1.234,50. Widths are in twips, and
    // markup characters in values are escaped.
    QCOMPARE(xml,
             QStringLiteral("<clistviewmanager><coldefs>"
                            "<col colcaption=\"Nome\" coltype=\"0\" collistvaluescambios=\"\" colnumdec=\"0\" "
                            "colwidth=\"1500\" colalignment=\"0\" fieldname=\"Nome\"/>"
                            "<col colcaption=\"Valor\" coltype=\"1\" collistvaluescambios=\"\" colnumdec=\"2\" "
                            "colwidth=\"1200\" colalignment=\"1\" fieldname=\"Valor\"/>"
                            "<col colcaption=\"Data\" coltype=\"3\" collistvaluescambios=\"\" colnumdec=\"0\" "
                            "colwidth=\"1100\" colalignment=\"2\" fieldname=\"Data\"/>"
                            "<col colcaption=\"Sucesso\" coltype=\"4\" "
                            "collistvaluescambios=\"-1:;1:Bem Sucedido;0:Mal Sucedido;\" colnumdec=\"0\" "
                            "colwidth=\"1500\" colalignment=\"0\" fieldname=\"Sucesso\"/>"
                            "</coldefs><items>"
                            "<item Nome=\"Ana\" Valor=\"1234.5\" Data=\"2024-03-05\" Sucesso=\"1\"/>"
                            "<item Nome=\"Rui &amp; &lt;Co&gt;\" Valor=\"-5\" Data=\"\" Sucesso=\"0\"/>"
                            "</items></clistviewmanager>"));

    // Read back, columns included, into another list.
    Grelha outra(false);
    // The second argument asks for the columns to be built from the definitions, which this list
    // needs as it has none.
    outra.g.XMLToListview(xml, true);
    QCOMPARE(cabecalhos(outra.v), cabecalhos(gr.v));
    QCOMPARE(outra.v.modelo()->coluna(3).chave, QStringLiteral("KSucesso"));
    QCOMPARE(outra.v.linhas(), 2);
    for (int r = 1; r <= 2; ++r) {
        for (const char *campo : {"Nome", "Valor", "Data", "Sucesso"}) {
            const QString f = QString::fromLatin1(campo);
            // The shown text and the unformatted value are compared separately, since the cell and
            // its sort value are rebuilt from the same attribute.
            QCOMPARE(outra.g.GetColumnValue(f, r, true), gr.g.GetColumnValue(f, r, true));
            QCOMPARE(outra.g.GetColumnValue(f, r, false).toString(), gr.g.GetColumnValue(f, r, false).toString());
        }
    }
    QCOMPARE(outra.g.GetColumnValue(QStringLiteral("Valor"), 1).value<Moeda>(), valor("1234.5"));
    // Writing the copy out again must give the same text to the letter, definitions included.
    QCOMPARE(outra.g.ListViewToXML(true), xml);

    // A row with no attribute of the grid goes; an unreadable amount reads 0.
    outra.g.XMLToListview(QStringLiteral("<clistviewmanager><items><item Outro=\"1\"/>"
                                         "<item Nome=\"Zé\" Valor=\"abc\"/></items></clistviewmanager>"),
                          false);
    QCOMPARE(outra.nomes(), QStringList{QStringLiteral("Zé")});
    QCOMPARE(outra.g.GetColumnValue(QStringLiteral("Valor"), 1).value<Moeda>(), Moeda());
    // Without the definitions the rows are replaced and the four columns stay.
    QCOMPARE(outra.v.colunas(), 4);

    // Text that is no XML leaves no rows, and with the definitions no columns.
    outra.g.XMLToListview(QStringLiteral("<clistviewmanager><items>"), true);
    QCOMPARE(outra.v.linhas(), 0);
    QCOMPARE(outra.v.colunas(), 0);

    // Nor does one that declares entities, however small they start.
    outra.g.XMLToListview(xml, true);
    QString bomba = QStringLiteral("<!DOCTYPE c [<!ENTITY a \"aaaaaaaaaa\">");
    // Each entity is ten references to the one before: a stands for 10 characters, b for 100, and
    // so on to h, which would grow to 100 million. The valid text loaded just before gives the
    // list rows and columns, so that their disappearance can be seen.
    for (int i = 1; i < 8; ++i)
        bomba += QStringLiteral("<!ENTITY %1 \"&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;&%2;\">")
                     .arg(QChar(u'a' + i))
                     .arg(QChar(u'a' + i - 1));
    bomba += QStringLiteral("]><clistviewmanager><items><item Nome=\"&h;\"/></items></clistviewmanager>");
    // A small document could expand to a huge value, so declaring entities is enough for it to be
    // treated like unreadable text: no rows, no columns and no message.
    outra.g.XMLToListview(bomba, true);
    QCOMPARE(outra.v.linhas(), 0);
    QCOMPARE(outra.v.colunas(), 0);
    QVERIFY(prompter.calls.isEmpty());
}

// The class with Q_OBJECT is declared in this .cpp, so its generated moc code has to be included
// at the end, after the declaration.
ZELVANI_TEST_MAIN(TstCListViewManager)
#include "tst_clistviewmanager.moc"
