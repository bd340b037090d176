// Reports whose rows stop coming half-way: a row whose value cannot be computed (a division by
// zero at row N) or the session's statement time-out reached in the middle of the read. Each
// reader reports the failure; none hands over the rows before it as the whole. The trip journal
// read in parts shows every trip as it stood at one instant, whatever is saved meanwhile; and a
// statement run on a report's connection while it is drawn leaves it whole or reported.
#include "apoio_listagens.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include "reports/diario_viagens.h"
#include "reports/diario_viagens_dados.h"
#include "reports/listagem_tabela.h"
#include "reports/listagens_tabelas_dados.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QtTest>

#include <optional>

namespace {

constexpr int Viagens = 3000;
constexpr int Falha = 2000; // the trip, and the passenger, whose row fails

enum class Leitor { DiarioUmaLigacao, DiarioEmPartes, DiarioImpresso, ListagemTabela };
enum class Modo { Divisao, Tempo };

// Passengers and trips of two legs each. Indexes give the rows in the readers' order, so that
// the server sends them as it reads them, and a failure comes after the rows before it.
void enche(TestDatabase &bd)
{
    bd.exec(QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao) "
                           "SELECT lpad(g::text, 5, '0'), 'Passageiro ' || g FROM generate_series(1, %1) g")
                .arg(Viagens));
    bd.exec(QStringLiteral("INSERT INTO movviagens (idprocesso, data, passageiro, custo_total) "
                           "SELECT lpad(g::text, 10, '0'), '2026-03-01', lpad(g::text, 5, '0'), 1 "
                           "FROM generate_series(1, %1) g")
                .arg(Viagens));
    bd.exec(QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerariodestino) "
                           "SELECT lpad(g::text, 10, '0'), '2026-03-01', h, 'D1' "
                           "FROM generate_series(1, %1) g, (VALUES ('08:00'), ('18:00')) AS v(h)")
                .arg(Viagens));
    bd.exec(QStringLiteral("CREATE INDEX zt_linhas_ordem ON movviagens_linhas (lower(idprocesso::text), data, hora)"));
    bd.exec(QStringLiteral("CREATE INDEX zt_passageiros_ordem ON tabpassageiros (passageiro NULLS FIRST)"));
    bd.exec(QStringLiteral("ANALYZE"));
    // This session and the workers' (which the database's settings reach).
    for (const QString &definicao : {QStringLiteral("enable_sort = off"), QStringLiteral("enable_hashjoin = off"),
                                     QStringLiteral("enable_mergejoin = off")}) {
        bd.exec(QStringLiteral("ALTER DATABASE %1 SET %2").arg(bd.name(), definicao));
        bd.exec(QStringLiteral("SET ") + definicao);
    }
}

// `tabela` becomes a view over its rows whose `coluna` cannot be computed at the row numbered
// `Falha`: a division by zero (1 / (n - N)), or a wait longer than the statement time-out.
void falhaNaLinha(TestDatabase &bd, const QString &tabela, const QString &coluna, Modo modo)
{
    bd.exec(QStringLiteral(
        "CREATE FUNCTION zt_falha(n bigint, alvo bigint, espera boolean) RETURNS bigint LANGUAGE plpgsql "
        "IMMUTABLE AS $$ BEGIN IF espera THEN IF n = alvo THEN PERFORM pg_sleep(5); END IF; RETURN 0; END IF; "
        "RETURN 1 / (n - alvo); END $$"));
    QSqlQuery q = Consulta::executa(
        bd.connection(),
        FragmentoSql("SELECT string_agg(CASE WHEN column_name = ? THEN format('CASE WHEN zt_falha(numregisto, %s, %L) "
                     "IS NOT NULL THEN %I END AS %I', ?::int, ?::boolean, column_name, column_name) "
                     "ELSE quote_ident(column_name) END, ', ' ORDER BY ordinal_position) "
                     "FROM information_schema.columns WHERE table_name = ? AND table_schema = current_schema()",
                     {coluna, Falha, modo == Modo::Tempo, tabela}));
    QVERIFY(Consulta::proxima(q));
    const QString colunas = q.value(0).toString();
    bd.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_dados").arg(tabela));
    bd.exec(QStringLiteral("CREATE VIEW %1 AS SELECT %2 FROM %1_dados").arg(tabela, colunas));
    if (modo == Modo::Tempo)
        bd.exec(QStringLiteral("SET statement_timeout = '1s'"));
}

