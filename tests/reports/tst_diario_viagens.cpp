// The trip journal: its statement per filter, the legs the filters pick, a worked page and its
// PDF, a trip across a page break, Null cells, and its screen.
#include "apoio_listagens.h"
#include "report/apoio_pdf.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "support/test_database.h"

#include "app/registo_ecras.h"
#include "controls/edatas.h"
#include "reports/diario_viagens.h"
#include "reports/ecras_reports.h"
#include "reports/frm_imp_diario_viagens.h"
#include "util/consulta.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>

using DiarioViagens::Filtros;

// Both types are used as columns of the data tables below, and QTest passes those through Qt's
// metatype system, which must know them first.
Q_DECLARE_METATYPE(Filtros)
Q_DECLARE_METATYPE(std::vector<std::size_t>)

class TstDiarioViagens : public QObject {
    Q_OBJECT
private slots:
    // A slot with a _data partner runs once per row of its table, matched by name; the others,
    // such as exemplo() and nulos(), run once and build what they need themselves.
    void consulta_data();
    void consulta();
    void pernas_data();
    void pernas();
    void exemplo();
    void quebraDePagina_data();
    void quebraDePagina();
    void nulos();
    void totaisAlemDaMoeda();
    void ecra();
    void celulasDaViagem();
    void lidaAosBocados();
    void partes_data();
    void partes();
    void longoLidoEmParalelo();
    void primeiraViagemDoIntervalo_data();
    void primeiraViagemDoIntervalo();
    void inicioDoIntervalo_data();
    void inicioDoIntervalo();

private:
    // Builds the two-trip journal that several tests start from. They change its rows freely, as
    // they call it for themselves and own the result.
    static std::unique_ptr<TestDatabase> exemploBd();
};

void TstDiarioViagens::consulta_data()
{
    QTest::addColumn<Filtros>("f");
    QTest::addColumn<QString>("cauda");
    QTest::addColumn<QVariantList>("valores");
    // Trips are sorted by code without regard to case, then their legs by date and time. This
    // order keeps a trip's legs together, which the marks on a trip's first row depend on.
    const QString ordem = QStringLiteral(
        " Order by lower(MovViagens_Linhas.IDProcesso::text),MovViagens_Linhas.Data,MovViagens_Linhas.Hora,"
        "lower(MovViagens.Passageiro::text)");
    QTest::newRow("sem filtros") << Filtros{} << " Where MovViagens.NumRegisto>0 " + ordem << QVariantList{};
    // Eleven different values, so two swapped conditions would show in the bound list. The first
    // six filters test the trip and the rest the leg: a hotel, place or date filter can keep part
    // of a trip's legs.
    const Filtros todos{"00001", "00002", "00003", "00004", "00005", "00006", "00007", "00008", "00009",
                        "2026-03-01", "2026-03-31"};
    QTest::newRow("todos")
        << todos
        << " Where MovViagens.NumRegisto>0  and MovViagens.Passageiro=? and MovViagens.MotivoViagem=? and "
           "MovViagens.EstadoBilhete=? and MovViagens.Seguradora=? and MovViagens.Viatura=? and MovViagens.Agencia=? "
           "and MovViagens_Linhas.Hotel=? and MovViagens_Linhas.ItinerarioOrigem=? and "
           "MovViagens_Linhas.ItinerarioDestino=? and MovViagens_Linhas.Data>=? and MovViagens_Linhas.Data<=?" + ordem
        << QVariantList{"00001", "00002", "00003", "00004", "00005", "00006", "00007", "00008", "00009",
                        "2026-03-01", "2026-03-31"};
    // The apostrophe reaches the statement as a bound value and stays out of its text, and the
    // blank passenger adds no condition.
    Filtros estranho;
    estranho.hotel = QStringLiteral("H' or 1=1 --");
    estranho.passageiro = QStringLiteral("  ");
    QTest::newRow("apóstrofo ligado, brancos fora")
        << estranho << " Where MovViagens.NumRegisto>0  and MovViagens_Linhas.Hotel=?" + ordem
        << QVariantList{"H' or 1=1 --"};
}

void TstDiarioViagens::consulta()
{
    QFETCH(Filtros, f);
    // Just the end of the statement is compared, which leaves the columns and joins before the
    // Where free to change.
    QFETCH(QString, cauda);
    QFETCH(QVariantList, valores);
    const FragmentoSql sql = DiarioViagens::consulta(f);
    QVERIFY2(sql.texto.endsWith(cauda), qPrintable(sql.texto));
    QCOMPARE(sql.valores, valores);
}

void TstDiarioViagens::pernas_data()
{
    QTest::addColumn<Filtros>("f");
    // "trip|date printed|time", "*" on a trip's first row.
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<QString>("totalAviao");
    // X has two legs on 2026-03-02, so the second prints no date; Y starts on that same day and
    // prints it again, being another trip. Z has no legs, so its 999 is missing from the total:
    // 100 + 50 = 150.
    QTest::newRow("todas; viagem sem pernas fora; a data repete noutra viagem")
        << Filtros{} << QStringList{"X|2026-02-28|08:00*", "X|2026-03-02|09:00", "X||18:00", "Y|2026-03-02|10:00*"}
        << "150";
    // With the February leg gone, the 09:00 leg becomes X's first row and takes the mark. The
    // trip's cost is not divided among its legs, so the total is still 150.
    Filtros desde;
    desde.dataInicial = QStringLiteral("2026-03-01");
    QTest::newRow("datas escolhem pernas")
        << desde << QStringList{"X|2026-03-02|09:00*", "X||18:00", "Y|2026-03-02|10:00*"} << "150";
    // One of X's three legs matches, yet the whole 100 of the trip counts.
    Filtros hotel;
    hotel.hotel = QStringLiteral("H0002");
    QTest::newRow("hotel: uma perna, a viagem inteira") << hotel << QStringList{"X|2026-03-02|09:00*"} << "100";
    Filtros origem;
    origem.origem = QStringLiteral("00002");
    QTest::newRow("origem") << origem << QStringList{"X|2026-03-02|09:00*"} << "100";
    // The 18:00 leg prints its date here, though it did not in the full list: the 09:00 leg of the
    // same day is filtered out. Marks follow the rows that are left, not the stored ones.
    Filtros destino;
    destino.destino = QStringLiteral("00001");
    QTest::newRow("destino") << destino << QStringList{"X|2026-03-02|18:00*"} << "100";
    // Trip Y is this passenger's, but its one leg is a day past the bound. With no rows the total
    // is 0, not a missing value.
    Filtros passageiro;
    passageiro.passageiro = QStringLiteral("00002");
    passageiro.dataFinal = QStringLiteral("2026-03-01");
    QTest::newRow("sem registos") << passageiro << QStringList{} << "0";
}

