// The ten master-table listings: statement, header, rows, cuts, pages, footer and PDF of each,
// and how a printout ends when there is nothing to print, the chooser is cancelled, the user
// cancels, or the connection fails before or during the read.
#include "apoio_listagens.h"
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include "reports/listagem_tabela.h"

#include <QProcess>
#include <QtTest>

namespace {

// The result is a reference and needs something to refer to, so a misspelt form name aborts the
// whole program instead of failing a single row.
const ListagemTabelaDescricao &descricao(const QString &form)
{
    const ListagemTabelaDescricao *d = ListagensTabelas::descricao(form);
    if (!d)
        qFatal("no listing %s", qPrintable(form));
    return *d;
}

// Catches the footer's texts and the page number. The footer's rule has no text to go by and is
// left out by linhasDaPagina() through its "line" field.
bool eRodape(const QString &item)
{
    return item.contains(u"Data Emissão") || item.contains(u"Zelvani") || item.contains(u"Página");
}

// "y|x|text" of the rows of one page: below the header, above the footer.
QStringList linhasDaPagina(const QStringList &itens, int pagina)
{
    // Items look like "1|30|10|00001": page, y, x, text. The window from 30 to 262 leaves out the
    // titles at 25 and holds the last row of a full page, at 258. The page is dropped from the
    // result, and joining the remaining fields restores a text that itself contains a bar.
    QStringList r;
    for (const QString &i : itens) {
        const QStringList c = i.split(u'|');
        if (c[0].toInt() == pagina && c[1] != u"line" && c[1].toDouble() >= 30 && c[1].toDouble() <= 262 &&
            !eRodape(i))
            r << c.mid(1).join(u'|');
    }
    return r;
}

QStringList daPagina(const QStringList &itens, int pagina)
{
    // Anchored at the start and closed by the bar, so page 1 takes neither page 10 nor a "1|"
    // further along in an item. The drawing order is kept.
    return itens.filter(QRegularExpression(QStringLiteral("^%1\\|").arg(pagina)));
}

// The server process behind this very connection. It has to be asked while the session is alive,
// before the number is handed to terminaSessao().
qint64 pidDe(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT pg_backend_pid()")) || !q.next())
        qFatal("no backend pid");
    return q.value(0).toLongLong();
}

// Ends that session from another connection, as a server restart or a dropped network would.
void terminaSessao(qint64 pid, const QString &baseDados)
{
    // Closing leaves the connection's name registered with Qt; init() removes it before the next
    // test. A QVERIFY that fails in this helper returns from the helper only: the test is marked
    // as failed, yet its caller carries on.
    QSqlDatabase outra = TestCluster::get().superuserConnection(QStringLiteral("carrasco"), baseDados);
    QVERIFY(outra.open());
    QSqlQuery q(outra);
    QVERIFY(q.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)));
    outra.close();
}

// Needs the pdftotext program on the path; the final "-" sends the text to standard output and
// -layout keeps the columns side by side. If the program cannot start, the result is empty and the
// caller's search for a text fails.
QString textoPdf(const QString &ficheiro)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), ficheiro, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Each test, and each row of a data-driven one, gets a database of its own. The exact positions
// and counts expected below depend on that, and so do the tests that end sessions or close the
// database to new connections.
class TstListagensTabelas : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_bd = apoio_listagens::baseDados(QStringLiteral("listtab"));
        // The name is used again by every test that needs a second connection; removing one that
        // was never added does nothing.
        QSqlDatabase::removeDatabase(QStringLiteral("carrasco"));
    }
    void cleanup() { m_bd.reset(); }
    void listagem_data();
    void listagem();
    void cortes_data();
    void cortes();
    void paginas();
    void fins_data();
    void fins();
    void leituraFalhaAMeio();
    void semOutraLigacao();

private:
    // The short way for tests that need only the outcome and what the run recorded. The listing
    // lives just for this call, while the pages stay in the caller's Corrida. Tests that replace
    // one of the hooks build the listing themselves.
    FimListagem imprime(apoio_listagens::Corrida &c, const QString &form, const QString &ordem,
                        const QString &regiao = ListagensTabelas::Todas)
    {
        ListagemTabela l(m_bd->connection(), descricao(form), ordem, regiao);
        return correListagemTabela(l, c.saida());
    }

    std::unique_ptr<TestDatabase> m_bd;
};

