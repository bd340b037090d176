// The screens of the insurance listing, the card journal and the cards per cost centre,
// offscreen with the recording prompter: registration, load defaults and tab order, and prints
// that read their fields (codes, dates, option lists, the order code, the ticked centres).
#include "apoio_listagens.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include "app/registo_ecras.h"
#include "controls/edatas.h"
#include "controls/selopta.h"
#include "reports/ecras_reports.h"
#include "reports/frm_imp_cc_cartoes.h"
#include "reports/frm_imp_diario_cartoes.h"
#include "reports/frm_imp_seguros.h"
#include "reports/lista_centros_custo.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Looks through the whole child tree of the form for a control of type T with that object name. A
// missing control stops the program through qFatal, naming it, so callers use the result without a
// null check. With no template argument the type is QLineEdit.
template <typename T = QLineEdit>
T *campo(const QWidget &f, const char *nome)
{
    T *w = f.findChild<T *>(QLatin1String(nome));
    if (!w)
        qFatal("no %s", nome);
    return w;
}

// Walks the focus chain from the first expected control and notes each expected name the first
// time it is met. Other widgets in the chain are passed over. The chain is a ring, so the walk
// stops at 400 steps; an expected control that is out of it leaves the result shorter than the
// list and the caller's comparison fails.
QStringList ordemTab(const QWidget &f, const QStringList &esperada)
{
    QStringList ordem;
    // The list must not be empty, since first() needs an element. If the form lacks this control
    // the loop does not run and the order comes back empty.
    QWidget *w = f.findChild<QWidget *>(esperada.first());
    for (int i = 0; w && i < 400 && ordem.size() < esperada.size(); ++i, w = w->nextInFocusChain())
        if (esperada.contains(w->objectName()) && !ordem.contains(w->objectName()))
            ordem << w->objectName();
    return ordem;
}

// Any name other than the first two gives the cost centre form, so a new form in carga_data needs
// its own branch here. The objectName check in carga shows a wrong pairing.
std::unique_ptr<EcraListagem> ecra(const QString &form)
{
    if (form == u"frmImpSeguros")
        return std::make_unique<frmImpSeguros>();
    if (form == u"frmImpDiarioCartoes")
        return std::make_unique<frmImpDiarioCartoes>();
    return std::make_unique<frmImpCC_Cartoes>();
}

} // namespace

// QtTest runs init and cleanup around every data row, so each row starts from the same seeded
// tables and an empty prompter record.
class TstEcrasSegurosCartoes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void registo();
    void carga_data();
    void carga();
    void seguros_data();
    void seguros();
    void cartoes_data();
    void cartoes();
    void centros_data();
    void centros();

private:
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RecordingPrompter> m_prompter;
    std::unique_ptr<RegionaisGuard> m_regionais;
};

// Seeds the tables on which the expected rows and totals of the data functions rest; changing a
// value here means recalculating them there.
void TstEcrasSegurosCartoes::init()
{
    m_bd = apoio_listagens::baseDados(QStringLiteral("ecrasseguros"));
    // Trips V1 to V3 are insured and V4 is not; V3 alone has insurer 00001. Cards K-1 and K-3
    // share the order code ENC-7 and are both invoiced, while K-1 and K-2 share centre 00001.
    // These overlaps make each filter leave out at least one row.
    for (const char *sql : {
             "INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Rui Sá'), ('00002', 'Eva Lobo')",
             "INSERT INTO movviagens (idprocesso, data, passageiro, seguradora, comseguro, diasviagem, custo_seguros) "
             "VALUES ('V1', '2015-03-04', '00002', '00002', 1, 3, 12.5), ('V2', '2015-03-20', '00001', '00002', 1, 6, "
             "25), ('V3', '2015-03-21', '00001', '00001', 1, 2, 5), ('V4', '2015-04-01', '00001', '00002', 0, 1, 9)",
             "INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('00001', 'Direcção'), ('00002', 'Vendas')",
             "INSERT INTO movcartoes (idprocesso, cartao, codigoencomenda, cartaovalor, datacarregamento, dataentrega, "
             "facturado, concluido, centrocusto) VALUES "
             "('1', 'K-1', 'ENC-7', 50, '2024-03-01', '2024-03-05', 1, 0, '00001'), "
             "('2', 'K-2', 'ENC-8', 25.5, '2024-03-10', '2024-03-12', 0, 1, '00001'), "
             "('3', 'K-3', 'ENC-7', 100, '2024-04-02', '2024-04-03', 1, 1, '00002')"})
        m_bd->exec(QString::fromUtf8(sql));
    m_prompter = std::make_unique<RecordingPrompter>();
    // The tests type and expect dates as day-month-year: the 2015-04-01 stored for V4 is matched
    // by the typed 01-04-2015.
    m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno());
}

