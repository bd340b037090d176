// The master-code lookups: padding, exact finding with the stored spelling, the not-found
// message of every member, the default label, hotel zones, searches through the search window
// and a failing read.
#include "apoio_documentos.h"
#include "support/main_teste.h"

#include "app/adatabase.h"
#include "lists/pesquisa_codigos.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Consulta = std::function<void(ParCodigo &, bool, const QString &)>;

// Expected facts about one lookup, paired with a callable. The callable gives every lookup the
// same three arguments (pair, browse flag, default label), so one test body can drive them all
// even though Hoteis takes an extra one.
struct Membro {
    Consulta consulta;
    QString tabela;
    QString codigo;
    // Title expected on the not-found message and on the read error.
    QString titulo;
    QString naoEncontrado;
    QString colunas;
};

// Builds the expectations for a lookup from its name. The returned lambdas outlive this call and
// reach the lookups through p, so they depend on the object behind partilhado() staying alive.
Membro membro(const QString &nome)
{
    PesquisaCodigos &p = PesquisaCodigos::partilhado();
    // Column layout expected by every lookup except CentrosCusto, which heads its first column
    // "Centro Custo" instead of "Código".
    const QString c = QStringLiteral("Código,1200/Designação,4000/Observações,4400/");
    if (nome == u"CentrosCusto")
        return {[&p](ParCodigo &par, bool b, const QString &d) { p.CentrosCusto(par, b, {}, d); },
                "TabCentroCustos", "CentroCusto", "Pesquisa de Centros de Custo",
                "O Centro de Custo introduzido não foi encontrado.",
                "Centro Custo,1200/Designação,4000/Observações,4400/"};
    if (nome == u"Passageiro")
        return {[&p](ParCodigo &par, bool b, const QString &d) { p.Passageiro(par, b, {}, d); }, "TabPassageiros",
                "Passageiro", "Pesquisa de Passageiros", "O Passageiro introduzido não foi encontrado.", c};
    if (nome == u"MotivoViagem")
        return {[&p](ParCodigo &par, bool b, const QString &d) { p.MotivoViagem(par, b, {}, d); },
                "TabMotivosViagem", "MotivoViagem", "Pesquisa de Motivos de Viagem",
                "O Motivo da Viagem introduzido não foi encontrado.", c};
    if (nome == u"EstadosBilhete")
        return {[&p](ParCodigo &par, bool b, const QString &d) { p.EstadosBilhete(par, b, {}, d); },
                "TabEstadosBilhete", "EstadoBilhete", "Pesquisa de Estados do Bilhete",
                "O Estado do Bilhete introduzido não foi encontrado.", c};
    if (nome == u"Seguradoras")
        return {[&p](ParCodigo &par, bool b, const QString &d) { p.Seguradoras(par, b, {}, d); }, "TabSeguradoras",
                "Seguradora", "Pesquisa de Seguradoras", "A Seguradora introduzido não foi encontrado.", c};
    if (nome == u"Agencias")
        return {[&p](ParCodigo &par, bool b, const QString &d) { p.Agencias(par, b, {}, d); }, "TabAgencias",
                "Agencia", "Pesquisa de Agências", "A Agência introduzido não foi encontrado.", c};
    // The empty third argument is the itinerary. Without one no zone filter applies, so Hoteis
    // behaves here like the other lookups.
    if (nome == u"Hoteis")
        return {[&p](ParCodigo &par, bool b, const QString &d) { p.Hoteis(par, b, QString(), {}, d); }, "TabHoteis",
                "Hotel", "Pesquisa de Hoteis", "O Hotel introduzido não foi encontrado.", c};
    if (nome == u"Itinerarios")
        return {[&p](ParCodigo &par, bool b, const QString &d) { p.Itinerarios(par, b, {}, d); }, "TabItinerarios",
                "Itinerario", "Pesquisa de Itinerários", "O Itinerário introduzido não foi encontrado.", c};
    // Viatura is the fall-through case: a name that matches no branch above gets these
    // expectations, without any error.
    return {[&p](ParCodigo &par, bool b, const QString &d) { p.Viatura(par, b, {}, d); }, "TabViaturas", "Viatura",
            "Pesquisa de Viaturas", "A Viatura introduzido não foi encontrado.", c};
}

