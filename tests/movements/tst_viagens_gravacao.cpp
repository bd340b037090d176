// A whole trip save: what a new and a changed trip leave behind, the activity log, the budget
// amounts after the commit, a failure at any step, and saves from two workstations at once.
#include "apoio_viagens.h"
#include "support/main_teste.h"

#include "app/numeracao_preparada.h"
#include "movements/viagens_escrita.h"
#include "movements/viagens_gravacao.h"
#include "services/bloqueios.h"
#include "support/recording_prompter.h"
#include "support/titular_sessao.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"
#include "util/transaccao_aberta.h"

#include <QSet>
#include <QtTest>
#include <QRegularExpression>

#include <atomic>
#include <memory>

#include <signal.h>

using namespace apoio_viagens;
using Viagens::PassoGravacao;

// Other tests' saves in other databases of the cluster show in pg_locks too.
const QLatin1String destaBase("database = (SELECT oid FROM pg_database WHERE datname = current_database())");

Q_DECLARE_METATYPE(ViagemDados)

class TstViagensGravacao : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void novaViagem();
    void preparacaoSoForaDeTransaccao();
    void gravacoes_data();
    void gravacoes();
    void alteracaoPurgaEMudaMes();
    void igualAGravacaoUmaAUma_data();
    void igualAGravacaoUmaAUma();
    void linhasIguaisNaoSaoReescritas();
    void textoBloqueio_data();
    void textoBloqueio();
    void semLinhaLockerFalha();
    void numeracaoEsgotada_data();
    void numeracaoEsgotada();
    void falhaEmCadaPasso_data();
    void falhaEmCadaPasso();
    void duasLigacoesEmSimultaneo();
    void segundaGravacaoEsperaPeloLocker_data();
    void segundaGravacaoEsperaPeloLocker();
    void gravacoesLadoALado();
    void falhadaNaoDeixaBuraco_data();
    void falhadaNaoDeixaBuraco();
    void escritorPeloLockerEEsperado_data();
    void escritorPeloLockerEEsperado();
    void impasseTentadoDeNovo();
    void filaEntregueAQuemParouNaoFica();
    void reposicaoDosCentrosSemImpasse_data();
    void reposicaoDosCentrosSemImpasse();
    void registoRecusadoNaoImpedeGravacao();
    void cortadaSemQueODriverDiga_data();
    void cortadaSemQueODriverDiga();
    void numeroSeguintePelosIndices();

private:
    QSqlDatabase db() const { return m_bd->connection(); }
    QString grava(const QString &rotulo, const ViagemDados &d, const Viagens::ObservadorGravacao &o = {})
    {
        return Viagens::GravaViagemCompleta(db(), Opcao, QStringLiteral("ana"), rotulo, d, o);
    }
    std::unique_ptr<TestDatabase> m_modelo;
    std::unique_ptr<TestDatabase> m_bd;
};

// The pass and the masters once; every case on a copy of them.
void TstViagensGravacao::initTestCase() { m_modelo = modeloBaseDados(QStringLiteral("viagens_grava_modelo")); }

void TstViagensGravacao::cleanupTestCase() { m_modelo.reset(); }

void TstViagensGravacao::init()
{
    m_bd = baseDadosDoModelo(QStringLiteral("viagens_grava"), *m_modelo);
}

void TstViagensGravacao::cleanup()
{
    m_bd.reset();
}

void TstViagensGravacao::novaViagem()
{
    executa(db(), QStringLiteral("INSERT INTO movdocumentos (idprocesso, subprocesso, gravado) VALUES "
                                 "('Viagem_0000000001', '1', 'N'), ('Viagem_0000000002', '1', 'N')"));
    const QString p = grava(Viagens::NovoRegisto, exemplo());
    QCOMPARE(p, QStringLiteral("0000000001"));
    QVERIFY(!TransaccaoAberta);

    QCOMPARE(valor(db(), QStringLiteral("SELECT descricao FROM locker")),
             QStringLiteral("Gravando Viagem NOVO REGISTO (ana)"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT idprocesso || '|' || data || '|' || diasviagem FROM movviagens")),
             QStringLiteral("0000000001|2024-03-30|4"));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT data, hora, eliminar FROM movviagens_linhas ORDER BY numregisto")),
             QStringList({"2024-04-02|18:00|N", "2024-03-30|08:15|N"}));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT centrocusto, ano, mes, peso, valor, eliminar FROM movviagens_ccustos "
                                         "ORDER BY numregisto")),
             QStringList({"CC1|2024|03|60.0000|180.0000|N", "CC2|2024|03|40.0000|120.0000|N"}));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT opcao, accao, descricao, detalhe, utilizador, machinename "
                                         "FROM loggeral ORDER BY numregisto")),
             QStringList({"Movimentos de Viagens|Adicionou|Processo: 0000000001  Passageiro: Rui Sá||ana|posto1",
                          "Movimentos de Viagens|Adicionou|Processo: 0000000001  Data/Hora: 2024-04-02/18:00  Viagem: LIS/OPO||ana|posto1",
                          "Movimentos de Viagens|Adicionou|Processo: 0000000001  Data/Hora: 2024-03-30/08:15  Viagem: OPO/LIS||ana|posto1",
                          "Movimentos de Viagens|Adicionou|Processo: 0000000001  Centro Custo: CC1||ana|posto1",
                          "Movimentos de Viagens|Adicionou|Processo: 0000000001  Centro Custo: CC2||ana|posto1"}));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT idprocesso, gravado FROM movdocumentos ORDER BY idprocesso")),
             QStringList({"Viagem_0000000001|S", "Viagem_0000000002|N"}));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT centrocusto, mes, executado FROM movcentrocustosorc "
                                         "ORDER BY centrocusto, mes")),
             QStringList({"CC1|03|180.0000", "CC1|04|0.0000", "CC2|03|120.0000", "CC2|04|0.0000"}));

    // Saved again unchanged: the same rows, every one logged "Alterou".
    ViagemDados d = exemplo();
    const QStringList numeros = linhas(db(), QStringLiteral("SELECT numregisto FROM movviagens_linhas ORDER BY numregisto"));
    d.linhas[0].NumRegisto = numeros[0].toInt();
    d.linhas[1].NumRegisto = numeros[1].toInt();
    QCOMPARE(grava(p, d), p);
    QCOMPARE(valor(db(), QStringLiteral("SELECT descricao FROM locker")),
             QStringLiteral("Gravando Viagem 0000000001 (ana)"));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT numregisto FROM movviagens_linhas ORDER BY numregisto")), numeros);
    QCOMPARE(linhas(db(), QStringLiteral("SELECT accao, count(*) FROM loggeral GROUP BY accao ORDER BY accao")),
             QStringList({"Adicionou|5", "Alterou|5"}));
    QCOMPARE(valor(db(), QStringLiteral("SELECT sum(executado) FROM movcentrocustosorc")), QStringLiteral("300.0000"));
}

