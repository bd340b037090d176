// The message dialog on the offscreen platform: every operation driven by keys and clicks
// from a timer, its captions, defaults, icons, list mode, options and layout rules.
#include "support/main_teste.h"
#include "util/alerta_imagens.h"
#include "util/alerta_layout.h"
#include "util/frm_alert.h"
#include "util/ponteiro.h"
#include "util/prompter_dialogo.h"
#include "util/runtime_error.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Waits for the next modal window, acts on it once, and unblocks the test should the
// action leave it open.
class Condutor : public QObject {
public:
    using Accao = std::function<void(QWidget *)>;
    // Starts polling every 5 ms. The timer also fires inside the nested event loop of a modal
    // dialog, so a Condutor must exist before the blocking call that opens one: nothing after that
    // call runs until the dialog is answered.
    explicit Condutor(Accao accao) : m_accao(std::move(accao))
    {
        connect(&m_timer, &QTimer::timeout, this, &Condutor::verifica);
        m_timer.start(5);
    }
    // Tests check agiu and ficouAberto together after the call. The first proves that a window
    // appeared and was handled, the second that the action, and not the forced close, ended it.
    bool agiu = false;
    bool ficouAberto = false;
    QString titulo;

private:
    // Runs on each tick with two phases: the first visible modal window gets the action, and later
    // ticks only count while some modal window is still showing. Ticks with no window are ignored,
    // so the time before the dialog appears costs nothing.
    void verifica()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        if (!agiu) {
            // Set before the action runs, because the action can process events and a further tick
            // must not start it a second time. The title is also read first, since the action
            // normally closes the window.
            agiu = true;
            titulo = w->windowTitle();
            m_accao(w);
            return;
        }
        // The counter is not reset between windows. The 41st tick with a window still open,
        // roughly 200 ms at 5 ms each, counts as stuck.
        if (++m_depois > 40) { // the action did not close it
            ficouAberto = true;
            // Ending the dialog with done() lets the blocked call return, so a failing test
            // reports its failure instead of hanging the whole run. The code -99 matches no answer
            // these tests expect.
            if (auto *d = qobject_cast<QDialog *>(w))
                d->done(-99);
            m_timer.stop();
        }
    }
    Accao m_accao;
    QTimer m_timer;
    int m_depois = 0;
};

// Keys go to the widget holding the focus, as from a real keyboard, so the tests also cover how
// the focused button or list treats them. With no focused child the window itself receives the
// key.
QWidget *foco(QWidget *janela) { return janela->focusWidget() ? janela->focusWidget() : janela; }

void tecla(QWidget *janela, Qt::Key k) { QTest::keyClick(foco(janela), k); }

// Gives null for a modal window of another class, such as the QMessageBox that messageBox opens,
// so callers that dereference it rely on the operation opening a frmAlert.
frmAlert *dialogo(QWidget *w) { return qobject_cast<frmAlert *>(w); }

// Reads the shown buttons only, in index order, with the ampersand of the mnemonic kept, so
// expected lists are written as "&Sim" and not "Sim".
QStringList captions(frmAlert *d)
{
    QStringList r;
    for (int i = 0; i < d->botoesMostrados(); ++i)
        r << d->botao(i)->text();
    return r;
}

// A measurer of fixed sizes: 100 twips a character, 200 a line, wrapping by characters.
class MedidorFixo final : public MedidorAlerta {
public:
    // The longest line decides the width, plus a fixed 60: "Curto" gives 5 x 100 + 60 = 560, and
    // "a\nbcd" gives 360. An empty text still measures 60.
    int larguraTexto(ElementoAlerta, const QString &t) const override
    {
        int maior = 0;
        for (const QString &l : t.split(u'\n'))
            maior = std::max(maior, int(l.size()) * 100);
        return maior + 60;
    }
    // Rounds the line count up for each paragraph: 300 characters at width 8055 give 80 a line,
    // (300 + 79) / 80 = 4 lines, so 800. An empty line inside a text counts as one line, while a
    // wholly empty text takes no height.
    int alturaTexto(ElementoAlerta, const QString &t, int largura) const override
    {
        if (t.isEmpty())
            return 0;
        // Keeps the divisor at 1 or more when the width is below 100.
        const int porLinha = std::max(1, largura / 100);
        int linhas = 0;
        for (const QString &l : t.split(u'\n'))
            linhas += std::max(1, int((l.size() + porLinha - 1) / porLinha));
        return linhas * 200;
    }
    // Unlike larguraTexto this adds no 60, which is why layoutListMode expects the 7-character
    // check box caption to be exactly 700 wide.
    QSize tamanho(ElementoAlerta, const QString &t) const override { return QSize(int(t.size()) * 100, 200); }
};

} // namespace

// Every test runs against its own PrompterDialogo, installed as the current Prompter, so options,
// the loaded dialog and the check box state cannot carry over from one test or data row to the
// next. The tests call operations through Prompter::actual() and use m_prompter only to look at
// the dialog behind them.
class TstFrmAlert : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each test function and each data row. The prompter that was
    // installed before is kept so that cleanup can put it back.
    void init() { m_prompter = std::make_unique<PrompterDialogo>(); m_antigo = Prompter::instalar(m_prompter.get()); }
    // The old prompter goes back before the new one is destroyed; in the other order the installed
    // pointer would briefly refer to a deleted object.
    void cleanup() { Prompter::instalar(m_antigo); m_prompter.reset(); }

    void alertInfoKeysAndLifecycle_data();
    void alertInfoKeysAndLifecycle();
    void choicesDefaultsAndKeys_data();
    void choicesDefaultsAndKeys();
    void defaultOutsideButtonsLeavesNoEscButton();
    void escButtonOfItsOwn_data();
    void escButtonOfItsOwn();
    void windowManagerCloseActsAsEsc();
    void alertDeleteDefaults_data();
    void alertDeleteDefaults();
    void alertListSelection_data();
    void alertListSelection();
    void alertListCaptionsWrittenBack();
    void alertErrorShowsReport();
    void messageBoxTitledZelvani();
    void buttonPictureKeys_data();
    void buttonPictureKeys();
    void unmatchedCaptionKeepsPicture();
    void iconsDrawn();
    void optionsLastOneOperation();
    void checkBoxAndNaoVoltaVer();
    void linkCallsMethodByName();
    void hourglassEndsAtTheDialog();
    void layoutRules_data();
    void layoutRules();
    void layoutListMode();
    void dialogSizedToItsTexts();
    void captionFitsTheWindow_data();
    void captionFitsTheWindow();

