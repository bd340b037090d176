// The import's two phases on a seeded database: what each sheet row becomes (passenger, reason,
// legs, hotels, centre), and the run written in one transaction, all or nothing.
#include "movements/apoio_viagens.h"
#include "movements/importa_viagens_dados.h"
#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "util/regionais.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"
#include "util/transaccao_aberta.h"

#include <QtTest>

using namespace apoio_viagens;
using ImportaViagens::Celulas;

namespace {

// A row from "column=text" pairs.
Celulas linha(const QList<QPair<int, QString>> &valores)
{
    // Columns are given as the sheet counts them, from 1, while the array counts from 0, so {12,
    // d} lands in c[11]. Columns not named stay empty, which lets a test row list just the cells
    // it is about. Column 0 is not allowed: it would wrap to a huge index.
    Celulas c;
    for (const auto &v : valores)
        c[std::size_t(v.first - 1)] = v.second;
    return c;
}

// What the row became, in one text: passenger|reason|vehicle insurance hotel advance|legs|centres|notes.
QString resumo(const std::optional<ViagemDados> &v)
{
    // A row that gives no trip must still compare as text, so it gets a marker that no real
    // summary can equal, since real ones contain the | separators.
    if (!v)
        return QStringLiteral("<nenhum>");
    const ViagemCabecalho &h = v->cabecalho;
    QStringList pernas;
    // An unknown origin or destination leaves its side of > empty: "2024-03-07 00:00 >OPO" is a
    // leg without origin. The hotel is added only when there is one, so a leg without it has no
    // trailing blank to expect.
    for (const ViagemLinha &l : v->linhas)
        pernas << l.Data + u' ' + l.Hora + u' ' + l.ItinerarioOrigem + u'>' + l.ItinerarioDestino
                      + (l.Hotel.isEmpty() ? QString() : u' ' + l.Hotel);
    QStringList centros;
    // Weight and value use a point as the decimal sign whatever the regional settings, so a whole
    // weight on one centre reads "CC1 100/0".
    for (const ViagemCCusto &c : v->centros)
        centros << c.CentroCusto + u' ' + c.Peso.textoPonto() + u'/' + c.Valor.textoPonto();
    // The four flags stand in a fixed order: vehicle, insurance, hotel, advance. "0010" is
    // therefore a trip with hotel only. The passenger's code comes from the database, while the
    // name in brackets is the one the trip carries from the sheet.
    return QStringList{h.Passageiro + u'(' + h.PassageiroNome + u')', h.MotivoViagem,
                       QStringLiteral("%1%2%3%4").arg(h.ComViatura).arg(h.ComSeguro).arg(h.ComHotel).arg(h.ComAdiantamento),
                       pernas.join(u';'), centros.join(u';'), h.Observacoes}
        .join(u'|');
}

} // namespace

