// The card store on a database built by the schema pass: the grid's search and filters, a card
// read with Null columns, a save new and existing with its documents and log row, a card
// deleted elsewhere saved again, a number taken meanwhile (forced through the number source),
// a failure at any step leaving everything as it was, the delete, and two workstations adding
// 200 cards each at once.
#include "apoio_viagens.h"
#include "util/locale_numerico.h"

#include "movements/cartoes_dados.h"
#include "services/espera_excedida.h"
#include "support/processo_filho.h"
#include "support/titular_bloqueio.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"
#include "util/transaccao_aberta.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtTest>

#include <iostream>
#include <string>

using namespace apoio_viagens;

namespace {

// Passed to each save and delete here; the log rows the tests expect begin with it.
const QString OpcaoCartoes = QStringLiteral("Movimentos de Cartões");
// As the first of two arguments it makes main() run as a workstation instead of running the tests.
constexpr char ModoEstacao[] = "--estacao-cartoes";
// Two stations adding 200 each give the 400 rows, and the highest number 0000000400, that
// duasEstacoesEmSimultaneo expects.
constexpr int CartoesPorEstacao = 200;

// A card with just number, value and centre; the other fields keep their defaults. `valor` goes
// through m(), which dereferences the parsed amount unchecked, so it must be a readable number
// with a decimal point, such as "25.5".
CartaoRegisto cartao(const QString &numero, const char *valor, const QString &centro = QStringLiteral("CC1"))
{
    CartaoRegisto c;
    c.Cartao = numero;
    c.CartaoValor = m(valor);
    c.CentroCusto = centro;
    return c;
}

// One line per card in row number order, so last() is the newest. The row number itself is not
// selected: expected texts need not know it.
QStringList cartoes(const QSqlDatabase &db)
{
    return linhas(db, QStringLiteral("SELECT idprocesso, cartao, codigoencomenda, cartaovalor, datacarregamento, motivo, "
                                     "email, dataentrega, entregara, centrocusto, concluido, facturado, fatura, "
                                     "pagamento, faturadata, faturanumero, pagamentodata, pagamentoalertdata, "
                                     "pagamentoalertexecutado FROM movcartoes ORDER BY numregisto"));
}

// Everything a card save or delete may touch.
QStringList estadoCartoes(const QSqlDatabase &db)
{
    QStringList r;
    // Column 1 is the table's name, which keeps equal rows of two tables apart, so ORDER BY 2
    // sorts by each table's own first column. Without a fixed order, two snapshots of the same
    // data could differ.
    for (const char *t : {"movcartoes", "movdocumentos", "movdocumentosbin", "loggeral"})
        r += linhas(db, QStringLiteral("SELECT '%1', t.* FROM %1 t ORDER BY 2").arg(QLatin1String(t)));
    return r;
}

// Log entries oldest first, so last() belongs to the latest save or delete.
QStringList registosLog(const QSqlDatabase &db)
{
    return linhas(db, QStringLiteral("SELECT opcao, accao, descricao, detalhe FROM loggeral ORDER BY numregisto"));
}

// Another workstation: on "VAI" it adds CartoesPorEstacao new cards, then says how many failed.
int estacao(const QString &baseDados)
{
    QSqlDatabase db = TestCluster::get().superuserConnection(LigacaoGeral, baseDados);
    if (!db.open()) {
        // The parent expects PRONTO as the first line, so this text fails its comparison at once
        // instead of leaving it to wait. endl flushes: the parent reads through a pipe.
        std::cout << "SEM LIGACAO" << std::endl;
        return 1;
    }
    // Said only once connected, so that the time each child takes to start and connect does not
    // keep the two runs from overlapping.
    std::cout << "PRONTO" << std::endl;
    std::string linha;
    // Each VAI is one round with one answer line. Any other line, such as FIM, ends the loop, and
    // so does the end of the input if the parent goes away.
    while (std::getline(std::cin, linha)) {
        if (linha != "VAI")
            break;
        int falhas = 0;
        for (int i = 0; i < CartoesPorEstacao; ++i) {
            try {
                // The empty process number asks for a new card, so each turn draws a number. The
                // card number 4000 repeats on purpose: only the process number has to be unique.
                Cartoes::Grava(db, OpcaoCartoes, QString(), cartao(QStringLiteral("4000"), "10"));
            } catch (const RuntimeError &e) {
                // Errors go to stderr, because the parent takes the next line of stdout as the
                // FALHAS answer. A failed save is counted and the round goes on.
                std::cerr << e.what() << std::endl;
                ++falhas;
            }
        }
        std::cout << "FALHAS " << falhas << std::endl;
    }
    return 0;
}

} // namespace

