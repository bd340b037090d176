// A click on a button of any screen while a field holds the cursor: the field's check runs on
// leaving it and may let pending events run, where a quick click's release already waits. The click acts once, after the check; a check that refuses the
// value and takes the cursor back makes no click and leaves no button down.
#include "support/main_teste.h"
#include "util/controlo_clique.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A field whose check runs when it loses the focus, as the screens' code boxes do.
class CampoVerificado final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    QStringList *ordem = nullptr;
    bool deixaCorrerEventos = true;
    bool recusa = false;

protected:
    void focusOutEvent(QFocusEvent *e) override
    {
        QLineEdit::focusOutEvent(e);
        if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
            return;
        *ordem << QStringLiteral("verifica");
        if (deixaCorrerEventos)
            QCoreApplication::processEvents();
        if (recusa)
            setFocus(Qt::OtherFocusReason);
    }
};

} // namespace

class TstOrdemDoClique : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cliqueDepoisDaVerificacao_data();
    void cliqueDepoisDaVerificacao();
    void teclaDeAcesso_data();
    void teclaDeAcesso();
};

void TstOrdemDoClique::cliqueDepoisDaVerificacao_data()
{
    QTest::addColumn<bool>("filtro");
    QTest::addColumn<bool>("deixaCorrer");
    QTest::addColumn<bool>("recusa");
    QTest::addColumn<bool>("botaoSemFoco");
    QTest::addColumn<QStringList>("esperado");
    const QStringList clica = {"verifica", "clique"};
    QTest::newRow("check lets events run") << true << true << false << false << clica;
    QTest::newRow("check runs nothing") << true << false << false << false << clica;
    QTest::newRow("check refuses") << true << true << true << false << QStringList({"verifica"});
    QTest::newRow("button that takes no focus") << true << true << false << true << QStringList({"clique"});
    // Without it, the release reaches the button before its press: no click, the button stays down.
    QTest::newRow("unguarded") << false << true << false << false << QStringList({"verifica"});
}

void TstOrdemDoClique::cliqueDepoisDaVerificacao()
{
    QFETCH(bool, filtro);
    QFETCH(bool, deixaCorrer);
    QFETCH(bool, recusa);
    QFETCH(bool, botaoSemFoco);
    QFETCH(QStringList, esperado);
    std::unique_ptr<OrdemDoClique> ordemDoClique;
    if (filtro)
        ordemDoClique = std::make_unique<OrdemDoClique>();

    QStringList ordem;
    QWidget janela;
    auto *campo = new CampoVerificado(&janela);
    campo->ordem = &ordem;
    campo->deixaCorrerEventos = deixaCorrer;
    campo->recusa = recusa;
    auto *botao = new QPushButton(QStringLiteral("&Gravar"), &janela);
    if (botaoSemFoco)
        botao->setFocusPolicy(Qt::NoFocus);
    auto *l = new QVBoxLayout(&janela);
    l->addWidget(campo);
    l->addWidget(botao);
    connect(botao, &QPushButton::clicked, &janela, [&ordem] { ordem << QStringLiteral("clique"); });
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    campo->setFocus();
    QTRY_VERIFY(campo->hasFocus());

    // The release already waits when the press arrives, as a quick click's does.
    QWindow *w = janela.windowHandle();
    const QPointF p = botao->mapTo(&janela, QPointF(botao->rect().center()));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, p, p, w->mapToGlobal(p),
                                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QTest::mousePress(w, Qt::LeftButton, {}, p.toPoint());
    QCoreApplication::processEvents();

    QCOMPARE(ordem, esperado);
    QCOMPARE(botao->isDown(), !filtro);
    QCOMPARE(campo->hasFocus(), recusa || botaoSemFoco);
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(1, 1));
}

// Alt+G on "&Gravar" moves the focus to the button first, as a click does: the field's check
// runs, and a field that keeps the cursor leaves the button unpressed. (Left to itself, the
// button acts at once while the field keeps the cursor and its check never runs.)
void TstOrdemDoClique::teclaDeAcesso_data()
{
    QTest::addColumn<bool>("recusa");
    QTest::addColumn<QStringList>("esperado");
    QTest::newRow("check accepts") << false << QStringList({"verifica", "clique"});
    QTest::newRow("check refuses") << true << QStringList({"verifica"});
}

void TstOrdemDoClique::teclaDeAcesso()
{
    QFETCH(bool, recusa);
    QFETCH(QStringList, esperado);
    const OrdemDoClique ordemDoClique;
    QStringList ordem;
    QWidget janela;
    auto *campo = new CampoVerificado(&janela);
    campo->ordem = &ordem;
    campo->recusa = recusa;
    auto *botao = new QPushButton(QStringLiteral("&Gravar"), &janela);
    auto *l = new QVBoxLayout(&janela);
    l->addWidget(campo);
    l->addWidget(botao);
    connect(botao, &QPushButton::clicked, &janela, [&ordem] { ordem << QStringLiteral("clique"); });
    janela.show();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    campo->setFocus();
    QTRY_VERIFY(campo->hasFocus());

    QTest::keyClick(&janela, Qt::Key_G, Qt::AltModifier);
    QTest::qWait(300); // the button's own press lasts 100 ms
    QCOMPARE(ordem, esperado);
    QCOMPARE(campo->hasFocus(), recusa);
}

ZELVANI_TEST_MAIN(TstOrdemDoClique)
#include "tst_ordem_do_clique.moc"
