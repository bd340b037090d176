// The trip listing: its statement per filter, the route of a trip, and a page of a small office.
#include "apoio_listagens.h"
#include "report/apoio_pdf.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include "reports/relacao_viagens.h"

#include <QtTest>

using RelacaoViagens::Filtros;
using RelacaoViagens::Perna;

// Checks the trip listing at three depths: the statement and route text built in memory, the rows
// read back from a test database, and the finished page as drawn and as PDF text. The database
// tests build their own data through escritorio or rotasBd, so none depends on rows left by
// another. Filters and legs travel through Qt Test's QVariant-based data tables, for which both
// types are declared as metatypes.
Q_DECLARE_METATYPE(Filtros)
Q_DECLARE_METATYPE(std::vector<Perna>)

class TstRelacaoViagens : public QObject {
    Q_OBJECT
private slots:
    void consulta_data();
    void consulta();
    void rota_data();
    void rota();
    void pagina();
    void pdf();
    void filtros_data();
    void filtros();
    void rotasIntercaladas();
    void rotasAosBocados_data();
    void rotasAosBocados();

private:
    std::unique_ptr<TestDatabase> rotasBd();
    std::unique_ptr<TestDatabase> escritorio();
};

void TstRelacaoViagens::consulta_data()
{
    QTest::addColumn<Filtros>("f");
    QTest::addColumn<QString>("cauda");
    QTest::addColumn<QVariantList>("valores");
    // The tail is compared letter by letter, double blank included: the fixed condition ends in a
    // blank and each added piece starts with one.
    QTest::newRow("sem filtros") << Filtros{} << " Where MovViagens.NumRegisto>0  Order by MovViagens.Data,lower(TabPassageiros.Designacao::text)"
                                 << QVariantList{};
    // The braces fill the members in declaration order, so a member added in the middle would
    // shift the values after it. The nine conditions are expected in that same order, and the
    // expenses filter, text here, is bound as the number 1.
    Filtros todos{QStringLiteral("P1"), QStringLiteral("FOR"), QStringLiteral("EB"), QStringLiteral("SG"),
                  QStringLiteral("VT"), QStringLiteral("AG"), QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"),
                  QStringLiteral("1"), RelacaoViagens::OrdemPassageiroData};
    QTest::newRow("todos")
        << todos
        << " Where MovViagens.NumRegisto>0  and MovViagens.Passageiro=? and MovViagens.MotivoViagem=? and "
           "MovViagens.EstadoBilhete=? and MovViagens.Seguradora=? and MovViagens.Viatura=? and MovViagens.Agencia=? and "
           "MovViagens.Data>=? and MovViagens.Data<=? and MovViagens.ComDespesas=? Order by "
           "lower(TabPassageiros.Designacao::text),MovViagens.Data"
        << QVariantList{"P1", "FOR", "EB", "SG", "VT", "AG", "2026-03-01", "2026-03-31", 1};
    // The quote in O'N stays in the bound value, a motive of blanks counts as no filter, and "0"
    // is a real expenses filter. An order text that is not a known one gives the date order, so
    // none of it shows up in the tail.
    Filtros estranho;
    estranho.passageiro = QStringLiteral("O'N");
    estranho.motivo = QStringLiteral("   ");
    estranho.despesas = QStringLiteral("0");
    estranho.ordem = QStringLiteral("1; drop table movviagens");
    QTest::newRow("apóstrofo, brancos, ordem alheia")
        << estranho
        << " Where MovViagens.NumRegisto>0  and MovViagens.Passageiro=? and MovViagens.ComDespesas=? Order by "
           "MovViagens.Data,lower(TabPassageiros.Designacao::text)"
        << QVariantList{"O'N", 0};
}

void TstRelacaoViagens::consulta()
{
    QFETCH(Filtros, f);
    QFETCH(QString, cauda);
    QFETCH(QVariantList, valores);
    const FragmentoSql sql = RelacaoViagens::consulta(f);
    // Only the end is compared, which leaves the column list free to change. Values must match in
    // order, since each belongs to the question mark at its position.
    QVERIFY(sql.texto.endsWith(cauda));
    QCOMPARE(sql.valores, valores);
    // The legs are read for the same trips, through the same bound filters.
    QCOMPARE(RelacaoViagens::consultaPernas(f).valores, valores);
}