private:
    std::unique_ptr<PrompterDialogo> m_prompter;
    // Not owned: it only remembers what instalar returned.
    Prompter *m_antigo = nullptr;
};

void TstFrmAlert::alertInfoKeysAndLifecycle_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// Whichever key is pressed, a single-button dialog answers 1. What the dialog shows is copied out
// inside the action, while it is open, and compared after the call has returned.
void TstFrmAlert::alertInfoKeysAndLifecycle()
{
    QFETCH(int, key);
    QString titulo, mensagem, focado;
    // Starts at a value different from the expected 0, so the check below cannot pass if the
    // action never ran.
    int icone = -2;
    Condutor c([&](QWidget *w) {
        frmAlert *d = dialogo(w);
        // A failed QVERIFY here leaves only the lambda, not the test function. The key is then
        // never sent, and Condutor closes the dialog after its tick limit.
        QVERIFY(d);
        titulo = d->findChild<QLabel *>(QStringLiteral("lblTitulo"))->text();
        mensagem = d->findChild<QLabel *>(QStringLiteral("lblMsg"))->text();
        focado = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        icone = d->iconeMostrado();
        QCOMPARE(captions(d), QStringList{QStringLiteral("&Ok")});
        tecla(w, Qt::Key(key));
    });
    QCOMPARE(Prompter::actual().alertInfo(QStringLiteral("Exportação"), QStringLiteral("Exportação terminada!"), 0),
             1);
    QVERIFY(c.agiu && !c.ficouAberto);
    QCOMPARE(c.titulo, QStringLiteral("Mensagem de Zelvani"));
    QCOMPARE(titulo, QStringLiteral("Exportação"));
    QCOMPARE(mensagem, QStringLiteral("Exportação terminada!"));
    QCOMPARE(focado, QStringLiteral("cmdOp0"));
    QCOMPARE(icone, 0);
    // Information only hides the dialog: the next operation reuses it.
    QVERIFY(m_prompter->dialogo());
    QVERIFY(!m_prompter->dialogo()->isVisible());
}

// Button numbers in calls and answers start at 1, while the object names start at 0: default 2
// puts the focus on cmdOp1 and answers 2. With no Esc button given, Esc answers the default as
// well, so "three default 3 Esc" gives 3.
void TstFrmAlert::choicesDefaultsAndKeys_data()
{
    QTest::addColumn<int>("botoes");
    QTest::addColumn<int>("defaultIndex");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("esperado");
    QTest::addColumn<QString>("focado");
    QTest::newRow("yes/no Enter") << 2 << 1 << int(Qt::Key_Return) << 1 << "cmdOp0";
    QTest::newRow("yes/no Esc") << 2 << 1 << int(Qt::Key_Escape) << 1 << "cmdOp0";
    QTest::newRow("yes/no default 2 Enter") << 2 << 2 << int(Qt::Key_Return) << 2 << "cmdOp1";
    QTest::newRow("yes/no default 2 Esc") << 2 << 2 << int(Qt::Key_Escape) << 2 << "cmdOp1";
    QTest::newRow("three default 1 Enter") << 3 << 1 << int(Qt::Key_Return) << 1 << "cmdOp0";
    QTest::newRow("three default 3 Esc") << 3 << 3 << int(Qt::Key_Escape) << 3 << "cmdOp2";
    QTest::newRow("four default 2 Enter") << 4 << 2 << int(Qt::Key_Enter) << 2 << "cmdOp1";
    QTest::newRow("four default 4 Esc") << 4 << 4 << int(Qt::Key_Escape) << 4 << "cmdOp3";
}

void TstFrmAlert::choicesDefaultsAndKeys()
{
    QFETCH(int, botoes);
    QFETCH(int, defaultIndex);
    QFETCH(int, key);
    QFETCH(int, esperado);
    QFETCH(QString, focado);
    // This local hides the helper foco() within the test; tecla still reaches the helper because
    // it is defined at namespace level.
    QString foco;
    QStringList caps;
    QString pergunta;
    Condutor c([&](QWidget *w) {
        foco = w->focusWidget() ? w->focusWidget()->objectName() : QString();
        caps = captions(dialogo(w));
        pergunta = w->findChild<QLabel *>(QStringLiteral("lblPergunta"))->text();
        tecla(w, Qt::Key(key));
    });
    Prompter &p = Prompter::actual();
    int r = 0;
    const QString t = QStringLiteral("Título"), m = QStringLiteral("Mensagem"), q = QStringLiteral("Pergunta?");
    // The number of buttons picks the operation, so one table covers alertYesNo, alert3Op and
    // alert4Op, and the captions.size() check confirms that no surplus button is shown.
    if (botoes == 2)
        r = p.alertYesNo(t, m, q, 1, QStringLiteral("&Sim"), QStringLiteral("&Não"), defaultIndex);
    else if (botoes == 3)
        r = p.alert3Op(t, m, q, 1, QStringLiteral("&Um"), QStringLiteral("&Dois"), QStringLiteral("&Três"), defaultIndex);
    else
        r = p.alert4Op(t, m, q, 2, QStringLiteral("&Um"), QStringLiteral("&Dois"), QStringLiteral("&Três"),
                       QStringLiteral("&Quatro"), defaultIndex);
    QVERIFY(c.agiu && !c.ficouAberto);
    QCOMPARE(r, esperado);
    QCOMPARE(foco, focado);
    QCOMPARE(caps.size(), botoes);
    QCOMPARE(pergunta, q);
    // The choice operations unload the dialog.
    QVERIFY(!m_prompter->dialogo());
}

