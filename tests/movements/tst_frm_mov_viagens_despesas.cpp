// The trip cost dialog: the total and balance and the insurance estimate as plain functions,
// the insurer's factors read from the database, and the dialog driven through the modal runner
// (amounts from the cost list, recomputation on leaving a field, advance modes, refusals,
// the cost list rewritten only on "&Gravar").
#include "apoio_dialogos_viagem.h"
#include "support/main_teste.h"

#include "controls/valor.h"
#include "movements/frm_mov_viagens_despesas.h"
#include "movements/frm_mov_viagens_despesas_calculo.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace apoio_dialogos;
using apoio_viagens::m;
using Despesas = frmMovViagens_Despesas;

// The first tests call the plain functions with values from their data tables. The others open the
// dialog, either through prepara() alone or through Despesas::Abrir with steps queued in an
// ExecutorModalGuiado. Abrir takes the cost list and the advance mode, and both may change only
// when the dialog is saved. Each dialog test builds its own list or dialog, while the database is
// shared and only read after initTestCase().
class TstFrmMovViagensDespesas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void totais_data();
    void totais();
    void periodosDeSeguro_data();
    void periodosDeSeguro();
    void estimativaAoAbrir_data();
    void estimativaAoAbrir();
    void gravarReescreveOsCustos();
    void fecharNaoDevolveNada();
    void negativosRecusados_data();
    void negativosRecusados();
    void somaForaDoLimite();

private:
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RegionaisGuard> m_regionais;
};

namespace {

const QStringList CamposCustos = {"Custo", "Valor"};

// Types an amount into field `v` and leaves it for `depois`.
void digita(Valor *v, const QString &texto, QWidget *depois)
{
    // The order is that of a user: enter the field, replace its whole text, then move on. Leaving
    // the field is what starts the recomputation, so `depois` must be a different widget.
    v->setFocus();
    v->Hwnd()->selectAll();
    QTest::keyClicks(v->Hwnd(), texto);
    depois->setFocus();
}

Viagens::CustosViagem custos(const char *aviao, const char *alimentacao, const char *transportes,
                             const char *adiantamento)
{
    // Costs that are not passed stay at their default of 0, and a test that needs them sets them
    // on the returned value.
    Viagens::CustosViagem c;
    c.Aviao = m(aviao);
    c.Alimentacao = m(alimentacao);
    c.Transportes = m(transportes);
    c.Adiantamento = m(adiantamento);
    return c;
}

} // namespace

void TstFrmMovViagensDespesas::initTestCase()
{
    m_bd = baseDados(QStringLiteral("frm_despesas"));
    // One mode is stored twice and one is Null, so that the dialog's list can be seen to show each
    // mode once and skip the empty one.
    apoio_viagens::executa(m_bd->connection(), QStringLiteral(
        "INSERT INTO movviagens (idprocesso, adiantamentomodo) VALUES ('0000000001', 'Numerário'), "
        "('0000000002', 'cheque'), ('0000000003', NULL), ('0000000004', 'Cartão'), ('0000000005', 'Numerário')"));
}

void TstFrmMovViagensDespesas::init()
{
    m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno());
}

void TstFrmMovViagensDespesas::cleanup()
{
    m_regionais.reset();
}

void TstFrmMovViagensDespesas::totais_data()
{
    QTest::addColumn<Viagens::CustosViagem>("c");
    QTest::addColumn<QString>("total"); // "" when a sum leaves the range
    QTest::addColumn<QString>("saldo");
    // The total adds the costs: 500 + 30 + 20 = 550. The balance takes only meals and transport
    // from the advance: 100 - 30 - 20 = 50, so the flight plays no part in it.
    QTest::newRow("advance covers meals and transport") << custos("500", "30", "20", "100") << "550" << "50";
    QTest::newRow("negative balance") << custos("500", "30", "20", "40") << "550" << "-10";
    // Without an advance the balance is 0, and not the -50 that the subtraction would give.
    QTest::newRow("no advance, no balance") << custos("500", "30", "20", "0") << "550" << "0";
    // The seven amounts all differ, so the sum of 0.28 shows a cost left out or counted twice. The
    // balance is 1 - 0.04 - 0.05 = 0.91, and the 999 already in Total and Saldo must not enter
    // either result.
    Viagens::CustosViagem todos = custos("0.01", "0.04", "0.05", "1");
    todos.Hotel = m("0.02");
    todos.Viatura = m("0.03");
    todos.Seguros = m("0.06");
    todos.Outros = m("0.07");
    todos.Total = m("999");
    todos.Saldo = m("999");
    QTest::newRow("seven costs, old total and balance ignored") << todos << "0.28" << "0.91";
    // Each amount fits in Moeda by itself but their sum does not, and the function then returns no
    // value instead of a wrong one.
    Viagens::CustosViagem grande = custos("922337203685477", "0", "0", "0");
    grande.Hotel = m("922337203685477");
    QTest::newRow("sum beyond the range") << grande << "" << "";
}

