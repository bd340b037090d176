// The passenger trip limit (the control period, the verdict, the message after a save) and the
// e-mail signature lines.
#include "apoio_viagens.h"
#include "support/main_teste.h"

#include "movements/viagens_assinatura.h"
#include "movements/viagens_limite.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include <QtTest>

#include <memory>

using namespace apoio_viagens;

// Checks the period and verdict functions on plain values, then the whole check and the signature
// against a test database. That database is shared: initTestCase creates it once and seeds the
// signature users, and init empties movviagens before each test run, so trips counted in one data
// row cannot leak into the next. The message test inserts trips, calls VerificaMaxViagens and
// reads what RecordingPrompter caught. The signature test reads the seeded users, both by an
// explicit login and through the current login in EstadoLogin.
class TstViagensLimite : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void periodo_data();
    void periodo();
    void veredicto_data();
    void veredicto();
    void initTestCase();
    void init();
    void mensagemDepoisDaGravacao_data();
    void mensagemDepoisDaGravacao();
    void assinatura_data();
    void assinatura();

private:
    // Dereferences m_bd, so it may be called only once initTestCase has filled it.
    QSqlDatabase db() const { return m_bd->connection(); }
    std::unique_ptr<TestDatabase> m_bd;
};

void TstViagensLimite::periodo_data()
{
    QTest::addColumn<QString>("viagem");
    QTest::addColumn<QString>("controlo");
    QTest::addColumn<QString>("periodo"); // "start/end", or "" for none
    // The period starts on the last anniversary of the control date that is not after the trip,
    // and ends the day before the next one.
    QTest::newRow("later in the year") << "2024-06-01" << "2020-03-15" << "2024-03-15/2025-03-14";
    // 10 February comes before the 15 March anniversary, so the period that began in 2023 still
    // applies.
    QTest::newRow("before the anniversary") << "2024-02-10" << "2020-03-15" << "2023-03-15/2024-03-14";
    QTest::newRow("on the anniversary") << "2024-03-15" << "2020-03-15" << "2024-03-15/2025-03-14";
    QTest::newRow("day before the anniversary") << "2024-03-14" << "2020-03-15" << "2023-03-15/2024-03-14";
    QTest::newRow("day after the control date") << "2020-03-16" << "2020-03-15" << "2020-03-15/2021-03-14";
    // The trip must fall after the control date: 16 March 2020 opens the first period, while the
    // 15th itself has none.
    QTest::newRow("on the control date") << "2020-03-15" << "2020-03-15" << "";
    QTest::newRow("before the control date") << "2019-12-31" << "2020-03-15" << "";
    QTest::newRow("trip without date") << "" << "2020-03-15" << "";
    QTest::newRow("no control date") << "2024-06-01" << "" << "";
    // A control date that cannot be read counts as a missing one.
    QTest::newRow("control date no date") << "2024-06-01" << "2020-13-45" << "";
    QTest::newRow("1 January control") << "2024-12-31" << "2020-01-01" << "2024-01-01/2024-12-31";
    // 29 February: 28 February in a common year, the periods meeting without gap or overlap.
    QTest::newRow("29 Feb, leap start") << "2024-06-01" << "2020-02-29" << "2024-02-29/2025-02-27";
    // In 2025 the 28th stands in for the anniversary and already opens the new period; the 27th,
    // in the next row, is the last day of the old one.
    QTest::newRow("29 Feb, common year") << "2025-02-28" << "2020-02-29" << "2025-02-28/2026-02-27";
    QTest::newRow("29 Feb, day before") << "2025-02-27" << "2020-02-29" << "2024-02-29/2025-02-27";
    // 2028 has a 29 February, so the period begun on 28 February 2027 lasts through 28 February
    // 2028, and the next row starts on the 29th. Ending it on the 27th would leave the 28th in no
    // period.
    QTest::newRow("29 Feb, into a leap year") << "2028-02-28" << "2020-02-29" << "2027-02-28/2028-02-28";
    QTest::newRow("29 Feb, the leap day") << "2028-02-29" << "2020-02-29" << "2028-02-29/2029-02-27";
    QTest::newRow("29 Feb, 1 March") << "2021-03-01" << "2020-02-29" << "2021-02-28/2022-02-27";
}

void TstViagensLimite::periodo()
{
    QFETCH(QString, viagem);
    QFETCH(QString, controlo);
    QFETCH(QString, periodo);
    const auto p = Viagens::PeriodoMaxViagens(viagem, controlo);
    // A missing period becomes a null QString, which compares equal to the empty text in the
    // table.
    QCOMPARE(p ? p->inicio + u'/' + p->fim : QString(), periodo);
}