// A default of 5 on a two-button question matches no button, so there is neither a default nor
// anything for Esc to press. The dialog must then stay open until a button is really clicked.
void TstFrmAlert::defaultOutsideButtonsLeavesNoEscButton()
{
    bool aindaAberto = false;
    Condutor c([&](QWidget *w) {
        tecla(w, Qt::Key_Escape);
        w->close(); // the window manager's close: refused as well
        // Read before the click, because the click closes the dialog and the visibility would no
        // longer say anything about Esc and close().
        aindaAberto = w->isVisible();
        // Index 1 is the second button, hence the answer 2 below.
        dialogo(w)->botao(1)->click();
    });
    const int r = Prompter::actual().alertYesNo(QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("Q"), 1,
                                                QStringLiteral("&Sim"), QStringLiteral("&Não"), 5);
    QVERIFY(aindaAberto);
    QCOMPARE(r, 2);
}

// The Esc button is a separate 1-based number after the default. It changes what Esc and the
// window's close answer but leaves Enter alone: default 1 with Esc 2 gives 1 for Enter and 2 for
// Esc. An Esc number outside the buttons, such as 4 of 3, falls back to the default.
void TstFrmAlert::escButtonOfItsOwn_data()
{
    QTest::addColumn<int>("botoes");
    QTest::addColumn<int>("defaultIndex");
    QTest::addColumn<int>("escIndex");
    QTest::addColumn<QString>("accao"); // "Enter", "Esc" or "fechar" (the window manager's close)
    QTest::addColumn<int>("esperado");
    QTest::newRow("yes/no Enter keeps the default") << 2 << 1 << 2 << "Enter" << 1;
    QTest::newRow("yes/no Esc answers no") << 2 << 1 << 2 << "Esc" << 2;
    QTest::newRow("yes/no close answers no") << 2 << 1 << 2 << "fechar" << 2;
    QTest::newRow("three Esc on the last") << 3 << 1 << 3 << "Esc" << 3;
    QTest::newRow("three Enter on the first") << 3 << 1 << 3 << "Enter" << 1;
    QTest::newRow("four Esc on the first") << 4 << 2 << 1 << "Esc" << 1;
    QTest::newRow("four Enter on the second") << 4 << 2 << 1 << "Enter" << 2;
    QTest::newRow("Esc outside the buttons: the default") << 3 << 2 << 4 << "Esc" << 2;
    QTest::newRow("no default, an Esc button") << 2 << 5 << 2 << "Esc" << 2;
}

void TstFrmAlert::escButtonOfItsOwn()
{
    QFETCH(int, botoes);
    QFETCH(int, defaultIndex);
    QFETCH(int, escIndex);
    QFETCH(QString, accao);
    QFETCH(int, esperado);
    QString foco;
    // Both start at -2 because -1 is a valid reading here, meaning no such button.
    int indiceDefault = -2, indiceEsc = -2;
    Condutor c([&](QWidget *w) {
        foco = w->focusWidget() ? w->focusWidget()->objectName() : QString();
        indiceDefault = dialogo(w)->indiceDefault();
        indiceEsc = dialogo(w)->indiceEsc();
        if (accao == u"Enter")
            tecla(w, Qt::Key_Return);
        else if (accao == u"Esc")
            tecla(w, Qt::Key_Escape);
        else
            w->close();
    });
    Prompter &p = Prompter::actual();
    const QString t = QStringLiteral("T"), m = QStringLiteral("M"), q = QStringLiteral("Q?");
    int r = 0;
    if (botoes == 2)
        r = p.alertYesNo(t, m, q, 1, QStringLiteral("&Sim"), QStringLiteral("&Não"), defaultIndex, escIndex);
    else if (botoes == 3)
        r = p.alert3Op(t, m, q, 1, QStringLiteral("&Um"), QStringLiteral("&Dois"), QStringLiteral("&Três"),
                       defaultIndex, escIndex);
    else
        r = p.alert4Op(t, m, q, 1, QStringLiteral("&Um"), QStringLiteral("&Dois"), QStringLiteral("&Três"),
                       QStringLiteral("&Quatro"), defaultIndex, escIndex);
    QVERIFY(c.agiu && !c.ficouAberto);
    QCOMPARE(r, esperado);
    // The Esc button takes neither the default's place nor the focus.
    const bool comDefault = defaultIndex >= 1 && defaultIndex <= botoes;
    // The dialog reports 0-based indexes: default 2 of 4 is index 1, while default 5 of 2 is
    // outside the range and reads -1.
    QCOMPARE(indiceDefault, comDefault ? defaultIndex - 1 : -1);
    const bool escProprio = escIndex >= 1 && escIndex <= botoes;
    // Without a valid Esc button of its own the dialog reports the default's index. In the row
    // with default 2 and Esc 4 of 3 buttons, both therefore read 1.
    QCOMPARE(indiceEsc, escProprio ? escIndex - 1 : indiceDefault);
    // The focus is checked only when a default exists; with none, the test does not fix where the
    // focus lands.
    if (comDefault)
        QCOMPARE(foco, QStringLiteral("cmdOp%1").arg(defaultIndex - 1));
}

void TstFrmAlert::windowManagerCloseActsAsEsc()
{
    // After an information dialog the pressed-button number was 1; a deletion question closed
    // by the window manager must not confirm the deletion.
    {
        // The inner block destroys this Condutor before the deletion question opens, so only the
        // next one watches that dialog.
        Condutor c([](QWidget *w) { tecla(w, Qt::Key_Return); });
        QCOMPARE(Prompter::actual().alertInfo(QStringLiteral("T"), QStringLiteral("M"), 0), 1);
    }
    Condutor c([](QWidget *w) { w->close(); });
    // 2 is the second button, "&Não", so closing the window declines the deletion.
    QCOMPARE(Prompter::actual().alertDelete(QStringLiteral("Apagar registo")), 2);
    QVERIFY(c.agiu && !c.ficouAberto);
}

void TstFrmAlert::alertDeleteDefaults_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

