// The listing screens as the menu opens them through the gate: their form, controls and orders,
// the passengers' region list, two printouts in a row with the chosen order and region, and each
// listing printed to the screen whole through the output chooser and the preview themselves.
#include "apoio_listagens.h"
#include "app/acessos_direitos.h"
#include "app/apoio_acessos.h"
#include "app/registo_ecras.h"
#include "controls/controlo_base.h"
#include "controls/selopta.h"
#include "reports/ecras_reports.h"
#include "reports/frm_imp_tabela.h"
#include "report/wvs_print.h"
#include "support/executor_modal_guiado.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "util/registo_forms.h"
#include "util/sessao.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

namespace {

// Gives the visible texts in list order, so one comparison covers content, sorting and duplicates.
QStringList itensDaCombo(const QComboBox *c)
{
    QStringList r;
    for (int i = 0; i < c->count(); ++i)
        r << c->itemText(i);
    return r;
}

} // namespace

// The login state is a single object shared by the whole program, so init sets the user again for
// each row and cleanup clears the server and database names.
class TstFrmImpTabela : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_bd = apoio_listagens::baseDados(QStringLiteral("frmimptab"));
        // Set for every row because inteiraPeloEcra replaces this user with the cluster's peer
        // user.
        EstadoLogin::actual().UtilizadorActual = TestCluster::get().superuser;
        EstadoLogin::actual().SuperUtilizador = true;
    }
    void cleanup()
    {
        m_bd.reset();
        // inteiraPeloEcra fills these two in; left as they were, the next test would start with
        // the name of a database already released.
        EstadoLogin::actual().ServidorActual.clear();
        EstadoLogin::actual().BaseDadosActual.clear();
    }
    void abrePeloMenu_data();
    void abrePeloMenu();
    void regioes();
    void regioesSemLigacao();
    void imprimeDuasVezes();
    void inteiraPeloEcra_data();
    void inteiraPeloEcra();
    void fecharLevaAJanela_data();
    void fecharLevaAJanela();

private:
    // regioesSemLigacao releases it before cleanup does; resetting an empty unique_ptr does
    // nothing.
    std::unique_ptr<TestDatabase> m_bd;
};

// Heights are in twips. The order lists are written as the control holds them, "key:text;" for
// each option.
void TstFrmImpTabela::abrePeloMenu_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("altura");
    QTest::addColumn<QString>("ordens");
    QTest::addColumn<bool>("regiao");

    // Begins in the middle of an option on purpose: each row puts its own key before it, so
    // "Hotel:" gives "Hotel:Por Código;Designacao:Por Designação;".
    const QString porCodigo = "Por Código;Designacao:Por Designação;";
    // The only form with the region list, hence its greater height and its third order, whose key
    // names three columns separated by commas.
    QTest::newRow("passageiros") << "frmImpTabPassageiros" << "Impressão da Tabela de Passageiros" << 2625
                                 << "Passageiro:" + porCodigo + "Regiao,Concelho,Designacao:Por Região e Concelho;" << true;
    QTest::newRow("hotéis") << "frmImpTabHoteis" << "Impressão da Tabela de Hotéis" << 2205 << "Hotel:" + porCodigo << false;
    QTest::newRow("agências") << "frmImpTabAgencias" << "Impressão da Tabela de Agências" << 2205
                              << "Agencia:" + porCodigo << false;
    QTest::newRow("seguradoras") << "frmImpTabSeguradoras" << "Impressão da Tabela de Seguradoras" << 2205
                                 << "Seguradora:" + porCodigo << false;
    QTest::newRow("motivos") << "frmImpTabMotivosViagem" << "Impressão da Tabela de Motivos da Viagem" << 2205
                             << "MotivoViagem:" + porCodigo << false;
    QTest::newRow("centros") << "frmImpTabCentroCustos" << "Impressão da Tabela de Centros de Custo" << 2205
                             << "CentroCusto:" + porCodigo << false;
    QTest::newRow("estados") << "frmImpTabEstadosBilhete" << "Impressão da Tabela de Estados do Bilhete" << 2205
                             << "EstadoBilhete:" + porCodigo << false;
    QTest::newRow("viaturas") << "frmImpTabViaturas" << "Impressão da Tabela de Viaturas" << 2205
                              << "Viatura:" + porCodigo << false;
    // Does not use the shared text: users are ordered by name or e-mail, with no designation.
    QTest::newRow("utilizadores") << "frmImpTabUtilizadores" << "Impressão da Tabela de Utilizadores" << 2205
                                  << "Utilizador:Por Utilizador;Email_Conta:Por Email;" << false;
    QTest::newRow("itinerários") << "frmImpTabItinerarios" << "Impressão da Tabela de Itinerários" << 2190
                                 << "Itinerario:" + porCodigo << false;
}

