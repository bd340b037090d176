// The record-in-use and duplicate-code guards of the master tables, on a company database.
#include "app/adatabase.h"
#include "services/mervo_verificacoes.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "util/sessao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using VerificacoesRegisto::Uso;

namespace {

// Stops the whole run on an SQL error, so a broken fixture is not taken for a wrong answer from a
// guard. With nothing bound, one text may hold several statements separated by semicolons, which
// preenche relies on.
void executa(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Finds the record number that the in-use guard asks for, starting from the readable code. Table
// and column are pasted into the text because SQL cannot bind identifiers; only the code is bound.
// A missing row ends the run.
qint64 numero(const QSqlDatabase &db, const QString &tabela, const QString &coluna, const QString &codigo)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT numregisto FROM %1 WHERE %2 = ?").arg(tabela, coluna));
    q.addBindValue(codigo);
    if (!q.exec() || !q.next())
        qFatal("no row %s %s", qPrintable(tabela), qPrintable(codigo));
    return q.value(0).toLongLong();
}

// A movement (or a log entry) uses one record of each master; its twin is used by none.
void preenche(const QSqlDatabase &db)
{
    // In most masters '00001' is used and '00002' is free. Itineraries need a third code, so that
    // one is used only as origin and another only as destination. Cost centres split four ways:
    // CC1 on a trip, CC2 on a card, CC3 nowhere and CC4 only in a budget. Changing a row here
    // changes the answers expected by both data tables.
    executa(db, QStringLiteral(
        "INSERT INTO tabagencias (agencia, designacao) VALUES ('00001', 'Usada'), ('00002', 'Livre');"
        "INSERT INTO tabviaturas (viatura, designacao) VALUES ('00001', 'Usada'), ('00002', 'Livre');"
        "INSERT INTO tabseguradoras (seguradora, designacao) VALUES ('00001', 'Usada'), ('00002', 'Livre');"
        "INSERT INTO tabpassageiros (passageiro, designacao) VALUES ('00001', 'Usado'), ('00002', 'Livre');"
        "INSERT INTO tabmotivosviagem (motivoviagem, designacao) VALUES ('00001', 'Usado'), ('00002', 'Livre');"
        "INSERT INTO tabestadosbilhete (estadobilhete, designacao) VALUES ('00001', 'Usado'), ('00002', 'Livre');"
        "INSERT INTO tabhoteis (hotel, designacao) VALUES ('00001', 'Usado'), ('00002', 'Livre');"
        "INSERT INTO tabitinerarios (itinerario, designacao) VALUES ('00001', 'Origem'), ('00003', 'Destino'),"
        "  ('00002', 'Livre');"
        "INSERT INTO tabcentrocustos (centrocusto, designacao) VALUES ('CC1', 'Viagem'), ('CC2', 'Cartão'),"
        "  ('CC3', 'Livre'), ('CC4', 'Orçamento');"
        "INSERT INTO tabutilizadores (utilizador) VALUES ('Ana'), ('rui');"
        "INSERT INTO movviagens (idprocesso, agencia, viatura, seguradora, passageiro, motivoviagem, estadobilhete)"
        "  VALUES ('V1', '00001', '00001', '00001', '00001', '00001', '00001');"
        "INSERT INTO movviagens_linhas (idprocesso, hotel, itinerarioorigem, itinerariodestino)"
        "  VALUES ('V1', '00001', '00001', '00003');"
        "INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes) VALUES ('V1', 'CC1', '2024', '03');"
        "INSERT INTO movcartoes (idprocesso, cartao, centrocusto) VALUES ('K1', '4000-1', 'CC2');"
        "INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado)"
        "  VALUES ('CC4', '2024', '03', 100, 0);"
        "INSERT INTO loggeral (utilizador, opcao, accao) VALUES ('ana', 'Entrada', 'Entrou');"
        // A row kept under number 0 (or below) counts for neither guard.
        "INSERT INTO tabagencias (numregisto, agencia, designacao) VALUES (0, '00009', 'Fora');"
        "INSERT INTO movviagens (numregisto, idprocesso, agencia) VALUES (0, 'V0', '00002');"));
}

} // namespace