// Every row the reader hands over, until it ends or throws.
struct Resultado {
    qsizetype linhas = 0;
    std::optional<RuntimeError> erro;
};

Resultado le(Leitor leitor, const QSqlDatabase &db)
{
    Resultado r;
    try {
        if (leitor == Leitor::ListagemTabela) {
            ListagensTabelas::LeitorListagem l(
                db, *ListagensTabelas::descricao(u"frmImpTabPassageiros"),
                ListagensTabelas::consulta(*ListagensTabelas::descricao(u"frmImpTabPassageiros"),
                                           QStringLiteral("Passageiro")));
            while (l.proxima())
                ++r.linhas;
            return r;
        }
        DiarioViagens::Leitura l(db, {}, leitor == Leitor::DiarioEmPartes ? std::vector<std::size_t>{100, 1000}
                                                                         : std::vector<std::size_t>{});
        DiarioViagens::Linhas linhas;
        while (l.acrescenta(linhas, 100))
            r.linhas = qsizetype(linhas.size());
        r.linhas = qsizetype(linhas.size());
    } catch (const RuntimeError &e) {
        r.erro = e;
    }
    return r;
}

} // namespace

Q_DECLARE_METATYPE(Leitor)
Q_DECLARE_METATYPE(Modo)

class TstLeiturasInterrompidas : public QObject {
    Q_OBJECT
private slots:
    void falhaAMeio_data();
    void falhaAMeio();
    void partesNumSoInstante();
    void outroComandoADesenhar_data();
    void outroComandoADesenhar();
};

void TstLeiturasInterrompidas::falhaAMeio_data()
{
    QTest::addColumn<Leitor>("leitor");
    QTest::addColumn<Modo>("modo");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("coluna");
    const struct {
        const char *nome;
        Leitor leitor;
        const char *tabela;
        const char *coluna;
    } leitores[] = {
        {"journal, one connection", Leitor::DiarioUmaLigacao, "movviagens", "custo_outros"},
        {"journal in parts", Leitor::DiarioEmPartes, "movviagens", "custo_outros"},
        {"journal printed", Leitor::DiarioImpresso, "movviagens", "custo_outros"},
        {"master-table listing", Leitor::ListagemTabela, "tabpassageiros", "observacoes"},
    };
    for (const auto &l : leitores) {
        QTest::addRow("%s, division by zero at row %d", l.nome, Falha)
            << l.leitor << Modo::Divisao << QString::fromLatin1(l.tabela) << QString::fromLatin1(l.coluna);
        QTest::addRow("%s, statement time-out at row %d", l.nome, Falha)
            << l.leitor << Modo::Tempo << QString::fromLatin1(l.tabela) << QString::fromLatin1(l.coluna);
    }
}

void TstLeiturasInterrompidas::falhaAMeio()
{
    QFETCH(Leitor, leitor);
    QFETCH(Modo, modo);
    QFETCH(QString, tabela);
    QFETCH(QString, coluna);
    auto bd = apoio_listagens::baseDados(QStringLiteral("interrompida"));
    enche(*bd);
    falhaNaLinha(*bd, tabela, coluna, modo);
    if (QTest::currentTestFailed())
        return;
    const QString esperado = modo == Modo::Divisao ? QStringLiteral("22012") : QStringLiteral("57014");

    if (leitor == Leitor::DiarioImpresso) {
        RecordingPrompter prompter;
        RegionaisGuard regionais(RegionaisGuard::diaMesAno());
        DiarioViagensListagem l(bd->connection(), DiarioViagens::Filtros{}, QString());
        apoio_listagens::Corrida c;
        QCOMPARE(c.corre(l), FimListagem::Falhou);
        // Nothing shown: no preview, no PDF of the trips read before the failure.
        QVERIFY(!c.mostrado);
        QVERIFY(!QFileInfo::exists(c.pdf()));
        // The error report, with the server's own text.
        QCOMPARE(prompter.calls.size(), 1);
        QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Diário de Viagens -> Imprimir"));
        QVERIFY2(prompter.calls.first().mensagem.contains(u'(' + esperado + u')'),
                 qPrintable(prompter.calls.first().mensagem));
    } else {
        const Resultado r = le(leitor, bd->connection());
        QVERIFY2(r.erro.has_value(), qPrintable(QStringLiteral("%1 rows handed over as the whole").arg(r.linhas)));
        QCOMPARE(r.erro->number(), NumeroErroSqlState(esperado));
        QVERIFY(r.linhas < (leitor == Leitor::ListagemTabela ? Falha : 2 * Falha - 1));
    }
    bd->exec(QStringLiteral("RESET statement_timeout"));
}