// QtTest runs init() and cleanup() around each test function and each of its data rows, so every
// case starts from a database of its own and may count on process numbers starting at 0000000001.
class TstCartoesDados : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void grelha_data();
    void grelha();
    void textoDaCelulaValor_data();
    void textoDaCelulaValor();
    void leituraComNulos();
    void novoCartao();
    void alteracaoEApagadoNoutroPosto();
    void numeroTomadoEntretanto();
    void numeroSempreTomadoDesiste();
    void falhaEmCadaPasso_data();
    void falhaEmCadaPasso();
    void elimina();
    void duasEstacoesEmSimultaneo();
    void esperaLimitada_data();
    void esperaLimitada();

private:
    // Valid only between init() and cleanup(); outside them m_bd is null.
    QSqlDatabase db() const { return m_bd->connection(); }
    std::unique_ptr<TestDatabase> m_bd;
};

// Builds the whole database again for each data row, so neither rows, log entries nor row numbers
// carry over from one case to the next.
void TstCartoesDados::init()
{
    m_bd = baseDados(QStringLiteral("cartoes"));
}

void TstCartoesDados::cleanup()
{
    // Let go here and not by the next assignment in init(): that would build the new database,
    // under the same connection name, before destroying the old one.
    m_bd.reset();
}

// The expected lists are in grid order, while grelha() inserts the cards as C, A, B, D, E, so a
// lost sort fails as well as a wrong filter.
void TstCartoesDados::grelha_data()
{
    QTest::addColumn<QString>("pesquisa");
    QTest::addColumn<bool>("semFacturados");
    QTest::addColumn<bool>("semConcluidos");
    QTest::addColumn<QStringList>("esperado");
    const QStringList todos = {"A-100", "B-200", "C-300", "D-400", "E-500"};
    // A text that reads as no number (or too large a one) also finds the cards of value 0: E-500.
    QTest::newRow("everything, by number") << "" << false << false << todos;
    QTest::newRow("blank search") << "   " << false << false << todos;
    QTest::newRow("number, any case") << "b-2" << false << false << QStringList{"B-200", "E-500"};
    QTest::newRow("reason") << "viagem" << false << false << QStringList{"A-100", "C-300", "E-500"};
    QTest::newRow("centre") << "CC2" << false << false << QStringList{"B-200", "E-500"};
    QTest::newRow("recipient") << "sá" << false << false << QStringList{"D-400", "E-500"};
    QTest::newRow("order code") << "ENC7" << false << false << QStringList{"E-500"};
    // Equals the 150.25 of C-300 and not the 150.2 of D-400. As the text does read as a number,
    // E-500 with its value 0 stays out.
    QTest::newRow("exact value, regional comma") << "150,25" << false << false << QStringList{"C-300"};
    QTest::newRow("text with no number finds value 0") << "zzz" << false << false << QStringList{"E-500"};
    QTest::newRow("overflowing number") << "99999999999999999999" << false << false << QStringList{"E-500"};
    // The quotes have to reach the database as data. If they closed the SQL text, the OR would
    // bring back all five cards.
    QTest::newRow("apostrophe") << "x' OR '1'='1" << false << false << QStringList{"E-500"};
    // 8 is a valid number, so there is no falling back to value 0, and no searched text contains
    // it: the grid is empty.
    QTest::newRow("number, no card of that value") << "8" << false << false << QStringList{};
    QTest::newRow("percent typed is a wildcard") << "%" << false << false << todos;
    // Null marks are neither invoiced nor concluded.
    QTest::newRow("not invoiced") << "" << true << false << QStringList{"A-100", "C-300", "D-400", "E-500"};
    // Only C-300 has concluido at 1; A-100 has it Null and must stay.
    QTest::newRow("not concluded") << "" << false << true << QStringList{"A-100", "B-200", "D-400", "E-500"};
    // "viagem" alone finds A-100, C-300 and E-500; C-300 is concluded and drops out.
    QTest::newRow("both filters and a search") << "viagem" << true << true << QStringList{"A-100", "E-500"};
}