// The slots share one database, created once, and Qt Test runs them in the order declared. That
// order matters: grava() reads the whole trips table and expects the numbers 42 to 44, so nothing
// before it may save a trip. It leaves its trips there, so the slots after it ask for the next
// free number or compare the state before and after instead of assuming a clean start.
class TstImportaViagensDados : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_bd;

    // Usable only once initTestCase() has created the database; before that m_bd is null.
    QSqlDatabase db() const { return m_bd->connection(); }

    // Process numbers are text of ten digits padded with zeros, 42 being "0000000042". The fixed
    // width makes text order equal number order, and the >= and < comparisons on idprocesso in
    // these tests depend on that.
    static QString numero(qint64 n) { return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')); }

    // The trips of a run gone again, and what their centre rows counted with them.
    void limpaDesde(const QString &processo)
    {
        // The rows that hang from a trip go before its header. Everything from the given number
        // upwards is deleted, so rows a test planted under those numbers leave with the run's own.
        for (const char *t : {"movviagens_ccustos", "movviagens_linhas", "movviagens"})
            executa(db(), QStringLiteral("DELETE FROM %1 WHERE idprocesso >= '").arg(QLatin1String(t)) + processo
                              + u'\'');
    }

    QList<ViagemDados> viagens(const QList<Celulas> &linhas)
    {
        // One lookup object serves all the rows, as in a run over a whole sheet.
        ImportaViagens::Pesquisas p(db());
        QList<ViagemDados> r;
        for (const Celulas &c : linhas)
            if (auto v = p.viagem(c))
                r << *v;
        return r;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The sheet's dates are written day first, such as 05-03-2024 for 5 March, so the regional
        // settings are fixed before any row is read and do not depend on the machine.
        DefRegionais::definir(DefRegionais::portugal());
        m_bd = baseDados(QStringLiteral("importa_viagens"));
        // The rows are chosen to tell near matches apart. P1 and P4 have empty identifiers, which
        // a blank key must not find. OPO and GAI share the zone Norte, and the tests expect that
        // zone to give OPO. FAO has an empty zone and H3 a null one, to be taken as equal, while
        // H4's "norte" differs from "Norte" by case alone. The centres have two and five
        // characters, and ÇA has one outside ASCII.
        executa(db(), QStringLiteral(
                          "UPDATE tabpassageiros SET contribuinte = '', bi = '' WHERE passageiro = 'P1';"
                          "UPDATE tabpassageiros SET contribuinte = '200300400', bi = '7654321' WHERE passageiro = 'P2';"
                          "INSERT INTO tabpassageiros (passageiro, designacao, bi, contribuinte) VALUES "
                          "('P3', 'Ana D''Almeida', '1234567', '500600700'), ('P4', 'Zé Sem Nada', '', '');"
                          "INSERT INTO tabitinerarios (itinerario, designacao, zona) VALUES "
                          "('LIS', 'Lisboa', 'Sul'), ('OPO', 'Porto', 'Norte'), ('FAO', 'Faro', ''), "
                          "('GAI', 'Gaia', 'Norte'), ('VAZ', 'Vazio', '');"
                          "INSERT INTO tabhoteis (hotel, designacao, zona) VALUES "
                          "('H1', 'Hotel Tejo', 'Sul'), ('H2', 'Hotel Douro', 'Norte'), ('H3', 'Pensão Sem Zona', NULL), "
                          "('H4', 'Hotel Douro Minúsculo', 'norte');"
                          "INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('AB', 'Curto'), ('ABCDE', 'Longo'), ('ÇA', 'Cedilha')"));
    }

    void codigoCentro_data()
    {
        QTest::addColumn<QString>("coluna10");
        QTest::addColumn<QString>("codigo");
        // The code ends at the first blank or after five characters, whichever comes first. Here
        // both rules agree: five characters, then the blank.
        QTest::newRow("cinco, branco, nome") << "ABCDE Nome" << "ABCDE";
        QTest::newRow("branco no terceiro") << "AB Nome" << "AB";
        QTest::newRow("sete sem branco") << "ABCDEFG" << "ABCDE";
        // A leading blank ends the code at once. The text is not trimmed first, so " AB" gives no
        // code and not AB.
        QTest::newRow("começa com branco") << " AB" << "";
        QTest::newRow("vazio") << "" << "";
        QTest::newRow("curto") << "CC1" << "CC1";
    }
    void codigoCentro()
    {
        QFETCH(QString, coluna10);
        QFETCH(QString, codigo);
        QCOMPARE(ImportaViagens::codigoCentro(coluna10), codigo);
    }

    void viagem_data()
    {
        QTest::addColumn<Celulas>("celulas");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<int>("mensagens");
        const QString d1 = QStringLiteral("05-03-2024");
        // The taxpayer number decides before the name: 200300400 belongs to P2 although the name
        // is unknown. The trip still keeps the sheet's name, not the one in the passenger table.
        QTest::newRow("por contribuinte, o resto vazio")
            << linha({{1, "Outro Nome"}, {4, "200300400"}}) << "P2(Outro Nome)||0000|||" << 0;
        // A taxpayer number that finds nobody is no dead end; the search goes on to the name,
        // which gives P1.
        QTest::newRow("contribuinte sem par: pelo nome")
            << linha({{1, "Rui Sá"}, {4, "999"}}) << "P1(Rui Sá)||0000|||" << 0;
        QTest::newRow("pelo BI") << linha({{1, "X"}, {3, "1234567"}}) << "P3(X)||0000|||" << 0;
        // Without a match by number, card or name there is no trip at all, and the user is not
        // told by a message: the expected count is 0.
        QTest::newRow("nenhum") << linha({{1, "Ninguém"}, {3, "0"}, {4, "0"}}) << "<nenhum>" << 0;
        // An empty key would match P1 and P4, whose taxpayer number and card are empty.
        QTest::newRow("chaves em branco não procuram")
            << linha({{1, "Ninguém"}, {3, "  "}, {4, ""}}) << "<nenhum>" << 0;
        // The name is matched without regard to case or trailing blanks, and its apostrophe must
        // not break the query. What is stored is the text as typed, both trailing blanks included.
        QTest::newRow("apóstrofo, maiúsculas e brancos à direita")
            << linha({{1, "ANA D'ALMEIDA  "}}) << "P3(ANA D'ALMEIDA  )||0000|||" << 0;
        // Only the exact text SIM sets a flag: "Sim", "sim" and "SIM " with a trailing blank all
        // count as no. The single 1 comes from column 24 and is the vehicle flag, the first of the
        // four, so the flags do not follow the order of the sheet's columns.
        QTest::newRow("marcas: só SIM exacto")
            << linha({{1, "Rui Sá"}, {21, "Sim"}, {22, "SIM "}, {24, "SIM"}, {25, "sim"}}) << "P1(Rui Sá)||1000|||"
            << 0;
        // The reason is turned into its code, formação into FOR, while the notes are taken
        // untouched, with their outer blanks and line breaks.
        QTest::newRow("motivo e observações")
            << linha({{1, "Rui Sá"}, {11, "formação"}, {26, " nota\nlonga "}})
            << "P1(Rui Sá)|FOR|0000|||" + QStringLiteral(" nota\nlonga ") << 0;
        // Each leg is a group of three columns: date, origin, destination. The first finds LIS by
        // its zone and OPO by its name. The second has no date and is left out, though its places
        // are known. The third keeps its date and destination, and the unknown Marte leaves the
        // origin empty.
        QTest::newRow("pernas: zona, nome, desconhecido, sem data")
            << linha({{1, "Rui Sá"},
                      {12, d1}, {13, "Sul"}, {14, "Porto"},
                      {15, ""}, {16, "Sul"}, {17, "Norte"},
                      {18, "07-03-2024"}, {19, "Marte"}, {20, "Norte"}})
            << "P1(Rui Sá)||0000|2024-03-05 00:00 LIS>OPO;2024-03-07 00:00 >OPO||" << 0;
        // 31 February is a date that does not exist, so the user gets one message and that leg is
        // lost. The rest of the row goes on: the second leg is kept, with an empty destination
        // because column 17 is blank. An empty date, by contrast, drops its leg without a message.
        QTest::newRow("data inválida: mensagem e perna fora")
            << linha({{1, "Rui Sá"}, {12, "31-02-2024"}, {13, "Sul"}, {14, "Norte"}, {15, d1}, {16, "Lisboa"}})
            << "P1(Rui Sá)||0000|2024-03-05 00:00 LIS>||" << 1;
        // The sheet names one hotel for the whole row, and it is given only to legs whose
        // destination lies in the hotel's zone. H2 is in Norte, so the leg to OPO gets it and the
        // leg back to LIS, in Sul, does not.
        QTest::newRow("hotel da zona do destino; outro fora")
            << linha({{1, "Rui Sá"}, {22, "SIM"}, {23, "Hotel Douro"},
                      {12, d1}, {13, "Sul"}, {14, "Porto"},
                      {15, d1}, {16, "Porto"}, {17, "Lisboa"}})
            << "P1(Rui Sá)||0010|2024-03-05 00:00 LIS>OPO H2;2024-03-05 00:00 OPO>LIS||" << 0;
        // The hotel itself is found, but its zone "norte" is not OPO's "Norte", so the leg stays
        // without it. The hotel flag is still 1, since it comes from column 22 alone.
        QTest::newRow("zona comparada exacta")
            << linha({{1, "Rui Sá"}, {22, "SIM"}, {23, "Hotel Douro Minúsculo"}, {12, d1}, {14, "Porto"}})
            << "P1(Rui Sá)||0010|2024-03-05 00:00 >OPO||" << 0;
        // FAO's zone is empty and the hotel's is null. The two count as the same zone, so the
        // hotel stays on the leg.
        QTest::newRow("sem zona dos dois lados: fica")
            << linha({{1, "Rui Sá"}, {22, "SIM"}, {23, "Pensão Sem Zona"}, {12, d1}, {14, "Faro"}})
            << "P1(Rui Sá)||0010|2024-03-05 00:00 >FAO H3||" << 0;
        // An unknown destination has no zone either, so it too matches a hotel without one: the
        // leg has both places empty and still carries H3.
        QTest::newRow("destino desconhecido e hotel sem zona")
            << linha({{1, "Rui Sá"}, {22, "SIM"}, {23, "Pensão Sem Zona"}, {12, d1}, {14, "Marte"}})
            << "P1(Rui Sá)||0010|2024-03-05 00:00 > H3||" << 0;
        // Column 22 governs the hotel as well as the flag. With "Sim" instead of SIM, the hotel
        // named in column 23 is ignored even though its zone fits.
        QTest::newRow("sem SIM na 22 não há hotel")
            << linha({{1, "Rui Sá"}, {22, "Sim"}, {23, "Hotel Douro"}, {12, d1}, {14, "Porto"}})
            << "P1(Rui Sá)||0000|2024-03-05 00:00 >OPO||" << 0;
        // The code is looked up without regard to case, and the trip takes it as the table has it:
        // cc1 becomes CC1. The single centre gets the full weight of 100 and the value 0.
        QTest::newRow("centro pelo código, com o caso guardado")
            << linha({{1, "Rui Sá"}, {10, "cc1 Comercial"}}) << "P1(Rui Sá)||0000||CC1 100/0|" << 0;
        QTest::newRow("centro curto") << linha({{1, "Rui Sá"}, {10, "AB Nome"}}) << "P1(Rui Sá)||0000||AB 100/0|" << 0;
        // Seven characters without a blank are cut to ABCDE, which exists, so the centre is found
        // although the sheet's text names no such code in full.
        QTest::newRow("centro cortado a cinco")
            << linha({{1, "Rui Sá"}, {10, "ABCDEFG"}}) << "P1(Rui Sá)||0000||ABCDE 100/0|" << 0;
        // A code not in the table leaves the trip without a centre. The trip itself is kept, and
        // no message is given.
        QTest::newRow("centro inexistente") << linha({{1, "Rui Sá"}, {10, "ZZ9 x"}}) << "P1(Rui Sá)||0000|||" << 0;
    }
    void viagem()
    {
        QFETCH(Celulas, celulas);
        QFETCH(QString, esperado);
        QFETCH(int, mensagens);
        // It must exist before the row is read, so that any message raised meanwhile is recorded
        // and counted instead of shown.
        RecordingPrompter prompter;
        ImportaViagens::Pesquisas p(db());
        QCOMPARE(resumo(p.viagem(celulas)), esperado);
        QCOMPARE(prompter.calls.size(), mensagens);
    }

    void grava()
    {
        // An existing header with number 41 fixes where the run begins: its three trips must take
        // 42, 43 and 44.
        executa(db(), QStringLiteral("INSERT INTO movviagens (idprocesso, data, passageiro) VALUES ('0000000041', '', 'P2')"));
        // The three rows cover a full trip, one with neither legs nor centre, and one whose leg
        // has no places and whose centre code has an accent.
        const QList<ViagemDados> v = viagens(
            {linha({{1, "Rui Sá"}, {10, "CC1"}, {11, "Reunião"}, {12, "30-03-2024"}, {13, "Sul"}, {14, "Norte"},
                    {15, "02-04-2024"}, {16, "Norte"}, {17, "Sul"}, {21, "SIM"}, {26, "obs"}}),
             linha({{1, "Eva Lobo"}}),
             linha({{1, "Eva Lobo"}, {10, "ÇA Nome"}, {12, "10-04-2024"}})});
        QCOMPARE(v.size(), 3);
        QCOMPARE(ImportaViagens::grava(db(), QStringLiteral("ana"), QStringLiteral("viagens.xlsx"), v), 3);
        QVERIFY(!TransaccaoAberta);
        // Days are counted with both ends: 30 March to 2 April is 4, a single dated leg is 1, and
        // no leg at all is 0. The header takes the date of its first leg, or an empty text without
        // legs. Missing values are written as empty texts, not nulls, unlike in the header 41
        // inserted by hand.
        QCOMPARE(linhas(db(), QStringLiteral("SELECT idprocesso, passageiro, motivoviagem, comseguro, comhotel, data, "
                                             "diasviagem, observacoes FROM movviagens ORDER BY idprocesso")),
                 (QStringList{"0000000041|P2|<null>|<null>|<null>||<null>|<null>",
                              "0000000042|P1|REU|1|0|2024-03-30|4|obs", "0000000043|P2||0|0||0|",
                              "0000000044|P2||0|0|2024-04-10|1|"}));
        QCOMPARE(linhas(db(), QStringLiteral("SELECT idprocesso, data, hora, itinerarioorigem, itinerariodestino, "
                                             "listaespera, hotel, hotelentrada, hotelsaida FROM movviagens_linhas "
                                             "ORDER BY numregisto")),
                 (QStringList{"0000000042|2024-03-30|00:00|LIS|OPO|0|||", "0000000042|2024-04-02|00:00|OPO|LIS|0|||",
                              "0000000044|2024-04-10|00:00|||0|||"}));
        // The year and month come from the trip's first leg. The first trip ends in April but is
        // charged whole to March. The trip numbered 43 has no centre and so no row here.
        QCOMPARE(linhas(db(), QStringLiteral("SELECT idprocesso, centrocusto, ano, mes, peso, valor FROM movviagens_ccustos "
                                             "ORDER BY numregisto")),
                 (QStringList{"0000000042|CC1|2024|03|100.0000|0.0000", "0000000044|ÇA|2024|04|100.0000|0.0000"}));
        // The Locker row keeps the text written during the run, with the user's name in it.
        QCOMPARE(valor(db(), QStringLiteral("SELECT descricao FROM locker")), QStringLiteral("Gravando Viagem (ana)"));
        // One entry per header, leg and centre row, in the order written, then the run's own.
        QCOMPARE(linhas(db(), QStringLiteral("SELECT accao, descricao FROM loggeral WHERE opcao = '")
                                  + ImportaViagens::Opcao + QStringLiteral("' ORDER BY numregisto")),
                 (QStringList{"Adicionou|Processo: 0000000042  Passageiro: Rui Sá",
                              "Adicionou|Processo: 0000000042  Data/Hora: 2024-03-30/00:00  Viagem: LIS/OPO",
                              "Adicionou|Processo: 0000000042  Data/Hora: 2024-04-02/00:00  Viagem: OPO/LIS",
                              "Adicionou|Processo: 0000000042  Centro Custo: CC1",
                              "Adicionou|Processo: 0000000043  Passageiro: Eva Lobo",
                              "Adicionou|Processo: 0000000044  Passageiro: Eva Lobo",
                              "Adicionou|Processo: 0000000044  Data/Hora: 2024-04-10/00:00  Viagem: /",
                              "Adicionou|Processo: 0000000044  Centro Custo: ÇA",
                              "Importou|Ficheiro de Excel: viagens.xlsx"}));
    }

    // Legs and centre rows left under the numbers a run would take (by a database client, or a
    // trip gone without them) belong to none of its trips: the run takes the numbers after them,
    // and they stand as they were, still counted in their budgets; nothing is purged.
    void gravaSobreNumerosUsados_data()
    {
        QTest::addColumn<QString>("antes");      // %1, %2, %3: the next three numbers
        QTest::addColumn<int>("passados");       // the numbers the run passes over
        QTest::addColumn<QStringList>("orcamentos");
        // The run's own centre rows have the value 0, so any other amount in a budget can only
        // come from a row planted beforehand.
        const QStringList zero{"CC1|2024|03|0.0000", "CC1|2024|04|0.0000", "CC2|2024|03|0.0000"};
        QTest::newRow("nada por baixo") << QString() << 0 << zero;
        // The planted row sits under the second number, yet two are passed over: the run needs
        // consecutive numbers, so it starts after the highest one in use and leaves the free first
        // number unused. With 45 as the next number, the row is under 46 and the run takes 47 to
        // 49. Its code in small letters and its mark 'S' do not keep its 50 out of CC1's budget.
        QTest::newRow("centro do mesmo código no segundo número")
            << "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
               "VALUES ('%2', 'cc1', '2024', '04', 40, 50, 'S')"
            << 2 << QStringList{"CC1|2024|03|0.0000", "CC1|2024|04|50.0000", "CC2|2024|03|0.0000"};
        QTest::newRow("centro doutro código no segundo número")
            << "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
               "VALUES ('%2', 'CC2', '2024', '03', 100, 70, 'N')"
            << 2 << QStringList{"CC1|2024|03|0.0000", "CC1|2024|04|0.0000", "CC2|2024|03|70.0000"};
        QTest::newRow("perna no primeiro número")
            << "INSERT INTO movviagens_linhas (idprocesso, data, hora, listaespera, eliminar) "
               "VALUES ('%1', '2024-01-02', '10:00', 0, 'N')"
            << 1 << zero;
        // Both tables hold a row under the third number, so all three numbers are passed over. The
        // large amount would show at once if the run purged the row or counted it twice.
        QTest::newRow("perna e centro no terceiro número")
            << "INSERT INTO movviagens_linhas (idprocesso, data, hora, listaespera, eliminar) "
               "VALUES ('%3', '2024-01-02', '10:00', 0, 'N'); "
               "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, peso, valor, eliminar) "
               "VALUES ('%3', 'CC1', '2024', '03', 100, 1000000, 'N')"
            << 3 << QStringList{"CC1|2024|03|1000000.0000", "CC1|2024|04|0.0000", "CC2|2024|03|0.0000"};
    }
    void gravaSobreNumerosUsados()
    {
        QFETCH(QString, antes);
        QFETCH(int, passados);
        QFETCH(QStringList, orcamentos);
        // Read before anything is planted, so that it is the number a run would have taken with
        // nothing in its way.
        const qint64 primeiro = Viagens::ProximoProcessoViagem(db()).toLongLong();
        // Fills %1, %2 and %3 with three consecutive numbers. The same templates serve two
        // starting points: `primeiro` for the rows planted beforehand and `daCorrida` for what the
        // run is expected to write.
        const auto numeros = [](QStringList l, qint64 desde) {
            for (QString &t : l)
                for (int k = 0; k < 3; ++k)
                    t.replace(QStringLiteral("%") + QString::number(k + 1), numero(desde + k));
            return l;
        };
        const QString desde = numero(primeiro);
        const qint64 daCorrida = primeiro + passados;
        // The log keeps the entries of earlier slots, so only those numbered above this mark are
        // compared later. COALESCE covers an empty log, where max gives null and the comparison
        // would find nothing.
        const QString logAntes = valor(db(), QStringLiteral("SELECT COALESCE(max(numregisto), 0) FROM loggeral"));
        // A case may plant two rows, and its text is cut at "; " to execute them one at a time.
        // The empty case gives no parts, so nothing is executed.
        for (const QString &sql : numeros({antes}, primeiro).first().split(QStringLiteral("; "), Qt::SkipEmptyParts))
            executa(db(), sql);
        // Takes the legs and centre rows in the numbers passed over, from the first up to but not
        // including the run's own first. Their numregisto is included, so a row deleted and
        // written again would show as changed.
        const QString deixadas =
            QStringLiteral("SELECT 'l', numregisto, idprocesso, data, hora FROM movviagens_linhas WHERE idprocesso >= '%1' "
                           "AND idprocesso < '%2' UNION ALL SELECT 'c', numregisto, idprocesso, centrocusto::text, "
                           "valor::text FROM movviagens_ccustos WHERE idprocesso >= '%1' AND idprocesso < '%2' "
                           "ORDER BY 1, 2")
                .arg(desde, numero(daCorrida));
        const QStringList antesDaCorrida = linhas(db(), deixadas);
        // Proves that the planting worked: without it, a case whose rows never went in would
        // compare two empty lists further on and pass.
        QCOMPARE(antesDaCorrida.isEmpty(), passados == 0);
        // The second trip is dated before the first. Numbers must follow the order of the sheet
        // and not that of the dates.
        const QList<ViagemDados> v =
            viagens({linha({{1, "Rui Sá"}, {10, "CC1"}, {12, "30-03-2024"}, {13, "Sul"}, {14, "Norte"}}),
                     linha({{1, "Eva Lobo"}, {10, "CC1"}, {12, "05-03-2024"}, {13, "Norte"}, {14, "Sul"}}),
                     linha({{1, "Rui Sá"}, {10, "CC1"}, {12, "02-04-2024"}, {13, "Sul"}, {14, "Norte"}})});
        QCOMPARE(ImportaViagens::grava(db(), QStringLiteral("ana"), QStringLiteral("f.xlsx"), v), 3);
        QCOMPARE(linhas(db(), QStringLiteral("SELECT idprocesso, data, diasviagem FROM movviagens WHERE idprocesso >= '")
                                  + desde + QStringLiteral("' ORDER BY numregisto")),
                 numeros({"%1|2024-03-30|1", "%2|2024-03-05|1", "%3|2024-04-02|1"}, daCorrida));
        QCOMPARE(linhas(db(), QStringLiteral("SELECT idprocesso, centrocusto, ano, mes, peso, valor FROM movviagens_ccustos "
                                             "WHERE idprocesso >= '")
                                  + numero(daCorrida) + QStringLiteral("' ORDER BY numregisto")),
                 numeros({"%1|CC1|2024|03|100.0000|0.0000", "%2|CC1|2024|03|100.0000|0.0000",
                          "%3|CC1|2024|04|100.0000|0.0000"},
                         daCorrida));
        QCOMPARE(linhas(db(), deixadas), antesDaCorrida);
        QCOMPARE(linhas(db(), QStringLiteral("SELECT accao, descricao FROM loggeral WHERE numregisto > ") + logAntes
                                  + QStringLiteral(" ORDER BY numregisto")),
                 numeros({"Adicionou|Processo: %1  Passageiro: Rui Sá",
                          "Adicionou|Processo: %1  Data/Hora: 2024-03-30/00:00  Viagem: LIS/OPO",
                          "Adicionou|Processo: %1  Centro Custo: CC1",
                          "Adicionou|Processo: %2  Passageiro: Eva Lobo",
                          "Adicionou|Processo: %2  Data/Hora: 2024-03-05/00:00  Viagem: OPO/LIS",
                          "Adicionou|Processo: %2  Centro Custo: CC1",
                          "Adicionou|Processo: %3  Passageiro: Rui Sá",
                          "Adicionou|Processo: %3  Data/Hora: 2024-04-02/00:00  Viagem: LIS/OPO",
                          "Adicionou|Processo: %3  Centro Custo: CC1",
                          "Importou|Ficheiro de Excel: f.xlsx"},
                         daCorrida));
        // Read after the run, so it shows both that the planted amounts are still counted and that
        // the run added none of its own.
        QCOMPARE(linhas(db(), QStringLiteral("SELECT centrocusto, ano, mes, executado FROM movcentrocustosorc "
                                             "WHERE (centrocusto, ano, mes) IN "
                                             "(('CC1', '2024', '03'), ('CC1', '2024', '04'), ('CC2', '2024', '03')) "
                                             "ORDER BY 1, 2, 3")),
                 orcamentos);
        // Starts at the first number and not at the run's, so the planted rows go too. Otherwise
        // their amounts would remain in the budgets that the next case expects at its own figures.
        limpaDesde(desde);
    }

    // A run of more trips than go to the server at once, some of them written row by row
    // (a code with an accent): numbers, rows and log entries all in the sheet's order.
    void gravaMuitas()
    {
        const QSqlDatabase bd = db();
        const qint64 primeiro = Viagens::ProximoProcessoViagem(bd).toLongLong();
        const QString desde = numero(primeiro);
        const QString logAntes = valor(bd, QStringLiteral("SELECT COALESCE(max(numregisto), 0) FROM loggeral"));
        constexpr int N = 2345;
        ImportaViagens::Pesquisas p(bd);
        QList<ViagemDados> v;
        for (int i = 0; i < N; ++i) {
            // Days stay within 1 to 28 and months within 1 to 9, so each date exists in its month
            // and the fixed 0 before the month is right. For i = 30 this gives 03-04-2024.
            const QString dia = QStringLiteral("%1-0%2-2024").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(1 + i % 9);
            // The notes hold the row's position, which ties each saved header to its sheet row.
            // The accented centre falls on rows 699, 1399 and 2099, in the midst of the others,
            // and each fifth row, from 0 on, has no second date and so a single leg. The result is
            // dereferenced unchecked, which holds because both names are known passengers.
            v << *p.viagem(linha({{1, i % 3 ? "Rui Sá" : "Eva Lobo"},
                                  {10, i % 700 == 699 ? "ÇA x" : (i % 2 ? "CC1" : "CC2")},
                                  {12, dia},
                                  {13, "Sul"},
                                  {14, "Norte"},
                                  {15, i % 5 ? dia : QString()},
                                  {16, "Norte"},
                                  {26, QString::number(i)}}));
        }
        QStringList cabecalhos, pernas, centros, log;
        // The expected texts are built from the trips in memory, in the order the run must write
        // them. The log interleaves the tables: a trip's header, its legs and its centre come
        // before the next trip's header, however the rows were sent to the server.
        for (int i = 0; i < N; ++i) {
            const QString n = numero(primeiro + i);
            const ViagemDados &d = v.at(i);
            cabecalhos << n + u'|' + d.cabecalho.Passageiro + u'|' + QString::number(i) + u'|' + d.linhas.first().Data;
            log << QStringLiteral("Adicionou|Processo: ") + n + QStringLiteral("  Passageiro: ") + d.cabecalho.PassageiroNome;
            for (const ViagemLinha &l : d.linhas) {
                pernas << n + u'|' + l.Data + u'|' + l.ItinerarioOrigem + u'|' + l.ItinerarioDestino;
                log << QStringLiteral("Adicionou|Processo: ") + n + QStringLiteral("  Data/Hora: ") + l.Data
                           + QStringLiteral("/00:00  Viagem: ") + l.ItinerarioOrigem + u'/' + l.ItinerarioDestino;
            }
            const QString centro = d.centros.first().CentroCusto;
            // Leg dates are already in year-month-day form, so the year is the first four
            // characters and the month the two after the dash: 2024-04-03 gives 2024 and 04.
            centros << n + u'|' + centro + u'|' + d.linhas.first().Data.left(4) + u'|' + d.linhas.first().Data.mid(5, 2);
            log << QStringLiteral("Adicionou|Processo: ") + n + QStringLiteral("  Centro Custo: ") + centro;
        }
        log << QStringLiteral("Importou|Ficheiro de Excel: f.xlsx");
        int observadas = 0;
        // The callback must receive each trip's position once and in order, from 0 on. The total
        // checked afterwards catches a run that stops calling it early.
        QCOMPARE(ImportaViagens::grava(bd, QStringLiteral("ana"), QStringLiteral("f.xlsx"), v,
                                       [&](int i) { QCOMPARE(i, observadas++); }),
                 N);
        QCOMPARE(observadas, N);
        // Sorting by numregisto gives the order in which the rows were numbered on insertion, so
        // the comparison also fails if the right rows were written in the wrong order.
        const QString run = QStringLiteral(" WHERE idprocesso >= '") + desde + QStringLiteral("' ORDER BY numregisto");
        QCOMPARE(linhas(bd, QStringLiteral("SELECT idprocesso, passageiro, observacoes, data FROM movviagens") + run),
                 cabecalhos);
        QCOMPARE(linhas(bd, QStringLiteral("SELECT idprocesso, data, itinerarioorigem, itinerariodestino "
                                           "FROM movviagens_linhas") + run),
                 pernas);
        QCOMPARE(linhas(bd, QStringLiteral("SELECT idprocesso, centrocusto, ano, mes FROM movviagens_ccustos") + run),
                 centros);
        QCOMPARE(linhas(bd, QStringLiteral("SELECT accao, descricao FROM loggeral WHERE numregisto > ") + logAntes
                                + QStringLiteral(" ORDER BY numregisto")),
                 log);
        limpaDesde(desde);
    }

    // A failure at any trip of the run leaves none of the run's trips, legs, centre rows, log
    // entries or Locker text behind.
    void falhaDesfazTudo_data()
    {
        QTest::addColumn<int>("falhaEm");
        // Positions count from 0 in a run of six: the first trip, one with others already handled
        // before it, and the last, when nearly everything has been done.
        QTest::newRow("primeira") << 0;
        QTest::newRow("quinta") << 4;
        QTest::newRow("última") << 5;
    }
    void falhaDesfazTudo()
    {
        QFETCH(int, falhaEm);
        QList<Celulas> linhasFolha;
        for (int i = 0; i < 6; ++i)
            linhasFolha << linha({{1, i % 2 ? "Rui Sá" : "Eva Lobo"}, {10, "CC2"}, {12, "05-03-2024"}, {13, "Sul"}});
        const QList<ViagemDados> v = viagens(linhasFolha);
        // Taken after the trips are prepared and just before the run, so that any difference found
        // later is the run's.
        const QStringList antes = estado(db());
        try {
            // The error is thrown from inside the run, through the same callback that follows its
            // progress, and must reach the caller with its description unchanged.
            ImportaViagens::grava(db(), QStringLiteral("ana"), QStringLiteral("f.xlsx"), v, [&](int i) {
                if (i == falhaEm)
                    throw RuntimeError(ErroNumero::ErroNoComando, QStringLiteral("falha provocada"));
            });
            // Reached only if the run swallowed the error and returned as if it had saved.
            QFAIL("a falha não chegou a quem chamou");
        } catch (const RuntimeError &e) {
            QCOMPARE(e.info().description, QStringLiteral("falha provocada"));
        }
        // The flag must be down as well as the data undone; left up, it would tell later code that
        // a transaction is still open.
        QVERIFY(!TransaccaoAberta);
        QCOMPARE(estado(db()), antes);
    }

    void semRegistoLocker()
    {
        const QList<ViagemDados> v = viagens({linha({{1, "Rui Sá"}})});
        // The Locker row is set aside in a temporary table, which only this connection can see, so
        // it must also be put back through db(). The state to compare is taken after the row is
        // gone, since its absence is part of what must stay unchanged.
        executa(db(), QStringLiteral("CREATE TEMP TABLE guarda AS SELECT * FROM locker; DELETE FROM locker"));
        const QStringList antes = estado(db());
        QVERIFY_THROWS_EXCEPTION(RuntimeError, ImportaViagens::grava(db(), QStringLiteral("ana"), QStringLiteral("f.xlsx"), v));
        QCOMPARE(estado(db()), antes);
        // Later slots need the row: one of them locks it from another session, which an empty
        // table would not allow.
        executa(db(), QStringLiteral("INSERT INTO locker SELECT * FROM guarda; DROP TABLE guarda"));
    }

    void esperaNomeiaQuemBloqueia_data()
    {
        // What another session may keep that the run waits for: the numbering that saves of an
        // earlier program hold, the centre rows, the Locker row.
        QTest::addColumn<QString>("sql");
        QTest::newRow("numbering") << QStringLiteral("SELECT zelvani_bloqueia(9)");
        QTest::newRow("centre rows") << QStringLiteral("SELECT zelvani_bloqueia(8)");
        QTest::newRow("Locker row") << QStringLiteral("UPDATE locker SET descricao = 'outro'");
    }

    void esperaNomeiaQuemBloqueia()
    {
        QFETCH(QString, sql);
        const QList<ViagemDados> v = viagens({linha({{1, "Rui Sá"}})});
        const QStringList antes = estado(db());
        const QString nome = QStringLiteral("titular_importacao");
        {
            // A separate connection under another user is needed for a true wait, since a session
            // does not block itself. The user's name is what the error is later searched for.
            QSqlDatabase outro = TestCluster::get().superuserConnection(nome, m_bd->name());
            QVERIFY(outro.open());
            // The lock lasts as long as this transaction, so it stays open until the run has given
            // up waiting.
            QVERIFY(outro.transaction());
            executa(outro, sql);
            const auto limite = Bloqueios::limite();
            Bloqueios::defineLimite(std::chrono::milliseconds(800));
            // Puts the usual limit back on leaving the block, even when a failed check returns
            // early; the 800 ms would otherwise remain for the slots that follow.
            const auto repoe = qScopeGuard([&] { Bloqueios::defineLimite(limite); });
            QString erro;
            try {
                ImportaViagens::grava(db(), QStringLiteral("ana"), QStringLiteral("f.xlsx"), v);
            } catch (const EsperaExcedida &e) {
                erro = e.info().description;
            }
            // If the run did not time out, the text is still empty and this fails, so the one
            // check covers both that the wait ended and that the message names who holds the lock.
            QVERIFY2(erro.contains(TestCluster::get().superuser), qPrintable(erro));
            // Releases the lock and undoes the change to the Locker row, which the comparison of
            // states below would otherwise find.
            QVERIFY(outro.rollback());
            outro.close();
        }
        // Done outside the block because Qt wants no QSqlDatabase object using the connection to
        // be alive when it is removed.
        QSqlDatabase::removeDatabase(nome);
        QVERIFY(!TransaccaoAberta);
        QCOMPARE(estado(db()), antes);
    }

    void semViagensNaoRegistaImportacao()
    {
        // Earlier slots have left entries of this kind, so the count is compared with itself and
        // not with 0.
        const QString n = valor(db(), QStringLiteral("SELECT count(*) FROM loggeral WHERE accao = 'Importou'"));
        // A run without trips is no error: it returns 0 and leaves out even the closing entry that
        // names the file.
        QCOMPARE(ImportaViagens::grava(db(), QStringLiteral("ana"), QStringLiteral("f.xlsx"), {}), 0);
        QCOMPARE(valor(db(), QStringLiteral("SELECT count(*) FROM loggeral WHERE accao = 'Importou'")), n);
    }
};

ZELVANI_TEST_GUILESS_MAIN(TstImportaViagensDados)
#include "tst_importa_viagens_dados.moc"
