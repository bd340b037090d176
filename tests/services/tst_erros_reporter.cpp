// The error reporter: its three layouts through a recording prompter, the texts it writes
// back, and the error row, which stays whatever becomes of the caller's transaction.
#include "app/adatabase.h"
#include "services/pesquisa_tabelas.h"
#include "support/linhas_sql.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/test_database.h"
#include "util/sessao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {

using apoio::linhas;

// The false keeps Qt from opening a closed connection on lookup, which the closed-connection test
// relies on. The handle returned shares its connection with other copies, so closing or renaming
// it here affects the code under test too.
QSqlDatabase geral() { return QSqlDatabase::database(LigacaoGeral, false); }

// Reads the error rows in the order they were written, with fields joined by "|". The time stamp
// cannot be compared exactly, so the last field only says whether it lies within 60 seconds of the
// database clock.
QStringList anomalias(const QSqlDatabase &db = geral())
{
    return linhas(db, QStringLiteral("SELECT opcao, anomalia, machinename, utilizador, "
                                     "abs(extract(epoch FROM LOCALTIMESTAMP - datasys)) < 60 "
                                     "FROM tabanomalias ORDER BY numregisto"));
}

const QString CR = QStringLiteral("\r");

} // namespace

// Drives the shared reporter through its dialog and its stored row. The transaction tests depend
// on that row being written outside the caller's transaction, which is why they roll back first
// and read the table afterwards.
class TstErrosReporter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase()
    {
        // The reporter holds a connection of its own to the test database, so it is closed before
        // the database object goes away.
        PesquisaTabelas::partilhado().FechaLigacaoErros();
        m_db.reset();
    }
    void init();

    void layouts_data();
    void layouts();
    void textosEscritosDeVolta();
    void textosConhecidos_data();
    void textosConhecidos();
    void linhaFicaComRollbackDoChamador();
    void linhaFicaComTransaccaoAbortada();
    void ligacaoGeralFechadaNadaGuarda();
    void textosLongosSaoCortados();
    void segueALigacaoGeral();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void TstErrosReporter::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("erros_reporter"));
    const auto r = ADataBase::ActualizaEstrutura(m_db->connection(), true);
    QVERIFY2(r.estado == ADataBase::EstadoEstrutura::Feita, qPrintable(r.erro));
}

// Qt Test runs this before each function and each data row. It reopens the general connection in
// case a test stopped while it was closed, then clears the rows and the login state, so each case
// starts with an empty table and known user and machine names.
void TstErrosReporter::init()
{
    if (!geral().isOpen())
        QVERIFY(geral().open());
    m_db->exec(QStringLiteral("DELETE FROM tabanomalias"));
    EstadoLogin &l = EstadoLogin::actual();
    l = EstadoLogin();
    l.UtilizadorActual = QStringLiteral("ana");
    l.NomeMaquina = QStringLiteral("POSTO-7");
}

// The number selects one of three layouts. A known number shows its text and then the description
// in brackets, an unknown one puts the number beside the description, and 0 uses a sentence of its
// own. The stored row joins caption and option with "/" even when the option is empty, as in
// "Login/".
void TstErrosReporter::layouts_data()
{
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("opcao");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("linha");

    const QString conhecido = QStringLiteral("Processo/Validação não Executado") + CR + CR;
    QTest::newRow("known number with a trailing blank")
        << 3265 << "D" << "C" << "P" << "C -> P"
        << conhecido + "Campo Inexistente na Tabela " + CR + CR + "[ D ]" << "C/P|D|POSTO-7|ana|true";
    QTest::newRow("known number without the blank")
        << -2147217900 << "coluna x" << "Viagens" << "Gravar" << "Viagens -> Gravar"
        << conhecido + "Campo Inexistente na Tabela" + CR + CR + "[ coluna x ]" << "Viagens/Gravar|coluna x|POSTO-7|ana|true";
    QTest::newRow("connection failure")
        << -2147467259 << "sem rede" << "Login" << "" << "Login"
        << conhecido + "Falha na Ligação ao Servidor ou não pode abrir mais Ligações na Transacção" + CR + CR
               + "[ sem rede ]"
        << "Login/|sem rede|POSTO-7|ana|true";
    QTest::newRow("unknown number")
        << 5 << "argumento" << "C" << "P" << "C -> P"
        << "Ocorreu uma Falha no Sistema" + CR + CR + CR + CR + "[ 5 -> argumento ]" << "C/P|argumento|POSTO-7|ana|true";
    QTest::newRow("duplicate key is not in the table")
        << -2147217873 << "duplicada" << "C" << "P" << "C -> P"
        << "Ocorreu uma Falha no Sistema" + CR + CR + CR + CR + "[ -2147217873 -> duplicada ]"
        << "C/P|duplicada|POSTO-7|ana|true";
    QTest::newRow("number 0")
        << 0 << "parou" << "C" << "P" << "C -> P"
        << "Não foi possivel terminar o Processo" + CR + CR + CR + "[ parou ]" << "C/P|parou|POSTO-7|ana|true";
    // Only an empty option drops the arrow and adds nothing. Two blanks are appended to the
    // caption as they are, without the arrow, giving "C  ".
    QTest::newRow("blank option is kept as it is")
        << 53 << "f.txt" << "C" << "  " << "C  "
        << conhecido + "Ficheiro Não Encontrado" + CR + CR + "[ f.txt ]" << "C/  |f.txt|POSTO-7|ana|true";
    // Only the stored description has its apostrophes replaced. The dialog shows the original
    // text, and the caption and option are stored with theirs intact.
    QTest::newRow("apostrophes shown, stored as acute accents")
        << 0 << "it's 'x'" << "O'Neil" << "P'" << "O'Neil -> P'"
        << "Não foi possivel terminar o Processo" + CR + CR + CR + "[ it's 'x' ]"
        << "O'Neil/P'|it´s ´x´|POSTO-7|ana|true";
}