void TstCartoesDados::grelha()
{
    QFETCH(QString, pesquisa);
    QFETCH(bool, semFacturados);
    QFETCH(bool, semConcluidos);
    QFETCH(QStringList, esperado);
    // E-500 has Null reason, centre and recipient, all of them searched, yet must still be found
    // by its order code or its value. A-100 has both marks Null.
    executa(db(), QStringLiteral(
        "INSERT INTO movcartoes (idprocesso, cartao, motivo, centrocusto, entregara, codigoencomenda, cartaovalor, "
        "facturado, concluido) VALUES "
        "('0000000003', 'C-300', 'Viagem a Roma', 'CC1', 'Ana', 'ENC1', 150.25, 0, 1), "
        "('0000000001', 'A-100', 'Uma viagem', 'CC1', 'Rui', 'ENC2', 10, NULL, NULL), "
        "('0000000002', 'B-200', 'Formação', 'CC2', 'Eva', 'ENC3', 20, 1, 0), "
        "('0000000004', 'D-400', 'Outro', 'CC1', 'Zé Sá', 'ENC4', 150.2, 0, 0), "
        "('0000000005', 'E-500', NULL, NULL, NULL, 'ENC7', 0, NULL, 0)"));
    FiltroCartoes f;
    f.pesquisa = pesquisa;
    f.semFacturados = semFacturados;
    f.semConcluidos = semConcluidos;
    QStringList r;
    for (const CartaoGrelha &l : Cartoes::CarregaGrelha(db(), f))
        r << l.Cartao;
    QCOMPARE(r, esperado);
}

// The cell is padded on the left to 12 characters so that amounts line up: "150,00" takes 6 and
// gets 6 spaces.
void TstCartoesDados::textoDaCelulaValor_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("celula");
    QTest::newRow("150") << "150" << "      150,00";
    QTest::newRow("thousands") << "1500.5" << "    1.500,50";
    QTest::newRow("zero") << "0" << "        0,00";
    // A half rounds up: rounding to the even digit would give 0,00.
    QTest::newRow("rounded to two decimals") << "0.005" << "        0,01";
    // Longer than 12 characters: shown whole, never cut.
    QTest::newRow("large") << "123456789.99" << "123.456.789,99";
}

void TstCartoesDados::textoDaCelulaValor()
{
    QFETCH(QString, valor);
    QFETCH(QString, celula);
    QCOMPARE(Cartoes::TextoValorGrelha(m(valor.toLatin1().constData())), celula);
}

// A row with little more than its numbers must read as empty texts and zeros, and a row number
// that does not exist as no card at all.
void TstCartoesDados::leituraComNulos()
{
    executa(db(), QStringLiteral("INSERT INTO movcartoes (idprocesso, cartao) VALUES ('0000000007', 'X')"));
    const qint64 n = valor(db(), QStringLiteral("SELECT numregisto FROM movcartoes")).toLongLong();
    const auto lido = Cartoes::Le(db(), n);
    QVERIFY(lido);
    QCOMPARE(lido->NumRegisto, n);
    QCOMPARE(lido->IDProcesso, QStringLiteral("0000000007"));
    QCOMPARE(lido->campos.Cartao, QStringLiteral("X"));
    QCOMPARE(lido->campos.CartaoValor, Moeda());
    // QCOMPARE takes a null and an empty QString as equal, so either passes here.
    QCOMPARE(lido->campos.Motivo, QString());
    QCOMPARE(lido->campos.Facturado, qint16(0));
    // The table holds a single row, so n + 1 names none: Le returns an empty result and does not
    // throw.
    QVERIFY(!Cartoes::Le(db(), n + 1));
}

