// The notices: the texts of every kind, the budget rule with its percentage, the four reads
// on a database built by the schema pass, and the one-minute tick rule.
#include "apoio_shell.h"
#include "support/main_teste.h"

#include "app/registo_ecras.h"
#include "lists/grid_view.h"
#include "services/pesquisa_tabelas.h"
#include "shell/avisos.h"
#include "shell/avisos_dados.h"
#include "shell/frm_avisos.h"
#include "support/fixed_clock.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "util/registo_forms.h"
#include "util/transaccao_aberta.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

using Avisos::Periodo;

// QTest carries column values as QVariant, so the optional amounts of the budget table must be a
// known metatype before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(std::optional<Moeda>)

namespace {

// The result is dereferenced without a check, so only a literal that reads exactly as an amount
// may be passed.
Moeda m(const char *texto) { return *Moeda::deTextoExacto(QString::fromLatin1(texto)); }

// Joins the first two columns with a bar, the same form texto() gives the notices, so that what
// the window shows and what the check returns are both compared with Esperadas.
QStringList linhasDe(const GridView *g)
{
    QStringList r;
    for (int i = 0; i < g->linhas(); ++i)
        r << g->modelo()->celula(i, 0) + u'|' + g->modelo()->celula(i, 1);
    return r;
}

QStringList texto(const QList<LinhaAviso> &l)
{
    QStringList r;
    for (const LinhaAviso &a : l)
        r << a.descricao + u'|' + a.aviso;
    return r;
}

// What init()'s rows give on 15-03-2024: two trips, two cards, three monthly budgets, two yearly
// ones. The cases cut this list by position (the cards are 2 and 3, the budgets start at 4, the
// yearly ones at 7), so a line added or moved here means changing those cuts too.
const QStringList Esperadas = {
    QStringLiteral("Histórico de Viagens|Processo nº P0001 ()"),
    QStringLiteral("Histórico de Viagens|Processo nº P0003 (Ana Sá)"),
    QStringLiteral("Histórico de Cartões|Nº Cartão : 1111"),
    QStringLiteral("Histórico de Cartões|Nº Cartão : 4444  /  Data do Pagamento: 28-02-2024"),
    QStringLiteral("Orçamento Mensal Atingiu  80,0%|C.Custo: 002-Vendas       (está nos 80,0 %)"),
    QStringLiteral("Orçamento Mensal EXCEDIDO|C.Custo: 003-Compras       (está nos 150,0 %)"),
    QStringLiteral("Orçamento Mensal EXCEDIDO|C.Custo: 006-       (está nos 100,0 %)"),
    QStringLiteral("Orçamento Anual Atingiu  40,0%|C.Custo: 002-Vendas       (está nos 45,0 %)"),
    QStringLiteral("Orçamento Anual EXCEDIDO|C.Custo: 003-Compras       (está nos 150,0 %)"),
};

} // namespace

// The cases go from the pure text and percentage functions, through verifica() on a real database,
// to the window with its button, its counter and its timer. One database serves them all, and
// init() writes the same rows before each case, so a case may change rows freely but must undo
// what it does to the tables themselves.
class TstAvisos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void textosDasViagensECartoes_data();
    void textosDasViagensECartoes();
    void percentagem_data();
    void percentagem();
    void avisoDeOrcamento_data();
    void avisoDeOrcamento();
    void alertaComSeparadorDoUtilizador();

    void verificaLeOsQuatroGrupos();
    void grupoQueFalhaNaoImpedeOsOutros();
    void verificarDuasVezesDaAMesmaLista();
    void avisosDeValoresForaDoLimite_data();
    void avisosDeValoresForaDoLimite();
    void mesesAlemDoLimiteSaoDitos();
    void ligacaoQueFalhaMostraASuaMensagem();
    void janelaPrincipalMinimizadaReposta();
    void verificacaoNaoPrendeAInterface();
    void janelaFechadaDuranteAVerificacao();

    void contadorNaoContaDuranteTransaccao_data();
    void contadorNaoContaDuranteTransaccao();
    void tickDaJanelaVerificaAoDecimoContado();
    void cargaNaoVerificaEArrancaOTimer();

private:
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RegionaisGuard> m_regionais;
    std::unique_ptr<FixedClock> m_relogio;
};

// The expected texts carry day-month-year dates and a decimal comma, so the regional settings are
// pinned for the whole run and not taken from the machine.
void TstAvisos::initTestCase()
{
    m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno());
    m_bd = apoio_shell::baseDados(QStringLiteral("avisos"), TestCluster::get().superuser);
}

void TstAvisos::cleanupTestCase() { m_bd.reset(); }

