// The prompter double answers a scripted Enter or Esc as the dialog's keys would: the default
// button, or the button the question names for Esc (the default one when it names none).
#include "support/main_teste.h"
#include "support/recording_prompter.h"

#include <QtTest>

class TstRecordingPrompter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysAnswered_data();
    void keysAnswered();
    void scriptTakenInOrder();
};

void TstRecordingPrompter::keysAnswered_data()
{
    // Each row below gives its values in the order of these columns.
    QTest::addColumn<QString>("operacao");
    QTest::addColumn<int>("defaultIndex");
    QTest::addColumn<int>("escIndex");
    // Either a button's number or one of the two key constants.
    QTest::addColumn<int>("resposta"); // scripted
    QTest::addColumn<int>("esperado");
    // The Esc button expected in the recorded call, which can differ from the value passed in.
    QTest::addColumn<int>("escGravado");
    // Held as int because QTest checks that a streamed value has its column's type.
    const int Enter = RecordingPrompter::Enter, Esc = RecordingPrompter::Esc;
    // An escIndex of 0 names no button, so Esc gives the default, 1, and 1 is what gets recorded.
    QTest::newRow("yes/no Esc on the default") << "alertYesNo" << 1 << 0 << Esc << 1 << 1;
    QTest::newRow("yes/no Esc of its own") << "alertYesNo" << 1 << 2 << Esc << 2 << 2;
    QTest::newRow("yes/no Enter keeps the default") << "alertYesNo" << 1 << 2 << Enter << 1 << 2;
    QTest::newRow("yes/no a button") << "alertYesNo" << 1 << 2 << 2 << 2 << 2;
    // The question has two buttons, so 3 is out of range and Esc goes to the default, 2.
    QTest::newRow("yes/no Esc outside: the default") << "alertYesNo" << 2 << 3 << Esc << 2 << 2;
    // Default 5 is out of range as well, which leaves nothing to fall back on: the answer and the
    // recorded button are both 0.
    QTest::newRow("yes/no no default, no Esc button") << "alertYesNo" << 5 << 0 << Esc << 0 << 0;
    QTest::newRow("three Esc of its own") << "alert3Op" << 1 << 3 << Esc << 3 << 3;
    QTest::newRow("four Esc of its own") << "alert4Op" << 2 << 4 << Esc << 4 << 4;
    QTest::newRow("four Enter") << "alert4Op" << 2 << 4 << Enter << 2 << 4;
    // keysAnswered passes no indexes for alertDelete, alertInfo or messageBox, so the zeros in
    // their rows are only placeholders.
    QTest::newRow("delete Esc") << "alertDelete" << 0 << 0 << Esc << 2 << 2;
    QTest::newRow("information Esc") << "alertInfo" << 0 << 0 << Esc << 1 << 1;
    // For a list the returned value and the recorded button differ: Esc returns 0, no entry, while
    // the recorded button is 2. The escIndex column is not passed here either.
    QTest::newRow("list Esc chooses nothing") << "alertList" << 1 << 0 << Esc << 0 << 2;
    QTest::newRow("list Enter the current entry") << "alertList" << 1 << 0 << Enter << 1 << 2;
    QTest::newRow("system box Esc") << "messageBox" << 0 << 0 << Esc << 1 << 1;
}

void TstRecordingPrompter::keysAnswered()
{
    QFETCH(QString, operacao);
    QFETCH(int, defaultIndex);
    QFETCH(int, escIndex);
    QFETCH(int, resposta);
    QFETCH(int, esperado);
    QFETCH(int, escGravado);
    RecordingPrompter gravador;
    gravador.answers << resposta;
    Prompter &p = gravador; // the defaults are the interface's
    const QString t = QStringLiteral("T"), m = QStringLiteral("M"), q = QStringLiteral("Q?");
    // No row expects -1.
    int r = -1;
    if (operacao == u"alertYesNo") {
        r = p.alertYesNo(t, m, q, 1, QStringLiteral("&Sim"), QStringLiteral("&Não"), defaultIndex, escIndex);
    } else if (operacao == u"alert3Op") {
        r = p.alert3Op(t, m, q, 1, QStringLiteral("&Um"), QStringLiteral("&Dois"), QStringLiteral("&Três"),
                       defaultIndex, escIndex);
    } else if (operacao == u"alert4Op") {
        r = p.alert4Op(t, m, q, 1, QStringLiteral("&Um"), QStringLiteral("&Dois"), QStringLiteral("&Três"),
                       QStringLiteral("&Quatro"), defaultIndex, escIndex);
    } else if (operacao == u"alertDelete") {
        r = p.alertDelete(t);
    } else if (operacao == u"alertInfo") {
        r = p.alertInfo(t, m, 0);
    } else if (operacao == u"alertList") {
        QString c1, c2;
        r = p.alertList(t, m, q, 1, c1, c2, defaultIndex, {QStringLiteral("a"), QStringLiteral("b")});
    } else {
        // Takes whatever name has no branch above. A new operation in the data needs its own
        // branch, or the comparison of recorded operations below fails.
        r = p.messageBox(m, IconeCaixa::Informacao);
    }
    QCOMPARE(r, esperado);
    // Comparing with a one-element list also checks that the call was recorded exactly once.
    QCOMPARE(gravador.operations(), QStringList{operacao});
    QCOMPARE(gravador.calls[0].escIndex, escGravado);
}

void TstRecordingPrompter::scriptTakenInOrder()
{
    RecordingPrompter p;
    p.answers = {RecordingPrompter::Esc, 3, RecordingPrompter::Enter};
    // The default is button 1 and Esc means button 2, so the three kinds of scripted answer give
    // different results: Esc 2, the number 3 itself, Enter 1.
    const auto pergunta = [&p] {
        return p.alert3Op(QStringLiteral("T"), QString(), QString(), 1, QStringLiteral("&Um"), QStringLiteral("&Dois"),
                          QStringLiteral("&Três"), 1, 2);
    };
    QCOMPARE(pergunta(), 2);
    QCOMPARE(pergunta(), 3);
    QCOMPARE(pergunta(), 1);
    QCOMPARE(pergunta(), 1); // the script is used up: Enter
    // The call made after the script ran out is recorded too: three answers, four calls.
    QCOMPARE(p.calls.size(), 4);
}

ZELVANI_TEST_GUILESS_MAIN(TstRecordingPrompter)
#include "tst_recording_prompter.moc"
