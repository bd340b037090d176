// The order of the program's locks, as the test cluster enforces it: a session that asks for a
// lock of the program's, the month's lock, or writes a table of the order for the first time,
// while it holds a lock or a table placed after it, is refused (ZV004), whatever statement asked;
// in order, or with an exception the check states, it goes on.
#include "support/main_teste.h"
#include "support/test_database.h"

#include "app/adatabase.h"
#include "util/esquema.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

class TstOrdemBloqueios : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void ordem_data();
    void ordem();
    void guia();

private:
    std::unique_ptr<TestDatabase> m_bd;
};

void TstOrdemBloqueios::initTestCase()
{
    m_bd = std::make_unique<TestDatabase>(QStringLiteral("ordem_bloqueios"));
    QCOMPARE(ADataBase::ActualizaEstrutura(m_bd->connection(), true).estado, ADataBase::EstadoEstrutura::Feita);
    // Without it nothing below is checked: the cluster the tests run on must ask for it.
    QSqlQuery q(m_bd->connection());
    QVERIFY(q.exec(QStringLiteral("SELECT current_setting('zelvani.verifica_ordem_bloqueios', true)")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("on"));
}

void TstOrdemBloqueios::cleanupTestCase() { m_bd.reset(); }

void TstOrdemBloqueios::ordem_data()
{
    QTest::addColumn<QStringList>("passos");
    // The last step refused naming what it asked and what the session held after it (every step
    // before it done); empty: every step done.
    QTest::addColumn<QStringList>("recusa");
    const QString centros = QStringLiteral("LOCK TABLE movviagens_ccustos IN ROW EXCLUSIVE MODE");
    const QString registo = QStringLiteral("LOCK TABLE loggeral IN ROW EXCLUSIVE MODE");
    const QString vez = QStringLiteral("SELECT zelvani_prende_numeracao('x')");
    const QString mes = QStringLiteral("SELECT zelvani_toma_bloqueio_mes('CC1', '2024', '03')");
    // A clerk's own statement: its trigger takes 8 shared, 2 shared and the month's lock.
    const QString centroDoFuncionario =
        QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                       "VALUES ('0000000001', 'CC1', '2024', '03', 10)");
    const QString bloqueio8 = QStringLiteral("o bloqueio do programa 8");
    const QString tabelaCentros = QStringLiteral("a tabela movviagens_ccustos");
    const QString tabelaRegisto = QStringLiteral("a tabela loggeral");
    QTest::newRow("8 after the centre rows") << QStringList{"SELECT zelvani_bloqueia(9)", centros, "SELECT zelvani_bloqueia(8)"}
                                             << QStringList{bloqueio8, tabelaCentros};
    QTest::newRow("the numbering after 8") << QStringList{"SELECT zelvani_bloqueia(8)", "SELECT zelvani_bloqueia(9)"}
                                           << QStringList{"o bloqueio do programa 9", bloqueio8};
    QTest::newRow("the turn after the centre rows, without 8")
        << QStringList{"SELECT zelvani_bloqueia(9)", centros, vez} << QStringList{"o bloqueio do programa 7", tabelaCentros};
    QTest::newRow("the budgets after the log, without 8")
        << QStringList{"SELECT zelvani_bloqueia(9)", registo, "SELECT zelvani_bloqueia(2)"}
        << QStringList{"o bloqueio do programa 2", tabelaRegisto};
    // The first lock of the program's is checked against the tables held.
    QTest::newRow("8 first, after the centre rows") << QStringList{centros, "SELECT zelvani_bloqueia(8)"}
                                                    << QStringList{bloqueio8, tabelaCentros};
    QTest::newRow("2 first, after the log") << QStringList{registo, "SELECT zelvani_bloqueia(2)"}
                                            << QStringList{"o bloqueio do programa 2", tabelaRegisto};
    // A table's first write is checked as a lock asked.
    QTest::newRow("a trip table written after 2")
        << QStringList{"SELECT zelvani_bloqueia(2)", "UPDATE movviagens SET idprocesso = idprocesso WHERE false"}
        << QStringList{"a escrita da tabela movviagens", "o bloqueio do programa 2"};
    QTest::newRow("the centre rows written after the log")
        << QStringList{"DELETE FROM loggeral WHERE false", "DELETE FROM movviagens_ccustos WHERE false"}
        << QStringList{"a escrita da tabela movviagens_ccustos", tabelaRegisto};
    // Shared, then exclusive: a new wait.
    QTest::newRow("8 shared, then exclusive after the centre rows")
        << QStringList{"SELECT zelvani_toma_bloqueio(8, true)", centros, "SELECT zelvani_bloqueia(8)"}
        << QStringList{bloqueio8, tabelaCentros};
    QTest::newRow("8 exclusive after a clerk's centre rows")
        << QStringList{centroDoFuncionario, "SELECT zelvani_bloqueia(8)"}
        << QStringList{bloqueio8, "a tabela movcentrocustosorc"};
    // The month's lock has its place among the budget rows.
    QTest::newRow("the month after the log") << QStringList{registo, mes}
                                             << QStringList{"o bloqueio do mês 23130", tabelaRegisto};
    QTest::newRow("the turn after the month, without 8")
        << QStringList{mes, vez} << QStringList{"o bloqueio do programa 7", "o bloqueio do mês 23130"};

    QTest::newRow("in order") << QStringList{"SELECT zelvani_bloqueia(9)", "SELECT zelvani_bloqueia(8)", centros,
                                             "SELECT zelvani_bloqueia(2)", vez}
                              << QStringList();
    QTest::newRow("the turn after the centre rows, holding 8")
        << QStringList{"SELECT zelvani_bloqueia(8)", centros, "SELECT zelvani_bloqueia(2)", vez} << QStringList();
    QTest::newRow("8 held already") << QStringList{"SELECT zelvani_bloqueia(8)", centros, "SELECT zelvani_bloqueia(8)"}
                                    << QStringList();
    QTest::newRow("8 shared, then exclusive, nothing after it held")
        << QStringList{"SELECT zelvani_toma_bloqueio(8, true)", "SELECT zelvani_bloqueia(8)", centros} << QStringList();
    QTest::newRow("the trip tables locked together, then the header written")
        << QStringList{"LOCK TABLE movviagens, movviagens_linhas IN ROW EXCLUSIVE MODE",
                       "UPDATE movviagens SET idprocesso = idprocesso WHERE false"}
        << QStringList();
    QTest::newRow("a table written again after 2")
        << QStringList{"UPDATE movviagens SET idprocesso = idprocesso WHERE false", "SELECT zelvani_bloqueia(2)",
                       "UPDATE movviagens SET idprocesso = idprocesso WHERE false"}
        << QStringList();
    // The import's order: the turn, then its centre rows and their budget months.
    QTest::newRow("the month after the turn, holding 8")
        << QStringList{"SELECT zelvani_bloqueia(8)", vez, centros, "SELECT zelvani_bloqueia(2)", mes} << QStringList();
    QTest::newRow("the month after the turn") << QStringList{vez, "SELECT zelvani_bloqueia(2)", mes} << QStringList();
    QTest::newRow("the month after the budget rows, then the log")
        << QStringList{"SELECT zelvani_bloqueia(2)", "UPDATE movcentrocustosorc SET mes = mes WHERE false", mes,
                       "DELETE FROM loggeral WHERE false"}
        << QStringList();
    QTest::newRow("a clerk's centre rows, their trigger's locks after them") << QStringList{centroDoFuncionario}
                                                                             << QStringList();
    QTest::newRow("a table restore's order")
        << QStringList{"LOCK TABLE movviagens, movviagens_linhas IN EXCLUSIVE MODE", "SELECT zelvani_bloqueia(8)", vez,
                       "LOCK TABLE movviagens_ccustos, movcentrocustosorc, loggeral IN EXCLUSIVE MODE",
                       "DELETE FROM movviagens", centroDoFuncionario, "DELETE FROM movcentrocustosorc"}
        << QStringList();
}