// What readies a session's first new trip writes nothing, keeps no lock and waits for none:
// inside a transaction of the caller's it does not run at all (its table locks would outlive it,
// out of the writers' order).
void TstViagensGravacao::preparacaoSoForaDeTransaccao()
{
    const QString locksDasTabelas = QStringLiteral(
        "SELECT count(*) FROM pg_locks WHERE pid = pg_backend_pid() AND relation IN "
        "('movviagens'::regclass, 'movviagens_ccustos'::regclass, 'movdocumentos'::regclass, 'loggeral'::regclass)");
    executa(db(), QStringLiteral("BEGIN"));
    NumeracaoPreparada::prepara(db());
    QCOMPARE(valor(db(), locksDasTabelas), QStringLiteral("0"));
    executa(db(), QStringLiteral("ROLLBACK"));

    // A table a colleague holds (a restore) is not waited for, and nothing is left open: the
    // save's own bounded wait tells it.
    {
        apoio::TitularSessao restauro(m_bd->name(), QString(), QString(), QString(),
                                      QStringLiteral("LOCK TABLE loggeral IN EXCLUSIVE MODE"));
        QVERIFY2(restauro.erro().isEmpty(), qPrintable(restauro.erro()));
        NumeracaoPreparada::prepara(db());
        executa(db(), QStringLiteral("BEGIN"));
        QCOMPARE(valor(db(), locksDasTabelas), QStringLiteral("0"));
        executa(db(), QStringLiteral("ROLLBACK"));
    }

    // It goes the whole way (a header, its centre row moved with it to a number, a leg, a log
    // line), and undoes it: a run that stopped early would leave the save's statements to be
    // planned in the turn.
    // (The counts not yet sent to the server's statistics stay in the view: what it adds counts.)
    const QString escritas = QStringLiteral(
        "SELECT string_agg(t.n || ':' || coalesce(s.n_tup_ins, 0) || '/' || coalesce(s.n_tup_upd, 0), ' ' ORDER BY t.n) "
        "FROM unnest(ARRAY['loggeral', 'movviagens', 'movviagens_ccustos', 'movviagens_linhas']) AS t(n) "
        "LEFT JOIN pg_stat_xact_user_tables s ON s.relname = t.n");
    const auto contagens = [](const QString &texto) {
        QList<int> n;
        for (const QString &parte : texto.split(QRegularExpression(QStringLiteral("[^0-9]+")), Qt::SkipEmptyParts))
            n << parte.toInt();
        return n;
    };
    executa(db(), QStringLiteral("BEGIN"));
    const QList<int> antes = contagens(valor(db(), escritas));
    executa(db(), QStringLiteral("SELECT zelvani_prepara_numeracao()"));
    const QList<int> depois = contagens(valor(db(), escritas));
    executa(db(), QStringLiteral("ROLLBACK"));
    QCOMPARE(antes.size(), 8);
    QCOMPARE(depois.size(), 8);
    QList<int> feitas;
    for (int i = 0; i < 8; ++i)
        feitas << depois[i] - antes[i];
    // Inserted/updated: the log line, the header, the centre row, the leg.
    QCOMPARE(feitas, QList<int>({1, 0, 1, 1, 1, 1, 1, 0}));

    NumeracaoPreparada::prepara(db());
    executa(db(), QStringLiteral("BEGIN"));
    QCOMPARE(valor(db(), locksDasTabelas), QStringLiteral("0"));
    executa(db(), QStringLiteral("ROLLBACK"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT (SELECT count(*) FROM movviagens) + (SELECT count(*) FROM "
                                        "movviagens_ccustos) + (SELECT count(*) FROM movviagens_linhas) + "
                                        "(SELECT count(*) FROM loggeral)")),
             QStringLiteral("0"));
    // A save after it is whole.
    QCOMPARE(grava(Viagens::NovoRegisto, exemplo()), QStringLiteral("0000000001"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movviagens_linhas WHERE idprocesso = '0000000001'")),
             QStringLiteral("2"));
}

void TstViagensGravacao::gravacoes_data()
{
    QTest::addColumn<ViagemDados>("dados");
    QTest::addColumn<QString>("cabecalho");
    QTest::addColumn<QStringList>("centros");
    QTest::addColumn<int>("registos");

    ViagemDados vazia = exemplo();
    vazia.linhas.clear();
    vazia.centros.clear();
    QTest::newRow("neither legs nor centres") << vazia << "|0|300.0000|" << QStringList{} << 1;

    ViagemDados umaPerna = exemplo();
    umaPerna.linhas.removeFirst();
    QTest::newRow("one leg") << umaPerna << "2024-03-30|1|300.0000|" << QStringList{"CC1|2024|03", "CC2|2024|03"} << 4;

    ViagemDados semDatas = exemplo();
    for (ViagemLinha &l : semDatas.linhas)
        l.Data.clear();
    QTest::newRow("legs without dates") << semDatas << "|1|300.0000|" << QStringList{"CC1||", "CC2||"} << 5;

    ViagemDados modo = exemplo();
    modo.cabecalho.AdiantamentoModo = QStringLiteral("1234567890123456789012345");
    modo.cabecalho.Custo_Aviao = Moeda();
    QTest::newRow("advance mode cut to 20") << modo << "2024-03-30|4|0.0000|12345678901234567890"
                                            << QStringList{"CC1|2024|03", "CC2|2024|03"} << 5;

    ViagemDados mesmoCentro = exemplo();
    mesmoCentro.centros << ViagemCCusto{QStringLiteral("CC1"), m("10"), m("1")};
    QTest::newRow("one centre twice: the last values") << mesmoCentro << "2024-03-30|4|300.0000|"
                                                       << QStringList{"CC1|2024|03", "CC2|2024|03"} << 6;
}

void TstViagensGravacao::gravacoes()
{
    QFETCH(ViagemDados, dados);
    QFETCH(QString, cabecalho);
    QFETCH(QStringList, centros);
    QFETCH(int, registos);
    QCOMPARE(grava(Viagens::NovoRegisto, dados), QStringLiteral("0000000001"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT concat_ws('|', data, diasviagem, custo_aviao, adiantamentomodo) "
                                        "FROM movviagens")),
             cabecalho);
    QCOMPARE(linhas(db(), QStringLiteral("SELECT centrocusto, ano, mes FROM movviagens_ccustos ORDER BY numregisto")),
             centros);
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM loggeral")), QString::number(registos));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movviagens_linhas")), QString::number(dados.linhas.size()));
    // Every budget row carries the sum of its centre rows.
    QCOMPARE(valor(db(), QStringLiteral(
                 "SELECT count(*) FROM movcentrocustosorc o WHERE o.executado <> COALESCE((SELECT sum(valor) "
                 "FROM movviagens_ccustos c WHERE c.centrocusto = o.centrocusto AND c.ano = o.ano "
                 "AND c.mes = o.mes), 0)")),
             QStringLiteral("0"));
}

void TstViagensGravacao::alteracaoPurgaEMudaMes()
{
    const QString p = grava(Viagens::NovoRegisto, exemplo());
    const QStringList numeros = linhas(db(), QStringLiteral("SELECT numregisto FROM movviagens_linhas ORDER BY numregisto"));
    executa(db(), QStringLiteral("DELETE FROM loggeral"));

    // The 30 March leg removed on screen: the trip now starts in April, and so do its costs.
    ViagemDados d = exemplo();
    d.linhas = {d.linhas[0]};
    d.linhas[0].NumRegisto = numeros[0].toInt();
    d.centros = {{QStringLiteral("CC2"), m("100"), m("300")}};
    QCOMPARE(grava(p, d), p);

    QCOMPARE(valor(db(), QStringLiteral("SELECT data || '|' || diasviagem FROM movviagens")), QStringLiteral("2024-04-02|1"));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT numregisto FROM movviagens_linhas")), QStringList({numeros[0]}));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT centrocusto, ano, mes, valor FROM movviagens_ccustos")),
             QStringList({"CC2|2024|04|300.0000"}));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT accao, descricao FROM loggeral ORDER BY numregisto")),
             QStringList({"Alterou|Processo: 0000000001  Passageiro: Rui Sá",
                          "Alterou|Processo: 0000000001  Data/Hora: 2024-04-02/18:00  Viagem: LIS/OPO",
                          "Eliminou|Processo: 0000000001  Data/Hora: 2024-03-30/08:15  Viagem: OPO/LIS",
                          "Alterou|Processo: 0000000001  Centro Custo: CC2",
                          "Eliminou|Processo: 0000000001  Centro Custo: CC1"}));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT centrocusto, mes, executado FROM movcentrocustosorc "
                                         "ORDER BY centrocusto, mes")),
             QStringList({"CC1|03|0.0000", "CC1|04|0.0000", "CC2|03|0.0000", "CC2|04|300.0000"}));
}