// The clock stands at 15-03-2024, the day the rows below are built around: some fall due on that
// very day, some a day later.
void TstAvisos::init()
{
    m_relogio = std::make_unique<FixedClock>(QDate(2024, 3, 15));
    for (const char *t : {"movviagens", "tabpassageiros", "movcartoes", "movcentrocustosorc", "movviagens_ccustos",
                          "tabcentrocustos"})
        m_bd->exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    m_bd->exec(QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao) VALUES "
                              "('00001', 'Ana Sá'), ('00002', NULL)"));
    // Only P0001 and P0003 are to be listed. P0003 falls due today, which counts; P0001 has a
    // passenger without a name, hence the empty brackets. The rest each miss one condition: P0002
    // is due tomorrow, P0004 has a blank date, P0005 is done, P0006 has Null for done, and P0007
    // names a passenger that is not in the table.
    m_bd->exec(QStringLiteral(
        "INSERT INTO movviagens (idprocesso, passageiro, alert_data, alert_executado) VALUES "
        "('P0003', '00001', '2024-03-15', 0), ('P0001', '00002', '2024-03-01', 0), "
        "('P0002', '00001', '2024-03-16', 0), ('P0004', '00001', '', 0), ('P0005', '00001', '2024-03-10', 1), "
        "('P0006', '00001', '2024-03-10', NULL), ('P0007', '99999', '2024-03-10', 0)"));
    // C1 and C2 are due; C1's payment date is only blanks, so its notice leaves the date out. C3
    // is due in April and C4 is already done.
    m_bd->exec(QStringLiteral(
        "INSERT INTO movcartoes (idprocesso, cartao, pagamentodata, pagamentoalertdata, pagamentoalertexecutado) "
        "VALUES ('C2', '4444', '2024-02-28', '2024-03-15', 0), ('C1', '1111', '  ', '2024-03-14', 0), "
        "('C3', '2222', NULL, '2024-04-01', 0), ('C4', '3333', NULL, '2024-03-01', 1)"));
    // The executed amounts come from the trips' cost-centre rows (the budget trigger sums them).
    m_bd->exec(QStringLiteral(
        "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) VALUES "
        "('X', '001', '2024', '03', 799.90), ('X', '002', '2024', '03', 800), ('X', '002', '2024', '01', 100), "
        "('X', '003', '2024', '03', 300), ('X', '003', '2024', '02', 5), ('X', '004', '2024', '03', 10), "
        "('X', '006', '2024', '03', 100), ('X', '007', '2024', '03', 110), ('X', '002', '2023', '03', 1000)"));
    // Monthly: 001 stands at 79.99 under its 80, 002 at exactly 80, 003 at 300/200 = 150, 006 at
    // 100, and 007 at 110 under its 120; 004 has no budget to divide by. A percentage of 0 asks
    // for no notice: 006 is at 100 for the year too and has no yearly line. Yearly, 002 gives
    // 900/2000 = 45. For 003 the expected 150 is March alone, 300/200; February, with another
    // yearly percentage, is not added to it, or the line would say 305/300.
    m_bd->exec(QStringLiteral(
        "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, alertpercentmensal, alertpercentanual) "
        "VALUES ('001', '2024', '03', 1000, 80, 0), ('002', '2024', '03', 1000, 80, 40), "
        "('002', '2024', '01', 1000, 0, 40), ('003', '2024', '03', 200, 50, 20), "
        "('003', '2024', '02', 100, 0, 10), ('004', '2024', '03', 0, 10, 0), "
        "('005', '2024', '03', 100, 0, 0), ('006', '2024', '03', 100, 90, 0), "
        "('007', '2024', '03', 100, 120, 0), ('002', '2023', '03', 10, 80, 40)"));
    m_bd->exec(QStringLiteral("INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES "
                              "('001', 'Geral'), ('002', 'Vendas'), ('003', 'Compras'), ('007', 'Obras')"));
}

void TstAvisos::cleanup()
{
    m_relogio.reset();
    // The flag is global to the program and the tick case raises it; cleared here, it cannot stop
    // the counter in the case that follows.
    TransaccaoAberta = false;
}

