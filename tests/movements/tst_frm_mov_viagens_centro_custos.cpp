// The cost-centre split dialog: the equal split as a plain function, the list it opens with
// (every centre, the screen's working split laid over the stored one), the user's ticks,
// "&Actualizar", sorting, and what "&Gravar" hands back to the trip screen.
#include "apoio_dialogos_viagem.h"
#include "support/main_teste.h"

#include "controls/valor.h"
#include "movements/frm_mov_viagens_centro_custos.h"
#include "movements/frm_mov_viagens_centro_custos_calculo.h"
#include "util/ediv.h"
#include "util/numeros.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace apoio_dialogos;
using apoio_viagens::m;
using Split = frmMovViagens_CentroCustos;

// Most interactive tests queue steps in an ExecutorModalGuiado before calling Split::Abrir. The
// steps act on the open dialog and note what they see in locals, which are compared once Abrir has
// returned. abertura() also calls prepara() directly, without the modal run. All tests share one
// database, filled in initTestCase(), while the regional settings are renewed for each test. A
// test that adds rows must therefore remove them before it can return.
class TstFrmMovViagensCentroCustos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void partesIguais_data();
    void partesIguais();
    void partesSomamSempreCem();
    void abertura_data();
    void abertura();
    void marcacoesEOrdem();
    void actualizar_data();
    void actualizar();
    void gravarSoComZeroOuCem();
    void percentagemInteiraComBarra();

private:
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RegionaisGuard> m_regionais;
    // The INSERT in initTestCase() gives no numregisto, so the numbers of the stored CC2 and CC3
    // rows are read back into these two fields and put in place of "@2" and "@3" by abertura().
    QString m_nr2;
    QString m_nr3;
};

namespace {

// The INSERT in initTestCase() repeats this number as a literal, so the two must change together.
const QString Processo = QStringLiteral("0000000008");
// The order matters: linhaNoEcra() takes its cells in it, the expected rows are written in it, and
// abertura() picks Peso as the section with index 3.
const QStringList Campos = {"NumRegisto", "CentroCusto", "CentroCustoDesignacao", "Peso", "Valor"};

// The rows with their ticks.
QStringList linhas(GridView *g)
{
    // Each row comes back as its cells joined by "|", and the tick is added as a sixth part, for
    // example "0|CC1|Comercial|0,00|0,00|-".
    QStringList r = conteudo(g, Campos);
    for (int i = 0; i < r.size(); ++i)
        r[i] += g->modelo()->marcada(i) ? QStringLiteral("|ticked") : QStringLiteral("|-");
    return r;
}

// The user ticks or unticks row n.
void marca(GridView *g, int n, bool marcada)
{
    // Rows are counted from 1 here and from 0 in the model. The tick goes in through the check
    // state of column 0, so the dialog reacts and shares out the percentages again.
    g->modelo()->setData(g->modelo()->index(n - 1, 0), marcada ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

QStringList pesos(GridView *g)
{
    return conteudo(g, {"CentroCusto", "Peso"});
}

void linhaNoEcra(GridView *g, const QStringList &celulas)
{
    // The new row's number is what lvw_PutValue needs to fill it. The caller must pass at least
    // five cells, one for each entry of Campos, because at() does not accept an index past the
    // end.
    const qint32 n = MervoListas::lvw_AddLinha(g);
    for (int i = 0; i < Campos.size(); ++i)
        MervoListas::lvw_PutValue(g, n, Campos.at(i), celulas.at(i));
}

} // namespace

void TstFrmMovViagensCentroCustos::initTestCase()
{
    m_bd = baseDados(QStringLiteral("frm_ccustos"));
    apoio_viagens::executa(m_bd->connection(), QStringLiteral(
        "INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('CC4', 'Logística')"));
    // Stored split of trip 8: CC2 without an amount, CC3 with one.
    apoio_viagens::executa(m_bd->connection(), QStringLiteral(
        "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) VALUES "
        "('0000000008', 'CC2', '', '', 40, 0, 'N'), ('0000000008', 'CC3', '', '', 60, 120, 'N')"));
    m_nr2 = apoio_viagens::valor(m_bd->connection(),
                                 QStringLiteral("SELECT numregisto FROM movviagens_ccustos WHERE centrocusto = 'CC2'"));
    m_nr3 = apoio_viagens::valor(m_bd->connection(),
                                 QStringLiteral("SELECT numregisto FROM movviagens_ccustos WHERE centrocusto = 'CC3'"));
}

void TstFrmMovViagensCentroCustos::init()
{
    // Each test gets a new guard, so the expected texts with a decimal comma do not depend on what
    // an earlier test left behind.
    m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno());
}

void TstFrmMovViagensCentroCustos::cleanup()
{
    // Released here and not left to the next init(), where the assignment would build the new
    // guard before destroying the old one.
    m_regionais.reset();
}

void TstFrmMovViagensCentroCustos::partesIguais_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("partes");
    // No centres gives an empty list, with no division by zero.
    QTest::newRow("none") << 0 << QStringList();
    QTest::newRow("one") << 1 << QStringList{"100"};
    QTest::newRow("two") << 2 << QStringList{"50", "50"};
    QTest::newRow("three") << 3 << QStringList{"33.33", "33.33", "33.34"};
    // The last share takes what rounding leaves: 100/6 rounds up to 16.67, five of them make
    // 83.35, and 16.65 remains. When the share rounds down, as with nine, the last one is larger
    // instead: 8 x 11.11 = 88.88 leaves 11.12.
    QTest::newRow("six") << 6 << (QStringList(5, "16.67") << "16.65");
    QTest::newRow("seven") << 7 << (QStringList(6, "14.29") << "14.26");
    QTest::newRow("nine") << 9 << (QStringList(8, "11.11") << "11.12");
    // Ten shares of 9.09 make 90.90 and leave 9.10, which textoPonto() writes without the trailing
    // zero.
    QTest::newRow("eleven") << 11 << (QStringList(10, "9.09") << "9.1");
    QTest::newRow("twelve") << 12 << (QStringList(11, "8.33") << "8.37");
}