namespace {

// The save as the store's writers do it one row at a time: the reference for what a whole save
// must leave behind.
QString gravaUmaAUma(const QSqlDatabase &db, const QString &rotulo, const ViagemDados &d)
{
    // The locks in the program's order: the trip tables, the centre rows' lock, then the turn and
    // the Locker row.
    executa(db, QStringLiteral("LOCK TABLE movviagens, movviagens_linhas IN ROW EXCLUSIVE MODE"));
    executa(db, QStringLiteral("SELECT zelvani_bloqueia(8)"));
    executa(db, QStringLiteral("SELECT zelvani_prende_numeracao('Gravando Viagem %1 (ana)')").arg(rotulo));
    const QString p = Viagens::GravaViagem(db, Opcao, rotulo, d.cabecalho);
    executa(db, QStringLiteral("UPDATE movviagens_linhas SET eliminar = 'S' WHERE idprocesso = '%1'").arg(p));
    for (const ViagemLinha &l : d.linhas)
        Viagens::GravaViagemLinha(db, Opcao, p, l);
    Viagens::EliminaRegistosMarcados(db, Opcao, p);
    executa(db, QStringLiteral("UPDATE movviagens_ccustos SET eliminar = 'S' WHERE idprocesso = '%1'").arg(p));
    for (const ViagemCCusto &c : d.centros)
        Viagens::GravaViagemCCusto(db, Opcao, p, c);
    Viagens::EliminaRegistosMarcados(db, Opcao, p);
    executa(db, QStringLiteral("UPDATE movdocumentos SET gravado = 'S' WHERE idprocesso = 'Viagem_%1' AND gravado = 'N'").arg(p));
    Viagens::ActualizaDataDiasViagem(db, p);
    return p;
}

// What a save leaves, rows in NumRegisto order; rows made by it shown as "new", since a rolled
// back save has used up their numbers.
QStringList resultado(const QSqlDatabase &db, const QStringList &maximos)
{
    // The budgets move as the transaction commits: read inside one, they are moved first.
    QSqlQuery(db).exec(QStringLiteral("SET CONSTRAINTS ALL IMMEDIATE"));
    QStringList r;
    const char *consultas[] = {
        "SELECT CASE WHEN numregisto <= %1 THEN numregisto::text ELSE 'new' END, idprocesso, data, passageiro, "
        "diasviagem, custo_aviao FROM movviagens ORDER BY numregisto",
        "SELECT CASE WHEN numregisto <= %1 THEN numregisto::text ELSE 'new' END, idprocesso, data, hora, "
        "itinerarioorigem, itinerariodestino, listaespera, hotel, hotelentrada, hotelsaida, eliminar "
        "FROM movviagens_linhas ORDER BY numregisto",
        "SELECT CASE WHEN numregisto <= %1 THEN numregisto::text ELSE 'new' END, idprocesso, centrocusto, ano, mes, "
        "peso, valor, eliminar FROM movviagens_ccustos ORDER BY numregisto",
        "SELECT %1 * 0, accao, descricao, detalhe FROM loggeral ORDER BY numregisto",
        "SELECT %1 * 0, centrocusto, ano, mes, executado FROM movcentrocustosorc ORDER BY centrocusto, ano, mes",
        "SELECT %1 * 0, descricao FROM locker"};
    for (int i = 0; i < 6; ++i)
        r += linhas(db, QString::fromLatin1(consultas[i]).arg(maximos.value(i, QStringLiteral("0"))));
    return r;
}

} // namespace

void TstViagensGravacao::igualAGravacaoUmaAUma_data()
{
    QTest::addColumn<bool>("novo");
    QTest::addColumn<ViagemDados>("dados");
    QTest::addColumn<QString>("antes"); // SQL run on the fixture first

    // Legs 1 and 2 belong to trip 1, leg 3 to trip 2 (see the fixture below).
    const auto comNumeros = [](ViagemDados d, std::initializer_list<qint32> n) {
        auto it = n.begin();
        for (ViagemLinha &l : d.linhas)
            l.NumRegisto = it != n.end() ? *it++ : 0;
        return d;
    };
    const ViagemDados guardada = comNumeros(exemplo(), {1, 2});
    QTest::newRow("unchanged") << false << guardada << QString();

    ViagemDados mudada = guardada;
    mudada.linhas[0].Hora = QStringLiteral("19:00");
    mudada.linhas[1] = perna(QStringLiteral("2024-04-05"), QStringLiteral("09:00"), QStringLiteral("OPO"), QStringLiteral("FAO"));
    mudada.centros = {{QStringLiteral("CC2"), m("50"), m("150")}, {QStringLiteral("CC3"), m("50"), m("150")}};
    mudada.cabecalho.Passageiro = QStringLiteral("P2");
    QTest::newRow("a leg changed, one removed, one added") << false << mudada << QString();

    // Each number twice: changed then as stored, and as stored then changed; the last values win.
    ViagemDados duasVezes = guardada;
    ViagemLinha primeiraMudada = guardada.linhas[0], segundaMudada = guardada.linhas[1];
    primeiraMudada.Hora = QStringLiteral("23:59");
    segundaMudada.Hora = QStringLiteral("00:01");
    duasVezes.linhas = {primeiraMudada, guardada.linhas[1], guardada.linhas[0], segundaMudada};
    QTest::newRow("one number twice") << false << duasVezes << QString();

    ViagemDados alheia = comNumeros(exemplo(), {3, 999});
    alheia.linhas << perna(QStringLiteral("2024-03-01"), QString(), QStringLiteral("X"), QStringLiteral("Y"), 999);
    QTest::newRow("a leg of another trip, a number no row has, twice") << false << alheia << QString();

    QTest::newRow("a leg marked, stale") << false << guardada
                                         << QStringLiteral("UPDATE movviagens_linhas SET eliminar = 'S' WHERE numregisto = 2");
    QTest::newRow("Null values stored") << false << guardada
                                        << QStringLiteral("UPDATE movviagens_linhas SET hotel = NULL, listaespera = NULL; "
                                                          "UPDATE movviagens_ccustos SET ano = NULL, peso = NULL");

    ViagemDados casos = guardada;
    casos.centros = {{QStringLiteral("cc1"), m("10"), m("1")},    {QStringLiteral("CC3 "), m("20"), m("2")},
                     {QStringLiteral("cc3"), m("30"), m("3")},    {QStringLiteral("CC2"), m("40"), m("4")},
                     {QStringLiteral("CC3 "), m("50"), m("5")}};
    QTest::newRow("centre codes in other case, with blanks, twice") << false << casos << QString();
    QTest::newRow("a centre twice in the stored rows") << false << guardada
        << QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
                          "VALUES ('0000000001', 'cc1', '2024', '03', 1, 1, 'N'), ('0000000001', NULL, '2024', '03', 1, 1, 'N')");

    ViagemDados acentos = guardada;
    acentos.centros = {{QStringLiteral("CÇ1"), m("10"), m("1")}, {QStringLiteral("cç1"), m("20"), m("2")},
                       {QStringLiteral("CC2"), m("40"), m("4")}};
    QTest::newRow("centre codes beyond ASCII") << false << acentos << QString();

    ViagemDados datas = guardada;
    datas.linhas[0].Data.clear();
    datas.linhas << perna(QStringLiteral("2024-13-45"), QString(), QStringLiteral("A"), QStringLiteral("B"));
    QTest::newRow("undated and unreadable dates") << false << datas << QString();

    QTest::newRow("deleted meanwhile") << false << guardada << QStringLiteral("DELETE FROM movviagens");
    QTest::newRow("new, with a centre twice") << true << comNumeros(casos, {}) << QString();
    // A new trip as the screen makes it goes in whole; rows left under the next number (by some
    // other writer, without their header) are passed over: it takes the number after them.
    QTest::newRow("new, a document waiting")
        << true << comNumeros(exemplo(), {})
        << QStringLiteral("INSERT INTO movdocumentos (idprocesso, subprocesso, gravado) VALUES ('Viagem_0000000003', '1', 'N')");
    QTest::newRow("new, a leg stored under its number")
        << true << comNumeros(exemplo(), {})
        << QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data, hora, eliminar) "
                          "VALUES ('0000000003', '2023-01-01', '07:00', 'N')");
    QTest::newRow("new, a centre row stored under its number")
        << true << comNumeros(exemplo(), {})
        << QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
                          "VALUES ('0000000003', 'CC2', '2023', '01', 5, 5, 'N'), ('0000000003', 'CC9', '2023', '01', 5, 5, 'N')");
}