void TstRelacaoViagens::rota_data()
{
    QTest::addColumn<std::vector<Perna>>("pernas");
    QTest::addColumn<QString>("esperada");
    const QVariant lx(QStringLiteral("Lisboa")), po(QStringLiteral("Porto")), fa(QStringLiteral("Faro")), nulo;
    QTest::newRow("sem pernas") << std::vector<Perna>{} << "";
    QTest::newRow("uma") << std::vector<Perna>{{lx, po}} << "Lisboa/Porto";
    QTest::newRow("três") << std::vector<Perna>{{lx, po}, {po, fa}, {fa, lx}} << "Lisboa/Porto/Faro/Lisboa";
    // The rule is the first origin, then a slash and the destination of each leg. Here that gives
    // nothing, /Porto, a bare slash and /Faro, hence /Porto//Faro; the second leg's origin is not
    // repeated.
    QTest::newRow("lugares desconhecidos") << std::vector<Perna>{{nulo, po}, {po, nulo}, {nulo, fa}} << "/Porto//Faro";
    QTest::newRow("só nulos") << std::vector<Perna>{{nulo, nulo}, {nulo, fa}} << "//Faro";
}

void TstRelacaoViagens::rota()
{
    QFETCH(std::vector<Perna>, pernas);
    QFETCH(QString, esperada);
    QCOMPARE(RelacaoViagens::rota(pernas), esperada);
}

std::unique_ptr<TestDatabase> TstRelacaoViagens::escritorio()
{
    auto bd = apoio_listagens::baseDados(QStringLiteral("relviagens"));
    // V4 names a passenger that does not exist, V6 has an empty date, and V2 has an unknown motive
    // and destination. V1 gets its legs out of date order. NumRegisto is not given although the
    // statement asks for more than zero, so the schema has to supply it.
    for (const char *sql : {
             "INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('P1', 'Rui Sá'), ('P2', 'Eva Lobo'), "
             "('P3', 'Maximiliano Bartolomeu de Albuquerque e Vasconcelos Sampaio')",
             "INSERT INTO tabmotivosviagem (motivoviagem, designacao) VALUES ('FOR', 'Formação'), ('REU', 'Reunião')",
             "INSERT INTO tabitinerarios (itinerario, designacao) VALUES ('LIS', 'Lisboa'), ('OPO', 'Porto'), "
             "('FAO', 'Faro')",
             "INSERT INTO movviagens (idprocesso, data, passageiro, motivoviagem, comdespesas) VALUES "
             "('V1', '2026-03-10', 'P1', 'FOR', 1), ('V2', '2026-03-02', 'P2', 'XXX', 0), "
             "('V3', '2026-04-01', 'P1', 'REU', 1), ('V4', '2026-03-05', 'P9', 'FOR', 1), "
             "('V5', '2026-03-10', 'P3', 'REU', 0), ('V6', '', 'P2', 'REU', 1)",
             "INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerarioorigem, itinerariodestino) VALUES "
             "('V1', '2026-03-11', '09:00', 'OPO', 'FAO'), ('V1', '2026-03-10', '08:00', 'LIS', 'OPO'), "
             "('V1', '2026-03-12', '07:00', 'FAO', 'LIS'), ('V2', '2026-03-02', '10:00', 'LIS', 'ZZZ')"})
        bd->exec(QString::fromUtf8(sql));
    return bd;
}

