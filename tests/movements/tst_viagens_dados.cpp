// The store's writers, each inside a transaction the test rolls back: what they write, what they
// log, and that nothing of it outlives the rollback.
#include "apoio_viagens.h"
#include "support/main_teste.h"

#include "movements/viagens_dados.h"
#include "movements/viagens_ecra_dados.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QtTest>

#include <memory>
#include <optional>

using namespace apoio_viagens;

// Calls the store's writers one at a time on a single database shared by all the tests. Before
// each test init() opens a transaction and takes the locks the writers expect; the test writes and
// reads on that same connection, so it sees its own uncommitted rows. cleanup() then drops the
// transaction and compares the database with the snapshot taken at the start. A test may therefore
// count on the seeded master data, but not on rows from another test.
class TstViagensDados : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void proximoProcesso_data();
    void proximoProcesso();
    void proximoProcessoNaoCorta();
    void cabecalhoNovoAlteradoReposto();
    void cabecalhoColunasPorNome();
    void linhaActualizaOuInsere();
    void centroAnoMesDaPrimeiraPerna_data();
    void centroAnoMesDaPrimeiraPerna();
    void purgaApagaMarcadosERegista();
    void dataDias_data();
    void dataDias();
    void centrosDaViagemETodos();
    void textoHostilGuardadoTalQual();
    void listaDeViagensComoCitext();

private:
    QSqlDatabase db() const { return m_bd->connection(); }
    // Rows come in the order they were logged, their columns joined by a bar; an empty detalhe
    // leaves the bar at the end of each expected text.
    QStringList log() const
    {
        return linhas(db(), QStringLiteral("SELECT accao, descricao, opcao, detalhe FROM loggeral ORDER BY numregisto"));
    }

    std::unique_ptr<TestDatabase> m_bd;
    QStringList m_antes;
    // Optional, so that cleanup() can end the transaction at a chosen moment. Declared after m_bd,
    // it is also destroyed before the database it belongs to.
    std::optional<Transaccao> m_t;
};

void TstViagensDados::initTestCase()
{
    m_bd = baseDados(QStringLiteral("viagens_dados"));
    // Taken after the master data is in place, so the comparison in cleanup() covers just what a
    // test left behind.
    m_antes = estado(db());
}

void TstViagensDados::init()
{
    // Must come first: PostgreSQL refuses LOCK TABLE outside a transaction block and holds such a
    // lock until the transaction ends.
    m_t.emplace(db());
    // As the program's saves call these writers: the trip tables held first, then the centre rows' lock.
    executa(db(), QStringLiteral("LOCK TABLE movviagens, movviagens_linhas IN ROW EXCLUSIVE MODE"));
    executa(db(), QStringLiteral("SELECT zelvani_bloqueia(8)"));
}

void TstViagensDados::cleanup()
{
    // The rollback has to happen before the state is read; on the same connection the test's own
    // rows would still be visible.
    m_t.reset();
    QCOMPARE(estado(db()), m_antes);
}

void TstViagensDados::proximoProcesso_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QStringList>("existentes");
    QTest::addColumn<QString>("esperado");
    // The next number is the highest numeric one plus one, padded to ten digits. ABC is passed
    // over although as text it would sort above the digits, so 41 gives 0000000042.
    QTest::newRow("first trip") << "movviagens" << QStringList{} << "0000000001";
    QTest::newRow("past a non-numeric number") << "movviagens" << QStringList{"0000000041", "ABC", "7"}
                                               << "0000000042";
    QTest::newRow("first card") << "movcartoes" << QStringList{} << "0000000001";
    QTest::newRow("cards") << "movcartoes" << QStringList{"12", "X9"} << "0000000013";
}

void TstViagensDados::proximoProcesso()
{
    QFETCH(QString, tabela);
    QFETCH(QStringList, existentes);
    QFETCH(QString, esperado);
    for (const QString &p : existentes)
        executa(db(), QStringLiteral("INSERT INTO %1 (idprocesso) VALUES ('%2')").arg(tabela, p));
    // Trips and cards are numbered separately, each from its own table.
    const QString p = tabela == u"movviagens" ? Viagens::ProximoProcessoViagem(db()) : Viagens::ProximoProcessoCartao(db());
    QCOMPARE(p, esperado);
}