// Two guards are tested: Registo_ComHistorico, which says whether a record is in use, and
// Codigo_JaExiste, which says whether a code is taken. They receive no connection and still read
// the database opened under LigacaoGeral, while the VerificacoesRegisto functions are handed one.
// All tests share that single database, filled once, so a test that renames a table or adds a row
// has to undo it. The prompter records the messages shown, letting the tests check silence as well
// as text.
class TstVerificacoes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_db.reset(); }
    // Qt calls this before every data row too, so calls[0] always belongs to the row being run.
    void init() { m_prompter.clear(); }
    void emUso_data();
    void emUso();
    void emUsoFalhaNaoDeixaEliminar();
    void registoDesaparecido();
    void codigoExiste_data();
    void codigoExiste();
    void codigoFalhaDizLivre();

private:
    std::unique_ptr<TestDatabase> m_db;
    RecordingPrompter m_prompter;
};

// The order matters: the structure update must have built the tables before preenche inserts into
// them. A failed comparison here makes Qt Test skip the remaining tests.
void TstVerificacoes::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("verificacoes"), LigacaoGeral);
    QCOMPARE(ADataBase::ActualizaEstrutura(m_db->connection(), true).estado, ADataBase::EstadoEstrutura::Feita);
    preenche(m_db->connection());
}

void TstVerificacoes::emUso_data()
{
    // The guard must accept the table name in any letter case, hence the lower and upper case rows
    // for the same agency.
    QTest::addColumn<QString>("tabela");   // as the caller passes it
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<bool>("usado");

    QTest::newRow("agencia usada") << "TabAgencias" << "agencia" << "00001" << true;
    QTest::newRow("agencia livre") << "TabAgencias" << "agencia" << "00002" << false;
    QTest::newRow("minusculas") << "tabagencias" << "agencia" << "00001" << true;
    QTest::newRow("maiusculas") << "TABAGENCIAS" << "agencia" << "00001" << true;
    QTest::newRow("viatura") << "TabViaturas" << "viatura" << "00001" << true;
    QTest::newRow("viatura livre") << "TabViaturas" << "viatura" << "00002" << false;
    QTest::newRow("seguradora") << "TabSeguradoras" << "seguradora" << "00001" << true;
    QTest::newRow("passageiro") << "TabPassageiros" << "passageiro" << "00001" << true;
    QTest::newRow("passageiro livre") << "TabPassageiros" << "passageiro" << "00002" << false;
    QTest::newRow("motivo") << "TabMotivosViagem" << "motivoviagem" << "00001" << true;
    QTest::newRow("estado") << "TabEstadosBilhete" << "estadobilhete" << "00001" << true;
    QTest::newRow("hotel numa perna") << "TabHoteis" << "hotel" << "00001" << true;
    QTest::newRow("hotel livre") << "TabHoteis" << "hotel" << "00002" << false;
    QTest::newRow("itinerario origem") << "TabItinerarios" << "itinerario" << "00001" << true;
    // Code 00003 appears only as a destination, so a guard looking at the origin column alone
    // would call it free.
    QTest::newRow("itinerario so destino") << "TabItinerarios" << "itinerario" << "00003" << true;
    QTest::newRow("itinerario livre") << "TabItinerarios" << "itinerario" << "00002" << false;
    QTest::newRow("centro numa viagem") << "TabCentroCustos" << "centrocusto" << "CC1" << true;
    QTest::newRow("centro so num cartao") << "TabCentroCustos" << "centrocusto" << "CC2" << true;
    QTest::newRow("centro livre") << "TabCentroCustos" << "centrocusto" << "CC3" << false;
    // A budget is not history: CC4 has a row in movcentrocustosorc and nothing else, and still
    // counts as free.
    QTest::newRow("centro so no orcamento") << "TabCentroCustos" << "centrocusto" << "CC4" << false;
    // The log keeps the login lower-cased; citext finds the row typed "Ana".
    QTest::newRow("utilizador com registo") << "TabUtilizadores" << "utilizador" << "Ana" << true;
    QTest::newRow("utilizador sem registo") << "TabUtilizadores" << "utilizador" << "rui" << false;
    // The only trip naming agency 00002 is kept under number 0, so it does not count as use.
    QTest::newRow("uso em viagem numero 0") << "TabAgencias" << "agencia" << "00002" << false;
}