// Expected items are written "y|x|text": titles at y 25, the first row at 30 and each following
// one 4 lower. The closing * of a title belongs to the recorded form and not to the printed text;
// listagem() takes it off before searching the PDF.
void TstListagensTabelas::listagem_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("ordem");
    QTest::addColumn<QString>("regiao");
    QTest::addColumn<QString>("dados");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("valores");
    QTest::addColumn<QStringList>("titulos");
    QTest::addColumn<QStringList>("linhas");

    const QString todas = ListagensTabelas::Todas;
    // The rows cover the cases that differ in print. They are inserted out of order, so the sort
    // shows; number 0 must be left out; a NULL field draws no item at all, while the empty
    // contribuinte of 00004 draws an empty one, "42|170|".
    const QString passageiros =
        "INSERT INTO tabpassageiros (numregisto, passageiro, designacao, regiao, concelho, contribuinte) VALUES "
        "(1, '00002', 'Zé Lopes', 'Lisboa', 'Sintra', '123456789'), (2, '00001', 'Ana Brito', NULL, NULL, NULL), "
        "(3, '00003', 'Bia Dias', 'LISBOA', 'Amadora', '999'), (4, '00004', 'Rui Melo', 'Porto', 'Maia', ''), "
        "(0, '00009', 'Apagado', 'Lisboa', 'Sintra', '1')";
    const QStringList titulosPassageiros{"25|10|Código*", "25|20|Designação*", "25|80|Região*", "25|130|Concelho*",
                                         "25|170|Contribuinte*"};
    QTest::newRow("passageiros por código")
        << "frmImpTabPassageiros" << "Passageiro" << todas << passageiros
        << "SELECT * FROM TabPassageiros WHERE numregisto > 0 ORDER BY Passageiro NULLS FIRST" << QVariantList{}
        << titulosPassageiros
        << QStringList{"30|10|00001", "30|20|Ana Brito",  "34|10|00002",  "34|20|Zé Lopes", "34|80|Lisboa",
                       "34|130|Sintra", "34|170|123456789", "38|10|00003", "38|20|Bia Dias", "38|80|LISBOA",
                       "38|130|Amadora", "38|170|999", "42|10|00004", "42|20|Rui Melo", "42|80|Porto",
                       "42|130|Maia", "42|170|"};
    // The region as the combo shows it, matched without regard to case.
    QTest::newRow("passageiros de uma região, por região e concelho")
        << "frmImpTabPassageiros" << "Regiao,Concelho,Designacao" << "Lisboa" << passageiros
        << "SELECT * FROM TabPassageiros WHERE numregisto > 0 AND lower(regiao) = lower(?) ORDER BY Regiao NULLS "
           "FIRST, Concelho NULLS FIRST, Designacao NULLS FIRST"
        << QVariantList{"Lisboa"} << titulosPassageiros
        << QStringList{"30|10|00002", "30|20|Zé Lopes", "30|80|Lisboa", "30|130|Sintra", "30|170|123456789",
                       "34|10|00003", "34|20|Bia Dias", "34|80|LISBOA", "34|130|Amadora", "34|170|999"};
    // The order arrives as "designacao" and leaves as "Designacao": keys are matched without
    // regard to case, and the statement carries the listing's own spelling. Astória, inserted
    // second, therefore prints first, with nothing at x 80 or 170 for its NULL email and zone.
    QTest::newRow("hotéis por designação")
        << "frmImpTabHoteis" << "designacao" << todas
        << "INSERT INTO tabhoteis (hotel, designacao, email, contacto, zona) VALUES "
           "('00001', 'Tivoli', 't@h.pt', '213', 'LIS'), ('00002', 'Astória', NULL, 'Rita', NULL)"
        << "SELECT * FROM TabHoteis WHERE numregisto > 0 ORDER BY Designacao NULLS FIRST" << QVariantList{}
        << QStringList{"25|10|Código*", "25|20|Designação*", "25|80|Email*", "25|140|Contacto*", "25|170|Zona/Sigla*"}
        << QStringList{"30|10|00002", "30|20|Astória", "30|140|Rita", "34|10|00001", "34|20|Tivoli", "34|80|t@h.pt",
                       "34|140|213", "34|170|LIS"};
    QTest::newRow("agências")
        << "frmImpTabAgencias" << "Agencia" << todas
        << "INSERT INTO tabagencias (agencia, designacao, email, contacto) VALUES ('A1', 'Abreu', 'a@b.pt', 'Joana')"
        << "SELECT * FROM TabAgencias WHERE numregisto > 0 ORDER BY Agencia NULLS FIRST" << QVariantList{}
        << QStringList{"25|10|Código*", "25|20|Designação*", "25|80|Email*", "25|140|Contacto*"}
        << QStringList{"30|10|A1", "30|20|Abreu", "30|80|a@b.pt", "30|140|Joana"};
    // An unknown order never reaches the statement.
    QTest::newRow("seguradoras, ordem desconhecida")
        << "frmImpTabSeguradoras" << "Designacao; DROP TABLE x" << todas
        << "INSERT INTO tabseguradoras (seguradora, designacao, email, contacto) VALUES ('S2', 'Alfa', NULL, NULL), "
           "('S1', 'Zeta', 'z@s.pt', '21')"
        << "SELECT * FROM TabSeguradoras WHERE numregisto > 0 ORDER BY Seguradora NULLS FIRST" << QVariantList{}
        << QStringList{"25|10|Código*", "25|20|Designação*", "25|80|Email*", "25|140|Contacto*"}
        << QStringList{"30|10|S1", "30|20|Zeta", "30|80|z@s.pt", "30|140|21", "34|10|S2", "34|20|Alfa"};
    // Only 1 prints as Sim. Both 0 and 2 print as Não, and NULL leaves the column without an item,
    // so an unknown answer is not turned into a no.
    QTest::newRow("motivos da viagem")
        << "frmImpTabMotivosViagem" << "MotivoViagem" << todas
        << "INSERT INTO tabmotivosviagem (motivoviagem, designacao, formacao) VALUES ('M1', 'Curso', 1), "
           "('M2', 'Feira', 0), ('M3', 'Visita', 2), ('M4', 'Outro', NULL)"
        << "SELECT * FROM TabMotivosViagem WHERE numregisto > 0 ORDER BY MotivoViagem NULLS FIRST" << QVariantList{}
        << QStringList{"25|10|Código*", "25|20|Designação*", "25|170|Formação*"}
        << QStringList{"30|10|M1", "30|20|Curso", "30|170|Sim", "34|10|M2", "34|20|Feira", "34|170|Não",
                       "38|10|M3", "38|20|Visita", "38|170|Não", "42|10|M4", "42|20|Outro"};
    // Shared by the three listings that have just a code and a name.
    const QStringList doisTitulos{"25|10|Código*", "25|20|Designação*"};
    QTest::newRow("centros de custo")
        << "frmImpTabCentroCustos" << "Designacao" << todas
        << "INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('C1', 'vendas'), ('C2', 'Compras')"
        << "SELECT * FROM TabCentroCustos WHERE numregisto > 0 ORDER BY Designacao NULLS FIRST" << QVariantList{}
        << doisTitulos << QStringList{"30|10|C2", "30|20|Compras", "34|10|C1", "34|20|vendas"};
    QTest::newRow("estados do bilhete")
        << "frmImpTabEstadosBilhete" << "EstadoBilhete" << todas
        << "INSERT INTO tabestadosbilhete (estadobilhete, designacao) VALUES ('E1', 'Emitido')"
        << "SELECT * FROM TabEstadosBilhete WHERE numregisto > 0 ORDER BY EstadoBilhete NULLS FIRST" << QVariantList{}
        << doisTitulos << QStringList{"30|10|E1", "30|20|Emitido"};
    // The name is NULL, so the row consists of its code alone.
    QTest::newRow("viaturas")
        << "frmImpTabViaturas" << "Viatura" << todas
        << "INSERT INTO tabviaturas (viatura, designacao) VALUES ('V1', NULL)"
        << "SELECT * FROM TabViaturas WHERE numregisto > 0 ORDER BY Viatura NULLS FIRST" << QVariantList{}
        << doisTitulos << QStringList{"30|10|V1"};
    // Users without an account first, the NULL one before the empty one.
    QTest::newRow("utilizadores por email")
        << "frmImpTabUtilizadores" << "Email_Conta" << todas
        << "INSERT INTO tabutilizadores (utilizador, email_conta) VALUES ('ana', 'a@x.pt'), ('rui', ''), "
           "('zé', NULL)"
        << "SELECT * FROM TabUtilizadores WHERE numregisto > 0 ORDER BY Email_Conta NULLS FIRST" << QVariantList{}
        << QStringList{"25|10|Utilizador*", "25|100|Email*"}
        << QStringList{"30|10|zé", "34|10|rui", "34|100|", "38|10|ana", "38|100|a@x.pt"};
    QTest::newRow("itinerários")
        << "frmImpTabItinerarios" << "Itinerario" << todas
        << "INSERT INTO tabitinerarios (itinerario, designacao, zona) VALUES ('I1', 'Lisboa', 'LIS')"
        << "SELECT * FROM TabItinerarios WHERE numregisto > 0 ORDER BY Itinerario NULLS FIRST" << QVariantList{}
        << QStringList{"25|10|Código*", "25|20|Designação*", "25|170|Zona/Sigla*"}
        << QStringList{"30|10|I1", "30|20|Lisboa", "30|170|LIS"};
}

