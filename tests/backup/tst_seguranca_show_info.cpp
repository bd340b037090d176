// The company's confirmation before a restore: a window with a title (a window manager shows
// "Untitled" for one without), the archive's company, and its two answers.
#include "backup/frm_seguranca_show_info.h"
#include "support/main_teste.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TstSegurancaShowInfo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resposta_data();
    void resposta();
};

void TstSegurancaShowInfo::resposta_data()
{
    QTest::addColumn<QString>("botao");
    QTest::addColumn<bool>("continua");
    QTest::newRow("Continuar") << "cmdContinuar" << true;
    QTest::newRow("Cancelar") << "cmdCancelar" << false;
    QTest::newRow("close box") << "" << false;
}

void TstSegurancaShowInfo::resposta()
{
    QFETCH(QString, botao);
    QFETCH(bool, continua);
    frmSegurancaShowInfo janela;
    janela.prepara(QStringLiteral("Viagens & Férias, S.A."));
    QCOMPARE(janela.windowTitle(), QStringLiteral("Zelvani"));
    QCOMPARE(janela.txtNome()->text(), QStringLiteral("Viagens & Férias, S.A."));
    QVERIFY(janela.txtNome()->isReadOnly());
    janela.show();
    if (botao.isEmpty())
        janela.close();
    else
        janela.findChild<QPushButton *>(botao)->click();
    QCOMPARE(janela.Resposta(), continua);
    QVERIFY(!janela.isVisible());
}

ZELVANI_TEST_MAIN(TstSegurancaShowInfo)
#include "tst_seguranca_show_info.moc"
