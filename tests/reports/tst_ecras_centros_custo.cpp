// The three cost-centre report screens offscreen with the recording prompter: registration,
// the load's defaults (tick list, categories, year and months) and tab order, the pre-steps of
// the print (no category, no year), a print of each through its filters, and the budgets' print
// of months beyond the program's amounts.
#include "apoio_listagens.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include "app/registo_ecras.h"
#include "controls/edatas.h"
#include "controls/selopta.h"
#include "reports/ecras_reports.h"
#include "reports/frm_imp_cc_custos_deslocacoes.h"
#include "reports/frm_imp_cc_viagens.h"
#include "reports/frm_imp_orcamentos.h"
#include "reports/lista_centros_custo.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <algorithm>

namespace {

// Finds a child by object name and by type, at any depth below the form. A miss ends the whole run
// through qFatal, so callers use the result without a null check; QVERIFY would not do here, since
// on failure it returns without a value and this function must return a pointer.
template <typename T = QWidget>
T *campo(const QWidget &f, const char *nome)
{
    T *w = f.findChild<T *>(QLatin1String(nome));
    if (!w)
        qFatal("no %s", nome);
    return w;
}

// Builds a screen without loading it: the caller still has to call Carrega(). Any name other than
// the first two gives the budgets screen, so a data row for a new screen needs its own branch
// here.
std::unique_ptr<EcraListagem> ecra(const QString &form)
{
    if (form == u"frmImpCC_Viagens")
        return std::make_unique<frmImpCC_Viagens>();
    if (form == u"frmImpCC_CustosDeslocacoes")
        return std::make_unique<frmImpCC_CustosDeslocacoes>();
    return std::make_unique<frmImpOrcamentos>();
}

// The named controls in focus order from the first one.
QStringList ordemTab(const QWidget &f, const QStringList &nomes)
{
    // Walks the focus chain from the first name and keeps the listed names in the order they are
    // met, passing over widgets that are not listed. The chain is a ring, so the walk ends once
    // all names are found or after 300 steps; a name that is never met leaves the result shorter,
    // and the caller's comparison fails.
    QStringList ordem;
    QWidget *w = campo(f, nomes.first().toUtf8().constData());
    for (int i = 0; i < 300 && ordem.size() < nomes.size(); ++i, w = w->nextInFocusChain())
        if (nomes.contains(w->objectName()) && !ordem.contains(w->objectName()))
            ordem << w->objectName();
    return ordem;
}

} // namespace

// Each test gets its own database, prompter and regional settings from init(), so a test may drop
// a table or delete rows without affecting the next. Q_OBJECT in a .cpp file is why the .moc file
// is included at the end.
class TstEcrasCentrosCusto : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each data row as well as around each plain test,
    // and cleanup() also runs after a failed check.
    void init();
    void cleanup();
    void registo();
    void carga_data();
    void carga();
    void anoEMeses_data();
    void anoEMeses();
    void semCategorias();
    void custosViagens();
    void semAno_data();
    void semAno();
    void custosDeslocacoes();
    void orcamentos();
    void orcamentosAlemDaMoeda();

private:
    // Created in init() and released in cleanup() in the opposite order, the database last.
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RecordingPrompter> m_prompter;
    std::unique_ptr<RegionaisGuard> m_regionais;
};

void TstEcrasCentrosCusto::init()
{
    m_bd = apoio_listagens::baseDados(QStringLiteral("ecrascc"));
    // The expected figures below come from these rows. V1 costs 300 + 40 = 340, shared 50/50 as
    // 170 for C01 and 170 for C02; V2 costs 150 + 10 = 160, all of it C01's. Budgets exist for
    // 2025 only: C01 has 500 in February and 500 in March, C02 has 100 in February.
    for (const char *sql : {
             "INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('C01', 'Vendas'), ('C02', 'Fábrica')",
             "INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Rui Sá'), ('00002', 'Eva Lobo')",
             "INSERT INTO movviagens (idprocesso, data, diasviagem, passageiro, custo_aviao, custo_outros) VALUES "
             "('V1', '2024-03-10', 3, '00001', 300, 40), ('V2', '2025-02-02', 2, '00002', 150, 10)",
             "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor) VALUES "
             "('V1', 'C01', '2024', '03', 50, 170), ('V1', 'C02', '2024', '03', 50, 170), "
             "('V2', 'C01', '2025', '02', 100, 160)",
             "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) VALUES "
             "('C01', '2025', '02', 500), ('C01', '2025', '03', 500), ('C02', '2025', '02', 100)"})
        m_bd->exec(QString::fromUtf8(sql));
    m_prompter = std::make_unique<RecordingPrompter>();
    m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno());
}