void TstDiarioViagens::pernas()
{
    QFETCH(Filtros, f);
    QFETCH(QStringList, linhas);
    QFETCH(QString, totalAviao);
    auto bd = apoio_listagens::baseDados(QStringLiteral("diarioviagens"));
    // X's legs go in as 18:00, 08:00, 09:00, so the expected order has to come from the statement.
    for (const char *sql : {
             "INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Rui Sá'), ('00002', 'Eva Lobo')",
             "INSERT INTO movviagens (idprocesso, data, passageiro, custo_aviao, custo_total) VALUES "
             "('X', '2026-02-28', '00001', 100, 100), ('Y', '2026-03-02', '00002', 50, 50), "
             "('Z', '2026-03-02', '00001', 999, 999)",
             "INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerarioorigem, itinerariodestino, hotel) VALUES "
             "('X', '2026-03-02', '18:00', '00003', '00001', 'H0001'), "
             "('X', '2026-02-28', '08:00', '00001', '00002', 'H0001'), "
             "('X', '2026-03-02', '09:00', '00002', '00003', 'H0002'), "
             "('Y', '2026-03-02', '10:00', '00001', '00003', 'H0001')"})
        bd->exec(QString::fromUtf8(sql));
    const DiarioViagens::Linhas lidas = DiarioViagens::ler(bd->connection(), f);
    QStringList r;
    // The date is read out only when mostraData is set; otherwise its place stays empty, as in
    // "X||18:00".
    for (const auto &l : lidas)
        r << QStringLiteral("%1|%2|%3%4")
                 .arg(l.idProcesso, l.mostraData ? *l.data : QString(), l.hora.toString(),
                      l.novaViagem ? QStringLiteral("*") : QString());
    QCOMPARE(r, linhas);
    // The totals follow the order of the cost columns, from plane at 0 to the whole cost at 7. A
    // trip adds its amounts once however many legs it has, so X counts as 100 and not 300.
    QCOMPARE(DiarioViagens::totais(lidas)[0]->textoPonto(), totalAviao);
}

// The worked example: two trips of two legs each.
std::unique_ptr<TestDatabase> TstDiarioViagens::exemploBd()
{
    // Each trip's later leg is inserted first, so the journal's order is not that of the table.
    // The costs are chosen to differ: 395.50 + 120.00 gives the 515.50 that several tests look
    // for.
    auto bd = apoio_listagens::baseDados(QStringLiteral("diarioviagens"));
    for (const char *sql : {
             "INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Ana Reis'), ('00002', 'Bruno Costa')",
             "INSERT INTO tabmotivosviagem (motivoviagem, designacao) VALUES ('00001', 'Reunião'), ('00002', 'Formação')",
             "INSERT INTO tabestadosbilhete (estadobilhete, designacao) VALUES ('00001', 'Emitido'), "
             "('00002', 'Reservado')",
             "INSERT INTO tabitinerarios (itinerario, designacao) VALUES ('00001', 'Lisboa'), ('00002', 'Madrid'), "
             "('00003', 'Porto')",
             "INSERT INTO movviagens (idprocesso, data, passageiro, motivoviagem, estadobilhete, custo_aviao, "
             "custo_hotel, custo_viatura, custo_alimentacao, custo_transportes, custo_seguros, custo_outros, "
             "custo_total) VALUES "
             "('0000000007', '2026-03-02', '00001', '00001', '00001', 250, 90, 0, 35.5, 12, 8, 0, 395.5), "
             "('0000000009', '2026-03-05', '00002', '00002', '00002', 120, 0, 0, 0, 0, 0, 0, 120)",
             "INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerarioorigem, itinerariodestino) VALUES "
             "('0000000007', '2026-03-02', '19:10', '00002', '00001'), "
             "('0000000007', '2026-03-02', '07:45', '00001', '00002'), "
             "('0000000009', '2026-03-06', '18:00', '00001', '00003'), "
             "('0000000009', '2026-03-05', '09:00', '00003', '00001')"})
        bd->exec(QString::fromUtf8(sql));
    return bd;
}