// Opens each form by its name through FormAcessos and checks the one the host received, not one
// built here.
void TstFrmImpTabela::abrePeloMenu()
{
    QFETCH(QString, form);
    QFETCH(QString, caption);
    QFETCH(int, altura);
    QFETCH(QString, ordens);
    QFETCH(bool, regiao);
    RegistoEcras registo(ecrasDoPrograma());
    RegistaEcrasReports(registo);
    Acessos acessos(registo);
    // Must exist before FormAcessos is called: it records the request to show the form and
    // afterwards hands the opened form over by name.
    apoio_acessos::AnfitriaoGravador anfitriao;
    RecordingPrompter prompter;
    QVERIFY(acessos.FormAcessos(form, true, false));
    QCOMPARE(anfitriao.chamadas, QStringList{"mostra " + form});
    // The cast gives null if the name led to a form of another class, and the next check stops the
    // test there.
    auto *f = qobject_cast<frmImpTabela *>(anfitriao.aberto(form));
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), caption);
    // Twips become pixels according to the widget, so the expected size is worked out with the
    // same conversion on the same form.
    QCOMPARE(f->size(), QSize(ControloBase::twipsParaPixels(f, 8925, Qt::Horizontal),
                              ControloBase::twipsParaPixels(f, altura)));
    QCOMPARE(f->eselOrder()->lista(), ordens);
    // The first option is the one chosen at the start: cutting "Hotel:Por Código;..." at the first
    // colon leaves "Hotel".
    QCOMPARE(f->eselOrder()->chave(), ordens.section(u':', 0, 0));
    QCOMPARE(f->cmbRegiao() != nullptr, regiao);
    // Without the region row the rule and the buttons stand 480 twips higher.
    const int y = ControloBase::twipsParaPixels(f, regiao ? 1920 : 1440);
    QCOMPARE(f->cmdImprimir()->y(), y);
    QCOMPARE(f->cmdFechar()->y(), y);
    QCOMPARE(f->cmdImprimir()->text(), QStringLiteral("&Imprimir"));
    QCOMPARE(f->cmdFechar()->text(), QStringLiteral("&Fechar"));
    QVERIFY(f->cmdImprimir()->isEnabled());
    for (QWidget *w : std::initializer_list<QWidget *>{f->eselOrder(), f->cmdImprimir(), f->cmdFechar()})
        QCOMPARE(w->property("Tag").toString(), QStringLiteral("1"));
    QVERIFY(prompter.calls.isEmpty());
}

// Four passengers with Porto twice and one NULL must give two regions, sorted, with the entry for
// all of them at the end.
void TstFrmImpTabela::regioes()
{
    m_bd->exec("INSERT INTO tabpassageiros (passageiro, regiao) VALUES ('1', 'Porto'), ('2', NULL), ('3', 'Braga'), "
               "('4', 'Porto')");
    frmImpTabela f(*ListagensTabelas::descricao(u"frmImpTabPassageiros"));
    f.Carrega();
    // The distinct regions, never NULL, then every region, chosen.
    QCOMPARE(itensDaCombo(f.cmbRegiao()), (QStringList{"Braga", "Porto", "<TODAS>"}));
    QCOMPARE(f.cmbRegiao()->currentText(), QStringLiteral("<TODAS>"));
    // Not being editable, the list only takes regions it already holds.
    QVERIFY(!f.cmbRegiao()->isEditable());
}