// Drives both the seeding in initTestCase and the rows of naoEncontradoEmCadaMembro. A name added
// here also needs its branch in membro(), or it would be tested as Viatura.
const QStringList Membros = {"CentrosCusto", "Passageiro", "MotivoViagem", "EstadosBilhete", "Seguradoras",
                             "Agencias", "Hoteis", "Itinerarios", "Viatura"};

// Wraps the line specific to one lookup in the text common to all of them. The parts are separated
// by a bare carriage return, and the comparison is exact, so a newline in its place would fail.
QString mensagemNaoEncontrado(const QString &linha)
{
    return QStringLiteral("Verifique a sua seleção.\r") + linha
           + QStringLiteral("\rSe necessário, utilize '\\' + Designação a procurar ou '/' + Código a procurar.");
}

} // namespace

// Qt Test runs initTestCase first and cleanupTestCase last, and calls each slot once per row of
// the slot with the same name plus _data. The tests share one set of rows, so a test that changes
// the database has to put it back.
class TstPesquisaTabelas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void codigoEscrito_data();
    void codigoEscrito();
    void naoEncontradoEmCadaMembro_data();
    void naoEncontradoEmCadaMembro();
    void pesquisa_data();
    void pesquisa();
    void pesquisaSemEscolhaEsvaziaOPar();
    void hoteisDaZonaDoItinerario_data();
    void hoteisDaZonaDoItinerario();
    void leituraFalhadaReportaEEsvazia();
    void caixaERotuloDeUmEcra();

private:
    // Created in initTestCase and released in cleanupTestCase, so one database serves the whole
    // run.
    std::unique_ptr<TestDatabase> m_bd;
};

void TstPesquisaTabelas::initTestCase()
{
    m_bd = std::make_unique<TestDatabase>(QStringLiteral("pesquisa_tabelas"));
    // The tables must exist before the inserts below. A failure here makes Qt Test skip all the
    // test functions.
    QCOMPARE(ADataBase::ActualizaEstrutura(m_bd->connection(), true).estado, ADataBase::EstadoEstrutura::Feita);
    for (const QString &nome : Membros) {
        const Membro m = membro(nome);
        // Every table gets both '00012' and '12', so the label shows which code was really looked
        // up: typing 12 yields "Doze de ..." if it was padded and "Curto de ..." if it was not.
        // '000AB' serves the letter-case checks. The numbered markers are replaced wherever they
        // occur, so the table name also lands in each designation.
        m_bd->exec(QStringLiteral("INSERT INTO %1 (%2, Designacao) VALUES ('00012', 'Doze de %1'), "
                                  "('000AB', 'Letras de %1'), ('12', 'Curto de %1')")
                       .arg(m.tabela, m.codigo));
    }
    // Only place 00012 has a usable zone; 000AB has an empty one, which must count as no zone. The
    // hotels below fall on either side: 00012 in Norte, 000AB in Sul.
    m_bd->exec(QStringLiteral("UPDATE TabItinerarios SET Zona = 'Norte' WHERE Itinerario = '00012'"));
    m_bd->exec(QStringLiteral("UPDATE TabItinerarios SET Zona = '' WHERE Itinerario = '000AB'"));
    m_bd->exec(QStringLiteral("UPDATE TabHoteis SET Zona = 'Norte' WHERE Hotel = '00012'"));
    m_bd->exec(QStringLiteral("UPDATE TabHoteis SET Zona = 'Sul' WHERE Hotel = '000AB'"));
}

void TstPesquisaTabelas::cleanupTestCase() { m_bd.reset(); }

