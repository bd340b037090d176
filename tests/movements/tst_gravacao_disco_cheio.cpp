// A trip save that meets the server's full disk under one of the tables it writes: the user
// reads that the server's disk is full, in Portuguese, the server's own words only in the
// brackets of the detail; nothing is written (no trip row, no log line, the budgets as they
// were), the screen keeps the trip as typed, and once space is freed the same save goes through.
// The activity log alone on the full disk does not stop the save: its entries are left out, and
// told once, as any failure of the log's writer is.
#include "apoio_ecra_viagens.h"
#include "support/main_teste.h"

#include "services/pesquisa_tabelas.h"
#include "support/disco_servidor_pequeno.h"
#include "util/transaccao_aberta.h"

#include <QtTest>

using namespace apoio_ecra_viagens;

class TstGravacaoDiscoCheio : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void discoCheio_data();
    void discoCheio();

private:
    std::unique_ptr<RegionaisGuard> m_regionais;
};

void TstGravacaoDiscoCheio::init()
{
    m_regionais = std::make_unique<RegionaisGuard>(RegionaisGuard::diaMesAno());
}

void TstGravacaoDiscoCheio::cleanup()
{
    // The error rows' own connection must not keep the test database alive.
    PesquisaTabelas::partilhado().FechaLigacaoErros();
    m_regionais.reset();
}

void TstGravacaoDiscoCheio::discoCheio_data()
{
    QTest::addColumn<QStringList>("tabelas");
    QTest::addColumn<bool>("recusada");
    QTest::newRow("the trip's header") << QStringList{"movviagens"} << true;
    QTest::newRow("its legs and cost centres") << QStringList{"movviagens_linhas", "movviagens_ccustos"} << true;
    QTest::newRow("the activity log") << QStringList{"loggeral"} << false;
}

void TstGravacaoDiscoCheio::discoCheio()
{
    QFETCH(QStringList, tabelas);
    QFETCH(bool, recusada);
    apoio::DiscoServidorPequeno disco(2);
    if (!disco.porque().isEmpty())
        QSKIP(qPrintable(QStringLiteral("no small tablespace here (%1)").arg(disco.porque())));
    const auto bd = baseDados(QStringLiteral("gravacao_disco_cheio"));
    const QSqlDatabase db = bd->connection();
    semeia(db);
    filtro(db, {"", "EMI", "RES"});
    // Empty tables: the first row written must take a new block of the small disk.
    executa(db, QStringLiteral("TRUNCATE movviagens, movviagens_linhas, movviagens_ccustos, loggeral"));
    QCOMPARE(disco.recebe(db, tabelas), QString());
    QCOMPARE(disco.enche(db), QString());
    QCOMPARE(valor(db, QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablespace = '%1'").arg(disco.nome())),
             QString::number(tabelas.size() + 1));

    RecordingPrompter prompter;
    auto duplo = std::make_unique<DialogosDuplo>();
    DialogosDuplo *dialogos = duplo.get();
    const auto e = std::make_unique<frmMovViagens>(std::move(duplo));
    e->Carrega();
    const auto &u = e->ui();
    e->cmdAdicionar_Click();
    u.txtPassageiro->setText(QStringLiteral("00002"));
    u.lblPassageiro->setText(QStringLiteral("Eva Lobo"));
    u.txtMotivoViagem->setText(QStringLiteral("00001"));
    u.txtEstadoBilhete->setText(QStringLiteral("RES"));
    dialogos->linhas = [](const QString &, GridView *g) {
        acrescentaPerna(g, QStringLiteral("02-04-2024"), QStringLiteral("18:00"), QStringLiteral("LIS"),
                        QStringLiteral("OPO"));
        acrescentaPerna(g, QStringLiteral("30-03-2024"), QStringLiteral("08:15"), QStringLiteral("OPO"),
                        QStringLiteral("LIS"));
    };
    e->cmdAdicionarItinerario_Click();
    dialogos->centros = [](GridView *g) {
        acrescentaCentro(g, QStringLiteral("CC1"), QStringLiteral("60,00"));
        acrescentaCentro(g, QStringLiteral("CC2"), QStringLiteral("40,00"));
    };
    e->cmdDefinirCCustos_Click();
    const QStringList ecra = celulas(u.lvwViagens, {"Data", "ItinerarioDestino"}) + celulas(u.lvwCCusto, {"CentroCusto"});
    const QStringList antes = estado(db);
    prompter.clear();

    e->cmdGravar_Click();
    const QString processo = QStringLiteral("0000000001");
    const QString sqlLog = QStringLiteral("SELECT count(*) FROM loggeral WHERE descricao LIKE 'Processo: %1%'").arg(processo);
    if (recusada) {
        QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
        QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Movimentos de Viagens -> Gravar"));
        const QString inicio = QStringLiteral("Processo/Validação não Executado\r\rO disco do servidor de base de dados "
                                              "está cheio\r\r[ ");
        const QString mensagem = prompter.calls[0].mensagem;
        QVERIFY2(mensagem.startsWith(inicio) && mensagem.endsWith(QStringLiteral(" ]")), qPrintable(mensagem));
        // The teller's sentence in the detail; the server's own words never.
        QVERIFY2(mensagem.mid(inicio.size()).contains(QStringLiteral("O disco do servidor de base de dados está cheio e a "
                                                                     "operação não foi feita.")),
                 qPrintable(mensagem));
        QVERIFY2(!mensagem.contains(QStringLiteral("No space left on device")), qPrintable(mensagem));
        QCOMPARE(estado(db), antes);
        QCOMPARE(u.lblIdProcesso->text(), Viagens::NovoRegisto);
        QCOMPARE(celulas(u.lvwViagens, {"Data", "ItinerarioDestino"}) + celulas(u.lvwCCusto, {"CentroCusto"}), ecra);
    } else {
        // The lost entries are told once, as any failure of the log's writer.
        QTRY_COMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
        QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Histórico de Utilizador"));
        QCOMPARE(u.lblIdProcesso->text(), processo);
        QCOMPARE(valor(db, QStringLiteral("SELECT count(*) FROM movviagens_linhas")), QStringLiteral("2"));
        QCOMPARE(valor(db, sqlLog), QStringLiteral("0"));
    }
    QVERIFY(!TransaccaoAberta);

    // Space freed: the same save, as the screen still holds it.
    QCOMPARE(disco.esvazia(db), QString());
    prompter.clear();
    e->cmdGravar_Click();
    QCOMPARE(prompter.operations(), QStringList());
    QCOMPARE(u.lblIdProcesso->text(), processo);
    QCOMPARE(valor(db, QStringLiteral("SELECT count(*) FROM movviagens")), QStringLiteral("1"));
    QCOMPARE(linhas(db, QStringLiteral("SELECT itinerarioorigem || '/' || itinerariodestino FROM movviagens_linhas "
                                       "WHERE idprocesso = '0000000001' ORDER BY data")),
             QStringList({"OPO/LIS", "LIS/OPO"}));
    QCOMPARE(linhas(db, QStringLiteral("SELECT centrocusto || '|' || peso FROM movviagens_ccustos "
                                       "WHERE idprocesso = '0000000001' ORDER BY centrocusto")),
             QStringList({"CC1|60.0000", "CC2|40.0000"}));
    QCOMPARE(valor(db, sqlLog), QStringLiteral("5"));
}

ZELVANI_TEST_MAIN(TstGravacaoDiscoCheio)
#include "tst_gravacao_disco_cheio.moc"
