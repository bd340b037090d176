// The year copy of the budgets beside trips being written on another workstation, in both
// orders: whoever comes second waits, and every budget row ends equal to its centre rows.
#include "apoio_viagens.h"
#include "support/main_teste.h"

#include "movements/importa_viagens_dados.h"
#include "movements/orcamentos_dados.h"
#include "support/espera_bloqueio.h"
#include "util/esquema.h"
#include "util/runtime_error.h"

#include <QtTest>

using namespace apoio_viagens;

namespace {

// Budget rows whose Executado is not the sum of their centre rows.
QString desacertos(const QSqlDatabase &db)
{
    return valor(db, QStringLiteral("SELECT count(*) FROM movcentrocustosorc o WHERE o.executado IS DISTINCT FROM "
                                    "(SELECT coalesce(sum(c.valor), 0) FROM movviagens_ccustos c WHERE "
                                    "c.centrocusto = o.centrocusto AND c.ano = o.ano AND c.mes = o.mes)"));
}

// A trip in February 2025, its cost split 60/40 over CC1 and CC2.
ViagemDados viagem2025(const char *custo)
{
    ViagemDados d = exemplo();
    d.linhas = {perna(QStringLiteral("2025-02-10"), QStringLiteral("09:00"), QStringLiteral("LIS"), QStringLiteral("OPO"))};
    d.centros = {{QStringLiteral("CC1"), m("60"), m(custo)}, {QStringLiteral("CC2"), m("40"), m(custo)}};
    return d;
}

// The year copy on a connection of its own, in another thread.
class CopiaNoutroPosto {
public:
    explicit CopiaNoutroPosto(const QString &base)
    {
        m_fio.reset(noutroFio(base, QStringLiteral("copia_anual"), [this](QSqlDatabase &db) {
            try {
                m_feitas = Orcamentos::CopiaRegistos(db, QStringLiteral("2025"), {QStringLiteral("02")});
            } catch (const RuntimeError &e) {
                m_erro = e.info().description;
            }
        }));
        m_fio->start();
    }
    bool terminou() const { return m_fio->isFinished(); }
    bool espera() { return m_fio->wait(30000); }
    int feitas() const { return m_feitas; }
    const QString &erro() const { return m_erro; }

private:
    std::unique_ptr<QThread> m_fio;
    std::atomic<int> m_feitas{-1};
    QString m_erro;
};

} // namespace

class TstOrcamentosConcorrencia : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void copiaDuranteGravacao();
    void copiaDuranteImportacao();
    void gravacaoDuranteCopia();

private:
    QSqlDatabase db() const { return m_bd->connection(); }
    std::unique_ptr<TestDatabase> m_bd;
};

void TstOrcamentosConcorrencia::init() { m_bd = baseDados(QString::fromLatin1(QTest::currentTestFunction()).left(24)); }

void TstOrcamentosConcorrencia::cleanup() { m_bd.reset(); }

// A trip's save holds its centre rows uncommitted when the copy makes the month's budget rows.
void TstOrcamentosConcorrencia::copiaDuranteGravacao()
{
    std::unique_ptr<CopiaNoutroPosto> copia;
    bool esperou = false;
    const Viagens::ObservadorGravacao observador = [&](Viagens::PassoGravacao passo, const QString &) {
        if (passo != Viagens::PassoGravacao::DataDias)
            return;
        copia = std::make_unique<CopiaNoutroPosto>(m_bd->name());
        esperou = outraSessaoEspera(db(), [&] { return copia->terminou(); });
    };
    Viagens::GravaViagemCompleta(db(), Opcao, QStringLiteral("ana"), Viagens::NovoRegisto, viagem2025("100"),
                                 observador);
    QVERIFY(copia && copia->espera());
    QVERIFY(esperou);
    QVERIFY2(copia->erro().isEmpty(), qPrintable(copia->erro()));
    QCOMPARE(copia->feitas(), 2);
    QCOMPARE(linhas(db(), QStringLiteral("SELECT centrocusto, executado FROM movcentrocustosorc WHERE ano = '2025' "
                                         "ORDER BY 1")),
             (QStringList{"CC1|100.0000", "CC2|100.0000"}));
    QCOMPARE(desacertos(db()), QStringLiteral("0"));
}

// An import writes its run in one transaction; the copy comes in after its first trips.
void TstOrcamentosConcorrencia::copiaDuranteImportacao()
{
    const QList<ViagemDados> viagens{viagem2025("10"), viagem2025("20"), viagem2025("30")};
    std::unique_ptr<CopiaNoutroPosto> copia;
    bool esperou = false;
    const int gravadas = ImportaViagens::grava(db(), QStringLiteral("ana"), QStringLiteral("viagens.xlsx"), viagens,
                                               [&](int indice) {
                                                   if (indice != 1)
                                                       return;
                                                   copia = std::make_unique<CopiaNoutroPosto>(m_bd->name());
                                                   esperou = outraSessaoEspera(db(), [&] { return copia->terminou(); });
                                               });
    QCOMPARE(gravadas, 3);
    QVERIFY(copia && copia->espera());
    QVERIFY(esperou);
    QVERIFY2(copia->erro().isEmpty(), qPrintable(copia->erro()));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT centrocusto, executado FROM movcentrocustosorc WHERE ano = '2025' "
                                         "ORDER BY 1")),
             (QStringList{"CC1|60.0000", "CC2|60.0000"}));
    QCOMPARE(desacertos(db()), QStringLiteral("0"));
}

// The other order: the copy's transaction open (its lock taken, its rows written) when a trip of
// that month is saved: the save waits for the copy and moves its new rows.
void TstOrcamentosConcorrencia::gravacaoDuranteCopia()
{
    // What the copy's transaction holds before its commit: the budget lock, the month's rows.
    executa(db(), QStringLiteral("BEGIN"));
    executa(db(), QStringLiteral("SELECT zelvani_bloqueia(%1)").arg(Esquema::BloqueioOrcamento));
    executa(db(), QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento) "
                                 "VALUES ('CC1', '2025', '02', 10), ('CC2', '2025', '02', 10)"));
    QString erro;
    std::unique_ptr<QThread> gravacao(noutroFio(m_bd->name(), QStringLiteral("gravacao"), [&erro](QSqlDatabase &outra) {
        try {
            Viagens::GravaViagemCompleta(outra, Opcao, QStringLiteral("rui"), Viagens::NovoRegisto, viagem2025("50"));
        } catch (const RuntimeError &e) {
            erro = e.info().description;
        }
    }));
    gravacao->start();
    QVERIFY(outraSessaoEspera(db(), [&] { return gravacao->isFinished(); }));
    executa(db(), QStringLiteral("COMMIT"));
    QVERIFY(gravacao->wait(30000));
    QVERIFY2(erro.isEmpty(), qPrintable(erro));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT centrocusto, executado FROM movcentrocustosorc WHERE ano = '2025' "
                                         "ORDER BY 1")),
             (QStringList{"CC1|50.0000", "CC2|50.0000"}));
    QCOMPARE(desacertos(db()), QStringLiteral("0"));
}

ZELVANI_TEST_GUILESS_MAIN(TstOrcamentosConcorrencia)
#include "tst_orcamentos_concorrencia.moc"