// The load must go through without a database and still offer the entry for every region.
void TstFrmImpTabela::regioesSemLigacao()
{
    // Comes before the form is built, so that neither its constructor nor its load finds the
    // database.
    m_bd.reset();
    frmImpTabela f(*ListagensTabelas::descricao(u"frmImpTabPassageiros"));
    f.Carrega();
    QCOMPARE(itensDaCombo(f.cmbRegiao()), QStringList{"<TODAS>"});
}

// One form prints twice with different filters into two separate recorders, to show that the
// second run starts anew and leaves the first document alone.
void TstFrmImpTabela::imprimeDuasVezes()
{
    // A region holding an apostrophe lists its passengers; each printout is a document of its own.
    m_bd->exec("INSERT INTO tabpassageiros (passageiro, designacao, regiao) VALUES ('00001', 'Zé', 'Terra d''Ouro'), "
               "('00002', 'Ana', 'Terra d''Ouro'), ('00003', 'Rui', 'Porto')");
    RecordingPrompter prompter;
    frmImpTabela f(*ListagensTabelas::descricao(u"frmImpTabPassageiros"));
    f.Carrega();
    // Ordering by name puts Ana (00002) before Zé (00001), the opposite of the order by code.
    f.eselOrder()->setChave(QStringLiteral("Designacao"));
    // On a list that is not editable setCurrentText picks the entry with this text and does
    // nothing if there is none, so the load has to come first.
    f.cmbRegiao()->setCurrentText(QStringLiteral("Terra d'Ouro"));
    apoio_listagens::Corrida primeira;
    f.setSaida(primeira.saida());
    f.cmdImprimir()->click();
    QVERIFY(primeira.mostrado);
    // Rows are drawn 4 apart from 30, so the pattern 3x covers 30, 34 and 38. A fourth row would
    // fall at 42 and go unnoticed; more passengers here need a wider pattern.
    QCOMPARE(primeira.desenhado.filter(QRegularExpression("^1\\|3\\d\\|20\\|")),
             (QStringList{"1|30|20|Ana", "1|34|20|Zé"}));

    // Lifting the region filter brings Rui from Porto in between the other two.
    f.cmbRegiao()->setCurrentText(ListagensTabelas::Todas);
    apoio_listagens::Corrida segunda;
    f.setSaida(segunda.saida());
    f.cmdImprimir()->click();
    QCOMPARE(segunda.desenhado.filter(QRegularExpression("^1\\|3\\d\\|20\\|")),
             (QStringList{"1|30|20|Ana", "1|34|20|Rui", "1|38|20|Zé"}));
    // The order and region stay as chosen.
    QCOMPARE(f.eselOrder()->chave(), QStringLiteral("Designacao"));
    // Read after the second printout on purpose: the first document still has its single page.
    QCOMPARE(primeira.documento->numeroPaginas(), 1);
    QVERIFY(prompter.calls.isEmpty());
}

// The rows come from the table of listings itself, so a listing added there is tested here too.
// Its table must then accept one of the two inserts below.
void TstFrmImpTabela::inteiraPeloEcra_data()
{
    QTest::addColumn<QString>("form");
    for (const ListagemTabelaDescricao &d : ListagensTabelas::todas())
        QTest::newRow(qPrintable(d.form)) << d.form;
}

