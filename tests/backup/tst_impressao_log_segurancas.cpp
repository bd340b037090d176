// The backup log's printout: the header from the filters, the rows from the grid, the destination
// in one-line pieces, the page flow, the ways it ends, and the viewer's print button.
#include "apoio_backup.h"
#include "backup/frm_segurancas_ver_log.h"
#include "backup/impressao_log_segurancas.h"
#include "controls/edatas.h"
#include "controls/selopta.h"
#include "lists/clistviewmanager.h"
#include "lists/grid_view.h"
#include "reports/apoio_listagens.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Serves both as the title handed to imprimeLogSegurancas and as the value expected back, for the
// remembered printer choice and for the title of the empty-grid alert.
const QString Titulo = frmSegurancas_VerLog::Caption;
// The position of a name here is the column it is read from in a Grelha row, so this list and the
// texts built in junta must keep the same order.
const QStringList Campos{"Data", "Hora", "Accao", "Utilizador", "Sucesso", "Posto", "Destino"};

// Rows of a grid: each a text per field, in Campos' order.
struct Grelha {
    QList<QStringList> linhas;

    // Appends a row that differs from its neighbours by destination and, when given, station; the
    // other cells are fixed so that tests can predict them.
    void junta(const QString &destino, const QString &posto = QStringLiteral("POSTO1"))
    {
        // The size is read before the row is added: the first row gets 10:00:00, the tenth
        // 10:00:09 and the eleventh 10:00:00 again.
        linhas << QStringList{"01-03-2026", "10:00:0" + QString::number(linhas.size() % 10), "Segurança", "ana",
                              "Bem Sucedido", posto, destino};
    }
    // Both functions hold a pointer to this Grelha, so it must stay alive and in place while the
    // source is in use. Rows added after the call are still seen, since the count is taken when
    // asked.
    LinhasImpressaoLog fonte() const
    {
        // Row numbers start at 1, hence the i - 1. A row out of range or a field name not in
        // Campos gives an empty text, because QList::value returns a default instead of failing.
        return {[this] { return qint32(linhas.size()); },
                [this](const QString &campo, qint32 i) { return linhas.value(i - 1).value(Campos.indexOf(campo)); }};
    }
};

// "y|x|text" of one page's items at or below the first row and above the footer.
QStringList corpo(const QStringList &itens, int pagina)
{
    // Entries arrive as "page|y|x|text", while a ruled line has the word "line" where a text has
    // its y. For page 1, "1|44|150|/c" becomes "44|150|/c", and "1|39|0|Data*" is dropped because
    // 39 is above the first row.
    QStringList r;
    for (const QString &i : itens) {
        const QStringList c = i.split(u'|');
        if (c[0].toInt() == pagina && c[1] != u"line" && c[1].toDouble() >= 44 && c[1].toDouble() < 276)
            r << c.mid(1).join(u'|');
    }
    // Joining everything after the page puts back any bar that was part of the text itself.
    return r;
}

QStringList daPagina(const QStringList &itens, int pagina)
{
    // The anchor and the escaped bar make the number match as a whole page field, so page 1 does
    // not also pick up page 11 or a "1|" inside a text. Unlike corpo, the entries keep their page
    // and include header and footer.
    return itens.filter(QRegularExpression(QStringLiteral("^%1\\|").arg(pagina)));
}

} // namespace

class TstImpressaoLogSegurancas : public QObject {
    Q_OBJECT
private slots:
    // Runs before every data row as well as every test. The company name is shared state and is
    // the first thing printed, so the header comparison depends on it.
    void init() { DadosEmpresa::actual().EmpresaNome = QStringLiteral("Ostrel, Ldª"); }
    void cabecalho_data();
    void cabecalho();
    void linha();
    void destinos_data();
    void destinos();
    void paginas();
    void fins_data();
    void fins();
    void visor();
};

