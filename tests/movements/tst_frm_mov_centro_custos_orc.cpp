// The budget screen offscreen on a database built by the schema pass, with the recording
// prompter and a fixed "today": opening, the two modes (which key controls are open), the
// save's checks and messages, the proposal, the delete's question (Esc keeps the row) and the
// copy's list, and its registration for the menu.
#include "apoio_viagens.h"
#include "support/main_teste.h"

#include "app/registo_ecras.h"
#include "controls/inteiro.h"
#include "controls/selopta.h"
#include "controls/valor.h"
#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "movements/ecras_movements.h"
#include "movements/frm_mov_centro_custos_orc.h"
#include "services/bloqueios.h"
#include "support/fixed_clock.h"
#include "support/recording_prompter.h"
#include "support/titular_bloqueio.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace apoio_viagens;

namespace {

template <typename T = QLineEdit>
T *campo(const QWidget &f, const char *nome)
{
    T *w = f.findChild<T *>(QLatin1String(nome));
    if (!w)
        qFatal("no %s", nome);
    return w;
}

// The grid's rows as "code|year|month|budget".
QStringList grelha(const QWidget &f)
{
    auto *g = campo<GridView>(f, "lvwTabela");
    QStringList r;
    for (int i = 1; i <= g->linhas(); ++i) {
        QStringList c;
        for (const char *campoGrelha : {"CentroCusto", "Ano", "Mes", "Orcamento"})
            c << MervoListas::lvw_GetValue(g, i, QLatin1String(campoGrelha));
        r << c.join(u'|');
    }
    return r;
}

// Which of the four key controls are open: code, "...", year, month.
QString chaveAberta(const QWidget &f)
{
    QString r;
    for (const char *nome : {"txtCentroCusto", "cmdCentroCusto", "eintAno", "eselMes"})
        r += f.findChild<QWidget *>(QLatin1String(nome))->isEnabled() ? u'1' : u'0';
    return r;
}

} // namespace

class TstFrmMovCentroCustosOrc : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void registoDoEcra();
    void abertura();
    void pesquisaMostraUltimaLinha();
    void orcamentoAlemDaMoeda();
    void verificacoes_data();
    void verificacoes();
    void gravaNovoFicaEmEdicao();
    void proposta();
    void eliminacao();
    void copia_data();
    void copia();
    void orcamentoBloqueado_data();
    void orcamentoBloqueado();

private:
    QSqlDatabase db() const { return m_bd->connection(); }
    std::unique_ptr<frmMovCentroCustosOrc> abre()
    {
        auto f = std::make_unique<frmMovCentroCustosOrc>();
        f->Carrega();
        return f;
    }
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<FixedClock> m_relogio;
    std::unique_ptr<RecordingPrompter> m_prompter;
};

void TstFrmMovCentroCustosOrc::init()
{
    // CC1 and CC2 with March and April 2024.
    m_bd = baseDados(QStringLiteral("frm_orcamentos"));
    m_relogio = std::make_unique<FixedClock>(QDate(2024, 3, 15));
    m_prompter = std::make_unique<RecordingPrompter>();
}

void TstFrmMovCentroCustosOrc::cleanup()
{
    m_prompter.reset();
    m_relogio.reset();
    m_bd.reset();
}

void TstFrmMovCentroCustosOrc::registoDoEcra()
{
    RegistoEcras registo(ecrasDoPrograma());
    RegistaEcrasMovements(registo);
    const EntradaEcra *e = registo.entrada(u"frmMovCentroCustosOrc");
    QVERIFY(e && e->temFabrica());
    QCOMPARE(registo.problemas(), QStringList());
    // Building reads nothing: the grid has no columns until the load.
    const auto w = e->constroi();
    QCOMPARE(w->windowTitle(), frmMovCentroCustosOrc::Caption);
    QCOMPARE(campo<GridView>(*w, "lvwTabela")->colunas(), 0);
}

