// The trip screen on a seeded office: the list, its filter and search, showing a trip, the save
// with its refusals and failures, new, duplicate, delete and the dialog buttons.
#include "apoio_ecra_viagens.h"
#include "support/main_teste.h"

#include "app/registo_ecras.h"
#include "controls/edatas.h"
#include "movements/ecras_movements.h"
#include "util/erros_numeros.h"
#include "util/controlo_clique.h"
#include "util/transaccao_aberta.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace apoio_ecra_viagens;
using Viagens::PassoGravacao;

// Drives the trip screen against a seeded test database and checks what the grids and boxes show,
// what the tables hold and which messages appear. QtTest runs init and cleanup around every test
// function and data row, so a row starts from newly seeded data whatever the one before it saved
// or deleted. A typical test stores the ticked ticket states with filtro, opens the screen through
// abre, brings up a trip with selecciona and then calls the click handlers directly. The states
// have to be stored before abre, because the screen reads them while loading. A RecordingPrompter
// captures messages and answers questions, and the dialogs are a double reached through
// m_dialogos, whose callbacks fill the grids in place of a user.
class TstFrmMovViagens : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void registoNoPrograma();
    void primeiraAberturaEFiltroPorUtilizador();
    void pesquisa_data();
    void pesquisa();
    void mostraViagem();
    void gravacaoRecusada_data();
    void gravacaoRecusada();
    void gravaNovaViagemEDepoisAltera();
    void gravarComCursorNumCodigo_data();
    void gravarComCursorNumCodigo();
    void falhaNaGravacao_data();
    void falhaNaGravacao();
    void pernaIlegivelRecusadaAntesDaTransaccao();
    void duplicaEGrava();
    void elimina_data();
    void elimina();
    void removeItinerario_data();
    void removeItinerario();
    void botoesDosDialogos();
    void falhaNumDialogoReportada();
    void textoHostil();

private:
    QSqlDatabase db() const { return m_bd->connection(); }
    // A screen loaded on the seeded office, its dialogs the double.
    std::unique_ptr<frmMovViagens> abre()
    {
        // The plain pointer is taken before the move, since the unique_ptr is empty afterwards.
        // Tests use it to set callbacks on a double that the screen now owns.
        auto duplo = std::make_unique<DialogosDuplo>();
        m_dialogos = duplo.get();
        auto ecra = std::make_unique<frmMovViagens>(std::move(duplo));
        ecra->Carrega();
        return ecra;
    }
    // Shows the list row whose process number is `processo`.
    static void selecciona(frmMovViagens &e, const QString &processo)
    {
        // Grid rows count from 1 here. The search goes by process number and not by position,
        // because the list is sorted by ticket state and a save or delete can shift the rows.
        GridView *g = e.ui().lvwTabela;
        for (int n = 1; n <= g->linhas(); ++n) {
            g->seleccionaLinha(n);
            e.MostraViagemSeleccionada();
            if (e.ui().lblIdProcesso->text() == processo)
                return;
        }
        QFAIL("trip not listed");
    }
    // Held by pointer so that init can build a new database for a test and cleanup can release it
    // before the next one.
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RegionaisGuard> m_regionais;
    // Not owned: it points into the screen opened last by abre and is valid only while that screen
    // lives. A second abre makes it point to the new screen's double.
    DialogosDuplo *m_dialogos = nullptr;
};

// The regional settings come first, so that seeding and the screen both run with day-month-year
// dates. The tests compare grid text such as 30-03-2024 literally and would fail under another
// order.
void TstFrmMovViagens::init()
{
    m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno());
    m_bd = baseDados(QStringLiteral("frm_viagens"));
    semeia(db());
}

// Releases in the reverse order of init. The screens are locals of the test functions, so they are
// already gone when the database goes.
void TstFrmMovViagens::cleanup()
{
    m_bd.reset();
    m_regionais.reset();
}

// Checks the screen's registration as the program does it: the entry must exist with a factory,
// the registry must report no problems, and the factory must build a widget bearing the expected
// title.
void TstFrmMovViagens::registoNoPrograma()
{
    RegistoEcras registo(ecrasDoPrograma());
    RegistaEcrasMovements(registo);
    const EntradaEcra *e = registo.entrada(u"frmMovViagens");
    QVERIFY(e && e->temFabrica());
    QCOMPARE(registo.problemas(), QStringList());
    const std::unique_ptr<QWidget> w = e->constroi();
    QCOMPARE(w->windowTitle(), QStringLiteral("Movimentos de Viagens"));
}

// Follows the ticked states through saving and reopening. Ticks belong to a user, so the test
// switches the logged-in user to show that one user's choice does not reach another.
void TstFrmMovViagens::primeiraAberturaEFiltroPorUtilizador()
{
    RecordingPrompter prompter;
    {
        auto e = abre();
        // Nothing saved yet: no state ticked, no trip listed, nothing shown.
        QCOMPARE(celulas(e->ui().lvwEstadosBilhete, {"EstadoBilhete", "Designacao"}),
                 QStringList({"ANU|Anulado", "EMI|Emitido", "RES|Reservado", "|Sem Estado Defindo"}));
        QCOMPARE(e->ui().lvwTabela->linhas(), 0);
        QCOMPARE(e->ui().lblIdProcesso->text(), QString());
        // The rows of this model count from 0, so 1, 2 and 3 tick EMI, RES and the row without a
        // state, leaving ANU at row 0 unticked. The settings read back below show the same: ANU is
        // 0 and the others 1.
        for (int r : {1, 2, 3})
            e->ui().lvwEstadosBilhete->modelo()->setMarcada(r, true);
        e->cmdPesquisar_Click();
        // Sorted by state at the end; the last row is shown.
        QCOMPARE(celulas(e->ui().lvwTabela, {"MPassageiroDesignacao", "Data", "MEstadoBilhete", "DATA_Data"}),
                 QStringList({"Rui Sá|||", "Rui Sá|30-03-2024|Emitido|2024-03-30", "Eva Lobo|10-05-2024|Reservado|2024-05-10"}));
        QCOMPARE(e->ui().lblIdProcesso->text(), QStringLiteral("0000000002"));
        e->close();
    }
    // Read after the screen has been closed and destroyed. A key is "Estado_" followed by the
    // state code, so the row without a state is stored under the bare prefix, and an unticked
    // state is stored as 0 instead of being left out.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT chave, conteudo, tipoconteudo FROM utilconfig_div "
                                         "WHERE utilizador = 'ana' AND nomeform = 'frmMovViagens' ORDER BY chave")),
             QStringList({"Estado_|1|String", "Estado_ANU|0|String", "Estado_EMI|1|String", "Estado_RES|1|String"}));

    // Another user starts from nothing; this one gets the ticks back, and only the extra row
    // lists the trips without a state.
    EstadoLogin::actual().UtilizadorActual = QStringLiteral("rui");
    // The screen is a temporary that lives just for this comparison. The user "rui" has no stored
    // ticks, so the list stays empty although the same trips are in the database.
    QCOMPARE(abre()->ui().lvwTabela->linhas(), 0);
    EstadoLogin::actual().UtilizadorActual = QStringLiteral("ana");
    // Clears every tick but the one stored under the bare prefix. The reopened screen must then
    // list a single trip, 0000000003, the one whose state is blank.
    executa(db(), QStringLiteral("UPDATE utilconfig_div SET conteudo = '0' WHERE chave <> 'Estado_'"));
    auto e = abre();
    QCOMPARE(celulas(e->ui().lvwTabela, {"MPassageiroDesignacao", "MEstadoBilhete"}), QStringList({"Rui Sá|"}));
    QCOMPARE(e->ui().lblIdProcesso->text(), QStringLiteral("0000000003"));
    QCOMPARE(prompter.calls.size(), 0);
}