// A save committed while the journal's parts are read: every part shows the trips as they
// stood when the read began, none half-way.
void TstLeiturasInterrompidas::partesNumSoInstante()
{
    auto bd = apoio_listagens::baseDados(QStringLiteral("instante"));
    enche(*bd);
    QSqlDatabase outra = TestCluster::get().superuserConnection(QStringLiteral("outro_posto"), bd->name());
    QVERIFY(outra.open());
    {
        DiarioViagens::Leitura l(bd->connection(), {}, {100, 1000, 2000});
        // Every trip's total and its legs' hours change, in one transaction.
        Consulta::executa(outra, FragmentoSql("BEGIN"));
        Consulta::executa(outra, FragmentoSql("UPDATE movviagens SET custo_total = 7"));
        Consulta::executa(outra, FragmentoSql("UPDATE movviagens_linhas SET hora = '09:00' WHERE hora = '08:00'"));
        Consulta::executa(outra, FragmentoSql("COMMIT"));
        DiarioViagens::Linhas linhas;
        while (l.acrescenta(linhas, 500)) {
        }
        QCOMPARE(qsizetype(linhas.size()), qsizetype(2 * Viagens));
        int viagens = 0;
        for (const DiarioViagens::Linha &linha : linhas) {
            QVERIFY2(linha.hora.toString() != u"09:00", qPrintable(linha.idProcesso));
            if (linha.novaViagem) {
                ++viagens;
                QVERIFY2(linha.custos[7] && linha.custos[7]->textoPonto() == u"1", qPrintable(linha.idProcesso));
            }
        }
        QCOMPARE(viagens, Viagens);
    }
    outra.close();
    outra = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("outro_posto"));
}

// Another statement on the report's connection while its pages are drawn (another screen's work
// while the event loop runs): the journal, read whole here and in parts elsewhere, prints whole;
// the master-table listing, streamed, reports that its rows were cut off.
void TstLeiturasInterrompidas::outroComandoADesenhar_data()
{
    QTest::addColumn<bool>("diario");
    QTest::newRow("journal") << true;
    QTest::newRow("master-table listing") << false;
}

void TstLeiturasInterrompidas::outroComandoADesenhar()
{
    QFETCH(bool, diario);
    auto bd = apoio_listagens::baseDados(QStringLiteral("adesenhar"));
    enche(*bd);
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    apoio_listagens::Corrida c;
    SaidaListagem saida = c.saida();
    bool correu = false;
    saida.continua = [&](cPrinter &p) {
        if (!correu && p.VSPrinter()->numeroPaginas() == 2) {
            correu = true;
            Consulta::primeiroValor(bd->connection(), FragmentoSql("SELECT count(*) FROM tabagencias"));
        }
        return true;
    };
    if (diario) {
        DiarioViagensListagem l(bd->connection(), DiarioViagens::Filtros{}, QString());
        QCOMPARE(correListagem(l, saida), FimListagem::Mostrada);
        QVERIFY(correu);
        QVERIFY(prompter.calls.isEmpty());
        QCOMPARE(c.desenhado.filter(QRegularExpression(QStringLiteral("\\|10\\|\\d{10}$"))).size(), Viagens);
        return;
    }
    ListagemTabela l(bd->connection(), *ListagensTabelas::descricao(u"frmImpTabPassageiros"), QStringLiteral("Passageiro"));
    QCOMPARE(correListagemTabela(l, saida), FimListagem::Falhou);
    QVERIFY(correu);
    QCOMPARE(prompter.operations(), QStringList{"alertError"});
    QCOMPARE(prompter.calls.first().errorDescription, QString::fromUtf16(Consulta::LeituraInterrompida));
}

QTEST_MAIN(TstLeiturasInterrompidas)
#include "tst_leituras_interrompidas.moc"