// The deletion question defaults to "&Não": Enter and Esc both answer 2, and confirming takes a
// deliberate click on the first button, which the second half of the test does.
void TstFrmAlert::alertDeleteDefaults()
{
    QFETCH(int, key);
    QString msg, pergunta, foco;
    QStringList caps;
    int icone = -1;
    Condutor c([&](QWidget *w) {
        frmAlert *d = dialogo(w);
        msg = d->findChild<QLabel *>(QStringLiteral("lblMsg"))->text();
        pergunta = d->findChild<QLabel *>(QStringLiteral("lblPergunta"))->text();
        foco = d->focusWidget()->objectName();
        caps = captions(d);
        icone = d->iconeMostrado();
        tecla(w, Qt::Key(key));
    });
    QCOMPARE(Prompter::actual().alertDelete(QStringLiteral("Eliminar")), 2);
    QCOMPARE(msg, QStringLiteral("Tenha em atenção que a eliminação é irreversível!"));
    QCOMPARE(pergunta, QStringLiteral("Confirma a eliminação?"));
    QCOMPARE(caps, (QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não")}));
    QCOMPARE(foco, QStringLiteral("cmdOp1"));
    QCOMPARE(icone, 4);

    // The first Condutor is still alive here. It has already acted, so on this second dialog it
    // only counts ticks, and the click closes the dialog well before its limit.
    Condutor sim([](QWidget *w) { dialogo(w)->botao(0)->click(); });
    QCOMPARE(Prompter::actual().alertDelete(QStringLiteral("Eliminar")), 1);
}

// A list answers with the 1-based position of the chosen entry, not with a button number: the
// first button gives 2 because entry 2 is selected, and the second button or Esc gives 0. A
// default of 7 selects nothing, so even Enter gives 0.
void TstFrmAlert::alertListSelection_data()
{
    QTest::addColumn<int>("defaultIndex");
    QTest::addColumn<QString>("accao");
    QTest::addColumn<int>("esperado");
    QTest::newRow("Enter") << 2 << "enter" << 2;
    QTest::newRow("Esc") << 2 << "esc" << 0;
    QTest::newRow("first button") << 2 << "botao1" << 2;
    QTest::newRow("second button") << 2 << "botao2" << 0;
    QTest::newRow("double-click") << 1 << "duplo" << 1;
    QTest::newRow("arrow then Enter") << 1 << "baixo" << 2;
    QTest::newRow("no default, Enter") << 7 << "enter" << 0;
}

void TstFrmAlert::alertListSelection()
{
    QFETCH(int, defaultIndex);
    QFETCH(QString, accao);
    QFETCH(int, esperado);
    QStringList entradas;
    QString foco;
    // Keys are sent straight to the list, which holds the focus, and the double-click is raised as
    // the list's own signal on its current item, so that row needs no mouse position.
    Condutor c([&](QWidget *w) {
        frmAlert *d = dialogo(w);
        auto *lista = d->findChild<QListWidget *>(QStringLiteral("lstOpcoes"));
        for (int i = 0; i < lista->count(); ++i)
            entradas << lista->item(i)->text();
        foco = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        if (accao == QLatin1String("enter"))
            QTest::keyClick(lista, Qt::Key_Return);
        else if (accao == QLatin1String("esc"))
            QTest::keyClick(lista, Qt::Key_Escape);
        else if (accao == QLatin1String("botao1"))
            d->botao(0)->click();
        else if (accao == QLatin1String("botao2"))
            d->botao(1)->click();
        else if (accao == QLatin1String("duplo"))
            emit lista->itemDoubleClicked(lista->currentItem());
        else if (accao == QLatin1String("baixo")) {
            // Down moves the selection from the first entry to the second, and Enter then accepts
            // it.
            QTest::keyClick(lista, Qt::Key_Down);
            QTest::keyClick(lista, Qt::Key_Return);
        }
    });
    QString c1, c2;
    // The empty middle entry is dropped, leaving two in the list. The answer counts the entries
    // shown: moving down from "Ano" reaches "Mês" and gives 2, although it was third in the list
    // passed in.
    const int r = Prompter::actual().alertList(QStringLiteral("Copiar"), QStringLiteral("Para onde?"), QString(), 1,
                                               c1, c2, defaultIndex,
                                               {QStringLiteral("Ano"), QString(), QStringLiteral("Mês")});
    QVERIFY(c.agiu && !c.ficouAberto);
    QCOMPARE(entradas, (QStringList{QStringLiteral("Ano"), QStringLiteral("Mês")}));
    QCOMPARE(foco, QStringLiteral("lstOpcoes"));
    QCOMPARE(r, esperado);
}

// The two button captions are passed in and out: one left empty is filled with the caption the
// dialog used, while one already set, "&Fechar" here, is shown and handed back unchanged.
void TstFrmAlert::alertListCaptionsWrittenBack()
{
    QStringList caps;
    Condutor c([&](QWidget *w) {
        caps = captions(dialogo(w));
        tecla(w, Qt::Key_Escape);
    });
    QString c1, c2 = QStringLiteral("&Fechar");
    // The entries need not be texts; numbers are accepted too. Esc gives 0, and the captions are
    // written back even though nothing was chosen.
    QCOMPARE(Prompter::actual().alertList(QStringLiteral("T"), QString(), QString(), 1, c1, c2, 1, {1, 2}), 0);
    QCOMPARE(c1, QStringLiteral("&Selecionar"));
    QCOMPARE(c2, QStringLiteral("&Fechar"));
    QCOMPARE(caps, (QStringList{QStringLiteral("&Selecionar"), QStringLiteral("&Fechar")}));
}

// The error is handed over as a pointer to a local ErrorInfo, which stays valid because the call
// blocks until the dialog is answered. Only the first two lines of the message are compared in
// full, as they come from the option and procedure names passed in; the rest is checked by the
// line count of 6.
void TstFrmAlert::alertErrorShowsReport()
{
    QString titulo, msg;
    QStringList caps;
    int icone = -1;
    Condutor c([&](QWidget *w) {
        frmAlert *d = dialogo(w);
        titulo = d->findChild<QLabel *>(QStringLiteral("lblTitulo"))->text();
        msg = d->findChild<QLabel *>(QStringLiteral("lblMsg"))->text();
        caps = captions(d);
        icone = d->iconeMostrado();
        tecla(w, Qt::Key_Escape);
    });
    const ErrorInfo pendente{3265, QStringLiteral("ADODB.Recordset"), QStringLiteral("Item not found")};
    QCOMPARE(Prompter::actual().alertError(QStringLiteral("Agências"), QStringLiteral("cmdGravar_Click"), 0, 0,
                                           QString(), &pendente),
             1);
    QCOMPARE(titulo, QStringLiteral("Erro de Execução:"));
    QCOMPARE(caps, QStringList{QStringLiteral("&Ok")});
    QCOMPARE(icone, 3);
    QCOMPARE(msg.split(u'\n').size(), 6);
    QVERIFY(msg.startsWith(QStringLiteral("Nome da opção:Agências\nProcedimento: cmdGravar_Click\n")));
    QVERIFY(m_prompter->dialogo()); // only hidden, as information
}

// This operation opens a QMessageBox instead of the frmAlert, so the window is cast to that class.
// A lone carriage return in the text must arrive as a line feed.
void TstFrmAlert::messageBoxTitledZelvani()
{
    QString texto;
    Condutor c([&](QWidget *w) {
        auto *caixa = qobject_cast<QMessageBox *>(w);
        QVERIFY(caixa);
        texto = caixa->text();
        QCOMPARE(caixa->buttons().size(), 1);
        tecla(w, Qt::Key_Return);
    });
    QCOMPARE(Prompter::actual().messageBox(QStringLiteral("Linha 1\rLinha 2"), IconeCaixa::Exclamacao), 1);
    QCOMPARE(c.titulo, QStringLiteral("Zelvani"));
    QCOMPARE(texto, QStringLiteral("Linha 1\nLinha 2"));
}

// Rows pair a caption with the key of its picture, an empty key meaning no match. The ampersand
// and outer blanks do not count. Some patterns match by beginning, so "Simulação" is taken by
// "sim", while others need the whole caption: "Selecionado" matches and "Selecionados" does not.
void TstFrmAlert::buttonPictureKeys_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("chave");
    QTest::newRow("sim") << "&Sim" << "ok";
    QTest::newRow("ok") << "&Ok" << "ok";
    QTest::newRow("selecionar") << "&Selecionar" << "ok";
    QTest::newRow("continuar") << "Continuar" << "ok";
    QTest::newRow("simulação begins with sim") << "Simulação" << "ok";
    QTest::newRow("não") << "&Não" << "cancel";
    QTest::newRow("cancelar blanks") << "  &Cancelar  " << "cancel";
    QTest::newRow("eliminar") << "&Eliminar" << "doc_elimina";
    QTest::newRow("voltar") << "&Voltar" << "doc_elimina";
    QTest::newRow("selecionado exact") << "Selecionado" << "doc";
    QTest::newRow("selecionados no match") << "Selecionados" << "";
    QTest::newRow("registo seleccionado") << "Registo Seleccionado (1)" << "doc";
    QTest::newRow("todos os registos") << "&Todos os Registos" << "variosdocs";
    QTest::newRow("data interna") << "Data &Interna" << "docinternal";
    QTest::newRow("data do fornecedor") << "Data do Fornecedor" << "docexternal";
    QTest::newRow("documento em aberto") << "Documento em Aberto" << "doc_aberto";
    QTest::newRow("fechar documento") << "&Fechar Documento" << "doc_fecha";
    QTest::newRow("fechar documentos") << "Fechar Documentos" << "";
    QTest::newRow("nova encomenda") << "Nova Encomenda" << "novaenc";
    QTest::newRow("manutenção, last pattern") << "Manutenção Encomendas" << "novaenc";
    QTest::newRow("processar encomenda") << "Processar Encomenda" << "processaenc";
    QTest::newRow("fechar") << "&Fechar" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("question mark literal") << "ok?" << "ok";
}

void TstFrmAlert::buttonPictureKeys()
{
    QFETCH(QString, caption);
    QFETCH(QString, chave);
    QCOMPARE(AlertaImagens::chaveParaCaption(caption), chave);
    // Besides the mapping, each key found must lead to a real picture; a renamed or absent image
    // would otherwise go unnoticed. Captions without a key have nothing to load.
    if (!chave.isEmpty())
        QVERIFY(!AlertaImagens::imagemBotao(chave, 24).isNull());
}

// Depends on alertInfo only hiding the dialog: the second call reuses the same button, still
// carrying the picture set for "&Eliminar". A dialog that was unloaded between the calls would not
// show this.
void TstFrmAlert::unmatchedCaptionKeepsPicture()
{
    QStringList imagens;
    Condutor a([&](QWidget *w) {
        imagens << dialogo(w)->botao(0)->imagem();
        tecla(w, Qt::Key_Return);
    });
    Prompter::actual().alertInfo(QStringLiteral("T"), QStringLiteral("M"), 0, QStringLiteral("&Eliminar"));
    Condutor b([&](QWidget *w) {
        imagens << dialogo(w)->botao(0)->imagem();
        tecla(w, Qt::Key_Return);
    });
    // The same loaded dialog: a caption that matches no list keeps the picture it had.
    Prompter::actual().alertInfo(QStringLiteral("T"), QStringLiteral("M"), 0, QStringLiteral("&Fechar"));
    QCOMPARE(imagens, (QStringList{QStringLiteral("doc_elimina"), QStringLiteral("doc_elimina")}));
}

// Icons 0 to 4 exist and any number outside them gives a null pixmap. The test samples one pixel
// near the centre, so it proves that something is painted there, not what it looks like.
void TstFrmAlert::iconsDrawn()
{
    for (int i = 0; i <= 4; ++i) {
        const QImage img = AlertaImagens::icone(i, 64).toImage();
        QCOMPARE(img.size(), QSize(64, 64));
        QVERIFY(qAlpha(img.pixel(32, 40)) > 0); // something is drawn in the middle
    }
    QVERIFY(AlertaImagens::icone(5, 64).isNull());
    QVERIFY(AlertaImagens::icone(-1, 64).isNull());

    // Starts true, so the test fails if the dialog never opens. Icon 9 does not exist, and the
    // dialog must hide the icon label for it.
    bool iconeVisivel = true;
    Condutor c([&](QWidget *w) {
        iconeVisivel = w->findChild<QLabel *>(QStringLiteral("imgIcon"))->isVisible();
        tecla(w, Qt::Key_Return);
    });
    Prompter::actual().alertInfo(QStringLiteral("T"), QStringLiteral("M"), 9);
    QVERIFY(!iconeVisivel);
}

// Runs the same question twice with options set only before the first. The second must show the
// black title and the application font again, which proves that the options are spent by one
// operation.
void TstFrmAlert::optionsLastOneOperation()
{
    QList<QColor> cores;
    QStringList familias;
    // Each Condutor receives a copy of this lambda, but the copies append to the same two lists,
    // so index 0 is the first dialog and index 1 the second.
    auto regista = [&](QWidget *w) {
        cores << w->findChild<QLabel *>(QStringLiteral("lblTitulo"))->palette().color(QPalette::WindowText);
        familias << w->findChild<QLabel *>(QStringLiteral("lblMsg"))->font().family();
        tecla(w, Qt::Key_Return);
    };
    Prompter &p = Prompter::actual();
    p.opcoes().titleColor = QColor(0, 128, 0);
    p.opcoes().setFontToPOS(true);
    {
        Condutor c(regista);
        p.alertYesNo(QStringLiteral("Repor?"), QStringLiteral("M"), QStringLiteral("Q"), 1);
    }
    {
        Condutor c(regista);
        p.alertYesNo(QStringLiteral("Repor?"), QStringLiteral("M"), QStringLiteral("Q"), 1);
    }
    QCOMPARE(cores, (QList<QColor>{QColor(0, 128, 0), QColor(Qt::black)}));
    QCOMPARE(familias.at(1), QApplication::font().family());
    QVERIFY(p.opcoes().fontToPOS); // the flag keeps its value, the font does not
    QCOMPARE(p.opcoes().titleColor, QColor(Qt::black));
}

// The check box options are used up by the dialog that shows them, but its final state stays
// readable through naoVoltaVer() afterwards. The box starts ticked from the default of 1 and Enter
// leaves it so, giving 1.
void TstFrmAlert::checkBoxAndNaoVoltaVer()
{
    Prompter &p = Prompter::actual();
    p.opcoes().SetNaoVoltaPerguntar(true, QStringLiteral("Não &Voltar a Ver esta Mensagem"),
                                    QStringLiteral("Pode voltar a ver nas opções."));
    p.opcoes().naoVoltaVerDefault = 1;
    bool visivel = false, marcado = false;
    QString explicacao;
    Condutor c([&](QWidget *w) {
        auto *chk = w->findChild<QCheckBox *>(QStringLiteral("chkNaoVoltaVer"));
        visivel = chk->isVisible();
        marcado = chk->isChecked();
        explicacao = w->findChild<QLabel *>(QStringLiteral("lblCheckBoxLabel"))->text();
        tecla(w, Qt::Key_Return);
    });
    p.alertInfo(QStringLiteral("Aviso"), QStringLiteral("Texto"), 0);
    QVERIFY(visivel && marcado);
    QCOMPARE(explicacao, QStringLiteral("Pode voltar a ver nas opções."));
    QCOMPARE(p.naoVoltaVer(), 1);
    // Both options are back to their initial state once the dialog has closed, which is what keeps
    // the box out of the next one.
    QVERIFY(!p.opcoes().mostraNaoVoltaPerguntar);
    QCOMPARE(p.opcoes().naoVoltaVerDefault, 0);

    // The next dialog has no check box; after a choice operation the state reads 0.
    bool visivel2 = true;
    Condutor d([&](QWidget *w) {
        visivel2 = w->findChild<QCheckBox *>(QStringLiteral("chkNaoVoltaVer"))->isVisible();
        tecla(w, Qt::Key_Return);
    });
    p.alertYesNo(QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("Q"), 1);
    QVERIFY(!visivel2);
    QCOMPARE(p.naoVoltaVer(), 0);
}

// The link finds its method by name through Qt's meta-object, so the target must be a QObject with
// Q_OBJECT and the methods must be slots.
class Alvo : public QObject {
    Q_OBJECT
public:
    int chamadas = 0;
public Q_SLOTS:
    void abrir() { ++chamadas; }
    // The exception is raised from inside the mouse click handling, while the dialog is open, and
    // must be caught before it reaches Qt's event loop.
    void falhar() { throw RuntimeError(5, QStringLiteral("falhou")); }
};

// A click on the link calls the method and leaves the dialog open, so Enter is still needed to
// answer it. The target is a local that outlives both dialogs, and the pointer in the options is
// cleared after each operation.
void TstFrmAlert::linkCallsMethodByName()
{
    Alvo alvo;
    Prompter &p = Prompter::actual();
    p.opcoes().linkLabel = QStringLiteral("Ver o manual");
    p.opcoes().linkDescription = QStringLiteral("Abre a página de ajuda");
    p.opcoes().linkObject = &alvo;
    p.opcoes().linkObjectProcedure = QStringLiteral("abrir");
    bool visivel = false;
    Condutor c([&](QWidget *w) {
        auto *link = w->findChild<QLabel *>(QStringLiteral("lblLink"));
        visivel = link->isVisible() && w->findChild<QLabel *>(QStringLiteral("lblLinkDescription"))->isVisible();
        QTest::mouseClick(link, Qt::LeftButton);
        tecla(w, Qt::Key_Return);
    });
    p.alertInfo(QStringLiteral("T"), QStringLiteral("M"), 0);
    QVERIFY(visivel);
    QCOMPARE(alvo.chamadas, 1);
    QVERIFY(p.opcoes().linkLabel.isEmpty());
    QVERIFY(!p.opcoes().linkObject);

    // A method that fails does not take the dialog down with it.
    p.opcoes().linkLabel = QStringLiteral("Falha");
    p.opcoes().linkObject = &alvo;
    p.opcoes().linkObjectProcedure = QStringLiteral("falhar");
    Condutor f([&](QWidget *w) {
        QTest::mouseClick(w->findChild<QLabel *>(QStringLiteral("lblLink")), Qt::LeftButton);
        tecla(w, Qt::Key_Return);
    });
    // The answer is still 1: the failed call neither closed the dialog nor changed its result.
    QCOMPARE(p.alertInfo(QStringLiteral("T"), QStringLiteral("M"), 0), 1);
    QVERIFY(f.agiu && !f.ficouAberto);
}

// An open dialog must not show the wait cursor, since the user has to click in it. The state is
// read inside the action, where it matters.
void TstFrmAlert::hourglassEndsAtTheDialog()
{
    Ponteiro::definir(Qt::WaitCursor);
    bool ocupado = true;
    Condutor c([&](QWidget *w) {
        ocupado = Ponteiro::actual().has_value();
        tecla(w, Qt::Key_Return);
    });
    Prompter::actual().alertInfo(QStringLiteral("T"), QStringLiteral("M"), 2);
    QVERIFY(!ocupado);
    // Puts the pointer back to normal in case the dialog left one set, so that the state does not
    // reach the next test.
    Ponteiro::normal();
}

// Expected rectangles are in twips and follow from MedidorFixo, so they do not depend on any
// installed font. The title starts at x 120, the message and question at 1440 to the right of the
// icon. Vertically each block starts 120 below the one before it.
void TstFrmAlert::layoutRules_data()
{
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("pergunta");
    QTest::addColumn<int>("botoes");
    QTest::addColumn<QRect>("rTitulo");
    QTest::addColumn<QRect>("rMensagem");
    // An empty question keeps its place with height 0. In the long message row it sits at 560 +
    // 800 + 120 = 1480, and the buttons come at 1480 + 0 + 120 = 1600, below the icon's end at
    // 1520.
    QTest::addColumn<QRect>("rPergunta");
    // Buttons are 1815 wide, 120 apart and packed to the right. With four of them and a content
    // width of 7740 the first starts at 1440 + 7740 - 4 x 1815 - 3 x 120 = 1560.
    QTest::addColumn<QRect>("botao0");
    // The client area ends 240 beyond the content on the right and 240 below the buttons, which
    // are 855 high.
    QTest::addColumn<QSize>("cliente");

    // Short texts: content width = the button row (1815 + 120) x 2 = 3870.
    // Title 5 chars -> 560; message 10 chars -> 1060. Message top 240 + 200 + 120 = 560.
    // Message height at 3870 (38 a line) one line; question top 560 + 200 + 120 = 880;
    // question 200 high; Y = 880 + 200 + 120 = 1200, below the icon (560 + 960 = 1520) -> 1520.
    QTest::newRow("short texts, icon lower")
        << "Curto" << "Mensagem10" << "Pergunta?" << 2 << QRect(120, 240, 560, 200) << QRect(1440, 560, 3870, 200)
        << QRect(1440, 880, 3870, 200) << QRect(1440 + 3870 - 1815 - 1935, 1520, 1815, 855)
        << QSize(1440 + 3870 + 240, 1520 + 855 + 240);
    // Title of 120 characters wraps at 9345 (93 a line): two lines. Message 90 chars: 9060
    // wide; the title's edge 120 + 9345 = 9465 is the widest.
    QTest::newRow("long title wraps at 9345")
        << QString(120, u'T') << QString(90, u'm') << QString() << 1 << QRect(120, 240, 9345, 400)
        << QRect(1440, 760, 9465, 200) << QRect(1440, 1080, 9465, 0) << QRect(1440 + 9465 - 1815, 1720, 1815, 855)
        << QSize(1440 + 9465 + 240, 1720 + 855 + 240);
    // A message of 300 characters keeps the designed 8055 (80 a line): four lines, and the
    // window grows downwards.
    QTest::newRow("long message wraps at 8055")
        << "T" << QString(300, u'x') << QString() << 1 << QRect(120, 240, 160, 200) << QRect(1440, 560, 8055, 800)
        << QRect(1440, 1480, 8055, 0) << QRect(1440 + 8055 - 1815, 1600, 1815, 855)
        << QSize(1440 + 8055 + 240, 1600 + 855 + 240);
    // Texts taller than the icon: the buttons follow the texts.
    QTest::newRow("texts below the icon")
        << "T" << QStringLiteral("a\nb\nc\nd\ne") << QStringLiteral("q") << 4 << QRect(120, 240, 160, 200)
        << QRect(1440, 560, 7740, 1000) << QRect(1440, 1680, 7740, 200) << QRect(1560, 2000, 1815, 855)
        << QSize(1440 + 7740 + 240, 2000 + 855 + 240);
}

void TstFrmAlert::layoutRules()
{
    QFETCH(QString, titulo);
    QFETCH(QString, mensagem);
    QFETCH(QString, pergunta);
    QFETCH(int, botoes);
    QFETCH(QRect, rTitulo);
    QFETCH(QRect, rMensagem);
    QFETCH(QRect, rPergunta);
    QFETCH(QRect, botao0);
    QFETCH(QSize, cliente);
    EntradaAlerta e;
    e.titulo = titulo;
    e.mensagem = mensagem;
    e.pergunta = pergunta;
    e.botoes = botoes;
    const LayoutAlerta l = DispoeDialogo(e, MedidorFixo());
    QCOMPARE(l.titulo, rTitulo);
    QCOMPARE(l.mensagem, rMensagem);
    QCOMPARE(l.pergunta, rPergunta);
    // The icon has no column of its own because it follows the message: same top, fixed left of
    // 240, 960 square.
    QCOMPARE(l.icone, QRect(240, rMensagem.top(), 960, 960));
    QCOMPARE(l.botoes.size(), botoes);
    QCOMPARE(l.botoes.first(), botao0);
    // QRect::right() is left + width - 1, so 1 is added to get the true edge. For two buttons
    // starting at 1560 the second is expected at 1560 + 1815 + 120 = 3495.
    for (int i = 1; i < botoes; ++i)
        QCOMPARE(l.botoes[i].left(), l.botoes[i - 1].right() + 1 + 120); // s apart, index order
    QCOMPARE(l.botoes.last().right() + 1, rMensagem.right() + 1); // right-aligned with the message
    QCOMPARE(l.cliente, cliente);
}

// Checks the stacking below the message in list mode: list, check box, its explanation, then the
// buttons. The expected positions are built from one another, so a change of one gap moves
// everything after it.
void TstFrmAlert::layoutListMode()
{
    EntradaAlerta e;
    e.titulo = QStringLiteral("Copiar");
    e.mensagem = QStringLiteral("Escolha");
    e.botoes = 2;
    e.modoLista = true;
    e.lista = {QString(45, u'e'), QStringLiteral("b")};
    e.checkBox = true;
    e.checkBoxCaption = QStringLiteral("Não ver");
    e.checkBoxLabel = QStringLiteral("Explica");
    const LayoutAlerta l = DispoeDialogo(e, MedidorFixo());
    // Widest entry 4560 + 120 = 4680, then the list 60 wider: 4740.
    QCOMPARE(l.mensagem.width(), 4740);
    // The question is empty, so the list starts at 560 + 200 + 120 + 0 + 120 = 1000. It is 600
    // high, three lines of 200 for its two entries.
    QCOMPARE(l.lista, QRect(1440, 560 + 200 + 120 + 0 + 120, 4740, 200 * 3));
    // bottom() is one less than the true edge, hence the + 1: 1000 + 600 + 120 = 1720 for the
    // check box. The explanation then starts at 1980 and the buttons at 1980 + 200 + 240 = 2420.
    const int y = l.lista.bottom() + 1 + 120;
    QCOMPARE(l.checkBox, QRect(1440, y, 700, 200));
    QCOMPARE(l.explicacao, QRect(1440, y + 260, 4740, 200));
    QCOMPARE(l.botoes.first().top(), y + 260 + 200 + 240);

    // A list entry wider than the cap: everything stops at 10395.
    e.lista = {QString(200, u'e')};
    const LayoutAlerta largo = DispoeDialogo(e, MedidorFixo());
    QCOMPARE(largo.mensagem.width(), 10395);
    QCOMPARE(largo.lista.width(), 10395);
    QCOMPARE(largo.cliente.width(), 1440 + 10395 + 240);
}

// Goes through the real dialog with real fonts, so apart from the fixed designed width it compares
// the two dialogs with each other instead of expecting exact heights.
void TstFrmAlert::dialogSizedToItsTexts()
{
    QSize curto, longo;
    QRect mensagem;
    {
        Condutor c([&](QWidget *w) {
            curto = w->size();
            tecla(w, Qt::Key_Return);
        });
        Prompter::actual().alertInfo(QStringLiteral("Ok"), QStringLiteral("Feito."), 0);
    }
    {
        Condutor c([&](QWidget *w) {
            longo = w->size();
            // The geometry is in pixels: the message's left edge of 1440 twips becomes 1440 / 15 =
            // 96.
            mensagem = w->findChild<QLabel *>(QStringLiteral("lblMsg"))->geometry();
            tecla(w, Qt::Key_Return);
        });
        Prompter::actual().alertInfo(QStringLiteral("Ok"), QString(60, u' ').replace(u' ', QStringLiteral("palavra ")), 0);
    }
    // At 96 dpi: 15 twips a pixel; a long message keeps the designed width 8055.
    QCOMPARE(longo.width(), (1440 + 8055 + 240) / 15);
    QVERIFY(curto.width() < longo.width());
    QVERIFY(longo.height() > curto.height());
    QCOMPARE(mensagem.left(), 96);
    QVERIFY(mensagem.bottom() < longo.height());
}

// The caption width is given as the window width it requires. It only raises the result: 4000
// changes nothing, 7000 becomes the window width, and 20000 stops at the widest window, 12075.
void TstFrmAlert::captionFitsTheWindow_data()
{
    QTest::addColumn<int>("legenda");
    QTest::addColumn<int>("janela");
    // Short texts need 1440 + 3870 + 240 = 5550.
    QTest::newRow("caption narrower than the texts") << 4000 << 5550;
    QTest::newRow("caption wider than the texts") << 7000 << 7000;
    QTest::newRow("caption past the widest window") << 20000 << 1440 + 10395 + 240;
}

// A narrow dialog would cut its window caption in the title bar: the content widens to it,
// the buttons staying right-aligned with the message.
void TstFrmAlert::captionFitsTheWindow()
{
    QFETCH(int, legenda);
    QFETCH(int, janela);
    EntradaAlerta e;
    e.titulo = QStringLiteral("Curto");
    e.mensagem = QStringLiteral("Mensagem10");
    e.pergunta = QStringLiteral("Pergunta?");
    e.botoes = 2;
    e.larguraLegenda = legenda;
    const LayoutAlerta l = DispoeDialogo(e, MedidorFixo());
    QCOMPARE(l.cliente.width(), janela);
    // The extra width goes to the content, not to the margins: a window of 7000 leaves 7000 - 1440
    // - 240 = 5320 for the message.
    QCOMPARE(l.mensagem.width(), janela - 1440 - 240);
    QCOMPARE(l.pergunta.width(), l.mensagem.width());
    QCOMPARE(l.botoes.last().right(), l.mensagem.right());

    // On screen: the narrowest dialog leaves its caption, in a title bar's bold, the room of a
    // title bar's icon and buttons.
    QFont negrito = QApplication::font();
    negrito.setBold(true);
    int largura = 0, precisa = 0;
    Condutor c([&](QWidget *w) {
        largura = w->width();
        // Measured for the dialog's own device, with 100 pixels added for the title bar's icon and
        // buttons. The window title is read from the dialog, so the check follows the caption
        // actually shown.
        precisa = QFontMetrics(negrito, w).horizontalAdvance(w->windowTitle()) + 100;
        tecla(w, Qt::Key_Return);
    });
    Prompter::actual().alertInfo(QStringLiteral("Ok"), QStringLiteral("Feito."), 2);
    // Prints both widths on failure, since they depend on the application font.
    QVERIFY2(largura >= precisa, qPrintable(QStringLiteral("%1 < %2").arg(largura).arg(precisa)));
}

// TstFrmAlert and Alvo declare Q_OBJECT in a .cpp, so the moc output must be included here, after
// both classes are defined; without it their meta-objects would be undefined at link time.
ZELVANI_TEST_MAIN(TstFrmAlert)
#include "tst_frmalert.moc"