// The expected process numbers are in list order: the trip without a state first, then EMI, then
// RES. A row therefore fails on a wrong order as well as on a wrong match.
void TstFrmMovViagens::pesquisa_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("processos");
    QTest::newRow("blank lists all") << "   " << QStringList{"0000000003", "0000000001", "0000000002"};
    QTest::newRow("part of a name, any case") << "rui" << QStringList{"0000000003", "0000000001"};
    QTest::newRow("year and month") << "2024-05" << QStringList{"0000000002"};
    // The digit is in process number 0000000001, and in the day of trip 0000000002, 10-05-2024.
    // Trip 0000000003 has no date and no 1 in its number, so it stays out.
    QTest::newRow("one digit: process number and dates") << "1" << QStringList{"0000000001", "0000000002"};
    // Cutting 000000000377 after ten digits leaves 0000000003, and the trailing 77 is ignored.
    QTest::newRow("twelve digits: their first ten") << "000000000377" << QStringList{"0000000003"};
    // The passenger Rui Sá is listed, yet the text finds nothing: the apostrophe counts as part of
    // what is searched for and must neither be dropped nor break the query.
    QTest::newRow("apostrophe") << "Sá'" << QStringList{};
    QTest::newRow("backslash stands for itself") << "\\" << QStringList{};
    // 1 << 20 is 1048576 characters. A text of this size has to end in an empty list, with no
    // message.
    QTest::newRow("a megabyte") << QString(1 << 20, u'x') << QStringList{};
}

// Runs one search and reads the result by walking the list from row 1, showing each trip and
// noting its process number. That also proves that every listed row can be shown without raising a
// message.
void TstFrmMovViagens::pesquisa()
{
    QFETCH(QString, texto);
    QFETCH(QStringList, processos);
    // Ticks the three states the seeded trips have, so that the search text alone decides which of
    // them are listed.
    filtro(db(), {"", "EMI", "RES"});
    RecordingPrompter prompter;
    auto e = abre();
    e->ui().txtPesquisa->setText(texto);
    e->cmdPesquisar_Click();
    QStringList vistos;
    for (int n = 1; n <= e->ui().lvwTabela->linhas(); ++n) {
        e->ui().lvwTabela->seleccionaLinha(n);
        e->MostraViagemSeleccionada();
        vistos << e->ui().lblIdProcesso->text();
    }
    QCOMPARE(vistos, processos);
    QCOMPARE(prompter.calls.size(), 0);
}