void TstAvisos::textosDasViagensECartoes_data()
{
    QTest::addColumn<bool>("cartao");
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("aviso");
    // A Null that still has the type QString, in the way a text column with no value reaches the
    // program.
    const QVariant nulo = QVariant(QMetaType::fromType<QString>());
    const auto s = [](const char *t) { return QString::fromUtf8(t); };
    QTest::newRow("trip") << false << QVariant(s("P0001")) << QVariant(s("Ana")) << s("Histórico de Viagens")
                          << s("Processo nº P0001 (Ana)");
    QTest::newRow("trip, Null parts") << false << nulo << nulo << s("Histórico de Viagens") << s("Processo nº  ()");
    QTest::newRow("card with date") << true << QVariant(s("12")) << QVariant(s("2024-01-05"))
                                    << s("Histórico de Cartões")
                                    << s("Nº Cartão : 12  /  Data do Pagamento: 05-01-2024");
    // Blanks count as no date, so the whole part after the card number is left out and not only
    // the date.
    QTest::newRow("card, blank date") << true << QVariant(s("12")) << QVariant(s("   ")) << s("Histórico de Cartões")
                                      << s("Nº Cartão : 12");
    QTest::newRow("card, Null") << true << nulo << nulo << s("Histórico de Cartões") << s("Nº Cartão : ");
}

void TstAvisos::textosDasViagensECartoes()
{
    QFETCH(bool, cartao);
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    QFETCH(QString, descricao);
    QFETCH(QString, aviso);
    // The two columns mean different things for each kind: process and passenger for a trip, card
    // number and payment date for a card.
    const LinhaAviso l = cartao ? Avisos::avisoCartao(a, b) : Avisos::avisoViagem(a, b);
    QCOMPARE(l.descricao, descricao);
    QCOMPARE(l.aviso, aviso);
}

// A percentage is 100 x executed / budget, kept to four decimals. The middle rows sit on or near
// half of the last decimal, where rounding modes differ.
void TstAvisos::percentagem_data()
{
    QTest::addColumn<QString>("executado");
    QTest::addColumn<QString>("orcamento");
    QTest::addColumn<QString>("esperado"); // "" for none
    QTest::newRow("80%") << "800" << "1000" << "80";
    QTest::newRow("79.99%") << "799.9" << "1000" << "79.99";
    QTest::newRow("a third") << "1" << "3" << "33.3333";
    QTest::newRow("two thirds") << "2" << "3" << "66.6667";
    // 100 x 0.0001 / 200 is half a ten-thousandth: halves go to the even neighbour.
    QTest::newRow("half down to even") << "0.0001" << "200" << "0";
    // 100 x 0.0003 / 200 is 0.00015, halfway between 0.0001 and 0.0002; the even last digit is the
    // 2, so this one goes up.
    QTest::newRow("half up to even") << "0.0003" << "200" << "0.0002";
    // 0.00025 lies halfway between 0.0002 and 0.0003. Rounding halves away from zero would give
    // 0.0003, so this row tells the two rules apart.
    QTest::newRow("half down to even, 2.5") << "0.0005" << "200" << "0.0002";
    // 0.01 / 150 is about 0.000067, more than half of the last decimal, so it goes up although
    // 0.0001 ends in an odd digit.
    QTest::newRow("over half") << "0.0001" << "150" << "0.0001";
    QTest::newRow("negative budget") << "50" << "-100" << "-50";
    QTest::newRow("negative half to even") << "-0.0003" << "200" << "-0.0002";
    QTest::newRow("zero budget") << "10" << "0" << "";
    // The result would be 9 x 10^20, far above the largest amount, 922337203685477.5807; there
    // must be no result rather than a wrapped one.
    QTest::newRow("too large") << "900000000000000" << "0.0001" << "";
}

void TstAvisos::percentagem()
{
    QFETCH(QString, executado);
    QFETCH(QString, orcamento);
    QFETCH(QString, esperado);
    const auto r = Avisos::percentagem(*Moeda::deTextoExacto(executado), *Moeda::deTextoExacto(orcamento));
    QCOMPARE(r ? r->textoPonto() : QString(), esperado);
}