void TstErrosReporter::layouts()
{
    QFETCH(int, numero);
    QFETCH(QString, descricao);
    QFETCH(QString, caption);
    QFETCH(QString, opcao);
    QFETCH(QString, titulo);
    QFETCH(QString, mensagem);
    QFETCH(QString, linha);

    RecordingPrompter prompter;
    // as_const picks the form of Erros that takes constant texts. With plain variables the call
    // would write into them, as textosEscritosDeVolta shows.
    PesquisaTabelas::partilhado().Erros(numero, std::as_const(descricao), std::as_const(caption), std::as_const(opcao));
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, titulo);
    QCOMPARE(prompter.calls[0].mensagem, mensagem);
    QCOMPARE(prompter.calls[0].icon, 3);
    QCOMPARE(prompter.calls[0].botoes, QStringList{QStringLiteral("&Ok")});
    QCOMPARE(anomalias(), QStringList{linha});
}

void TstErrosReporter::textosEscritosDeVolta()
{
    RecordingPrompter prompter;
    QString descricao = QStringLiteral("D"), caption = QStringLiteral("C"), opcao = QStringLiteral("P");
    // With modifiable strings the reporter leaves its finished pieces in them: "P" becomes " ->
    // P", and "C" followed by that becomes "C -> P". A caller that reuses these variables for a
    // second report would pass the altered texts.
    PesquisaTabelas::partilhado().Erros(3265, descricao, caption, opcao);
    QCOMPARE(descricao, QStringLiteral("[ D ]"));
    QCOMPARE(caption, QStringLiteral("C -> P"));
    QCOMPARE(opcao, QStringLiteral(" -> P"));

    descricao = QStringLiteral("D"), caption = QStringLiteral("C"), opcao = QString();
    PesquisaTabelas::partilhado().Erros(7, descricao, caption, opcao);
    QCOMPARE(descricao, QStringLiteral("D")); // the unknown-number layout leaves it
    QCOMPARE(caption, QStringLiteral("C"));
    QCOMPARE(opcao, QString());

    descricao = QStringLiteral("D");
    // Number 0 does put the brackets around the description, unlike the unknown number just
    // before.
    PesquisaTabelas::partilhado().Erros(0, descricao, caption, opcao);
    QCOMPARE(descricao, QStringLiteral("[ D ]"));
}

// The hexadecimal tags are the same numbers read as unsigned 32-bit values: -2147217887 plus
// 4294967296 is 2147749409, or 80040E21. A number outside the table gives an empty text.
void TstErrosReporter::textosConhecidos_data()
{
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("texto");
    QTest::newRow("3219") << 3219 << "Adicionar Novo Registo sem efectuar Update ";
    QTest::newRow("3709") << 3709 << "Falha na Ligação à Base de Dados / Tabela ";
    QTest::newRow("80040E21") << -2147217887 << "O Campo não Suporta este Formato (Tamanho,Tipo de Campo,...";
    QTest::newRow("80040E07") << -2147217913 << "Conteúdo não compatível com o campo [tipo de dados]";
    QTest::newRow("8004D013") << -2147168237 << "Não pode abrir novamente a mesma transacção";
    QTest::newRow("not known") << 13 << "";
}

void TstErrosReporter::textosConhecidos()
{
    QFETCH(int, numero);
    QFETCH(QString, texto);
    QCOMPARE(PesquisaTabelas::TextoErroReportado(numero), texto);
}

