// The About box: caption, version, Enter and Esc, the link through the opener and its colours.
#include "app/adatabase.h"
#include "shell/frm_about.h"
#include "shell/versao_programa.h"
#include "support/main_teste.h"
#include "support/recording_opener.h"
#include "support/recording_prompter.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Checks the About box by building a fresh dialog in each case that needs one, driving it with
// synthetic keys, clicks and mouse moves, and reading back its labels, palette and cursor. The
// cases share no state, so they do not depend on their order. Link clicks end in a recording
// opener created before the dialog, whose list of calls is what gets checked.
class TstAbout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void textoDaVersao();
    void legendaEVersao();
    void enterEEscFecham_data();
    void enterEEscFecham();
    void ligacaoAbrePeloAbridor();
    void abridorQueFalhaNadaMostra();
    void ligacaoRealcadaSobOPonteiro();
};

void TstAbout::textoDaVersao()
{
    // Each number without leading zeros, from the stamp the login compares.
    const QString carimbo = ADataBase::VersaoPrograma();
    // Checked first because mid() and toInt() would turn a short stamp into zeros without
    // complaint. As an example, 202600120003 splits into 2026, 0012 and 0003 and gives "Versão
    // 2026.12.3".
    QCOMPARE(carimbo.size(), 12);
    QCOMPARE(TextoVersao(), QStringLiteral("Versão %1.%2.%3")
                                .arg(carimbo.mid(0, 4).toInt())
                                .arg(carimbo.mid(4, 4).toInt())
                                .arg(carimbo.mid(8, 4).toInt()));
}

void TstAbout::legendaEVersao()
{
    frmAbout f;
    QCOMPARE(f.windowTitle(), QStringLiteral("Informações Zelvani"));
    QCOMPARE(f.objectName(), QStringLiteral("frmAbout"));
    QCOMPARE(f.lblApp()->text(), QStringLiteral("Zelvani"));
    QCOMPARE(f.lblApp()->font().pointSize(), 24);
    QVERIFY(f.lblApp()->font().bold());
    QCOMPARE(f.lblVersion()->text(), TextoVersao());
    // Masks the right-hand bit, since the alignment also carries vertical flags.
    QVERIFY(f.lblVersion()->alignment() & Qt::AlignRight);
    QCOMPARE(f.lblHomePage()->text(), frmAbout::EnderecoWeb);
    QVERIFY(f.lblHomePage()->font().underline());
    QCOMPARE(f.cmdOK()->text(), QStringLiteral("OK"));
    QVERIFY(f.isModal());
    // Equal minimum and maximum sizes mean the user cannot resize the box.
    QCOMPARE(f.minimumSize(), f.maximumSize());
}

void TstAbout::enterEEscFecham_data()
{
    QTest::addColumn<int>("tecla");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void TstAbout::enterEEscFecham()
{
    QFETCH(int, tecla);
    frmAbout f;
    // Queued before exec(), which blocks here: the key is sent once the dialog's own event loop
    // runs.
    QTimer::singleShot(0, &f, [&f, tecla] { QTest::keyClick(&f, Qt::Key(tecla)); });
    // 99 differs from both Accepted (1) and Rejected (0), so a timeout cannot pass for a key
    // press. With f as context, the timer dies with the dialog.
    QTimer::singleShot(2000, &f, [&f] { f.done(99); }); // only if the key did nothing
    const int r = f.exec();
    QVERIFY(r != 99);
    QVERIFY(!f.isVisible());
}

void TstAbout::ligacaoAbrePeloAbridor()
{
    RecordingOpener abridor;
    frmAbout f;
    f.show();
    QTest::mouseClick(f.lblHomePage(), Qt::LeftButton);
    QCOMPARE(abridor.calls.size(), 1);
    // The label shows the bare address; the scheme appears only in what the opener receives.
    QCOMPARE(abridor.calls[0].endereco, QUrl(QStringLiteral("http://") + frmAbout::EnderecoWeb));
    QVERIFY(f.isVisible()); // the box stays open
}

void TstAbout::abridorQueFalhaNadaMostra()
{
    RecordingPrompter prompter;
    RecordingOpener abridor;
    abridor.resposta = false;
    frmAbout f;
    f.show();
    QTest::mouseClick(f.lblHomePage(), Qt::LeftButton);
    QCOMPARE(abridor.calls.size(), 1);
    QVERIFY(prompter.calls.isEmpty());
}

void TstAbout::ligacaoRealcadaSobOPonteiro()
{
    frmAbout f;
    f.show();
    // Taken before any move, as the reference for the restored colour.
    const QColor normal = f.lblHomePage()->palette().color(QPalette::WindowText);
    QMouseEvent sobre(QEvent::MouseMove, QPointF(5, 5), f.lblHomePage()->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    // Delivered synchronously, so the real pointer's position does not matter.
    QApplication::sendEvent(f.lblHomePage(), &sobre);
    QCOMPARE(f.lblHomePage()->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(f.lblHomePage()->cursor().shape(), Qt::PointingHandCursor);
    // Over the box's own background: the menu-text colour and the arrow again.
    QMouseEvent fora(QEvent::MouseMove, QPointF(f.width() - 5, 5), f.mapToGlobal(QPointF(f.width() - 5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Sent to the dialog, not the label, so the reset must come from the box's handling of the
    // move.
    QApplication::sendEvent(&f, &fora);
    QCOMPARE(f.lblHomePage()->palette().color(QPalette::WindowText), normal);
    QCOMPARE(f.lblHomePage()->cursor().shape(), Qt::ArrowCursor);
}

ZELVANI_TEST_MAIN(TstAbout)
#include "tst_about.moc"
