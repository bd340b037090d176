// The trip listing's screen on the report frame, offscreen with the recording prompter: its
// registration, the load's defaults and tab order, a code typed and left, the print with and
// without rows, the chooser's cancel and the close.
#include "apoio_listagens.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include "app/registo_ecras.h"
#include "controls/edatas.h"
#include "controls/selopta.h"
#include "reports/ecras_reports.h"
#include "reports/frm_imp_viagens.h"
#include "util/registo_forms.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

// Finds a control by type and object name at any depth. It never returns null: a wrong name ends
// the program with that name in the message.
template <typename T = QLineEdit>
T *campo(const QWidget &f, const char *nome)
{
    T *w = f.findChild<T *>(QLatin1String(nome));
    if (!w)
        qFatal("no %s", nome);
    return w;
}

} // namespace

// The three helpers are rebuilt for every row, so the prompter's record holds only the calls of
// the current one.
class TstFrmImpViagens : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void registo();
    void carga();
    void imprime_data();
    void imprime();
    void codigoDigitado();
    void fechar();

private:
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RecordingPrompter> m_prompter;
    std::unique_ptr<RegionaisGuard> m_regionais;
};

void TstFrmImpViagens::init()
{
    m_bd = apoio_listagens::baseDados(QStringLiteral("frmimpviagens"));
    // The trips are inserted out of date order (V1 on the 10th, V2 on the 2nd of March), and only
    // V1 has expenses. Passenger 00002 has a single trip, V2.
    for (const char *sql : {
             "INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Rui Sá'), ('00002', 'Eva Lobo')",
             "INSERT INTO movviagens (idprocesso, data, passageiro, comdespesas) VALUES "
             "('V1', '2026-03-10', '00001', 1), ('V2', '2026-03-02', '00002', 0), ('V3', '2026-04-01', '00001', 0)"})
        m_bd->exec(QString::fromUtf8(sql));
    m_prompter = std::make_unique<RecordingPrompter>();
    m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno());
}

// Undoes init from last to first, also after a failure.
void TstFrmImpViagens::cleanup()
{
    m_regionais.reset();
    m_prompter.reset();
    m_bd.reset();
}

// Builds the form through its registry entry, with no mention of its class.
void TstFrmImpViagens::registo()
{
    RegistoEcras registo(ecrasDoPrograma());
    RegistaEcrasReports(registo);
    const EntradaEcra *e = registo.entrada(u"frmImpViagens");
    QVERIFY(e && e->temFabrica());
    QCOMPARE(registo.problemas(), QStringList());
    // Inventory mode builds without reading: the lists stay unloaded.
    ModoInventario inventario;
    std::unique_ptr<QWidget> w = e->constroi();
    e->carrega(w.get());
    QCOMPARE(campo<SelOpta>(*w, "eselOrder")->lista(), QString());
}

// Checks the defaults a user finds on opening the screen: order by date and passenger, no filters,
// and the tab order.
void TstFrmImpViagens::carga()
{
    frmImpViagens f;
    f.Carrega();
    QCOMPARE(f.windowTitle(), QStringLiteral("Relação de Viagens"));
    QCOMPARE(f.pos(), QPoint(0, 0));
    QCOMPARE(campo<SelOpta>(f, "eselOrder")->chave(), RelacaoViagens::OrdemDataPassageiro);
    QCOMPARE(campo<SelOpta>(f, "eselControloDespesas")->Texto(), QStringLiteral("Todas as Situações"));
    QCOMPARE(campo<QLabel>(f, "lblPassageiro")->text(), QStringLiteral("Todos"));
    QCOMPARE(campo<QLabel>(f, "lblAgencia")->text(), QStringLiteral("Todas"));
    QCOMPARE(campo<Edatas>(f, "edatDataInicial")->ConteudoAMD(), QString());

    // Tagged controls top-down, the two buttons, then the "..." buttons.
    const QStringList esperada{"eselOrder", "txtPassageiro", "txtMotivoViagem", "txtEstadoBilhete", "txtSeguradora",
                               "txtViatura", "txtAgencia", "edatDataInicial", "edatDataFinal", "eselControloDespesas",
                               "cmdImprimir", "cmdFechar", "cmdPassageiro", "cmdMotivoViagem", "cmdEstadoBilhete",
                               "cmdSeguradora", "cmdViatura", "cmdAgencia"};
    QStringList ordem;
    QWidget *w = campo<SelOpta>(f, "eselOrder");
    // The walk ends once every expected name is found, or after 200 steps, as the focus chain has
    // no end. Inner widgets of the composite controls are skipped because their names are not
    // expected.
    for (int i = 0; i < 200 && ordem.size() < esperada.size(); ++i, w = w->nextInFocusChain())
        if (esperada.contains(w->objectName()) && !ordem.contains(w->objectName()))
            ordem << w->objectName();
    QCOMPARE(ordem, esperada);
    QCOMPARE(campo<QPushButton>(f, "cmdImprimir")->property("Tag").toString(), QStringLiteral("1"));
    QVERIFY(!campo<QPushButton>(f, "cmdPassageiro")->property("Tag").isValid());
}