void TstDiarioViagens::exemplo()
{
    auto bd = exemploBd();
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    // The PDF prints the date of issue, so the clock is held at 2 April 2026 for the "02-04-2026"
    // looked up below.
    FixedClock relogio(QDate(2026, 4, 2), QTime(9, 30, 5));
    DiarioViagensListagem l(bd->connection(), Filtros{}, QString());
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    // Entries read page|y|x|text, with ">" before right-hand amounts and "*" after titles,
    // headings and totals. The eight amount columns start at 186 and step by 12.
    const QStringList cabecalho{
        "1|8|9|Ostrel, Ldª*", "1|14|9|Diário de Viagens*", "1|25|10|NºProcesso*", "1|25|26|Passageiro*",
        "1|25|62|Data*", "1|25|78|Hora*", "1|25|86|Itinerário Origem / Destino*", "1|25|126|Motivo*",
        "1|25|151|Estado B.*", "1|25|186|>Avião*", "1|25|198|>Alojam.*", "1|25|210|>Viatur.*", "1|25|222|>Alimen.*",
        "1|25|234|>Transp.*", "1|25|246|>Seguros*", "1|25|258|>Outros*", "1|25|270|>Total*"};
    QCOMPARE(c.desenhado.mid(0, cabecalho.size()), cabecalho);
    // A trip's own cells come first and then those of its leg. Its second leg, 4 lower, repeats
    // neither the trip nor a date it shares: 19:10 stands without one, while the leg of 06-03-2026
    // prints its own. The totals take the next row, 42 + 4 = 46.
    const QStringList corpo{
        "1|30|10|0000000007", "1|30|26|Ana Reis", "1|30|126|Reunião", "1|30|151|Emitido", "1|30|186|>250,00",
        "1|30|198|>90,00", "1|30|210|>0,00", "1|30|222|>35,50", "1|30|234|>12,00", "1|30|246|>8,00", "1|30|258|>0,00",
        "1|30|270|>395,50", "1|30|62|02-03-2026", "1|30|78|07:45", "1|30|86|Lisboa / Madrid",
        "1|34|78|19:10", "1|34|86|Madrid / Lisboa",
        "1|38|10|0000000009", "1|38|26|Bruno Costa", "1|38|126|Formação", "1|38|151|Reservado", "1|38|186|>120,00",
        "1|38|198|>0,00", "1|38|210|>0,00", "1|38|222|>0,00", "1|38|234|>0,00", "1|38|246|>0,00", "1|38|258|>0,00",
        "1|38|270|>120,00", "1|38|62|05-03-2026", "1|38|78|09:00", "1|38|86|Porto / Lisboa",
        "1|42|62|06-03-2026", "1|42|78|18:00", "1|42|86|Lisboa / Porto",
        "1|46|174|>Totais*", "1|46|186|>370,00*", "1|46|198|>90,00*", "1|46|210|>0,00*", "1|46|222|>35,50*",
        "1|46|234|>12,00*", "1|46|246|>8,00*", "1|46|258|>0,00*", "1|46|270|>515,50*"};
    QCOMPARE(c.desenhado.mid(cabecalho.size(), corpo.size()), corpo);
    // The closing rule is recorded as page|line|y|from-to, so it can be looked up like a text.
    QVERIFY(c.desenhado.contains(QStringLiteral("1|line|189|10-270")));
    QVERIFY(!c.desenhado.filter(QStringLiteral("Página: 1 / 1")).isEmpty());
    QVERIFY(prompter.operations().isEmpty());

    const QString pdf = apoio::pdftotext(c.pasta.filePath(QStringLiteral("listagem.pdf")));
    for (const char *t : {"Diário de Viagens", "NºProcesso", "Lisboa / Madrid", "Totais", "515,50", "Página: 1 / 1",
                          "Data Emissão : 02-04-2026"})
        QVERIFY2(pdf.contains(QString::fromUtf8(t)), t);
}

void TstDiarioViagens::quebraDePagina_data()
{
    QTest::addColumn<int>("pernasB");
    QTest::addColumn<QStringList>("pagina2");
    QTest::addColumn<QString>("totais");
    // 35 legs of A, then B's first leg on the last row of the page (170).
    QTest::newRow("B continua na página seguinte, sem repetir a viagem")
        << 3 << QStringList{"2|30|78|09:00", "2|30|86|Porto / Lisboa", "2|34|78|10:00", "2|34|86|Porto / Lisboa"}
        << "2|38|174|>Totais*";
    // A leg may stand as low as 170, and the totals may still follow it at 174 without starting a
    // page.
    QTest::newRow("última linha a 170: totais a 174 na mesma página") << 1 << QStringList{} << "1|174|174|>Totais*";
}

void TstDiarioViagens::quebraDePagina()
{
    QFETCH(int, pernasB);
    QFETCH(QStringList, pagina2);
    QFETCH(QString, totais);
    auto bd = exemploBd();
    // The trips and their costs stay and just their legs are replaced, so the totals are still
    // those of the worked example.
    bd->exec(QStringLiteral("DELETE FROM movviagens_linhas"));
    // The times run from 06:01 to 06:35, one per leg, so the order of the rows has no ties.
    bd->exec(QStringLiteral(
        "INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerarioorigem, itinerariodestino) "
        "SELECT '0000000007', '2026-03-02', to_char(time '06:00' + g * interval '1 minute', 'HH24:MI'), '00001', "
        "'00002' FROM generate_series(1, 35) g"));
    // The hours are 7 + g padded to two digits: 08:00, 09:00 and 10:00 for three legs. The padding
    // matters because times are compared as text.
    bd->exec(QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerarioorigem, itinerariodestino) "
                            "SELECT '0000000009', '2026-03-05', lpad((7 + g)::text, 2, '0') || ':00', '00003', '00001' "
                            "FROM generate_series(1, %1) g")
                .arg(pernasB));
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    DiarioViagensListagem l(bd->connection(), Filtros{}, QString());
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    // B's code and cost are printed beside its first leg on page 1, even when its other legs go
    // over to page 2.
    QVERIFY(c.desenhado.contains(QStringLiteral("1|170|10|0000000009")));
    QVERIFY(c.desenhado.contains(QStringLiteral("1|170|270|>120,00")));
    QVERIFY(c.desenhado.contains(totais));
    const int paginas = pagina2.isEmpty() ? 1 : 2;
    QStringList corpo2;
    // Keeps page 2's rows from 30 up to but not including 38, which drops the headings at 25, the
    // totals and the rules. A trip cell repeated after the break would land here and fail the
    // comparison.
    for (const QString &i : c.desenhado)
        if (i.startsWith(u"2|") && !i.contains(u"|line|") && i.section(u'|', 1, 1).toDouble() >= 30 &&
            i.section(u'|', 1, 1).toDouble() < 38)
            corpo2 << i;
    QCOMPARE(corpo2, pagina2);
    for (int p = 1; p <= paginas; ++p) {
        QVERIFY(c.desenhado.contains(QStringLiteral("%1|line|189|10-270").arg(p)));
        QVERIFY(!c.desenhado.filter(QStringLiteral("Página: %1 / %2").arg(p).arg(paginas)).isEmpty());
    }
    // Counted once, on the first page.
    QVERIFY(c.desenhado.contains(totais.section(u'|', 0, 1) + QStringLiteral("|270|>515,50*")));
}