void TstViagensDados::proximoProcessoNaoCorta()
{
    // An eleventh digit cut off would give back a number already taken.
    executa(db(), QStringLiteral("INSERT INTO movviagens (idprocesso) VALUES ('9999999999')"));
    // 9999999999 + 1 needs eleven digits, one more than a number has, so the call must throw
    // instead of returning one.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, Viagens::ProximoProcessoViagem(db()));
}

void TstViagensDados::cabecalhoNovoAlteradoReposto()
{
    // The one existing trip serves twice: it makes the next new number 8, and it is the row the
    // second save changes.
    executa(db(), QStringLiteral("INSERT INTO movviagens (idprocesso, data) VALUES ('0000000007', '')"));
    ViagemCabecalho c = exemplo().cabecalho;
    c.AdiantamentoModo = QStringLiteral("Transferência bancária");   // 22 characters
    c.DiasViagem = 3;

    const QString novo = Viagens::GravaViagem(db(), Opcao, Viagens::NovoRegisto, c);
    QCOMPARE(novo, QStringLiteral("0000000008"));
    // "novo registo" is a number like any other text, not the new-trip label.
    const QString outro = Viagens::GravaViagem(db(), Opcao, QStringLiteral("0000000007"), c);
    QCOMPARE(outro, QStringLiteral("0000000007"));
    // No trip 50 exists, so the save adds it under the number asked for instead of taking the next
    // free one; the log says Adicionou, not Alterou.
    const QString reposto = Viagens::GravaViagem(db(), Opcao, QStringLiteral("0000000050"), c);
    QCOMPARE(reposto, QStringLiteral("0000000050"));

    // The payment mode is cut to its first 20 characters, ending in "bancár", on the insert and on
    // the update alike.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT idprocesso, data, passageiro, diasviagem, adiantamentomodo "
                                         "FROM movviagens ORDER BY idprocesso")),
             QStringList({"0000000007||P1|3|Transferência bancár", "0000000008||P1|3|Transferência bancár",
                          "0000000050||P1|3|Transferência bancár"}));
    // A blank number is neither the new-trip label nor a trip. It is refused, and the log below
    // still holds just the three rows of the saves that worked.
    QVERIFY_THROWS_EXCEPTION(RuntimeError, Viagens::GravaViagem(db(), Opcao, QStringLiteral(" "), c));
    QCOMPARE(log(), QStringList({"Adicionou|Processo: 0000000008  Passageiro: Rui Sá|Movimentos de Viagens|",
                                 "Alterou|Processo: 0000000007  Passageiro: Rui Sá|Movimentos de Viagens|",
                                 "Adicionou|Processo: 0000000050  Passageiro: Rui Sá|Movimentos de Viagens|"}));
}