void TstAvisos::avisoDeOrcamento_data()
{
    QTest::addColumn<int>("periodo");
    QTest::addColumn<std::optional<Moeda>>("executado");
    QTest::addColumn<std::optional<Moeda>>("orcamento");
    QTest::addColumn<QString>("alerta");
    QTest::addColumn<QString>("esperado"); // "" for no notice
    const std::optional<Moeda> nada;
    // The period travels through the table as an int and is cast back in the test, which spares a
    // metatype for the enumeration.
    const int mensal = int(Periodo::Mensal), anual = int(Periodo::Anual);
    QTest::newRow("79.99 under 80") << mensal << std::optional(m("799.9")) << std::optional(m("1000")) << "80" << "";
    QTest::newRow("80.00 reaches 80")
        << mensal << std::optional(m("800")) << std::optional(m("1000")) << "80"
        << QStringLiteral("Orçamento Mensal Atingiu  80,0%|C.Custo: 002-Vendas       (está nos 80,0 %)");
    // At 100 the wording changes from the percentage reached to the budget exceeded; exactly 100
    // already counts as exceeded.
    QTest::newRow("exactly 100")
        << mensal << std::optional(m("1000")) << std::optional(m("1000")) << "80"
        << QStringLiteral("Orçamento Mensal EXCEDIDO|C.Custo: 002-Vendas       (está nos 100,0 %)");
    QTest::newRow("150")
        << mensal << std::optional(m("1500")) << std::optional(m("1000")) << "80"
        << QStringLiteral("Orçamento Mensal EXCEDIDO|C.Custo: 002-Vendas       (está nos 150,0 %)");
    // The alert percentage comes first: at 110 the budget is exceeded, but with an alert at 120
    // there is no notice yet.
    QTest::newRow("alert 120, at 110") << mensal << std::optional(m("1100")) << std::optional(m("1000")) << "120" << "";
    // 455 of 1000 is 45.5, equal to the alert, which is enough; the alert's own decimal has to
    // show in the text as well.
    QTest::newRow("yearly, alert with decimals")
        << anual << std::optional(m("455")) << std::optional(m("1000")) << "45.5"
        << QStringLiteral("Orçamento Anual Atingiu  45,5%|C.Custo: 002-Vendas       (está nos 45,5 %)");
    QTest::newRow("yearly exceeded")
        << anual << std::optional(m("2000")) << std::optional(m("1000")) << "10"
        << QStringLiteral("Orçamento Anual EXCEDIDO|C.Custo: 002-Vendas       (está nos 200,0 %)");
    // 100 x 123456 / 10 is 1234560, which shows the thousands separator of the regional settings
    // in the percentage.
    QTest::newRow("thousands grouped")
        << anual << std::optional(m("123456")) << std::optional(m("10")) << "10"
        << QStringLiteral("Orçamento Anual EXCEDIDO|C.Custo: 002-Vendas       (está nos 1.234.560,0 %)");
    QTest::newRow("zero budget") << mensal << std::optional(m("10")) << std::optional(m("0")) << "10" << "";
    QTest::newRow("Null budget") << mensal << std::optional(m("10")) << nada << "10" << "";
    // Nothing spent reads as 0 %, under the alert of 10. A Null budget, in the row above, gives no
    // percentage at all.
    QTest::newRow("Null executed counts as 0") << mensal << nada << std::optional(m("10")) << "10" << "";
}

void TstAvisos::avisoDeOrcamento()
{
    QFETCH(int, periodo);
    QFETCH(std::optional<Moeda>, executado);
    QFETCH(std::optional<Moeda>, orcamento);
    QFETCH(QString, alerta);
    QFETCH(QString, esperado);
    const auto r = Avisos::avisoOrcamento(Periodo(periodo), QStringLiteral("002"), QStringLiteral("Vendas"), executado,
                                          orcamento, *Moeda::deTextoExacto(alerta));
    QCOMPARE(r ? r->descricao + u'|' + r->aviso : QString(), esperado);
}

// The inner guard puts month-day-year and a decimal point over the settings of initTestCase for
// this case only. It shows that the texts follow the settings in force when they are built, and
// that a centre without a name keeps its hyphen.
void TstAvisos::alertaComSeparadorDoUtilizador()
{
    const RegionaisGuard ponto(RegionaisGuard::mesDiaAno());
    const auto r = Avisos::avisoOrcamento(Periodo::Mensal, QStringLiteral("1"), QString(), m("8000"), m("10000"),
                                          m("80"));
    QVERIFY(r);
    QCOMPARE(r->descricao, QStringLiteral("Orçamento Mensal Atingiu  80.0%"));
    QCOMPARE(r->aviso, QStringLiteral("C.Custo: 1-       (está nos 80.0 %)"));
    QCOMPARE(Avisos::avisoCartao(QStringLiteral("9"), QStringLiteral("2024-02-28")).aviso,
             QStringLiteral("Nº Cartão : 9  /  Data do Pagamento: 02/28/2024"));
}

void TstAvisos::verificaLeOsQuatroGrupos()
{
    QCOMPARE(texto(Avisos::verifica(Ligacao::geral(), QStringLiteral("2024-03-15"))), Esperadas);
    // Earlier in the month: the trip and the cards not due yet, the same budgets.
    QCOMPARE(texto(Avisos::verifica(Ligacao::geral(), QStringLiteral("2024-03-09"))),
             QStringList{Esperadas[0]} + Esperadas.mid(4));
    // Another year: its own month and its own sums only.
    QCOMPARE(texto(Avisos::verifica(Ligacao::geral(), QStringLiteral("2023-03-31"))),
             (QStringList{QStringLiteral("Orçamento Mensal EXCEDIDO|C.Custo: 002-Vendas       (está nos 10.000,0 %)"),
                          QStringLiteral("Orçamento Anual EXCEDIDO|C.Custo: 002-Vendas       (está nos 10.000,0 %)")}));
}