void TstFrmMovCentroCustosOrc::abertura()
{
    const auto f = abre();
    // This year's January: nothing, so the screen opens in add mode with a cleared record.
    QCOMPARE(campo(*f, "txtPesquisa_Ano")->text(), QStringLiteral("2024"));
    QCOMPARE(campo(*f, "txtPesquisa_Mes")->text(), QStringLiteral("01"));
    QCOMPARE(grelha(*f), QStringList());
    QCOMPARE(chaveAberta(*f), QStringLiteral("1111"));
    QCOMPARE(campo<Inteiro>(*f, "eintAno")->valor(), 2024);
    QCOMPARE(campo<SelOpta>(*f, "eselMes")->Texto(), QStringLiteral("Não definido"));
    QVERIFY(m_prompter->calls.isEmpty());

    // Eliminar in add mode refuses on two lines; with nothing shown nothing else happens.
    f->cmdEliminar_Click();
    QCOMPARE(m_prompter->operations(), QStringList{"alertInfo"});
    QCOMPARE(m_prompter->calls.first().mensagem, QStringLiteral("Está em modo de Adição!\r\nNão pode Eliminar"));
    QCOMPARE(m_prompter->calls.first().botoes, QStringList{"&Ok"});
}

void TstFrmMovCentroCustosOrc::pesquisaMostraUltimaLinha()
{
    const auto f = abre();
    // A month typed as "3" reads "03" once the box is left.
    campo(*f, "txtPesquisa_Mes")->setText(QStringLiteral("3"));
    f->txtPesquisa_Mes_LostFocus();
    QCOMPARE(campo(*f, "txtPesquisa_Mes")->text(), QStringLiteral("03"));
    executa(db(), QStringLiteral("UPDATE movcentrocustosorc SET orcamento = 1234.5, observacoes = NULL, "
                                 "alertpercentanual = 7 WHERE centrocusto = 'CC2' AND mes = '03'"));
    f->cmdPesquisar_Click();
    QCOMPARE(grelha(*f), QStringList({"CC1|2024|03|1.000,00", "CC2|2024|03|1.234,50"}));
    // The last row is shown, in edit mode.
    QCOMPARE(campo(*f, "txtCentroCusto")->text(), QStringLiteral("CC2"));
    QVERIFY(campo<QLabel>(*f, "lblCentroCusto")->text().contains(QStringLiteral("Produção")));
    QCOMPARE(campo<SelOpta>(*f, "eselMes")->chave(), QStringLiteral("03"));
    QCOMPARE(campo<Valor>(*f, "evalOrcamento")->valor(), m("1234.5"));
    QCOMPARE(campo<Valor>(*f, "evalAlertPercentAnual")->valor(), m("7"));
    QCOMPARE(campo<QPlainTextEdit>(*f, "txtObservacoes")->toPlainText(), QString());
    QCOMPARE(chaveAberta(*f), QStringLiteral("0000"));
    QVERIFY(f->numRegistoMostrado() > 0);
}

void TstFrmMovCentroCustosOrc::verificacoes_data()
{
    QTest::addColumn<QString>("centro");
    QTest::addColumn<QString>("mes");
    QTest::addColumn<QString>("orcamento");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("blank centre") << "   " << "05" << "1" << "Não definiu o Centro de Custo!";
    QTest::newRow("no month") << "CC1" << "" << "1" << "Não definiu o Mês!";
    QTest::newRow("negative budget") << "CC1" << "05" << "-1" << "O valor do orçamento não pode ser negativo!";
}

void TstFrmMovCentroCustosOrc::verificacoes()
{
    QFETCH(QString, centro);
    QFETCH(QString, mes);
    QFETCH(QString, orcamento);
    QFETCH(QString, mensagem);
    const auto f = abre();
    f->cmdAdicionar_Click();
    const QStringList antes = estado(db());
    campo(*f, "txtCentroCusto")->setText(centro);
    campo<SelOpta>(*f, "eselMes")->setChave(mes);
    campo<Valor>(*f, "evalOrcamento")->setValor(m(orcamento.toLatin1().constData()));
    m_prompter->clear();
    f->cmdGravar_Click();
    QCOMPARE(m_prompter->operations(), QStringList{"alertInfo"});
    QCOMPARE(m_prompter->calls.first().titulo, QString());
    QCOMPARE(m_prompter->calls.first().mensagem, mensagem);
    QCOMPARE(m_prompter->calls.first().icon, 0);
    QCOMPARE(estado(db()), antes);
    QCOMPARE(chaveAberta(*f), QStringLiteral("1111"));
}