void TstErrosReporter::linhaFicaComRollbackDoChamador()
{
    RecordingPrompter prompter;
    QSqlDatabase db = geral();
    QVERIFY(db.transaction());
    QSqlQuery q(db);
    // This row belongs to the caller's transaction and must vanish with the rollback. Its absence
    // below proves that the rollback took effect while the error row survived it.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO tabanomalias (opcao) VALUES ('do chamador')")));
    PesquisaTabelas::partilhado().Erros(3021, QStringLiteral("sem registo"), QStringLiteral("Viagens"),
                                        QStringLiteral("Ler"));
    QVERIFY(db.rollback());
    QCOMPARE(anomalias(), QStringList{QStringLiteral("Viagens/Ler|sem registo|POSTO-7|ana|true")});
}

void TstErrosReporter::linhaFicaComTransaccaoAbortada()
{
    RecordingPrompter prompter;
    QSqlDatabase db = geral();
    QVERIFY(db.transaction());
    QSqlQuery q(db);
    // The failing query leaves the transaction aborted, and the server then refuses further
    // statements on that connection until the rollback. The error row can only be stored through
    // another one.
    QVERIFY(!q.exec(QStringLiteral("SELECT * FROM tabela_que_nao_existe")));
    PesquisaTabelas::partilhado().LancaErros(QStringLiteral("Viagens/Gravar"), q.lastError().databaseText());
    QVERIFY(db.rollback());
    const QStringList r = anomalias();
    QCOMPARE(r.size(), 1);
    // Only the table name is looked for, because the rest of the message is worded by the server.
    QVERIFY2(r[0].startsWith(u"Viagens/Gravar|") && r[0].contains(u"tabela_que_nao_existe"), qPrintable(r[0]));
}

void TstErrosReporter::ligacaoGeralFechadaNadaGuarda()
{
    RecordingPrompter prompter;
    // With the general connection closed the user must still see the dialog, but no row may be
    // stored. It is opened again below so that the table can be read.
    geral().close();
    PesquisaTabelas::partilhado().Erros(53, QStringLiteral("x"), QStringLiteral("C"), QStringLiteral("P"));
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QVERIFY(geral().open());
    QCOMPARE(anomalias(), QStringList());
}

void TstErrosReporter::textosLongosSaoCortados()
{
    RecordingPrompter prompter;
    EstadoLogin::actual().NomeMaquina = QString(130, u'M');
    // 100 characters of caption, "/" and option, the last one outside the 16-bit range.
    const QString caption = QString(97, u'c') + QStringLiteral("😀");
    PesquisaTabelas::partilhado().Erros(0, QString(5000, u'd'), caption, QStringLiteral("Opcao"));
    // The description of 5000 characters is kept whole, while the machine name is cut from 130 to
    // 128. The dialog title is not cut.
    QCOMPARE(anomalias(),
             QStringList{caption + QStringLiteral("/O|") + QString(5000, u'd') + u'|' + QString(128, u'M')
                         + QStringLiteral("|ana|true")});
    QCOMPARE(prompter.calls[0].titulo, caption + QStringLiteral(" -> Opcao"));
}

void TstErrosReporter::segueALigacaoGeral()
{
    RecordingPrompter prompter;
    PesquisaTabelas::partilhado().LancaErros(QStringLiteral("primeira"), QStringLiteral("1"));
    {
        // The shared connection now points at another company database.
        TestDatabase outra(QStringLiteral("erros_outra"), QStringLiteral("erros_outra"));
        QVERIFY(ADataBase::ActualizaEstrutura(outra.connection(), true).estado == ADataBase::EstadoEstrutura::Feita);
        QSqlDatabase db = geral();
        // A new database name only takes effect when the connection is opened again, so it is
        // closed first.
        db.close();
        db.setDatabaseName(outra.name());
        QVERIFY(db.open());
        PesquisaTabelas::partilhado().LancaErros(QStringLiteral("segunda"), QStringLiteral("2"));
        QCOMPARE(linhas(outra.connection(), QStringLiteral("SELECT opcao FROM tabanomalias")),
                 QStringList{QStringLiteral("segunda")});
        // The general connection must leave the second database before the block ends and outra is
        // destroyed.
        db.close();
        db.setDatabaseName(m_db->name());
        QVERIFY(db.open());
    }
    PesquisaTabelas::partilhado().LancaErros(QStringLiteral("terceira"), QStringLiteral("3"));
    // The first and third rows are here and the second is not, so the reporter followed the
    // connection both ways and did not stay with the database it used first.
    QCOMPARE(linhas(geral(), QStringLiteral("SELECT opcao FROM tabanomalias ORDER BY numregisto")),
             (QStringList{QStringLiteral("primeira"), QStringLiteral("terceira")}));
    // LancaErros only stores the row; unlike Erros it shows no dialog.
    QVERIFY(prompter.calls.isEmpty());
}

ZELVANI_TEST_MAIN(TstErrosReporter)
#include "tst_erros_reporter.moc"