// Follows one printout through its stages: the statement built from the order and region, the
// items drawn from the rows it reads, and the text of the resulting PDF. The statement is compared
// first, so a wrong query is reported as such and not as a puzzling difference in rows.
void TstListagensTabelas::listagem()
{
    QFETCH(QString, form);
    QFETCH(QString, ordem);
    QFETCH(QString, regiao);
    QFETCH(QString, dados);
    QFETCH(QString, sql);
    QFETCH(QVariantList, valores);
    QFETCH(QStringList, titulos);
    QFETCH(QStringList, linhas);
    RecordingPrompter prompter;
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    FixedClock relogio(QDate(2026, 4, 2), QTime(9, 30, 5));
    const ListagemTabelaDescricao &d = descricao(form);
    const FragmentoSql consulta = ListagensTabelas::consulta(d, ordem, regiao);
    QCOMPARE(consulta.texto, sql);
    // The region travels as a bound value and not inside the text; with all regions chosen the
    // list is empty.
    QCOMPARE(consulta.valores, valores);

    m_bd->exec(dados);
    apoio_listagens::Corrida c;
    ListagemTabela l(m_bd->connection(), d, ordem, regiao);
    QCOMPARE(correListagemTabela(l, c.saida()), FimListagem::Mostrada);
    QVERIFY(prompter.calls.isEmpty());
    // The chooser remembers the printer under the form name; the document is named by the caption.
    QCOMPARE(c.chaveEscolha, form);
    QCOMPARE(c.documento->numeroPaginas(), 1);

    const QStringList pagina = daPagina(c.desenhado, 1);
    // The company's name and the caption are the first two things drawn, so they are looked for by
    // place in the list and not by position on the paper.
    QCOMPARE(pagina.mid(0, 2), (QStringList{"1|8|9|Ostrel, Ldª*", "1|14|9|" + d.caption + "*"}));
    // The titles are the items at y 25. Cutting two characters takes off "1|", which is enough
    // because this printout has a single page.
    QStringList cabecalho;
    for (const QString &i : pagina)
        if (i.split(u'|')[1] == u"25")
            cabecalho << i.mid(2);
    QCOMPARE(cabecalho, titulos);
    QCOMPARE(linhasDaPagina(c.desenhado, 1), linhas);
    // The footer once, then the page number.
    QCOMPARE(pagina.filter(QStringLiteral("|line|")).size(), 1);
    QCOMPARE(pagina.filter(QStringLiteral("Data Emissão : 02-04-2026 09:30:05")).size(), 1);
    QCOMPARE(pagina.filter(QStringLiteral("Página: 1 / 1")).size(), 1);

    const QString texto = textoPdf(c.pdf());
    QVERIFY2(texto.contains(d.caption), qPrintable(texto));
    // Everything from the third field on is the text itself: "30|10|00001" gives "00001".
    QVERIFY2(texto.contains(linhas.first().section(u'|', 2)), qPrintable(texto));
    QVERIFY2(texto.contains(titulos.last().section(u'|', 2).chopped(1)), qPrintable(texto));
}