void TstFrmMovViagensCentroCustos::partesIguais()
{
    QFETCH(int, n);
    QFETCH(QStringList, partes);
    QStringList r;
    for (const Moeda &p : PartesIguais(n, 2))
        r << p.textoPonto();
    QCOMPARE(r, partes);
}

void TstFrmMovViagensCentroCustos::partesSomamSempreCem()
{
    // Starts at 1 because 0 centres have no shares and would add up to 0. At 60 the share is 1.67,
    // 59 of them make 98.53, and the last must be 1.47.
    for (int n = 1; n <= 60; ++n) {
        Moeda soma;
        for (const Moeda &p : PartesIguais(n, 2))
            soma += p;
        // The comparison is exact, with no tolerance, since the dialog accepts only a total of 0
        // or 100 on saving. The message names the n that failed.
        QVERIFY2(soma == Moeda::deInteiro(100), qPrintable(QString::number(n)));
    }
}

void TstFrmMovViagensCentroCustos::abertura_data()
{
    QTest::addColumn<QString>("processo");
    QTest::addColumn<QList<QStringList>>("ecra");
    QTest::addColumn<QStringList>("esperado");
    // "total" is the label's text with a decimal comma, while "campo" is the percentage field read
    // through textoPonto(), hence "100,00" beside "30".
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("campo");
    const QString nr2 = "@2", nr3 = "@3"; // stored row numbers, filled in by the test
    QTest::newRow("trip not yet stored")
        << "NOVO REGISTO" << QList<QStringList>{}
        << QStringList{"0|CC1|Comercial|0,00|0,00|-", "0|CC2|Produção|0,00|0,00|-", "0|CC3|Gestão|0,00|0,00|-",
                       "0|CC4|Logística|0,00|0,00|-"}
        << "0,00" << "0";
    // The tick follows the amount and not the share: CC2 has 40% but an amount of 0 and opens
    // unticked, CC3 has an amount of 120 and opens ticked. The field shows 0 because the current
    // row is the last one, CC4.
    QTest::newRow("stored trip as loaded")
        << Processo
        << QList<QStringList>{{nr2, "CC2", "Produção", "40,00", "0,00"}, {nr3, "CC3", "Gestão", "60,00", "120,00"}}
        << QStringList{"0|CC1|Comercial|0,00|0,00|-", nr2 + "|CC2|Produção|40,00|0,00|-",
                       nr3 + "|CC3|Gestão|60,00|120,00|ticked", "0|CC4|Logística|0,00|0,00|-"}
        << "100,00" << "0";
    // Duplicated trip or unsaved edit: the screen's split, not the stored one; a centre gone
    // from the master table stays, at the end.
    QTest::newRow("screen's unsaved split")
        << Processo
        << QList<QStringList>{{"0", "cc4", "Logística", "70,00", "35,00"}, {"0", "ZZ", "Antigo", "30,00", "0,00"}}
        << QStringList{"0|CC1|Comercial|0,00|0,00|-", nr2 + "|CC2|Produção|0,00|0,00|-",
                       nr3 + "|CC3|Gestão|0,00|0,00|-", "0|CC4|Logística|70,00|35,00|ticked",
                       "0|ZZ|Antigo|30,00|0,00|-"}
        << "100,00" << "30";
}