void TstViagensDados::cabecalhoColunasPorNome()
{
    // Texts and amounts differ from field to field, so that a value written to a neighbouring
    // column shows in the comparison.
    ViagemCabecalho c;
    c.ComViatura = 1;
    c.ComSeguro = 0;
    c.ComDespesas = 1;
    c.ComHotel = 0;
    c.ComAdiantamento = 1;
    c.Passageiro = QStringLiteral("P2");
    c.MotivoViagem = QStringLiteral("FOR");
    c.EstadoBilhete = QStringLiteral("EM");
    c.Seguradora = QStringLiteral("S1");
    c.Viatura = QStringLiteral("V1");
    c.Agencia = QStringLiteral("A1");
    c.ReservaEfectuadaPor = QStringLiteral("Rita");
    c.NumeroBilhete = QStringLiteral("TK-1");
    c.Alert_Data = QStringLiteral("2024-05-01");
    c.Alert_Executado = 1;
    c.Custo_Aviao = m("1.1");
    c.Custo_Hotel = m("2.2");
    c.Custo_Viatura = m("3.3");
    c.Custo_Alimentacao = m("4.4");
    c.Custo_Transportes = m("5.5");
    c.Custo_Seguros = m("6.6");
    c.Custo_Outros = m("7.7");
    c.Custo_Total = m("30.8");
    c.Adiantamento = m("100.1234");
    c.Custo_Saldo = m("-9.9");
    c.Observacoes = QStringLiteral("nota");
    // The first pass adds trip 0000000001 and the second saves it again under that number, so both
    // the insert and the update are checked column by column.
    for (const QString &p : {Viagens::NovoRegisto, QStringLiteral("0000000001")}) {
        QCOMPARE(Viagens::GravaViagem(db(), Opcao, p, c), QStringLiteral("0000000001"));
        // concat_ws leaves out Nulls together with their separator, so a column stored as Null
        // would shift the text and fail. The empty sata_id shows as two bars in a row, and the
        // empty adiantamentomodo as the bar at the end. Amounts come back with four decimals: 1.1
        // as 1.1000.
        QCOMPARE(valor(db(), QStringLiteral(
                     "SELECT concat_ws('|', comviatura, comseguro, comdespesas, comhotel, comadiantamento, passageiro, "
                     "motivoviagem, estadobilhete, seguradora, viatura, agencia, reservaefectuadapor, numerobilhete, "
                     "alert_data, alert_executado, sata_id, sata_milhas, custo_aviao, custo_hotel, custo_viatura, "
                     "custo_alimentacao, custo_transportes, custo_seguros, custo_outros, custo_total, adiantamento, "
                     "custo_saldo, observacoes, adiantamentomodo) FROM movviagens")),
                 QStringLiteral("1|0|1|0|1|P2|FOR|EM|S1|V1|A1|Rita|TK-1|2024-05-01|1||0.0000|1.1000|2.2000|3.3000|"
                                "4.4000|5.5000|6.6000|7.7000|30.8000|100.1234|-9.9000|nota|"));
    }
    // Empty texts are stored as '' (readers compare with ''), never Null.
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movviagens WHERE sata_id IS NULL "
                                        "OR adiantamentomodo IS NULL OR data IS NULL")),
             QStringLiteral("0"));
}

void TstViagensDados::linhaActualizaOuInsere()
{
    executa(db(), QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerarioorigem, "
                                 "itinerariodestino, listaespera, hotel, hotelentrada, hotelsaida, eliminar) "
                                 "VALUES ('0000000003', '2024-01-01', '10:00', 'A', 'B', 0, '', '', '', 'S')"));
    // Read back instead of assumed: PostgreSQL does not take sequence values back on a rollback,
    // so earlier tests may have used up numbers.
    const qint32 existente = valor(db(), QStringLiteral("SELECT numregisto FROM movviagens_linhas")).toInt();

    // The new leg deliberately carries the record number of trip 3's leg, while it is saved below
    // under trip 9.
    ViagemLinha l = perna(QStringLiteral("2024-03-30"), QStringLiteral("08:15"), QStringLiteral("OPO"),
                          QStringLiteral("LIS"), existente);
    l.ListaEspera = 1;
    l.Hotel = QStringLiteral("H1");
    l.HotelEntrada = QStringLiteral("2024-03-30");
    l.HotelSaida = QStringLiteral("2024-04-02");
    // Its record number belongs to another trip's leg: that leg stays as it was, this one is added.
    Viagens::GravaViagemLinha(db(), Opcao, QStringLiteral("0000000009"), l);
    Viagens::GravaViagemLinha(db(), Opcao, QStringLiteral("0000000009"),
                              perna(QStringLiteral("2024-04-02"), QString(), QStringLiteral("LIS"), QStringLiteral("OPO")));
    // A leg deleted meanwhile elsewhere is written again.
    Viagens::GravaViagemLinha(db(), Opcao, QStringLiteral("0000000009"),
                              perna(QStringLiteral("2024-04-03"), QStringLiteral("07:00"), QStringLiteral("X"),
                                    QStringLiteral("Y"), existente + 1000));

    // The first column says whether a row is the original leg, which spares the test from knowing
    // the new record numbers. That leg keeps its text and its S mark; the added ones are stored
    // with N.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT numregisto = %1, idprocesso, data, hora, itinerarioorigem, "
                                         "itinerariodestino, listaespera, hotel, hotelentrada, hotelsaida, eliminar "
                                         "FROM movviagens_linhas ORDER BY numregisto")
                                .arg(existente)),
             QStringList({"true|0000000003|2024-01-01|10:00|A|B|0||||S",
                          "false|0000000009|2024-03-30|08:15|OPO|LIS|1|H1|2024-03-30|2024-04-02|N",
                          "false|0000000009|2024-04-02||LIS|OPO|0||||N",
                          "false|0000000009|2024-04-03|07:00|X|Y|0||||N"}));
    // All three legs are logged as added, including the two that came with a record number. A leg
    // without a time leaves the slash after its date.
    QCOMPARE(log(),
             QStringList({"Adicionou|Processo: 0000000009  Data/Hora: 2024-03-30/08:15  Viagem: OPO/LIS|Movimentos de Viagens|",
                          "Adicionou|Processo: 0000000009  Data/Hora: 2024-04-02/  Viagem: LIS/OPO|Movimentos de Viagens|",
                          "Adicionou|Processo: 0000000009  Data/Hora: 2024-04-03/07:00  Viagem: X/Y|Movimentos de Viagens|"}));
}