// Each row fills one field with a text of the given length, as long as the table is expected to
// hold, and gives the width in millimetres at which the listing shortens it. The same kind of
// field can differ between listings: a hotel's contact is cut at 30, an agency's is not cut.
void TstListagensTabelas::cortes_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<int>("comprimento");
    QTest::addColumn<double>("largura"); // 0: printed whole

    QTest::newRow("designação do passageiro") << "frmImpTabPassageiros" << "TabPassageiros" << "Designacao" << 100 << 60.0;
    QTest::newRow("região") << "frmImpTabPassageiros" << "TabPassageiros" << "Regiao" << 50 << 40.0;
    QTest::newRow("concelho") << "frmImpTabPassageiros" << "TabPassageiros" << "Concelho" << 50 << 50.0;
    QTest::newRow("contribuinte") << "frmImpTabPassageiros" << "TabPassageiros" << "Contribuinte" << 20 << 0.0;
    QTest::newRow("email do hotel") << "frmImpTabHoteis" << "TabHoteis" << "Email" << 255 << 60.0;
    QTest::newRow("contacto do hotel") << "frmImpTabHoteis" << "TabHoteis" << "Contacto" << 50 << 30.0;
    QTest::newRow("zona do hotel") << "frmImpTabHoteis" << "TabHoteis" << "Zona" << 50 << 0.0;
    QTest::newRow("contacto da agência") << "frmImpTabAgencias" << "TabAgencias" << "Contacto" << 50 << 0.0;
    QTest::newRow("email da seguradora") << "frmImpTabSeguradoras" << "TabSeguradoras" << "Email" << 255 << 60.0;
    QTest::newRow("nome do centro") << "frmImpTabCentroCustos" << "TabCentroCustos" << "Designacao" << 100 << 60.0;
    QTest::newRow("zona do itinerário") << "frmImpTabItinerarios" << "TabItinerarios" << "Zona" << 50 << 0.0;
    // Cut to 890 mm: wider than the page, so never shortened.
    QTest::newRow("email do utilizador") << "frmImpTabUtilizadores" << "TabUtilizadores" << "Email_Conta" << 255 << 0.0;
    QTest::newRow("login") << "frmImpTabUtilizadores" << "TabUtilizadores" << "Utilizador" << 128 << 0.0;
}

