// A list that cannot be read is told through the error report, never shown empty as if there
// were no trips, cards or budgets: the read fails here because its table is not where the
// statement looks for it.
#include "apoio_ecra_viagens.h"
#include "support/main_teste.h"

#include "movements/frm_mov_cartoes.h"
#include "movements/frm_mov_centro_custos_orc.h"

#include <functional>

using namespace apoio_ecra_viagens;

namespace {

// The screen loaded; its main grid.
using AbreEcra = std::function<std::unique_ptr<QWidget>()>;

GridView *grelha(QWidget &w, const char *nome)
{
    GridView *g = w.findChild<GridView *>(QLatin1String(nome));
    if (!g)
        qFatal("no %s", nome);
    return g;
}

} // namespace

Q_DECLARE_METATYPE(AbreEcra)

class TstLeiturasFalhadas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listaIlegivel_data();
    void listaIlegivel();
};

void TstLeiturasFalhadas::listaIlegivel_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<AbreEcra>("abre");
    QTest::addColumn<QString>("grelha");
    QTest::addColumn<QString>("titulo");

    QTest::newRow("viagens") << QStringLiteral("movviagens") << AbreEcra([] {
        auto e = std::make_unique<frmMovViagens>(std::make_unique<DialogosDuplo>());
        e->Carrega();
        return std::unique_ptr<QWidget>(std::move(e));
    }) << QStringLiteral("lvwTabela") << QStringLiteral("Movimentos de Viagens -> CarregaGrelha");
    QTest::newRow("cartoes") << QStringLiteral("movcartoes") << AbreEcra([] {
        auto e = std::make_unique<frmMovCartoes>();
        e->Carrega();
        return std::unique_ptr<QWidget>(std::move(e));
    }) << QStringLiteral("lvwTabela") << frmMovCartoes::Caption + QStringLiteral(" -> CarregaGrelha");
    QTest::newRow("orcamentos") << QStringLiteral("movcentrocustosorc") << AbreEcra([] {
        auto e = std::make_unique<frmMovCentroCustosOrc>();
        e->Carrega();
        return std::unique_ptr<QWidget>(std::move(e));
    }) << QStringLiteral("lvwTabela") << frmMovCentroCustosOrc::Caption + QStringLiteral(" -> CarregaGrelha");
}

void TstLeiturasFalhadas::listaIlegivel()
{
    QFETCH(QString, tabela);
    QFETCH(AbreEcra, abre);
    QFETCH(QString, grelha);
    QFETCH(QString, titulo);
    const RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    const auto bd = baseDados(QStringLiteral("leituras_falhadas"));
    semeia(bd->connection());
    executa(bd->connection(), QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(tabela));

    RecordingPrompter prompter;
    const std::unique_ptr<QWidget> ecra = abre();
    QCOMPARE(::grelha(*ecra, qPrintable(grelha))->linhas(), 0);
    QStringList titulos;
    for (const PromptCall &c : std::as_const(prompter.calls))
        titulos << c.titulo;
    QVERIFY2(titulos.contains(titulo), qPrintable(titulos.join(u'\n')));
}

ZELVANI_TEST_MAIN(TstLeiturasFalhadas)
#include "tst_leituras_falhadas.moc"
