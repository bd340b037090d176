// Per-user settings on the test cluster: every stored type both ways under either decimal
// separator, the one-row rule, defaults, failures and the caller's transaction.
#include "app/adatabase.h"
#include "services/mervo.h"
#include "support/linhas_sql.h"
#include "support/regionais_guard.h"
#include "support/test_database.h"
#include "util/locale_numerico.h"
#include "util/moeda.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QApplication>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <iostream>
#include <memory>

namespace {

// The false keeps the lookup from opening the connection, so a test that has closed it really
// finds it closed. The handles returned share one connection, so close() on a temporary one closes
// it for everybody.
QSqlDatabase geral() { return QSqlDatabase::database(LigacaoGeral, false); }

// Each row comes back as one string with its columns joined by "|", which is the form the expected
// lists below are written in.
QStringList linhas(const QString &sql) { return apoio::linhas(geral(), sql); }

// Equal values of the same type (amounts compared exactly).
bool mesmoValor(const QVariant &a, const QVariant &b)
{
    // The type is checked first because QVariant can find numbers of different types equal: a
    // qint32 1 and a qint16 1 compare equal. Without this check a setting that came back with the
    // wrong type would pass.
    if (a.metaType() != b.metaType())
        return false;
    if (a.metaType() == QMetaType::fromType<Moeda>())
        return a.value<Moeda>() == b.value<Moeda>();
    return a == b;
}

// The type name is part of the text, so comparing two descriptions also compares types. It serves
// the failure messages and is also the line format in which the reader process reports to
// sobreviveAUmReinicio.
QString descreve(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Moeda>())
        return QStringLiteral("Moeda(%1)").arg(v.value<Moeda>().textoPonto());
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName()), v.toString());
}

const QString Ecra = QStringLiteral("frmTeste");

// First argument that turns this program into the reader. sobreviveAUmReinicio passes it and main
// recognises it, followed by the database name.
const char ModoLeitor[] = "--le";

// One setting of every stored type, under the decimal comma.
QList<std::pair<QString, QVariant>> umDeCadaTipo()
{
    // deBruto counts ten-thousandths, so -12345678 is the amount -1234.5678. The order of the list
    // matters: the writer builds its expected lines from it and the reader prints in the same
    // order. The first string of each pair is only the key under which the value is saved.
    return {{QStringLiteral("Moeda"), QVariant::fromValue(Moeda::deBruto(-12345678))},
            {QStringLiteral("Long"), QVariant::fromValue(qint32(-2000000000))},
            {QStringLiteral("Single"), QVariant::fromValue(0.25f)},
            {QStringLiteral("Integer"), QVariant::fromValue(qint16(1))},
            {QStringLiteral("Double"), QVariant::fromValue(-1234.5678)},
            {QStringLiteral("Boolean"), QVariant::fromValue(true)},
            {QStringLiteral("String"), QVariant::fromValue(QStringLiteral("Área 'A'; 1,5"))}};
}

// A program started afresh: it opens `LigacaoGeral` to the database and prints each setting read.
int leitor(const QString &baseDados)
{
    // The stored numbers are written with the separator in force when they were saved, so the
    // reader needs the same decimal comma as the writer.
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    QSqlDatabase db = TestCluster::get().superuserConnection(LigacaoGeral, baseDados);
    // The exit code 1 reaches the parent test, which expects 0.
    if (!db.open())
        return 1;
    // Only the key is used. The value printed must come from the database, otherwise the parent
    // would be comparing the list with itself.
    for (const auto &[chave, valor] : umDeCadaTipo())
        std::cout << qPrintable(descreve(Mervo::UtilConfig_Div_Retorna_var(QStringLiteral("rui"),
                                                                          QStringLiteral("frmMovCartoes"), chave)))
                  << std::endl;
    return 0;
}

} // namespace