void TstAvisos::grupoQueFalhaNaoImpedeOsOutros()
{
    m_bd->exec(QStringLiteral("ALTER TABLE movcartoes RENAME TO movcartoes_fora"));
    QStringList esperadas = Esperadas;
    // Takes out the two card lines, the only ones read from the renamed table.
    esperadas.remove(2, 2);
    QSqlError falha;
    const QStringList obtidas = texto(Avisos::verifica(Ligacao::geral(), QStringLiteral("2024-03-15"), &falha));
    QCOMPARE(obtidas, esperadas);
    // 42P01 is PostgreSQL's code for a table that does not exist: the caller gets the server's own
    // error and not just a shorter list.
    QCOMPARE(falha.nativeErrorCode(), QStringLiteral("42P01"));

    // The window shows the others and says that a group could not be read: a short list must
    // not pass for "nothing due".
    RecordingPrompter prompter;
    {
        // In a block of its own, so that the window is gone before the connections are tidied and
        // the table gets its name back.
        frmAvisos janela;
        janela.VerificaAvisos();
        QTRY_VERIFY(!janela.verificando());
        QCOMPARE(linhasDe(janela.lvwAvisos()), esperadas);
        QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
        QCOMPARE(prompter.calls.first().titulo, janela.windowTitle() + QStringLiteral(" -> VerificaAvisos"));
    }
    // The error row's own connection, which the other cases do not expect.
    PesquisaTabelas::partilhado().FechaLigacaoErros();
    // init() deletes from movcartoes by name before the next case, so the old name has to be back
    // by then.
    m_bd->exec(QStringLiteral("ALTER TABLE movcartoes_fora RENAME TO movcartoes"));
}

void TstAvisos::verificarDuasVezesDaAMesmaLista()
{
    RecordingPrompter prompter;
    frmAvisos janela;
    // A line put there by hand before the check; it must be gone afterwards, which shows that a
    // check replaces the list and does not add to it.
    janela.LancaLista(QStringLiteral("antes"), QStringLiteral("da verificação"));
    auto *verificar = janela.findChild<QAbstractButton *>(QStringLiteral("cmdRefresh"));
    QVERIFY(verificar);
    verificar->click();
    QTRY_VERIFY(!janela.verificando());
    QCOMPARE(linhasDe(janela.lvwAvisos()), Esperadas);
    // The second check finds a list already filled: appending would show each notice twice.
    verificar->click();
    QTRY_VERIFY(!janela.verificando());
    QCOMPARE(linhasDe(janela.lvwAvisos()), Esperadas);
    QVERIFY(prompter.calls.isEmpty());
    // The private connection is gone again.
    QCOMPARE(QSqlDatabase::connectionNames().size(), 1);
}

// Takes both amounts as the wider type, which can hold what an amount of the program cannot, and
// expects a notice naming the side that does not fit.
void TstAvisos::avisosDeValoresForaDoLimite_data()
{
    QTest::addColumn<QString>("executado");
    QTest::addColumn<QString>("orcamento");
    QTest::addColumn<QString>("esperado"); // "" for none
    const QString centro = QStringLiteral("Orçamento Mensal FORA DO LIMITE|C.Custo: 002-Vendas       (");
    // The largest and the smallest amount of the program: a 64-bit integer counting
    // ten-thousandths. Both ends still fit, so there is nothing to tell.
    QTest::newRow("ambos cabem") << "922337203685477.5807" << "-922337203685477.5808" << "";
    QTest::newRow("gasto") << "1800000000000000" << "1000"
                           << centro + "o gasto de Março de 2024 excede o maior valor do programa)";
    // Just under 10^15, while the limit is a little over 9.22 x 10^14; here the budget is the side
    // that does not fit.
    QTest::newRow("orçamento") << "10" << "999999999999999.9999"
                               << centro + "o orçamento de Março de 2024 excede o maior valor do programa)";
    // The spending is beyond the limit on the negative side, so the check has to look at both
    // ends. With both sides out the sentence goes to the plural.
    QTest::newRow("ambos") << "-1800000000000000" << "999999999999999.9999"
                           << centro + "o orçamento e o gasto de Março de 2024 excedem o maior valor do programa)";
}