void TstEcrasCentrosCusto::cleanup()
{
    m_regionais.reset();
    m_prompter.reset();
    m_bd.reset();
}

void TstEcrasCentrosCusto::registo()
{
    // Starts from the program's own registry and adds the report screens to it, so problemas()
    // being empty covers the two together.
    RegistoEcras registo(ecrasDoPrograma());
    RegistaEcrasReports(registo);
    QCOMPARE(registo.problemas(), QStringList());
    for (const char16_t *form : {u"frmImpCC_Viagens", u"frmImpCC_CustosDeslocacoes", u"frmImpOrcamentos"}) {
        const EntradaEcra *e = registo.entrada(form);
        QVERIFY(e && e->temFabrica());
        // Inventory mode builds without reading: the tick list stays empty.
        ModoInventario inventario;
        std::unique_ptr<QWidget> w = e->constroi();
        e->carrega(w.get());
        QCOMPARE(w->objectName(), QString::fromUtf16(form));
        // The database holds two centres at this point, so zero rows shows that the load did not
        // query them.
        QCOMPARE(campo<ListaCentrosCusto>(*w, "lvwCCusto")->linhas(), 0);
    }
}

void TstEcrasCentrosCusto::carga_data()
{
    // The column names must match the QFETCH names in carga(). The order column serves twice
    // there: for the focus chain and as the list of controls whose Tag is checked.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QStringList>("ordem");
    QTest::newRow("custos de viagens")
        << "frmImpCC_Viagens" << "Relação de Custos de Viagens por Centro de Custo"
        << QStringList{"txtPassageiro", "txtMotivoViagem", "txtEstadoBilhete", "edatDataInicial", "edatDataFinal",
                       "chkCusto_Aviao", "chkCusto_Hotel", "chkCusto_Viatura", "chkCusto_Alimentacao",
                       "chkCusto_Transportes", "chkCusto_Seguros", "chkCusto_Outros", "lvwCCusto", "cmdImprimir",
                       "cmdFechar", "cmdPassageiro", "cmdMotivoViagem", "cmdEstadoBilhete"};
    QTest::newRow("custos com deslocações")
        << "frmImpCC_CustosDeslocacoes" << "Custos com Deslocações por Centro de Custo"
        << QStringList{"txtPassageiro", "txtMotivoViagem", "txtEstadoBilhete", "eselAno", "eselMesInicial",
                       "eselMesFinal", "lvwCCusto", "cmdImprimir", "cmdFechar", "cmdEstadoBilhete", "cmdMotivoViagem",
                       "cmdPassageiro"};
    QTest::newRow("orçamentos") << "frmImpOrcamentos" << "Relação de Orçamentos"
                                << QStringList{"eselAno", "eselMesInicial", "eselMesFinal", "lvwCCusto", "cmdImprimir",
                                               "cmdFechar"};
}

void TstEcrasCentrosCusto::carga()
{
    QFETCH(QString, form);
    QFETCH(QString, titulo);
    QFETCH(QStringList, ordem);
    auto f = ecra(form);
    f->Carrega();
    QCOMPARE(f->objectName(), form);
    QCOMPARE(f->windowTitle(), titulo);
    QCOMPARE(f->pos(), QPoint(0, 0));
    auto *lista = campo<ListaCentrosCusto>(*f, "lvwCCusto");
    QCOMPARE(lista->linhas(), 2);
    // Both centres of init() start ticked, so a print with nothing changed covers every centre.
    QVERIFY(lista->modelo()->marcada(0) && lista->modelo()->marcada(1));
    QCOMPARE(ordemTab(*f, ordem), ordem);
    // Fields, the list and the print and close buttons carry Tag "1"; the other cmd buttons, such
    // as cmdPassageiro, carry none.
    for (const QString &n : ordem)
        QCOMPARE(campo(*f, n.toUtf8().constData())->property("Tag").toString(),
                 n.startsWith(u"cmd") && n != u"cmdImprimir" && n != u"cmdFechar" ? QString() : QStringLiteral("1"));
    // The budgets screen has no passenger or ticket state fields, so this check applies to the
    // other two only.
    if (f->findChild<QLineEdit *>(QStringLiteral("txtPassageiro")))
        QCOMPARE(campo<QLabel>(*f, "lblEstadoBilhete")->text(), QStringLiteral("Todos"));
    for (QCheckBox *c : f->findChildren<QCheckBox *>())
        QVERIFY2(c->isChecked(), qPrintable(c->objectName()));
    QVERIFY(m_prompter->operations().isEmpty());
}