void TstRelacaoViagens::pagina()
{
    auto bd = escritorio();
    RecordingPrompter prompter;
    // Neither this object nor the clock is used by name again; both must stay in scope while the
    // listing runs, so that dates print as day-month-year and the time is fixed.
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    FixedClock relogio(QDate(2026, 4, 2), QTime(9, 30, 5));
    Filtros f;
    f.dataInicial = QStringLiteral("2026-03-01");
    f.dataFinal = QStringLiteral("2026-03-31");
    RelacaoViagensListagem l(bd->connection(), f, QStringLiteral(" entre 01-03-2026 e 31-03-2026"));
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    // Three trips fall in March: V6 has no date, V3 is in April and V4 lacks a known passenger. V5
    // and V1 share 10 March, so the lowered name decides and maximiliano comes before rui. V5 has
    // no legs and prints an empty route.
    const QStringList esperado{
        "1|8|9|Ostrel, Ldª*", "1|14|9|Relação de Viagens entre 01-03-2026 e 31-03-2026*",
        "1|25|10|Data*", "1|25|28|Passageiro*", "1|25|80|Itinerários*", "1|25|140|Motivo*",
        // The unknown reason prints blank; the unknown place adds nothing but its "/".
        "1|30|10|02-03-2026", "1|30|28|Eva Lobo", "1|30|80|Lisboa/", "1|30|140|",
        "1|34|10|10-03-2026", "1|34|28|Maximiliano Bartolomeu de Albuquerque e Vasconcelos Sampaio", "1|34|80|",
        "1|34|140|Reunião",
        "1|38|10|10-03-2026", "1|38|28|Rui Sá", "1|38|80|Lisboa/Porto/Faro/Lisboa", "1|38|140|Formação"};
    QCOMPARE(c.desenhado.mid(0, esperado.size()), esperado);
    QVERIFY(c.desenhado.contains(QStringLiteral("1|285|190|>Página: 1 / 1")) ||
            !c.desenhado.filter(QStringLiteral("Página: 1 / 1")).isEmpty());
    // The long name is cut to its column on the page.
    bool cortado = false;
    // The recorded drawing above keeps the whole name, so the cut can only be seen in the text of
    // the document page itself.
    for (const QString &t : apoio::linhas(c.documento->pagina(1)))
        cortado = cortado || (t.startsWith(u"Maximiliano") && t.contains(u"...") );
    QVERIFY(cortado);
    QVERIFY(prompter.operations().isEmpty());
}

void TstRelacaoViagens::pdf()
{
    auto bd = escritorio();
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    FixedClock relogio(QDate(2026, 4, 2), QTime(9, 30, 5));
    RelacaoViagensListagem l(bd->connection(), Filtros{}, QString());
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    // The file lies in the folder held by c, so c has to outlive this read. The issue date looked
    // for below, 02-04-2026, comes from the fixed clock.
    const QString texto = apoio::pdftotext(c.pasta.filePath(QStringLiteral("listagem.pdf")));
    for (const char *t : {"Ostrel, Ldª", "Relação de Viagens", "Itinerários", "10-03-2026", "Lisboa/Porto/Faro/Lisboa",
                          "Formação", "Página: 1 / 1", "Data Emissão : 02-04-2026"})
        QVERIFY2(texto.contains(QString::fromUtf8(t)), t);
}

void TstRelacaoViagens::filtros_data()
{
    QTest::addColumn<Filtros>("f");
    QTest::addColumn<QStringList>("processos");
    Filtros nada;
    QTest::newRow("todas (sem data primeiro, sem passageiro conhecido fora)")
        << nada << QStringList{"V6", "V2", "V5", "V1", "V3"};
    // With an upper bound alone the empty date of V6 still passes, as it sorts before a real date.
    // V4, dated the 5th, is left out for its unknown passenger, not for the date.
    Filtros ate;
    ate.dataFinal = QStringLiteral("2026-03-05");
    QTest::newRow("só data final guarda as sem data") << ate << QStringList{"V6", "V2"};
    Filtros despesas;
    despesas.despesas = QStringLiteral("1");
    despesas.ordem = RelacaoViagens::OrdemPassageiroData;
    QTest::newRow("com despesas por passageiro") << despesas << QStringList{"V6", "V1", "V3"};
    Filtros maiusculas;
    maiusculas.passageiro = QStringLiteral("p1");
    QTest::newRow("códigos sem caixa") << maiusculas << QStringList{"V1", "V3"};
}

void TstRelacaoViagens::filtros()
{
    QFETCH(Filtros, f);
    QFETCH(QStringList, processos);
    auto bd = escritorio();
    QStringList lidos;
    for (const auto &l : RelacaoViagens::ler(bd->connection(), f))
        lidos << l.idProcesso;
    QCOMPARE(lidos, processos);
}