// Compares the whole area with the seeded trip 0000000001, then shows trips with missing
// references and one deleted behind the screen's back. No message may appear for the missing
// references.
void TstFrmMovViagens::mostraViagem()
{
    filtro(db(), {"", "EMI", "RES"});
    RecordingPrompter prompter;
    auto e = abre();
    const auto &u = e->ui();
    selecciona(*e, QStringLiteral("0000000001"));
    QCOMPARE(QStringList({u.txtPassageiro->text(), u.lblPassageiro->text(), u.txtMotivoViagem->text(),
                          u.lblMotivoViagem->text(), u.txtEstadoBilhete->text(), u.lblEstadoBilhete->text(),
                          u.txtSeguradora->text(), u.lblSeguradora->text(), u.txtViatura->text(), u.lblViatura->text()}),
             QStringList({"00001", "Rui Sá", "00001", "Reunião", "EMI", "Emitido", "00001", "Segura & Cia", "", ""}));
    QCOMPARE(QList<bool>({u.chkComViatura->isChecked(), u.chkComSeguro->isChecked(), u.chkComDespesas->isChecked(),
                          u.chkComHotel->isChecked(), u.chkComAdiantamento->isChecked()}),
             QList<bool>({false, true, true, false, true}));
    QCOMPARE(u.txtReservaEfectuadaPor->text(), QStringLiteral("Ana"));
    QCOMPARE(u.txtNumeroBilhete->text(), QStringLiteral("TK1"));
    QCOMPARE(u.edatAlert_Data->ConteudoAMD(), QStringLiteral("2024-03-25"));
    QCOMPARE(u.txtObservacoes->toPlainText(), QStringLiteral("Nota"));
    // The stored days, not the legs' span.
    QCOMPARE(u.lblDiasViagem->text(), QStringLiteral("Dias de viagem -> 4"));
    // The number behind the label is checked too, since the label only holds it inside a sentence.
    QCOMPARE(e->intDiasViagem(), qint16(4));
    QCOMPARE(e->strAdiantamentoModo(), QStringLiteral("Cartão"));
    // The first seven amounts add up to the eighth: 500,00 + 120,50 + 0,00 + 30,00 + 20,00 + 10,00
    // + 0,00 = 680,50. The last two are not part of that sum.
    QCOMPARE(celulas(u.lvwCustos, {"Valor"}), QStringList({"500,00", "120,50", "0,00", "30,00", "20,00", "10,00", "0,00",
                                                            "680,50", "100,00", "50,00"}));
    QCOMPARE(celulas(u.lvwViagens, {"Data", "Hora", "ItinerarioOrigem", "Origem", "ItinerarioDestino", "Destino",
                                    "ListaEspera", "Hotel", "HotelDesignacao", "HotelEntrada", "HotelSaida"}),
             QStringList({"30-03-2024|08:15|OPO|Porto|LIS|Lisboa|Sim|H1|Hotel Sol|30-03-2024|02-04-2024",
                          "02-04-2024|18:00|LIS|Lisboa|OPO|Porto|Não||||"}));
    // A centre's value is its weight applied to the total: 60% of 680,50 is 408,30 and 40% is
    // 272,20, which together give the total again.
    QCOMPARE(celulas(u.lvwCCusto, {"CentroCusto", "CentroCustoDesignacao", "Peso", "Valor"}),
             QStringList({"CC1|Comercial|60,00|408,30", "CC2|Produção|40,00|272,20"}));
    // isHidden asks about the button itself. isVisible would also need the window to be on screen,
    // and this test does not show it.
    QVERIFY(!u.cmdFicheiros->isHidden() && !u.cmdSendMail_Hotel->isHidden());

    // A leg to a place that is gone and a centre that is gone are still listed, so that the
    // next save keeps them.
    selecciona(*e, QStringLiteral("0000000002"));
    QCOMPARE(celulas(u.lvwViagens, {"Hora", "ItinerarioDestino", "Destino"}), QStringList({"|XXX|"}));
    QCOMPARE(celulas(u.lvwCCusto, {"CentroCusto", "CentroCustoDesignacao"}), QStringList({"ZZ|"}));
    // A reason code that is gone stays in its box with a blank name, quietly.
    selecciona(*e, QStringLiteral("0000000003"));
    QCOMPARE(u.txtMotivoViagem->text(), QStringLiteral("00009"));
    QCOMPARE(u.lblMotivoViagem->text(), QString());
    // The ten cost rows are there for this trip as well, whatever its other gaps.
    QCOMPARE(u.lvwCustos->linhas(), 10);
    QCOMPARE(prompter.calls.size(), 0);

    // Gone meanwhile: a cleared area with a blank label.
    executa(db(), QStringLiteral("DELETE FROM movviagens WHERE idprocesso = '0000000001'"));
    // Row 2 still stands for trip 0000000001, since the list was not reloaded after the delete and
    // is ordered 3, 1, 2. Showing the row reads the database again and finds nothing.
    e->ui().lvwTabela->seleccionaLinha(2);
    e->MostraViagemSeleccionada();
    QCOMPARE(u.lblIdProcesso->text(), QString());
    // Row counts cannot be negative, so a sum of 0 means that all three grids are empty.
    QCOMPARE(u.lvwViagens->linhas() + u.lvwCCusto->linhas() + u.lvwCustos->linhas(), 0);
}

// The column "caso" is either the object name of the box to blank or one of two keywords, "limpa"
// and "pernas", which the test handles separately.
void TstFrmMovViagens::gravacaoRecusada_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("blank area") << "limpa" << "Registo sem ID de processo!";
    QTest::newRow("no passenger") << "txtPassageiro" << "Não definiu o Passageiro!";
    QTest::newRow("no reason") << "txtMotivoViagem" << "Não definiu o Motivo da Viagem!";
    QTest::newRow("no ticket state") << "txtEstadoBilhete" << "Não definiu o Estado do Bilhete!";
    QTest::newRow("centres without legs") << "pernas" << "Como já definiu os Centros de Custo, tem que definir os Itinerários!";
}

// Spoils one thing in a valid trip and saves. There must be exactly one message, without a title,
// so the save stops at the first failed check, and the database must stay as it was.
void TstFrmMovViagens::gravacaoRecusada()
{
    QFETCH(QString, caso);
    QFETCH(QString, mensagem);
    filtro(db(), {"", "EMI", "RES"});
    RecordingPrompter prompter;
    auto e = abre();
    selecciona(*e, QStringLiteral("0000000001"));
    // LimpaCampos empties the whole area, including the process number, which is why this case
    // gets the message about a missing process and not the one about the passenger.
    if (caso == QLatin1String("limpa"))
        e->LimpaCampos();
    else if (caso == QLatin1String("pernas"))
        e->ui().lvwViagens->modelo()->limpaLinhas();
    else
        e->findChild<QLineEdit *>(caso)->setText(QStringLiteral("  "));
    // Taken after the screen was changed and just before the save, so that the comparison below
    // covers the save alone.
    const QStringList antes = estado(db());
    e->cmdGravar_Click();
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].operation, QStringLiteral("alertInfo"));
    QCOMPARE(prompter.calls[0].titulo, QString());
    QCOMPARE(prompter.calls[0].mensagem, mensagem);
    QCOMPARE(estado(db()), antes);
}