void TstViagensGravacao::igualAGravacaoUmaAUma()
{
    QFETCH(bool, novo);
    QFETCH(ViagemDados, dados);
    QFETCH(QString, antes);
    // Trip 1 (legs 1 and 2, CC1 and CC2) and trip 2 (leg 3, CC1), and a document to take in.
    QCOMPARE(grava(Viagens::NovoRegisto, exemplo()), QStringLiteral("0000000001"));
    ViagemDados outra = exemplo();
    outra.linhas = {perna(QStringLiteral("2024-04-20"), QStringLiteral("10:00"), QStringLiteral("FAO"), QStringLiteral("LIS"))};
    outra.centros = {{QStringLiteral("CC1"), m("100"), m("7")}};
    QCOMPARE(grava(Viagens::NovoRegisto, outra), QStringLiteral("0000000002"));
    executa(db(), QStringLiteral("INSERT INTO movdocumentos (idprocesso, subprocesso, gravado) VALUES "
                                 "('Viagem_0000000001', '1', 'N')"));
    for (const QString &sql : antes.split(QStringLiteral("; "), Qt::SkipEmptyParts))
        executa(db(), sql);
    executa(db(), QStringLiteral("DELETE FROM loggeral"));
    QStringList maximos;
    for (const char *t : {"movviagens", "movviagens_linhas", "movviagens_ccustos"})
        maximos << valor(db(), QStringLiteral("SELECT COALESCE(max(numregisto), 0) FROM %1").arg(QLatin1String(t)));
    const QString rotulo = novo ? Viagens::NovoRegisto : QStringLiteral("0000000001");

    QStringList esperado;
    {
        Transaccao t(db());
        gravaUmaAUma(db(), rotulo, dados);
        esperado = resultado(db(), maximos);
    }
    const bool passada = valor(db(), QStringLiteral("SELECT EXISTS (SELECT 1 FROM movviagens_linhas WHERE idprocesso = "
                                                    "'0000000003') OR EXISTS (SELECT 1 FROM movviagens_ccustos "
                                                    "WHERE idprocesso = '0000000003')"))
                         == u"true";
    QCOMPARE(grava(rotulo, dados), !novo ? QStringLiteral("0000000001")
                                         : passada ? QStringLiteral("0000000004") : QStringLiteral("0000000003"));
    QCOMPARE(resultado(db(), maximos), esperado);
}

void TstViagensGravacao::linhasIguaisNaoSaoReescritas()
{
    // Saved again as stored: no new row version of a leg, a centre row or a budget row (dead
    // versions would pile up under the budget sums), and still "Alterou" for every row.
    const QString p = grava(Viagens::NovoRegisto, exemplo());
    ViagemDados d = exemplo();
    const QStringList numeros = linhas(db(), QStringLiteral("SELECT numregisto FROM movviagens_linhas ORDER BY numregisto"));
    d.linhas[0].NumRegisto = numeros[0].toInt();
    d.linhas[1].NumRegisto = numeros[1].toInt();
    const QString versoes = QStringLiteral("SELECT xmin::text FROM movviagens_linhas UNION ALL SELECT xmin::text "
                                           "FROM movviagens_ccustos UNION ALL SELECT xmin::text FROM movcentrocustosorc");
    const QStringList antes = linhas(db(), versoes);
    executa(db(), QStringLiteral("DELETE FROM loggeral"));
    QCOMPARE(grava(p, d), p);
    QCOMPARE(linhas(db(), versoes), antes);
    QCOMPARE(linhas(db(), QStringLiteral("SELECT accao, count(*) FROM loggeral GROUP BY accao")), QStringList({"Alterou|5"}));
}

void TstViagensGravacao::textoBloqueio_data()
{
    QTest::addColumn<QString>("rotulo");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("texto");
    QTest::newRow("new") << "NOVO REGISTO" << "ana" << "Gravando Viagem NOVO REGISTO (ana)";
    QTest::newRow("stored") << "0000000012" << "o'brien" << "Gravando Viagem 0000000012 (o'brien)";
    const QString longo(120, u'z');
    QTest::newRow("cut at 100") << "0000000012" << longo << QString("Gravando Viagem 0000000012 (" + longo).left(100);
}

void TstViagensGravacao::textoBloqueio()
{
    QFETCH(QString, rotulo);
    QFETCH(QString, login);
    QFETCH(QString, texto);
    QCOMPARE(Viagens::TextoBloqueio(rotulo, login), texto);
}

void TstViagensGravacao::semLinhaLockerFalha()
{
    // Without its one row the lock serialises nothing: the save must not go on.
    executa(db(), QStringLiteral("DELETE FROM locker"));
    QVERIFY_THROWS_EXCEPTION(RuntimeError, grava(Viagens::NovoRegisto, exemplo()));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movviagens")), QStringLiteral("0"));
    QVERIFY(!TransaccaoAberta);
}

void TstViagensGravacao::numeracaoEsgotada_data()
{
    QTest::addColumn<ViagemDados>("dados");
    QTest::newRow("written whole") << exemplo();
    ViagemDados umaAUma = exemplo();
    umaAUma.centros = {{QStringLiteral("CÇ1"), m("100"), m("300")}};
    QTest::newRow("written one by one") << umaAUma;
}

void TstViagensGravacao::numeracaoEsgotada()
{
    // The eleventh digit is never cut: the save is refused in Portuguese and writes nothing.
    QFETCH(ViagemDados, dados);
    executa(db(), QStringLiteral("INSERT INTO movviagens (idprocesso) VALUES ('9999999999')"));
    const QStringList antes = estado(db());
    try {
        grava(Viagens::NovoRegisto, dados);
        QFAIL("a number past 10 digits was given");
    } catch (const RuntimeError &e) {
        QCOMPARE(e.number(), ErroNumero::Overflow);
        QVERIFY2(e.info().description.startsWith(
                     QStringLiteral("O número de processo seguinte (10000000000) excede 10 dígitos: a viagem 9999999999 ")),
                 qPrintable(e.info().description));
    }
    QCOMPARE(estado(db()), antes);
    QVERIFY(!TransaccaoAberta);
}