// As the menu runs it: the screen through the gate, "&Imprimir" and the chooser's "&Ecrã" pressed
// with the mouse, the preview shown while the rows are drawn. The chooser keeps its list's layout
// and the preview opens on the program's connection while the rows are still coming: every row
// of the table is drawn, in order, and nothing is reported.
void TstFrmImpTabela::inteiraPeloEcra()
{
    QFETCH(QString, form);
    const ListagemTabelaDescricao &d = *ListagensTabelas::descricao(form);
    // The field of the first column serves as key: it is filled by the insert, sorts the expected
    // list and is what the pages are searched for.
    const QString chave = d.colunas.first().campo;
    // More rows than a read brings in one go, so that most are still to come when the chooser opens.
    constexpr int Linhas = 2500;
    // Users are filled with an e-mail in place of a designation, and their codes carry a "u"
    // before the digits, as in u00001.
    if (d.tabela == u"TabUtilizadores")
        m_bd->exec(QStringLiteral("INSERT INTO tabutilizadores (utilizador, email_conta) SELECT 'u' || lpad(g::text, 5, "
                                  "'0'), 'u' || g || '@ostrel.pt' FROM generate_series(1, %1) g")
                       .arg(Linhas));
    else
        m_bd->exec(QStringLiteral("INSERT INTO %1 (%2, designacao) SELECT lpad(g::text, 5, '0'), 'Nome ' || g "
                                  "FROM generate_series(1, %3) g")
                       .arg(d.tabela, chave)
                       .arg(Linhas));
    // The expected codes are read from the table in the database's own order. Padding to five
    // digits makes text order match number order, 00002 before 00010.
    QStringList esperados;
    {
        QSqlQuery q(m_bd->connection());
        QVERIFY(q.exec(QStringLiteral("SELECT %1 FROM %2 WHERE numregisto > 0 ORDER BY %1").arg(chave, d.tabela)));
        while (q.next())
            esperados << q.value(0).toString();
    }
    // Confirms that the listing holds the inserted rows and no others before any screen is opened.
    QCOMPARE(esperados.size(), Linhas);

    // Logged in as at a workstation, so that the chooser keeps its list's layout on the server.
    const TestCluster &cluster = TestCluster::get();
    EstadoLogin &login = EstadoLogin::actual();
    login.ServidorActual = QStringLiteral("%1:%2").arg(cluster.socketDir).arg(cluster.port);
    login.TipoAutenticacao = QStringLiteral("WIN");
    login.UtilizadorActual = cluster.peerUser;
    login.BaseDadosActual = m_bd->name();

    // Makes the print open the real preview window. The factory in use until then is returned and
    // put back after the click.
    const auto fabricaAntes = JanelaPrevisao::instalarFabrica(&WVSPrint::cria);
    RegistoEcras registo(ecrasDoPrograma());
    RegistaEcrasReports(registo);
    Acessos acessos(registo);
    apoio_acessos::AnfitriaoGravador anfitriao;
    RecordingPrompter prompter;
    QVERIFY(acessos.FormAcessos(form, true, false));
    auto *f = qobject_cast<frmImpTabela *>(anfitriao.aberto(form));
    QVERIFY(f);
    f->show();
    // The clicks and the modal windows that follow rely on the form being the active window.
    QVERIFY(QTest::qWaitForWindowActive(f));

    // Handles the chooser when it opens in the middle of the print. The checks inside return only
    // from this function, so the test also looks at the count of dialogs and at "vista" once the
    // print is over.
    ExecutorModalGuiado escolha({[](QDialog &janela) {
        QCOMPARE(janela.objectName(), QStringLiteral("frmPrintAlert"));
        auto *ecra = janela.findChild<QPushButton *>(QStringLiteral("cmdEcra"));
        QVERIFY(ecra);
        QTest::mouseClick(ecra, Qt::LeftButton);
    }});
    // The preview, once its document is whole: every page's codes, then closed.
    QStringList codigos;
    int paginas = 0;
    bool vista = false;
    // The click on Imprimir does not return while the preview is open, so the preview is watched
    // by a timer running in its event loop.
    QTimer espera;
    connect(&espera, &QTimer::timeout, this, [&] {
        // Until the preview is up the active modal window may be none or the chooser; both give
        // null here and the next tick, 5 ms later, tries again.
        auto *w = qobject_cast<WVSPrint *>(QApplication::activeModalWidget());
        if (!w || !w->accao(6)->isEnabled())
            return;
        // Stopped before the pages are read, so this part runs once.
        espera.stop();
        vista = true;
        paginas = w->documento().numeroPaginas();
        // A code cell starts with an optional "u", five digits and "@". From "u00001@" plus the
        // rest, the part before "@" gives "u00001"; headings and names do not match.
        static const QRegularExpression codigo(QStringLiteral("^u?\\d{5}@"));
        // Pages count from 1 and are read in turn, so the codes gather in printed order across
        // page breaks.
        for (int pg = 1; pg <= paginas; ++pg)
            for (const QString &texto : apoio::linhas(w->documento().pagina(pg)))
                if (codigo.match(texto).hasMatch())
                    codigos << texto.section(u'@', 0, 0);
        // Closes the preview, which ends its event loop and lets the click on Imprimir return.
        w->reject();
    });
    // Has to start before the click, which blocks until the printing is over.
    espera.start(5);
    QTest::mouseClick(f->cmdImprimir(), Qt::LeftButton);
    // Covers the case in which the preview never appeared and the timer is still running.
    espera.stop();
    JanelaPrevisao::instalarFabrica(fabricaAntes);

    QCOMPARE(escolha.mostrados, 1);
    QVERIFY(vista);
    QCOMPARE(prompter.operations(), QStringList{});
    QVERIFY(paginas > 1);
    // With the counts compared first, missing or repeated rows show as two numbers before the long
    // lists are compared.
    QCOMPARE(codigos.size(), esperados.size());
    QCOMPARE(codigos, esperados);
}