// All tests share one database, built in initTestCase, and its table utilconfig_div. Most save
// through UtilConfig_Div_Guarda_bln, look at the raw row with SQL, and read back through
// UtilConfig_Div_Retorna_var. Rows that a save would not produce are inserted directly. Qt Test
// calls init before every function and every data row, so each starts with an empty table and an
// open LigacaoGeral.
class TstConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { m_db.reset(); }
    void init()
    {
        m_db->exec(QStringLiteral("DELETE FROM utilconfig_div"));
        // sobreviveAUmReinicio ends with the connection closed, and a test that fails between
        // close and open leaves it closed too.
        if (!geral().isOpen())
            QVERIFY(geral().open());
    }

    void idaEVolta_data();
    void idaEVolta();
    void umaLinhaPorChave();
    void sobreviveANovaLigacao();
    void sobreviveAUmReinicio();
    void valorPorDefeito_data();
    void valorPorDefeito();
    void ligacaoFechada();
    void valorNuloNaoGuarda();
    void leituraComErrosChegaAoChamador_data();
    void leituraComErrosChegaAoChamador();
    void falhaNaoEstragaATransaccao();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void TstConfig::initTestCase()
{
    m_db = std::make_unique<TestDatabase>(QStringLiteral("config"));
    // utilconfig_div is not created by hand anywhere here: it comes from the program's own
    // structure update. Any state other than Feita stops the whole run, with the update's error as
    // the message.
    const auto r = ADataBase::ActualizaEstrutura(m_db->connection(), true);
    QVERIFY2(r.estado == ADataBase::EstadoEstrutura::Feita, qPrintable(r.erro));
}

void TstConfig::idaEVolta_data()
{
    QTest::addColumn<bool>("virgula");
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("texto");

    // Each case holds the text expected in the column under both separators. They differ only for
    // Single and Double values with decimals: amounts keep the point under either setting, and
    // whole numbers have no separator.
    struct Caso {
        const char *nome;
        QVariant valor;
        const char *tipo;
        const char *textoVirgula;
        const char *textoPonto;
    };
    // The values sit where a conversion is likely to slip. The largest amount is the largest
    // 64-bit integer, 9223372036854775807, divided by 10000. The Single -0.1 must not show the
    // extra digits it gains when widened to double. The values 0.00001 and 1e20 must be written
    // without an exponent. The text "0007" must keep its zeros, because its stored type is String.
    const QList<Caso> casos = {
        {"amount", QVariant::fromValue(Moeda::deBruto(12345000)), "Currency", "1234.5", "1234.5"},
        {"amount negative", QVariant::fromValue(Moeda::deBruto(-1)), "Currency", "-0.0001", "-0.0001"},
        {"amount largest", QVariant::fromValue(Moeda::maximo()), "Currency", "922337203685477.5807",
         "922337203685477.5807"},
        {"long", QVariant::fromValue(qint32(1)), "Long", "1", "1"},
        {"long lowest", QVariant::fromValue(std::numeric_limits<qint32>::min()), "Long", "-2147483648",
         "-2147483648"},
        {"single", QVariant::fromValue(1.5f), "Single", "1,5", "1.5"},
        {"single negative tenth", QVariant::fromValue(-0.1f), "Single", "-0,1", "-0.1"},
        {"integer", QVariant::fromValue(qint16(-32768)), "Integer", "-32768", "-32768"},
        {"double", QVariant::fromValue(1234.5678), "Double", "1234,5678", "1234.5678"},
        {"double small", QVariant::fromValue(0.00001), "Double", "0,00001", "0.00001"},
        {"double whole and large", QVariant::fromValue(1e20), "Double", "100000000000000000000",
         "100000000000000000000"},
        {"boolean true", QVariant::fromValue(true), "Boolean", "True", "True"},
        {"boolean false", QVariant::fromValue(false), "Boolean", "False", "False"},
        {"text", QVariant::fromValue(QStringLiteral("O'Neil §;\"x\" 1,5")), "String", "O'Neil §;\"x\" 1,5",
         "O'Neil §;\"x\" 1,5"},
        {"text that looks like a number", QVariant::fromValue(QStringLiteral("0007")), "String", "0007", "0007"},
    };
    // Every case runs once per separator: 15 cases give 30 rows, named like "single, decimal
    // comma".
    for (const bool virgula : {true, false})
        for (const Caso &c : casos)
            QTest::addRow("%s, %s", c.nome, virgula ? "decimal comma" : "decimal point")
                << virgula << c.valor << QString::fromLatin1(c.tipo)
                << QString::fromUtf8(virgula ? c.textoVirgula : c.textoPonto);
}