// Takes a new trip from an empty area to the database, filling legs, costs and centres through the
// dialog double, and then saves it a second time to check that the screen now treats it as an
// existing trip.
void TstFrmMovViagens::gravaNovaViagemEDepoisAltera()
{
    filtro(db(), {"", "EMI", "RES"});
    RecordingPrompter prompter;
    auto e = abre();
    const auto &u = e->ui();
    e->cmdAdicionar_Click();
    QCOMPARE(u.lblIdProcesso->text(), QStringLiteral("NOVO REGISTO"));
    // A blank new trip has no number yet, so the document and mail buttons are out of sight. After
    // the save the document button must be back.
    QVERIFY(u.cmdFicheiros->isHidden() && u.cmdSendMail_Agencia->isHidden());
    QCOMPARE(u.lvwCustos->linhas(), 0);
    u.txtPassageiro->setText(QStringLiteral("00002"));
    u.lblPassageiro->setText(QStringLiteral("Eva Lobo"));
    u.txtMotivoViagem->setText(QStringLiteral("00001"));
    u.txtEstadoBilhete->setText(QStringLiteral("RES"));
    // The legs are added latest first. This separates three rules checked below: the header takes
    // the earliest date, the log follows the order of the grid, and the reloaded grid is sorted by
    // date.
    m_dialogos->linhas = [](const QString &, GridView *g) {
        acrescentaPerna(g, QStringLiteral("02-04-2024"), QStringLiteral("18:00"), QStringLiteral("LIS"),
                        QStringLiteral("OPO"));
        acrescentaPerna(g, QStringLiteral("30-03-2024"), QStringLiteral("08:15"), QStringLiteral("OPO"),
                        QStringLiteral("LIS"), QStringLiteral("H1"));
    };
    e->cmdAdicionarItinerario_Click();
    // Both end days count: from 30-03 to 02-04 are the 30th, the 31st, the 1st and the 2nd, so 4
    // days.
    QCOMPARE(u.lblDiasViagem->text(), QStringLiteral("Dias de viagem -> 4"));
    // The callback stands in for the expenses dialog: it rewrites the cost grid and hands the
    // payment mode back through "modo", which the save then stores with the trip.
    m_dialogos->despesas = [](GridView *g, QString &modo) {
        Viagens::CustosViagem c;
        c.Aviao = Moeda::deInteiro(300);
        c.Total = Moeda::deInteiro(300);
        Viagens::CarregaCustos(g, c);
        modo = QStringLiteral("Numerário");
    };
    e->cmdDefinirCustos_Click();
    m_dialogos->centros = [](GridView *g) {
        acrescentaCentro(g, QStringLiteral("CC1"), QStringLiteral("60,00"));
        acrescentaCentro(g, QStringLiteral("CC2"), QStringLiteral("40,00"));
    };
    e->cmdDefinirCCustos_Click();
    // The callback gave just the weights. The screen works out the values once the dialog returns:
    // 60% of 300 is 180,00 and 40% is 120,00.
    QCOMPARE(celulas(u.lvwCCusto, {"Valor"}), QStringList({"180,00", "120,00"}));
    // Empties the log so that the rows read below come from this save alone.
    executa(db(), QStringLiteral("DELETE FROM loggeral"));

    e->cmdGravar_Click();
    QCOMPARE(prompter.calls.size(), 0);
    QCOMPARE(u.lblIdProcesso->text(), QStringLiteral("0000000004"));
    // The locker text still says "NOVO REGISTO" although the label already shows 0000000004, so it
    // was written with the label the trip had before it got its number.
    QCOMPARE(valor(db(), QStringLiteral("SELECT descricao FROM locker")),
             QStringLiteral("Gravando Viagem NOVO REGISTO (ana)"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT data || '|' || diasviagem || '|' || custo_aviao || '|' || adiantamentomodo "
                                        "FROM movviagens WHERE idprocesso = '0000000004'")),
             QStringLiteral("2024-03-30|4|300.0000|Numerário"));
    // Both centres are booked under 2024 and month 03, following the earliest leg even though the
    // other one is in April.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT centrocusto, ano, mes, peso, valor FROM movviagens_ccustos "
                                         "WHERE idprocesso = '0000000004' ORDER BY centrocusto")),
             QStringList({"CC1|2024|03|60.0000|180.0000", "CC2|2024|03|40.0000|120.0000"}));
    // Executed amounts for March cover both trips that charge these centres. CC1 has 408.30 from
    // trip 0000000001 plus 180.00 from the new one, 588.30; CC2 has 272.20 plus 120.00, 392.20.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT centrocusto, executado FROM movcentrocustosorc WHERE mes = '03' "
                                         "ORDER BY centrocusto")),
             QStringList({"CC1|588.3000", "CC2|392.2000"}));
    // One log row for the header, then one for a leg and one for a centre, in that order: 1 + 2 +
    // 2 = 5 rows. The legs appear as they stood in the grid, the later date first.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT opcao, accao, descricao FROM loggeral ORDER BY numregisto")),
             QStringList({"Movimentos de Viagens|Adicionou|Processo: 0000000004  Passageiro: Eva Lobo",
                          "Movimentos de Viagens|Adicionou|Processo: 0000000004  Data/Hora: 2024-04-02/18:00  Viagem: LIS/OPO",
                          "Movimentos de Viagens|Adicionou|Processo: 0000000004  Data/Hora: 2024-03-30/08:15  Viagem: OPO/LIS",
                          "Movimentos de Viagens|Adicionou|Processo: 0000000004  Centro Custo: CC1",
                          "Movimentos de Viagens|Adicionou|Processo: 0000000004  Centro Custo: CC2"}));
    // Reloaded with the new trip selected and shown from the database.
    QCOMPARE(MervoListas::lvw_GetValue(u.lvwTabela, 0, QStringLiteral("MPassageiroDesignacao")), QStringLiteral("Eva Lobo"));
    // Now by date, the reverse of the order in which the legs were added, because the grid was
    // filled again from the database.
    QCOMPARE(celulas(u.lvwViagens, {"Data"}), QStringList({"30-03-2024", "02-04-2024"}));
    QVERIFY(!u.cmdFicheiros->isHidden());
    // The program-wide flag has to be down after a save, or later work would take a transaction to
    // be still open.
    QVERIFY(!TransaccaoAberta);

    // Saved again unchanged: the same trip, every row "Alterou".
    executa(db(), QStringLiteral("DELETE FROM loggeral"));
    e->cmdGravar_Click();
    // Three seeded trips and the new one. A fifth would mean that the second save had inserted the
    // trip again.
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movviagens")), QStringLiteral("4"));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT DISTINCT accao FROM loggeral")), QStringList({"Alterou"}));
    // The same five rows as in the first save: the header, two legs and two centres.
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM loggeral")), QStringLiteral("5"));
}

