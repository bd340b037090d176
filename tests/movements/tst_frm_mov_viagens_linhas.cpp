// The leg dialog driven through the modal runner: new and changed legs written into the
// trip screen's leg list, the return-leg offer and its second pass, the refusals of
// "&Gravar", the place and hotel lookups, the time and check-in defaults, and the keys.
#include "apoio_dialogos_viagem.h"
#include "support/main_teste.h"

#include "controls/edatas.h"
#include "controls/ehoras.h"
#include "movements/frm_mov_viagens_linhas.h"
#include "util/teclado.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace apoio_dialogos;
using Linhas = frmMovViagens_Linhas;

// Each test opens the dialog over a leg grid with `Abrir`, while a runner plays the user: it hands
// each dialog that appears to the next queued step. The steps type, press buttons and copy out
// what they see. After `Abrir` returns, the tests compare the grid rows, the recorded prompts and
// those copies. The database is made once for the class, but the regional settings and the clock
// are set anew around each test, because the expected dates depend on both.
class TstFrmMovViagensLinhas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void novaPernaERegresso_data();
    void novaPernaERegresso();
    void semPerguntaComOutrasPernas();
    void alteracaoDaUnicaPerna();
    void alteracaoSemLinhaSeleccionada();
    void recusas_data();
    void recusas();
    void hotelDaZonaDoDestino_data();
    void hotelDaZonaDoDestino();
    void horaEEntradaPorOmissao();
    void teclas();

private:
    // Shared by all the tests, so none may rely on its being freshly filled; the two guards below
    // last for one test only.
    std::unique_ptr<TestDatabase> m_bd;
    std::unique_ptr<RegionaisGuard> m_regionais;
    std::unique_ptr<FixedClock> m_relogio;
};

namespace {

// The order matters: expected rows are these twelve values joined with "|", and
// `alteracaoDaUnicaPerna` fills its row by the same index. Moving a name here means rewriting
// those strings too.
const QStringList Campos = {"NumRegisto", "Data", "Hora", "ItinerarioOrigem", "Origem", "ItinerarioDestino", "Destino",
                            "ListaEspera", "Hotel", "HotelDesignacao", "HotelEntrada", "HotelSaida"};

// Types into a code box and leaves it as the user would: focus in, text, focus to `depois`.
void escreve(QLineEdit *caixa, const QString &texto, QWidget *depois)
{
    // The box needs the focus first, since the code lookup runs when it is left; setting the text
    // alone would leave "1" unexpanded instead of "00001".
    caixa->setFocus();
    caixa->setText(texto);
    depois->setFocus();
}

// A leg Lisboa -> Porto on 10 March with hotel Douro from 10 to 12 March.
void preencheIda(Linhas &f)
{
    // The date comes before the hotel, because leaving the hotel box copies the leg's date into an
    // empty check-in. That is how the check-in becomes 10 March without being typed here.
    f.edatData()->setConteudoAMD(QStringLiteral("2024-03-10"));
    f.ehorHora()->setConteudoHMS(QStringLiteral("08:30"));
    escreve(f.txtOrigem(), QStringLiteral("1"), f.txtDestino());
    // The destination has to be settled before the hotel is typed: the hotel lookup accepts only
    // hotels of the destination's zone, and 20 belongs with place 2.
    escreve(f.txtDestino(), QStringLiteral("2"), f.chkEspera());
    f.chkEspera()->setChecked(true);
    escreve(f.txtHotel(), QStringLiteral("20"), f.edatSaida());
    f.edatSaida()->setConteudoAMD(QStringLiteral("2024-03-12"));
}

} // namespace

void TstFrmMovViagensLinhas::initTestCase()
{
    m_bd = baseDados(QStringLiteral("frm_linhas"));
}

void TstFrmMovViagensLinhas::init()
{
    // Day-month-year settings are why the grid shows "10-03-2024" while the `AMD` calls take and
    // give "2024-03-10". The fixed clock makes a new leg open on 5 March 2024.
    m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno());
    m_relogio = std::make_unique<FixedClock>(QDate(2024, 3, 5));
}

