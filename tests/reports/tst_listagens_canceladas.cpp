// The trip, card and cost-centre listings cancelled on the screen during page 3: pages 1 and 2
// keep their footer, the page being drawn gets none, so the cut shows; the pages are numbered.
#include "apoio_listagens.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include "reports/cartoes_centro_custo.h"
#include "reports/custos_orcamento_centro.h"
#include "reports/custos_seguros.h"
#include "reports/custos_viagens_centro.h"
#include "reports/diario_cartoes.h"
#include "reports/diario_viagens.h"
#include "reports/orcamentos_executado.h"
#include "reports/relacao_viagens.h"

#include <QtTest>

#include <functional>

using FabricaListagem = std::function<std::unique_ptr<Listagem>(QSqlDatabase)>;
// Lets the factory type serve as a column of test data, which QtTest stores as a QVariant. The
// macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(FabricaListagem)

namespace {

// Rows put in each seeded table. It must stay below 1000: the codes are padded to three digits
// with lpad, which also truncates longer text, so row 1000 would become '100' and repeat an
// earlier code.
constexpr int Linhas = 150;

// The footer's items of one page, in itens() form: its rule, the version line and the date.
QStringList rodapeDaPagina(const QStringList &itens, int pagina, int mY)
{
    // The page number is matched together with its bar, so that page 1 does not also take the
    // items of page 10. The rule is known by its height, 14 above mY: on a portrait page with mY
    // 290 it starts "1|line|276|", on a landscape one with 203 "1|line|189|".
    QStringList r;
    const QString prefixo = QString::number(pagina) + u'|';
    for (const QString &i : itens)
        if (i.startsWith(prefixo)
            && (i.startsWith(prefixo + QStringLiteral("line|%1|").arg(mY - 14)) || i.contains(u"Data Emissão")
                || i.contains(u"Zelvani (versão")))
            r << i;
    // The items keep the order in which they were drawn; the test counts on the date being the
    // last.
    return r;
}

} // namespace

// One database serves all the rows of the test: it is seeded once in initTestCase() and the test
// itself inserts nothing, so no row depends on another having run.
class TstListagensCanceladas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_bd.reset(); }
    void cortadaNoEcra_data();
    void cortadaNoEcra();

private:
    std::unique_ptr<TestDatabase> m_bd;
};

// One passenger's trips, each with a leg, a cost centre, a card and a month's budget of its own:
// enough for three pages of every listing.
void TstListagensCanceladas::initTestCase()
{
    m_bd = apoio_listagens::baseDados(QStringLiteral("canceladas"));
    const QString n = QString::number(Linhas);
    // Row g is tied together by its number: for g = 7, trip 0000000007 has one leg and one share
    // in centre C007, and card K007 belongs to that same centre. Days come from 1 + g % 28, so
    // they stay between 01 and 28 and are valid in March.
    for (const char *sql : {
             "INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('P1', 'Rui Sá')",
             "INSERT INTO tabitinerarios (itinerario, designacao) VALUES ('LIS', 'Lisboa'), ('OPO', 'Porto')",
             "INSERT INTO tabcentrocustos (centrocusto, designacao) "
             "SELECT 'C' || lpad(g::text, 3, '0'), 'Centro ' || g FROM generate_series(1, %1) g",
             "INSERT INTO movviagens (idprocesso, data, passageiro, diasviagem, comseguro, custo_aviao, custo_seguros, "
             "custo_total) SELECT lpad(g::text, 10, '0'), '2026-03-' || lpad((1 + g % 28)::text, 2, '0'), 'P1', 1, 1, "
             "10, 1, 11 FROM generate_series(1, %1) g",
             "INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerarioorigem, itinerariodestino) "
             "SELECT lpad(g::text, 10, '0'), '2026-03-01', '09:00', 'LIS', 'OPO' FROM generate_series(1, %1) g",
             "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor) "
             "SELECT lpad(g::text, 10, '0'), 'C' || lpad(g::text, 3, '0'), '2026', '03', 100, 11 "
             "FROM generate_series(1, %1) g",
             "INSERT INTO movcartoes (idprocesso, cartao, cartaovalor, datacarregamento, dataentrega, centrocusto) "
             "SELECT g::text, 'K' || lpad(g::text, 3, '0'), 1, '2026-03-01', '2026-03-02', 'C' || lpad(g::text, 3, '0') "
             "FROM generate_series(1, %1) g",
             "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) "
             "SELECT 'C' || lpad(g::text, 3, '0'), '2026', '03', 100 FROM generate_series(1, %1) g"})
        m_bd->exec(QString::fromUtf8(sql).arg(n));
}