// Legs of several trips on alternating days, one trip's legs on the same day and hour, and a
// trip without legs: each route holds its own trip's places in date, hour and entry order.
std::unique_ptr<TestDatabase> TstRelacaoViagens::rotasBd()
{
    auto bd = apoio_listagens::baseDados(QStringLiteral("relrotas"));
    // Two legs of B share day and hour and must stay as entered, Porto to Lisboa before Lisboa to
    // Madrid, while the 08:00 leg, entered last, has to move ahead of them. The lower-case lis
    // must still find its place name.
    for (const char *sql : {
             "INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('P1', 'Rui Sá'), ('P2', 'Eva Lobo')",
             "INSERT INTO tabitinerarios (itinerario, designacao) VALUES ('LIS', 'Lisboa'), ('OPO', 'Porto'), "
             "('FAO', 'Faro'), ('MAD', 'Madrid')",
             "INSERT INTO movviagens (idprocesso, data, passageiro) VALUES ('A', '2026-05-01', 'P1'), "
             "('B', '2026-05-02', 'P2'), ('C', '2026-05-03', 'P1')",
             "INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerarioorigem, itinerariodestino) VALUES "
             "('B', '2026-05-04', '10:00', 'OPO', 'LIS'), ('A', '2026-05-03', '09:00', 'LIS', 'OPO'), "
             "('B', '2026-05-02', '10:00', 'LIS', 'OPO'), ('A', '2026-05-05', '09:00', 'OPO', 'lis'), "
             "('A', '2026-05-01', '09:00', 'FAO', 'LIS'), ('B', '2026-05-04', '10:00', 'LIS', 'MAD'), "
             "('B', '2026-05-04', '08:00', NULL, 'XXX')"})
        bd->exec(QString::fromUtf8(sql));
    return bd;
}

void TstRelacaoViagens::rotasIntercaladas()
{
    auto bd = rotasBd();
    QStringList rotas;
    for (const auto &l : RelacaoViagens::ler(bd->connection(), Filtros{}))
        rotas << l.idProcesso + u':' + l.rota;
    QCOMPARE(rotas, (QStringList{"A:Faro/Lisboa/Porto/Lisboa", "B:Lisboa/Porto//Lisboa/Madrid", "C:"}));
}

// The first trips' routes are read on their own, the rest after: wherever the cut falls, each
// route is whole and its own, also for a code with quotes or a backslash, a code that differs
// from its legs' in letter case and a trip with a Null code.
void TstRelacaoViagens::rotasAosBocados_data()
{
    QTest::addColumn<int>("primeiras");
    QTest::newRow("nenhuma") << 0;
    QTest::newRow("uma") << 1;
    QTest::newRow("duas") << 2;
    // Six trips are listed, so five leaves only the Null-coded one for the second read, and six
    // leaves nothing over.
    QTest::newRow("todas menos uma") << 5;
    QTest::newRow("todas") << 6;
}

void TstRelacaoViagens::rotasAosBocados()
{
    QFETCH(int, primeiras);
    auto bd = rotasBd();
    // The first code is D, a double quote and a backslash, both special inside a PostgreSQL array
    // literal. Trip e has one leg under E and one under e, and there is a Null-coded leg beside
    // the Null-coded trip.
    for (const char *sql : {
             "INSERT INTO movviagens (idprocesso, data, passageiro) VALUES ('D\"\\', '2026-05-04', 'P2'), "
             "('e', '2026-05-05', 'P1'), (NULL, '2026-05-06', 'P2')",
             "INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerarioorigem, itinerariodestino) VALUES "
             "('D\"\\', '2026-05-04', '10:00', 'MAD', 'FAO'), ('E', '2026-05-05', '10:00', 'LIS', 'FAO'), "
             "('e', '2026-05-06', '10:00', 'FAO', 'OPO'), (NULL, '2026-05-06', '10:00', 'OPO', 'MAD')"})
        bd->exec(QString::fromUtf8(sql));
    RelacaoViagens::Leitura leitura(bd->connection(), Filtros{});
    leitura.rotasAte(std::size_t(primeiras));
    // This call passes the full row count, not the number left over, and completes what the first
    // call did not cover.
    leitura.rotasAte(leitura.linhas().size());
    QStringList rotas;
    for (const auto &l : leitura.linhas())
        rotas << l.idProcesso + u':' + l.rota;
    // Trip codes are matched to legs with letter case respected: e gets only Faro/Porto, as the E
    // leg from Lisboa is not its own. A Null code equals nothing, so the last trip has no route
    // although a Null leg exists.
    QCOMPARE(rotas, (QStringList{"A:Faro/Lisboa/Porto/Lisboa", "B:Lisboa/Porto//Lisboa/Madrid", "C:",
                                 "D\"\\:Madrid/Faro", "e:Faro/Porto", ":"}));
}

ZELVANI_TEST_MAIN(TstRelacaoViagens)
#include "tst_relacao_viagens.moc"