void TstDiarioViagens::nulos()
{
    auto bd = exemploBd();
    // The Null amount and the unknown reason code belong to the first trip, whose cells are looked
    // up at row 30.
    bd->exec(QStringLiteral("UPDATE movviagens SET custo_hotel = NULL, motivoviagem = 'ZZZZZ' "
                            "WHERE idprocesso = '0000000007'"));
    // PostgreSQL sorts a Null last, so this leg stays second in its trip and is still found at row
    // 34.
    bd->exec(QStringLiteral("UPDATE movviagens_linhas SET hora = NULL, itinerariodestino = 'ZZZZZ' "
                            "WHERE idprocesso = '0000000007' AND hora = '19:10'"));
    // This leg is the second trip's last by date, so an empty time does not move it.
    bd->exec(QStringLiteral("UPDATE movviagens_linhas SET hora = '' WHERE hora = '18:00'"));
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    DiarioViagensListagem l(bd->connection(), Filtros{}, QString());
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    // No hotel cell, an empty reason, the unknown place blank beside " / ".
    QVERIFY(c.desenhado.filter(QRegularExpression(QStringLiteral("^1\\|30\\|198\\|"))).isEmpty());
    QVERIFY(c.desenhado.contains(QStringLiteral("1|30|126|")));
    QVERIFY(c.desenhado.contains(QStringLiteral("1|34|86|Madrid / ")));
    QVERIFY(c.desenhado.contains(QStringLiteral("1|34|78|")));
    QVERIFY(c.desenhado.contains(QStringLiteral("1|46|198|>0,00*")));
    // Only the Null time complains; the empty one prints nothing.
    QCOMPARE(prompter.operations(), QStringList{"alertError"});
    // A time that is Null raises a message but does not stop the listing, which has ended as
    // Mostrada above.
    QCOMPARE(prompter.calls.first().errorDescription, QStringLiteral("Hora Inválida!"));
}

void TstDiarioViagens::ecra()
{
    auto bd = exemploBd();
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    // The registry starts with the program's screens, and the reports then add theirs. The factory
    // is checked before use, because an entry can be there without one.
    RegistoEcras registo(ecrasDoPrograma());
    RegistaEcrasReports(registo);
    const EntradaEcra *e = registo.entrada(u"frmImpDiarioViagens");
    QVERIFY(e && e->temFabrica());
    QCOMPARE(registo.problemas(), QStringList());

    std::unique_ptr<QWidget> w = e->constroi();
    e->carrega(w.get());
    auto *f = qobject_cast<frmImpDiarioViagens *>(w.get());
    QVERIFY(f);
    QCOMPARE(f->findChild<QLabel *>(QStringLiteral("lblHotel"))->text(), QStringLiteral("Todos"));
    QCOMPARE(f->findChild<QLabel *>(QStringLiteral("lblViatura"))->text(), QStringLiteral("Todas"));
    // The date is typed in the regional form, day first, which is why the guard above must still
    // be alive here.
    f->findChild<Edatas *>(QStringLiteral("edatDataInicial"))->setConteudo(QStringLiteral("06-03-2026"));
    f->findChild<QLineEdit *>(QStringLiteral("txtItinerarioDestino"))->setText(QStringLiteral("00003"));
    apoio_listagens::Corrida c;
    // The output has to be handed over before the click, so that the run goes to the recorder
    // whose entries are read below.
    f->setSaida(c.saida());
    f->cmdImprimir_Click();
    QCOMPARE(f->ultimoFim(), FimListagem::Mostrada);
    // The filters pick one leg, Lisboa to Porto on the 6th. It is the second leg of its trip, yet
    // it prints the trip's code because its first leg is filtered out. One row at 30 puts the
    // totals at 34.
    QVERIFY(c.desenhado.contains(QStringLiteral("1|14|9|Diário de Viagens a partir de 06-03-2026*")));
    QVERIFY(c.desenhado.contains(QStringLiteral("1|30|10|0000000009")));
    QVERIFY(c.desenhado.contains(QStringLiteral("1|30|86|Lisboa / Porto")));
    QVERIFY(c.desenhado.contains(QStringLiteral("1|34|174|>Totais*")));

    // The date and destination typed before still hold. This passenger's trip has its legs on 2
    // March, so nothing matches and the notice is the first message of the whole test.
    f->findChild<QLineEdit *>(QStringLiteral("txtPassageiro"))->setText(QStringLiteral("00001"));
    f->cmdImprimir_Click();
    QCOMPARE(f->ultimoFim(), FimListagem::SemRegistos);
    QCOMPARE(prompter.operations(), QStringList{"alertInfo"});
}