void TstFrmMovViagensCentroCustos::abertura()
{
    QFETCH(QString, processo);
    QFETCH(QList<QStringList>, ecra);
    QFETCH(QStringList, esperado);
    QFETCH(QString, total);
    QFETCH(QString, campo);
    // The text is taken by value because replace() changes it in place.
    const auto numeros = [this](QString s) { return s.replace("@2", m_nr2).replace("@3", m_nr3); };
    Ecra e;
    for (QStringList l : ecra) {
        l[0] = numeros(l[0]);
        linhaNoEcra(e.ccusto, l);
    }
    Split f;
    // The label holds this text until prepara() computes the total, which is then written without
    // the percent sign.
    QCOMPARE(f.lblPercTotal()->text(), QStringLiteral("0.00 %"));
    f.prepara(processo, e.ccusto);
    QStringList r;
    for (const QString &l : esperado)
        r << numeros(l);
    QCOMPARE(linhas(f.lvwCCusto()), r);
    // The list opens on its last row, so the field compared below shows that row's share, such as
    // 30 for ZZ.
    QCOMPARE(f.lvwCCusto()->linhaActual(), f.lvwCCusto()->linhas());
    QCOMPARE(f.lblPercTotal()->text(), total);
    QCOMPARE(f.evalPercentagem()->valor().textoPonto(), campo);

    // Saved at once: the centres with a share come back, in the list's order.
    RecordingPrompter prompter;
    ExecutorModalGuiado runner({passo<Split>([](Split &d) { d.cmdGravar()->click(); })});
    Split::Abrir(processo, e.ccusto);
    QStringList devolvido;
    // Section 3 is Peso and sections 0 to 4 drop the tick. An unticked centre with a share is kept
    // too: CC2 with 40,00 comes back although its amount is 0.
    for (const QString &l : r)
        if (TextoParaMoeda(l.section(u'|', 3, 3)) > Moeda())
            devolvido << l.section(u'|', 0, 4);
    QCOMPARE(conteudo(e.ccusto, Campos), devolvido);
    // Every case opens with a total of 0 or 100, so saving must not ask or warn. With a total of 0
    // the list handed back is empty.
    QVERIFY(prompter.calls.isEmpty());
}