void TstConfig::idaEVolta()
{
    QFETCH(bool, virgula);
    QFETCH(QVariant, valor);
    QFETCH(QString, tipo);
    QFETCH(QString, texto);
    // The guard covers both the save and the read, so the text is parsed with the separator it was
    // written with.
    RegionaisGuard regionais(virgula ? RegionaisGuard::diaMesAno() : RegionaisGuard::mesDiaAno());

    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(QStringLiteral("ana"), Ecra, QStringLiteral("Chave"), valor));
    // Comparing the complete list also proves that there is exactly one row. The last column shows
    // that the save filled in datasys.
    QCOMPARE(linhas(QStringLiteral("SELECT conteudo, tipoconteudo, datasys IS NOT NULL FROM utilconfig_div")),
             QStringList{texto + u'|' + tipo + QStringLiteral("|true")});
    // The type must be rebuilt from tipoconteudo alone, as the caller does not say which type it
    // expects.
    const QVariant lido = Mervo::UtilConfig_Div_Retorna_var(QStringLiteral("ana"), Ecra, QStringLiteral("Chave"));
    QVERIFY2(mesmoValor(lido, valor), qPrintable(descreve(lido) + QStringLiteral(" != ") + descreve(valor)));
}

void TstConfig::umaLinhaPorChave()
{
    // The apostrophe tests quoting, and the accented letter tests that ignoring case also works
    // beyond plain ASCII.
    const QString login = QStringLiteral("d'ávila");
    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(login, Ecra, QStringLiteral("Estado_01"), QVariant::fromValue(qint32(1))));
    // Backdated so that the next save can be seen to renew datasys: the query below checks that it
    // is later than this date.
    m_db->exec(QStringLiteral("UPDATE utilconfig_div SET datasys = '2001-01-01'"));
    // Login, screen and key are found without regard to case; the row takes the new spelling.
    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(QStringLiteral("D'ÁVILA"), QStringLiteral("FRMTESTE"),
                                             QStringLiteral("estado_01"), QVariant::fromValue(true)));
    QCOMPARE(linhas(QStringLiteral("SELECT utilizador, nomeform, chave, conteudo, tipoconteudo, "
                                   "datasys > '2001-01-01' FROM utilconfig_div")),
             QStringList{QStringLiteral("D'ÁVILA|FRMTESTE|estado_01|True|Boolean|true")});

    // A second row (two workstations saving at once): the first is the setting.
    m_db->exec(QStringLiteral("INSERT INTO utilconfig_div (utilizador, nomeform, chave, conteudo, tipoconteudo) "
                              "VALUES ('d''ávila', 'frmTeste', 'Estado_01', 'x', 'String')"));
    // Of the two matching rows only the one with the lowest numregisto may change. The other keeps
    // its "x", and the read that follows must give the first row's False.
    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(login, Ecra, QStringLiteral("Estado_01"), QVariant::fromValue(false)));
    QCOMPARE(linhas(QStringLiteral("SELECT conteudo FROM utilconfig_div ORDER BY numregisto")),
             (QStringList{QStringLiteral("False"), QStringLiteral("x")}));
    QCOMPARE(Mervo::UtilConfig_Div_Retorna_var(login, Ecra, QStringLiteral("Estado_01")), QVariant(false));

    // Other logins, screens and keys are other settings.
    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(QStringLiteral("d'ávila2"), Ecra, QStringLiteral("Estado_01"),
                                             QVariant::fromValue(qint32(2))));
    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(login, QStringLiteral("frmOutro"), QStringLiteral("Estado_01"),
                                             QVariant::fromValue(qint32(3))));
    // The two rows from before, plus one for the other login and one for the other screen, make
    // four. The login with "2" added shows that names are matched whole and not by their
    // beginning.
    QCOMPARE(linhas(QStringLiteral("SELECT count(*) FROM utilconfig_div")), QStringList{QStringLiteral("4")});
    // A key never saved gives an empty text, not an invalid QVariant, when no default is passed.
    QCOMPARE(Mervo::UtilConfig_Div_Retorna_var(login, Ecra, QStringLiteral("Estado_02")), QVariant(QStringLiteral("")));
}

