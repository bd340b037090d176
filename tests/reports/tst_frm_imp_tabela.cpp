// The listing screens as the menu opens them through the gate: their form, controls and orders,
// the passengers' region list, and two printouts in a row with the chosen order and region.
#include "apoio_listagens.h"
#include "app/acessos_direitos.h"
#include "app/apoio_acessos.h"
#include "app/registo_ecras.h"
#include "controls/controlo_base.h"
#include "controls/selopta.h"
#include "reports/ecras_reports.h"
#include "reports/frm_imp_tabela.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "util/sessao.h"

#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QtTest>

namespace {

QStringList itensDaCombo(const QComboBox *c)
{
    QStringList r;
    for (int i = 0; i < c->count(); ++i)
        r << c->itemText(i);
    return r;
}

} // namespace

class TstFrmImpTabela : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_bd = apoio_listagens::baseDados(QStringLiteral("frmimptab"));
        EstadoLogin::actual().UtilizadorActual = TestCluster::get().superuser;
        EstadoLogin::actual().SuperUtilizador = true;
    }
    void cleanup() { m_bd.reset(); }
    void abrePeloMenu_data();
    void abrePeloMenu();
    void regioes();
    void regioesSemLigacao();
    void imprimeDuasVezes();

private:
    std::unique_ptr<TestDatabase> m_bd;
};

void TstFrmImpTabela::abrePeloMenu_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("altura");
    QTest::addColumn<QString>("ordens");
    QTest::addColumn<bool>("regiao");

    const QString porCodigo = "Por Código;Designacao:Por Designação;";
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
    QTest::newRow("utilizadores") << "frmImpTabUtilizadores" << "Impressão da Tabela de Utilizadores" << 2205
                                  << "Utilizador:Por Utilizador;Email_Conta:Por Email;" << false;
    QTest::newRow("itinerários") << "frmImpTabItinerarios" << "Impressão da Tabela de Itinerários" << 2190
                                 << "Itinerario:" + porCodigo << false;
}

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
    apoio_acessos::AnfitriaoGravador anfitriao;
    RecordingPrompter prompter;
    QVERIFY(acessos.FormAcessos(form, true, false));
    QCOMPARE(anfitriao.chamadas, QStringList{"mostra " + form});
    auto *f = qobject_cast<frmImpTabela *>(anfitriao.aberto(form));
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), caption);
    QCOMPARE(f->size(), QSize(ControloBase::twipsParaPixels(f, 8925, Qt::Horizontal),
                              ControloBase::twipsParaPixels(f, altura)));
    QCOMPARE(f->eselOrder()->lista(), ordens);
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

void TstFrmImpTabela::regioes()
{
    m_bd->exec("INSERT INTO tabpassageiros (passageiro, regiao) VALUES ('1', 'Porto'), ('2', NULL), ('3', 'Braga'), "
               "('4', 'Porto')");
    frmImpTabela f(*ListagensTabelas::descricao(u"frmImpTabPassageiros"));
    f.Carrega();
    // The distinct regions, never NULL, then every region, chosen.
    QCOMPARE(itensDaCombo(f.cmbRegiao()), (QStringList{"Braga", "Porto", "<TODAS>"}));
    QCOMPARE(f.cmbRegiao()->currentText(), QStringLiteral("<TODAS>"));
    QVERIFY(!f.cmbRegiao()->isEditable());
}

void TstFrmImpTabela::regioesSemLigacao()
{
    m_bd.reset();
    frmImpTabela f(*ListagensTabelas::descricao(u"frmImpTabPassageiros"));
    f.Carrega();
    QCOMPARE(itensDaCombo(f.cmbRegiao()), QStringList{"<TODAS>"});
}

void TstFrmImpTabela::imprimeDuasVezes()
{
    // A region holding an apostrophe lists its passengers; each printout is a document of its own.
    m_bd->exec("INSERT INTO tabpassageiros (passageiro, designacao, regiao) VALUES ('00001', 'Zé', 'Terra d''Ouro'), "
               "('00002', 'Ana', 'Terra d''Ouro'), ('00003', 'Rui', 'Porto')");
    RecordingPrompter prompter;
    frmImpTabela f(*ListagensTabelas::descricao(u"frmImpTabPassageiros"));
    f.Carrega();
    f.eselOrder()->setChave(QStringLiteral("Designacao"));
    f.cmbRegiao()->setCurrentText(QStringLiteral("Terra d'Ouro"));
    apoio_listagens::Corrida primeira;
    f.setSaida(primeira.saida());
    f.cmdImprimir()->click();
    QVERIFY(primeira.mostrado);
    QCOMPARE(primeira.desenhado.filter(QRegularExpression("^1\\|3\\d\\|20\\|")),
             (QStringList{"1|30|20|Ana", "1|34|20|Zé"}));

    f.cmbRegiao()->setCurrentText(ListagensTabelas::Todas);
    apoio_listagens::Corrida segunda;
    f.setSaida(segunda.saida());
    f.cmdImprimir()->click();
    QCOMPARE(segunda.desenhado.filter(QRegularExpression("^1\\|3\\d\\|20\\|")),
             (QStringList{"1|30|20|Ana", "1|34|20|Rui", "1|38|20|Zé"}));
    // The order and region stay as chosen.
    QCOMPARE(f.eselOrder()->chave(), QStringLiteral("Designacao"));
    QCOMPARE(primeira.documento->numeroPaginas(), 1);
    QVERIFY(prompter.calls.isEmpty());
}

ZELVANI_TEST_MAIN(TstFrmImpTabela)
#include "tst_frm_imp_tabela.moc"