void TstFrmMovViagensCentroCustos::marcacoesEOrdem()
{
    Ecra e;
    RecordingPrompter prompter;
    QList<QStringList> visto;
    QString campoAoClicar;
    ExecutorModalGuiado runner({passo<Split>([&](Split &f) {
        GridView *g = f.lvwCCusto();
        // A typed share is discarded by the next tick, also on another centre.
        f.evalPercentagem()->setValor(m("25"));
        f.cmdActualizar()->click();
        marca(g, 1, true);
        visto << pesos(g) << QStringList{f.lblPercTotal()->text()};
        marca(g, 2, true);
        marca(g, 4, true);
        visto << pesos(g) << QStringList{f.lblPercTotal()->text()};
        // Sorted by code, descending: the last ticked row in the new order takes the rest.
        const QHeaderView *h = g->header();
        // Section 1 is the centre's code, and the 5 pixels put the click inside that section. The
        // list is in ascending order at this point, so one click turns it to descending.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
        // Row 2 is now CC3. Ticking and unticking it leaves the same three centres ticked but
        // shares out again in the new order, so the 33,34 moves from CC4 to CC1.
        marca(g, 2, true);
        marca(g, 2, false);
        visto << pesos(g) << QStringList{f.lblPercTotal()->text()};
        // A row click shows its share in the field.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->modelo()->index(0, 2)).center());
        campoAoClicar = f.evalPercentagem()->valor().textoPonto();
        f.cmdGravar()->click();
    })});
    Split::Abrir(QStringLiteral("NOVO REGISTO"), e.ccusto);
    // Even positions of visto hold the weights and odd ones the total noted at the same moment.
    QCOMPARE(visto.at(0), QStringList({"CC1|100,00", "CC2|0,00", "CC3|0,00", "CC4|0,00"}));
    QCOMPARE(visto.at(1), QStringList{"100,00"});
    QCOMPARE(visto.at(2), QStringList({"CC1|33,33", "CC2|33,33", "CC3|0,00", "CC4|33,34"}));
    QCOMPARE(visto.at(3), QStringList{"100,00"});
    QCOMPARE(visto.at(4), QStringList({"CC4|33,33", "CC3|0,00", "CC2|33,33", "CC1|33,34"}));
    QCOMPARE(visto.at(5), QStringList{"100,00"});
    QCOMPARE(campoAoClicar, QStringLiteral("33.33"));
    // Only the centres with a share return, in the sorted order, so CC3 is missing and CC4 comes
    // first.
    QCOMPARE(conteudo(e.ccusto, {"CentroCusto", "Peso"}), QStringList({"CC4|33,33", "CC2|33,33", "CC1|33,34"}));
    QVERIFY(prompter.calls.isEmpty());
}

void TstFrmMovViagensCentroCustos::actualizar_data()
{
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("peso");
    QTest::newRow("share") << "12.345" << "12,34"; // the third decimal is refused at the key
    // Shares outside 0 to 100 are brought to the nearest limit: 150 becomes 100 and -5 becomes 0.
    QTest::newRow("over 100") << "150" << "100,00";
    QTest::newRow("negative") << "-5" << "0,00";
}

void TstFrmMovViagensCentroCustos::actualizar()
{
    QFETCH(QString, digitado);
    QFETCH(QString, peso);
    Ecra e;
    RecordingPrompter prompter;
    QStringList visto;
    ExecutorModalGuiado runner({passo<Split>([&](Split &f) {
        GridView *g = f.lvwCCusto();
        // CC1 takes 100 first. The update of CC2 must leave that alone, so the expected total is
        // 100 plus the new share, for example 112,34, and 200,00 for a typed 150.
        marca(g, 1, true);
        g->seleccionaLinha(2);
        f.evalPercentagem()->setFocus();
        QTest::keyClicks(f.evalPercentagem()->Hwnd(), digitado);
        // Reached by its mnemonic: the field is left (and rounded) first.
        QTest::keyClick(&f, Qt::Key_A, Qt::AltModifier);
        // The focus lands on the list after the update, so waiting for it ensures that the values
        // read next are the updated ones.
        QTRY_VERIFY(g->hasFocus());
        visto << f.evalPercentagem()->valor().textoPonto() << pesos(g).at(1) << f.lblPercTotal()->text()
              << (g->modelo()->marcada(1) ? "ticked" : "-");
    })});
    Split::Abrir(QStringLiteral("NOVO REGISTO"), e.ccusto);
    const Moeda valor = TextoParaMoeda(peso);
    QCOMPARE(visto, QStringList({valor.textoPonto(), "CC2|" + peso, EDiv::FDNum(valor + Moeda::deInteiro(100), 2),
                                 "-"}));
}

