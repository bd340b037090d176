/*
 * Checks the decision whether a configured backup is due and the storing of that configuration.
 * devida_data feeds devida one configuration, login, moment and clock time a row, and the function
 * under test is pure: the clock is passed in, so fixed UTC dates make every row repeatable.
 * lerEGravar needs a database of its own and goes through gravar and ler, checking the raw row in
 * between. Both tests share the SegurancasConfigura structure, whose user list is text ended by
 * semicolons and whose days run from Monday at index 0.
 */
#include "apoio_backup.h"
#include "app/segurancas_configura_dados.h"
#include "support/main_teste.h"

#include <QtTest>

using namespace SegurancasConfiguraDados;

class TstAgenda : public QObject {
    Q_OBJECT
private slots:
    void devida_data();
    void devida();
    void lerEGravar();
};

void TstAgenda::devida_data()
{
    QTest::addColumn<int>("entradaSaida");
    QTest::addColumn<QString>("utilizadores");
    QTest::addColumn<int>("diaSemana");
    QTest::addColumn<QString>("hora");
    QTest::addColumn<int>("diaMarcado"); // 0 Segunda ... 6 Domingo, -1 none
    QTest::addColumn<QString>("login");
    QTest::addColumn<int>("momento");
    QTest::addColumn<QDateTime>("agora");
    QTest::addColumn<bool>("devida");
    const QDateTime segunda0800(QDate(2024, 3, 4), QTime(8, 0), Qt::UTC);
    const QDateTime segunda0759(QDate(2024, 3, 4), QTime(7, 59, 59), Qt::UTC);
    const QDateTime domingo(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);
    // The hour is an inclusive bound: at exactly 08:00:00 the backup is already due.
    QTest::newRow("hora certa") << 0 << "ana;" << 0 << "08:00" << -1 << "ana" << 0 << segunda0800 << true;
    // One second before the bound, at 07:59:59, it is not due yet.
    QTest::newRow("um minuto antes") << 0 << "ana;" << 0 << "08:00" << -1 << "ana" << 0 << segunda0759 << false;
    // An empty hour sets no bound, so the same 07:59:59 is now due.
    QTest::newRow("hora vazia") << 0 << "ana;" << 0 << "" << -1 << "ana" << 0 << segunda0759 << true;
    QTest::newRow("outro momento") << 1 << "ana;" << 0 << "" << -1 << "ana" << 0 << segunda0800 << false;
    // An Entrada_Saida of -1 matches either moment, while 0 and 1 match only their own.
    QTest::newRow("ambos os momentos") << -1 << "ana;" << 0 << "" << -1 << "ana" << 1 << segunda0800 << true;
    // "joana;" contains "ana;", so logins must be compared whole and not searched for as a piece
    // of text.
    QTest::newRow("parte de outro login") << 0 << "joana;" << 0 << "" << -1 << "ana" << 0 << segunda0800 << false;
    QTest::newRow("outra caixa") << 0 << "rui;ANA;" << 0 << "" << -1 << "ana" << 0 << segunda0800 << true;
    QTest::newRow("ninguém") << 0 << "" << 0 << "" << -1 << "ana" << 0 << segunda0800 << false;
    QTest::newRow("semanal, segunda marcada") << 0 << "ana;" << 1 << "" << 0 << "ana" << 0 << segunda0800 << true;
    // 10 March 2024 is a Sunday, index 6, and only index 0 is marked: the day is taken from the
    // date given.
    QTest::newRow("semanal, domingo decide") << 0 << "ana;" << 1 << "" << 0 << "ana" << 0 << domingo << false;
    QTest::newRow("semanal, domingo marcado") << 0 << "ana;" << 1 << "" << 6 << "ana" << 0 << domingo << true;
    QTest::newRow("semanal sem dias") << 0 << "ana;" << 1 << "" << -1 << "ana" << 0 << segunda0800 << false;
    QTest::newRow("diário ignora os dias") << 0 << "ana;" << 0 << "" << -1 << "ana" << 0 << domingo << true;
}

void TstAgenda::devida()
{
    QFETCH(int, entradaSaida);
    QFETCH(QString, utilizadores);
    QFETCH(int, diaSemana);
    QFETCH(QString, hora);
    QFETCH(int, diaMarcado);
    QFETCH(QString, login);
    QFETCH(int, momento);
    QFETCH(QDateTime, agora);
    QFETCH(bool, devida);
    SegurancasConfigura c;
    c.Entrada_Saida = entradaSaida;
    c.Utilizadores = utilizadores;
    c.Dia_Semana = diaSemana;
    c.Hora = hora;
    // With -1 the days stay as the structure starts them, which "semanal sem dias" counts on to
    // mean no day marked.
    if (diaMarcado >= 0)
        c.dias[static_cast<std::size_t>(diaMarcado)] = 1;
    // The qualified name is needed: the local bool and the slot are both called devida and hide
    // the function.
    QCOMPARE(SegurancasConfiguraDados::devida(c, login, momento, agora), devida);
    QVERIFY(!SegurancasConfiguraDados::devida(std::nullopt, login, momento, agora));
}

void TstAgenda::lerEGravar()
{
    auto bd = apoio_backup::baseDados("agenda");
    // Before the first gravar there is no row, and ler answers with an empty optional.
    QVERIFY(!ler(bd->connection()));
    SegurancasConfigura c;
    c.Entrada_Saida = 1;
    c.Utilizadores = "ana;rui;";
    c.Dia_Semana = 1;
    c.Hora = "08:30";
    c.dias = {1, 0, 1, 0, 0, 0, 1};
    gravar(bd->connection(), c);
    c.Hora = "";
    gravar(bd->connection(), c); // the first row again, not a second one
    // One element in the list means one row. The empty hour shows as nothing between two bars, so
    // the second gravar replaced "08:30" with an empty text.
    QCOMPARE(apoio::linhas(bd->connection(), "SELECT entrada_saida, utilizadores, dia_semana, hora, segunda, terca, "
                                             "quarta, quinta, sexta, sabado, domingo FROM segurancasconfigura"),
             QStringList{"1|ana;rui;|1||1|0|1|0|0|0|1"});
    const auto lida = ler(bd->connection());
    QVERIFY(lida);
    // The semicolon after the last login must not give a third, empty user.
    QCOMPARE(lida->utilizadores(), QStringList({"ana", "rui"}));
    QCOMPARE(lida->dias[6], 1);
}

ZELVANI_TEST_GUILESS_MAIN(TstAgenda)
#include "tst_agenda.moc"