void TstEcrasCentrosCusto::anoEMeses_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QDate>("hoje");
    QTest::addColumn<QString>("ano");
    QTest::addColumn<QString>("mes");
    QTest::newRow("deslocações, ano listado") << "frmImpCC_CustosDeslocacoes" << QDate(2025, 2, 9) << "2025" << "02";
    QTest::newRow("orçamentos, ano listado") << "frmImpOrcamentos" << QDate(2025, 11, 30) << "2025" << "11";
    // A year without trips' centre rows is not offered: the earliest one is.
    QTest::newRow("orçamentos, ano por listar") << "frmImpOrcamentos" << QDate(2026, 1, 5) << "2024" << "01";
}

void TstEcrasCentrosCusto::anoEMeses()
{
    QFETCH(QString, form);
    QFETCH(QDate, hoje);
    QFETCH(QString, ano);
    QFETCH(QString, mes);
    // The clock has to be fixed before Carrega(), which picks the default year and months from the
    // current date.
    FixedClock relogio(hoje);
    auto f = ecra(form);
    f->Carrega();
    // The years are those found in the trips' centre rows, 2024 and 2025. The default month
    // follows the clock even when the year cannot: on 05-01-2026 the screen opens with 2024 and
    // month 01.
    QCOMPARE(campo<SelOpta>(*f, "eselAno")->lista(), QStringLiteral("2024:2024;2025:2025;"));
    QCOMPARE(campo<SelOpta>(*f, "eselAno")->chave(), ano);
    QCOMPARE(campo<SelOpta>(*f, "eselMesInicial")->chave(), mes);
    QCOMPARE(campo<SelOpta>(*f, "eselMesFinal")->chave(), mes);
    QCOMPARE(campo<SelOpta>(*f, "eselMesFinal")->lista(),
             QStringLiteral("01:Janeiro;02:Fevereiro;03:Março;04:Abril;05:Maio;06:Junho;07:Julho;08:Agosto;"
                            "09:Setembro;10:Outubro;11:Novembro;12:Dezembro;"));
}

void TstEcrasCentrosCusto::semCategorias()
{
    frmImpCC_Viagens f;
    f.Carrega();
    for (QCheckBox *c : f.findChildren<QCheckBox *>())
        c->setChecked(false);
    apoio_listagens::Corrida c;
    f.setSaida(c.saida());
    // Nothing to print: the table is not even read.
    m_bd->exec(QStringLiteral("DROP TABLE movviagens_ccustos CASCADE"));
    f.cmdImprimir_Click();
    QCOMPARE(m_prompter->operations(), QStringList{"alertInfo"});
    QCOMPARE(m_prompter->calls.first().titulo, QStringLiteral("Relação de Custos de Viagens por Centro de Custo"));
    QCOMPARE(m_prompter->calls.first().mensagem, QStringLiteral("Não definiu qualquer custo para imprimir!"));
    QCOMPARE(c.escolhas, 0);
}