void TstPesquisaTabelas::codigoEscrito_data()
{
    QTest::addColumn<QString>("membro");
    QTest::addColumn<QString>("escrito");
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<QString>("caixa");
    QTest::addColumn<QString>("rotulo");
    QTest::addColumn<QString>("redesenhado"); // the box at its redraw ("-": none)
    QTest::addColumn<bool>("mensagem");

    // 12 becomes 00012 before the read, and the box is redrawn with the padded code.
    QTest::newRow("padded and found") << "Passageiro" << "12" << "" << "00012" << "Doze de TabPassageiros"
                                      << "00012" << false;
    QTest::newRow("blanks around") << "Passageiro" << "  12 " << "" << "00012" << "Doze de TabPassageiros"
                                   << "00012" << false;
    // The redraw still shows the code as typed, 000ab; only after the row is found does the box
    // take the stored spelling, 000AB.
    QTest::newRow("stored spelling") << "Agencias" << "000ab" << "" << "000AB" << "Letras de TabAgencias"
                                     << "000ab" << false;
    QTest::newRow("padded letters") << "Viatura" << "ab" << "" << "000AB" << "Letras de TabViaturas" << "000ab"
                                    << false;
    // Codes longer than five characters are cut, not rejected: 123456 is looked up as 12345, which
    // has no row, so the message appears and the box is emptied.
    QTest::newRow("cut to five") << "Passageiro" << "123456" << "" << "" << "" << "12345" << true;
    QTest::newRow("cut, default label") << "Passageiro" << "123456" << "Todos" << "" << "Todos" << "12345" << true;
    // An empty box is not an error: nothing is redrawn, no message appears and the label takes the
    // default. The next row shows that blanks alone count as empty.
    QTest::newRow("empty box") << "Seguradoras" << "" << "" << "" << "" << "-" << false;
    QTest::newRow("empty box, default") << "Seguradoras" << "   " << "Todas" << "" << "Todas" << "-" << false;
    // Cost centres are read as typed, so 12 finds the '12' row and not '00012', and no redraw
    // takes place.
    QTest::newRow("cost centre as typed") << "CentrosCusto" << "12" << "" << "12" << "Curto de TabCentroCustos"
                                          << "-" << false;
    // 012 matches neither '12' nor '00012', which proves that zeros are neither added nor removed.
    QTest::newRow("cost centre not padded") << "CentrosCusto" << "012" << "" << "" << "" << "-" << true;
}

void TstPesquisaTabelas::codigoEscrito()
{
    // This local hides the function of the same name, which is why the call below is written
    // ::membro.
    QFETCH(QString, membro);
    QFETCH(QString, escrito);
    QFETCH(QString, padrao);
    QFETCH(QString, caixa);
    QFETCH(QString, rotulo);
    QFETCH(QString, redesenhado);
    QFETCH(bool, mensagem);

    // Neither fake is handed to the lookup, so both have to exist before it is called.
    RecordingPrompter prompter;
    JanelaPesquisaFalsa janela;
    ParFalso par;
    par.caixa = escrito;
    // A stale label, so that rows expecting an empty label prove it was cleared and not merely
    // left untouched.
    par.etiqueta = QStringLiteral("de um registo anterior");
    ::membro(membro).consulta(par, false, padrao);

    QCOMPARE(par.caixa, caixa);
    QCOMPARE(par.etiqueta, rotulo);
    // Holds the box text at each redraw, so this checks the intermediate value as well as the
    // number of redraws.
    QCOMPARE(par.caixaAoRedesenhar, redesenhado == u"-" ? QStringList() : QStringList{redesenhado});
    QCOMPARE(prompter.operations(), mensagem ? QStringList{"alertInfo"} : QStringList());
    // Focus is set once after a message and not at all on success or on an empty box.
    QCOMPARE(par.focos, mensagem ? 1 : 0);
    QVERIFY(janela.pedidos.isEmpty());
}

