// The list core: sort values by kind (amounts by value, negatives and cut keys included; dates
// by their stored text; texts in Portuguese order without case), stable sorts that keep the
// current row, ticks only while boxes show, bold and colour cells, widths in twips and hidden
// columns, display positions, 1-based rows and the clicks and ticks the view reports; Space
// ticking the current row; columns as wide as their captions and their numbers, dates and times.
#include "lists/grid_view.h"
#include "support/main_teste.h"
#include "support/regionais_guard.h"
#include "util/ediv.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QStyle>
#include <QtTest>

namespace {

// Takes the cells in the model's present row order, counted from 0, so comparing the result with a
// literal list checks the order after a sort.
QStringList coluna(const GridModel &m, int c)
{
    QStringList r;
    for (int i = 0; i < m.linhas(); ++i)
        r << m.celula(i, c);
    return r;
}

// Gives the model a column of its own when it has none; a test that wants particular columns must
// add them before calling this. Each value becomes one row with a single cell, so in a wider model
// the columns after the first have no stored text.
void enche(GridModel &m, const QStringList &valores)
{
    if (m.colunas() == 0)
        m.acrescentaColuna(ColunaGrelha{QStringLiteral("A"), 0, {}, {}});
    for (const QString &v : valores) {
        LinhaGrelha l;
        l.celulas << v;
        m.acrescentaLinha(std::move(l));
    }
}

} // namespace

// QtTest runs the private slots in the order they are declared. A slot with a "_data" partner runs
// once per row of that table, fetching the columns by name, so the names in QFETCH must match
// those in addColumn.
class TstGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valorOrdem_data();
    void valorOrdem();
    void ordena_data();
    void ordena();
    void ordenacaoEstavelMantemLinhaActual();
    void colunaAcrescentadaDepoisDasLinhas();
    void marcacaoSoComCaixas();
    void negritoECor();
    void largurasEmTwips();
    void posicoesEClique();
    void marcacaoPeloUtilizador();
    void marcacaoPeloEspaco_data();
    void marcacaoPeloEspaco();
    void largurasDoQueSeLe_data();
    void largurasDoQueSeLe();
    void largurasDepoisDeLargadas();
};

// The expected integer is the amount times 10,000, which keeps four decimals exact: "1234.5000"
// gives 12345000 and "0000000,2500" gives 2500.
void TstGrid::valorOrdem_data()
{
    QTest::addColumn<QString>("texto");
    // The mode travels as an int, a type QVariant already knows, and is cast back to ModoOrdem
    // where it is used.
    QTest::addColumn<int>("modo");
    QTest::addColumn<qint64>("bruto");

    const int regional = static_cast<int>(ModoOrdem::ValorRegional);
    const int ponto = static_cast<int>(ModoOrdem::ValorPonto);
    QTest::newRow("ponto") << "000000000001234.5000" << ponto << qint64(12345000);
    // The zero filling comes before the minus sign, so the filling has to be passed over before
    // the sign is read: "0000000000000-5.0000" is -5, hence -50000.
    QTest::newRow("ponto negativo") << "0000000000000-5.0000" << ponto << qint64(-50000);
    QTest::newRow("ponto zero") << "000000000000000.0000" << ponto << qint64(0);
    QTest::newRow("ponto sem decimais") << "42" << ponto << qint64(420000);
    QTest::newRow("regional") << "0001234,5000" << regional << qint64(12345000);
    QTest::newRow("regional negativo com zeros à frente") << "00000-7,0000" << regional << qint64(-70000);
    QTest::newRow("regional só decimais") << "0000000,2500" << regional << qint64(2500);
    // Two decimals are scaled like four: 123456789,00 times 10,000 is 1234567890000, which no
    // longer fits in 32 bits and needs the qint64.
    QTest::newRow("regional cortado") << "123456789,00" << regional << qint64(1234567890000);
    // Empty text and text that is no number both count as 0, so in a sort by value they tie with
    // real zeros.
    QTest::newRow("vazio") << "" << regional << qint64(0);
    QTest::newRow("não é número") << "abc" << regional << qint64(0);
}