void TstFrmMovViagensLinhas::cleanup()
{
    // Released in the reverse order of `init`, so each guard is undone before the one set up ahead
    // of it.
    m_relogio.reset();
    m_regionais.reset();
}

void TstFrmMovViagensLinhas::novaPernaERegresso_data()
{
    QTest::addColumn<bool>("comSaida");
    QTest::addColumn<int>("resposta");   // to "Pretende efectuar o regresso?"
    QTest::addColumn<QString>("segunda"); // how the return pass ends: "gravar", "fechar", "caixa"
    QTest::addColumn<QStringList>("linhas");
    const QString ida = "|10-03-2024|08:30|00001|Lisboa|00002|Porto|Sim|00020|Douro||12-03-2024";
    // The leading "|" is an empty NumRegisto: a leg just added has no record number yet.
    const QString ida2 = "|10-03-2024|08:30|00001|Lisboa|00002|Porto|Sim|00020|Douro|10-03-2024|12-03-2024";
    // The return swaps the two places and takes the check-out, 12 March, as its date. Time and
    // hotel start empty and the waiting list is off, hence "Não" followed by four empty hotel
    // columns.
    QTest::newRow("return on the check-out date")
        << true << 1 << "gravar" << QStringList{ida2, "|12-03-2024||00002|Porto|00001|Lisboa|Não||||"};
    // Cutting the last 10 characters removes "12-03-2024" but keeps its separator, so the
    // check-out column is expected empty. With no check-out to use, the return is dated 10 March,
    // like the first leg.
    QTest::newRow("no check-out: the first leg's date")
        << false << 1 << "gravar" << QStringList{ida2.left(ida2.size() - 10), "|10-03-2024||00002|Porto|00001|Lisboa|Não||||"};
    // However the return is abandoned, the first leg stays, because it was written before the
    // question was asked.
    QTest::newRow("return closed with Fechar") << true << 1 << "fechar" << QStringList{ida2};
    QTest::newRow("return closed with the close box") << true << 1 << "caixa" << QStringList{ida2};
    QTest::newRow("no return wanted") << true << 2 << "" << QStringList{ida2};
    Q_UNUSED(ida);
}

void TstFrmMovViagensLinhas::novaPernaERegresso()
{
    QFETCH(bool, comSaida);
    QFETCH(int, resposta);
    QFETCH(QString, segunda);
    QFETCH(QStringList, linhas);
    Ecra ecra;
    RecordingPrompter prompter;
    // Answers count the buttons from 1: 1 is "&Sim", 2 is "&Não".
    prompter.answers = {resposta};
    QStringList titulos;
    QStringList regresso;
    ExecutorModalGuiado runner;
    // A failed QCOMPARE in a step returns from the lambda only. The test is marked as failed, but
    // the dialog and the code after `Abrir` still carry on.
    runner.passos << passo<Linhas>([&](Linhas &f) {
        titulos << f.windowTitle();
        QCOMPARE(f.edatData()->ConteudoAMD(), QStringLiteral("2024-03-05"));
        QCOMPARE(QApplication::focusWidget(), f.edatData()->focusProxy());
        preencheIda(f);
        // Clears the check-out that `preencheIda` set, leaving the check-in in place, to reach the
        // case where the return has only the leg's date to go by.
        if (!comSaida)
            f.edatSaida()->setConteudoAMD(QString());
        QTest::mouseClick(f.cmdGravar(), Qt::LeftButton);
    });
    // Queued for every row, but with the answer 2 no second dialog appears and the step doesn't
    // run; `mostrados` is then 1.
    runner.passos << passo<Linhas>([&](Linhas &f) {
        titulos << f.windowTitle();
        // Copied while the second dialog is open and before anything is pressed, so these are the
        // values it offers, not those it saves.
        regresso = QStringList{f.edatData()->ConteudoAMD(), f.ehorHora()->Conteudo(), f.txtOrigem()->text(),
                               f.lblOrigem()->text(), f.txtDestino()->text(), f.lblDestino()->text(),
                               f.chkEspera()->isChecked() ? "ticked" : "-", f.txtHotel()->text(), f.lblHotel()->text(),
                               f.edatEntrada()->ConteudoAMD(), f.edatSaida()->ConteudoAMD()};
        if (segunda == u"gravar")
            f.cmdGravar()->click();
        else if (segunda == u"fechar")
            f.cmdFechar()->click();
        // "caixa": the runner closes the window.
    });
    // Returns only when the return pass, if there is one, is over as well, so the checks below see
    // the final list.
    Linhas::Abrir(QStringLiteral("N"), ecra.viagens);

    QCOMPARE(conteudo(ecra.viagens, Campos), linhas);
    QCOMPARE(mensagens(prompter), QStringList{"alertYesNo:Pretende efectuar o regresso?"});
    const PromptCall &c = prompter.calls.first();
    QCOMPARE(c.titulo, QString());
    QCOMPARE(c.mensagem, QString());
    QCOMPARE(c.icon, 1);
    QCOMPARE(c.botoes, QStringList({"&Sim", "&Não"}));
    QCOMPARE(c.defaultIndex, 1);
    QCOMPARE(runner.mostrados, resposta == 1 ? 2 : 1);
    if (resposta == 1) {
        QCOMPARE(titulos, QStringList(2, "Manutenção da Viagem - Novo Registo"));
        // Checks the offered return field by field: 00002 Porto to 00001 Lisboa, waiting list
        // unticked, and no time, hotel, check-in or check-out carried over from the first leg.
        QCOMPARE(regresso, QStringList({comSaida ? "2024-03-12" : "2024-03-10", "", "00002", "Porto", "00001", "Lisboa",
                                        "-", "", "", "", ""}));
    }
}