void TstAvisos::avisosDeValoresForaDoLimite()
{
    QFETCH(QString, executado);
    QFETCH(QString, orcamento);
    QFETCH(QString, esperado);
    const auto r = Avisos::avisoForaDaMoeda(QStringLiteral("002"), QStringLiteral("Vendas"),
                                            QStringLiteral("Março de 2024"), QuantiaLarga::deTextoExacto(executado),
                                            QuantiaLarga::deTextoExacto(orcamento));
    QCOMPARE(r ? r->descricao + u'|' + r->aviso : QString(), esperado);
}

void TstAvisos::mesesAlemDoLimiteSaoDitos()
{
    // Months written before the bound of the budget's sums (the trigger off, as an older program
    // or a restore from files left them). 008: February and March each hold two centre rows of
    // 9 x 10^14, beyond the program's amounts; the year's sum beyond them too. 009: months of
    // 9 x 10^33, March's over a budget of 0.0001, whose percentage no numeric(38,4) holds, and
    // whose year's sum none reads.
    m_bd->exec(QStringLiteral("SET session_replication_role = replica"));
    m_bd->exec(QStringLiteral(
        "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) VALUES "
        "('Y', '008', '2024', '02', 900000000000000), ('Y', '008', '2024', '02', 900000000000000), "
        "('Y', '008', '2024', '03', 900000000000000), ('Y', '008', '2024', '03', 900000000000000)"));
    // With the triggers off nothing sums the trip rows, so the executed amounts are written by
    // hand: for 008 the 2 x 9 x 10^14 = 1.8 x 10^15 that its rows add up to.
    m_bd->exec(QStringLiteral(
        "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado, alertpercentmensal, "
        "alertpercentanual) VALUES ('008', '2024', '02', 1000, 1800000000000000, 80, 50), "
        "('008', '2024', '03', 1000, 1800000000000000, 80, 50), "
        "('009', '2024', '02', 1000, 9000000000000000000000000000000000, 0, 10), "
        "('009', '2024', '03', 0.0001, 9000000000000000000000000000000000, 80, 10)"));
    // Back to normal before anything else is written: the setting belongs to the connection, and
    // init() counts on the budget trigger for the executed amounts of the cases that follow.
    m_bd->exec(QStringLiteral("RESET session_replication_role"));
    m_bd->exec(QStringLiteral("INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('008', 'Viagens')"));

    const QString viagens = QStringLiteral("C.Custo: 008-Viagens       (");
    const QString semNome = QStringLiteral("C.Custo: 009-       (");
    // 008 gets two monthly lines, for its percentage still fits (100 x 1.8 x 10^15 / 1000 = 1.8 x
    // 10^14) while the spending itself does not; the year gives the same figure from 3.6 x 10^15
    // over 2000. For 009, numeric(38,4) leaves 34 digits before the point, and the year's 1.8 x
    // 10^34 needs 35. The new monthly lines go in at 7, ahead of the yearly ones.
    const QStringList esperadas =
        Esperadas.mid(0, 7)
        + QStringList{QStringLiteral("Orçamento Mensal EXCEDIDO|") + viagens + "está nos 180.000.000.000.000,0 %)",
                      QStringLiteral("Orçamento Mensal FORA DO LIMITE|") + viagens +
                          "o gasto de Março de 2024 excede o maior valor do programa)",
                      QStringLiteral("Orçamento Mensal ILEGÍVEL|") + semNome +
                          "os valores de Março de 2024 não puderam ser lidos)"}
        + Esperadas.mid(7)
        + QStringList{QStringLiteral("Orçamento Anual EXCEDIDO|") + viagens + "está nos 180.000.000.000.000,0 %)",
                      QStringLiteral("Orçamento Anual ILEGÍVEL|") + semNome + "os valores de 2024 não puderam ser lidos)"};
    QSqlError falha;
    QCOMPARE(texto(Avisos::verifica(Ligacao::geral(), QStringLiteral("2024-03-15"), &falha)), esperadas);
    // An amount that cannot be read becomes a line of the list; the error is kept for a group
    // whose read failed, so it must stay empty here.
    QVERIFY(!falha.isValid());

    // The window lists them as any other notice, and has nothing to tell besides.
    RecordingPrompter prompter;
    frmAvisos janela;
    janela.VerificaAvisos();
    QTRY_VERIFY(!janela.verificando());
    QCOMPARE(linhasDe(janela.lvwAvisos()), esperadas);
    QVERIFY(prompter.calls.isEmpty());
}