void TstImpressaoLogSegurancas::cabecalho_data()
{
    QTest::addColumn<QStringList>("filtros");
    QTest::addColumn<QStringList>("mostrados");
    // Spaces around a real name are printed as typed; they are not trimmed away.
    QTest::newRow("preenchidos") << QStringList{"01-02-2026", "02-03-2026", "Segurança", " ana "}
                                 << QStringList{"01-02-2026", "02-03-2026", "Segurança", " ana "};
    QTest::newRow("em branco") << QStringList{"", "", "Todas", "   "}
                               << QStringList{"Todas", "Todas", "Todas", "Todos"};
}

void TstImpressaoLogSegurancas::cabecalho()
{
    QFETCH(QStringList, filtros);
    QFETCH(QStringList, mostrados);
    RecordingPrompter prompter;
    Grelha g;
    g.junta(QStringLiteral("/c"));
    apoio_listagens::Corrida c;
    QCOMPARE(imprimeLogSegurancas(Titulo, {filtros[0], filtros[1], filtros[2], filtros[3]}, g.fonte(), c.saida()),
             FimImpressaoLog::Mostrada);
    // The printer is remembered under the viewer's caption.
    QCOMPARE(c.chaveEscolha, Titulo);
    // Entries are in drawing order, so the order is checked along with the positions. Filter
    // labels stand at x 0 and their values at x 15, with 4 between lines from 18 to 30; the rules
    // run from x 0 to 196 at y 34 and 39.
    const QStringList esperado{
        "1|8|0|Ostrel, Ldª*",
        "1|14|0|Registo do histórico de Cópias de Segurança / Reposições efectuadas*",
        "1|18|0|Data Inicial:",
        "1|18|15|" + mostrados[0],
        "1|22|0|Data Final:",
        "1|22|15|" + mostrados[1],
        "1|26|0|Acção:",
        "1|26|15|" + mostrados[2],
        "1|30|0|Utilizador:",
        "1|30|15|" + mostrados[3],
        "1|line|34|0-196",
        "1|39|0|Data*",
        "1|39|18|Hora*",
        "1|39|32|Acção*",
        "1|39|50|Utilizador*",
        "1|39|92|Sucesso*",
        "1|39|112|Posto*",
        "1|39|150|Caminho*",
        "1|line|39|0-196",
    };
    // Compares just the leading entries, which leaves the row and the footer out of this test.
    QCOMPARE(c.desenhado.mid(0, esperado.size()), esperado);
}

void TstImpressaoLogSegurancas::linha()
{
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    // The issue date and time in the footer come from the program's clock, so it is fixed here to
    // make the text below exact.
    FixedClock relogio(QDate(2026, 4, 2), QTime(9, 30, 5));
    Grelha g;
    // The 32 characters of this station are too wide for its column. At 100 twips each they need
    // 3200, while 38 mm is about 2154, which leaves room for 21: 18 letters and the three dots.
    g.junta(QStringLiteral("/srv/copias"), QStringLiteral("POSTO-DA-CONTABILIDADE-NO-PISO-3"));
    apoio_listagens::Corrida c;
    // The recorded entries hold the station in full, and the shortened text shows up in the
    // finished document's page, so the two are checked separately.
    QCOMPARE(imprimeLogSegurancas(Titulo, {}, g.fonte(), c.saida()), FimImpressaoLog::Mostrada);
    QCOMPARE(corpo(c.desenhado, 1), (QStringList{"44|0|01-03-2026", "44|18|10:00:00", "44|32|Segurança", "44|50|ana",
                                                 "44|92|Bem Sucedido", "44|112|POSTO-DA-CONTABILIDADE-NO-PISO-3",
                                                 "44|150|/srv/copias"}));
    // The station cut to 38 mm with "..." (100 twips a character here).
    QVERIFY(apoio::linhas(c.documento->pagina(1)).filter(QRegularExpression("^POSTO")).first().startsWith(
        QStringLiteral("POSTO-DA-CONTABILI...@")));
    const QStringList pagina = daPagina(c.desenhado, 1);
    QCOMPARE(pagina.filter(QStringLiteral("Data Emissão : 02-04-2026 09:30:05")).size(), 1);
    QCOMPARE(pagina.filter(QStringLiteral("Página: 1 / 1")).size(), 1);
    QCOMPARE(c.documento->numeroPaginas(), 1);
}