// Every leg row carries its own trip's cells, not those of the trip read before it: also a leg
// whose code differs from its trip's in letter case, and a trip whose amounts are Null.
void TstDiarioViagens::celulasDaViagem()
{
    auto bd = apoio_listagens::baseDados(QStringLiteral("diarioviagens"));
    // The leg written "x" belongs to trip "X", and trip Y follows with no reason and no plane
    // cost, the cells that would show leftovers of the trip before it.
    for (const char *sql : {
             "INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Rui Sá'), ('00002', 'Eva Lobo')",
             "INSERT INTO tabmotivosviagem (motivoviagem, designacao) VALUES ('M1', 'Feira')",
             "INSERT INTO movviagens (idprocesso, data, passageiro, motivoviagem, custo_aviao, custo_total) VALUES "
             "('X', '2026-02-28', '00001', 'M1', 100, 100), ('Y', '2026-03-02', '00002', NULL, NULL, 50)",
             "INSERT INTO movviagens_linhas (idprocesso, data, hora) VALUES ('X', '2026-02-28', '08:00'), "
             "('x', '2026-03-01', '08:00'), ('X', '2026-03-02', '08:00'), ('Y', '2026-03-02', '10:00'), "
             "('Y', '2026-03-03', '10:00')"})
        bd->exec(QString::fromUtf8(sql));
    QStringList r;
    for (const auto &l : DiarioViagens::ler(bd->connection(), Filtros{}))
        r << QStringLiteral("%1|%2|%3|%4|%5")
                 .arg(l.idProcesso, l.passageiro, l.motivo,
                      l.custos[0] ? l.custos[0]->textoPonto() : QStringLiteral("nulo"),
                      l.custos[7] ? l.custos[7]->textoPonto() : QStringLiteral("nulo"));
    // A leg keeps its own spelling of the code and sorts by date among the others of its trip. Y's
    // empty reason and "nulo" show that Feira and 100 were not carried over, while its whole cost
    // of 50 was read.
    QCOMPARE(r, (QStringList{"X|Rui Sá|Feira|100|100", "x|Rui Sá|Feira|100|100", "X|Rui Sá|Feira|100|100",
                             "Y|Eva Lobo||nulo|50", "Y|Eva Lobo||nulo|50"}));
}

// A long journal is read while it is drawn: a trip whose legs run past the first batch prints
// its cells once, every leg is drawn and the totals count the trip once.
void TstDiarioViagens::lidaAosBocados()
{
    auto bd = exemploBd();
    bd->exec(QStringLiteral("DELETE FROM movviagens_linhas"));
    // The division is whole, so legs 1 to 99 fall on 1 March, 100 to 199 on the 2nd and 200 to 260
    // on the 3rd. The time is g minutes past midnight, which makes the last one 04:20.
    bd->exec(QStringLiteral(
        "INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerarioorigem, itinerariodestino) "
        "SELECT '0000000007', date '2026-03-01' + g / 100, to_char(time '00:00' + g * interval '1 minute', 'HH24:MI'), "
        "'00001', '00002' FROM generate_series(1, 260) g"));
    bd->exec(QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerarioorigem, itinerariodestino) "
                            "VALUES ('0000000009', '2026-03-05', '08:00', '00003', '00001')"));

    // In batches as small as one row, the rows and their marks are those of one read.
    QStringList inteira;
    for (const auto &l : DiarioViagens::ler(bd->connection(), Filtros{}))
        inteira << QStringLiteral("%1|%2|%3%4").arg(l.idProcesso, l.mostraData ? *l.data : QString(),
                                                     l.hora.toString(), l.novaViagem ? QStringLiteral("*") : QString());
    QCOMPARE(inteira.size(), 261);
    QCOMPARE(inteira.filter(QStringLiteral("*")).size(), 2);
    // One printed date for each of the long trip's three days; the remaining 257 of its rows leave
    // the date empty.
    QCOMPARE(inteira.filter(QRegularExpression(QStringLiteral("^0000000007\\|2026"))).size(), 3);
    DiarioViagens::Leitura leitura(bd->connection(), Filtros{});
    DiarioViagens::Linhas aosBocados;
    // Batches are added to the same list until a call returns false. With one row asked at a time,
    // the marks have to be right across the border between two batches.
    while (leitura.acrescenta(aosBocados, 1)) {
    }
    QStringList r;
    for (const auto &l : aosBocados)
        r << QStringLiteral("%1|%2|%3%4").arg(l.idProcesso, l.mostraData ? *l.data : QString(), l.hora.toString(),
                                              l.novaViagem ? QStringLiteral("*") : QString());
    QCOMPARE(r, inteira);

    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    DiarioViagensListagem l(bd->connection(), Filtros{}, QString());
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    // The journal runs over several pages, and still the long trip's code is drawn once.
    QCOMPARE(c.desenhado.filter(QStringLiteral("|10|0000000007")).size(), 1);
    QCOMPARE(c.desenhado.filter(QStringLiteral("|78|04:20")).size(), 1); // the last leg of the long trip
    // The height of the totals is left open here; what counts is that 260 legs add their trip's
    // 395.50 once.
    QVERIFY(!c.desenhado.filter(QRegularExpression(QStringLiteral("\\|270\\|>515,50\\*$"))).isEmpty());
}