void TstAvisos::ligacaoQueFalhaMostraASuaMensagem()
{
    RecordingPrompter prompter;
    EstadoLogin &l = EstadoLogin::actual();
    const QString servidor = l.ServidorActual;
    l.ServidorActual = QStringLiteral("/nao/existe:1");
    frmAvisos janela;
    // An old line that must not outlast the failed check: left in the list, it would pass for a
    // current notice.
    janela.LancaLista(QStringLiteral("antiga"), QString());
    janela.VerificaAvisos();
    // Put back straight after the call, before the outcome is awaited. The case therefore counts
    // on the check taking the server's name during the call, and later cases get the real server
    // even if a comparison below fails.
    l.ServidorActual = servidor;
    QTRY_VERIFY(!janela.verificando());
    QCOMPARE(janela.lvwAvisos()->linhas(), 0);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertError")});
    QCOMPARE(janela.contador().valor(), 0);
    QVERIFY(!janela.verificando());
}

void TstAvisos::janelaPrincipalMinimizadaReposta()
{
    // A plain widget registered under the object name WMenu takes the part of the main window.
    QWidget principal;
    principal.setObjectName(QStringLiteral("WMenu"));
    RegistoForms::registar(&principal);
    principal.showMinimized();
    QVERIFY(principal.isMinimized());

    frmAvisos janela;
    // In 2020 none of the rows is due: a check that finds nothing must leave the minimized window
    // as it is. Only the second check, back on 15-03-2024, may restore it.
    m_relogio->set(QDateTime(QDate(2020, 1, 1), QTime(9, 0), Qt::UTC)); // nothing due yet
    janela.VerificaAvisos();
    QTRY_VERIFY(!janela.verificando());
    QCOMPARE(janela.lvwAvisos()->linhas(), 0);
    QVERIFY(principal.isMinimized());

    m_relogio->set(QDateTime(QDate(2024, 3, 15), QTime(9, 0), Qt::UTC));
    janela.VerificaAvisos();
    QTRY_VERIFY(!janela.verificando());
    QCOMPARE(janela.lvwAvisos()->linhas(), Esperadas.size());
    QVERIFY(!principal.isMinimized());
}

namespace {

// Another workstation's transaction holding the cards table: the check's reads wait for it.
class CartoesPresos {
public:
    // Opens a connection of its own, since a lock does not hold back the session that took it.
    // ACCESS EXCLUSIVE is the one mode that stops plain reads too, and it lasts until the
    // transaction ends in solta().
    explicit CartoesPresos(const QString &bd)
        : m_db(TestCluster::get().superuserConnection(QStringLiteral("presos"), bd))
    {
        QVERIFY(m_db.open());
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        QVERIFY(q.exec(QStringLiteral("LOCK TABLE movcartoes IN ACCESS EXCLUSIVE MODE")));
    }
    ~CartoesPresos() { solta(); }
    // May be called twice: a case calls it when the reads should go on, and the destructor calls
    // it again, so that a case which stops early does not leave the table locked for the others.
    void solta()
    {
        if (!m_db.isOpen())
            return;
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        m_db.close();
        // Qt wants no QSqlDatabase handle left on a connection when it is removed, so the member
        // is emptied first.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("presos"));
    }

private:
    QSqlDatabase m_db;
};

} // namespace

void TstAvisos::verificacaoNaoPrendeAInterface()
{
    RecordingPrompter prompter;
    CartoesPresos presos(m_bd->name());
    frmAvisos janela;
    // Counts the finished checks: two calls are made below, and a single signal shows that the
    // second was dropped and not queued.
    QSignalSpy terminou(&janela, &frmAvisos::verificacaoTerminada);
    QElapsedTimer relogio;
    relogio.start();
    janela.VerificaAvisos();
    // Back while the reads still wait on the locks; the bound only catches a hang.
    QVERIFY2(relogio.elapsed() < 10000, qPrintable(QString::number(relogio.elapsed())));
    QVERIFY(janela.verificando());
    // The event loop runs on while the reads wait; another press is ignored.
    QTest::qWait(300);
    QVERIFY(janela.verificando());
    QCOMPARE(janela.lvwAvisos()->linhas(), 0);
    janela.VerificaAvisos();
    presos.solta();
    QTRY_VERIFY(!janela.verificando());
    QCOMPARE(linhasDe(janela.lvwAvisos()), Esperadas);
    QCOMPARE(terminou.size(), 1);
    QVERIFY(prompter.calls.isEmpty());
}

