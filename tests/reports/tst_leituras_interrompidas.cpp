// Reports whose rows stop coming half-way: a row whose value cannot be computed (a division by
// zero at row N) or the session's statement time-out reached in the middle of the read. Each
// reader reports the failure; none hands over the rows before it as the whole. The trip journal
// read in parts shows every trip as it stood at one instant, whatever is saved meanwhile, and
// stops at once when cancelled while a part is still seconds away; and a statement run on a
// report's connection while it is drawn leaves it whole.
#include "apoio_listagens.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "support/sentencas_a_dormir.h"

#include "reports/diario_viagens.h"
#include "reports/diario_viagens_dados.h"
#include "reports/listagem_tabela.h"
#include "reports/listagens_tabelas_dados.h"
#include "report/wvs_print.h"
#include "report/wvs_processando.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/frases_servidor.h"
#include "util/runtime_error.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <optional>

namespace {

constexpr int Viagens = 3000;
constexpr int Falha = 2000; // the trip, and the passenger, whose row fails

enum class Leitor { DiarioUmaLigacao, DiarioEmPartes, DiarioImpresso, ListagemTabela };
// Tempo: a wait past the statement's time-out; Demora: a wait of six seconds, none set.
enum class Modo { Divisao, Tempo, Demora };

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
// `linha`: a division by zero (1 / (n - N)), or a wait (longer than the statement time-out).
void falhaNaLinha(TestDatabase &bd, const QString &tabela, const QString &coluna, Modo modo, int linha = Falha)
{
    bd.exec(QStringLiteral(
        "CREATE FUNCTION zt_falha(n bigint, alvo bigint, espera float8) RETURNS bigint LANGUAGE plpgsql "
        "IMMUTABLE AS $$ BEGIN IF espera > 0 THEN IF n = alvo THEN PERFORM pg_sleep(espera); END IF; RETURN 0; "
        "END IF; RETURN 1 / (n - alvo); END $$"));
    QSqlQuery q = Consulta::executa(
        bd.connection(),
        FragmentoSql("SELECT string_agg(CASE WHEN column_name = ? THEN format('CASE WHEN zt_falha(numregisto, %s, %s) "
                     "IS NOT NULL THEN %I END AS %I', ?::int, ?::float8, column_name, column_name) "
                     "ELSE quote_ident(column_name) END, ', ' ORDER BY ordinal_position) "
                     "FROM information_schema.columns WHERE table_name = ? AND table_schema = current_schema()",
                     {coluna, linha, modo == Modo::Tempo ? 5 : modo == Modo::Demora ? 6 : 0, tabela}));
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
    void canceladaAEsperarUmaParte_data();
    void canceladaAEsperarUmaParte();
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
        // The error report, with the teller's sentence for the server's refusal.
        QCOMPARE(prompter.calls.size(), 1);
        QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Diário de Viagens -> Imprimir"));
        QVERIFY2(prompter.calls.first().mensagem.contains(FraseEstadoSql(esperado)),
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

// The journal's first part drawn, its next part's first row six seconds away: "Cancelar" in
// the progress window (printing) or the preview closed (screen) ends the wait there and then,
// nothing printed and no totals drawn, and the part's statement stops on the server.
void TstLeiturasInterrompidas::canceladaAEsperarUmaParte_data()
{
    QTest::addColumn<bool>("impressora");
    QTest::newRow("Cancelar while printing") << true;
    QTest::newRow("preview closed") << false;
}

void TstLeiturasInterrompidas::canceladaAEsperarUmaParte()
{
    QFETCH(bool, impressora);
    auto bd = apoio_listagens::baseDados(QStringLiteral("desistida"));
    enche(*bd);
    // Trip 500 lies in the part after the first (trips 101 to 2000), read by a worker.
    falhaNaLinha(*bd, QStringLiteral("movviagens"), QStringLiteral("custo_outros"), Modo::Demora, 500);
    if (QTest::currentTestFailed())
        return;
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    QSqlDatabase vigia = TestCluster::get().superuserConnection(QStringLiteral("vigia_partes"), bd->name());
    QVERIFY(vigia.open());
    const JanelaPrevisao::Fabrica antes = JanelaPrevisao::instalarFabrica(&WVSPrint::cria);
    const apoio::ImpressoraPdf impressoras;
    SaidaListagem s;
    s.escolhe = [impressora](const QString &, QString &nome) -> qint16 {
        if (!impressora)
            return 1;
        nome = QStringLiteral("PDF");
        return 2;
    };
    bool impresso = false;
    if (impressora)
        s.mostra = [&impresso](cPrinter &) { impresso = true; };
    QElapsedTimer relogio;
    qint64 aDormir = -1, cancelado = -1;
    // The user, 100 ms after the part's statement began its wait.
    QTimer utilizador;
    connect(&utilizador, &QTimer::timeout, [&] {
        auto *previsao = qobject_cast<WVSPrint *>(QApplication::activeModalWidget());
        if (cancelado >= 0) {
            // The preview the cancelled run still shows.
            if (previsao)
                previsao->reject();
            return;
        }
        if (aDormir < 0) {
            if (sentencasADormir(vigia) > 0)
                aDormir = relogio.elapsed();
            return;
        }
        if (relogio.elapsed() - aDormir < 100)
            return;
        if (WVSProcessando *progresso = WVSProcessando::carregada(); impressora && progresso) {
            cancelado = relogio.elapsed();
            progresso->cmdCancelar()->click();
        } else if (!impressora && previsao) {
            cancelado = relogio.elapsed();
            previsao->reject();
        }
    });
    relogio.start();
    utilizador.start(20);
    FimListagem fim = FimListagem::Falhou;
    qint64 terminada = -1;
    {
        DiarioViagensListagem l(bd->connection(), DiarioViagens::Filtros{}, QString());
        fim = correListagem(l, s);
        terminada = relogio.elapsed();
    }
    utilizador.stop();
    JanelaPrevisao::instalarFabrica(antes);
    QCOMPARE(fim, FimListagem::Cancelada);
    QVERIFY(aDormir >= 0 && cancelado >= 0);
    QVERIFY2(terminada - cancelado < 2000, qPrintable(QStringLiteral("%1 ms after the cancel").arg(terminada - cancelado)));
    QVERIFY(!impresso);
    QVERIFY(prompter.calls.isEmpty());
    // Well before its six seconds are up.
    QTRY_COMPARE_WITH_TIMEOUT(sentencasADormir(vigia), 0, 3000);
    vigia.close();
    vigia = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("vigia_partes"));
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
    // Its rows stream on a connection of its own: the statement on the program's cuts nothing.
    ListagemTabela l(bd->connection(), *ListagensTabelas::descricao(u"frmImpTabPassageiros"), QStringLiteral("Passageiro"));
    QCOMPARE(correListagemTabela(l, saida), FimListagem::Mostrada);
    QVERIFY(correu);
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(c.desenhado.filter(QRegularExpression(QStringLiteral("\\|10\\|\\d{5}$"))).size(), Viagens);
}

ZELVANI_TEST_MAIN(TstLeiturasInterrompidas)
#include "tst_leituras_interrompidas.moc"
