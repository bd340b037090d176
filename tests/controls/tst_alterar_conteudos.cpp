// The change-one-value dialog, opened modally and answered from a timer: each kind of value
// preloaded, edited and returned, cancelling, closing and the flag order.
#include "controls/edatas.h"
#include "controls/frm_alterar_conteudos.h"
#include "controls/valor.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

// Lets the regional settings travel in a test data column. It specialises a Qt template, so it
// stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(DefRegionais)

namespace {

// Waits for the dialog to be shown, acts on it, and closes it should the action leave it
// open, so that no test can block.
class Condutor : public QObject {
public:
    using Accao = std::function<void(frmAlterarConteudos *)>;
    // Polling starts here, before the dialog exists. Carregar_ blocks until the dialog closes, and
    // it is the dialog's own event loop that delivers these ticks, so a Condutor must be built
    // before that call.
    explicit Condutor(Accao accao) : m_accao(std::move(accao))
    {
        connect(&m_timer, &QTimer::timeout, this, &Condutor::verifica);
        m_timer.start(5);
    }
    // These public fields are filled just before the action, while the dialog is open, and read by
    // the test once Carregar_ has returned.
    bool agiu = false;
    bool ficouAberto = false;
    QString titulo, rotulo;
    bool comIcone = false;
    QStringList etiquetas;
    // Good only for counting after the call: the dialog that owns these widgets may be gone by
    // then, so they must not be dereferenced.
    QList<QWidget *> visiveis;
    int largura = 0;

private:
    // Runs at each tick in two phases: until agiu is set it waits for the dialog and its focus,
    // then notes its state and acts; from then on it only counts towards a forced closing.
    void verifica()
    {
        // The cast gives null both when no modal window is open and when it is of another type;
        // either way the tick does nothing.
        auto *f = qobject_cast<frmAlterarConteudos *>(QApplication::activeModalWidget());
        if (!f || !f->isVisible())
            return;
        // The first field takes its editing form when the focus arrives, which a busy machine
        // may deliver a few ticks after the dialog shows.
        const QWidget *foco = QApplication::focusWidget();
        // Only ticks without focus inside the dialog are counted. At 5 ms each, the 400th comes
        // after about two seconds, and the action then goes ahead without the focus rather than
        // waiting forever.
        if (!agiu && !(foco && f->isAncestorOf(foco)) && ++m_espera < 400)
            return;
        if (!agiu) {
            // Set before the action runs, so that the action is taken once even if it leaves the
            // dialog open.
            agiu = true;
            titulo = f->windowTitle();
            comIcone = !f->windowIcon().isNull();
            rotulo = f->lblCampoAlterar()->text();
            largura = f->width();
            // Eight widgets: the dialog, its five fields and its two buttons.
            // semIndicadorDevolveVazio expects the same number of tags.
            for (QWidget *w : std::initializer_list<QWidget *>{f, f->evalValor(), f->eintInteiro(), f->edatData(),
                                                               f->txtTexto(), f->txtValor(), f->cmdAceitar(),
                                                               f->cmdCancelar()})
                etiquetas << w->property("Tag").toString();
            // isVisible also depends on the parents; the dialog is known to be visible here, so
            // the answer tells which fields the flags brought up.
            for (QWidget *w : std::initializer_list<QWidget *>{f->evalValor(), f->eintInteiro(), f->edatData(),
                                                               f->txtTexto(), f->txtValor()})
                if (w->isVisible())
                    visiveis << w;
            m_accao(f);
            return;
        }
        // On the 41st tick after the action, about 200 ms, the dialog is ended with a code of its
        // own. Carregar_ can then return, and ficouAberto lets the test report what happened.
        if (++m_depois > 40) {
            ficouAberto = true;
            f->done(-99);
            m_timer.stop();
        }
    }
    Accao m_accao;
    QTimer m_timer;
    int m_depois = 0;
    int m_espera = 0;
};

// A real click on the button, so that its own handling is tested, which calling accept() on the
// dialog would bypass.
void aceita(frmAlterarConteudos *f) { QTest::mouseClick(f->cmdAceitar(), Qt::LeftButton); }
void cancela(frmAlterarConteudos *f) { QTest::mouseClick(f->cmdCancelar(), Qt::LeftButton); }

} // namespace