void TstListagensTabelas::cortes()
{
    QFETCH(QString, form);
    QFETCH(QString, tabela);
    QFETCH(QString, campo);
    QFETCH(int, comprimento);
    QFETCH(double, largura);
    RecordingPrompter prompter;
    // Digits counted from 0 to 9 over and over, one per turn, so the length comes out exact and
    // the place of a cut can be read from the last digit. For 20 it is 01234567890123456789.
    QString longo;
    for (int i = 0; longo.size() < comprimento; ++i)
        longo += QString::number(i % 10);
    // Only the field under test is filled. The others that are named here stay out of the
    // statement, so what is looked for below cannot be mistaken for another long text.
    m_bd->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ('%3')").arg(tabela, campo, longo));
    apoio_listagens::Corrida c;
    const ListagemTabelaDescricao &d = descricao(form);
    // Any valid order would do for a single row; the first key that the listing offers is taken.
    QCOMPARE(imprime(c, form, d.chavesOrdem().first()), FimListagem::Mostrada);
    // Found by its first ten digits, which survive even the narrowest cut, and read up to the "@"
    // that ends the text. If nothing was drawn it stays empty and the comparison fails.
    QString desenhado;
    for (const QString &linha : apoio::linhas(c.documento->pagina(1)))
        if (linha.startsWith(longo.left(10)))
            desenhado = linha.section(u'@', 0, 0);
    if (largura == 0) {
        QCOMPARE(desenhado, longo);
        return;
    }
    // The longest beginning that fits with "..." in the width (100 twips a character here).
    const int cabem = int(largura * 56.7f) / 100;
    // The three dots take their room from the text. For 60 mm, 60 * 56.7 is 3402 twips, so 34
    // characters fit: 31 digits and the dots. For 30 mm it is 1701, so 17 fit: 14 digits and the
    // dots.
    QCOMPARE(desenhado, longo.left(cabem - 3) + QStringLiteral("..."));
}