void TstEcrasCentrosCusto::custosViagens()
{
    frmImpCC_Viagens f;
    f.Carrega();
    // Five of the seven categories are cleared, which leaves Avião and Outros as the only cost
    // columns next to the total.
    campo<QCheckBox>(f, "chkCusto_Hotel")->setChecked(false);
    campo<QCheckBox>(f, "chkCusto_Viatura")->setChecked(false);
    campo<QCheckBox>(f, "chkCusto_Alimentacao")->setChecked(false);
    campo<QCheckBox>(f, "chkCusto_Transportes")->setChecked(false);
    campo<QCheckBox>(f, "chkCusto_Seguros")->setChecked(false);
    campo<Edatas>(f, "edatDataInicial")->setConteudo(QStringLiteral("01-03-2024"));
    // Row 1 is C02, Fábrica, whose half of V1 must then stay out of the figures.
    campo<ListaCentrosCusto>(f, "lvwCCusto")->modelo()->setMarcada(1, false);
    apoio_listagens::Corrida c;
    f.setSaida(c.saida());
    f.cmdImprimir_Click();
    QCOMPARE(f.ultimoFim(), FimListagem::Mostrada);
    // C01 takes 50% of V1 and all of V2: Avião 150 + 150 = 300, Outros 20 + 10 = 30, total 330.
    // The exact slice also fixes the drawing order of the headings and the first cells; the
    // remaining amounts are looked up anywhere in the print.
    QCOMPARE(c.desenhado.mid(1, 8),
             (QStringList{"1|14|9|Relação de Custos de Viagens por Centro de Custo a partir de 01-03-2024*",
                          "1|30|10|Centro de Custo*", "1|30|160|>Avião*", "1|30|175|>Outros*", "1|30|190|>Total*",
                          "1|35|10|C01", "1|35|22|Vendas", "1|35|175|>30,00"}));
    QVERIFY(c.desenhado.contains(QStringLiteral("1|35|160|>300,00")));
    QVERIFY(c.desenhado.contains(QStringLiteral("1|39|190|>330,00*")));
    QVERIFY(c.desenhado.filter(QStringLiteral("Fábrica")).isEmpty());
    QVERIFY(m_prompter->operations().isEmpty());
}

void TstEcrasCentrosCusto::semAno_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("deslocações") << "frmImpCC_CustosDeslocacoes";
    QTest::newRow("orçamentos") << "frmImpOrcamentos";
}

void TstEcrasCentrosCusto::semAno()
{
    // No trip has a centre row: no year to choose, and the print only moves the focus there.
    QFETCH(QString, form);
    // Deleted before Carrega(), because the list of years is filled during the load.
    m_bd->exec(QStringLiteral("DELETE FROM movviagens_ccustos"));
    auto f = ecra(form);
    f->Carrega();
    // A widget reports focus only inside the active window, hence the show and the activation.
    // Focus is then put on the print button, since eselAno comes first in the tab order and might
    // already hold it before the click.
    f->show();
    QApplication::setActiveWindow(f.get());
    campo(*f, "cmdImprimir")->setFocus();
    apoio_listagens::Corrida c;
    f->setSaida(c.saida());
    f->cmdImprimir_Click();
    QVERIFY(campo(*f, "eselAno")->hasFocus());
    QVERIFY(m_prompter->operations().isEmpty());
    QCOMPARE(c.escolhas, 0);
}

void TstEcrasCentrosCusto::custosDeslocacoes()
{
    FixedClock relogio(QDate(2025, 2, 9));
    frmImpCC_CustosDeslocacoes f;
    f.Carrega();
    // The load sets both months to February from the clock; moving only the last one gives the
    // range February to March.
    campo<SelOpta>(f, "eselMesFinal")->setChave(QStringLiteral("03"));
    apoio_listagens::Corrida c;
    f.setSaida(c.saida());
    f.cmdImprimir_Click();
    QCOMPARE(f.ultimoFim(), FimListagem::Mostrada);
    QCOMPARE(c.desenhado.mid(2, 2),
             (QStringList{"1|20|10|Ano: 2025", "1|23|10|Mês Inicial: Fevereiro   Mês Final: Março"}));
    // C01's budget for February and March, against Eva Lobo's trip of February.
    for (const char *i : {"1|35|10|C01*", "1|39|20|Eva Lobo", "1|39|90|02-02-2025", "1|39|135|>150,00",
                          "1|39|240|>160,00", "1|43|255|>1.000,00*", "1|43|270|>840,00*", "1|48|120|>Totais*"})
        QVERIFY2(c.desenhado.contains(QString::fromUtf8(i)), i);

    // The first month after the last: nothing lies between them.
    campo<SelOpta>(f, "eselMesInicial")->setChave(QStringLiteral("04"));
    f.cmdImprimir_Click();
    QCOMPARE(f.ultimoFim(), FimListagem::SemRegistos);
    // One alert over both prints: the first raised none and the second told that there was nothing
    // to show.
    QCOMPARE(m_prompter->operations(), QStringList{"alertInfo"});
}