// Releases in the reverse order of init. QtTest calls it after a failed test too, so nothing is
// carried into the next row.
void TstEcrasSegurosCartoes::cleanup()
{
    m_regionais.reset();
    m_prompter.reset();
    m_bd.reset();
}

// Checks that the registry can build each of the three forms from its name alone, and that the
// built form carries that same name.
void TstEcrasSegurosCartoes::registo()
{
    RegistoEcras registo(ecrasDoPrograma());
    RegistaEcrasReports(registo);
    QCOMPARE(registo.problemas(), QStringList());
    // Declared outside the loop, so it is in force for every build and load below.
    ModoInventario inventario;
    for (const char *form : {"frmImpSeguros", "frmImpDiarioCartoes", "frmImpCC_Cartoes"}) {
        const EntradaEcra *e = registo.entrada(QString::fromLatin1(form));
        // The null test comes first because entrada returns a pointer; the form name is given as
        // the message, so a failure tells which pass of the loop it was.
        QVERIFY2(e && e->temFabrica(), form);
        // Inventory mode builds without reading: the lists stay unloaded.
        std::unique_ptr<QWidget> w = e->constroi();
        e->carrega(w.get());
        QCOMPARE(w->objectName(), QString::fromLatin1(form));
        for (SelOpta *s : w->findChildren<SelOpta *>())
            QCOMPARE(s->lista(), QString());
    }
}

// Each row pairs a form with its title and its full expected tab order.
void TstEcrasSegurosCartoes::carga_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QStringList>("ordem");
    // The four lookup buttons come after Fechar, in the reverse order of their text fields:
    // insurer first, passenger last.
    QTest::newRow("seguros") << "frmImpSeguros" << "Relação de Seguros"
                             << QStringList{"txtPassageiro", "txtMotivoViagem", "txtEstadoBilhete", "txtSeguradora",
                                            "edatDataInicial", "edatDataFinal", "eselControloSeguros", "cmdImprimir",
                                            "cmdFechar", "cmdSeguradora", "cmdEstadoBilhete", "cmdMotivoViagem",
                                            "cmdPassageiro"};
    // The two card forms share these seven fields in this order; each row adds only what follows
    // them.
    const QStringList cartoes{"txtCodigoEncomenda", "eselFacturado", "eselConcluido", "edatDataInicial_Carrega",
                              "edatDataFinal_Carrega", "edatDataInicial_Entrega", "edatDataFinal_Entrega"};
    QTest::newRow("diário de cartões") << "frmImpDiarioCartoes" << "Diário de Cartões"
                                       << cartoes + QStringList{"cmdImprimir", "cmdFechar"};
    // The list of centres takes its tab stop between the last delivery date and Imprimir.
    QTest::newRow("cartões por centro") << "frmImpCC_Cartoes" << "Relação de Cartões por Centro de Custo"
                                        << cartoes + QStringList{"lvwCCusto", "cmdImprimir", "cmdFechar"};
}