// Each test builds a Condutor, calls Carregar_, which returns only when the dialog closes, and
// then checks the result and what the Condutor noted. The four flags after the content choose, in
// order, the amount, integer, date and text fields.
class TstAlterarConteudos : public QObject {
    Q_OBJECT
private slots:
    void canceladoOuFechado_data();
    void canceladoOuFechado();
    void semIndicadorDevolveVazio();
    void valor_data();
    void valor();
    void inteiro_data();
    void inteiro();
    void inteiroReescritoAoSair();
    void data();
    void texto();
    void ultimoIndicadorGanha();
    void caixaDeValorNuncaMostrada();
};

void TstAlterarConteudos::canceladoOuFechado_data()
{
    QTest::addColumn<bool>("fechar");
    QTest::addColumn<int>("indicador");
    // Four flags by two ways of leaving give eight rows.
    for (int i = 0; i < 4; ++i) {
        QTest::addRow("cancelar %d", i) << false << i;
        QTest::addRow("fechar %d", i) << true << i;
    }
}

void TstAlterarConteudos::canceladoOuFechado()
{
    QFETCH(bool, fechar);
    QFETCH(int, indicador);
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    RecordingPrompter prompter;
    Condutor c([fechar](frmAlterarConteudos *f) {
        if (fechar)
            f->close(); // the title bar's close box
        else
            cancela(f);
    });
    // The comparisons set exactly one flag per row: indicador 2, for example, asks for the date
    // alone.
    const QVariant v = frmAlterarConteudos::Carregar_(QStringLiteral("Campo"), QStringLiteral("2024-03-05"),
                                                      indicador == 0, indicador == 1, indicador == 2,
                                                      indicador == 3, QStringLiteral("Mudar"));
    QVERIFY(c.agiu);
    QVERIFY(!c.ficouAberto);
    // The marker tells a dialog given up from a field accepted empty, which gives an empty text,
    // as data() checks.
    QCOMPARE(v, QVariant(QStringLiteral("*VAZIO*")));
}

void TstAlterarConteudos::semIndicadorDevolveVazio()
{
    // Even though Accept is clicked, the marker comes back, because no flag named a field to read.
    Condutor c(aceita);
    const QVariant v = frmAlterarConteudos::Carregar_(QStringLiteral("Nome"), QStringLiteral("x"), false, false,
                                                      false, false, QStringLiteral("Alterar"));
    QVERIFY(c.agiu);
    QCOMPARE(c.titulo, QStringLiteral("Alterar"));
    QVERIFY(c.comIcone);
    QCOMPARE(c.rotulo, QStringLiteral("Nome"));
    QVERIFY(c.visiveis.isEmpty());
    QCOMPARE(v, QVariant(QStringLiteral("*VAZIO*")));
    // Enter and Esc move between every field and button.
    QCOMPARE(c.etiquetas, QStringList(8, QStringLiteral("1")));
}

void TstAlterarConteudos::valor_data()
{
    QTest::addColumn<DefRegionais>("regionais");
    QTest::addColumn<QString>("conteudo");
    QTest::addColumn<QString>("mostrado");
    // The raw amount counts ten-thousandths: 1234.56 is 12345600.
    QTest::addColumn<qint64>("bruto");
    // The amount field opens with the focus: it shows its editing form.
    QTest::newRow("vírgula") << RegionaisGuard::diaMesAno() << "1.234,56" << "1234.56" << qint64(12345600);
    // Here the comma groups thousands and the point marks decimals, the reverse of the row above.
    QTest::newRow("ponto") << RegionaisGuard::mesDiaAno() << "-1,234.5" << "-1234.5" << qint64(-12345000);
    // The rounding takes place before the value is returned: 0.125 becomes 0.13, raw 1300 and not
    // 1250.
    QTest::newRow("arredonda a 2") << RegionaisGuard::diaMesAno() << "0,125" << "0.13" << qint64(1300);
    QTest::newRow("texto sem número") << RegionaisGuard::diaMesAno() << "abc" << "0.00" << qint64(0);
}