void TstViagensDados::centroAnoMesDaPrimeiraPerna_data()
{
    QTest::addColumn<QStringList>("datas");
    QTest::addColumn<QString>("anoMes");
    // With no dated leg, year and month are both empty, which leaves just the bar the query puts
    // between them.
    QTest::newRow("no legs") << QStringList{} << "|";
    // The legs are stored latest first, so taking the first stored one would give 2024|04 instead
    // of 2024|03.
    QTest::newRow("earliest of several") << QStringList{"2024-04-02", "2024-03-30"} << "2024|03";
    QTest::newRow("undated legs do not count") << QStringList{"", "2024-04-02"} << "2024|04";
    QTest::newRow("only undated legs") << QStringList{""} << "|";
}

void TstViagensDados::centroAnoMesDaPrimeiraPerna()
{
    QFETCH(QStringList, datas);
    QFETCH(QString, anoMes);
    const QString p = QStringLiteral("0000000004");
    // The legs go in before the centres, because the centre writer gets its year and month from
    // the legs already stored for the trip.
    for (const QString &d : datas)
        Viagens::GravaViagemLinha(db(), Opcao, p, perna(d, QString(), QStringLiteral("A"), QStringLiteral("B")));
    // CC2 is already stored with an old month and marked for deletion, so its save must change the
    // row, while CC1 has none and must be added.
    executa(db(), QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
                                 "VALUES ('0000000004', 'CC2', '1999', '01', 1, 1, 'S')"));

    Viagens::GravaViagemCCusto(db(), Opcao, p, {QStringLiteral("CC1"), m("60"), m("180")});
    Viagens::GravaViagemCCusto(db(), Opcao, p, {QStringLiteral("CC2"), m("40"), m("120.5")});

    // CC2 comes first by record number, so its row was updated in place and not deleted and
    // written again. It also lost the 1999/01 and the S mark, which would otherwise let the next
    // purge remove it.
    QCOMPARE(linhas(db(), QStringLiteral("SELECT centrocusto, ano || '|' || mes, peso, valor, eliminar "
                                         "FROM movviagens_ccustos ORDER BY numregisto")),
             QStringList({"CC2|" + anoMes + "|40.0000|120.5000|N", "CC1|" + anoMes + "|60.0000|180.0000|N"}));
    const QStringList l = log();
    // Each leg saved above logged one row of its own; skipping as many rows as there are dates
    // leaves the two for the centres.
    QCOMPARE(l.mid(datas.size()),
             QStringList({"Adicionou|Processo: 0000000004  Centro Custo: CC1|Movimentos de Viagens|",
                          "Alterou|Processo: 0000000004  Centro Custo: CC2|Movimentos de Viagens|"}));
}