void TstConfig::sobreviveANovaLigacao()
{
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(QStringLiteral("rui"), QStringLiteral("frmMovCartoes"),
                                             QStringLiteral("chkPesquisa_Facturado"), QVariant::fromValue(qint16(1))));
    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(QStringLiteral("rui"), QStringLiteral("frmMovCartoes"),
                                             QStringLiteral("Largura"), QVariant::fromValue(2.25)));
    // Closing ends the server session, and a new one sees only committed data. The saves above
    // must therefore have been committed without the caller doing anything.
    geral().close();
    QVERIFY(geral().open());
    QCOMPARE(Mervo::UtilConfig_Div_Retorna_var(QStringLiteral("rui"), QStringLiteral("frmMovCartoes"),
                                               QStringLiteral("chkPesquisa_Facturado")),
             QVariant::fromValue(qint16(1)));
    QCOMPARE(Mervo::UtilConfig_Div_Retorna_var(QStringLiteral("rui"), QStringLiteral("frmMovCartoes"),
                                               QStringLiteral("Largura")),
             QVariant::fromValue(2.25));
}

// Saved here, read by another process of the program started afterwards.
void TstConfig::sobreviveAUmReinicio()
{
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    QStringList esperado;
    for (const auto &[chave, valor] : umDeCadaTipo()) {
        QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(QStringLiteral("rui"), QStringLiteral("frmMovCartoes"), chave, valor));
        // The description is taken from the value before it is stored, so the child's output is
        // checked against the original and not against what was saved.
        esperado << descreve(valor);
    }
    geral().close();

    QProcess outro;
    // The child's error output goes straight to this process's own. Standard output then holds
    // only the printed settings and can be compared line by line.
    outro.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The test program starts itself. With the mode and the database name argc is 3, which is what
    // main checks for.
    outro.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ModoLeitor), m_db->name()});
    // Waits at most 30 seconds. The exit code and the output are complete only after the process
    // has finished.
    QVERIFY(outro.waitForFinished(30000));
    QCOMPARE(outro.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(outro.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts), esperado);
}

// The rows fix when the default applies: with no row stored, or when the stored text is empty or
// only spaces. A stored "0" is a value and wins over a default of 5.
void TstConfig::valorPorDefeito_data()
{
    QTest::addColumn<QString>("conteudo"); // "<none>": no row
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QVariant>("defeito");
    QTest::addColumn<QVariant>("esperado");

    // An invalid QVariant stands for "no default". With nothing stored the result is then an empty
    // text.
    const QVariant vazio;
    QTest::newRow("nothing stored, no default") << "<none>" << "" << vazio << QVariant(QStringLiteral(""));
    QTest::newRow("nothing stored, default 0") << "<none>" << "" << QVariant(0) << QVariant(0);
    QTest::newRow("nothing stored, default \"\"") << "<none>" << "" << QVariant(QStringLiteral(""))
                                                  << QVariant(QStringLiteral(""));
    QTest::newRow("blank text stored") << "   " << "String" << QVariant(QStringLiteral("x"))
                                       << QVariant(QStringLiteral("x"));
    QTest::newRow("empty text stored") << "" << "String" << QVariant(7) << QVariant(7);
    QTest::newRow("stored \"0\" stays") << "0" << "String" << QVariant(5) << QVariant(QStringLiteral("0"));
    QTest::newRow("stored 0 stays") << "0" << "Long" << QVariant(5) << QVariant::fromValue(qint32(0));
    // The decimals are dropped, not rounded: "12,9" gives 12 where rounding would give 13. The
    // next row shows that the cut goes toward zero, since "-7,5" gives -7 and not -8.
    QTest::newRow("Long takes the whole part") << "12,9" << "Long" << vazio << QVariant::fromValue(qint32(12));
    QTest::newRow("Integer takes the whole part") << "-7,5" << "Integer" << vazio << QVariant::fromValue(qint16(-7));
    QTest::newRow("unknown type name gives the text") << "2024-03-05" << "Date" << vazio
                                                      << QVariant(QStringLiteral("2024-03-05"));
    // Besides the words True and False, a number is accepted for a Boolean; here -1 gives true.
    QTest::newRow("Boolean as a number") << "-1" << "Boolean" << vazio << QVariant(true);
}