void TstViagensGravacao::falhaEmCadaPasso_data()
{
    QTest::addColumn<int>("passo");
    QTest::addColumn<int>("ocorrencia");
    QTest::addColumn<bool>("novo");
    const std::pair<const char *, PassoGravacao> passos[] = {
        {"Locker", PassoGravacao::Bloqueio},         {"header", PassoGravacao::Cabecalho},
        {"leg marks", PassoGravacao::MarcaLinhas},   {"leg", PassoGravacao::Linha},
        {"first purge", PassoGravacao::PurgaLinhas}, {"centre marks", PassoGravacao::MarcaCentros},
        {"centre", PassoGravacao::Centro},           {"second purge", PassoGravacao::PurgaCentros},
        {"documents", PassoGravacao::Documentos},    {"date and days", PassoGravacao::DataDias}};
    for (const bool novo : {true, false})
        for (const auto &[nome, passo] : passos)
            for (int ocorrencia : {1, 2}) {
                if (ocorrencia == 2 && passo != PassoGravacao::Linha && passo != PassoGravacao::Centro)
                    continue;
                QTest::addRow("%s %s #%d", novo ? "new" : "changed", nome, ocorrencia)
                    << int(passo) << ocorrencia << novo;
            }
}

void TstViagensGravacao::falhaEmCadaPasso()
{
    QFETCH(int, passo);
    QFETCH(int, ocorrencia);
    QFETCH(bool, novo);
    // A stored trip with a document to take in, changed on screen: one leg and one centre gone,
    // one leg and one centre added, its month moved.
    const QString p = grava(Viagens::NovoRegisto, exemplo());
    executa(db(), QStringLiteral("INSERT INTO movdocumentos (idprocesso, subprocesso, gravado) VALUES "
                                 "('Viagem_0000000001', '1', 'N'), ('Viagem_0000000002', '1', 'N')"));
    ViagemDados d = exemplo();
    QString rotulo = Viagens::NovoRegisto;
    if (!novo) {
        rotulo = p;
        d.linhas = {d.linhas[0], perna(QStringLiteral("2024-04-05"), QStringLiteral("09:00"), QStringLiteral("OPO"),
                                       QStringLiteral("FAO"))};
        d.linhas[0].NumRegisto = valor(db(), QStringLiteral("SELECT min(numregisto) FROM movviagens_linhas")).toInt();
        d.centros = {{QStringLiteral("CC2"), m("50"), m("150")}, {QStringLiteral("CC3"), m("50"), m("150")}};
    }
    const QStringList antes = estado(db());

    int vistas = 0;
    const auto observador = [&](PassoGravacao visto, const QString &) {
        if (int(visto) == passo && ++vistas == ocorrencia)
            throw RuntimeError(-1, QStringLiteral("falha injectada"));
    };
    try {
        grava(rotulo, d, observador);
        QFAIL("the injected failure did not end the save");
    } catch (const RuntimeError &e) {
        QCOMPARE(e.info().description, QStringLiteral("falha injectada"));
    }
    QVERIFY(!TransaccaoAberta);
    QCOMPARE(estado(db()), antes);

    // The connection is usable and the same save then goes through.
    QCOMPARE(grava(rotulo, d), novo ? QStringLiteral("0000000002") : p);
}

void TstViagensGravacao::duasLigacoesEmSimultaneo()
{
    constexpr int PorPosto = 100;
    const QString nomeBd = m_bd->name();
    std::atomic<int> falhas{0};
    QStringList numeros[2];
    QThread *fios[2];
    for (int w = 0; w < 2; ++w) {
        fios[w] = noutroFio(nomeBd, QStringLiteral("posto%1").arg(w), [&, w](QSqlDatabase &ligacao) {
            ViagemDados d = exemplo();
            d.centros[0].Valor = m("1.25");
            d.centros[1].Valor = m("0.75");
            for (int i = 0; i < PorPosto; ++i) {
                try {
                    numeros[w] << Viagens::GravaViagemCompleta(ligacao, Opcao, QStringLiteral("posto%1").arg(w),
                                                               Viagens::NovoRegisto, d);
                } catch (const RuntimeError &e) {
                    qWarning("%s", qPrintable(e.info().description));
                    ++falhas;
                }
            }
        });
        fios[w]->start();
    }
    for (QThread *f : fios) {
        QVERIFY(f->wait(300000));
        delete f;
    }
    QCOMPARE(falhas.load(), 0);
    const QStringList todos = numeros[0] + numeros[1];
    QCOMPARE(todos.size(), 2 * PorPosto);
    QCOMPARE(QSet<QString>(todos.begin(), todos.end()).size(), 2 * PorPosto);
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(DISTINCT idprocesso) || '|' || max(idprocesso) FROM movviagens")),
             QStringLiteral("200|0000000200"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movviagens_linhas")), QStringLiteral("400"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movviagens_ccustos")), QStringLiteral("400"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM loggeral")), QStringLiteral("1000"));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT centrocusto, executado FROM movcentrocustosorc WHERE mes = '03' "
                                         "ORDER BY centrocusto")),
             QStringList({"CC1|250.0000", "CC2|150.0000"}));
}

void TstViagensGravacao::segundaGravacaoEsperaPeloLocker_data()
{
    QTest::addColumn<bool>("expira");
    QTest::newRow("waits, then saves") << false;
    QTest::newRow("wait outlasts the statement time-out") << true;
}