void TstPesquisaTabelas::naoEncontradoEmCadaMembro_data()
{
    QTest::addColumn<QString>("nome");
    for (const QString &m : Membros)
        QTest::newRow(qPrintable(m)) << m;
}

void TstPesquisaTabelas::naoEncontradoEmCadaMembro()
{
    QFETCH(QString, nome);
    const Membro m = membro(nome);
    RecordingPrompter prompter;
    ParFalso par;

    // Found first: every member pads (cost centres excepted), reads its own table and code
    // column and labels the pair.
    const bool centro = nome == u"CentrosCusto";
    par.caixa = QStringLiteral("12");
    m.consulta(par, false, QString());
    QCOMPARE(par.caixa, centro ? QStringLiteral("12") : QStringLiteral("00012"));
    QCOMPARE(par.etiqueta, (centro ? QStringLiteral("Curto de ") : QStringLiteral("Doze de ")) + m.tabela);
    QVERIFY(prompter.calls.isEmpty());

    // Already five characters long, so padding leaves it alone, and no seeded row has it.
    par.caixa = QStringLiteral("99999");
    m.consulta(par, false, QString());
    // The prompter and the pair span both lookups, so one call here, and one focus below, belong
    // to the failed lookup alone.
    QCOMPARE(prompter.calls.size(), 1);
    const PromptCall &c = prompter.calls.first();
    QCOMPARE(c.operation, QStringLiteral("alertInfo"));
    QCOMPARE(c.titulo, m.titulo);
    QCOMPARE(c.mensagem, mensagemNaoEncontrado(m.naoEncontrado));
    QCOMPARE(c.icon, 2);
    QCOMPARE(c.botoes, QStringList{"&Ok"});
    QCOMPARE(par.caixa, QString());
    QCOMPARE(par.etiqueta, QString());
    QCOMPARE(par.focos, 1);
}

void TstPesquisaTabelas::pesquisa_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("escrito");
    QTest::addColumn<bool>("browse");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("campo");

    // The prefix picks the searched column and is stripped from the key: \sil searches Designacao
    // for sil, while /00 searches the code column for 00.
    QTest::newRow("\\ by designation") << "Passageiro" << "\\sil" << false << "sil" << "Designacao";
    QTest::newRow("/ by code") << "Passageiro" << "/00" << false << "00" << "Passageiro";
    // A prefix with nothing after it still opens the window, with an empty key.
    QTest::newRow("lone \\") << "MotivoViagem" << "\\" << false << "" << "Designacao";
    // With browse set, the typed code is ignored: the key is empty and the search is by code.
    QTest::newRow("... with a code") << "Passageiro" << "12" << true << "" << "Passageiro";
    QTest::newRow("... cost centre") << "CentrosCusto" << " 1 2 " << true << "" << "CentroCusto";
    // Leading blanks are dropped before the prefix is recognised.
    QTest::newRow("\\ after blanks") << "Viatura" << "  \\car" << false << "car" << "Designacao";
}