void TstConfig::valorPorDefeito()
{
    QFETCH(QString, conteudo);
    QFETCH(QString, tipo);
    QFETCH(QVariant, defeito);
    QFETCH(QVariant, esperado);
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    if (conteudo != u"<none>") {
        QSqlQuery q(geral());
        q.prepare(QStringLiteral("INSERT INTO utilconfig_div (utilizador, nomeform, chave, conteudo, tipoconteudo) "
                                 "VALUES ('ana', 'frmTeste', 'k', ?, ?)"));
        q.addBindValue(conteudo);
        q.addBindValue(tipo);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    const QVariant lido = Mervo::UtilConfig_Div_Retorna_var(QStringLiteral("ana"), Ecra, QStringLiteral("k"), defeito);
    QVERIFY2(mesmoValor(lido, esperado), qPrintable(descreve(lido) + QStringLiteral(" != ") + descreve(esperado)));
}

void TstConfig::ligacaoFechada()
{
    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(QStringLiteral("ana"), Ecra, QStringLiteral("k"), QVariant(1)));
    geral().close();
    const QVariant lido = Mervo::UtilConfig_Div_Retorna_var(QStringLiteral("ana"), Ecra, QStringLiteral("k"),
                                                            QVariant(QStringLiteral("defeito")));
    // A closed connection gives an invalid QVariant even though a default was passed. The caller
    // can so tell "could not read" from "nothing stored", which would have given "defeito".
    QVERIFY(!lido.isValid());
    QVERIFY(!Mervo::UtilConfig_Div_Guarda_bln(QStringLiteral("ana"), Ecra, QStringLiteral("k"), QVariant(2)));
    QVERIFY(geral().open());
    // The content is still 1, so the refused save of 2 left no trace.
    QCOMPARE(linhas(QStringLiteral("SELECT conteudo FROM utilconfig_div")), QStringList{QStringLiteral("1")});
}

void TstConfig::valorNuloNaoGuarda()
{
    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(QStringLiteral("ana"), Ecra, QStringLiteral("k"), QVariant(1)));
    // A null that has a type is refused, and so is a NaN. This differs from the invalid QVariant()
    // saved further down, which has no type and is accepted as an empty text.
    QVERIFY(!Mervo::UtilConfig_Div_Guarda_bln(QStringLiteral("ana"), Ecra, QStringLiteral("k"),
                                              QVariant(QMetaType::fromType<qint32>())));
    QVERIFY(!Mervo::UtilConfig_Div_Guarda_bln(QStringLiteral("ana"), Ecra, QStringLiteral("k"),
                                              QVariant::fromValue(std::numeric_limits<double>::quiet_NaN())));
    // The refused saves must leave the earlier row as it was, both content and type.
    QCOMPARE(linhas(QStringLiteral("SELECT conteudo, tipoconteudo FROM utilconfig_div")),
             QStringList{QStringLiteral("1|Long")});
    // An empty value is an empty text.
    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(QStringLiteral("ana"), Ecra, QStringLiteral("k"), QVariant()));
    QCOMPARE(linhas(QStringLiteral("SELECT conteudo, tipoconteudo FROM utilconfig_div")),
             QStringList{QStringLiteral("|String")});
}