void TstViagensLimite::veredicto_data()
{
    QTest::addColumn<int>("utilizadas");
    QTest::addColumn<int>("limite");
    QTest::addColumn<QString>("texto");
    const QString uma = QStringLiteral("O passageiro apenas tem uma Viagem disponível!");
    const QString atingiu = QStringLiteral("O passageiro já atingiu o limite de viagens!");
    const QString passou = QStringLiteral("O passageiro já ultrapassou o limite de viagens.");
    QTest::newRow("3 of 5") << 3 << 5 << "";
    QTest::newRow("4 of 5") << 4 << 5 << uma;
    QTest::newRow("5 of 5") << 5 << 5 << atingiu;
    QTest::newRow("6 of 5") << 6 << 5 << passou;
    QTest::newRow("9 of 5") << 9 << 5 << passou;
    // With a limit of 1 the first trip already reaches it, so the "only one left" text never comes
    // up.
    QTest::newRow("1 of 1") << 1 << 1 << atingiu;
    QTest::newRow("1 of 2") << 1 << 2 << uma;
    // One trip is left here as well, as in 4 of 5, but with none used the verdict stays empty.
    QTest::newRow("none of 1") << 0 << 1 << "";
}

void TstViagensLimite::veredicto()
{
    QFETCH(int, utilizadas);
    QFETCH(int, limite);
    QFETCH(QString, texto);
    QCOMPARE(Viagens::VeredictoMaxViagens(utilizadas, limite), texto);
}

void TstViagensLimite::initTestCase()
{
    m_bd = baseDados(QStringLiteral("viagens_limite"));
    // 'ana' has an empty line, a NULL line and a line with leading blanks; 'rui' has nothing but
    // blanks; 'eva' has an apostrophe (doubled for SQL), a backslash and a percent sign. The
    // assinatura rows rely on these exact values.
    executa(db(), QStringLiteral(
        "INSERT INTO tabutilizadores (utilizador, email_linha1, email_linha2, email_linha3, email_linha4, "
        "email_linha12) VALUES ('ana', 'Ana Sá', '', 'Gabinete de Viagens', NULL, '  Tel. 21 000'), "
        "('rui', '   ', '', '', '', ''), ('eva', 'O''Brien \\ 100%', 'b', '', '', '')"));
}

void TstViagensLimite::init()
{
    // Qt Test calls init before each data row, not just once per test function. Without the
    // delete, the trips of earlier rows would add to the count.
    executa(db(), QStringLiteral("DELETE FROM movviagens"));
}

void TstViagensLimite::mensagemDepoisDaGravacao_data()
{
    QTest::addColumn<QString>("passageiro");
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<QString>("data");
    // The saved trip counts too, so the number in the message is this plus one: 3 others give
    // "Utilizadas: 4".
    QTest::addColumn<int>("outras");        // other controlled trips of the passenger in the period
    QTest::addColumn<QString>("mensagem");  // "" = nothing shown
    const QString cauda = QStringLiteral("\r\n\r\nData de Controlo: 15-03-2024 / 14-03-2025\r\nLimite Máximo: 5\r\nUtilizadas: ");
    QTest::newRow("3 of 5") << "P2" << "FOR" << "2024-06-01" << 2 << "";
    QTest::newRow("4 of 5") << "P2" << "FOR" << "2024-06-01" << 3
                            << "O passageiro apenas tem uma Viagem disponível!" + cauda + "4";
    QTest::newRow("5 of 5") << "P2" << "FOR" << "2024-06-01" << 4
                            << "O passageiro já atingiu o limite de viagens!" + cauda + "5";
    // The rows are stored under the trimmed code while the check receives "P2  ", so the trailing
    // blanks must not stop the match: 1 + 6 makes 7.
    QTest::newRow("7 of 5, code with trailing blanks") << "P2  " << "FOR" << "2024-06-01" << 6
                                                       << "O passageiro já ultrapassou o limite de viagens." + cauda + "7";
    // This row and the three after it have six other trips, well over the limit of 5, so the
    // silence must come from the reason, the date or the passenger and not from a low count.
    QTest::newRow("reason not controlled") << "P2" << "REU" << "2024-06-01" << 6 << "";
    QTest::newRow("on the control date") << "P2" << "FOR" << "2020-03-15" << 6 << "";
    QTest::newRow("trip without date") << "P2" << "FOR" << "" << 6 << "";
    QTest::newRow("passenger without limit") << "P1" << "FOR" << "2024-06-01" << 6 << "";
}