void TstListagensTabelas::paginas()
{
    // A page holds rows at 30, 34, ... while below mY - 30 (260 on A4): 58 rows.
    RecordingPrompter prompter;
    // 117 is 58 + 58 + 1: two full pages and one row over. With a limit wrong by one row the
    // counts and the first code of the later pages would no longer agree.
    m_bd->exec("INSERT INTO tabviaturas (viatura, designacao) SELECT lpad(g::text, 5, '0'), 'Viatura ' || g "
               "FROM generate_series(1, 117) g");
    apoio_listagens::Corrida c;
    QCOMPARE(imprime(c, "frmImpTabViaturas", "Viatura"), FimListagem::Mostrada);
    QCOMPARE(c.documento->numeroPaginas(), 3);
    for (int pg = 1; pg <= 3; ++pg) {
        // The code column at x 10 has one item per row, so counting it counts rows; the names at x
        // 20 would double the number.
        const QStringList linhas = linhasDaPagina(c.desenhado, pg).filter(QRegularExpression("\\|10\\|"));
        const int nestas = pg < 3 ? 58 : 1;
        QCOMPARE(linhas.size(), nestas);
        // The first code continues from the page before, with no row lost or repeated at the
        // break: page 2 starts at 1 * 58 + 1, printed 00059, and page 3 at 00117.
        QCOMPARE(linhas.first(), QStringLiteral("30|10|%1").arg((pg - 1) * 58 + 1, 5, 10, QChar(u'0')));
        // A full page ends at 30 + 4 * 57 = 258; the single row of page 3 stays at 30.
        QCOMPARE(linhas.last().section(u'|', 0, 0).toInt(), 30 + 4 * (nestas - 1));
        const QStringList pagina = daPagina(c.desenhado, pg);
        // Each page its header with the member's titles, its footer and its number.
        QCOMPARE(pagina.filter(QStringLiteral("|25|20|Designação*")).size(), 1);
        QCOMPARE(pagina.filter(QStringLiteral("Data Emissão")).size(), 1);
        QCOMPARE(pagina.filter(QStringLiteral("Página: %1 / 3").arg(pg)).size(), 1);
    }
}

