// The users screen laid out in the program's font: its captions keep that font and end before
// the boxes beside them, and every control lies inside the window, after a load from a company
// database.
#include "apoio_tables.h"
#include "support/main_teste.h"
#include "tables/frm_tab_utilizadores.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TstUtilizadoresDisposicao : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void legendasInteiras_data();
    void legendasInteiras();
    void tudoNaJanela();

private:
    std::unique_ptr<TestDatabase> m_bd;
};

void TstUtilizadoresDisposicao::initTestCase()
{
    // The desktop's font at 1366x768, where the captions were seen cut.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    m_bd = apoio_tables::baseDados(QStringLiteral("utilizadores_disposicao"));
}

void TstUtilizadoresDisposicao::legendasInteiras_data()
{
    QTest::addColumn<QString>("legenda");
    QTest::addColumn<QString>("vizinho"); // the control to its right
    QTest::addRow("password") << "Password / Confir." << "txtPassword";
    QTest::addRow("colour") << "Cor Menu Principal" << "cmdFormBackColor_Palete";
    QTest::addRow("e-mail") << "Conta de Email" << "txtEmail_Conta";
}

void TstUtilizadoresDisposicao::legendasInteiras()
{
    QFETCH(QString, legenda);
    QFETCH(QString, vizinho);
    frmTabUtilizadores f;
    f.Carrega();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QLabel *l = nullptr;
    for (QLabel *c : f.findChildren<QLabel *>())
        if (c->text() == legenda)
            l = c;
    QVERIFY(l);
    const auto *ao = f.findChild<QWidget *>(vizinho);
    QVERIFY2(ao, qPrintable(vizinho));
    QCOMPARE(l->font().pointSizeF(), f.font().pointSizeF()); // not shrunk
    QVERIFY(l->fontMetrics().horizontalAdvance(legenda) <= l->width());
    QVERIFY2(l->geometry().right() < ao->geometry().left(),
             qPrintable(QStringLiteral("%1 ends at %2, %3 starts at %4")
                            .arg(legenda)
                            .arg(l->geometry().right())
                            .arg(vizinho)
                            .arg(ao->geometry().left())));
    // The colour button shows its caption whole, the sample after it.
    const auto *paleta = f.findChild<QPushButton *>("cmdFormBackColor_Palete");
    QVERIFY(paleta->width() >= paleta->sizeHint().width());
    QVERIFY(paleta->geometry().right() < f.findChild<QLabel *>("lblFormBackColor")->geometry().left());
}

void TstUtilizadoresDisposicao::tudoNaJanela()
{
    frmTabUtilizadores f;
    f.Carrega();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QRect janela = f.rect();
    QList<QWidget *> visiveis;
    for (QWidget *w : f.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            visiveis << w;
    for (QWidget *w : visiveis)
        QVERIFY2(janela.contains(w->geometry()), qPrintable(w->objectName()));
    // No two boxes or buttons side by side overlap.
    for (QWidget *a : visiveis)
        for (QWidget *b : visiveis) {
            if (a == b || a->y() != b->y() || !(qobject_cast<QLineEdit *>(a) || qobject_cast<QPushButton *>(a))
                || !(qobject_cast<QLineEdit *>(b) || qobject_cast<QPushButton *>(b)))
                continue;
            QVERIFY2(!a->geometry().intersects(b->geometry()), qPrintable(a->objectName() + " / " + b->objectName()));
        }
}

ZELVANI_TEST_MAIN(TstUtilizadoresDisposicao)
#include "tst_utilizadores_disposicao.moc"