// The first trips' rows come in a statement of their own, the rest after: wherever the cut
// falls, the rows, their order and their marks are those of one statement, also for legs whose
// code differs from their trip's in letter case, for a leg filter that leaves a trip out and for
// a date range (whose first part starts at its first trip, the rest read whole and passed over).
void TstDiarioViagens::partes_data()
{
    QTest::addColumn<std::vector<std::size_t>>("cortes");
    QTest::addColumn<QString>("destino");
    QTest::addColumn<bool>("umaSessao"); // a login the server allows one session only
    QTest::addColumn<QString>("dataInicial");
    QTest::addColumn<QString>("dataFinal");
    QTest::addColumn<int>("total"); // rows of the whole journal
    // The journal below has four trips, so the cuts run from its first trip to beyond its end,
    // singly and in series. The numbers in a series rise.
    const std::vector<std::vector<std::size_t>> cortes{{1}, {2}, {3}, {4}, {5}, {1, 2, 3}, {1, 3}, {2, 3, 4, 5}, {1, 9}};
    for (const auto &c : cortes)
        for (const char *destino : {"", "D2"}) {
            QStringList nome;
            for (const std::size_t n : c)
                nome << QString::number(n);
            // Three of the seven legs go to D2, those written "B", "a" and "D". Trip C has none
            // there, so a cut can fall on a trip that gives no rows.
            QTest::newRow(qPrintable(nome.join(u',') + u' ' + QLatin1String(destino))) << c << QString::fromLatin1(destino)
                                                                                       << false << QString() << QString()
                                                                                       << (*destino ? 3 : 7);
        }
    // The same reading, through a login that may hold a single connection.
    QTest::newRow("1,2,3 one session") << std::vector<std::size_t>{1, 2, 3} << QString() << true << QString() << QString() << 7;
    QTest::newRow("2 one session") << std::vector<std::size_t>{2} << QString() << true << QString() << QString() << 7;
    // From March: trip b keeps only its leg written "B"; the range's first trip is "A".
    for (const auto &c : std::vector<std::vector<std::size_t>>{{1}, {2}, {3}, {1, 2}, {2, 3}, {9}})
        QTest::addRow("%zu%s March", c.front(), c.size() > 1 ? "+" : "") << c << QString() << false << QStringLiteral("2026-03-01")
                                                << QStringLiteral("2026-03-31") << 6;
    // Just the two legs of trip d are on or after 3 March, fewer trips than the cut asks for.
    QTest::newRow("2 from March 3") << std::vector<std::size_t>{2} << QString() << false << QStringLiteral("2026-03-03")
                                    << QString() << 2;
    QTest::newRow("1 up to February") << std::vector<std::size_t>{1} << QString() << false << QString()
                                      << QStringLiteral("2026-02-28") << 1;
    QTest::newRow("1 March, D2") << std::vector<std::size_t>{1} << QStringLiteral("D2") << false
                                 << QStringLiteral("2026-03-01") << QStringLiteral("2026-03-31") << 3;
    // With no leg in the range there is no first trip to start from, and the journal has to come
    // out empty.
    QTest::newRow("1 no leg in range") << std::vector<std::size_t>{1} << QString() << false << QStringLiteral("2030-01-01")
                                       << QStringLiteral("2030-12-31") << 0;
    QTest::newRow("1 March one session") << std::vector<std::size_t>{1} << QString() << true
                                         << QStringLiteral("2026-03-01") << QString() << 6;
}

void TstDiarioViagens::partes()
{
    QFETCH(std::vector<std::size_t>, cortes);
    QFETCH(QString, destino);
    QFETCH(bool, umaSessao);
    QFETCH(QString, dataInicial);
    QFETCH(QString, dataFinal);
    QFETCH(int, total);
    auto bd = apoio_listagens::baseDados(QStringLiteral("diariopartes"));
    // Codes and legs mix their case on purpose of the order: "a" at 09:00 comes before "A" at
    // 10:00, and both belong to trip "A". Legs are inserted out of order as well.
    for (const char *sql : {
             "INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Rui Sá'), ('00002', 'Eva Lobo')",
             "INSERT INTO movviagens (idprocesso, data, passageiro, custo_total) VALUES "
             "('b', '2026-02-28', '00001', 10), ('A', '2026-03-02', '00002', 20), ('C', '2026-03-01', '00001', 30), "
             "('d', '2026-03-03', '00002', 40)",
             "INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerariodestino) VALUES "
             "('b', '2026-02-28', '08:00', 'D1'), ('B', '2026-03-01', '08:00', 'D2'), ('A', '2026-03-02', '10:00', 'D1'), "
             "('a', '2026-03-02', '09:00', 'D2'), ('C', '2026-03-01', '07:00', 'D1'), ('D', '2026-03-04', '10:00', 'D2'), "
             "('d', '2026-03-03', '10:00', 'D1')"})
        bd->exec(QString::fromUtf8(sql));
    Filtros f;
    f.destino = destino;
    f.dataInicial = dataInicial;
    f.dataFinal = dataFinal;
    // Reads the journal with the given cuts, two rows at a time, and writes a row as code, date if
    // shown, time, whole cost and the first-row mark. With it two readings can be compared as
    // lists.
    const auto linhas = [&](const std::vector<std::size_t> &c, const QSqlDatabase &db) {
        DiarioViagens::Leitura leitura(db, f, c);
        DiarioViagens::Linhas r;
        while (leitura.acrescenta(r, 2)) {
        }
        QStringList t;
        for (const auto &l : r)
            t << QStringLiteral("%1|%2|%3|%4%5").arg(l.idProcesso, l.mostraData ? *l.data : QString(), l.hora.toString(),
                                                    l.custos[7] ? l.custos[7]->textoPonto() : QString(),
                                                    l.novaViagem ? QStringLiteral("*") : QString());
        return t;
    };
    // The reading without cuts is the measure for the others. Its size is checked first, since two
    // readings that lost the same rows would still be equal.
    const QStringList inteira = linhas({}, bd->connection());
    QCOMPARE(inteira.size(), total);
    if (!umaSessao) {
        QCOMPARE(linhas(cortes, bd->connection()), inteira);
        return;
    }
    // The later parts' connections refused: the whole journal still comes, on the one session.
    const QString papel = QStringLiteral("zt_uma_sessao_%1").arg(QCoreApplication::applicationPid());
    bd->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(papel));
    // A limit of one connection makes the server refuse a second session. It has to be an ordinary
    // login, as PostgreSQL does not apply the limit to superusers.
    bd->exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'Segredo#1' CONNECTION LIMIT 1").arg(papel));
    bd->exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1").arg(papel));
    bd->exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(bd->name(), papel));
    {
        // The connection lives in a block of its own because removeDatabase() must run when no
        // QSqlDatabase object still refers to it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("uma_sessao"));
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(TestCluster::get().port);
        db.setDatabaseName(bd->name());
        db.setUserName(papel);
        db.setPassword(QStringLiteral("Segredo#1"));
        QVERIFY(db.open());
        QCOMPARE(linhas(cortes, db), inteira);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("uma_sessao"));
    // PostgreSQL will not drop a role that still holds rights, so the grants made above are taken
    // away first.
    bd->exec(QStringLiteral("DROP OWNED BY %1").arg(papel));
    bd->exec(QStringLiteral("DROP ROLE %1").arg(papel));
}