void TstImpressaoLogSegurancas::destinos_data()
{
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QStringList>("pecas"); // "y|text" at X 150
    QTest::addColumn<int>("seguinte");      // y of the next row

    // An empty destination draws nothing at x 150, yet the row still takes its line: the next one
    // starts at 48, not 44.
    QTest::newRow("vazio") << "" << QStringList{} << 48;
    QTest::newRow("uma linha") << "/srv/a.zip" << QStringList{"44|/srv/a.zip"} << 48;
    // 46 mm hold 26 characters of 100 twips here.
    const QString tres = QStringLiteral("/srv/copias/empresa/2026/") + QStringLiteral("marco/dia-01/noite/arquivo") +
                         QStringLiteral("ExportaOstrel.zip");
    // The path has 68 characters, so it splits as 26, 26 and 16. The cut goes by width and ignores
    // the slashes: the first piece ends in "2026/m". Three lines of 4 from 44 put the next row at
    // 56.
    QTest::newRow("três linhas") << tres
                                 << QStringList{"44|" + tres.left(26), "48|" + tres.mid(26, 26), "52|" + tres.mid(52)}
                                 << 56;
}

void TstImpressaoLogSegurancas::destinos()
{
    QFETCH(QString, destino);
    QFETCH(QStringList, pecas);
    QFETCH(int, seguinte);
    RecordingPrompter prompter;
    Grelha g;
    g.junta(destino);
    // A second row with a known destination marks where the first one ended.
    g.junta(QStringLiteral("x"));
    apoio_listagens::Corrida c;
    QCOMPARE(imprimeLogSegurancas(Titulo, {}, g.fonte(), c.saida()), FimImpressaoLog::Mostrada);
    const QStringList itens = corpo(c.desenhado, 1);
    QStringList emDestino;
    // Collects the x 150 entries as "y|text", skipping the one at the next row's y, which belongs
    // to the marker row.
    for (const QString &i : itens)
        if (i.section(u'|', 1, 1) == u"150" && i.section(u'|', 0, 0) != QString::number(seguinte))
            emDestino << i.section(u'|', 0, 0) + u'|' + i.section(u'|', 2);
    QCOMPARE(emDestino, pecas);
    // The other cells only on the row's first line; the next row below the last piece.
    QCOMPARE(itens.filter(QRegularExpression("\\|0\\|")), (QStringList{"44|0|01-03-2026", QString::number(seguinte) + "|0|01-03-2026"}));
    QCOMPARE(itens.last(), QString::number(seguinte) + "|150|x");
}