void TstFrmMovViagensLinhas::semPerguntaComOutrasPernas()
{
    Ecra ecra;
    MervoListas::lvw_AddLinha(ecra.viagens);
    // The number 41 marks the leg that was already there, so the comparison below can tell it from
    // the added one.
    MervoListas::lvw_PutValue(ecra.viagens, 1, QStringLiteral("NumRegisto"), QStringLiteral("41"));
    RecordingPrompter prompter;
    ExecutorModalGuiado runner({passo<Linhas>([](Linhas &f) {
        preencheIda(f);
        f.cmdGravar()->click();
    })});
    Linhas::Abrir(QStringLiteral("N"), ecra.viagens);
    // The return is offered only when the saved leg is the only one in the list; here there are
    // two.
    QVERIFY(prompter.calls.isEmpty());
    // The new leg goes after the existing one, whose empty origin shows it wasn't touched, and it
    // becomes the current row. Rows count from 1.
    QCOMPARE(conteudo(ecra.viagens, {"NumRegisto", "ItinerarioOrigem"}), QStringList({"41|", "|00001"}));
    QCOMPARE(ecra.viagens->linhaActual(), 2);

    // Closed at once: the list stays as it was.
    ExecutorModalGuiado fecha({passo<Linhas>([](Linhas &f) { f.cmdFechar()->click(); })});
    Linhas::Abrir(QStringLiteral("N"), ecra.viagens);
    QCOMPARE(ecra.viagens->linhas(), 2);
}