void TstListagensTabelas::fins_data()
{
    QTest::addColumn<QString>("dados");
    // The chooser's answer: 0 gives up, 1 shows on the screen, 2 goes to the printer.
    QTest::addColumn<int>("escolha");
    QTest::addColumn<int>("cancelaNaPagina");
    QTest::addColumn<bool>("semLigacao");
    // Held as a plain int, so the enum needs no registration with Qt's type system to be a column.
    QTest::addColumn<int>("fim");
    QTest::addColumn<QStringList>("mensagem"); // operation, title, text
    QTest::addColumn<int>("paginas");
    // Footers expected in all; one fewer than the pages when the run is cut.
    QTest::addColumn<int>("rodapes");

    // 100 rows make two pages, 58 and 42, so there is a finished page before the one on which the
    // run is cancelled.
    const QString cem = "INSERT INTO tabviaturas (viatura, designacao) SELECT lpad(g::text, 5, '0'), 'V' "
                        "FROM generate_series(1, 100) g";
    const QStringList nada{"alertInfo", "Impressão de Documentos", "Não existem registos para imprimir!"};
    QTest::newRow("tabela vazia") << "" << 1 << 0 << false << int(FimListagem::SemRegistos) << nada << 0 << 0;
    // Records numbered 0 or below do not count as rows, so a table holding nothing else ends just
    // like an empty one.
    QTest::newRow("só registos 0 e abaixo")
        << "INSERT INTO tabviaturas (numregisto, viatura) VALUES (0, 'A'), (-3, 'B')" << 1 << 0 << false
        << int(FimListagem::SemRegistos) << nada << 0 << 0;
    // Giving up at the chooser is the user's own decision: no message follows and no page is
    // drawn.
    QTest::newRow("escolha cancelada") << cem << 0 << 0 << false << int(FimListagem::Desistiu) << QStringList{} << 0 << 0;
    QTest::newRow("impressora") << cem << 2 << 0 << false << int(FimListagem::Mostrada) << QStringList{} << 2 << 2;
    // The pages drawn so far; the last one without its footer.
    QTest::newRow("cancelada na página 2")
        << cem << 1 << 2 << false << int(FimListagem::Cancelada) << QStringList{} << 2 << 1;
    // A statement that cannot run is not an empty table.
    QTest::newRow("ligação perdida")
        << cem << 1 << 0 << true << int(FimListagem::Falhou)
        << QStringList{"alertError", "Impressão da Tabela de Viaturas", "cmdImprimir_Click"} << 0 << 0;
}

// Runs one printout to each of its possible ends and checks what the user is told, whether the
// chooser appeared, and how much was drawn and shown.
void TstListagensTabelas::fins()
{
    QFETCH(QString, dados);
    QFETCH(int, escolha);
    QFETCH(int, cancelaNaPagina);
    QFETCH(bool, semLigacao);
    QFETCH(int, fim);
    QFETCH(QStringList, mensagem);
    QFETCH(int, paginas);
    QFETCH(int, rodapes);
    RecordingPrompter prompter;
    if (!dados.isEmpty())
        m_bd->exec(dados);
    // This comes after the data is in and before the run starts, so the listing finds its
    // connection already dead when it first uses it.
    if (semLigacao)
        terminaSessao(pidDe(m_bd->connection()), m_bd->name());
    apoio_listagens::Corrida c;
    c.escolha = qint16(escolha);
    c.cancelaNaPagina = cancelaNaPagina;
    QCOMPARE(int(imprime(c, "frmImpTabViaturas", "Viatura")), fim);
    // All the messages in one flat list, three entries for each. A second message, or one where
    // none is expected, makes the lists differ.
    QStringList dito;
    for (const PromptCall &p : prompter.calls)
        dito << p.operation << p.titulo << p.mensagem;
    QCOMPARE(dito, mensagem);
    // The chooser is asked only once the read has found something to print; an empty table or a
    // failed statement ends the run earlier. The condition groups as (SemRegistos or semLigacao) ?
    // 0 : 1.
    QCOMPARE(c.escolhas, fim == int(FimListagem::SemRegistos) || semLigacao ? 0 : 1);
    QCOMPARE(c.mostrado, paginas > 0);
    QCOMPARE(c.documento->numeroPaginas(), paginas);
    // The date appears once in each footer, so this counts the footers.
    QCOMPARE(c.desenhado.filter(QStringLiteral("Data Emissão")).size(), rodapes);
}