// A journal long enough for its later trips to be read side by side: every trip prints once,
// in order, with its amounts in the totals; cancelled on its second page, it stops there.
void TstDiarioViagens::longoLidoEmParalelo()
{
    auto bd = apoio_listagens::baseDados(QStringLiteral("diariolongo"));
    bd->exec(QStringLiteral("INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Rui Sá')"));
    // The codes are padded to ten digits, so their order as text is that of their numbers, and a
    // cost of 1 makes the total equal the number of trips.
    bd->exec(QStringLiteral("INSERT INTO movviagens (idprocesso, data, passageiro, custo_total) "
                            "SELECT lpad(g::text, 10, '0'), '2026-03-01', '00001', 1 FROM generate_series(1, 2500) g"));
    // The cross join gives each trip two legs, 5000 rows in all.
    bd->exec(QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerariodestino) "
                            "SELECT lpad(g::text, 10, '0'), '2026-03-01', h, 'D1' "
                            "FROM generate_series(1, 2500) g, (VALUES ('08:00'), ('18:00')) AS v(h)"));
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    {
        DiarioViagensListagem l(bd->connection(), Filtros{}, QString());
        apoio_listagens::Corrida c;
        QCOMPARE(c.corre(l), FimListagem::Mostrada);
        // Takes the ten-digit codes drawn at column 10, in the order drawn.
        const QStringList codigos = c.desenhado.filter(QRegularExpression(QStringLiteral("\\|10\\|\\d{10}$")));
        QCOMPARE(codigos.size(), 2500);
        // Entry i must end in i + 1 padded to ten digits: the first in 0000000001, the last in
        // 0000002500. Parts joined in the wrong order would fail at the first code out of place.
        for (int i = 0; i < codigos.size(); ++i)
            QVERIFY2(codigos[i].endsWith(QStringLiteral("%1").arg(i + 1, 10, 10, QLatin1Char('0'))), qPrintable(codigos[i]));
        QCOMPARE(c.desenhado.filter(QStringLiteral("|270|>1,00")).size(), 2500);
        // The last entry at column 270 is the total, 2500 trips at 1,00 each.
        QVERIFY(c.desenhado.filter(QStringLiteral("|270|")).last().endsWith(QStringLiteral("|>2.500,00*")));
    }
    DiarioViagensListagem l(bd->connection(), Filtros{}, QString());
    apoio_listagens::Corrida c;
    // A new listing and recorder are used, so the cancelled run shares nothing with the full one,
    // whose objects ended with their block.
    c.cancelaNaPagina = 2;
    QCOMPARE(c.corre(l), FimListagem::Cancelada);
}

void TstDiarioViagens::primeiraViagemDoIntervalo_data()
{
    QTest::addColumn<QStringList>("codigos");
    // The rows give no expected code. The test asks the database for it, so they hold under
    // whatever collation the database has.
    QTest::newRow("small before capital") << QStringList{"B", "a", "C", "A"};
    QTest::newRow("mixed case within a code") << QStringList{"Ab", "aC", "AB"};
    QTest::newRow("digits and letters") << QStringList{"0000000010", "0000000009", "x1"};
    QTest::newRow("accented least code") << QStringList{"É1", "f", "é2"};
    QTest::newRow("accented after its plain letter") << QStringList{"Á", "a", "b"};
    QTest::newRow("ligature and full width") << QStringList{"\uFB01", "fi", "\uFF3A", "z"};
    QTest::newRow("punctuation") << QStringList{"_1", "-2", "a"};
    QTest::newRow("none in the range") << QStringList{};
}

// The range's first trip as the journal orders its codes (lower case, in the database's
// collation), whatever the codes' case, accents and forms.
void TstDiarioViagens::primeiraViagemDoIntervalo()
{
    QFETCH(QStringList, codigos);
    auto bd = apoio_listagens::baseDados(QStringLiteral("diarioprimeira"));
    // The codes are bound as values, which spares quoting the punctuation and accents among them.
    for (const QString &c : codigos)
        Consulta::executa(bd->connection(),
                          FragmentoSql(QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data) VALUES (?, '2026-03-02')"),
                                       {c}));
    // Two legs outside March. Either could come out as the first trip if one of the range's bounds
    // were left out.
    bd->exec(QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data) VALUES ('0', '2026-01-01'), ('A0', '2026-05-01')"));
    Filtros f;
    f.dataInicial = QStringLiteral("2026-03-01");
    f.dataFinal = QStringLiteral("2026-03-31");
    // The plain minimum over the range is slow but obvious, and serves as the measure for the
    // statement under test.
    const QVariant exacta = Consulta::primeiroValor(
        bd->connection(), FragmentoSql("SELECT min(lower(idprocesso::text)) FROM movviagens_linhas "
                                       "WHERE data BETWEEN '2026-03-01' AND '2026-03-31'"));
    const QVariant primeira = Consulta::primeiroValor(bd->connection(), *DiarioViagens::consultaPrimeiraViagem(f));
    QCOMPARE(primeira.toString(), exacta.toString());
    // A Null and an empty text read the same as strings, so the case without legs in the range
    // needs a check of its own.
    QCOMPARE(primeira.isNull(), codigos.isEmpty());
}