void TstFrmMovViagensLinhas::alteracaoDaUnicaPerna()
{
    Ecra ecra;
    // "x", "y" and "z" are deliberately not the real names: if the dialog took its labels from the
    // row instead of looking the codes up, they would show. Hotel 00010 isn't in the zone of
    // destination 00002, so it is refused while the row loads.
    const QStringList linha = {"77", "10-03-2024", "08:30", "00001", "x", "00002", "y", "Sim", "00010", "z",
                               "10-03-2024", "12-03-2024"};
    MervoListas::lvw_AddLinha(ecra.viagens);
    for (int i = 0; i < Campos.size(); ++i)
        MervoListas::lvw_PutValue(ecra.viagens, 1, Campos.at(i), linha.at(i));
    RecordingPrompter prompter;
    prompter.answers = {1};
    QStringList aberto;
    QString titulo2;
    ExecutorModalGuiado runner;
    runner.passos << passo<Linhas>([&](Linhas &f) {
        // Read before anything is changed, so the emptied hotel comes from the loading of the row
        // and not from the save.
        aberto = QStringList{f.windowTitle(), f.edatData()->ConteudoAMD(), f.ehorHora()->Conteudo(),
                             f.lblOrigem()->text(), f.lblDestino()->text(), f.chkEspera()->isChecked() ? "ticked" : "-",
                             f.txtHotel()->text(), f.lblHotel()->text(), f.edatEntrada()->ConteudoAMD(),
                             f.edatSaida()->ConteudoAMD()};
        // The one change made by hand; it turns "Sim" into "Não" in the saved row.
        f.chkEspera()->setChecked(false);
        f.cmdGravar()->click();
    });
    runner.passos << passo<Linhas>([&](Linhas &f) {
        titulo2 = f.windowTitle();
        f.cmdGravar()->click();
    });
    Linhas::Abrir(QStringLiteral("A"), ecra.viagens);

    // Labels come from the lookups; the hotel of another zone than the destination's is refused.
    QCOMPARE(aberto, QStringList({"Manutenção da Viagem - Alteração do Registo", "2024-03-10", "08:30", "Lisboa",
                                  "Porto", "ticked", "", "", "2024-03-10", "2024-03-12"}));
    QCOMPARE(prompter.operations(), QStringList({"alertInfo", "alertYesNo"}));
    QVERIFY(prompter.calls.first().mensagem.contains(QStringLiteral("O Hotel introduzido não foi encontrado.")));
    QCOMPARE(titulo2, QStringLiteral("Manutenção da Viagem - Alteração do Registo"));
    // The changed leg keeps its number 77 and its place. The refused hotel leaves code and name
    // empty, yet the check-in and check-out stay, and that check-out dates the added return 12
    // March. The return has no number, although its dialog still had the title of a change.
    QCOMPARE(conteudo(ecra.viagens, Campos),
             QStringList({"77|10-03-2024|08:30|00001|Lisboa|00002|Porto|Não|||10-03-2024|12-03-2024",
                          "|12-03-2024||00002|Porto|00001|Lisboa|Não||||"}));
}

void TstFrmMovViagensLinhas::alteracaoSemLinhaSeleccionada()
{
    Ecra ecra;
    MervoListas::lvw_AddLinha(ecra.viagens);
    // The list has a row, so what stops the dialog is the missing selection and not an empty list.
    // It ends without a prompt.
    ecra.viagens->limpaSeleccao();
    RecordingPrompter prompter;
    ExecutorModalGuiado runner;
    Linhas::Abrir(QStringLiteral("A"), ecra.viagens);
    QCOMPARE(runner.mostrados, 0);
    QVERIFY(prompter.calls.isEmpty());
}

void TstFrmMovViagensLinhas::recusas_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("origem");
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("foco");
    QTest::newRow("no date") << "" << "1" << "2" << "Não definiu a Data!" << "edatData";
    // The origin is a single space, which must count as not filled in.
    QTest::newRow("no origin") << "2024-03-10" << " " << "2" << "Não definiu a Origem!" << "txtOrigem";
    QTest::newRow("no destination") << "2024-03-10" << "1" << "" << "Não definiu o Destino!" << "txtDestino";
    // "2" is expanded to "00002" when the box is left, so two different typings name the same
    // place. The focus goes to the origin, not to the box typed last.
    QTest::newRow("same place") << "2024-03-10" << "2" << "00002" << "A origem e destino não pode ser o mesmo!"
                                << "txtOrigem";
}