void TstFrmMovCentroCustosOrc::gravaNovoFicaEmEdicao()
{
    const auto f = abre();
    campo(*f, "txtPesquisa_Mes")->setText(QStringLiteral("03"));
    f->cmdPesquisar_Click();
    f->cmdAdicionar_Click();
    QCOMPARE(chaveAberta(*f), QStringLiteral("1111"));
    campo(*f, "txtCentroCusto")->setText(QStringLiteral("CC1"));
    f->txtCentroCusto_LostFocus();
    campo<SelOpta>(*f, "eselMes")->setChave(QStringLiteral("05"));
    campo<Valor>(*f, "evalOrcamento")->setValor(Moeda()); // 0 passes
    campo<QPlainTextEdit>(*f, "txtObservacoes")->setPlainText(QStringLiteral("x'); --"));
    f->cmdGravar_Click();
    QVERIFY2(m_prompter->calls.isEmpty(), qPrintable(m_prompter->operations().join(u',')));
    QCOMPARE(valor(db(), QStringLiteral("SELECT orcamento || '|' || observacoes FROM movcentrocustosorc "
                                        "WHERE centrocusto = 'CC1' AND ano = '2024' AND mes = '05'")),
             QStringLiteral("0.0000|x'); --"));
    // May is outside the search: the grid keeps March and shows its last row, in edit mode.
    QCOMPARE(grelha(*f), QStringList({"CC1|2024|03|1.000,00", "CC2|2024|03|1.000,00"}));
    QCOMPARE(campo(*f, "txtCentroCusto")->text(), QStringLiteral("CC2"));
    QCOMPARE(chaveAberta(*f), QStringLiteral("0000"));
}

void TstFrmMovCentroCustosOrc::proposta()
{
    executa(db(), QStringLiteral("UPDATE movcentrocustosorc SET alertpercentanual = 80 WHERE centrocusto = 'CC1'"));
    const auto f = abre();
    auto *anual = campo<Valor>(*f, "evalAlertPercentAnual");
    f->cmdAdicionar_Click();
    campo(*f, "txtCentroCusto")->setText(QStringLiteral("CC1"));
    f->txtCentroCusto_LostFocus();
    QCOMPARE(anual->valor(), m("80"));
    // A value typed before stays; another year has no proposal.
    anual->setValor(m("3"));
    f->PropoeDados();
    QCOMPARE(anual->valor(), m("3"));
    anual->setValor(Moeda());
    campo<Inteiro>(*f, "eintAno")->setValor(2025);
    f->PropoeDados();
    QCOMPARE(anual->valor(), Moeda());
    // The month choice proposes too.
    campo<Inteiro>(*f, "eintAno")->setValor(2024);
    campo<SelOpta>(*f, "eselMes")->setChave(QStringLiteral("06"));
    QCOMPARE(anual->valor(), m("80"));

    // In edit mode nothing is proposed.
    campo(*f, "txtPesquisa_Mes")->setText(QString());
    f->cmdPesquisar_Click();
    anual->setValor(Moeda());
    f->PropoeDados();
    QCOMPARE(anual->valor(), Moeda());
}