void TstOrdemBloqueios::ordem()
{
    QFETCH(QStringList, passos);
    QFETCH(QStringList, recusa);
    QSqlDatabase db = m_bd->connection();
    QVERIFY(db.transaction());
    const auto fim = qScopeGuard([&] { db.rollback(); });
    QSqlQuery q(db);
    for (qsizetype i = 0; i < passos.size(); ++i) {
        const bool feito = q.exec(passos.at(i));
        if (i + 1 < passos.size() || recusa.isEmpty()) {
            QVERIFY2(feito, qPrintable(passos.at(i) + QStringLiteral(": ") + q.lastError().text()));
            continue;
        }
        QVERIFY(!feito);
        QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("ZV004"));
        const QString texto = q.lastError().databaseText();
        QVERIFY2(texto.contains(QStringLiteral("fora da ordem dos bloqueios: %1, tendo a sessão já %2, que vem depois")
                                    .arg(recusa.at(0), recusa.at(1))),
                 qPrintable(texto));
    }
}

namespace {

// An order as the guide writes it: 5.5 is "5a"; and back ("–", outside the order: -1).
QString rotulo(double ordem)
{
    const int inteiro = static_cast<int>(ordem);
    return ordem == inteiro ? QString::number(inteiro)
                            : QString::number(inteiro) + QChar(u'a' + int((ordem - inteiro) * 2) - 1);
}

double ordemDoRotulo(const QString &rotulo)
{
    if (rotulo == u"–")
        return -1;
    if (!rotulo.isEmpty() && rotulo.back().isLetter())
        return rotulo.chopped(1).toInt() + (rotulo.back().unicode() - u'a' + 1) / 2.0;
    return rotulo.toInt();
}

// A lock as the guide's lock column names it.
QString naGuia(const QString &lock)
{
    const QString tipo = lock.section(u' ', 0, 0);
    const QString nome = lock.section(u' ', 1);
    if (tipo == u"bloqueio")
        return QStringLiteral("23126/") + nome;
    if (tipo == u"mes")
        return nome + QStringLiteral("/hash(code, year, month)");
    const TabelaEsquema *t = Esquema::tabela(nome);
    return QStringLiteral("table `") + (t ? t->nome : nome) + u'`';
}

} // namespace