void TstFrmMovViagensLinhas::recusas()
{
    QFETCH(QString, data);
    QFETCH(QString, origem);
    QFETCH(QString, destino);
    QFETCH(QString, mensagem);
    QFETCH(QString, foco);
    Ecra ecra;
    RecordingPrompter prompter;
    QString focado;
    bool visivel = false;
    ExecutorModalGuiado runner({passo<Linhas>([&](Linhas &f) {
        f.edatData()->setConteudoAMD(data);
        escreve(f.txtOrigem(), origem, f.txtDestino());
        escreve(f.txtDestino(), destino, f.chkEspera());
        // Drops whatever the lookups said while the boxes were being filled, so that only the
        // refusal from "&Gravar" is left to compare.
        prompter.clear();
        f.cmdGravar()->click();
        // Read inside the step, because a refusal has to leave the dialog open. As `visivel`
        // starts false, it also fails the test if the step never got this far.
        visivel = f.isVisible();
        const QWidget *w = QApplication::focusWidget();
        // The focus can be in a widget inside the date control, so the box counts as focused when
        // it holds the focused widget as well as when it is that widget.
        for (QWidget *c : std::initializer_list<QWidget *>{f.edatData(), f.txtOrigem(), f.txtDestino()})
            if (w && (w == c || c->isAncestorOf(w)))
                focado = c->objectName();
    })});
    Linhas::Abrir(QStringLiteral("N"), ecra.viagens);
    QVERIFY(visivel);
    QCOMPARE(mensagens(prompter), QStringList{"alertInfo:" + mensagem});
    QCOMPARE(prompter.calls.first().titulo, QString());
    QCOMPARE(prompter.calls.first().icon, 0);
    QCOMPARE(prompter.calls.first().botoes, QStringList{"&Ok"});
    QCOMPARE(focado, foco);
    QCOMPARE(ecra.viagens->linhas(), 0);
}

void TstFrmMovViagensLinhas::hotelDaZonaDoDestino_data()
{
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QString>("hotel");
    QTest::addColumn<QString>("designacao");
    // Places 1 and 2 have different zones: hotel 10 fits place 1 and hotel 20 doesn't. Place 3 has
    // no zone, so nothing narrows the lookup and hotel 20 is found.
    QTest::newRow("hotel of the destination's zone") << "1" << "10" << "Tejo & Rio";
    QTest::newRow("hotel of another zone") << "1" << "20" << "";
    QTest::newRow("destination without a zone") << "3" << "20" << "Douro";
}

void TstFrmMovViagensLinhas::hotelDaZonaDoDestino()
{
    QFETCH(QString, destino);
    QFETCH(QString, hotel);
    QFETCH(QString, designacao);
    Ecra ecra;
    RecordingPrompter prompter;
    ExecutorModalGuiado runner({passo<Linhas>([&](Linhas &f) {
        // The origin is 2 because the destinations tried are 1 and 3; an equal pair would be
        // refused at the save. The date is left as the dialog opened it.
        escreve(f.txtOrigem(), QStringLiteral("2"), f.txtDestino());
        escreve(f.txtDestino(), destino, f.txtHotel());
        escreve(f.txtHotel(), hotel, f.edatEntrada());
        f.cmdGravar()->click();
    })});
    Linhas::Abrir(QStringLiteral("N"), ecra.viagens);
    // A refused hotel is saved as an empty code and name, so "|" is all that remains; an accepted
    // one gives, for example, "00010|Tejo & Rio".
    QCOMPARE(conteudo(ecra.viagens, {"Hotel", "HotelDesignacao"}),
             QStringList{designacao.isEmpty() ? QStringLiteral("|") : "000" + hotel + u'|' + designacao});
    // The only leg: the return is offered (and, answered by Enter, shown and closed).
    QCOMPARE(prompter.operations(),
             designacao.isEmpty() ? QStringList({"alertInfo", "alertYesNo"}) : QStringList{"alertYesNo"});
}