// The new number is the highest all-digit one plus one: 0000000009 gives 0000000010. Quotes,
// backslashes, line breaks, wildcards and outer spaces must be stored exactly as typed.
void TstCartoesDados::novoCartao()
{
    // Process numbers that are not all digits are passed over.
    executa(db(), QStringLiteral("INSERT INTO movcartoes (idprocesso, cartao) VALUES ('0000000009', 'Z'), ('ABC', 'Y')"));
    // Documents can be there before their card: these are keyed "Cartao_" plus a process number
    // and marked 'N' until the card is saved. The first belongs to the number about to be drawn.
    executa(db(), QStringLiteral("INSERT INTO movdocumentos (idprocesso, subprocesso, gravado) VALUES "
                                 "('Cartao_0000000010', '1', 'N'), ('Cartao_0000000009', '1', 'N')"));
    CartaoRegisto c;
    c.Cartao = QStringLiteral(" 4'; DROP x; --\\ ");
    c.CodigoEncomenda = QStringLiteral("E\\1%_");
    c.CartaoValor = m("1234.56");
    c.DataCarregamento = QStringLiteral("2024-03-01");
    c.Motivo = QStringLiteral("Linha 1\r\nLinha \"2\" ç");
    c.Email = QStringLiteral("a@b.pt");
    c.EntregarA = QStringLiteral("Zé ");
    c.CentroCusto = QStringLiteral("CC2");
    c.Concluido = 1;
    c.Fatura = 1;
    c.FaturaNumero = QStringLiteral("F/1");
    c.PagamentoAlertData = QStringLiteral("2024-04-01");
    QCOMPARE(Cartoes::Grava(db(), OpcaoCartoes, QString(), c), QStringLiteral("0000000010"));
    QVERIFY(!TransaccaoAberta);
    // The amount comes back with the column's four decimals, 1234.5600. Dates never filled in are
    // stored as empty text, since a Null would show as "<null>".
    QCOMPARE(cartoes(db()).last(),
             QStringLiteral("0000000010| 4'; DROP x; --\\ |E\\1%_|1234.5600|2024-03-01|"
                            "Linha 1\r\nLinha \"2\" ç|a@b.pt||Zé |CC2|1|0|1|0||F/1||2024-04-01|0"));
    // Its own new documents are saved; another card's stay as they are.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT idprocesso, gravado FROM movdocumentos ORDER BY idprocesso")),
             QStringList({"Cartao_0000000009|N", "Cartao_0000000010|S"}));
    const QStringList log = registosLog(db());
    QCOMPARE(log.size(), 1);
    // Two spaces follow "Cartão:": one from the log's format, one typed at the start of the card
    // number.
    QVERIFY2(log.first().startsWith(OpcaoCartoes + QStringLiteral("|Adicionou|Processo: 0000000010  Nº Cartão:  4'; DROP x; --\\ |")),
             qPrintable(log.first()));
    // A new card is logged as a change from nothing, one entry per field filled in, with the
    // amount in regional form and no padding zeros.
    for (const char *linha : {"[IDProcesso]  -> 0000000010", "[CartaoValor]  -> 1234,56", "[CentroCusto]  -> CC2",
                              "[Concluido]  -> 1"})
        QVERIFY2(log.first().contains(QString::fromUtf8(linha)), qPrintable(log.first()));
    // A field left empty gets no entry.
    QVERIFY(!log.first().contains(QLatin1String("[DataEntrega]")));
}

void TstCartoesDados::alteracaoEApagadoNoutroPosto()
{
    const QString p = Cartoes::Grava(db(), OpcaoCartoes, QString(), cartao(QStringLiteral("4000"), "10"));
    CartaoRegisto c = cartao(QStringLiteral("4000"), "25.5");
    c.Facturado = 1;
    QCOMPARE(Cartoes::Grava(db(), OpcaoCartoes, p, c), p);
    QCOMPARE(cartoes(db()), QStringList{p + QStringLiteral("|4000||25.5000||||||CC1|0|1|0|0|||||0")});
    // Only the fields that changed are listed, separated by CR LF; the card number and the centre
    // stayed the same and do not appear.
    QCOMPARE(registosLog(db()).last(),
             OpcaoCartoes + QStringLiteral("|Alterou|Processo: %1  Nº Cartão: 4000|[CartaoValor] 10 -> 25,5\r\n"
                                           "[Facturado] 0 -> 1").arg(p));

    // Deleted meanwhile on another workstation: saved again under the same number.
    executa(db(), QStringLiteral("DELETE FROM movcartoes"));
    // With no row left to update, the save inserts one, keeps the number it was given instead of
    // drawing another, and logs it as an addition.
    QCOMPARE(Cartoes::Grava(db(), OpcaoCartoes, p, c), p);
    QCOMPARE(cartoes(db()).size(), 1);
    QVERIFY(registosLog(db()).last().startsWith(OpcaoCartoes + QStringLiteral("|Adicionou|Processo: ") + p));
}