// A click on "Gravar" (or Alt+G) while a code box holds the cursor: the box's check runs
// first (its lookup lets pending events run, where a quick click's release already waits), then
// the save. A code the box refuses keeps the cursor there and saves nothing.
void TstFrmMovViagens::gravarComCursorNumCodigo_data()
{
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("escrito");
    QTest::addColumn<QString>("gravado");
    QTest::addColumn<bool>("recusado");
    QTest::addColumn<bool>("teclado"); // Alt+G in place of the mouse
    // A short code is filled up with zeros to five digits by the box's check, so "2" is saved as
    // 00002. Finding the padded code in the table shows that the check ran before the save.
    QTest::newRow("passenger") << "txtPassageiro" << "passageiro" << "2" << "00002" << false << false;
    QTest::newRow("trip reason") << "txtMotivoViagem" << "motivoviagem" << "7" << "00007" << false << false;
    QTest::newRow("ticket state") << "txtEstadoBilhete" << "estadobilhete" << "7" << "00007" << false << false;
    QTest::newRow("insurer") << "txtSeguradora" << "seguradora" << "7" << "00007" << false << false;
    QTest::newRow("vehicle") << "txtViatura" << "viatura" << "7" << "00007" << false << false;
    QTest::newRow("agency") << "txtAgencia" << "agencia" << "7" << "00007" << false << false;
    // An emptied box is accepted without a lookup message and clears the stored insurer.
    QTest::newRow("insurer emptied") << "txtSeguradora" << "seguradora" << "" << "" << false << false;
    // A refused code must leave the stored value alone. Trip 0000000001 keeps passenger 00001
    // here, and in the agency rows its blank agency.
    QTest::newRow("unknown passenger") << "txtPassageiro" << "passageiro" << "9" << "00001" << true << false;
    QTest::newRow("unknown agency") << "txtAgencia" << "agencia" << "9" << "" << true << false;
    QTest::newRow("passenger, Alt+G") << "txtPassageiro" << "passageiro" << "2" << "00002" << false << true;
    QTest::newRow("unknown agency, Alt+G") << "txtAgencia" << "agencia" << "9" << "" << true << true;
}