void TstViagensGravacao::segundaGravacaoEsperaPeloLocker()
{
    // Workstation 1 holds its transaction open right after taking the Locker row; workstation 2's
    // whole save waits there, then reads the number after workstation 1's commit, or gives up
    // at its time-out having written nothing.
    QFETCH(bool, expira);
    const QString nomeBd = m_bd->name();
    std::atomic<int> fase{0}; // 1: W1 holds Locker; 2: W1 may go on
    std::atomic<qint64> pid2{0};
    QString p1, p2, erro1;
    ErrorInfo erro2;
    QThread *w1 = noutroFio(nomeBd, QStringLiteral("w1"), [&](QSqlDatabase &l) {
        try {
            p1 = Viagens::GravaViagemCompleta(l, Opcao, QStringLiteral("w1"), Viagens::NovoRegisto, exemplo(),
                                              [&](PassoGravacao passo, const QString &) {
                                                  if (passo != PassoGravacao::Bloqueio)
                                                      return;
                                                  paraAte(fase);
                                              });
        } catch (const RuntimeError &e) {
            erro1 = e.info().description;
        }
    });
    QThread *w2 = noutroFio(nomeBd, QStringLiteral("w2"), [&](QSqlDatabase &l) {
        QSqlQuery q(l);
        if (expira)
            q.exec(QStringLiteral("SET statement_timeout = '1s'"));
        while (fase.load() != 1)
            QThread::msleep(5);
        if (q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next())
            pid2 = q.value(0).toLongLong();
        q.finish();
        try {
            p2 = Viagens::GravaViagemCompleta(l, Opcao, QStringLiteral("w2"), Viagens::NovoRegisto, exemplo());
        } catch (const RuntimeError &e) {
            erro2 = e.info();
        }
    });
    w1->start();
    w2->start();
    QTRY_VERIFY_WITH_TIMEOUT(fase.load() == 1 && pid2.load() != 0, 20000);
    if (expira) {
        QVERIFY(w2->wait(60000));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(valor(db(), QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = %1")
                                                  .arg(pid2.load())),
                                  QStringLiteral("1"), 20000);
    }
    fase = 2;
    QVERIFY(w1->wait(60000));
    QVERIFY(w2->wait(60000));
    delete w1;
    delete w2;
    QCOMPARE(erro1, QString());
    QCOMPARE(p1, QStringLiteral("0000000001"));
    if (expira) {
        // The lock wait gives up before the statement time-out would cut it.
        QCOMPARE(erro2.number, ErroNumero::BloqueioIndisponivel);
        QCOMPARE(p2, QString());
        QCOMPARE(valor(db(), QStringLiteral("SELECT descricao FROM locker")), QStringLiteral("Gravando Viagem NOVO REGISTO (w1)"));
        QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movviagens")), QStringLiteral("1"));
        QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM loggeral")), QStringLiteral("5"));
        return;
    }
    QCOMPARE(erro2.number, 0);
    QCOMPARE(p2, QStringLiteral("0000000002"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT descricao FROM locker")), QStringLiteral("Gravando Viagem NOVO REGISTO (w2)"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movviagens_linhas")), QStringLiteral("4"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM loggeral")), QStringLiteral("10"));
}

void TstViagensGravacao::gravacoesLadoALado()
{
    // Eight workstations save new trips at once, each in the same two budget months: every trip
    // its own number, one after the other without a gap, no save failed (no two waited for each
    // other in a circle), and every budget row the sum of its trips.
    constexpr int Postos = 8, PorPosto = 6;
    std::atomic<int> falhas{0};
    QList<QThread *> fios;
    for (int i = 0; i < Postos; ++i)
        fios << noutroFio(m_bd->name(), QStringLiteral("posto%1").arg(i), [&falhas, i](QSqlDatabase &l) {
            for (int k = 0; k < PorPosto; ++k) {
                ViagemDados d = exemplo();
                d.centros = {{QStringLiteral("CC1"), m("50"), Moeda::deInteiro(i * 10 + k + 1)},
                             {QStringLiteral("CC2"), m("50"), Moeda::deInteiro(k + 1)}};
                if (k % 2)
                    std::swap(d.centros[0], d.centros[1]);
                try {
                    Viagens::GravaViagemCompleta(l, Opcao, QStringLiteral("p%1").arg(i), Viagens::NovoRegisto, d);
                } catch (const RuntimeError &e) {
                    ++falhas;
                    qWarning("%s", qPrintable(e.info().description));
                }
            }
        });
    for (QThread *f : fios)
        f->start();
    for (QThread *f : fios) {
        QVERIFY(f->wait(60000));
        delete f;
    }
    QCOMPARE(falhas.load(), 0);
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) || '|' || count(DISTINCT idprocesso) || '|' || min(idprocesso) "
                                        "|| '|' || max(idprocesso) FROM movviagens")),
             QStringLiteral("48|48|0000000001|0000000048"));
    QCOMPARE(valor(db(), QStringLiteral(
                 "SELECT count(*) FROM movcentrocustosorc o WHERE o.executado <> COALESCE((SELECT sum(valor) "
                 "FROM movviagens_ccustos c WHERE c.centrocusto = o.centrocusto AND c.ano = o.ano "
                 "AND c.mes = o.mes), 0)")),
             QStringLiteral("0"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT sum(executado) FROM movcentrocustosorc")),
             valor(db(), QStringLiteral("SELECT sum(valor) FROM movviagens_ccustos")));
}

void TstViagensGravacao::falhadaNaoDeixaBuraco_data()
{
    // Where the first save fails: before its turn (its rows written, no number yet), or with its
    // number taken and the Locker row held, the second save waiting there.
    QTest::addColumn<int>("passo");
    QTest::newRow("rows written") << int(PassoGravacao::Documentos);
    QTest::newRow("number taken") << int(PassoGravacao::Bloqueio);
}

void TstViagensGravacao::falhadaNaoDeixaBuraco()
{
    // Two new trips saved side by side, the first failing: the second takes the first number
    // whichever ends first, and the next save goes on right after it.
    QFETCH(int, passo);
    std::atomic<int> fase{0}; // 1: W1 is at its step; 2: W1 may go on (and fail)
    QString p1, erro1, p2;
    QThread *w1 = noutroFio(m_bd->name(), QStringLiteral("w1"), [&](QSqlDatabase &l) {
        try {
            p1 = Viagens::GravaViagemCompleta(l, Opcao, QStringLiteral("w1"), Viagens::NovoRegisto, exemplo(),
                                              [&](PassoGravacao visto, const QString &) {
                                                  if (int(visto) != passo)
                                                      return;
                                                  paraAte(fase);
                                                  throw RuntimeError(ErroNumero::ErroNoComando, QStringLiteral("parada"));
                                              });
        } catch (const RuntimeError &e) {
            erro1 = e.info().description;
        }
    });
    std::atomic<bool> w2Feita{false};
    QThread *w2 = noutroFio(m_bd->name(), QStringLiteral("w2"), [&](QSqlDatabase &l) {
        while (fase.load() != 1)
            QThread::msleep(5);
        p2 = Viagens::GravaViagemCompleta(l, Opcao, QStringLiteral("w2"), Viagens::NovoRegisto, exemplo());
        w2Feita = true;
    });
    w1->start();
    w2->start();
    QTRY_VERIFY_WITH_TIMEOUT(fase.load() == 1, 20000);
    if (passo == int(PassoGravacao::Documentos))
        QTRY_VERIFY_WITH_TIMEOUT(w2Feita.load(), 20000);
    else
        QTest::qWait(300); // W2 waits at the Locker row meanwhile
    fase = 2;
    QVERIFY(w1->wait(60000));
    QVERIFY(w2->wait(60000));
    delete w1;
    delete w2;
    QCOMPARE(erro1, QStringLiteral("parada"));
    QCOMPARE(p1, QString());
    QCOMPARE(p2, QStringLiteral("0000000001"));
    QCOMPARE(grava(Viagens::NovoRegisto, exemplo()), QStringLiteral("0000000002"));
    QCOMPARE(linhas(db(), QStringLiteral("SELECT idprocesso FROM movviagens ORDER BY idprocesso")),
             QStringList({"0000000001", "0000000002"}));
    // Nothing of the failed save under its key or its number, its log lines gone with it.
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM movviagens_linhas WHERE idprocesso NOT IN "
                                        "('0000000001', '0000000002')")),
             QStringLiteral("0"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM loggeral WHERE descricao LIKE 'Processo: #%'")),
             QStringLiteral("0"));
    // The second's rows and log lines all under the number it got, whichever it expected.
    QCOMPARE(valor(db(), QStringLiteral("SELECT (SELECT count(*) FROM movviagens_linhas WHERE idprocesso = '0000000001') "
                                        "|| '|' || (SELECT count(*) FROM movviagens_ccustos WHERE idprocesso = '0000000001') "
                                        "|| '|' || (SELECT count(*) FROM loggeral WHERE descricao LIKE 'Processo: 0000000001%')")),
             QStringLiteral("%1|%2|%3").arg(exemplo().linhas.size()).arg(exemplo().centros.size())
                 .arg(1 + exemplo().linhas.size() + exemplo().centros.size()));
    QCOMPARE(valor(db(), QStringLiteral("SELECT sum(executado) FROM movcentrocustosorc")), QStringLiteral("600.0000"));
}

void TstViagensGravacao::escritorPeloLockerEEsperado_data()
{
    // Where the program's save stands when the other writer takes the Locker row: before it
    // began, or with its rows already written under its key.
    QTest::addColumn<bool>("linhasEscritas");
    QTest::newRow("before the save") << false;
    QTest::newRow("rows written") << true;
}