void TstFrmMovCentroCustosOrc::eliminacao()
{
    const auto f = abre();
    campo(*f, "txtPesquisa_Mes")->setText(QString());
    f->cmdPesquisar_Click();
    QCOMPARE(grelha(*f).size(), 4);
    const qint64 mostrado = f->numRegistoMostrado();
    QCOMPARE(campo(*f, "txtCentroCusto")->text(), QStringLiteral("CC2"));

    // Esc answers "&Não": the row stays.
    m_prompter->answers = {RecordingPrompter::Esc};
    f->cmdEliminar_Click();
    QCOMPARE(m_prompter->operations(), QStringList{"alertYesNo"});
    const PromptCall &p = m_prompter->calls.first();
    QCOMPARE(p.titulo, QStringLiteral("Eliminação de Registos"));
    QCOMPARE(p.pergunta, QStringLiteral("Confirma a Eliminação do Registo Seleccionado?"));
    QCOMPARE(p.botoes, QStringList({"&Sim", "&Não"}));
    QCOMPARE(p.defaultIndex, 1);
    QCOMPARE(p.escAnswer, 2);
    QCOMPARE(grelha(*f).size(), 4);

    m_prompter->clear();
    f->cmdEliminar_Click(); // Enter: "&Sim"
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movcentrocustosorc WHERE numregisto = %1").arg(mostrado)),
             QStringLiteral("0"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT accao || '|' || descricao FROM loggeral")),
             QStringLiteral("Eliminou|C.C.:CC2 Ano:2024 Mês:04"));
    QCOMPARE(grelha(*f), QStringList({"CC1|2024|03|1.000,00", "CC1|2024|04|1.000,00", "CC2|2024|03|1.000,00"}));
    // The record area stays empty with the key locked; a second delete has nothing to act on.
    QCOMPARE(campo(*f, "txtCentroCusto")->text(), QString());
    QCOMPARE(chaveAberta(*f), QStringLiteral("0000"));
    m_prompter->clear();
    f->cmdEliminar_Click();
    QVERIFY(m_prompter->calls.isEmpty());
    QCOMPARE(grelha(*f).size(), 3);
}

void TstFrmMovCentroCustosOrc::copia_data()
{
    QTest::addColumn<int>("escolha");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("linhas2024");
    QTest::newRow("cancelled") << 0 << "" << "4";
    QTest::newRow("this month, already there") << 1 << "Não foi efectuada qualquer Cópia." << "4";
    QTest::newRow("this year") << 2 << "Cópia efectuada." << "24";
}

void TstFrmMovCentroCustosOrc::copia()
{
    QFETCH(int, escolha);
    QFETCH(QString, mensagem);
    QFETCH(QString, linhas2024);
    const auto f = abre();
    m_prompter->answers = {escolha};
    f->cmdCopiaRegistos_Click();
    const PromptCall &p = m_prompter->calls.first();
    QCOMPARE(p.operation, QStringLiteral("alertList"));
    QCOMPARE(p.titulo, QStringLiteral("Esta opção permite efectuar uma cópia de todos os Centros de Custos. "));
    QCOMPARE(p.mensagem, QStringLiteral("Nota: Deve existir pelo menos um registo para cada Centro de Custo."));
    QCOMPARE(p.pergunta, QStringLiteral("Confirma a cópia para:"));
    QCOMPARE(p.icon, 1);
    QCOMPARE(p.defaultIndex, 1);
    QCOMPARE(p.lista, QVariantList({QStringLiteral("o mês actual (Março)"), QStringLiteral("o ano actual (2024)"),
                                    QStringLiteral("o próximo ano (2025)")}));
    if (escolha == 0) {
        QCOMPARE(m_prompter->calls.size(), 1);
    } else {
        QCOMPARE(m_prompter->calls.size(), 2);
        QCOMPARE(m_prompter->calls.at(1).mensagem, mensagem);
    }
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movcentrocustosorc WHERE ano = '2024'")), linhas2024);
    // The search ran again: this year's January, copied or not.
    QCOMPARE(grelha(*f).size(), escolha == 2 ? 2 : 0);
}

void TstFrmMovCentroCustosOrc::orcamentoBloqueado_data()
{
    QTest::addColumn<bool>("copia");
    QTest::addColumn<QString>("inicio");
    QTest::newRow("Gravar") << false << "A gravação esperou demasiado e nada foi gravado: os orçamentos estão bloqueados";
    QTest::newRow("Cópia Registos") << true << "A cópia esperou demasiado e nada foi copiado: os orçamentos estão bloqueados";
}