// Types a code without leaving the box, triggers the save by mouse or keyboard, and then checks
// table, messages and focus. It needs real window events, so unlike the tests that call
// cmdGravar_Click, it shows the window.
void TstFrmMovViagens::gravarComCursorNumCodigo()
{
    QFETCH(QString, caixa);
    QFETCH(QString, coluna);
    QFETCH(QString, escrito);
    QFETCH(QString, gravado);
    QFETCH(bool, recusado);
    QFETCH(bool, teclado);
    // 00007 is ticked as well, because the ticket state case moves the trip to that state. The
    // list reloaded after the save would otherwise drop the trip, and the label could not show it.
    filtro(db(), {"", "EMI", "RES", "00007"});
    executa(db(), QStringLiteral("INSERT INTO tabmotivosviagem (motivoviagem, designacao, controlamaxviagens) "
                                 "VALUES ('00007', 'Feira', 0)"));
    // Each entry carries the table name, the opening bracket and the key column; the statement
    // adds the rest. The reasons table is filled separately above, since its row has one more
    // column to set.
    for (const char *t : {"tabestadosbilhete (estadobilhete", "tabseguradoras (seguradora", "tabviaturas (viatura",
                          "tabagencias (agencia"})
        executa(db(), QStringLiteral("INSERT INTO %1, designacao) VALUES ('00007', 'Sete')").arg(QLatin1String(t)));
    const OrdemDoClique ordem;
    RecordingPrompter prompter;
    auto e = abre();
    e->show();
    // Keyboard focus is given only in an active window, so the focus checks below depend on this
    // wait.
    QVERIFY(QTest::qWaitForWindowActive(e.get()));
    selecciona(*e, QStringLiteral("0000000001"));
    auto *c = e->findChild<QLineEdit *>(caixa);
    c->setFocus();
    QTRY_VERIFY(c->hasFocus());
    // setText leaves the cursor in the box and the new code unchecked, as when a user has typed it
    // and not yet moved on.
    c->setText(escrito);
    executa(db(), QStringLiteral("DELETE FROM loggeral"));

    QWindow *janela = e->windowHandle();
    const QPushButton *b = e->ui().cmdGravar;
    if (teclado) {
        QTest::keyClick(e.get(), Qt::Key_G, Qt::AltModifier);
        QTest::qWait(300); // the button's own press lasts 100 ms
    } else {
        // Mouse events go to the native window, so the button's centre is translated to window
        // coordinates first.
        const QPointF p = b->mapTo(e.get(), QPointF(b->rect().center()));
        // The release is queued before the press is sent, so it already waits when the press moves
        // the focus and the box's lookup lets events run. postEvent takes ownership of the event,
        // which is why it is created with new.
        QCoreApplication::postEvent(janela, new QMouseEvent(QEvent::MouseButtonRelease, p, p, janela->mapToGlobal(p),
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QTest::mousePress(janela, Qt::LeftButton, {}, p.toPoint());
    }
    // Delivers whatever is still queued, such as the release when no lookup has taken it, before
    // the result is examined.
    QCoreApplication::processEvents();

    // The button must not stay pressed after the release arrived in the middle of the check.
    QVERIFY(!b->isDown());
    // The log was emptied just before the click, so a row in it means that the save went through,
    // and an empty log that it did not.
    QCOMPARE(valor(db(), QStringLiteral("SELECT (count(*) > 0)::int FROM loggeral")), recusado ? "0" : "1");
    QCOMPARE(valor(db(), QStringLiteral("SELECT %1 FROM movviagens WHERE idprocesso = '0000000001'").arg(coluna)),
             gravado);
    // A refusal gives one message, from the box's check, and nothing from the save. The cursor
    // stays in the box so that the code can be corrected.
    if (recusado) {
        QCOMPARE(prompter.calls.size(), 1);
        QVERIFY(prompter.calls[0].mensagem.contains(QStringLiteral("não foi encontrado")));
        QVERIFY(c->hasFocus());
    } else {
        QCOMPARE(prompter.calls.size(), 0);
        QCOMPARE(e->ui().lblIdProcesso->text(), QStringLiteral("0000000001"));
    }
    // Pairs with the mousePress above, because the posted release did not pass through QTest.
    if (!teclado)
        QTest::mouseRelease(janela, Qt::LeftButton, {}, QPoint(1, 1));
}

// A row names a step of the save at which the test raises an error. The steps run from taking the
// lock to writing the final date and days, so a late failure also has earlier writes to undo.
void TstFrmMovViagens::falhaNaGravacao_data()
{
    QTest::addColumn<PassoGravacao>("passo");
    QTest::newRow("Locker taken") << PassoGravacao::Bloqueio;
    QTest::newRow("header") << PassoGravacao::Cabecalho;
    QTest::newRow("a leg") << PassoGravacao::Linha;
    QTest::newRow("first purge") << PassoGravacao::PurgaLinhas;
    QTest::newRow("a centre") << PassoGravacao::Centro;
    QTest::newRow("documents") << PassoGravacao::Documentos;
    QTest::newRow("date and days") << PassoGravacao::DataDias;
}

// Makes the save fail at a chosen step, once for an existing trip and once for a duplicate of it.
// Database, label and grids must be the same as before the click, so that the user can try again.
void TstFrmMovViagens::falhaNaGravacao()
{
    QFETCH(PassoGravacao, passo);
    filtro(db(), {"", "EMI", "RES"});
    executa(db(), QStringLiteral("INSERT INTO movdocumentos (idprocesso, subprocesso, gravado) "
                                 "VALUES ('Viagem_0000000001', '1', 'N')"));
    RecordingPrompter prompter;
    auto e = abre();
    const auto &u = e->ui();
    // The second round selects the trip again, which reads it back from the database and drops the
    // edits of the first round before it is duplicated.
    for (const bool nova : {false, true}) {
        selecciona(*e, QStringLiteral("0000000001"));
        if (nova) {
            prompter.answers = {1};
            e->cmdDesmultiplicar_Click();
        }
        // A leg less and a centre more give the save something to purge and something to insert,
        // so that those steps have real changes to undo.
        u.lvwViagens->modelo()->removeLinha(1);
        acrescentaCentro(u.lvwCCusto, QStringLiteral("CC3"), QStringLiteral("0,00"));
        // NumRegisto is part of the comparison because a failed save must not leave row numbers in
        // the grids that the database does not have.
        const QStringList ecraAntes = celulas(u.lvwViagens, {"NumRegisto", "Data"}) + celulas(u.lvwCCusto, {"NumRegisto", "CentroCusto"});
        const QString rotulo = u.lblIdProcesso->text();
        const QStringList antes = estado(db());
        // Forgets the question asked by the duplication, so that the single call expected below is
        // the error message.
        prompter.clear();
        // The observer is called with the step reached, and the error thrown from it passes
        // through the save as a failing command would.
        e->setObservadorGravacao([passo](PassoGravacao p, const QString &) {
            if (p == passo)
                throw RuntimeError(ErroNumero::ErroNoComando, QStringLiteral("falha injectada"));
        });
        e->cmdGravar_Click();
        // Removed again at once, so that it cannot fire during the checks or in the next round's
        // setup.
        e->setObservadorGravacao({});
        QCOMPARE(estado(db()), antes);
        QCOMPARE(u.lblIdProcesso->text(), rotulo);
        QCOMPARE(celulas(u.lvwViagens, {"NumRegisto", "Data"}) + celulas(u.lvwCCusto, {"NumRegisto", "CentroCusto"}),
                 ecraAntes);
        QCOMPARE(prompter.calls.size(), 1);
        QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Movimentos de Viagens -> Gravar"));
        QVERIFY(prompter.calls[0].mensagem.contains(QStringLiteral("falha injectada")));
        QVERIFY(!TransaccaoAberta);
    }
}

// A leg with an unreadable date has to be refused with one message, leaving the database alone and
// the bad text in its cell for the user to correct.
void TstFrmMovViagens::pernaIlegivelRecusadaAntesDaTransaccao()
{
    filtro(db(), {"", "EMI", "RES"});
    RecordingPrompter prompter;
    auto e = abre();
    selecciona(*e, QStringLiteral("0000000001"));
    // 31 February does not exist, so the text has the right shape and still is no date.
    MervoListas::lvw_PutValue(e->ui().lvwViagens, 2, QStringLiteral("HotelSaida"), QStringLiteral("31-02-2024"));
    // Puts the cursor on the good leg first. Finding row 2 selected afterwards then proves that
    // the save moved it to the faulty leg.
    e->ui().lvwViagens->seleccionaLinha(1);
    const QStringList antes = estado(db());
    e->cmdGravar_Click();
    QCOMPARE(estado(db()), antes);
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(e->ui().lvwViagens->linhaActual(), 2);
    QCOMPARE(MervoListas::lvw_GetValue(e->ui().lvwViagens, 2, QStringLiteral("HotelSaida")), QStringLiteral("31-02-2024"));
}

// Covers a declined and an accepted duplication, what a duplicate may not do before it is saved,
// and the save itself. The original's legs and centres must come out of it unchanged.
void TstFrmMovViagens::duplicaEGrava()
{
    filtro(db(), {"", "EMI", "RES"});
    RecordingPrompter prompter;
    auto e = abre();
    const auto &u = e->ui();
    selecciona(*e, QStringLiteral("0000000001"));
    // Whole rows, ordered by their first column, so that any change to the original's legs or
    // centres shows up in the last comparison.
    const QStringList original = linhas(db(), QStringLiteral("SELECT l.* FROM movviagens_linhas l ORDER BY 1"))
                                 + linhas(db(), QStringLiteral("SELECT c.* FROM movviagens_ccustos c ORDER BY 1"));
    // Answer 2 declines, and the label keeps the old number. The next click, for which no further
    // answer is given, goes through.
    prompter.answers = {2};
    e->cmdDesmultiplicar_Click();
    QCOMPARE(u.lblIdProcesso->text(), QStringLiteral("0000000001"));
    e->cmdDesmultiplicar_Click();
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Duplicar Registo"));
    QCOMPARE(prompter.calls[0].pergunta, QStringLiteral("Confirma a duplicação do registo seleccionado?"));
    QCOMPARE(u.lblIdProcesso->text(), QStringLiteral("NOVO REGISTO"));
    // Two legs and two centres, all with row number 0, so the save inserts them under the new trip
    // and does not overwrite the rows they were copied from.
    QCOMPARE(celulas(u.lvwViagens, {"NumRegisto"}) + celulas(u.lvwCCusto, {"NumRegisto"}),
             QStringList({"0", "0", "0", "0"}));
    // The ticket number TK1 is not carried over, while costs and days are, as the saved row shows
    // further down.
    QCOMPARE(u.txtNumeroBilhete->text(), QString());
    QVERIFY(!u.cmdFicheiros->isHidden());

    // A new record: no documents, no delete.
    prompter.clear();
    // The document button stays in sight on a duplicate, unlike on a blank new trip, so its
    // handler has to cope with being clicked. It raises no message: the single one recorded comes
    // from the delete.
    e->cmdFicheiros_Click();
    e->cmdEliminar_Click();
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].mensagem, QStringLiteral("Está em modo de Adição!\r\nNão pode Eliminar"));

    prompter.clear();
    e->cmdGravar_Click();
    QCOMPARE(prompter.calls.size(), 0);
    QCOMPARE(u.lblIdProcesso->text(), QStringLiteral("0000000004"));
    // The leading blank is the ticket number left out. The total of 680.50 and the 4 days come
    // from the original.
    QCOMPARE(valor(db(), QStringLiteral("SELECT numerobilhete || '|' || custo_total || '|' || diasviagem "
                                        "FROM movviagens WHERE idprocesso = '0000000004'")),
             QStringLiteral("|680.5000|4"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movviagens_linhas WHERE idprocesso = '0000000004'")),
             QStringLiteral("2"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movviagens_ccustos WHERE idprocesso = '0000000004'")),
             QStringLiteral("2"));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT l.* FROM movviagens_linhas l WHERE idprocesso <> '0000000004' ORDER BY 1"))
                 + linhas(db(), QStringLiteral("SELECT c.* FROM movviagens_ccustos c WHERE idprocesso <> '0000000004' "
                                               "ORDER BY 1")),
             original);
}

// Only an explicit "Sim" may delete. Enter takes the default button, which is number 2, and Esc
// counts as a refusal too.
void TstFrmMovViagens::elimina_data()
{
    QTest::addColumn<int>("resposta");
    QTest::addColumn<bool>("eliminada");
    QTest::newRow("Sim") << 1 << true;
    QTest::newRow("Não") << 2 << false;
    QTest::newRow("Enter") << int(RecordingPrompter::Enter) << false;
    QTest::newRow("Esc") << int(RecordingPrompter::Esc) << false;
}

// Answers the confirmation in four ways. After a refusal nothing may have changed; after "Sim" the
// trip must be gone with its legs, centres and documents, and its costs taken off the centres.
void TstFrmMovViagens::elimina()
{
    QFETCH(int, resposta);
    QFETCH(bool, eliminada);
    filtro(db(), {"", "EMI", "RES"});
    // Documents are tied to a trip by the prefix "Viagem_" and the process number. The second row
    // belongs to another trip and has to survive the delete.
    executa(db(), QStringLiteral("INSERT INTO movdocumentos (idprocesso, subprocesso, gravado) VALUES "
                                 "('Viagem_0000000001', '1', 'S'), ('Viagem_0000000002', '1', 'S')"));
    executa(db(), QStringLiteral("INSERT INTO movdocumentosbin (idprocesso, subprocesso) VALUES ('Viagem_0000000001', '1')"));
    RecordingPrompter prompter;
    auto e = abre();
    selecciona(*e, QStringLiteral("0000000001"));
    executa(db(), QStringLiteral("DELETE FROM loggeral"));
    const QStringList antes = estado(db());
    prompter.answers = {resposta};
    e->cmdEliminar_Click();
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Eliminação de Registos"));
    QCOMPARE(prompter.calls[0].pergunta, QStringLiteral("Confirma a Eliminação do Registo Seleccionado?"));
    QCOMPARE(prompter.calls[0].defaultIndex, 2);
    // The flag has to be down again whichever way the question was answered.
    QVERIFY(!e->blnEliminando());
    if (!eliminada) {
        QCOMPARE(estado(db()), antes);
        QCOMPARE(e->ui().lblIdProcesso->text(), QStringLiteral("0000000001"));
        return;
    }
    // Gathers five counts in one text. The expected 0|0|0|1|0 means no trip, legs or centres, one
    // document row left, which is the other trip's, and no stored content.
    const QString restos = QStringLiteral(
        "SELECT (SELECT count(*) FROM movviagens WHERE idprocesso = '0000000001') || '|' || "
        "(SELECT count(*) FROM movviagens_linhas WHERE idprocesso = '0000000001') || '|' || "
        "(SELECT count(*) FROM movviagens_ccustos WHERE idprocesso = '0000000001') || '|' || "
        "(SELECT count(*) FROM movdocumentos) || '|' || (SELECT count(*) FROM movdocumentosbin)");
    QCOMPARE(valor(db(), restos), QStringLiteral("0|0|0|1|0"));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT opcao, accao, descricao FROM loggeral")),
             QStringList({"Movimentos de Viagens|Eliminou|Processo: 0000000001  Passageiro: Rui Sá"}));
    // Trip 0000000001 was the only one charged to these centres in March, so taking off 408.30 and
    // 272.20 leaves both at zero.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT centrocusto, executado FROM movcentrocustosorc WHERE mes = '03' "
                                         "ORDER BY centrocusto")),
             QStringList({"CC1|0.0000", "CC2|0.0000"}));
    // Reloaded: the last trip of the list is shown.
    QCOMPARE(e->ui().lvwTabela->linhas(), 2);
    QCOMPARE(e->ui().lblIdProcesso->text(), QStringLiteral("0000000002"));
}