void TstFrmMovViagensDespesas::totais()
{
    QFETCH(Viagens::CustosViagem, c);
    QFETCH(QString, total);
    QFETCH(QString, saldo);
    const std::optional<TotaisCustos> t = CalculaTotaisCustos(c);
    // An empty expected total stands for "no value", so t is read only inside the if below.
    QCOMPARE(t.has_value(), !total.isEmpty());
    if (t) {
        QCOMPARE(t->Total.textoPonto(), total);
        QCOMPARE(t->Saldo.textoPonto(), saldo);
    }
}

void TstFrmMovViagensDespesas::periodosDeSeguro_data()
{
    QTest::addColumn<int>("dias");
    QTest::addColumn<int>("factorDias"); // -1: Null
    QTest::addColumn<QString>("texto");
    QTest::newRow("no days") << 0 << 7 << "";
    QTest::newRow("one whole period") << 7 << 7 << "-> Valor estimado: 10,00";
    QTest::newRow("one day past") << 8 << 7 << "-> Valor estimado: 20,00";
    QTest::newRow("two whole periods") << 14 << 7 << "-> Valor estimado: 20,00";
    // A period that has begun counts as a whole one: 15 days are two periods of 7 and one day, so
    // 3 x 10,00 = 30,00.
    QTest::newRow("two periods and a day") << 15 << 7 << "-> Valor estimado: 30,00";
    QTest::newRow("shorter than a period") << 3 << 30 << "-> Valor estimado: 10,00";
    // A period of 0 cannot be divided by. It is charged as one single period, however many days
    // there are, and so is a Null one.
    QTest::newRow("period of 0 days") << 9 << 0 << "-> Valor estimado: 10,00";
    QTest::newRow("Null period") << 9 << -1 << "-> Valor estimado: 10,00";
}

void TstFrmMovViagensDespesas::periodosDeSeguro()
{
    QFETCH(int, dias);
    QFETCH(int, factorDias);
    QFETCH(QString, texto);
    const std::optional<int> f = factorDias < 0 ? std::nullopt : std::optional<int>(factorDias);
    QCOMPARE(TextoEstimativaSeguro(dias, f, m("10")), texto);
    // Without an amount per period there is no estimate to show, whatever the days and the period
    // are.
    QCOMPARE(TextoEstimativaSeguro(dias, f, std::nullopt), QString());
}

void TstFrmMovViagensDespesas::estimativaAoAbrir_data()
{
    QTest::addColumn<int>("dias");
    QTest::addColumn<QString>("seguradora");
    QTest::addColumn<QString>("texto");
    QTest::newRow("weekly insurer, 15 days") << 15 << "SEG07" << "-> Valor estimado: 30,00";
    // The code is found in spite of its case and trailing blanks, and 8 days at 7 per period make
    // two periods of 10,00.
    QTest::newRow("code in other case, trailing blanks") << 8 << "seg07  " << "-> Valor estimado: 20,00";
    QTest::newRow("exact amount per period") << 3 << "SEG30" << "-> Valor estimado: 25,50";
    QTest::newRow("0 days") << 0 << "SEG07" << "";
    QTest::newRow("no insurer") << 5 << "" << "";
    QTest::newRow("unknown insurer") << 5 << "XX" << "";
    // An insurer without factors gives an empty text, like an unknown one. A stored period of 0
    // days, in the next row, still gives the amount of one period.
    QTest::newRow("Null factors") << 5 << "SEGNU" << "";
    QTest::newRow("period of 0 days") << 5 << "SEG00" << "-> Valor estimado: 12,00";
}