void TstAvisos::janelaFechadaDuranteAVerificacao()
{
    CartoesPresos presos(m_bd->name());
    {
        auto janela = std::make_unique<frmAvisos>();
        janela->VerificaAvisos();
        QTest::qWait(100);
        // Closing gives the check up at once, with the reads still held on the server; the window
        // is then destroyed at the end of the block, before they can answer.
        janela->close();
        QVERIFY(!janela->verificando());
    }
    presos.solta();
    // The reads end by themselves, their answer dropped, and their connection goes with them.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(20000));
    // Delivers whatever the worker thread queued for the main thread, so that an answer to the
    // destroyed window would show here and not in a later case.
    QCoreApplication::processEvents();
    QCOMPARE(QSqlDatabase::connectionNames(), QStringList{LigacaoGeral});
}

void TstAvisos::contadorNaoContaDuranteTransaccao_data()
{
    QTest::addColumn<QString>("ticks"); // "." counted, "t" in a transaction, "v" while a check runs
    QTest::addColumn<int>("checkNoTick"); // 1-based tick that asks for the check, 0 none
    QTest::newRow("ten quiet minutes") << ".........." << 10;
    QTest::newRow("nine") << "........." << 0;
    // Three ticks count, three fall in the transaction, and seven more bring the count to ten: 3 +
    // 3 + 7 = 13. The closing 0 only ends the loop and is not a tick.
    QTest::newRow("three in a transaction") << "...ttt.......0" << 13;
    // The tick during a running check does not count, so the tenth counted one is the eleventh.
    QTest::newRow("while a check runs") << "v.........." << 11;
}

void TstAvisos::contadorNaoContaDuranteTransaccao()
{
    QFETCH(QString, ticks);
    QFETCH(int, checkNoTick);
    ContadorAvisos c;
    int primeiro = 0;
    // Keeps the number of the first tick that asks for a check, counted from 1; later ones do not
    // overwrite it.
    for (int i = 0; i < ticks.size() && ticks[i] != u'0'; ++i)
        if (c.tick(ticks[i] == u't', ticks[i] == u'v') && !primeiro)
            primeiro = i + 1;
    QCOMPARE(primeiro, checkNoTick);
}

void TstAvisos::tickDaJanelaVerificaAoDecimoContado()
{
    RecordingPrompter prompter;
    frmAvisos janela;
    // Twelve ticks with 4 to 6 inside a transaction leave nine counted, one short of a check, so
    // the list stays empty throughout.
    for (int i = 1; i <= 12; ++i) {
        TransaccaoAberta = i >= 4 && i <= 6;
        janela.tick();
        QCOMPARE(janela.lvwAvisos()->linhas(), 0);
    }
    TransaccaoAberta = false;
    QCOMPARE(janela.contador().valor(), 9);
    // The tenth counted tick starts the check by itself, and the count goes back to 0.
    janela.tick();
    QTRY_VERIFY(!janela.verificando());
    QCOMPARE(linhasDe(janela.lvwAvisos()), Esperadas);
    QCOMPARE(janela.contador().valor(), 0);

    // A check by the button starts the count again.
    for (int i = 0; i < 5; ++i)
        janela.tick();
    janela.findChild<QAbstractButton *>(QStringLiteral("cmdRefresh"))->click();
    QTRY_VERIFY(!janela.verificando());
    QCOMPARE(janela.contador().valor(), 0);
}

void TstAvisos::cargaNaoVerificaEArrancaOTimer()
{
    frmAvisos janela;
    QVERIFY(!janela.tmrTimer().isActive());
    {
        // While this object lives the load must not start the timer; once the block is left, the
        // same call does.
        const ModoInventario inventario;
        janela.Carrega();
        QVERIFY(!janela.tmrTimer().isActive());
    }
    janela.Carrega();
    QVERIFY(janela.tmrTimer().isActive());
    QCOMPARE(janela.tmrTimer().interval(), 60000);
    // Loading only prepares the window: no check has run, although the rows of init() are due.
    QCOMPARE(janela.lvwAvisos()->linhas(), 0);
    QCOMPARE(janela.windowTitle(), QStringLiteral("Controlo de Avisos"));
    QCOMPARE(janela.lvwAvisos()->modelo()->coluna(0).texto, QStringLiteral("Opção"));
    QCOMPARE(janela.lvwAvisos()->modelo()->coluna(1).texto, QStringLiteral("Processo"));
    // Widths are kept in whole pixels.
    QVERIFY(qAbs(janela.lvwAvisos()->larguraTwips(0) - 3000) < 15);
    QVERIFY(qAbs(janela.lvwAvisos()->larguraTwips(1) - 7600) < 15);
}

ZELVANI_TEST_MAIN(TstAvisos)
#include "tst_avisos.moc"