void TstListagensCanceladas::cortadaNoEcra_data()
{
    QTest::addColumn<FabricaListagem>("fabrica");
    // The same year and month as the seeded shares and budgets; another period would leave the two
    // budget listings without these rows.
    const AnoMeses::Periodo marco{QStringLiteral("2026"), QStringLiteral("03"), QStringLiteral("03")};
    // Wrapped explicitly because the type streamed into a row must be exactly the column's, and a
    // bare lambda has a type of its own. The listing is built only when the row runs, on the
    // connection open by then.
    QTest::newRow("Relação de Viagens") << FabricaListagem([](QSqlDatabase db) {
        return std::make_unique<RelacaoViagensListagem>(db, RelacaoViagens::Filtros{}, QString());
    });
    QTest::newRow("Diário de Viagens") << FabricaListagem([](QSqlDatabase db) {
        return std::make_unique<DiarioViagensListagem>(db, DiarioViagens::Filtros{}, QString());
    });
    QTest::newRow("Relação de Seguros") << FabricaListagem([](QSqlDatabase db) {
        return std::make_unique<CustosSegurosListagem>(db, CustosSeguros::Filtros{}, QString());
    });
    QTest::newRow("Diário de Cartões") << FabricaListagem([](QSqlDatabase db) {
        return std::make_unique<DiarioCartoesListagem>(db, DiarioCartoes::Filtros{}, FrasesCartoes{});
    });
    QTest::newRow("Cartões por Centro de Custo") << FabricaListagem([](QSqlDatabase db) {
        return std::make_unique<CartoesCentroCustoListagem>(db, DiarioCartoes::Filtros{}, FragmentoSql(),
                                                            FrasesCartoes{});
    });
    QTest::newRow("Custos de Viagens por Centro de Custo") << FabricaListagem([](QSqlDatabase db) {
        return std::make_unique<CustosViagensCentroListagem>(db, CustosViagensCentro::Filtros{}, QString());
    });
    // The period is captured by value, since the factory is called after this function has
    // returned.
    QTest::newRow("Custos com Deslocações por Centro de Custo") << FabricaListagem([marco](QSqlDatabase db) {
        CustosOrcamentoCentro::Filtros f;
        f.periodo = marco;
        return std::make_unique<CustosOrcamentoCentroListagem>(db, f);
    });
    QTest::newRow("Relação de Orçamentos") << FabricaListagem([marco](QSqlDatabase db) {
        OrcamentosExecutado::Filtros f;
        f.periodo = marco;
        return std::make_unique<OrcamentosExecutadoListagem>(db, f);
    });
}

void TstListagensCanceladas::cortadaNoEcra()
{
    QFETCH(FabricaListagem, fabrica);
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    // The moment the footer must print, as 02-04-2026 09:30:05 under the day-month-year settings
    // above.
    FixedClock relogio(QDate(2026, 4, 2), QTime(9, 30, 5));
    const std::unique_ptr<Listagem> l = fabrica(m_bd->connection());
    apoio_listagens::Corrida c;
    c.cancelaNaPagina = 3;
    QCOMPARE(c.corre(*l), FimListagem::Cancelada);
    // A cancelled run still shows what was drawn up to the cut.
    QVERIFY(c.mostrado);
    QVERIFY(prompter.operations().isEmpty());
    QCOMPARE(c.documento->numeroPaginas(), 3);
    // Foot of the page by orientation, from which both the footer's rule and the end of the rows
    // are measured.
    const int mY = l->paisagem() ? 203 : 290;
    for (int pagina = 1; pagina <= 2; ++pagina) {
        const QStringList rodape = rodapeDaPagina(c.desenhado, pagina, mY);
        QCOMPARE(rodape.size(), 3);
        QVERIFY2(rodape.last().contains(QStringLiteral("Data Emissão : 02-04-2026 09:30:05")), qPrintable(rodape.last()));
    }
    // The cut page: drawn on (rows below its titles) and numbered, without a footer.
    QCOMPARE(rodapeDaPagina(c.desenhado, 3, mY), QStringList{});
    QVERIFY(!apoio_listagens::corpo(c.desenhado, 3, l->topoCaixa() + 10, mY - 30).isEmpty());
    // The total is 3, the pages really drawn, and not what the whole listing would have taken.
    QVERIFY(!c.desenhado.filter(QRegularExpression(QStringLiteral("^3\\|.*Página: 3 / 3"))).isEmpty());
}

ZELVANI_TEST_MAIN(TstListagensCanceladas)
#include "tst_listagens_canceladas.moc"