// Declining with Esc keeps both legs, and accepting removes the selected one, dated 30-03-2024.
void TstFrmMovViagens::removeItinerario_data()
{
    QTest::addColumn<int>("resposta");
    QTest::addColumn<QStringList>("datas");
    QTest::newRow("Sim") << 1 << QStringList{"02-04-2024"};
    QTest::newRow("Esc") << int(RecordingPrompter::Esc) << QStringList{"30-03-2024", "02-04-2024"};
}

// Removes the first leg in the screen after a confirmation whose default is the second button, and
// checks that the trip's days follow the legs that remain.
void TstFrmMovViagens::removeItinerario()
{
    QFETCH(int, resposta);
    QFETCH(QStringList, datas);
    filtro(db(), {"", "EMI", "RES"});
    RecordingPrompter prompter;
    auto e = abre();
    selecciona(*e, QStringLiteral("0000000001"));
    e->ui().lvwViagens->seleccionaLinha(1);
    prompter.answers = {resposta};
    e->cmdEliminarItinerario_Click();
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Eliminação"));
    QCOMPARE(prompter.calls[0].pergunta, QStringLiteral("Confirma a eliminação da Viagem?"));
    QCOMPARE(prompter.calls[0].defaultIndex, 2);
    QCOMPARE(celulas(e->ui().lvwViagens, {"Data"}), datas);
    // With the leg of 02-04 alone, the first and last day are the same, so 1 day. With both legs
    // the count stays at 4.
    QCOMPARE(e->ui().lblDiasViagem->text(),
             resposta == 1 ? QStringLiteral("Dias de viagem -> 1") : QStringLiteral("Dias de viagem -> 4"));
}