void TstCartoesDados::numeroTomadoEntretanto()
{
    executa(db(), QStringLiteral("INSERT INTO movcartoes (idprocesso, cartao) VALUES ('0000000001', 'OUTRO')"));
    // The first draw hands out the number another workstation's card holds.
    QStringList tiradas;
    // Hands out the taken 0000000001 once and then the store's real next number, recording each
    // draw so that the test can count them.
    const Cartoes::FonteNumero fonte = [&tiradas](const QSqlDatabase &d) {
        const QString n = tiradas.isEmpty() ? QStringLiteral("0000000001") : Viagens::ProximoProcessoCartao(d);
        tiradas << n;
        return n;
    };
    // The first attempt collides, and the save draws again by itself: the highest number stored is
    // 1, so it gets 2.
    QCOMPARE(Cartoes::Grava(db(), OpcaoCartoes, QString(), cartao(QStringLiteral("4000"), "10"), fonte),
             QStringLiteral("0000000002"));
    QCOMPARE(tiradas, QStringList({"0000000001", "0000000002"}));
    // The other card is untouched; one log row, for the new card.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT idprocesso, cartao FROM movcartoes ORDER BY numregisto")),
             QStringList({"0000000001|OUTRO", "0000000002|4000"}));
    QCOMPARE(registosLog(db()).size(), 1);
}

// A number source that never gives a free number must end the save with the duplicate key error,
// not keep it trying for ever.
void TstCartoesDados::numeroSempreTomadoDesiste()
{
    executa(db(), QStringLiteral("INSERT INTO movcartoes (idprocesso, cartao) VALUES ('0000000001', 'OUTRO')"));
    const QStringList antes = estadoCartoes(db());
    int tiradas = 0;
    const Cartoes::FonteNumero fonte = [&tiradas](const QSqlDatabase &) {
        ++tiradas;
        return QStringLiteral("0000000001");
    };
    try {
        Cartoes::Grava(db(), OpcaoCartoes, QString(), cartao(QStringLiteral("4000"), "10"), fonte);
        QFAIL("saved over a taken number");
    } catch (const RuntimeError &e) {
        QCOMPARE(e.number(), ErroNumero::ChavesDuplicadas);
    }
    // One draw per attempt, up to the store's limit.
    QCOMPARE(tiradas, Cartoes::TentativasNumero);
    QVERIFY(!TransaccaoAberta);
    QCOMPARE(estadoCartoes(db()), antes);
}

// An empty `tabela` makes the number source fail instead of a table; an empty `processo` saves a
// new card.
void TstCartoesDados::falhaEmCadaPasso_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("processo");
    QTest::newRow("new card's insert") << "movcartoes" << "";
    QTest::newRow("card's update") << "movcartoes" << "0000000001";
    QTest::newRow("documents' mark") << "movdocumentos" << "0000000001";
    QTest::newRow("a failing draw") << "" << "";
}