// Another workstation keeps the budget's lock: the save or the copy gives up after the bounded
// wait and the user reads who keeps it, as an attention, not as an error report.
void TstFrmMovCentroCustosOrc::orcamentoBloqueado()
{
    QFETCH(bool, copia);
    QFETCH(QString, inicio);
    const auto limite = Bloqueios::limite();
    Bloqueios::defineLimite(std::chrono::milliseconds(1500));
    const auto repoe = qScopeGuard([limite] { Bloqueios::defineLimite(limite); });
    const auto f = abre();
    campo(*f, "txtPesquisa_Mes")->setText(QString());
    f->cmdPesquisar_Click();
    QCOMPARE(campo(*f, "txtCentroCusto")->text(), QStringLiteral("CC2"));
    apoio::TitularBloqueio titular(m_bd->name(), QStringLiteral("SELECT pg_advisory_xact_lock(23126, 2)"));
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));
    m_prompter->clear();
    if (copia) {
        m_prompter->answers = {2};
        f->cmdCopiaRegistos_Click();
    } else {
        campo<Valor>(*f, "evalOrcamento")->setValor(m("7"));
        f->cmdGravar_Click();
    }
    QCOMPARE(m_prompter->operations(), copia ? QStringList({"alertList", "alertInfo"}) : QStringList{"alertInfo"});
    QCOMPARE(m_prompter->calls.last().titulo, QStringLiteral("ATENÇÃO!"));
    QCOMPARE(m_prompter->calls.last().mensagem, inicio + QStringLiteral(" pelo utilizador ") + TestCluster::get().superuser
                                                    + QStringLiteral(". Tente novamente."));
    QVERIFY(titular.solta());
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) || '|' || max(orcamento) FROM movcentrocustosorc")),
             QStringLiteral("4|1000.0000"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM tabanomalias")), QStringLiteral("0"));
}

// A stored budget beyond a Moeda (numeric(19,4) allows it, say from a restored file): the grid
// lists every row, the record area refuses only that one and tells its centre, year and month.
void TstFrmMovCentroCustosOrc::orcamentoAlemDaMoeda()
{
    executa(db(), QStringLiteral("UPDATE movcentrocustosorc SET orcamento = 999999999999999.9999 "
                                 "WHERE centrocusto = 'CC2' AND mes = '04'"));
    const auto f = abre();
    campo(*f, "txtPesquisa_Mes")->setText(QString());
    m_prompter->clear();
    f->cmdPesquisar_Click();
    QCOMPARE(grelha(*f), QStringList({"CC1|2024|03|1.000,00", "CC1|2024|04|1.000,00", "CC2|2024|03|1.000,00",
                                      "CC2|2024|04|1.000.000.000.000.000,00"}));
    // The last row is the one beyond: told, and the record area stays empty in add mode.
    QCOMPARE(m_prompter->operations(), QStringList{"alertInfo"});
    QCOMPARE(m_prompter->calls.first().mensagem,
             QStringLiteral("O orçamento do centro de custo CC2, ano 2024, mês 04, excede o maior valor que este ecrã "
                            "mostra: está na lista, mas não pode ser mostrado nem alterado aqui."));
    QCOMPARE(campo(*f, "txtCentroCusto")->text(), QString());
    QCOMPARE(f->numRegistoMostrado(), 0);
    QCOMPARE(chaveAberta(*f), QStringLiteral("1111"));

    // Another row still shows as ever.
    m_prompter->clear();
    auto *g = campo<GridView>(*f, "lvwTabela");
    g->seleccionaLinha(3);
    f->MostraRegisto();
    QVERIFY(m_prompter->calls.isEmpty());
    QCOMPARE(campo(*f, "txtCentroCusto")->text(), QStringLiteral("CC2"));
    QCOMPARE(campo<SelOpta>(*f, "eselMes")->chave(), QStringLiteral("03"));
    QCOMPARE(campo<Valor>(*f, "evalOrcamento")->valor(), m("1000"));
    QVERIFY(f->numRegistoMostrado() > 0);

    // Chosen again, the row beyond is told again and leaves nothing of the other in the record area.
    g->seleccionaLinha(4);
    f->MostraRegisto();
    QCOMPARE(m_prompter->operations(), QStringList{"alertInfo"});
    QCOMPARE(campo(*f, "txtCentroCusto")->text(), QString());
    QCOMPARE(campo<Valor>(*f, "evalOrcamento")->valor(), Moeda());
    QCOMPARE(f->numRegistoMostrado(), 0);
    QCOMPARE(chaveAberta(*f), QStringLiteral("1111"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT orcamento FROM movcentrocustosorc WHERE centrocusto = 'CC2' "
                                        "AND mes = '04'")),
             QStringLiteral("999999999999999.9999"));
}

ZELVANI_TEST_MAIN(TstFrmMovCentroCustosOrc)
#include "tst_frm_mov_centro_custos_orc.moc"