void TstAlterarConteudos::valor()
{
    QFETCH(DefRegionais, regionais);
    QFETCH(QString, conteudo);
    QFETCH(QString, mostrado);
    QFETCH(qint64, bruto);
    RegionaisGuard r(regionais);
    QString visto;
    QPoint onde;
    // Text and position are taken before Accept, while the field still exists and shows the
    // preloaded value.
    Condutor c([&](frmAlterarConteudos *f) {
        visto = f->evalValor()->Hwnd()->text();
        onde = f->evalValor()->pos();
        aceita(f);
    });
    const QVariant v = frmAlterarConteudos::Carregar_(QStringLiteral("Valor"), conteudo, true, false, false,
                                                      false, QStringLiteral("Valor"));
    QCOMPARE(visto, mostrado);
    // Positions are given in twips, 1440 to the inch: at 96 dots per inch these are 8 and 40
    // pixels. Converting the expected values keeps the check independent of the screen.
    QCOMPARE(onde, QPoint(ControloBase::twipsParaPixels(nullptr, 120, Qt::Horizontal),
                          ControloBase::twipsParaPixels(nullptr, 600)));
    // Checked first because value() gives a default Moeda for a variant of another type, which
    // could pass for the zero expected from "abc".
    QVERIFY(v.canConvert<Moeda>());
    QCOMPARE(v.value<Moeda>().bruto(), bruto);
}

void TstAlterarConteudos::inteiro_data()
{
    QTest::addColumn<DefRegionais>("regionais");
    QTest::addColumn<QString>("conteudo");
    QTest::addColumn<QString>("mostrado");
    QTest::addColumn<double>("devolvido");
    QTest::newRow("inteiro") << RegionaisGuard::diaMesAno() << "12" << "12" << 12.0;
    // Shown with the regional separator, where the box's reading stops.
    QTest::newRow("fracção com vírgula") << RegionaisGuard::diaMesAno() << "7.9" << "7,9" << 7.0;
    // With the point as separator the reading goes on to the end, so the fraction survives: this
    // field does not force whole numbers.
    QTest::newRow("fracção com ponto") << RegionaisGuard::mesDiaAno() << "7.9" << "7.9" << 7.9;
    // The letters are already dropped when the field is filled, not only when it is read.
    QTest::newRow("negativo com letras") << RegionaisGuard::diaMesAno() << "-3abc" << "-3" << -3.0;
    QTest::newRow("vazio") << RegionaisGuard::diaMesAno() << "" << "0" << 0.0;
}

void TstAlterarConteudos::inteiro()
{
    QFETCH(DefRegionais, regionais);
    QFETCH(QString, conteudo);
    QFETCH(QString, mostrado);
    QFETCH(double, devolvido);
    RegionaisGuard r(regionais);
    QString visto;
    Condutor c([&](frmAlterarConteudos *f) {
        visto = f->eintInteiro()->text();
        aceita(f);
    });
    const QVariant v = frmAlterarConteudos::Carregar_(QStringLiteral("Dias"), conteudo, false, true, false, false,
                                                      QStringLiteral("Dias"));
    QCOMPARE(visto, mostrado);
    QCOMPARE(v.typeId(), QMetaType::Double);
    QCOMPARE(v.toDouble(), devolvido);
}

// Typed text is cleaned when the focus leaves the field, before Accept is clicked, and the cleaned
// number is what comes back.
void TstAlterarConteudos::inteiroReescritoAoSair()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    QString depois;
    Condutor c([&](frmAlterarConteudos *f) {
        QLineEdit *e = f->eintInteiro();
        // Arriving by Tab selects the whole content, so the typing below replaces the 5 instead of
        // adding to it.
        e->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // A failure here returns from the lambda alone and skips Accept; the Condutor then closes
        // the dialog, so the test still ends.
        QCOMPARE(e->selectedText(), e->text());
        QTest::keyClicks(e, QStringLiteral("12abc"));
        // Moving the focus is what triggers the rewriting, so the text is read only after this.
        f->cmdAceitar()->setFocus(Qt::TabFocusReason);
        depois = e->text();
        aceita(f);
    });
    const QVariant v = frmAlterarConteudos::Carregar_(QStringLiteral("Dias"), QStringLiteral("5"), false, true,
                                                      false, false, QStringLiteral("Dias"));
    QCOMPARE(depois, QStringLiteral("12"));
    QCOMPARE(v.toDouble(), 12.0);
}