void TstCartoesDados::falhaEmCadaPasso()
{
    QFETCH(QString, tabela);
    QFETCH(QString, processo);
    executa(db(), QStringLiteral("INSERT INTO movcartoes (idprocesso, cartao, cartaovalor) VALUES ('0000000001', 'A', 1)"));
    // One document for the existing card and one for the number a new card would draw. The trigger
    // fires per row, so the "documents' mark" case needs a row waiting to be marked.
    executa(db(), QStringLiteral("INSERT INTO movdocumentos (idprocesso, subprocesso, gravado) VALUES "
                                 "('Cartao_0000000001', '1', 'N'), ('Cartao_0000000002', '1', 'N')"));
    Cartoes::FonteNumero fonte;
    if (tabela.isEmpty()) {
        fonte = [](const QSqlDatabase &) -> QString { throw RuntimeError(ErroNumero::Overflow, QStringLiteral("draw")); };
    } else {
        // Created after the rows above, which the trigger would otherwise refuse too.
        executa(db(), QStringLiteral("CREATE FUNCTION falha() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                     "RAISE EXCEPTION 'injected'; END $$"));
        executa(db(), QStringLiteral("CREATE TRIGGER falha BEFORE INSERT OR UPDATE ON %1 "
                                     "FOR EACH ROW EXECUTE FUNCTION falha()").arg(tabela));
    }
    // Taken once everything is set up, so any difference afterwards comes from the failed save.
    const QStringList antes = estadoCartoes(db());
    QVERIFY_THROWS_EXCEPTION(RuntimeError,
                             Cartoes::Grava(db(), OpcaoCartoes, processo, cartao(QStringLiteral("B"), "2"), fonte));
    QVERIFY(!TransaccaoAberta);
    QCOMPARE(estadoCartoes(db()), antes);
}

void TstCartoesDados::elimina()
{
    executa(db(), QStringLiteral("INSERT INTO movcartoes (idprocesso, cartao) VALUES ('0000000001', 'A'), ('0000000002', 'B')"));
    executa(db(), QStringLiteral("INSERT INTO movdocumentos (idprocesso, subprocesso, gravado) VALUES "
                                 "('Cartao_0000000001', '1', 'S'), ('Cartao_0000000002', '1', 'S')"));
    executa(db(), QStringLiteral("INSERT INTO movdocumentosbin (idprocesso, subprocesso) VALUES "
                                 "('Cartao_0000000001', '1'), ('Cartao_0000000002', '1')"));
    const qint64 n = valor(db(), QStringLiteral("SELECT numregisto FROM movcartoes WHERE cartao = 'A'")).toLongLong();

    // A row number and another card's process number never go together.
    Cartoes::Elimina(db(), OpcaoCartoes, n, QStringLiteral("0000000002"), QStringLiteral("B"));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT cartao FROM movcartoes ORDER BY 1")), QStringList({"A", "B"}));
    // Leaves only the second delete's entry for the last comparison.
    executa(db(), QStringLiteral("DELETE FROM loggeral"));
    executa(db(), QStringLiteral("INSERT INTO movdocumentos (idprocesso, subprocesso, gravado) VALUES "
                                 "('Cartao_0000000002', '1', 'S')"));
    executa(db(), QStringLiteral("INSERT INTO movdocumentosbin (idprocesso, subprocesso) VALUES ('Cartao_0000000002', '1')"));

    Cartoes::Elimina(db(), OpcaoCartoes, n, QStringLiteral("0000000001"), QStringLiteral("A"));
    QVERIFY(!TransaccaoAberta);
    QCOMPARE(linhas(db(), QStringLiteral("SELECT cartao FROM movcartoes")), QStringList{"B"});
    // UNION ALL keeps equal rows: the two identical lines are card B's, one from each table. A
    // plain UNION would merge them.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT idprocesso FROM movdocumentos UNION ALL "
                                         "SELECT idprocesso FROM movdocumentosbin")),
             QStringList({"Cartao_0000000002", "Cartao_0000000002"}));
    // A delete logs no field details, hence nothing after the last bar.
    QCOMPARE(registosLog(db()), QStringList{OpcaoCartoes + QStringLiteral("|Eliminou|Processo: 0000000001  Nº Cartão: A|")});
}

// Runs this same program twice more as workstations, each a process with its own connection, and
// checks that their concurrent draws neither repeat nor skip a number.
void TstCartoesDados::duasEstacoesEmSimultaneo()
{
    ProcessoFilho a(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ModoEstacao), m_bd->name()});
    ProcessoFilho b(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ModoEstacao), m_bd->name()});
    // Both must be connected before either is told to start.
    QCOMPARE(a.linha(30000), QStringLiteral("PRONTO"));
    QCOMPARE(b.linha(30000), QStringLiteral("PRONTO"));
    a.manda("VAI");
    b.manda("VAI");
    QCOMPARE(a.linha(120000), QStringLiteral("FALHAS 0"));
    QCOMPARE(b.linha(120000), QStringLiteral("FALHAS 0"));
    a.manda("FIM");
    b.manda("FIM");
    // 400 rows with 400 distinct numbers from 1 to 400 leave no gap. min and max compare text,
    // which works because the numbers are padded to the same width.
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) || '|' || count(DISTINCT idprocesso) || '|' || min(idprocesso) "
                                        "|| '|' || max(idprocesso) FROM movcartoes")),
             QStringLiteral("400|400|0000000001|0000000400"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM loggeral WHERE accao = 'Adicionou'")), QStringLiteral("400"));
}