void TstEcrasCentrosCusto::orcamentos()
{
    FixedClock relogio(QDate(2025, 2, 9));
    frmImpOrcamentos f;
    f.Carrega();
    campo<SelOpta>(f, "eselMesFinal")->setChave(QStringLiteral("03"));
    campo<ListaCentrosCusto>(f, "lvwCCusto")->modelo()->setMarcada(1, false);
    apoio_listagens::Corrida c;
    f.setSaida(c.saida());
    f.cmdImprimir_Click();
    QCOMPARE(f.ultimoFim(), FimListagem::Mostrada);
    // February spends 160 of 500, which is 32%. March has a budget and no trips, and is still
    // printed with 0,00. The totals are 1000 budgeted and 1000 - 160 = 840 left.
    for (const char *i : {"1|30|100|Mês*", "1|35|10|C01*", "1|35|100|Fevereiro", "1|35|150|>160,00",
                          "1|35|170|>32,00 %", "1|39|100|Março", "1|39|150|>0,00", "1|43|130|>1.000,00*",
                          "1|48|100|Totais*", "1|48|190|>840,00*"})
        QVERIFY2(c.desenhado.contains(QString::fromUtf8(i)), i);
    QVERIFY(c.desenhado.filter(QStringLiteral("C02")).isEmpty());

    // No centre ticked: nothing to print.
    campo<ListaCentrosCusto>(f, "lvwCCusto")->modelo()->setMarcada(0, false);
    f.cmdImprimir_Click();
    QCOMPARE(f.ultimoFim(), FimListagem::SemRegistos);
    QCOMPARE(m_prompter->operations(), QStringList{"alertInfo"});
}

void TstEcrasCentrosCusto::orcamentosAlemDaMoeda()
{
    // Two months of C01 each summed from two centre rows of 9 x 10^14, as a database written
    // before the bound of the budget's sums holds them: the print is shown with each month told
    // and the totals exact, and nothing reaches the prompter.
    m_bd->exec(QStringLiteral("SET session_replication_role = replica"));
    m_bd->exec(QStringLiteral("UPDATE movcentrocustosorc SET executado = 1800000000000000 "
                              "WHERE centrocusto = 'C01' AND ano = '2025'"));
    m_bd->exec(QStringLiteral("RESET session_replication_role"));
    FixedClock relogio(QDate(2025, 2, 9));
    frmImpOrcamentos f;
    f.Carrega();
    campo<SelOpta>(f, "eselMesFinal")->setChave(QStringLiteral("03"));
    apoio_listagens::Corrida c;
    f.setSaida(c.saida());
    f.cmdImprimir_Click();
    QCOMPARE(f.ultimoFim(), FimListagem::Mostrada);
    QVERIFY2(m_prompter->operations().isEmpty(), qPrintable(m_prompter->operations().join(u',')));
    // Matches on the end of a drawn item, from the column onwards, so the page and the height on
    // it may vary with the length of the messages.
    const auto tem = [&c](const QString &fim) {
        return std::any_of(c.desenhado.cbegin(), c.desenhado.cend(), [&fim](const QString &i) { return i.endsWith(fim); });
    };
    for (const char *mes : {"Fevereiro", "Março"}) {
        const QString frase = QStringLiteral("|22|O gasto de %1 de 2025 do centro de custo C01, "
                                             "1.800.000.000.000.000,00, excede o maior valor do programa.")
                                  .arg(QString::fromUtf8(mes));
        QVERIFY2(tem(frase), qPrintable(frase));
    }
    // Both centres stay ticked, so the budget is 500 + 500 + 100 = 1100. Spending is 2 x 1.8 x
    // 10^15 = 3.6 x 10^15, the percentage is that over 1100 times 100, and the balance is 1100
    // minus it, exact to the last unit.
    for (const char *total : {"|100|Totais*", "|130|>1.100,00*", "|150|>3.600.000.000.000.000,00*",
                              "|170|>327.272.727.272.727,27 %*", "|190|>-3.599.999.999.998.900,00*"})
        QVERIFY2(tem(QString::fromUtf8(total)), total);
}

ZELVANI_TEST_MAIN(TstEcrasCentrosCusto)
#include "tst_ecras_centros_custo.moc"