// The guide's table of the locks names, row by row, the locks zelvani_ordem_bloqueios() places
// there (its rows of prose, and the locks outside the order, aside).
void TstOrdemBloqueios::guia()
{
    QMap<double, QStringList> funcao; // by order: "tipo nome"
    QSqlQuery q(m_bd->connection());
    QVERIFY(q.exec(QStringLiteral("SELECT ordem::float8, tipo || ' ' || nome FROM zelvani_ordem_bloqueios()")));
    QSet<QString> ordenados;
    while (q.next()) {
        funcao[q.value(0).toDouble()] << q.value(1).toString();
        ordenados << q.value(1).toString();
    }
    QVERIFY(!funcao.isEmpty());

    QFile f(QStringLiteral(ZELVANI_GUIA));
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n');
    const qsizetype marca = linhas.indexOf(QStringLiteral("<!-- zelvani_ordem_bloqueios() -->"));
    QVERIFY2(marca >= 0, "the guide's table of the locks has lost its mark");
    static const QRegularExpression chave(QStringLiteral("\\b23126/(\\d+)"));
    static const QRegularExpression mes(QStringLiteral("\\b23130/"));
    static const QRegularExpression tabelas(QStringLiteral("\\btables? ((?:`\\w+`(?:, )?)+)"));
    static const QRegularExpression nome(QStringLiteral("`(\\w+)`"));
    QMap<double, QStringList> guia;
    for (qsizetype i = marca + 3; i < linhas.size() && linhas.at(i).startsWith(u'|'); ++i) {
        const QStringList celulas = linhas.at(i).split(u'|');
        QVERIFY2(celulas.size() >= 4, qPrintable(linhas.at(i)));
        const QString ordem = celulas.at(1).trimmed();
        const QString lock = celulas.at(2);
        QStringList locks;
        for (const QRegularExpressionMatch &m : chave.globalMatch(lock))
            locks << QStringLiteral("bloqueio ") + m.captured(1);
        if (mes.match(lock).hasMatch())
            locks << QStringLiteral("mes 23130");
        for (const QRegularExpressionMatch &m : tabelas.globalMatch(lock))
            for (const QRegularExpressionMatch &n : nome.globalMatch(m.captured(1)))
                locks << QStringLiteral("tabela ") + n.captured(1).toLower();
        // Outside the order: only what the order places, wrongly, counts.
        if (ordem == u"–")
            locks.removeIf([&](const QString &l) { return !ordenados.contains(l); });
        if (!locks.isEmpty())
            guia[ordemDoRotulo(ordem)] << locks;
    }

    for (auto &l : funcao)
        l.sort();
    for (auto &l : guia)
        l.sort();
    if (guia != funcao) {
        QString devia = QStringLiteral("| Order | Lock |\n|---|---|\n");
        for (auto it = funcao.cbegin(); it != funcao.cend(); ++it) {
            QStringList nomes;
            for (const QString &l : it.value())
                nomes << naGuia(l);
            devia += QStringLiteral("| %1 | %2 |\n").arg(rotulo(it.key()), nomes.join(QStringLiteral("; ")));
        }
        QFAIL(qPrintable(QStringLiteral("The table of docs/desenvolvimento.md differs from zelvani_ordem_bloqueios(); "
                                        "its orders and locks should be:\n")
                         + devia));
    }
}

ZELVANI_TEST_GUILESS_MAIN(TstOrdemBloqueios)
#include "tst_ordem_bloqueios.moc"