void TstViagensDados::purgaApagaMarcadosERegista()
{
    const QString p = QStringLiteral("0000000005");
    // Trip 5 gets marked and unmarked legs, one of the marked with Null fields; trip 6 gets a
    // marked leg that the purge of trip 5 must leave alone.
    executa(db(), QStringLiteral(
        "INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerarioorigem, itinerariodestino, eliminar) VALUES "
        "('0000000005', '2024-01-02', '09:00', 'B', 'C', 'S'), ('0000000005', '2024-01-01', '08:00', 'A', 'B', 'N'), "
        "('0000000005', NULL, NULL, 'C', NULL, 'S'), ('0000000006', '2024-01-01', '', 'Z', 'Z', 'S')"));
    executa(db(), QStringLiteral(
        "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) VALUES "
        "('0000000005', 'CC2', '2024', '03', 50, 10, 'S'), ('0000000005', 'CC1', '2024', '03', 50, 10, 'N'), "
        "('0000000006', 'CC1', '2024', '03', 50, 10, 'S')"));

    Viagens::EliminaRegistosMarcados(db(), Opcao, p);

    QCOMPARE(linhas(db(), QStringLiteral("SELECT idprocesso, itinerarioorigem FROM movviagens_linhas ORDER BY numregisto")),
             QStringList({"0000000005|A", "0000000006|Z"}));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT idprocesso, centrocusto FROM movviagens_ccustos ORDER BY numregisto")),
             QStringList({"0000000005|CC1", "0000000006|CC1"}));
    // Legs are logged before centres, one row for each record removed. Null date, time and
    // destination turn into empty text, giving "Data/Hora: /" and "Viagem: C/"; the row is neither
    // skipped nor left without its description.
    QCOMPARE(log(),
             QStringList({"Eliminou|Processo: 0000000005  Data/Hora: 2024-01-02/09:00  Viagem: B/C|Movimentos de Viagens|",
                          "Eliminou|Processo: 0000000005  Data/Hora: /  Viagem: C/|Movimentos de Viagens|",
                          "Eliminou|Processo: 0000000005  Centro Custo: CC2|Movimentos de Viagens|"}));
    // The budget trigger followed the delete: March of CC2 lost the 10 (moved at the commit, here
    // asked for at once).
    executa(db(), QStringLiteral("SET CONSTRAINTS ALL IMMEDIATE"));
    // CC1 keeps 20: 10 from trip 5's unmarked row and 10 from trip 6's row, which is marked but
    // not purged.
    QCOMPARE(valor(db(), QStringLiteral("SELECT executado FROM movcentrocustosorc WHERE centrocusto = 'CC1' AND mes = '03'")),
             QStringLiteral("20.0000"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT executado FROM movcentrocustosorc WHERE centrocusto = 'CC2' AND mes = '03'")),
             QStringLiteral("0.0000"));
}

void TstViagensDados::dataDias_data()
{
    QTest::addColumn<QStringList>("datas");
    QTest::addColumn<int>("dias");
    QTest::addColumn<QString>("data");
    // Days count both ends, from the earliest to the latest dated leg: 30 March to 2 April is 4,
    // and 28 February to 1 March 2024 is 3 because of the leap day. No legs give 0 days, but legs
    // without a date give 1 and an empty trip date.
    QTest::newRow("no legs") << QStringList{} << 0 << "";
    QTest::newRow("one leg") << QStringList{"2024-03-30"} << 1 << "2024-03-30";
    QTest::newRow("30 March to 2 April") << QStringList{"2024-04-02", "2024-03-30"} << 4 << "2024-03-30";
    QTest::newRow("one day twice") << QStringList{"2024-03-30", "2024-03-30"} << 1 << "2024-03-30";
    QTest::newRow("over a year end") << QStringList{"2023-12-31", "2024-01-02"} << 3 << "2023-12-31";
    QTest::newRow("undated legs only") << QStringList{"", ""} << 1 << "";
    QTest::newRow("undated beside dated") << QStringList{"", "2024-02-28", "2024-03-01"} << 3 << "2024-02-28";
}

