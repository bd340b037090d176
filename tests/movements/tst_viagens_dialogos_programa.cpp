// The trip screen's dialog seam as the program has it: each call shows the real dialog, whose
// "&Gravar" then reaches the screen's list.
#include "apoio_dialogos_viagem.h"
#include "support/main_teste.h"

#include "movements/viagens_dialogos.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace apoio_dialogos;

// Opens the three trip dialogs through DialogosViagemPrograma and checks what each leaves in the
// screen's lists. Guides handed to the modal runner act as the user inside each dialog, and the
// prompter records the messages. One case saves all three dialogs, the other makes the cost-centre
// read fail and expects no dialog at all.
class TstViagensDialogosPrograma : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cadaChamadaMostraOSeuDialogo();
    void leituraFalhadaDosCentros();
};

void TstViagensDialogosPrograma::cadaChamadaMostraOSeuDialogo()
{
    const RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    auto bd = baseDados(QStringLiteral("dialogos_programa"));
    Ecra ecra;
    RecordingPrompter prompter;
    QStringList mostrados;
    // One guide serves all three dialogs: it notes the object name, types an origin and
    // destination only in the lines dialog, then clicks cmdGravar.
    const auto grava = [&](QDialog &d) {
        mostrados << d.objectName();
        if (d.objectName() == u"frmMovViagens_Linhas") {
            d.findChild<QLineEdit *>(QStringLiteral("txtOrigem"))->setText(QStringLiteral("00001"));
            d.findChild<QLineEdit *>(QStringLiteral("txtDestino"))->setText(QStringLiteral("00002"));
        }
        d.findChild<QPushButton *>(QStringLiteral("cmdGravar"))->click();
    };
    ExecutorModalGuiado runner({grava, grava, grava});
    prompter.answers = {2};
    const std::unique_ptr<DialogosViagem> dialogos = DialogosViagemPrograma();
    dialogos->AbrirLinhas(QStringLiteral("N"), ecra.viagens);
    QString modo = QStringLiteral("Cartão");
    dialogos->AbrirDespesas(ecra.custos, 3, QStringLiteral("SEG07"), modo);
    dialogos->AbrirCentroCustos(Viagens::NovoRegisto, ecra.ccusto);

    // The recorded names prove both which dialog each call opened and the order.
    QCOMPARE(mostrados,
             QStringList({"frmMovViagens_Linhas", "frmMovViagens_Despesas", "frmMovViagens_CentroCustos"}));
    QCOMPARE(ecra.viagens->linhas(), 1);
    QCOMPARE(ecra.custos->linhas(), 10);
    QCOMPARE(modo, QStringLiteral("Cartão"));
    // Nothing was typed in the cost-centre dialog, so saving it leaves no row.
    QCOMPARE(ecra.ccusto->linhas(), 0);
}

void TstViagensDialogosPrograma::leituraFalhadaDosCentros()
{
    const RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    auto bd = baseDados(QStringLiteral("dialogos_programa_falha"));
    // Renaming the table makes a query on tabcentrocustos fail while the connection stays open.
    apoio_viagens::executa(bd->connection(), QStringLiteral("ALTER TABLE tabcentrocustos RENAME TO tabcentrocustos_fora"));
    Ecra ecra;
    // This row is on the screen before the failure, so the last check can show that the failed
    // call left it untouched.
    const qint32 n = MervoListas::lvw_AddLinha(ecra.ccusto);
    MervoListas::lvw_PutValue(ecra.ccusto, n, QStringLiteral("CentroCusto"), QStringLiteral("CC1"));
    MervoListas::lvw_PutValue(ecra.ccusto, n, QStringLiteral("Peso"), QStringLiteral("100,00"));
    RecordingPrompter prompter;
    ExecutorModalGuiado runner;
    DialogosViagemPrograma()->AbrirCentroCustos(QStringLiteral("0000000001"), ecra.ccusto);
    // The error must come before any dialog is shown.
    QCOMPARE(runner.mostrados, 0);
    QCOMPARE(prompter.operations(), QStringList{"alertError"});
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Definição de Centro de Custos"));
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("Abrir"));
    QVERIFY(prompter.calls.first().errorNumber != 0);
    QCOMPARE(conteudo(ecra.ccusto, {"CentroCusto", "Peso"}), QStringList{"CC1|100,00"});
}

ZELVANI_TEST_MAIN(TstViagensDialogosPrograma)
#include "tst_viagens_dialogos_programa.moc"