void TstViagensLimite::mensagemDepoisDaGravacao()
{
    QFETCH(QString, passageiro);
    QFETCH(QString, motivo);
    QFETCH(QString, data);
    QFETCH(int, outras);
    QFETCH(QString, mensagem);
    const RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    const QString codigo = passageiro.trimmed();
    // This is the trip just saved; its process number is the one handed to VerificaMaxViagens
    // below.
    executa(db(), QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro, motivoviagem, data) VALUES "
                                 "('0000000001', '%1', '%2', '%3')").arg(codigo, motivo, data));
    // Odd i falls in April and even i in September, on day 10 + i: i = 3 gives process 103 on
    // 2024-04-13. All lie inside 15-03-2024 to 14-03-2025. The digit is appended to "1", so i must
    // stay below 10.
    for (int i = 0; i < outras; ++i)
        executa(db(), QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro, motivoviagem, data) VALUES "
                                     "('%1', '%2', 'FOR', '2024-0%3-1%4')")
                          .arg(100 + i).arg(codigo).arg(i % 2 ? 4 : 9).arg(i));
    // Outside the period, or not controlled: never counted.
    executa(db(), QStringLiteral("INSERT INTO movviagens (idprocesso, passageiro, motivoviagem, data) VALUES "
                                 "('200', '%1', 'FOR', '2024-03-14'), ('201', '%1', 'FOR', '2025-03-15'), "
                                 "('202', '%1', 'REU', '2024-07-01'), ('203', 'P1', 'FOR', '2024-07-01')")
                      .arg(codigo));

    // Created before the check so that the alert lands in its calls. Of the trips just inserted,
    // two lie a single day outside the period, on 14 March 2024 and 15 March 2025, so a bound off
    // by one would change the count.
    RecordingPrompter prompter;
    Viagens::VerificaMaxViagens(db(), QStringLiteral("0000000001"), passageiro);
    // No message means no prompt at all, not a prompt with empty text.
    if (mensagem.isEmpty()) {
        QCOMPARE(prompter.calls.size(), 0);
        return;
    }
    QCOMPARE(prompter.calls.size(), 1);
    const PromptCall &c = prompter.calls.first();
    QCOMPARE(c.operation, QStringLiteral("alertInfo"));
    QCOMPARE(c.titulo, QStringLiteral("CONTROLO DE VIAGENS DO PASSAGEIRO"));
    QCOMPARE(c.mensagem, mensagem);
    QCOMPARE(c.icon, 0);
    QCOMPARE(c.botoes, QStringList({"&Ok"}));
}

void TstViagensLimite::assinatura_data()
{
    QTest::addColumn<QString>("utilizador");
    QTest::addColumn<QString>("separador");
    QTest::addColumn<QStringList>("linhas");
    QTest::addColumn<QString>("assinatura");
    // The empty and NULL lines vanish without leaving a separator, the leading blanks of the last
    // line stay, and the separator follows every line, the last one included.
    QTest::newRow("gaps skipped, blanks kept") << "ana" << "%0D%0A"
                                               << QStringList{"Ana Sá", "Gabinete de Viagens", "  Tel. 21 000"}
                                               << "Ana Sá%0D%0AGabinete de Viagens%0D%0A  Tel. 21 000%0D%0A";
    // "ANA " must find the row of 'ana' in spite of the capitals and the trailing blank.
    QTest::newRow("login in other case") << "ANA " << "|" << QStringList{"Ana Sá", "Gabinete de Viagens", "  Tel. 21 000"}
                                         << "Ana Sá|Gabinete de Viagens|  Tel. 21 000|";
    QTest::newRow("only blank lines") << "rui" << "%0D%0A" << QStringList{} << "";
    QTest::newRow("no row") << "ze" << "%0D%0A" << QStringList{} << "";
    // The stored % stays as it is and the separator follows directly, which gives "100%%0D%0A".
    QTest::newRow("hostile text as stored") << "eva" << "%0D%0A" << QStringList{"O'Brien \\ 100%", "b"}
                                            << "O'Brien \\ 100%%0D%0Ab%0D%0A";
}

void TstViagensLimite::assinatura()
{
    QFETCH(QString, utilizador);
    QFETCH(QString, separador);
    QFETCH(QStringList, linhas);
    QFETCH(QString, assinatura);
    QCOMPARE(Viagens::LinhasAssinaturaEmail(db(), utilizador), linhas);
    // AssinaturaEmail takes no user and goes by the current login, so this must be set before the
    // call; LinhasAssinaturaEmail above is given the login as an argument.
    EstadoLogin::actual().UtilizadorActual = utilizador;
    QCOMPARE(Viagens::AssinaturaEmail(separador), assinatura);
}

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
ZELVANI_TEST_GUILESS_MAIN(TstViagensLimite)
#include "tst_viagens_limite.moc"