void TstCartoesDados::esperaLimitada_data()
{
    QTest::addColumn<bool>("novo");
    QTest::addColumn<QString>("bloqueio");
    // The advisory lock lasts until the holder's transaction ends, so the draw of a new number has
    // to wait.
    QTest::newRow("a new card, another session draws a number")
        << true << QStringLiteral("SELECT pg_advisory_xact_lock(23126, 5)");
    // Changes no value, but locks the row until the holder's transaction ends.
    QTest::newRow("a card, another session holds its row")
        << false << QStringLiteral("UPDATE movcartoes SET motivo = motivo");
}

// As the program's sessions run (15 s statement time-out): a session that keeps what the save
// needs ends it after the bounded wait, naming the holder, nothing written; the same save goes
// through once it lets go.
void TstCartoesDados::esperaLimitada()
{
    QFETCH(bool, novo);
    QFETCH(QString, bloqueio);
    // Saved before anything is locked: it is the row held in one case, and the number to count on
    // from in the other.
    const QString p = Cartoes::Grava(db(), OpcaoCartoes, QString(), cartao(QStringLiteral("4000"), "10"));
    const QString processo = novo ? QString() : p;
    const QStringList antes = estadoCartoes(db());
    executa(db(), QStringLiteral("SET statement_timeout = '15s'"));
    // A failed QCOMPARE returns from the function at once; the guard resets the time-out on that
    // way out too.
    const auto repoe = qScopeGuard([&] { executa(db(), QStringLiteral("RESET statement_timeout")); });

    apoio::TitularBloqueio titular(m_bd->name(), bloqueio);
    // Without the lock in place the save would have nothing to wait for, so the case stops here.
    QVERIFY2(titular.erro().isEmpty(), qPrintable(titular.erro()));

    // Stays empty if the save goes through, and then the comparison below fails.
    QString erro;
    QElapsedTimer relogio;
    relogio.start();
    try {
        Cartoes::Grava(db(), OpcaoCartoes, processo, cartao(QStringLiteral("4001"), "20"));
    } catch (const EsperaExcedida &e) {
        erro = e.info().description;
    }
    // The time is only reported, not checked.
    qInfo("statement time-out 15 s: the card save gave up after %lld ms", relogio.elapsed());
    QCOMPARE(erro, QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado pelo "
                                  "utilizador %1. Tente novamente.")
                       .arg(TestCluster::get().superuser));
    QVERIFY(!TransaccaoAberta);
    // The lock is still held here; PostgreSQL's plain reads do not wait for row locks.
    QCOMPARE(estadoCartoes(db()), antes);

    QVERIFY(titular.solta());
    const QString gravado = Cartoes::Grava(db(), OpcaoCartoes, processo, cartao(QStringLiteral("4001"), "20"));
    // The abandoned save used up no number: after 0000000001 the new card gets 0000000002, padded
    // to ten digits. The existing card keeps its own.
    QCOMPARE(gravado, novo ? QStringLiteral("%1").arg(p.toLongLong() + 1, 10, 10, QLatin1Char('0')) : p);
}

int main(int argc, char **argv)
{
    // Checked before QtTest sees the arguments, as it would take them for its own options.
    if (argc == 3 && qstrcmp(argv[1], ModoEstacao) == 0) {
        QCoreApplication app(argc, argv);
        FixaLocaleNumerico();
        // The child never goes through baseDados(), which sets the login for the tests, so it sets
        // its own user before saving.
        EstadoLogin::actual().UtilizadorActual = QStringLiteral("posto");
        return estacao(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    FixaLocaleNumerico();
    TstCartoesDados tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_cartoes_dados.moc"