void TstFrmMovViagensDespesas::estimativaAoAbrir()
{
    QFETCH(int, dias);
    QFETCH(QString, seguradora);
    QFETCH(QString, texto);
    Despesas f;
    // No cost list is passed, so all amounts start at 0 and the comparison with an empty
    // CustosViagem below can hold.
    f.prepara(nullptr, dias, seguradora, QString());
    QCOMPARE(f.lblCalcSeguro()->text(), texto);
    // Shown only: no field takes it.
    QCOMPARE(f.custos(), Viagens::CustosViagem());
}

void TstFrmMovViagensDespesas::gravarReescreveOsCustos()
{
    Ecra ecra;
    RecordingPrompter prompter;
    QStringList aberto;
    ExecutorModalGuiado runner({passo<Despesas>([&](Despesas &f) {
        // Fields are numbered from 1 in the order of the cost list: 1 to 7 are the costs, 8 the
        // total, 9 the advance and 10 the balance.
        for (int n = 1; n <= 10; ++n)
            aberto << f.campo(n)->valor().textoPonto();
        for (int i = 0; i < f.cmbAdiantamentoModo()->count(); ++i)
            aberto << f.cmbAdiantamentoModo()->itemText(i);
        aberto << f.cmbAdiantamentoModo()->currentText();
        digita(f.campo(1), QStringLiteral("500"), f.campo(2));
        // The digits past the second decimal do not count: the meals end up as 30,00 and the total
        // as 550.
        digita(f.campo(4), QStringLiteral("30.004"), f.campo(5));
        digita(f.campo(5), QStringLiteral("20"), f.campo(9));
        digita(f.campo(9), QStringLiteral("100"), f.cmbAdiantamentoModo());
        aberto << f.evalCusto_Total()->valor().textoPonto() << f.evalSaldo()->valor().textoPonto();
        f.cmbAdiantamentoModo()->lineEdit()->selectAll();
        // These 27 characters come back as the first 20, "Transferencia bancar".
        QTest::keyClicks(f.cmbAdiantamentoModo()->lineEdit(), QStringLiteral("Transferencia bancaria SEPA"));
        f.cmdGravar()->click();
    })});
    // Goes in as the mode to show and comes out as the mode saved, so the second Abrir below
    // starts from the shortened text.
    QString modo = QStringLiteral("Cartão");
    // A trip without costs: every amount 0, and saving writes the ten rows.
    Despesas::Abrir(ecra.custos, 12, QStringLiteral("SEG07"), modo);

    // Ten zeros, the three stored modes sorted without regard to case, the current mode, then the
    // total and balance after typing.
    QCOMPARE(aberto, QStringList({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "Cartão", "cheque", "Numerário",
                                  "Cartão", "550", "50"}));
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(modo, QStringLiteral("Transferencia bancar"));
    QCOMPARE(conteudo(ecra.custos, CamposCustos),
             QStringList({"Custo com Avião|500,00", "Custos c/ Alojamento|0,00", "Custo com Viaturas|0,00",
                          "Custos c/ Alimentação|30,00", "Custo com Transportes|20,00", "Custo com Seguros|0,00",
                          "Outros Custos|0,00", "Total de Custos|550,00", "Adiantamento|100,00", "SALDO|50,00"}));

    // Opened again on those rows, the fields show them.
    QStringList reaberto;
    // The runner takes further steps once its first ones are used up, and this one is for the next
    // Abrir.
    runner.passos << passo<Despesas>([&](Despesas &f) {
        for (int n = 1; n <= 10; ++n)
            reaberto << f.campo(n)->valor().textoPonto();
    });
    Despesas::Abrir(ecra.custos, 12, QStringLiteral("SEG07"), modo);
    QCOMPARE(reaberto, QStringList({"500", "0", "0", "30", "20", "0", "0", "550", "100", "50"}));
}

void TstFrmMovViagensDespesas::fecharNaoDevolveNada()
{
    Ecra ecra;
    Viagens::CarregaCustos(ecra.custos, custos("500", "30", "20", "100"));
    const QStringList antes = conteudo(ecra.custos, CamposCustos);
    RecordingPrompter prompter;
    // The first pass clicks Fechar. The second leaves the dialog without either button, and
    // neither pass may touch the list or the mode.
    for (bool caixa : {false, true}) {
        ExecutorModalGuiado runner({passo<Despesas>([&](Despesas &f) {
            digita(f.campo(1), QStringLiteral("700"), f.campo(2));
            f.cmbAdiantamentoModo()->setEditText(QStringLiteral("Cheque"));
            if (!caixa)
                f.cmdFechar()->click();
        })});
        QString modo = QStringLiteral("Cartão");
        Despesas::Abrir(ecra.custos, 0, QString(), modo);
        QCOMPARE(modo, QStringLiteral("Cartão"));
        QCOMPARE(conteudo(ecra.custos, CamposCustos), antes);
    }
}