void TstVerificacoes::emUso()
{
    QFETCH(QString, tabela);
    QFETCH(QString, coluna);
    QFETCH(QString, codigo);
    QFETCH(bool, usado);

    const qint64 n = numero(m_db->connection(), tabela.toLower(), coluna, codigo);
    QCOMPARE(Registo_ComHistorico(tabela, n, QStringLiteral("Tabela X")), usado ? Uso::EmUso : Uso::Livre);
    // Comparing the whole list of operations also proves that one message was shown and no second
    // one.
    if (usado) {
        QCOMPARE(m_prompter.operations(), QStringList{QStringLiteral("alertInfo")});
        QCOMPARE(m_prompter.calls[0].titulo, QStringLiteral("ELIMINAÇÃO DE REGISTOS"));
        QCOMPARE(m_prompter.calls[0].mensagem, QStringLiteral("Registo com Histórico.\r\nNão pode Eliminar"));
        QCOMPARE(m_prompter.calls[0].icon, 0);
        QCOMPARE(m_prompter.calls[0].botoes, QStringList{QStringLiteral("&Ok")});
    } else {
        QVERIFY(m_prompter.calls.isEmpty());
    }
}

void TstVerificacoes::emUsoFalhaNaoDeixaEliminar()
{
    const QSqlDatabase db = m_db->connection();
    const qint64 livre = numero(db, QStringLiteral("tabagencias"), QStringLiteral("agencia"), QStringLiteral("00002"));
    // A table outside the map is never looked up, whatever the number.
    QCOMPARE(Registo_ComHistorico(QStringLiteral("TabOutra"), livre, QStringLiteral("X")), Uso::Livre);
    QVERIFY(m_prompter.calls.isEmpty());

    // Hiding the trips table makes the guard's query fail. The name is restored before the result
    // is checked, because a failing QCOMPARE returns at once and would leave later tests without
    // the table.
    executa(db, QStringLiteral("ALTER TABLE movviagens RENAME TO movviagens_fora"));
    const Uso uso = Registo_ComHistorico(QStringLiteral("TabAgencias"), livre, QStringLiteral("Tabela de Agências"));
    executa(db, QStringLiteral("ALTER TABLE movviagens_fora RENAME TO movviagens"));
    // Failure has its own result, distinct from Livre, so that a caller cannot mistake an
    // unanswered question for permission to delete. The message's title must name both the table's
    // caption and the action.
    QCOMPARE(uso, Uso::Falhou);
    QCOMPARE(m_prompter.calls.size(), 1);
    QVERIFY2(m_prompter.calls[0].titulo.contains(QStringLiteral("Tabela de Agências")), qPrintable(m_prompter.calls[0].titulo));
    QVERIFY2(m_prompter.calls[0].titulo.contains(QStringLiteral("Eliminar")), qPrintable(m_prompter.calls[0].titulo));

    // A connection that is gone fails the same way, it does not say "free".
    ErrorInfo erro;
    QCOMPARE(VerificacoesRegisto::usoRegisto(QSqlDatabase(), u"TabAgencias", livre, &erro), Uso::Falhou);
    QVERIFY(erro.number != 0);
}

void TstVerificacoes::registoDesaparecido()
{
    // A record deleted elsewhere reads an empty code: in use only if a movement holds one.
    QCOMPARE(VerificacoesRegisto::usoRegisto(m_db->connection(), u"TabAgencias", 987654), Uso::Livre);
    // No agency has number 987654, so the code looked for is empty. A trip with an empty agency
    // matches it and turns the same question from Livre to EmUso; the row is deleted afterwards to
    // keep the shared data as filled.
    executa(m_db->connection(), QStringLiteral("INSERT INTO movviagens (idprocesso, agencia) VALUES ('V9', '')"));
    QCOMPARE(VerificacoesRegisto::usoRegisto(m_db->connection(), u"TabAgencias", 987654), Uso::EmUso);
    executa(m_db->connection(), QStringLiteral("DELETE FROM movviagens WHERE idprocesso = 'V9'"));
}