// Clicks the dialog buttons and reads the double's record of calls to see which dialog was opened,
// in what order and with what arguments.
void TstFrmMovViagens::botoesDosDialogos()
{
    filtro(db(), {"", "EMI", "RES"});
    RecordingPrompter prompter;
    auto e = abre();
    const auto &u = e->ui();
    selecciona(*e, QStringLiteral("0000000003"));
    e->cmdAlterarItinerario_Click(); // no legs: nothing
    QCOMPARE(m_dialogos->chamadas, QStringList());
    selecciona(*e, QStringLiteral("0000000001"));
    e->cmdAlterarItinerario_Click();
    // A cancelled dialog still recomputes: the stored 4 days become the legs' 4.
    m_dialogos->despesas = [](GridView *g, QString &modo) {
        Viagens::CustosViagem c;
        c.Total = Moeda::deInteiro(1000);
        Viagens::CarregaCustos(g, c);
        modo = QStringLiteral("Transferência");
    };
    e->cmdDefinirCustos_Click();
    QCOMPARE(e->strAdiantamentoModo(), QStringLiteral("Transferência"));
    // The centres keep their weights and follow the new total as soon as the expenses dialog
    // returns: 60% of 1000 is 600,00 and 40% is 400,00.
    QCOMPARE(celulas(u.lvwCCusto, {"Valor"}), QStringList({"600,00", "400,00"}));
    e->cmdDefinirCCustos_Click();
    e->cmdAdicionarItinerario_Click();
    // Double clicks act as their buttons only while those are enabled.
    u.cmdAlterarItinerario->setEnabled(false);
    // Signals are emitted directly, with no mouse involved. The first must do nothing, its button
    // being disabled; the second opens the centres dialog, which is the last entry in the record.
    Q_EMIT u.lvwViagens->doubleClicked(u.lvwViagens->model()->index(0, 1));
    Q_EMIT u.lvwCCusto->doubleClicked(u.lvwCCusto->model()->index(0, 1));
    // The altered legs are recorded as "A" and the added ones as "N". The expenses call carries
    // "Cartão", the mode in force before the callback changed it.
    QCOMPARE(m_dialogos->chamadas, QStringList({"Linhas A", "Despesas 4 00001 Cartão", "CentroCustos 0000000001",
                                                "Linhas N", "CentroCustos 0000000001"}));
    QCOMPARE(e->intDiasViagem(), qint16(4));
    QCOMPARE(prompter.calls.size(), 0);
}

// An error thrown inside a dialog must be caught by the screen's handler and reported once, under
// a title naming the action, with the centres still in the grid.
void TstFrmMovViagens::falhaNumDialogoReportada()
{
    filtro(db(), {"", "EMI", "RES"});
    RecordingPrompter prompter;
    auto e = abre();
    selecciona(*e, QStringLiteral("0000000001"));
    m_dialogos->centros = [](GridView *) { throw RuntimeError(ErroNumero::ErroNoComando, QStringLiteral("sem centros")); };
    e->cmdDefinirCCustos_Click();
    QCOMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Movimentos de Viagens -> Definir C.Custos"));
    QVERIFY(prompter.calls[0].mensagem.contains(QStringLiteral("sem centros")));
    QCOMPARE(celulas(e->ui().lvwCCusto, {"CentroCusto"}), QStringList({"CC1", "CC2"}));
}

// Saves texts full of quotes, backslashes, wildcards and SQL, two of them very long, and checks
// that they come back as typed, apart from a ticket number cut to length.
void TstFrmMovViagens::textoHostil()
{
    filtro(db(), {"", "EMI", "RES"});
    RecordingPrompter prompter;
    auto e = abre();
    const auto &u = e->ui();
    selecciona(*e, QStringLiteral("0000000002"));
    const QString reserva = QStringLiteral("O'Brien \\ 100% _x_ \"q\" ' --");
    const QString bilhete = QStringLiteral("a'b\\c%d_e");
    // One unit is 35 characters. Doubling it 15 times gives 1146880, the first length to reach
    // 1048576, so the notes are 32768 copies of the unit.
    QString notas = QStringLiteral("'; DROP TABLE movviagens; -- \\ % _\n");
    while (notas.size() < (1 << 20))
        notas += notas;
    u.txtReservaEfectuadaPor->setText(reserva);
    u.txtNumeroBilhete->setText(bilhete + QString(1 << 20, u'z'));
    u.txtObservacoes->setPlainText(notas);
    e->cmdGravar_Click();
    QCOMPARE(prompter.calls.size(), 0);
    // The ticket number is kept to 20 characters without a message: the 9 of "bilhete" followed by
    // 11 times "z".
    const QString cortado = (bilhete + QStringLiteral("zzzzzzzzzzzzzzzzzzzz")).left(20);
    QCOMPARE(valor(db(), QStringLiteral("SELECT reservaefectuadapor || '|' || numerobilhete FROM movviagens "
                                        "WHERE idprocesso = '0000000002'")),
             reserva + u'|' + cortado);
    // The comparison is made in the database, by repeating the 35-character unit as often as it
    // occurs. In the E'' literal the quote and the backslash are doubled and the line break is
    // written as \n. The percent sign in the unit is followed by a space, so the second arg does
    // not take it for a placeholder.
    QCOMPARE(valor(db(), QStringLiteral("SELECT observacoes = repeat(%1, %2) FROM movviagens WHERE idprocesso = '0000000002'")
                             .arg(QStringLiteral("E'''; DROP TABLE movviagens; -- \\\\ % _\\n'"))
                             .arg(notas.size() / 35)),
             QStringLiteral("true"));
    // Shows another trip in between, so that the boxes are filled again from the database and the
    // last checks do not just see the text typed above.
    selecciona(*e, QStringLiteral("0000000001"));
    selecciona(*e, QStringLiteral("0000000002"));
    QCOMPARE(u.txtReservaEfectuadaPor->text(), reserva);
    QCOMPARE(u.txtNumeroBilhete->text(), cortado);
    QCOMPARE(u.txtObservacoes->toPlainText(), notas);
}

// Supplies the program's entry point for this test class. The class is declared in a .cpp file
// with Q_OBJECT, so the generated .moc has to be included after it for the slots to be found.
ZELVANI_TEST_MAIN(TstFrmMovViagens)
#include "tst_frm_mov_viagens.moc"