void TstPesquisaTabelas::pesquisa()
{
    QFETCH(QString, nome);
    QFETCH(QString, escrito);
    QFETCH(bool, browse);
    QFETCH(QString, chave);
    QFETCH(QString, campo);

    const Membro m = membro(nome);
    RecordingPrompter prompter;
    JanelaPesquisaFalsa janela;
    // The row the fake window will return: code, designation, observations.
    janela.escolhas << QStringList{"00012", "Doze", "obs"};
    ParFalso par;
    par.caixa = escrito;
    // A default label is passed so that "Doze" below proves the chosen designation wins over it.
    m.consulta(par, browse, QStringLiteral("Todos"));

    QCOMPARE(janela.pedidos.size(), 1);
    const PedidoPesquisa &p = janela.pedidos.first();
    QCOMPARE(p.chavePesquisa, chave);
    QCOMPARE(p.campoPesquisa, campo);
    QCOMPARE(p.especColunas, m.colunas);
    QCOMPARE(p.tabelaBase, m.tabela);
    // For Passageiro this gives "Select Passageiro,Designacao,Observacoes from TabPassageiros".
    // The order further down follows the searched column, so \sil sorts by Designacao and /00 by
    // Passageiro.
    QCOMPARE(p.select, QStringLiteral("Select ") + m.codigo + QStringLiteral(",Designacao,Observacoes from ") + m.tabela);
    QVERIFY(p.whereBase.emBranco());
    QCOMPARE(p.ordem, QStringLiteral(" Order by ") + campo);
    QCOMPARE(p.campos.size(), 3);
    QCOMPARE(p.campos.at(0).nome, m.codigo);
    // The field caption is "Código" even for cost centres, although their column layout says
    // "Centro Custo".
    QCOMPARE(p.campos.at(0).caption, QStringLiteral("Código"));
    QCOMPARE(p.campos.at(1).nome, QStringLiteral("Designacao"));
    QCOMPARE(p.campos.at(1).caption, QStringLiteral("Designação"));
    QCOMPARE(p.campos.at(2).nome, QStringLiteral("Observacoes"));
    QCOMPARE(p.campos.at(2).caption, QStringLiteral("Observações"));
    QVERIFY(p.ligacao.vazia());
    QVERIFY(p.caption.isEmpty());
    QVERIFY(!p.multiSeleccao);
    QVERIFY(!p.hideSeleccionar);

    // Nothing padded or checked before the window: the chosen row fills the pair.
    QVERIFY(par.caixaAoRedesenhar.isEmpty());
    QVERIFY(prompter.calls.isEmpty());
    QCOMPARE(par.caixa, QStringLiteral("00012"));
    QCOMPARE(par.etiqueta, QStringLiteral("Doze"));
    QCOMPARE(par.focos, 1);
    // The chosen columns are stored from index 1, so the third one, "obs", is at index 3 and slots
    // up to 10 exist.
    QCOMPARE(PesquisaCodigos::partilhado().RetornoPesquisa().size(), 11);
    QCOMPARE(PesquisaCodigos::partilhado().RetornoPesquisa().at(3).toString(), QStringLiteral("obs"));
}

void TstPesquisaTabelas::pesquisaSemEscolhaEsvaziaOPar()
{
    JanelaPesquisaFalsa janela;
    // One entry for each opening of the window: first a chosen row, then an empty list standing
    // for a window closed without a choice.
    janela.escolhas << QStringList{"00012", "Doze"} << QStringList();
    ParFalso par;
    par.caixa = QStringLiteral("\\do");
    PesquisaCodigos::partilhado().Passageiro(par, false, {}, QStringLiteral("Todos"));
    QCOMPARE(par.caixa, QStringLiteral("00012"));

    par.caixa = QStringLiteral("\\x");
    // Restores the label of the first choice, which the second search has to replace with the
    // default.
    par.etiqueta = QStringLiteral("Doze");
    PesquisaCodigos::partilhado().Passageiro(par, false, {}, QStringLiteral("Todos"));
    QCOMPARE(par.caixa, QString());
    QCOMPARE(par.etiqueta, QStringLiteral("Todos"));
    // The values of the first choice must not survive, or a caller could take them for the result
    // of the second search.
    for (int i = 1; i <= 10; ++i)
        QVERIFY(!PesquisaCodigos::partilhado().RetornoPesquisa().at(i).isValid());
}

void TstPesquisaTabelas::hoteisDaZonaDoItinerario_data()
{
    QTest::addColumn<QString>("itinerario");
    QTest::addColumn<QString>("hotel");
    QTest::addColumn<bool>("encontrado");
    QTest::addColumn<bool>("comZona");

    QTest::newRow("hotel of the zone") << "00012" << "12" << true << true;
    // ab is padded to 000AB, which exists but lies in Sul while place 00012 is in Norte, so it is
    // reported as not found.
    QTest::newRow("hotel of another zone") << "00012" << "ab" << false << true;
    QTest::newRow("place without zone") << "000AB" << "ab" << true << false;
    QTest::newRow("no place") << "" << "ab" << true << false;
    // An unknown place simply means no zone filter; it raises no message of its own.
    QTest::newRow("unknown place") << "99999" << "ab" << true << false;
}