// "escolha" is the answer the recorder gives as the chooser: 1 and 2 lead to a printout, 0
// cancels. "fim" is kept as an int, which is how the outcome is compared.
void TstFrmImpViagens::imprime_data()
{
    QTest::addColumn<QString>("passageiro");
    QTest::addColumn<QString>("dataInicial");
    QTest::addColumn<QString>("despesas");
    QTest::addColumn<qint16>("escolha");
    QTest::addColumn<int>("fim");
    QTest::addColumn<QString>("linhaTitulo");
    QTest::addColumn<QStringList>("datas");
    // The dates are expected for all three trips, whatever their passenger or expenses.
    QTest::newRow("tudo") << "" << "" << "" << qint16(1) << int(FimListagem::Mostrada) << "Relação de Viagens"
                          << QStringList{"02-03-2026", "10-03-2026", "01-04-2026"};
    // V2 is earlier than the date, and V3 is later but has no expenses, so V1 alone is left.
    QTest::newRow("desde, com despesas") << "" << "05-03-2026" << "1" << qint16(1) << int(FimListagem::Mostrada)
                                         << "Relação de Viagens a partir de 05-03-2026" << QStringList{"10-03-2026"};
    QTest::newRow("passageiro") << "00002" << "" << "" << qint16(2) << int(FimListagem::Mostrada)
                                << "Relação de Viagens" << QStringList{"02-03-2026"};
    // The only trip of 00002 is on 02-03, before the first date asked for.
    QTest::newRow("sem registos") << "00002" << "05-03-2026" << "" << qint16(1) << int(FimListagem::SemRegistos)
                                  << "" << QStringList{};
    // There are trips to print here; it is the chooser's answer that ends the run.
    QTest::newRow("escolha cancelada") << "" << "" << "" << qint16(0) << int(FimListagem::Desistiu) << ""
                                       << QStringList{};
}