void TstGrid::valorOrdem()
{
    // A named object, so it lives until the test returns and covers the parse below; the comma
    // cases depend on the regional settings in force.
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    QFETCH(QString, texto);
    QFETCH(int, modo);
    QFETCH(qint64, bruto);
    QCOMPARE(GridModel::valorOrdem(texto, static_cast<ModoOrdem>(modo)), bruto);
}

// Each row holds the values as inserted, the mode, the direction and the whole order expected.
// Comparing the full list also checks the places of equal keys, not just those of the extremes.
void TstGrid::ordena_data()
{
    QTest::addColumn<QStringList>("valores");
    QTest::addColumn<int>("modo");
    QTest::addColumn<bool>("ascendente");
    QTest::addColumn<QStringList>("esperado");

    const int regional = static_cast<int>(ModoOrdem::ValorRegional);
    const int ponto = static_cast<int>(ModoOrdem::ValorPonto);
    const int exacto = static_cast<int>(ModoOrdem::Exacto);
    const int texto = static_cast<int>(ModoOrdem::Texto);
    // As texts the zero-filled negatives would come out backwards.
    QTest::newRow("negativos por valor")
        << QStringList{"00000-5,0000", "00000-7,0000", "0000003,0000", "0000000,0000"} << regional << true
        << QStringList{"00000-7,0000", "00000-5,0000", "0000000,0000", "0000003,0000"};
    // A cut key of eight or more whole digits still sorts above 9,999,999.
    QTest::newRow("chave cortada") << QStringList{"123456789,00", "9999999,0000", "0000012,0000"} << regional << true
                                   << QStringList{"0000012,0000", "9999999,0000", "123456789,00"};
    // By value the order is 1234.5, 10, -2.5, so the key with the embedded minus sign must come
    // last when descending.
    QTest::newRow("ponto descendente")
        << QStringList{"000000000000010.0000", "0000000000000-2.5000", "000000000001234.5000"} << ponto << false
        << QStringList{"000000000001234.5000", "000000000000010.0000", "0000000000000-2.5000"};
    // Year, month and day stand in that order with fixed widths, so comparing the plain text
    // already gives date order. The empty date comes before all the others.
    QTest::newRow("datas guardadas") << QStringList{"2024-03-05", "", "2023-12-31", "2024-01-10"} << exacto << true
                                     << QStringList{"", "2023-12-31", "2024-01-10", "2024-03-05"};
    // Letters decide before accents: "Ábaco" precedes "abelha" because "a" comes before "e" in the
    // third place, and "égua" sorts among the plain letters instead of after "z". "zebra" and
    // "ZEBRA" tie and stay as they came.
    QTest::newRow("texto português sem caixa")
        << QStringList{"zebra", "Água", "abelha", "Ábaco", "ZEBRA", "égua"} << texto << true
        << QStringList{"Ábaco", "abelha", "Água", "égua", "zebra", "ZEBRA"};
    // Texts that repeat, and texts equal but for case, which keep the order they came in.
    QTest::newRow("texto repetido") << QStringList{"b", "A", "a", "B", "b", "á", "A"} << texto << true
                                    << QStringList{"A", "a", "A", "á", "b", "B", "b"};
    // Descending turns round the groups, b, then á, then a. Unlike case, the accent does make a
    // different key, so "á" stands apart from the "A" and "a" that came around it.
    QTest::newRow("texto repetido descendente") << QStringList{"b", "A", "a", "B", "b", "á", "A"} << texto << false
                                                << QStringList{"b", "B", "b", "á", "A", "a", "A"};
}