void TstPesquisaTabelas::hoteisDaZonaDoItinerario()
{
    QFETCH(QString, itinerario);
    QFETCH(QString, hotel);
    QFETCH(bool, encontrado);
    QFETCH(bool, comZona);

    RecordingPrompter prompter;
    JanelaPesquisaFalsa janela;
    ParFalso par;
    par.caixa = hotel;
    PesquisaCodigos::partilhado().Hoteis(par, false, itinerario);
    // The same flag decides both checks: a found hotel keeps its code without a message, a hotel
    // outside the zone empties the box with one.
    QCOMPARE(par.caixa.isEmpty(), !encontrado);
    QCOMPARE(prompter.calls.isEmpty(), encontrado);

    // The search window is limited the same way.
    par.caixa = QStringLiteral("\\");
    PesquisaCodigos::partilhado().Hoteis(par, false, itinerario);
    // One request in total also shows that the typed code above did not open the window.
    QCOMPARE(janela.pedidos.size(), 1);
    const FragmentoSql &filtro = janela.pedidos.first().whereBase;
    // The zone travels as a bound value for the placeholder and is not written into the SQL text.
    QCOMPARE(filtro.texto, comZona ? QStringLiteral(" and Zona=?") : QString());
    QCOMPARE(filtro.valores, comZona ? QVariantList{QStringLiteral("Norte")} : QVariantList());
}

void TstPesquisaTabelas::leituraFalhadaReportaEEsvazia()
{
    // Without its table the read fails, which is a different case from a code that has no row.
    m_bd->exec(QStringLiteral("ALTER TABLE TabViaturas RENAME TO TabViaturasFora"));
    RecordingPrompter prompter;
    ParFalso par;
    par.caixa = QStringLiteral("12");
    par.etiqueta = QStringLiteral("de um registo anterior");
    PesquisaCodigos::partilhado().Viatura(par, false, {}, QStringLiteral("Todas"));
    // Renamed back before the checks, because a failing QCOMPARE leaves the function at once and
    // the table would stay missing.
    m_bd->exec(QStringLiteral("ALTER TABLE TabViaturasFora RENAME TO TabViaturas"));

    QCOMPARE(prompter.operations(), QStringList{"alertError"});
    QCOMPARE(prompter.calls.first().titulo, QStringLiteral("Pesquisa de Viaturas"));
    // A read error carries the code column's name as its message, under the same title as the
    // not-found message.
    QCOMPARE(prompter.calls.first().mensagem, QStringLiteral("Viatura"));
    // The number itself comes from the database, so only its presence is checked.
    QVERIFY(prompter.calls.first().errorNumber != 0);
    QCOMPARE(par.caixa, QString());
    QCOMPARE(par.etiqueta, QStringLiteral("Todas"));
    QCOMPARE(par.focos, 1);
}

// Runs the lookup on real widgets instead of the fake pair, to show that ParCodigoWidgets passes
// code and label through.
void TstPesquisaTabelas::caixaERotuloDeUmEcra()
{
    QWidget ecra;
    // Both widgets are children of ecra, which deletes them when it goes out of scope.
    auto *caixa = new QLineEdit(QStringLiteral("12"), &ecra);
    auto *rotulo = new QLabel(&ecra);
    ParCodigoWidgets par(caixa, rotulo);
    PesquisaCodigos::partilhado().Passageiro(par, false);
    QCOMPARE(caixa->text(), QStringLiteral("00012"));
    QCOMPARE(rotulo->text(), QStringLiteral("Doze de TabPassageiros"));
}

// The moc include after this is needed because a class with Q_OBJECT is declared in a .cpp file.
ZELVANI_TEST_MAIN(TstPesquisaTabelas)
#include "tst_pesquisa_tabelas.moc"