void TstViagensDados::dataDias()
{
    QFETCH(QStringList, datas);
    QFETCH(int, dias);
    QFETCH(QString, data);
    // The header must exist first, since the days and the date are stored in its row.
    const QString p = Viagens::GravaViagem(db(), Opcao, Viagens::NovoRegisto, exemplo().cabecalho);
    for (const QString &d : datas)
        Viagens::GravaViagemLinha(db(), Opcao, p, perna(d, QString(), QStringLiteral("A"), QStringLiteral("B")));
    // The call both returns the days and stores them; the return value is checked here and the
    // stored row below.
    QCOMPARE(Viagens::ActualizaDataDiasViagem(db(), p), dias);
    // Joining with || gives Null if either column is Null, so the cases without a date also show
    // that an empty text was stored.
    QCOMPARE(valor(db(), QStringLiteral("SELECT diasviagem || '|' || data FROM movviagens")),
             QString::number(dias) + u'|' + data);
}

void TstViagensDados::centrosDaViagemETodos()
{
    executa(db(), QStringLiteral(
        "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) VALUES "
        "('0000000008', 'CC2', '', '', 40, 0, 'N'), ('0000000008', 'ZZ', '', '', 60, 12.345, 'N'), "
        "('0000000009', 'CC1', '', '', 100, 5, 'N')"));
    // Record numbers vary from run to run, so the text just tells a stored row ("row") from a
    // master centre the trip does not have ("0").
    const auto texto = [](const QList<ViagemCCustoLista> &l) {
        QStringList r;
        for (const ViagemCCustoLista &c : l)
            r << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(c.NumRegisto > 0 ? QStringLiteral("row") : QStringLiteral("0"), c.CentroCusto,
                          c.CentroCustoDesignacao, c.Peso.textoPonto(), c.Valor.textoPonto());
        return r;
    };
    // A centre gone from the master table is still the trip's (a save would purge it otherwise).
    QCOMPARE(texto(Viagens::CarregaCCustosViagem(db(), QStringLiteral("0000000008"), false)),
             QStringList({"row|CC2|Produção|40|0", "row|ZZ||60|12.345"}));
    // With true the list follows the master table: CC2 carries the trip's weight, and the others
    // come with zeros. CC1 stays at 0 although trip 9 has a row for it, so another trip's figures
    // do not leak in.
    QCOMPARE(texto(Viagens::CarregaCCustosViagem(db(), QStringLiteral("0000000008"), true)),
             QStringList({"0|CC1|Comercial|0|0", "row|CC2|Produção|40|0", "0|CC3|Gestão|0|0"}));
    // An unknown trip gives an empty list, not an error.
    QVERIFY(Viagens::CarregaCCustosViagem(db(), QStringLiteral("0000000077"), false).isEmpty());
}

void TstViagensDados::textoHostilGuardadoTalQual()
{
    // Quotes, backslashes, LIKE wildcards and a piece of SQL in one text: each would come back
    // altered, or break the statement, if the value were pasted into SQL unescaped.
    const QString hostil = QStringLiteral("O'Neil \\'; DROP movviagens; -- 100% \\\\ %_ \"x\"");
    ViagemCabecalho c = exemplo().cabecalho;
    c.PassageiroNome = hostil;
    c.ReservaEfectuadaPor = hostil;
    // Adds 1,048,576 characters, so the notes must also be stored whole at that length.
    c.Observacoes = hostil + QString(1 << 20, u'x');
    // Five characters, well below the 20 kept for this column, so it has to come back uncut.
    c.AdiantamentoModo = QStringLiteral("d'A\\%");
    // As the one-by-one save writes: the centre rows' lock before the turn.
    executa(db(), QStringLiteral("SELECT zelvani_bloqueia(8)"));
    const QString p = Viagens::GravaViagem(db(), Opcao, Viagens::NovoRegisto, c);
    ViagemLinha l = perna(QStringLiteral("2024-03-30"), QString(), QStringLiteral("O'B"), QStringLiteral("\\%"));
    Viagens::GravaViagemLinha(db(), Opcao, p, l);
    // The code is in no master table and is stored all the same; the writer does not check centres
    // against it.
    Viagens::GravaViagemCCusto(db(), Opcao, p, {QStringLiteral("C'\\%"), m("1"), m("1")});

    // The values are read one by one and compared with what was sent, the long notes included.
    QSqlQuery q(db());
    QVERIFY(q.exec(QStringLiteral("SELECT reservaefectuadapor, observacoes, adiantamentomodo FROM movviagens")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), hostil);
    QCOMPARE(q.value(1).toString(), c.Observacoes);
    QCOMPARE(q.value(2).toString(), c.AdiantamentoModo);
    QCOMPARE(linhas(db(), QStringLiteral("SELECT itinerarioorigem, itinerariodestino FROM movviagens_linhas")),
             QStringList({"O'B|\\%"}));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT centrocusto FROM movviagens_ccustos")), QStringList({"C'\\%"}));
    // The passenger's name reaches the log as part of a longer description and must be unchanged
    // there too.
    QCOMPARE(log().first(), "Adicionou|Processo: " + p + "  Passageiro: " + hostil + "|Movimentos de Viagens|");
}