void TstDiarioViagens::inicioDoIntervalo_data()
{
    QTest::addColumn<int>("pernas");
    QTest::addColumn<QString>("corte"); // empty: fewer legs in the range
    // March's legs in code order: a (the first trip's second leg), c and C, E; b has only
    // February's, d April's.
    QTest::newRow("1") << 1 << "A";
    QTest::newRow("2: past a trip with none in the range") << 2 << "C";
    QTest::newRow("3: the same trip's second leg") << 3 << "C";
    QTest::newRow("4") << 4 << "E";
    // Four legs cannot make five, so there is no cut, though the first trip is still given.
    QTest::newRow("5: fewer") << 5 << QString();
}

// A date range's first part is cut on the range's legs, not on trips: the trips from its first
// one up to the cut hold at least that many of its legs (the first read takes them all), and
// the trip before the cut fewer.
void TstDiarioViagens::inicioDoIntervalo()
{
    QFETCH(int, pernas);
    QFETCH(QString, corte);
    auto bd = apoio_listagens::baseDados(QStringLiteral("diarioinicio"));
    // Trips a and c have legs under both spellings, so their count is right only when case is
    // ignored. Trip a's February leg must not count.
    bd->exec(QStringLiteral("INSERT INTO movviagens_linhas (idprocesso, data) VALUES ('A', '2026-02-10'), "
                            "('a', '2026-03-05'), ('b', '2026-02-01'), ('B', '2026-02-02'), ('c', '2026-03-01'), "
                            "('C', '2026-03-02'), ('d', '2026-04-01'), ('E', '2026-03-20')"));
    Filtros f;
    f.dataInicial = QStringLiteral("2026-03-01");
    f.dataFinal = QStringLiteral("2026-03-31");
    // The statement gives one row with two columns: the range's first trip and the trip where the
    // cut falls.
    const std::optional<QSqlRecord> r =
        Consulta::primeiraLinha(bd->connection(), *DiarioViagens::consultaInicioIntervalo(f, std::size_t(pernas)));
    QVERIFY(r);
    // The first trip comes in lower case, as the order compares it, while the cut's case is left
    // open below.
    QCOMPARE(r->value(0).toString(), QStringLiteral("a"));
    QCOMPARE(r->isNull(1), corte.isEmpty());
    if (!corte.isEmpty())
        QCOMPARE(r->value(1).toString().toUpper(), corte);
    f.dataInicial = QStringLiteral("2030-01-01");
    f.dataFinal = QStringLiteral("2030-12-31");
    const std::optional<QSqlRecord> nenhuma =
        Consulta::primeiraLinha(bd->connection(), *DiarioViagens::consultaInicioIntervalo(f, std::size_t(pernas)));
    // An empty range still gives its row, with both columns Null, so the caller has to test the
    // values and not the presence of a row.
    QVERIFY(nenhuma && nenhuma->isNull(0) && nenhuma->isNull(1));
}

void TstDiarioViagens::totaisAlemDaMoeda()
{
    // Three trips of 9 x 10^14 by plane, one leg each: the plane and whole totals pass a Moeda, exact.
    auto bd = apoio_listagens::baseDados(QStringLiteral("diarioviagens_largas"));
    for (const char *sql : {
             "INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Rui Sá')",
             "INSERT INTO movviagens (idprocesso, data, passageiro, custo_aviao, custo_total) "
             "SELECT 'V' || n, '2026-03-02', '00001', 900000000000000, 900000000000000 FROM generate_series(1, 3) n",
             "INSERT INTO movviagens_linhas (idprocesso, data, hora, itinerarioorigem, itinerariodestino) "
             "SELECT 'V' || n, '2026-03-02', '10:00', '00001', '00002' FROM generate_series(1, 3) n"})
        bd->exec(QString::fromUtf8(sql));
    // The sum is 3 x 900000000000000 = 2700000000000000. Position 1 is the hotel column, which was
    // given no cost and comes out as 0.
    const auto totais = DiarioViagens::totais(DiarioViagens::ler(bd->connection(), Filtros{}));
    QCOMPARE(totais[0]->textoPonto(), QStringLiteral("2700000000000000"));
    QCOMPARE(totais[1]->textoPonto(), QStringLiteral("0"));

    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    DiarioViagensListagem l(bd->connection(), Filtros{}, QString());
    apoio_listagens::Corrida c;
    QCOMPARE(c.corre(l), FimListagem::Mostrada);
    QVERIFY(prompter.operations().isEmpty());
    // The amount stands twice on each trip's row, under plane and under the whole cost: 3 x 2 = 6.
    // The totals row repeats the pair once, hence 2.
    QCOMPARE(c.desenhado.filter(QStringLiteral(">900.000.000.000.000,00")).size(), 6);
    QCOMPARE(c.desenhado.filter(QStringLiteral(">2.700.000.000.000.000,00*")).size(), 2);
    QVERIFY(c.desenhado.filter(QStringLiteral("excede")).isEmpty());
}

// The generated .moc follows because this source file declares the Q_OBJECT class itself.
ZELVANI_TEST_MAIN(TstDiarioViagens)
#include "tst_diario_viagens.moc"