void TstVerificacoes::codigoExiste_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("codigo");
    // One column carries two expectations: an empty title means the answer false and no message,
    // any other means true and a message with that title.
    QTest::addColumn<QString>("titulo"); // "" = free, no message

    const QString codigo = QStringLiteral("Código já existente!");
    QTest::newRow("agencia") << "TabAgencias" << "00001" << codigo;
    QTest::newRow("agencia livre") << "TabAgencias" << "00005" << "";
    QTest::newRow("nome em minusculas") << "tabagencias" << "00002" << codigo;
    // Agency 00009 exists only under number 0, so its code is still available.
    QTest::newRow("numero 0 nao conta") << "TabAgencias" << "00009" << "";
    QTest::newRow("viatura") << "TABVIATURAS" << "00002" << codigo;
    QTest::newRow("seguradora") << "TabSeguradoras" << "00001" << codigo;
    QTest::newRow("passageiro") << "TabPassageiros" << "00002" << codigo;
    QTest::newRow("motivo") << "TabMotivosViagem" << "00001" << codigo;
    QTest::newRow("estado") << "TabEstadosBilhete" << "00002" << codigo;
    QTest::newRow("hotel") << "TabHoteis" << "00001" << codigo;
    QTest::newRow("itinerario") << "TabItinerarios" << "00003" << codigo;
    // Codes match without regard to case, so cc3 collides with CC3. Blanks do count: in the next
    // row "CC3 " is a different code.
    QTest::newRow("centro sem caso") << "TabCentroCustos" << "cc3" << codigo;
    QTest::newRow("centro com branco") << "TabCentroCustos" << "CC3 " << "";
    QTest::newRow("utilizador") << "TabUtilizadores" << "ANA" << QStringLiteral("Utilizador já existente!");
    QTest::newRow("utilizador livre") << "TabUtilizadores" << "eva" << "";
    QTest::newRow("cartao") << "MovCartoes" << "4000-1" << QStringLiteral("Nº de Cartão já existente!");
    QTest::newRow("cartao livre") << "movcartoes" << "4000-2" << "";
    // The entire text has to be compared as a code. Run as SQL it would drop tabagencias, which a
    // later test renames and queries.
    QTest::newRow("apostrofo") << "TabAgencias" << "0'; DROP TABLE tabagencias; --" << "";
    // A trip V1 does exist, but its table is not among those the guard checks, so the answer is
    // false without a message.
    QTest::newRow("fora da lista") << "MovViagens" << "V1" << "";
}

void TstVerificacoes::codigoExiste()
{
    QFETCH(QString, tabela);
    QFETCH(QString, codigo);
    QFETCH(QString, titulo);

    QCOMPARE(Codigo_JaExiste(tabela, codigo), !titulo.isEmpty());
    if (titulo.isEmpty()) {
        QVERIFY(m_prompter.calls.isEmpty());
        // The checks below read calls[0], which exists only when a message was shown.
        return;
    }
    QCOMPARE(m_prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(m_prompter.calls[0].titulo, titulo);
    // The whole text is in the title, so the body stays empty.
    QCOMPARE(m_prompter.calls[0].mensagem, QString());
    QCOMPARE(m_prompter.calls[0].icon, 0);
    QCOMPARE(m_prompter.calls[0].botoes, QStringList{QStringLiteral("&Ok")});
}

// Unlike the in-use guard, this one answers false and shows nothing when its query fails. The
// failure can be seen only through existeCodigo, which returns Falhou and fills the error. Both
// are called while the table is renamed, and checked after its name is back.
void TstVerificacoes::codigoFalhaDizLivre()
{
    const QSqlDatabase db = m_db->connection();
    executa(db, QStringLiteral("ALTER TABLE tabagencias RENAME TO tabagencias_fora"));
    const bool existe = Codigo_JaExiste(QStringLiteral("TabAgencias"), QStringLiteral("00001"));
    ErrorInfo erro;
    const auto directo = VerificacoesRegisto::existeCodigo(db, u"TabAgencias", QStringLiteral("00001"), &erro);
    executa(db, QStringLiteral("ALTER TABLE tabagencias_fora RENAME TO tabagencias"));
    QVERIFY(!existe);
    QVERIFY(m_prompter.calls.isEmpty());
    QCOMPARE(directo, VerificacoesRegisto::Existencia::Falhou);
    QVERIFY(erro.number != 0);
}

ZELVANI_TEST_GUILESS_MAIN(TstVerificacoes)
#include "tst_verificacoes.moc"