// Checks the state a form has right after Carrega, first what all three share and then what is
// particular to each.
void TstEcrasSegurosCartoes::carga()
{
    QFETCH(QString, form);
    QFETCH(QString, titulo);
    QFETCH(QStringList, ordem);
    std::unique_ptr<EcraListagem> f = ecra(form);
    f->Carrega();
    QCOMPARE(f->objectName(), form);
    QCOMPARE(f->windowTitle(), titulo);
    QCOMPARE(f->pos(), QPoint(0, 0));
    // The expected list serves both as the filter and as the result to match, so a control that is
    // missing or out of place shows up as a difference.
    QCOMPARE(ordemTab(*f, ordem), ordem);
    // This text goes with no filter at all: the "tudo" rows further down set an empty key and
    // every record is printed.
    for (SelOpta *s : f->findChildren<SelOpta *>())
        QCOMPARE(s->Texto(), QStringLiteral("Todas as Situações"));
    for (Edatas *d : f->findChildren<Edatas *>())
        QCOMPARE(d->Conteudo(), QString());
    if (form == u"frmImpSeguros") {
        QCOMPARE(campo<QLabel>(*f, "lblPassageiro")->text(), QStringLiteral("Todos"));
        QCOMPARE(campo<QLabel>(*f, "lblSeguradora")->text(), QStringLiteral("Todas"));
        // isValid is false only if the property was never set, which is stricter than an empty
        // Tag. The order code field below does carry one.
        QVERIFY(!campo<QPushButton>(*f, "cmdSeguradora")->property("Tag").isValid());
    } else {
        QLineEdit *encomenda = campo(*f, "txtCodigoEncomenda");
        QCOMPARE(encomenda->maxLength(), 20);
        QVERIFY(encomenda->font().bold());
        QCOMPARE(encomenda->property("Tag").toString(), QStringLiteral("1"));
        // The search goes through all levels, so two means Imprimir and Fechar alone: the order
        // code has no lookup button beside it.
        QVERIFY(f->findChildren<QPushButton *>().size() == 2);
    }
    if (form == u"frmImpCC_Cartoes") {
        auto *lista = campo<ListaCentrosCusto>(*f, "lvwCCusto");
        // One line for each of the two centres inserted by init, both ticked, so that printing
        // without touching the list takes in every centre.
        QCOMPARE(lista->linhas(), 2);
        QVERIFY(lista->modelo()->marcada(0) && lista->modelo()->marcada(1));
    }
}

// An empty title marks the row that must find no records. In the others the last value, ending in
// an asterisk, is the sum of those before it.
void TstEcrasSegurosCartoes::seguros_data()
{
    QTest::addColumn<QString>("seguradora");
    QTest::addColumn<QString>("inicial");
    QTest::addColumn<QString>("final");
    QTest::addColumn<QString>("seguro");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QStringList>("valores");
    // Only V1 and V2 pass: 12,50 + 25,00 = 37,50. V3 has the other insurer, and V4 falls in April
    // and has no insurance.
    QTest::newRow("exemplo") << "00002" << "01-03-2015" << "31-03-2015" << "1"
                             << "Relação de Seguros entre 01-03-2015 e 31-03-2015"
                             << QStringList{"12,50", "25,00", "37,50*"};
    // Without filters all four trips are listed: 12,50 + 25,00 + 5,00 + 9,00 = 51,50.
    QTest::newRow("tudo") << "" << "" << "" << "" << "Relação de Seguros"
                          << QStringList{"12,50", "25,00", "5,00", "9,00", "51,50*"};
    // V4 is dated exactly on the final date, so this row also shows that the end of the interval
    // is included. Key 0 leaves out the three insured trips.
    QTest::newRow("sem seguro, até") << "" << "" << "01-04-2015" << "0" << "Relação de Seguros até 01-04-2015"
                                     << QStringList{"9,00", "9,00*"};
    // Insurer 00002 does have trips; it is the passenger typed in seguros that leaves the result
    // empty.
    QTest::newRow("sem registos") << "00002" << "" << "" << "" << "" << QStringList{};
}