void TstViagensGravacao::escritorPeloLockerEEsperado()
{
    // Another writer that follows the Locker protocol (the row first, then the next number,
    // then its commit) is waited for: the save then takes the number after it, no deadlock.
    QFETCH(bool, linhasEscritas);
    grava(Viagens::NovoRegisto, exemplo());
    std::atomic<int> fase{0};
    QString p, erro;
    QThread *w = noutroFio(m_bd->name(), QStringLiteral("programa"), [&](QSqlDatabase &l) {
        try {
            p = Viagens::GravaViagemCompleta(l, Opcao, QStringLiteral("ana"), Viagens::NovoRegisto, exemplo(),
                                             [&](PassoGravacao visto, const QString &) {
                                                 if (linhasEscritas && visto == PassoGravacao::Documentos)
                                                     paraAte(fase);
                                             });
        } catch (const RuntimeError &e) {
            erro = e.info().description;
        }
    });
    if (linhasEscritas) {
        w->start();
        QTRY_VERIFY_WITH_TIMEOUT(fase.load() == 1, 20000);
    }
    {
        QSqlDatabase outro = TestCluster::get().superuserConnection(QStringLiteral("outro_escritor"), m_bd->name());
        QVERIFY(outro.open());
        QVERIFY(outro.transaction());
        // Another program's writer keeps no order of this program's locks.
        executa(outro, QStringLiteral("SET LOCAL zelvani.verifica_ordem_bloqueios = off"));
        executa(outro, QStringLiteral("UPDATE locker SET descricao = 'outro programa'"));
        executa(outro, QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro) SELECT lpad((max(idprocesso::numeric) "
                                      "+ 1)::text, 10, '0'), 'P1' FROM movviagens"));
        if (linhasEscritas)
            fase = 2;
        else
            w->start();
        QTest::qWait(500); // the save waits for the Locker row meanwhile
        QVERIFY(!w->isFinished());
        QVERIFY(outro.commit());
        outro.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("outro_escritor"));
    QVERIFY(w->wait(60000));
    delete w;
    QCOMPARE(erro, QString());
    QCOMPARE(p, QStringLiteral("0000000003"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) || '|' || count(DISTINCT idprocesso) FROM movviagens")),
             QStringLiteral("3|3"));
}

void TstViagensGravacao::impasseTentadoDeNovo()
{
    // A writer holds a budget row and then asks for the Locker row while the save holds it and
    // waits for that budget row at its commit: the server ends the save (it waited first), which
    // is tried once more, its turn taken first, and saved once the writer has committed.
    const QString nomeBd = m_bd->name();
    std::atomic<bool> feita{false};
    QString p, erro;
    QSqlDatabase x = TestCluster::get().superuserConnection(QStringLiteral("escritor_impasse"), nomeBd);
    QVERIFY(x.open());
    QVERIFY(x.transaction());
    // Out of the program's order on purpose.
    executa(x, QStringLiteral("SET LOCAL zelvani.verifica_ordem_bloqueios = off"));
    executa(x, QStringLiteral("UPDATE movcentrocustosorc SET orcamento = orcamento WHERE centrocusto = 'CC1' "
                              "AND ano = '2024' AND mes = '03'"));
    QThread *w = noutroFio(nomeBd, QStringLiteral("posto_impasse"), [&](QSqlDatabase &l) {
        try {
            p = Viagens::GravaViagemCompleta(l, Opcao, QStringLiteral("ana"), Viagens::NovoRegisto, exemplo());
        } catch (const RuntimeError &e) {
            erro = e.info().description;
        }
        feita = true;
    });
    w->start();
    // The save waits for the budget row, with the Locker row held.
    QTRY_VERIFY_WITH_TIMEOUT(valor(db(), QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a "
                                                        "ON a.pid = l.pid WHERE NOT l.granted AND l.locktype = "
                                                        "'transactionid' AND a.datname = current_database()"))
                                 == u"1",
                             20000);
    QSqlQuery q(x);
    QVERIFY2(q.exec(QStringLiteral("UPDATE locker SET descricao = 'outro programa'")), qPrintable(q.lastError().text()));
    QTest::qWait(300);
    QVERIFY(!feita.load()); // its second try waits for the Locker row
    QVERIFY(x.commit());
    x.close();
    x = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("escritor_impasse"));
    QVERIFY(w->wait(60000));
    delete w;
    QCOMPARE(erro, QString());
    QCOMPARE(p, QStringLiteral("0000000001"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) || '|' || sum(executado) FROM movcentrocustosorc "
                                        "WHERE executado <> 0")),
             QStringLiteral("2|300.0000"));
}

void TstViagensGravacao::filaEntregueAQuemParouNaoFica()
{
    // A saver waits for the new trips' queue; its server process stops (a frozen machine) while
    // the holder lets the queue go, so the queue is handed to it past its wait's bound. Continued,
    // its save fails as a wait too long, and neither it nor anyone keeps the queue: a colleague's
    // new trip saves at once.
    const auto limiteAntes = Bloqueios::limite();
    // A bound long enough that a loaded machine still stops the saver while it waits.
    Bloqueios::defineLimite(std::chrono::milliseconds(2000));
    const QString nomeBd = m_bd->name();
    QSqlDatabase x = TestCluster::get().superuserConnection(QStringLiteral("fila_titular"), nomeBd);
    QVERIFY(x.open());
    executa(x, QStringLiteral("SELECT pg_advisory_lock(23126, 10)"));
    std::atomic<bool> feita{false};
    QString p, erro;
    QThread *w = noutroFio(nomeBd, QStringLiteral("posto_parado"), [&](QSqlDatabase &l) {
        try {
            p = Viagens::GravaViagemCompleta(l, Opcao, QStringLiteral("ana"), Viagens::NovoRegisto, exemplo());
        } catch (const RuntimeError &e) {
            erro = e.info().description;
        }
        feita = true;
    });
    w->start();
    const QString espera = QStringLiteral("SELECT coalesce(min(pid), 0) FROM pg_locks WHERE NOT granted AND "
                                          "locktype = 'advisory' AND classid = 23126 AND objid = 10 AND ") + destaBase;
    QTRY_VERIFY_WITH_TIMEOUT(valor(db(), espera) != u"0", 20000);
    const pid_t parado = pid_t(valor(db(), espera).toInt());
    QCOMPARE(::kill(parado, SIGSTOP), 0);
    executa(x, QStringLiteral("SELECT pg_advisory_unlock(23126, 10)"));
    // Handed over while stopped, and kept past the bound.
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM pg_locks WHERE granted AND locktype = 'advisory' AND "
                                        "classid = 23126 AND objid = 10 AND pid = %1").arg(parado)),
             QStringLiteral("1"));
    QTest::qWait(3500);
    QCOMPARE(::kill(parado, SIGCONT), 0);
    QVERIFY(w->wait(60000));
    delete w;
    QCOMPARE(p, QString());
    QVERIFY(!erro.isEmpty());
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND classid = 23126 "
                                        "AND objid = 10 AND ") + destaBase),
             QStringLiteral("0"));
    QCOMPARE(grava(Viagens::NovoRegisto, exemplo()), QStringLiteral("0000000001"));
    x.close();
    x = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fila_titular"));
    Bloqueios::defineLimite(limiteAntes);
}