void TstFrmMovViagensLinhas::horaEEntradaPorOmissao()
{
    Ecra ecra;
    RecordingPrompter prompter;
    QStringList visto;
    ExecutorModalGuiado runner({passo<Linhas>([&](Linhas &f) {
        visto << f.ehorHora()->Conteudo();
        // Merely passing through the empty time box turns it into "00:00"; until it is visited it
        // stays empty.
        f.ehorHora()->setFocus();
        f.txtOrigem()->setFocus();
        visto << f.ehorHora()->Conteudo();
        // The hotel box left with a code: the check-in takes the leg date, once.
        escreve(f.txtHotel(), QStringLiteral("10"), f.edatSaida());
        visto << f.edatEntrada()->ConteudoAMD();
        // Moving the leg to 20 March and leaving the hotel box again must not move the check-in,
        // which already holds 5 March: only an empty one is filled.
        f.edatData()->setConteudoAMD(QStringLiteral("2024-03-20"));
        escreve(f.txtHotel(), QStringLiteral("10"), f.edatSaida());
        visto << f.edatEntrada()->ConteudoAMD();
        // With the check-in empty again but no hotel code, leaving the box fills nothing, so a
        // default needs both an empty check-in and a hotel.
        f.edatEntrada()->setConteudoAMD(QString());
        escreve(f.txtHotel(), QString(), f.edatSaida());
        visto << f.edatEntrada()->ConteudoAMD();
    })});
    Linhas::Abrir(QStringLiteral("N"), ecra.viagens);
    QCOMPARE(visto, QStringList({"", "00:00", "2024-03-05", "2024-03-05", ""}));
}

void TstFrmMovViagensLinhas::teclas()
{
    const FiltroTeclado rotina;
    Ecra ecra;
    RecordingPrompter prompter;
    QStringList visto;
    ExecutorModalGuiado runner({passo<Linhas>([&](Linhas &f) {
        // In a QDialog an auto-default button takes an Enter pressed in a field, which would save
        // or close the dialog instead of moving to the next field.
        for (QPushButton *b : f.findChildren<QPushButton *>())
            QVERIFY(!b->autoDefault() && !b->isDefault());
        // Esc on the first field does nothing, elsewhere it goes back a field; it never closes.
        // Enter goes to the next field, past the search buttons.
        const auto focoEm = [](QWidget *w) {
            // The date controls hand their focus to an inner widget, so comparing with the control
            // alone would miss it.
            return w == QApplication::focusWidget() || w->isAncestorOf(QApplication::focusWidget());
        };
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(focoEm(f.edatData()));
        f.cmdGravar()->setFocus();
        QTest::keyClick(f.cmdGravar(), Qt::Key_Escape);
        // The field before "&Gravar" is the check-out. The QTRY form keeps handling events until
        // the focus has moved.
        QTRY_VERIFY(focoEm(f.edatSaida()));
        f.txtOrigem()->setFocus();
        QTest::keyClick(f.txtOrigem(), Qt::Key_Return);
        QTRY_VERIFY(focoEm(f.txtDestino()));
        visto << (f.isVisible() ? "shown" : "hidden");
        // Alt+G with a typed code in the box: its lookup runs before the checks.
        f.txtOrigem()->setFocus();
        // The text is set without leaving the box, so "1" is still unexpanded when Alt+G arrives.
        // The origin then passes the checks, and the empty destination is what gets refused.
        f.txtOrigem()->setText(QStringLiteral("1"));
        QTest::keyClick(&f, Qt::Key_G, Qt::AltModifier);
        QTRY_COMPARE(prompter.calls.size(), 1);
        visto << f.txtOrigem()->text() << f.lblOrigem()->text() << prompter.calls.first().mensagem;
        // Enter on a focused button presses it.
        f.txtDestino()->setText(QStringLiteral("00002"));
        f.cmdGravar()->setFocus();
        QTest::keyClick(f.cmdGravar(), Qt::Key_Return);
    })});
    Linhas::Abrir(QStringLiteral("N"), ecra.viagens);
    QCOMPARE(visto, QStringList({"shown", "00001", "Lisboa", "Não definiu o Destino!"}));
    // Only the first leg is there: its save offers the return, but no step is queued to save that
    // second dialog.
    QCOMPARE(ecra.viagens->linhas(), 1);
}

// The class with Q_OBJECT is declared in this .cpp, so its generated .moc has to be included after
// it for the test to link.
ZELVANI_TEST_MAIN(TstFrmMovViagensLinhas)
#include "tst_frm_mov_viagens_linhas.moc"