void TstImpressaoLogSegurancas::paginas()
{
    // Page 1 breaks when the next line reaches mY - 15 (275), later pages at mY - 14 (276): rows
    // from 44 to 272. The 58th row's destination runs over onto page 2 at 44, alone on its line.
    RecordingPrompter prompter;
    // Rows d1 to d57 take y 44 to 268 (44 + 56 × 4), which leaves the last line of page 1, at 272,
    // for the long one.
    Grelha g;
    for (int i = 1; i <= 57; ++i)
        g.junta(QStringLiteral("d%1").arg(i));
    // 53 characters make three pieces: the a's at 272 on page 1, then the b's at 44 and the single
    // c at 48 on page 2. Row e1 therefore starts at 52, e56 lands on 272 and e57 opens page 3.
    const QString longo = QString(26, u'a') + QString(26, u'b') + QStringLiteral("c");
    g.junta(longo);
    for (int i = 1; i <= 60; ++i)
        g.junta(QStringLiteral("e%1").arg(i));
    apoio_listagens::Corrida c;
    SaidaListagem saida = c.saida();
    float quebraUm = 0, quebraDois = 0;
    // The previous function is copied into the capture before the assignment replaces it. Calling
    // saida.mostra from inside would call this same lambda again without end.
    saida.mostra = [&, mostra = saida.mostra](cPrinter &p) {
        mostra(p);
        for (const ItemRegisto &i : p.registo().itens()) {
            // If no entry matches, the value stays 0 and the comparison at the end of the test
            // fails.
            if (i.posY == 44 && i.posX == 150 && i.pagina == 1)
                quebraUm = i.pe;
            if (i.posY == 48 && i.posX == 150 && i.pagina == 2)
                quebraDois = i.pe;
        }
    };
    QCOMPARE(imprimeLogSegurancas(Titulo, {}, g.fonte(), saida), FimImpressaoLog::Mostrada);
    QCOMPARE(c.documento->numeroPaginas(), 3);

    const QStringList um = corpo(c.desenhado, 1).filter(QRegularExpression("\\|150\\|"));
    // The 57 short rows plus the first piece of the long one.
    QCOMPARE(um.size(), 58);
    QCOMPARE(um.first(), QStringLiteral("44|150|d1"));
    QCOMPARE(um.last(), "272|150|" + QString(26, u'a'));
    const QStringList dois = corpo(c.desenhado, 2);
    // The date at 52 comes third, which shows that neither carried-over piece repeated the row's
    // other cells.
    QCOMPARE(dois.mid(0, 3), (QStringList{"44|150|" + QString(26, u'b'), "48|150|c", "52|0|01-03-2026"}));
    const QStringList destinosDois = dois.filter(QRegularExpression("\\|150\\|"));
    QCOMPARE(destinosDois.last(), QStringLiteral("272|150|e56"));
    QCOMPARE(corpo(c.desenhado, 3).filter(QRegularExpression("\\|150\\|")),
             (QStringList{"44|150|e57", "48|150|e58", "52|150|e59", "56|150|e60"}));
    // Every page its header, footer and number; the break line each page's rows were drawn with.
    for (int pg = 1; pg <= 3; ++pg) {
        const QStringList pagina = daPagina(c.desenhado, pg);
        QCOMPARE(pagina.filter(QStringLiteral("|39|150|Caminho*")).size(), 1);
        QCOMPARE(pagina.filter(QStringLiteral("Data Emissão")).size(), 1);
        QCOMPARE(pagina.filter(QStringLiteral("Página: %1 / 3").arg(pg)).size(), 1);
    }
    QCOMPARE(qRound(quebraUm), 275);
    QCOMPARE(qRound(quebraDois), 276);
}

void TstImpressaoLogSegurancas::fins_data()
{
    QTest::addColumn<int>("linhas");
    QTest::addColumn<int>("escolha");
    QTest::addColumn<int>("cancelaNaPagina");
    QTest::addColumn<int>("fim");
    QTest::addColumn<int>("paginas");

    // Enum results travel as int so they fit a plain int column. With no rows the run ends before
    // the printer choice, whatever the choice would have been.
    QTest::newRow("grelha vazia") << 0 << 1 << 0 << int(FimImpressaoLog::SemLinhas) << 0;
    QTest::newRow("escolha cancelada") << 5 << 0 << 0 << int(FimImpressaoLog::Desistiu) << 0;
    QTest::newRow("impressora") << 5 << 2 << 0 << int(FimImpressaoLog::Mostrada) << 1;
    // Each page drawn so far keeps its footer and number.
    QTest::newRow("cancelada na página 2") << 200 << 1 << 2 << int(FimImpressaoLog::Cancelada) << 2;
}