void TstViagensGravacao::reposicaoDosCentrosSemImpasse_data()
{
    // The new trip's amounts move its budget rows, or move nothing (no budget lock then).
    QTest::addColumn<bool>("comValores");
    QTest::newRow("amounts") << true;
    QTest::newRow("zero amounts") << false;
}

void TstViagensGravacao::reposicaoDosCentrosSemImpasse()
{
    // A table restore of the centre rows alone takes lock 8, the turn, then the table. A new trip
    // coming in between waits for lock 8 before its first centre row, so the restore takes the
    // table and both end, no deadlock.
    QFETCH(bool, comValores);
    ViagemDados d = exemplo();
    if (!comValores)
        for (ViagemCCusto &c : d.centros)
            c.Valor = m("0");
    const QString nomeBd = m_bd->name();
    QSqlDatabase x = TestCluster::get().superuserConnection(QStringLiteral("reposicao_centros"), nomeBd);
    QVERIFY(x.open());
    QVERIFY(x.transaction());
    executa(x, QStringLiteral("SELECT pg_advisory_xact_lock(23126, 8)"));
    executa(x, QStringLiteral("SELECT pg_advisory_xact_lock(23126, 7)"));
    QString p, erro;
    QThread *w = noutroFio(nomeBd, QStringLiteral("posto_centros"), [&](QSqlDatabase &l) {
        try {
            p = Viagens::GravaViagemCompleta(l, Opcao, QStringLiteral("ana"), Viagens::NovoRegisto, d);
        } catch (const RuntimeError &e) {
            erro = e.info().description;
        }
    });
    w->start();
    // The save's wait, not its connection's readying, which gives lock 8 up after 50 ms: a wait
    // that comes and goes would pass the check and then fail it.
    QTRY_COMPARE_WITH_TIMEOUT(valor(db(), QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted AND "
                                                         "locktype = 'advisory' AND classid = 23126 AND waitstart < "
                                                         "clock_timestamp() - interval '200 milliseconds' AND ")
                                              + destaBase),
                              QStringLiteral("1"), 20000);
    QSqlQuery q(x);
    QVERIFY2(q.exec(QStringLiteral("SET LOCAL lock_timeout = '5s'")), qPrintable(q.lastError().text()));
    QVERIFY2(q.exec(QStringLiteral("LOCK TABLE movviagens_ccustos IN EXCLUSIVE MODE")), qPrintable(q.lastError().text()));
    QVERIFY(x.commit());
    QVERIFY(w->wait(60000));
    delete w;
    QCOMPARE(erro, QString());
    QCOMPARE(p, QStringLiteral("0000000001"));
    x.close();
    x = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("reposicao_centros"));
}

void TstViagensGravacao::registoRecusadoNaoImpedeGravacao()
{
    // A history that takes no more lines (every number of its sequence used) leaves the new trip
    // saved, without its lines, and is told once.
    RecordingPrompter prompter;
    executa(db(), QStringLiteral("SELECT setval(pg_get_serial_sequence('loggeral', 'numregisto'), 9223372036854775807)"));
    QCOMPARE(grava(Viagens::NovoRegisto, exemplo()), QStringLiteral("0000000001"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) || '|' || (SELECT count(*) FROM movviagens_linhas) "
                                        "FROM movviagens WHERE idprocesso = '0000000001'")),
             QStringLiteral("1|2"));
    QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM loggeral")), QStringLiteral("0"));
    QTRY_COMPARE(prompter.calls.size(), 1);
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Histórico de Utilizador"));
    QCOMPARE(grava(Viagens::NovoRegisto, exemplo()), QStringLiteral("0000000002"));
    QTest::qWait(50);
    QCOMPARE(prompter.calls.size(), 1);
}

void TstViagensGravacao::cortadaSemQueODriverDiga_data()
{
    // Where the cut lands: before the numbering's statement, before the commit.
    QTest::addColumn<int>("passo");
    QTest::newRow("before the numbering") << int(PassoGravacao::Documentos);
    QTest::newRow("before the commit") << int(PassoGravacao::DataDias);
}

void TstViagensGravacao::cortadaSemQueODriverDiga()
{
    // A statement of the save cut by the server's time limit after its driver took the answer
    // before the cut (a time limit or a cancel landing as a statement ends, at a freeze's end):
    // the save is told as cut with nothing saved, never as a transaction that had failed before.
    QFETCH(int, passo);
    const QStringList antes = estado(db());
    bool cortou = false;
    QString erro;
    try {
        grava(Viagens::NovoRegisto, exemplo(), [&](PassoGravacao p, const QString &) {
            if (int(p) != passo || std::exchange(cortou, true))
                return;
            QSqlQuery q(db());
            QVERIFY(q.exec(QStringLiteral("SELECT 1; SET LOCAL statement_timeout = 100; SELECT pg_sleep(5)")));
        });
    } catch (const RuntimeError &e) {
        erro = e.info().description;
    }
    QVERIFY(cortou);
    QCOMPARE(erro, QStringLiteral("O servidor de base de dados não respondeu a tempo e a operação foi anulada: nada foi "
                                  "gravado. Tente novamente."));
    QCOMPARE(estado(db()), antes);
    QCOMPARE(grava(Viagens::NovoRegisto, exemplo()), QStringLiteral("0000000001"));
}

// The next number is read in the savers' turn: the highest of the headers, the legs and the
// centre rows, each from its table's index of numbers, whatever else the tables hold, never by
// reading a whole table. Asked by a session of its own, which plans it afresh.
void TstViagensGravacao::numeroSeguintePelosIndices()
{
    executa(db(), QStringLiteral("INSERT INTO movviagens (idprocesso, data) SELECT lpad(g::text, 10, '0'), '' "
                                 "FROM generate_series(1, 20000) g"));
    executa(db(), QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data, eliminar) SELECT k, '2024-01-01', 'N' "
                                 "FROM (SELECT lpad(g::text, 10, '0') FROM generate_series(1, 20000) g UNION ALL "
                                 "SELECT 'X' || g FROM generate_series(1, 20000) g UNION ALL VALUES ('0000020007')) AS t(k)"));
    executa(db(), QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
                                 "SELECT k, 'CC1', '2024', '01', 1, 1, 'N' FROM (SELECT lpad(g::text, 10, '0') "
                                 "FROM generate_series(1, 20000) g UNION ALL SELECT 'X' || g FROM generate_series(1, 20000) g "
                                 "UNION ALL VALUES ('0000020003')) AS t(k)"));
    executa(db(), QStringLiteral("ANALYZE movviagens, movviagens_linhas, movviagens_ccustos"));
    const QString nome = QStringLiteral("numero_seguinte");
    {
        QSqlDatabase s = TestCluster::get().superuserConnection(nome, m_bd->name());
        QVERIFY2(s.open(), qPrintable(s.lastError().text()));
        const QString varrimentos = QStringLiteral("SELECT string_agg(relname || ':' || seq_scan, ',' ORDER BY relname) "
                                                   "FROM pg_stat_xact_user_tables WHERE relname IN ('movviagens', "
                                                   "'movviagens_linhas', 'movviagens_ccustos')");
        executa(s, QStringLiteral("BEGIN"));
        const QString antes = valor(s, varrimentos);
        QCOMPARE(valor(s, QStringLiteral("SELECT zelvani_numero_seguinte(0)")), QStringLiteral("20008"));
        QCOMPARE(valor(s, varrimentos), antes);
        executa(s, QStringLiteral("COMMIT"));
        s.close();
    }
    QSqlDatabase::removeDatabase(nome);
}

ZELVANI_TEST_GUILESS_MAIN(TstViagensGravacao)
#include "tst_viagens_gravacao.moc"