void TstGrid::ordena()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    QFETCH(QStringList, valores);
    QFETCH(int, modo);
    QFETCH(bool, ascendente);
    QFETCH(QStringList, esperado);
    GridModel m;
    enche(m, valores);
    // Sorting comes after the rows are in, and the model must still report itself as sorted
    // afterwards.
    m.ordena(0, static_cast<ModoOrdem>(modo), ascendente ? Qt::AscendingOrder : Qt::DescendingOrder);
    QCOMPARE(coluna(m, 0), esperado);
    QVERIFY(m.ordenada());
}

// Follows one row through a sort: the view's current row is tied to the row's contents and not to
// its number. The second column records the order of arrival, which makes the order among equal
// keys visible.
void TstGrid::ordenacaoEstavelMantemLinhaActual()
{
    GridView v;
    GridModel &m = *v.modelo();
    v.acrescentaColuna(ColunaGrelha{QStringLiteral("Grupo"), 0, {}, {}}, 1000);
    v.acrescentaColuna(ColunaGrelha{QStringLiteral("Ordem"), 0, {}, {}}, 1000);
    const QList<QStringList> linhas{{"b", "1"}, {"a", "2"}, {"b", "3"}, {"a", "4"}, {"b", "5"}};
    for (const QStringList &l : linhas) {
        LinhaGrelha g;
        g.celulas = l;
        m.acrescentaLinha(std::move(g));
    }
    // The view counts rows from 1 and the model from 0, so this is model row 2. After the sort the
    // same row is the view's row 2, model row 1, hence the "- 1" when its cell is read.
    v.seleccionaLinha(3); // "b", "3"
    // The spies start after the first five rows are in, so their counts cover just the sort and
    // the batch below.
    QSignalSpy layout(&m, &QAbstractItemModel::layoutChanged);
    QSignalSpy insercoes(&m, &QAbstractItemModel::rowsInserted);
    m.ordena(0, ModoOrdem::Texto, Qt::DescendingOrder);
    QCOMPARE(coluna(m, 1), (QStringList{"1", "3", "5", "2", "4"})); // equal keys keep their order
    // One layout change and no insertion: the sort rearranges rows in place. Removing and
    // inserting them again would invalidate the persistent indexes on which a view's current row
    // and selection rest.
    QCOMPARE(layout.count(), 1);
    QCOMPARE(insercoes.count(), 0);
    QCOMPARE(v.linhaActual(), 2);
    QCOMPARE(m.celula(v.linhaActual() - 1, 1), QStringLiteral("3"));
    QVERIFY(v.linhaSeleccionada(2));

    // A batch is one insertion; a later sort is taken again on request.
    std::vector<LinhaGrelha> lote(2);
    lote[0].celulas = QStringList{"c", "6"};
    lote[1].celulas = QStringList{"0", "7"};
    m.acrescentaLinhas(std::move(lote));
    QCOMPARE(insercoes.count(), 1);
    // No column or direction is given: the last sort, column 0 descending, is applied again. It
    // brings "c" from the end to the top, above the "b" rows.
    m.reordena();
    QCOMPARE(coluna(m, 0).first(), QStringLiteral("c"));
    // Once sorting is switched off, asking for it again must not switch it back on.
    m.desligaOrdenacao();
    m.reordena();
    QVERIFY(!m.ordenada());
}

void TstGrid::colunaAcrescentadaDepoisDasLinhas()
{
    // Cells without a header stay after the columns when a column comes later.
    GridModel m;
    m.acrescentaColuna(ColunaGrelha{QStringLiteral("A"), 0, {}, {}});
    LinhaGrelha l;
    l.celulas = QStringList{"a", "extra"};
    m.acrescentaLinha(std::move(l));
    // The new column puts an empty cell at position 1 of the row already there, so "extra" moves
    // from 1 to 2. Without that shift, "extra" would show up under the header "B".
    m.acrescentaColuna(ColunaGrelha{QStringLiteral("B"), 0, {}, {}});
    QCOMPARE(m.celula(0, 1), QString());
    QCOMPARE(m.celula(0, 2), QStringLiteral("extra"));
    QCOMPARE(m.data(m.index(0, 1)).toString(), QString());
    QVERIFY(!m.index(0, 2).isValid()); // no header, never shown
    // Removing a column takes its cell out of each row too: "a" goes and "extra" moves back from 2
    // to 1.
    m.removeColuna(0);
    QCOMPARE(m.celula(0, 1), QStringLiteral("extra"));
}