void TstListagensTabelas::leituraFalhaAMeio()
{
    // More rows than the socket holds, so that most are still on the server when it goes away.
    RecordingPrompter prompter;
    // Each row carries some 170 characters, so the 60000 together come to about ten million.
    m_bd->exec("INSERT INTO tabpassageiros (passageiro, designacao, regiao, concelho, contribuinte) "
               "SELECT lpad(g::text, 5, '0'), repeat('Nome ', 15) || g, repeat('Região ', 6), repeat('Concelho ', 5), "
               "g::text FROM generate_series(1, 60000) g");
    apoio_listagens::Corrida c;
    // Takes the recorder's usual hooks and replaces only the one called as the rows are drawn; the
    // others go on recording in c.
    SaidaListagem saida = c.saida();
    // The hook is called again for later rows while page 2 is still the last, and this flag keeps
    // the sessions from being ended more than once.
    bool terminada = false;
    saida.continua = [&](cPrinter &p) {
        if (!terminada && p.VSPrinter()->numeroPaginas() == 2) {
            terminada = true;
            // The rows stream on the listing's own session: every other one of the database.
            QSqlQuery q(m_bd->connection());
            // Sent on the program's connection, which leaves itself out through pg_backend_pid().
            // The listing's session must be a different one, or it would survive and the run would
            // end normally.
            if (!q.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                                       "current_database() AND pid <> pg_backend_pid()")))
                qWarning("%s", qPrintable(q.lastError().text()));
        }
        // Never asks to stop, so the end of the run can only come from the broken read and not be
        // taken for a cancellation.
        return true;
    };
    ListagemTabela l(m_bd->connection(), descricao("frmImpTabPassageiros"), "Passageiro");
    // Rows had already been drawn, yet the end is a failure and not a shorter listing: a read that
    // stops early must be told apart from one that reached its last row.
    QCOMPARE(correListagemTabela(l, saida), FimListagem::Falhou);
    QVERIFY(terminada);
    QCOMPARE(prompter.operations(), QStringList{"alertError"});
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Impressão da Tabela de Passageiros"));
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("cmdImprimir_Click"));
    // Part of the table is never shown as if it were all of it.
    QVERIFY(!c.mostrado);
}

// A server that takes no other connection: the rows come whole on the program's, and a statement
// run there while they are drawn cuts nothing.
void TstListagensTabelas::semOutraLigacao()
{
    RecordingPrompter prompter;
    m_bd->exec("INSERT INTO tabviaturas (viatura, designacao) SELECT lpad(g::text, 5, '0'), 'V' "
               "FROM generate_series(1, 3000) g");
    {
        // Connected to the postgres database because PostgreSQL refuses to disallow connections to
        // the database the command is run from. Sessions already open are not affected, so the
        // program's own keeps working. The block ends the use of this connection before the run.
        QSqlDatabase outra = TestCluster::get().superuserConnection(QStringLiteral("carrasco"), QStringLiteral("postgres"));
        QVERIFY(outra.open());
        QSqlQuery q(outra);
        QVERIFY2(q.exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(m_bd->name())),
                 qPrintable(q.lastError().text()));
        outra.close();
    }
    apoio_listagens::Corrida c;
    SaidaListagem saida = c.saida();
    int lidas = 0;
    // Called once for each row. The extra statement runs on the connection that also delivers the
    // listing's rows, so it would disturb a result still being streamed there; each one that
    // succeeds is counted.
    saida.continua = [&](cPrinter &) {
        QSqlQuery q(m_bd->connection());
        if (q.exec(QStringLiteral("SELECT 1")) && q.next())
            ++lidas;
        return true;
    };
    ListagemTabela l(m_bd->connection(), descricao("frmImpTabViaturas"), "Viatura");
    const FimListagem fim = correListagemTabela(l, saida);
    // Opened again before any check, since a failing QCOMPARE returns at once and would leave the
    // database closed. Allowing connections, unlike refusing them, can be done from inside the
    // database itself.
    m_bd->exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(m_bd->name()));
    QCOMPARE(fim, FimListagem::Mostrada);
    QVERIFY(prompter.calls.isEmpty());
    // One successful statement per row: none failed, and no row was skipped.
    QCOMPARE(lidas, 3000);
    // Division rounded up: 3057 / 58 gives 52 pages, 51 full ones with 2958 rows and a last one
    // with 42.
    QCOMPARE(c.documento->numeroPaginas(), (3000 + 57) / 58);
    const QStringList ultima = linhasDaPagina(c.desenhado, c.documento->numeroPaginas());
    // The very last code has to be on the last page, which shows that the read went through to its
    // end.
    QVERIFY2(!ultima.filter(QStringLiteral("|10|03000")).isEmpty(), qPrintable(ultima.join(u',')));
}

ZELVANI_TEST_MAIN(TstListagensTabelas)
#include "tst_listagens_tabelas.moc"