// The same closing is tried with the button and with its accelerator.
void TstFrmImpTabela::fecharLevaAJanela_data()
{
    QTest::addColumn<bool>("pelaTecla");
    QTest::newRow("rato") << false;
    QTest::newRow("Alt+F") << true;
}

// In the main window's workspace, as the menu shows it: Fechar takes the sub-window with the form,
// leaving no empty window titled with the listing over the other screens.
void TstFrmImpTabela::fecharLevaAJanela()
{
    QFETCH(bool, pelaTecla);
    QMainWindow janela;
    auto *area = new QMdiArea(&janela);
    janela.setCentralWidget(area);
    janela.resize(1000, 700);
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    // Another screen open beside it stays.
    auto *outro = area->addSubWindow(new QWidget);
    outro->show();
    // The guarded pointers to the form and its sub-window turn null when the objects are
    // destroyed, which is what the end of the test waits for.
    QPointer<frmImpTabela> f = new frmImpTabela(*ListagensTabelas::descricao(u"frmImpTabHoteis"));
    RegistoForms::registar(f);
    f->Carrega();
    QPointer<QMdiSubWindow> sub = area->addSubWindow(f);
    sub->show();
    area->setActiveSubWindow(sub);
    // Activation may take a few turns of the event loop, and the key or click below is meant for
    // the active sub-window.
    QTRY_COMPARE(area->activeSubWindow(), sub.data());
    if (pelaTecla) {
        // The key is sent to whatever has the focus, so the focus goes inside the form first.
        f->eselOrder()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::AltModifier);
    } else {
        QTest::mouseClick(f->cmdFechar(), Qt::LeftButton);
    }
    // Destruction may wait for the event loop, so both checks keep trying for a while instead of
    // looking once.
    QTRY_VERIFY(sub.isNull());
    QTRY_VERIFY(f.isNull());
    QCOMPARE(area->subWindowList(), QList<QMdiSubWindow *>{outro});
    // The form must not survive as a window of its own outside the workspace either.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible() || !w->windowTitle().startsWith(u"Impressão da Tabela"), qPrintable(w->windowTitle()));
}

// The class has Q_OBJECT in a .cpp, so the generated .moc must be included below it.
ZELVANI_TEST_MAIN(TstFrmImpTabela)
#include "tst_frm_imp_tabela.moc"