void TstFrmMovViagensCentroCustos::gravarSoComZeroOuCem()
{
    Ecra e;
    linhaNoEcra(e.ccusto, {"0", "CC1", "Comercial", "100,00", "50,00"});
    const QStringList antes = conteudo(e.ccusto, Campos);
    RecordingPrompter prompter;
    bool visivel = false;
    ExecutorModalGuiado runner({passo<Split>([&](Split &f) {
        f.lvwCCusto()->seleccionaLinha(2);
        f.evalPercentagem()->setValor(m("50"));
        // CC1 already holds 100, so giving CC2 50 makes a total of 150, which "&Gravar" must
        // refuse while the dialog stays open.
        f.cmdActualizar()->click();
        f.cmdGravar()->click();
        visivel = f.isVisible();
    })});
    Split::Abrir(QStringLiteral("NOVO REGISTO"), e.ccusto);
    QVERIFY(visivel);
    QCOMPARE(mensagens(prompter), QStringList{"alertInfo:Não pode ser diferente de 0% ou 100%!"});
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Controlo de Percentagem"));
    QCOMPARE(prompter.calls.first().icon, 0);
    QCOMPARE(prompter.calls.first().botoes, QStringList{"&Ok"});
    QCOMPARE(conteudo(e.ccusto, Campos), antes);

    // Fechar leaves the screen alone; a total of 0 saved empties it.
    runner.passos << passo<Split>([](Split &f) {
        // The tick changes the shares inside the dialog only. The trip screen's list must still be
        // as it was after Fechar.
        marca(f.lvwCCusto(), 2, true);
        f.cmdFechar()->click();
    });
    Split::Abrir(QStringLiteral("NOVO REGISTO"), e.ccusto);
    QCOMPARE(conteudo(e.ccusto, Campos), antes);
    runner.passos << passo<Split>([](Split &f) {
        // CC1 was the only centre with a share, so unticking it brings the total to 0, which is
        // accepted just as 100 is.
        marca(f.lvwCCusto(), 1, false);
        f.cmdGravar()->click();
    });
    Split::Abrir(QStringLiteral("NOVO REGISTO"), e.ccusto);
    QCOMPARE(e.ccusto->linhas(), 0);
}

// With more centres than the list shows, its scroll bar takes room: the percentages still end
// inside the list.
void TstFrmMovViagensCentroCustos::percentagemInteiraComBarra()
{
    // Adds CX01 to CX40 with long names, enough rows to need the scroll bar and names wide enough
    // to press on the percentage column.
    apoio_viagens::executa(m_bd->connection(), QStringLiteral(
        "INSERT INTO tabcentrocustos (centrocusto, designacao) "
        "SELECT 'CX' || lpad(g::text, 2, '0'), 'Centro de custo com uma designação comprida ' || g "
        "FROM generate_series(1, 40) g"));
    Ecra e;
    RecordingPrompter prompter;
    bool barra = false;
    int fim = 0, largura = 0;
    ExecutorModalGuiado runner({passo<Split>([&](Split &f) {
        GridView *g = f.lvwCCusto();
        QTest::qWait(50);
        barra = g->verticalScrollBar()->isVisible();
        const QHeaderView *h = g->header();
        const int perc = 3; // "Perc."
        // The right edge of the column in viewport coordinates, so it can be compared directly
        // with the viewport's width.
        fim = h->sectionViewportPosition(perc) + h->sectionSize(perc);
        largura = g->viewport()->width();
        f.cmdFechar()->click();
    })});
    Split::Abrir(QStringLiteral("NOVO REGISTO"), e.ccusto);
    // Deleted before the checks, because a failing QVERIFY returns at once and would leave the
    // forty centres to any later test on this database.
    apoio_viagens::executa(m_bd->connection(), QStringLiteral("DELETE FROM tabcentrocustos WHERE centrocusto LIKE 'CX%'"));
    // Without a visible scroll bar the width check below would pass without proving anything.
    QVERIFY(barra);
    QVERIFY2(fim <= largura, qPrintable(QStringLiteral("the percentages end at %1 px, the list at %2 px").arg(fim).arg(largura)));
}

ZELVANI_TEST_MAIN(TstFrmMovViagensCentroCustos)
#include "tst_frm_mov_viagens_centro_custos.moc"