// Fills the form as a user would, prints into a recording output and reads the cost column back
// from what was drawn.
void TstEcrasSegurosCartoes::seguros()
{
    QFETCH(QString, seguradora);
    QFETCH(QString, inicial);
    QFETCH(QString, final);
    QFETCH(QString, seguro);
    QFETCH(QString, titulo);
    QFETCH(QStringList, valores);
    frmImpSeguros f;
    // The load comes before the fields are filled, because it is what puts the form in its
    // starting state.
    f.Carrega();
    campo(f, "txtSeguradora")->setText(seguradora);
    campo<Edatas>(f, "edatDataInicial")->setConteudo(inicial);
    campo<Edatas>(f, "edatDataFinal")->setConteudo(final);
    campo<SelOpta>(f, "eselControloSeguros")->setChave(seguro);
    if (titulo.isEmpty())
        campo(f, "txtPassageiro")->setText(QStringLiteral("00009"));
    // Takes the place of the real output: what the form prints ends up in c.desenhado, and
    // c.escolhas counts how often the chooser was asked.
    apoio_listagens::Corrida c;
    f.setSaida(c.saida());
    f.cmdImprimir_Click();
    // With no rows the user gets one information message and the chooser is not reached.
    if (titulo.isEmpty()) {
        QCOMPARE(f.ultimoFim(), FimListagem::SemRegistos);
        QCOMPARE(m_prompter->operations(), QStringList{"alertInfo"});
        QCOMPARE(c.escolhas, 0);
        return;
    }
    QCOMPARE(f.ultimoFim(), FimListagem::Mostrada);
    QVERIFY(c.desenhado.contains(QStringLiteral("1|14|9|%1*").arg(titulo)));
    // The cost column is picked out by its position and alignment mark. Its heading and the page
    // number share that position and are left out by their text. From an entry ending in
    // "|190|>12,50" the part after ">" gives "12,50". Entries keep the drawing order, so the
    // comparison also covers the order of the trips.
    QStringList lidos;
    for (const QString &i : c.desenhado)
        if (i.contains(u"|190|>") && !i.contains(u"Custos Seguro") && !i.contains(u"Página"))
            lidos << i.section(u'>', 1);
    QCOMPARE(lidos, valores);
    // The fields are as they were.
    QCOMPARE(campo<Edatas>(f, "edatDataFinal")->Conteudo(), final);
    QVERIFY(m_prompter->operations().isEmpty());
}

// The heading column lists the date lines expected at the top of the page; it stays empty when no
// date is typed.
void TstEcrasSegurosCartoes::cartoes_data()
{
    QTest::addColumn<QString>("encomenda");
    QTest::addColumn<QString>("facturado");
    QTest::addColumn<QString>("carregaInicial");
    QTest::addColumn<QString>("entregaFinal");
    QTest::addColumn<QStringList>("cabecalho");
    QTest::addColumn<QStringList>("cartoes");
    QTest::newRow("tudo") << "" << "" << "" << "" << QStringList{} << QStringList{"K-1", "K-2", "K-3"};
    // The blanks typed after the code must not spoil the match: K-1 and K-3 are still found. K-2
    // fails on both the code and the invoiced key.
    QTest::newRow("encomenda com brancos finais, facturados")
        << "ENC-7   " << "1" << "" << "" << QStringList{} << QStringList{"K-1", "K-3"};
    // K-1 was loaded on 01-03, before the first date, and K-3 delivered on 03-04, after the last
    // one, so K-2 remains. With one end of each interval given, the headings read "a partir de"
    // and "até".
    QTest::newRow("datas") << "" << "" << "05-03-2024" << "31-03-2024"
                           << QStringList{"1|20|9|Data de Carregamento a partir de 05-03-2024",
                                          "1|23|9|Data de Entrega até 31-03-2024"}
                           << QStringList{"K-2"};
}