// Runs the print and follows its three endings: no records, cancelled at the chooser, or shown.
void TstFrmImpViagens::imprime()
{
    QFETCH(QString, passageiro);
    QFETCH(QString, dataInicial);
    QFETCH(QString, despesas);
    QFETCH(qint16, escolha);
    QFETCH(int, fim);
    QFETCH(QString, linhaTitulo);
    QFETCH(QStringList, datas);
    FixedClock relogio(QDate(2026, 4, 2), QTime(9, 30, 5));
    frmImpViagens f;
    f.Carrega();
    campo(f, "txtPassageiro")->setText(passageiro);
    campo<Edatas>(f, "edatDataInicial")->setConteudo(dataInicial);
    campo<SelOpta>(f, "eselControloDespesas")->setChave(despesas);
    apoio_listagens::Corrida c;
    // Must be set before the click, since the chooser is asked during the print.
    c.escolha = escolha;
    f.setSaida(c.saida());
    f.cmdImprimir_Click();
    QCOMPARE(int(f.ultimoFim()), fim);
    // Without records the print ends in a message before the chooser, hence the zero count.
    if (fim == int(FimListagem::SemRegistos)) {
        QCOMPARE(m_prompter->operations(), QStringList{"alertInfo"});
        QCOMPARE(m_prompter->calls.first().titulo, QStringLiteral("Impressão de Documentos"));
        QCOMPARE(m_prompter->calls.first().mensagem, QStringLiteral("Não existem registos para imprimir!"));
        QCOMPARE(c.escolhas, 0);
        return;
    }
    // The chooser is asked once when there are rows, even if the answer is to cancel.
    QCOMPARE(c.escolhas, 1);
    QCOMPARE(c.mostrado, fim == int(FimListagem::Mostrada));
    if (!c.mostrado)
        return;
    QVERIFY(c.desenhado.contains(QStringLiteral("1|14|9|%1*").arg(linhaTitulo)));
    // Entries at 10 that start with a digit are the trip dates on page 1. Their number must match
    // the expected one, and the loop then looks for each date, so neither a missing nor an extra
    // trip passes. The order is not checked here.
    QCOMPARE(c.desenhado.filter(QRegularExpression(QStringLiteral("^1\\|\\d+\\|10\\|\\d"))).size(), datas.size());
    for (const QString &d : datas)
        QVERIFY2(!c.desenhado.filter(QStringLiteral("|10|") + d).isEmpty(), qPrintable(d));
    QVERIFY(m_prompter->operations().isEmpty());
}

// A short code is completed and looked up in two situations: on leaving the field, and on printing
// with the focus still in it.
void TstFrmImpViagens::codigoDigitado()
{
    frmImpViagens f;
    f.Carrega();
    f.show();
    // Focus changes reach the controls only in an active window, and the lookup depends on them.
    QApplication::setActiveWindow(&f);
    QLineEdit *caixa = campo(f, "txtPassageiro");
    caixa->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(caixa, QStringLiteral("2"));
    // Moving on is what triggers the lookup: "2" becomes "00002" and the label shows the name.
    campo(f, "txtMotivoViagem")->setFocus(Qt::TabFocusReason);
    QCOMPARE(caixa->text(), QStringLiteral("00002"));
    QCOMPARE(campo<QLabel>(f, "lblPassageiro")->text(), QStringLiteral("Eva Lobo"));
    QCOMPARE(f.filtros().passageiro, QStringLiteral("00002"));

    // Typed and printed at once by the button's accelerator: the print reads the looked-up code.
    caixa->setFocus(Qt::OtherFocusReason);
    // The focus stays in the field, so nothing has completed the "1" yet; the print has to do it
    // before reading the filters, or it would search for "1" and not 00001.
    caixa->setText(QStringLiteral("1"));
    apoio_listagens::Corrida c;
    f.setSaida(c.saida());
    f.cmdImprimir_Click();
    QCOMPARE(caixa->text(), QStringLiteral("00001"));
    QVERIFY(!c.desenhado.filter(QStringLiteral("|28|Rui Sá")).isEmpty());
    // Eva Lobo was the passenger of the first part, so her name in the printout would mean that
    // the old code had been used.
    QVERIFY(c.desenhado.filter(QStringLiteral("|28|Eva Lobo")).isEmpty());
}

void TstFrmImpViagens::fechar()
{
    // Created on the heap with a guarded pointer, because closing the form is expected to destroy
    // it.
    QPointer<frmImpViagens> f = new frmImpViagens;
    RegistoForms::registar(f);
    f->Carrega();
    f->show();
    campo<QPushButton>(*f, "cmdFechar")->click();
    // The form leaves the register during the click itself, while its destruction may come later
    // and is waited for.
    QVERIFY(!RegistoForms::registada(f));
    QTRY_VERIFY(f.isNull());
}

// The .moc below supplies the meta-object code of the class declared in this .cpp.
ZELVANI_TEST_MAIN(TstFrmImpViagens)
#include "tst_frm_imp_viagens.moc"