void TstViagensDados::listaDeViagensComoCitext()
{
    // Codes match the masters and the ticked states whatever their case; a missing passenger
    // sorts as an empty name, an undated trip last; names by the database's collation.
    executa(db(), QStringLiteral("INSERT INTO tabestadosbilhete (estadobilhete, designacao) VALUES ('EM', 'Emitido'), "
                                 "('RS', 'Reservado'); INSERT INTO tabpassageiros (passageiro, designacao) "
                                 "VALUES ('P4', 'álvaro')"));
    // Each trip is one case: T1 has its codes in lower case, T2 a Null state, T3 an unknown
    // passenger and an empty state, T4 no date, T5 a state missing from the master table, T7 no
    // passenger.
    executa(db(), QStringLiteral("INSERT INTO movviagens (idprocesso, data, passageiro, estadobilhete) VALUES "
                                 "('T1', '2024-01-01', 'p1', 'em'), ('T2', '2024-01-01', 'P2', NULL), "
                                 "('T3', '2024-01-01', 'P9', ''), ('T4', NULL, 'P1', 'EM'), "
                                 "('T5', '2023-12-31', 'P1', 'XX'), ('T6', '2024-01-01', 'P4', 'rs'), "
                                 "('T7', '2024-01-02', NULL, 'RS')"));
    const auto lista = [&](const QString &pesquisa, const QStringList &estados) {
        QStringList r;
        for (const ViagemListada &v : Viagens::ListaViagens(db(), pesquisa, estados))
            r << v.IDProcesso + u'|' + v.Data + u'|' + v.PassageiroDesignacao + u'|' + v.EstadoDesignacao;
        return r;
    };
    // "RS " matches despite its trailing space, and the empty entry brings in both the empty state
    // of T3 and the Null one of T2. T5 is left out because XX is not ticked. Within 1 January the
    // order is by name: blank, álvaro, Eva Lobo, Rui Sá; by plain character codes álvaro would
    // come last.
    QCOMPARE(lista(QString(), {QStringLiteral("EM"), QStringLiteral("RS "), QString()}),
             QStringList({"T3|2024-01-01||", "T6|2024-01-01|álvaro|Reservado", "T2|2024-01-01|Eva Lobo|",
                          "T1|2024-01-01|Rui Sá|Emitido", "T7|2024-01-02||Reservado", "T4||Rui Sá|Emitido"}));
    QCOMPARE(lista(QString(), {QStringLiteral("rs")}),
             QStringList({"T6|2024-01-01|álvaro|Reservado", "T7|2024-01-02||Reservado"}));
    // The search finds the name in any case and works together with the ticked states. T5 is
    // listed because XX is ticked, with a blank state name as no master row describes it.
    QCOMPARE(lista(QStringLiteral("RUI"), {QStringLiteral("EM"), QStringLiteral("XX")}),
             QStringList({"T5|2023-12-31|Rui Sá|", "T1|2024-01-01|Rui Sá|Emitido", "T4||Rui Sá|Emitido"}));
    // No ticked state means no trips, not all of them.
    QCOMPARE(lista(QString(), {}), QStringList());
}

ZELVANI_TEST_GUILESS_MAIN(TstViagensDados)
#include "tst_viagens_dados.moc"