void TstAlterarConteudos::data()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    RecordingPrompter prompter;
    {
        QString amd;
        Condutor c([&](frmAlterarConteudos *f) {
            amd = f->edatData()->ConteudoAMD();
            aceita(f);
        });
        const QVariant v = frmAlterarConteudos::Carregar_(QStringLiteral("Data"), QStringLiteral("2024-03-05"),
                                                          false, false, true, false, QStringLiteral("Data"));
        QCOMPARE(amd, QStringLiteral("2024-03-05"));
        // Accepted untouched, the date returns in the year-month-day form it came in, although the
        // regional order is day first.
        QCOMPARE(v, QVariant(QStringLiteral("2024-03-05")));
    }
    {
        // The date cleared: an empty text, not the marker.
        Condutor c([](frmAlterarConteudos *f) {
            f->edatData()->setConteudoAMD(QString());
            aceita(f);
        });
        const QVariant v = frmAlterarConteudos::Carregar_(QStringLiteral("Data"), QStringLiteral("2024-03-05"),
                                                          false, false, true, false, QStringLiteral("Data"));
        QCOMPARE(v, QVariant(QString()));
    }
    // Neither the untouched nor the cleared date made the dialog ask or warn about anything.
    QVERIFY(prompter.calls.isEmpty());
}

void TstAlterarConteudos::texto()
{
    Condutor c([](frmAlterarConteudos *f) {
        QLineEdit *e = f->txtTexto();
        QCOMPARE(e->width(), ControloBase::twipsParaPixels(nullptr, 4790, Qt::Horizontal));
        // As with the integer, Tab selects "Porto", so that "Lisboa" takes its place.
        e->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QTest::keyClicks(e, QStringLiteral("Lisboa"));
        aceita(f);
    });
    const QVariant v = frmAlterarConteudos::Carregar_(QStringLiteral("Cidade"), QStringLiteral("Porto"), false,
                                                      false, false, true, QStringLiteral("Cidade"));
    QCOMPARE(c.largura, ControloBase::twipsParaPixels(nullptr, 5200, Qt::Horizontal));
    QCOMPARE(v, QVariant(QStringLiteral("Lisboa")));
}

void TstAlterarConteudos::ultimoIndicadorGanha()
{
    RegionaisGuard r(RegionaisGuard::diaMesAno());
    Condutor c(aceita);
    // Amount, integer and text are all asked for, so three fields are visible. The result is the
    // text "15", neither a Moeda nor a double, since the text flag comes last.
    const QVariant v = frmAlterarConteudos::Carregar_(QStringLiteral("X"), QStringLiteral("15"), true, true, false,
                                                      true, QStringLiteral("X"));
    QCOMPARE(c.visiveis.size(), 3);
    QCOMPARE(v, QVariant(QStringLiteral("15")));
    QCOMPARE(v.typeId(), QMetaType::QString);
}

void TstAlterarConteudos::caixaDeValorNuncaMostrada()
{
    Condutor c(aceita);
    // No flag is set, yet the two extra arguments change the result from the marker to an empty
    // text, while all five fields, txtValor included, stay hidden.
    const QVariant v = frmAlterarConteudos::Carregar_(QStringLiteral("X"), QStringLiteral("15"), false, false, false,
                                                      false, QStringLiteral("X"), true, 2);
    QVERIFY(c.visiveis.isEmpty());
    QCOMPARE(v, QVariant(QString()));
}

ZELVANI_TEST_MAIN(TstAlterarConteudos)
#include "tst_alterar_conteudos.moc"