void TstImpressaoLogSegurancas::fins()
{
    QFETCH(int, linhas);
    QFETCH(int, escolha);
    QFETCH(int, cancelaNaPagina);
    QFETCH(int, fim);
    QFETCH(int, paginas);
    RecordingPrompter prompter;
    // At 58 one-line rows a page, 200 rows would fill four pages. Cancelling on page 2 leaves two,
    // numbered "1 / 2" and "2 / 2": the total counts the pages drawn, not those planned.
    Grelha g;
    for (int i = 0; i < linhas; ++i)
        g.junta(QStringLiteral("d"));
    apoio_listagens::Corrida c;
    c.escolha = qint16(escolha);
    c.cancelaNaPagina = cancelaNaPagina;
    QCOMPARE(int(imprimeLogSegurancas(Titulo, {}, g.fonte(), c.saida())), fim);
    if (linhas == 0) {
        QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
        QCOMPARE(prompter.calls.first().titulo, Titulo);
        QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("Não existem registos a imprimir na grelha!"));
        // The printer choice must not have been asked for when there is nothing to print.
        QCOMPARE(c.escolhas, 0);
    } else {
        // Giving up or cancelling is the user's own act and brings no message.
        QVERIFY(prompter.calls.isEmpty());
    }
    // A cancelled printout is still shown with the pages it has; only runs without pages show
    // nothing.
    QCOMPARE(c.mostrado, paginas > 0);
    QCOMPARE(c.documento->numeroPaginas(), paginas);
    QCOMPARE(c.desenhado.filter(QStringLiteral("Data Emissão")).size(), paginas);
    for (int pg = 1; pg <= paginas; ++pg)
        QCOMPARE(c.desenhado.filter(QStringLiteral("Página: %1 / %2").arg(pg).arg(paginas)).size(), 1);
}

void TstImpressaoLogSegurancas::visor()
{
    // The grid's rows as shown and in its order; the filters as they stand, searched or not.
    auto bd = apoio_backup::baseDados("implog");
    bd->exec("INSERT INTO logsegurancas (datasys, utilizador, accao, posto, destino, sucesso) VALUES "
             "('2024-02-20 08:00:00', 'rui', 0, 'P1', '', -1), ('2024-02-25 09:15:30', 'ana', 1, 'P2', '/c/x.zip', 1)");
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    FixedClock relogio(QDate(2024, 3, 1), QTime(9, 0));
    RecordingPrompter prompter;
    frmSegurancas_VerLog v;
    v.Carrega();
    QVERIFY(v.cmdImprimir()->isEnabled());
    v.clsLista()->lvwColumnClick(3, false, 0); // by user, ascending
    // Typed without searching again: "zz" matches neither user, so the header shows it while both
    // rows are still printed.
    v.txtUtilizador()->setText(QStringLiteral("zz"));
    apoio_listagens::Corrida c;
    // Must come before the click, which prints through whatever output the form holds at that
    // moment.
    v.setSaida(c.saida());
    v.cmdImprimir()->click();
    QVERIFY(c.mostrado);
    QCOMPARE(daPagina(c.desenhado, 1).filter(QRegularExpression("^1\\|30\\|15\\|")), QStringList{"1|30|15|zz"});
    QCOMPARE(corpo(c.desenhado, 1).mid(0, 7), (QStringList{"44|0|25-02-2024", "44|18|09:15:30", "44|32|Segurança",
                                                          "44|50|ana", "44|92|Bem Sucedido", "44|112|P2",
                                                          "44|150|/c/x.zip"}));
    // A notice has no outcome, but its empty cell is still recorded at x 92. The empty destination
    // leaves no entry at all, so this row has six entries against the seven above.
    QCOMPARE(corpo(c.desenhado, 1).mid(7),
             (QStringList{"48|0|20-02-2024", "48|18|08:00:00", "48|32|Aviso", "48|50|rui", "48|92|", "48|112|P1"}));
    QVERIFY(prompter.calls.isEmpty());
}

ZELVANI_TEST_MAIN(TstImpressaoLogSegurancas)
#include "tst_impressao_log_segurancas.moc"
