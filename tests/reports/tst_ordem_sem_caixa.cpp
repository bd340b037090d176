// The listings sort case-free columns by their lowered text: on the server, that order must be
// the column's own for codes and names of every kind (case, accents, blanks, punctuation,
// digits, Null), so no listing changes its row order.
#include "apoio_listagens.h"
#include "support/main_teste.h"

#include "reports/condicoes_listagem.h"

#include <QtTest>

class TstOrdemSemCaixa : public QObject {
    Q_OBJECT
private slots:
    void ordem_data();
    void ordem();
};

void TstOrdemSemCaixa::ordem_data()
{
    QTest::addColumn<QStringList>("valores");
    QTest::newRow("caixa") << QStringList{"b", "A", "a", "B", "ab", "Ab", "aB", "AB", "ba"};
    QTest::newRow("acentos") << QStringList{"Érica", "erica", "Eva", "Ávila", "avila", "Óscar", "Oscar", "ÇA", "ca",
                                            "cá", "ÑO", "no", "ß", "SS"};
    QTest::newRow("brancos e pontuação") << QStringList{" a", "a ", "a", "a-b", "a_b", "a.b", "a b", "A'B", "", "-",
                                                        "(x)", "x)"};
    QTest::newRow("dígitos") << QStringList{"10", "9", "0009", "00010", "1a", "1A", "A1", "a10", "a9"};
    QTest::newRow("nulos") << QStringList{"b", QString(), "A", QString(), "a"};
}

void TstOrdemSemCaixa::ordem()
{
    QFETCH(QStringList, valores);
    auto bd = apoio_listagens::baseDados(QStringLiteral("ordemsemcaixa"));
    bd->exec(QStringLiteral("CREATE TABLE t (n int, v ci100)"));
    QSqlQuery insere(bd->connection());
    QVERIFY(insere.prepare(QStringLiteral("INSERT INTO t VALUES (?, ?)")));
    for (qsizetype i = 0; i < valores.size(); ++i) {
        insere.addBindValue(int(i));
        insere.addBindValue(valores[i].isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(valores[i]));
        QVERIFY2(insere.exec(), qPrintable(insere.lastError().text()));
    }
    // Values the column holds as equal keep their entry order in both, through the second key.
    const auto ordenados = [&](const QString &chave) {
        QStringList r;
        QSqlQuery q(bd->connection());
        if (!q.exec(QStringLiteral("SELECT n FROM t ORDER BY %1, n").arg(chave)))
            qFatal("%s", qPrintable(q.lastError().text()));
        while (q.next())
            r << q.value(0).toString();
        return r;
    };
    QCOMPARE(ordenados(CondicoesListagem::ordemSemCaixa(QStringLiteral("t.v"))), ordenados(QStringLiteral("t.v")));
}

ZELVANI_TEST_MAIN(TstOrdemSemCaixa)
#include "tst_ordem_sem_caixa.moc"