// The mark belongs to the row and exists apart from its box. While boxes are off, the model gives
// no check state, does not offer the cell as checkable and refuses changes through setData(),
// though setMarcada() still works.
void TstGrid::marcacaoSoComCaixas()
{
    GridModel m;
    enche(m, {"x"});
    m.setMarcada(0, true);
    QVERIFY(!m.data(m.index(0, 0), Qt::CheckStateRole).isValid());
    QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsUserCheckable));
    // The refused value is Unchecked, so the mark found just after also proves that the call
    // changed nothing.
    QVERIFY(!m.setData(m.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(m.marcada(0)); // kept while hidden
    m.setCaixas(true);
    QCOMPARE(m.data(m.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(m.flags(m.index(0, 0)) & Qt::ItemIsUserCheckable);
}

void TstGrid::negritoECor()
{
    GridModel m;
    // The second field is the alignment: 1 gives right and 2 gives centre, and the header follows
    // it as the cells do.
    m.acrescentaColuna(ColunaGrelha{QStringLiteral("A"), 1, {}, {}});
    m.acrescentaColuna(ColunaGrelha{QStringLiteral("B"), 2, {}, {}});
    enche(m, {"x"});
    // Row first, then column. The row has one stored cell, so this also covers bold on a cell
    // without text.
    m.setNegrito(0, 1, true);
    m.setCor(0, 0, Qt::blue);
    // A cell with no format of its own must answer with an invalid value; a plain font or brush
    // here would override what the view would otherwise use.
    QVERIFY(!m.data(m.index(0, 0), Qt::FontRole).isValid());
    QVERIFY(m.data(m.index(0, 1), Qt::FontRole).value<QFont>().bold());
    QCOMPARE(m.data(m.index(0, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));
    QVERIFY(!m.data(m.index(0, 1), Qt::ForegroundRole).isValid());
    QCOMPARE(m.data(m.index(0, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(m.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter | Qt::AlignVCenter));
}

void TstGrid::largurasEmTwips()
{
    GridView v;
    // A twip is 1/1440 of an inch, so 1440 twips are as many pixels as the logical dpi: 96 at 96
    // dpi.
    const int um = v.acrescentaColuna(ColunaGrelha{QStringLiteral("Código"), 0, {}, {}}, 1440);
    const int zero = v.acrescentaColuna(ColunaGrelha{QStringLiteral("Nº"), 0, {}, {}}, 0);
    const double dpi = v.logicalDpiX();
    QCOMPARE(v.header()->sectionSize(um), qRound(dpi));
    QVERIFY(v.header()->isSectionHidden(zero));
    QCOMPARE(v.header()->sectionSize(zero), 0);
    QCOMPARE(v.larguraTwips(zero), 0);
    QCOMPARE(v.larguraTwips(um), 1440);
    // Width and visibility go together: a width above 0 brings a hidden column back, and 0 hides a
    // shown one.
    v.setLarguraTwips(zero, 720);
    QVERIFY(!v.header()->isSectionHidden(zero));
    QCOMPARE(v.larguraTwips(zero), 720);
    v.setLarguraTwips(um, 0);
    QCOMPARE(v.larguraTwips(um), 0);
    QVERIFY(!v.isSortingEnabled());
    QVERIFY(!v.rootIsDecorated());
    QCOMPARE(v.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(v.editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TstGrid::posicoesEClique()
{
    GridView v;
    v.resize(400, 300);
    for (const char *t : {"A", "B", "C"})
        v.acrescentaColuna(ColunaGrelha{QString::fromLatin1(t), 0, {}, {}}, 1200);
    enche(*v.modelo(), {"1", "2", "3"});
    // Columns are named by their index from 0 and positions count from 1. Moving column 2 to the
    // first place gives the order 2, 0, 1, so column 0 is now at position 2.
    v.setPosicaoColuna(2, 1);
    QCOMPARE(v.posicaoColuna(2), 1);
    QCOMPARE(v.posicaoColuna(0), 2);
    // 0 means that there is no current row, which is possible because rows count from 1.
    QCOMPARE(v.linhaActual(), 0);
    v.seleccionaLinha(9);
    QCOMPARE(v.linhaActual(), 0); // outside the rows: nothing

    v.show();
    // The clicks below are aimed with coordinates taken from the laid-out view, so the window must
    // be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QSignalSpy cabecalho(&v, &GridView::cabecalhoClicado);
    QSignalSpy linha(&v, &GridView::linhaClicada);
    const QHeaderView *h = v.header();
    // Column 1 now stands third on screen. The signal must still carry its index, 1, and not its
    // position, so callers need not know how the columns were moved.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, 5));
    QCOMPARE(cabecalho.count(), 1);
    QCOMPARE(cabecalho.at(0).at(0).toInt(), 1);
    QVERIFY(!v.isSortingEnabled());
    QCOMPARE(coluna(*v.modelo(), 0), (QStringList{"1", "2", "3"})); // the view never sorts by itself

    // Model row 1 is reported as row 2, and the click also makes it the current row.
    const QRect r = v.visualRect(v.modelo()->index(1, 0));
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(linha.count(), 1);
    QCOMPARE(linha.at(0).at(0).toInt(), 2);
    QCOMPARE(v.linhaActual(), 2);
}

void TstGrid::marcacaoPeloUtilizador()
{
    GridView v;
    v.resize(400, 300);
    v.acrescentaColuna(ColunaGrelha{QStringLiteral("A"), 0, {}, {}}, 2000);
    enche(*v.modelo(), {"1", "2"});
    v.setCaixas(true);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QSignalSpy marcacao(&v, &GridView::marcacaoClicada);
    QSignalSpy linha(&v, &GridView::linhaClicada);
    const QRect r = v.visualRect(v.modelo()->index(1, 0));
    // The box sits at the left of the cell.
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, QPoint(r.left() + 8, r.center().y()));
    QCOMPARE(marcacao.count(), 1);
    // The signal gives the row counted from 1, while marcada() on the model counts from 0: both
    // mean the second row.
    QCOMPARE(marcacao.at(0).at(0).toInt(), 2);
    QVERIFY(v.modelo()->marcada(1));
    QCOMPARE(linha.count(), 0); // a tick is not a row click
}

void TstGrid::marcacaoPeloEspaco_data()
{
    QTest::addColumn<bool>("caixas");
    QTest::addColumn<int>("celula"); // the cell clicked before the key
    // The number is the column clicked first. Space must tick the row whichever of its cells is
    // current, and do nothing in a list without boxes.
    QTest::addRow("the tick's cell") << true << 0;
    QTest::addRow("another cell of the row") << true << 2;
    QTest::addRow("a list without boxes") << false << 1;
}

void TstGrid::marcacaoPeloEspaco()
{
    QFETCH(bool, caixas);
    QFETCH(int, celula);
    GridView v;
    v.resize(500, 300);
    v.acrescentaColuna(ColunaGrelha{QString(), 0, {}, {}}, 350);
    v.acrescentaColuna(ColunaGrelha{QStringLiteral("Tabelas a Transitar"), 0, {}, {}}, 3800);
    v.acrescentaColuna(ColunaGrelha{QStringLiteral("Nº Registos"), 1, {}, {}}, 1100);
    for (const char *t : {"TabAgencias", "TabHoteis", "TabViaturas"}) {
        LinhaGrelha l;
        l.celulas = {QString(), QString::fromLatin1(t), QStringLiteral("12")};
        v.modelo()->acrescentaLinha(std::move(l));
    }
    v.setCaixas(caixas);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QSignalSpy marcacao(&v, &GridView::marcacaoClicada);
    const QRect r = v.visualRect(v.modelo()->index(1, celula));
    // In the box's own column the click goes to the far right edge, clear of the box. It must make
    // the row current without ticking it, otherwise the Space that follows would take the tick
    // away again.
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, celula == 0 ? QPoint(r.right() - 2, r.center().y()) : r.center());
    QCOMPARE(v.linhaActual(), 2);
    QCOMPARE(marcacao.count(), 0);
    QTest::keyClick(&v, Qt::Key_Space);
    // With boxes the key ticks the row and reports it once; without them neither the mark nor the
    // signal may appear, so both results follow from the same flag.
    QCOMPARE(v.modelo()->marcada(1), caixas);
    QCOMPARE(marcacao.count(), caixas ? 1 : 0);
    if (caixas)
        QCOMPARE(marcacao.at(0).at(0).toInt(), 2);
    // Again: back as it was; the other rows never move, nor does the current row.
    QTest::keyClick(&v, Qt::Key_Space);
    QVERIFY(!v.modelo()->marcada(1));
    QCOMPARE(marcacao.count(), caixas ? 2 : 0);
    QVERIFY(!v.modelo()->marcada(0) && !v.modelo()->marcada(2));
    QCOMPARE(v.linhaActual(), 2);
    // Down and Space: the next row.
    QTest::keyClick(&v, Qt::Key_Down);
    QTest::keyClick(&v, Qt::Key_Space);
    // Down made view row 3 current, which is model row 2.
    QCOMPARE(v.modelo()->marcada(2), caixas);
}

namespace {

// The widest width a cell text takes without being cut, bold (as the selected row of some
// lists shows it), in the view's font.
int larguraSemCorte(const GridView &v, const QString &texto)
{
    QFont negrito = v.font();
    negrito.setBold(true);
    // Qt's item views leave the focus frame margin plus one pixel on each side of a cell's text,
    // so it is counted twice below.
    const int margem = v.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &v) + 1;
    return QFontMetrics(negrito).horizontalAdvance(texto) + 2 * margem;
}

} // namespace

// The widths in twips are too small for the numeric texts on purpose. At 96 dpi, 300 twips are 20
// pixels, far less than "100,00%" needs. The long sentence is the contrast: being plain text, it
// must not widen its column.
void TstGrid::largurasDoQueSeLe_data()
{
    QTest::addColumn<QString>("legenda");
    QTest::addColumn<int>("twips");
    QTest::addColumn<QStringList>("textos");
    QTest::addColumn<QString>("maisLargo"); // "" when the column keeps its twips width
    QTest::addRow("date") << "Data" << 1100 << QStringList{"13-12-2024", "01-01-2025"} << "13-12-2024";
    QTest::addRow("date and time") << "Data" << 1100 << QStringList{"13-12-2024 18:45:07"} << "13-12-2024 18:45:07";
    QTest::addRow("amount") << "Valor" << 1000 << QStringList{"1,00", "150.000,00", "-2,50"} << "150.000,00";
    QTest::addRow("percentage") << "%" << 300 << QStringList{"100,00%"} << "100,00%";
    QTest::addRow("text stays cut") << "Motivo" << 1500
                                    << QStringList{"Um motivo comprido que não cabe na coluna dele"} << "";
}

void TstGrid::largurasDoQueSeLe()
{
    QFETCH(QString, legenda);
    QFETCH(int, twips);
    QFETCH(QStringList, textos);
    QFETCH(QString, maisLargo);
    // The texts come with new rows, or are written into rows already there.
    for (const bool escritas : {false, true}) {
        // A fresh view for each pass, so that a width reached in the first cannot hide a failure
        // in the second.
        GridView v;
        v.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        const int px = EDiv::ConvertTwipsToPixels(&v, twips);
        const int c = v.acrescentaColuna(ColunaGrelha{legenda, 1, {}, {}}, twips);
        for (const QString &t : textos) {
            LinhaGrelha l;
            // In the second pass the row goes in empty, so any widening must come from the
            // setCelula() call that follows.
            l.celulas = {escritas ? QString() : t};
            const int r = v.modelo()->acrescentaLinha(std::move(l));
            if (escritas)
                v.modelo()->setCelula(r, c, t);
        }
        const int largura = v.header()->sectionSize(c);
        if (maisLargo.isEmpty()) {
            // Plain text has no say in the width: the column takes the larger of its twips width
            // and what its caption needs.
            QCOMPARE(largura, std::max(px, v.header()->sectionSizeHint(c)));
        } else {
            // Checks the case itself: if the text already fitted at the twips width, the
            // comparisons below would pass without any widening.
            QVERIFY2(larguraSemCorte(v, maisLargo) > px, "the case must be cut at its twips width");
            QVERIFY2(largura >= larguraSemCorte(v, maisLargo),
                     qPrintable(QStringLiteral("%1 < %2").arg(largura).arg(larguraSemCorte(v, maisLargo))));
            // The upper bound leaves 8 pixels of slack over the bold text, so a column that simply
            // grew very wide would fail.
            QVERIFY(largura <= larguraSemCorte(v, maisLargo) + 8); // no more than it needs
        }
        QVERIFY(largura >= v.header()->sectionSizeHint(c)); // its caption whole
    }
}

void TstGrid::largurasDepoisDeLargadas()
{
    GridView v;
    v.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    const int c = v.acrescentaColuna(ColunaGrelha{QStringLiteral("C.Custo"), 0, {}, {}}, 700);
    // Width 0 hides this column. It later receives a twelve-digit number, which would call for
    // more room in a visible column but must not bring this one back.
    const int oculta = v.acrescentaColuna(ColunaGrelha{QStringLiteral("Nº Registo"), 0, {}, {}}, 0);
    // A caption wider than the twips: the caption.
    QVERIFY(EDiv::ConvertTwipsToPixels(&v, 700) < v.header()->sectionSizeHint(c));
    QCOMPARE(v.header()->sectionSize(c), v.header()->sectionSizeHint(c));
    LinhaGrelha l;
    l.celulas = {QStringLiteral("1"), QStringLiteral("123456789012")};
    v.modelo()->acrescentaLinha(l);
    QVERIFY(v.header()->isSectionHidden(oculta)); // a hidden column stays hidden
    // The user drags it narrower: the same texts leave it so; a wider number widens it again.
    v.header()->resizeSection(c, 20);
    // One digit in place of another asks for no more room than was already measured, so the 20
    // pixels stand although the caption is now cut.
    v.modelo()->setCelula(0, c, QStringLiteral("2"));
    QCOMPARE(v.header()->sectionSize(c), 20);
    v.modelo()->setCelula(0, c, QStringLiteral("12.345.678,90"));
    QVERIFY(v.header()->sectionSize(c) >= larguraSemCorte(v, QStringLiteral("12.345.678,90")));
    // A bigger font: the widths follow.
    const int antes = v.header()->sectionSize(c);
    // No cell changes here, so the wider column must come from the view's own response to the new
    // font.
    v.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    QVERIFY(v.header()->sectionSize(c) > antes);
    QVERIFY(v.header()->sectionSize(c) >= larguraSemCorte(v, QStringLiteral("12.345.678,90")));
}

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included here,
// after the class, for its meta-object code to compile.
ZELVANI_TEST_MAIN(TstGrid)
#include "tst_grid.moc"