// Three kinds of failure, each with its own number: 94 for a Null content whatever the type, 13
// for text that cannot be read as the stored type, and 6 for a number out of range. The two range
// rows are one past the limits 32767 and 2147483647.
void TstConfig::leituraComErrosChegaAoChamador_data()
{
    QTest::addColumn<QString>("conteudo"); // "<null>": Null
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<int>("numero");

    QTest::newRow("Null text") << "<null>" << "String" << 94;
    QTest::newRow("Null number") << "<null>" << "Long" << 94;
    QTest::newRow("not a number") << "abc" << "Double" << 13;
    QTest::newRow("not a boolean") << "talvez" << "Boolean" << 13;
    QTest::newRow("not an amount") << "12 euros" << "Currency" << 13;
    QTest::newRow("beyond Integer") << "32768" << "Integer" << 6;
    QTest::newRow("beyond Long") << "2147483648" << "Long" << 6;
}

void TstConfig::leituraComErrosChegaAoChamador()
{
    QFETCH(QString, conteudo);
    QFETCH(QString, tipo);
    QFETCH(int, numero);
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    QSqlQuery q(geral());
    q.prepare(QStringLiteral("INSERT INTO utilconfig_div (utilizador, nomeform, chave, conteudo, tipoconteudo) "
                             "VALUES ('ana', 'frmTeste', 'k', ?, ?)"));
    // A null QVariant of type QString is bound as SQL NULL, whereas an empty string would be
    // stored as empty text and lead to the default instead of an error.
    q.addBindValue(conteudo == u"<null>" ? QVariant(QMetaType::fromType<QString>()) : QVariant(conteudo));
    q.addBindValue(tipo);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    try {
        // A default of 1 is passed on purpose: it must not hide a row that exists but cannot be
        // read.
        Mervo::UtilConfig_Div_Retorna_var(QStringLiteral("ana"), Ecra, QStringLiteral("k"), QVariant(1));
        QFAIL("no error");
    } catch (const RuntimeError &e) {
        // Runs only when the read throws; without an exception QFAIL has already ended the test.
        QCOMPARE(e.number(), numero);
    }
}

void TstConfig::falhaNaoEstragaATransaccao()
{
    QSqlDatabase db = geral();
    // After a failed statement PostgreSQL rejects everything else in the transaction until a
    // rollback. The failed save must therefore undo only its own work, or the read below would
    // fail and the first save would be lost at the commit.
    QVERIFY(db.transaction());
    QVERIFY(Mervo::UtilConfig_Div_Guarda_bln(QStringLiteral("ana"), Ecra, QStringLiteral("k"), QVariant(1)));
    // A key longer than its column is refused by the server.
    QVERIFY(!Mervo::UtilConfig_Div_Guarda_bln(QStringLiteral("ana"), Ecra, QString(101, u'k'), QVariant(2)));
    QCOMPARE(Mervo::UtilConfig_Div_Retorna_var(QStringLiteral("ana"), Ecra, QStringLiteral("k")),
             QVariant::fromValue(qint32(1)));
    QVERIFY(db.commit());
    // After the commit only the first key is there, with its value: the good save was kept and the
    // refused one left nothing.
    QCOMPARE(linhas(QStringLiteral("SELECT chave, conteudo FROM utilconfig_div")), QStringList{QStringLiteral("k|1")});
}

// Written out instead of using the shared macro because the program has two roles. With the reader
// arguments it prints the settings and ends before Qt Test sees the command line; otherwise it
// runs the tests.
int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], ModoLeitor) == 0) {
        QCoreApplication app(argc, argv);
        // Kept after the application object, here and below: on Unix its constructor sets the C
        // locale from the environment, which would override a numeric locale chosen earlier.
        FixaLocaleNumerico();
        return leitor(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    TstConfig tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_config.moc"