void TstFrmMovViagensDespesas::negativosRecusados_data()
{
    QTest::addColumn<int>("campo");
    // Fields 8 and 10 are left out because they are computed, and the balance may well be
    // negative.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 9})
        QTest::addRow("field %d", n) << n;
}

void TstFrmMovViagensDespesas::negativosRecusados()
{
    QFETCH(int, campo);
    Ecra ecra;
    RecordingPrompter prompter;
    ExecutorModalGuiado runner({passo<Despesas>([&](Despesas &f) {
        // The advance negative as well: the first negative field in the order of the list wins.
        f.campo(9)->setValor(m("-1"));
        // Set after the advance, so for field 9 itself this replaces the -1. For the others both
        // are negative, and the focus must go to the earlier field.
        f.campo(campo)->setValor(m("-0.01"));
        f.cmdGravar()->click();
        QVERIFY(f.isVisible());
        // The focus sits on the editor inside the Valor control, so the control is checked as its
        // ancestor.
        QVERIFY(f.campo(campo)->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(mensagens(prompter), QStringList{"alertInfo:O valor não pode ser negativo!"});
        QCOMPARE(prompter.calls.first().titulo, QString());
        QCOMPARE(prompter.calls.first().icon, 0);
        // The tested field is cleared before the final values are set. In the other order, fields
        // 4 and 9 would lose the 50 and the 40 that give the balance of 40 - 50 = -10.
        f.campo(campo)->setValor(m("0"));
        f.campo(9)->setValor(m("40"));
        f.campo(4)->setValor(m("50"));
        f.CalculaTotais();
        // A negative balance is accepted.
        f.cmdGravar()->click();
    })});
    QString modo;
    Despesas::Abrir(ecra.custos, 0, QString(), modo);
    QCOMPARE(MervoListas::lvw_GetValue(ecra.custos, 10, QStringLiteral("Valor")), QStringLiteral("-10,00"));
}

void TstFrmMovViagensDespesas::somaForaDoLimite()
{
    Ecra ecra;
    Viagens::CarregaCustos(ecra.custos, custos("5", "0", "0", "0"));
    RecordingPrompter prompter;
    QStringList visto;
    ExecutorModalGuiado runner({passo<Despesas>([&](Despesas &f) {
        digita(f.campo(1), QStringLiteral("922337203685477"), f.campo(2));
        // The flight alone still fits. With 5 more the sum does not, and the total keeps its last
        // good value, 922337203685477.
        digita(f.campo(2), QStringLiteral("5"), f.campo(3));
        visto << f.evalCusto_Total()->valor().textoPonto();
        f.cmdGravar()->click();
        visto << (f.isVisible() ? "shown" : "hidden");
        // The focus was left on field 3, so moving to field 1 recomputes while the old sum is
        // still too large. That is the third error. With 100 the total is 100 + 5 = 105 and saving
        // works.
        digita(f.campo(1), QStringLiteral("100"), f.campo(3));
        visto << f.evalCusto_Total()->valor().textoPonto();
        f.cmdGravar()->click();
    })});
    QString modo;
    Despesas::Abrir(ecra.custos, 0, QString(), modo);
    QCOMPARE(visto, QStringList({"922337203685477", "shown", "105"}));
    // Reported on leaving the lodging field, by "&Gravar", and on leaving the next field while
    // the sum still does not fit.
    QCOMPARE(prompter.operations(), QStringList(3, "alertError"));
    const PromptCall &c = prompter.calls.first();
    QCOMPARE(c.titulo, QStringLiteral("Aplicação de Custos na Viagem"));
    QCOMPARE(c.mensagem, QStringLiteral("CalculaTotais"));
    QCOMPARE(c.icon, 0);
    QCOMPARE(c.errorNumber, 6);
    QCOMPARE(c.errorDescription, QStringLiteral("Overflow"));
    QCOMPARE(MervoListas::lvw_GetValue(ecra.custos, 8, QStringLiteral("Valor")), QStringLiteral("105,00"));
}

ZELVANI_TEST_MAIN(TstFrmMovViagensDespesas)
#include "tst_frm_mov_viagens_despesas.moc"