void TstEcrasSegurosCartoes::cartoes()
{
    QFETCH(QString, encomenda);
    QFETCH(QString, facturado);
    QFETCH(QString, carregaInicial);
    QFETCH(QString, entregaFinal);
    QFETCH(QStringList, cabecalho);
    QFETCH(QStringList, cartoes);
    frmImpDiarioCartoes f;
    f.Carrega();
    campo(f, "txtCodigoEncomenda")->setText(encomenda);
    campo<SelOpta>(f, "eselFacturado")->setChave(facturado);
    // Only the start of loading and the end of delivery are filled; the other two dates stay empty
    // as loaded.
    campo<Edatas>(f, "edatDataInicial_Carrega")->setConteudo(carregaInicial);
    campo<Edatas>(f, "edatDataFinal_Entrega")->setConteudo(entregaFinal);
    apoio_listagens::Corrida c;
    f.setSaida(c.saida());
    f.cmdImprimir_Click();
    QCOMPARE(f.ultimoFim(), FimListagem::Mostrada);
    // Takes the entries at 20 and 23, where the date lines go. An empty expected list thus proves
    // that no such line is drawn without dates.
    QCOMPARE(c.desenhado.filter(QRegularExpression(QStringLiteral("^1\\|2[03]\\|9\\|"))), cabecalho);
    // Card codes are the entries at 44 without an asterisk; section from index 3 keeps what
    // follows the third bar, "K-1" for instance.
    QStringList lidos;
    for (const QString &i : c.desenhado)
        if (i.contains(u"|44|") && !i.contains(u"*"))
            lidos << i.section(u'|', 3);
    QCOMPARE(lidos, cartoes);
    // Printing must not rewrite the field: "ENC-7   " keeps its trailing blanks.
    QCOMPARE(campo(f, "txtCodigoEncomenda")->text(), encomenda);
}

// The first column holds the line numbers to untick, counted from zero; the second holds the
// centres expected as group headings.
void TstEcrasSegurosCartoes::centros_data()
{
    QTest::addColumn<QList<int>>("desmarcados");
    QTest::addColumn<QStringList>("cabecas");
    QTest::newRow("todos") << QList<int>{} << QStringList{"00001", "00002"};
    QTest::newRow("só o segundo") << QList<int>{0} << QStringList{"00002"};
    // Unticking everything must print nothing, not fall back to all centres.
    QTest::newRow("nenhum") << QList<int>{0, 1} << QStringList{};
}

void TstEcrasSegurosCartoes::centros()
{
    QFETCH(QList<int>, desmarcados);
    QFETCH(QStringList, cabecas);
    frmImpCC_Cartoes f;
    f.Carrega();
    auto *lista = campo<ListaCentrosCusto>(f, "lvwCCusto");
    // The load leaves every line ticked, so only the lines to leave out are touched.
    for (int r : desmarcados)
        lista->modelo()->setMarcada(r, false);
    apoio_listagens::Corrida c;
    f.setSaida(c.saida());
    f.cmdImprimir_Click();
    if (cabecas.isEmpty()) {
        QCOMPARE(f.ultimoFim(), FimListagem::SemRegistos);
        QCOMPARE(m_prompter->operations(), QStringList{"alertInfo"});
        QCOMPARE(m_prompter->calls.first().mensagem, QStringLiteral("Não existem registos para imprimir!"));
        return;
    }
    QCOMPARE(f.ultimoFim(), FimListagem::Mostrada);
    // A group heading is an entry at 10 made only of digits and a closing asterisk. From "00001*"
    // chopped(1) gives "00001"; the centre's name or any other text there does not match.
    QStringList lidas;
    for (const QString &i : c.desenhado.filter(QRegularExpression(QStringLiteral("^1\\|\\d+\\|10\\|\\d+\\*$"))))
        lidas << i.section(u'|', 3).chopped(1);
    QCOMPARE(lidas, cabecas);
    // Ticks survive the print.
    QCOMPARE(lista->modelo()->marcada(0), !desmarcados.contains(0));
}

// The .moc line that follows is needed because the Q_OBJECT class is declared in a .cpp; without
// it the meta-object code would not be linked in.
ZELVANI_TEST_MAIN(TstEcrasSegurosCartoes)
#include "tst_ecras_seguros_cartoes.moc"
