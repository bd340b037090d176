// Wildcard patterns: "*", "?", "#", character lists and ranges, negated lists, literal
// characters, and malformed lists.
#include "support/main_teste.h"
#include "util/padrao_like.h"

#include <QtTest>

// Runs CoincidePadrao over a table of text, pattern and expected answer; Qt Test calls coincide()
// once for each row that coincide_data() adds. The whole text has to match, so "b?uno?" fails on
// "bruno" for want of a sixth character.
class TstPadraoLike : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void coincide_data();
    void coincide();
};

void TstPadraoLike::coincide_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<bool>("resultado");

    QTest::newRow("igual") << "frmtab" << "frmtab" << true;
    QTest::newRow("diferente") << "frmtab" << "frmtac" << false;
    QTest::newRow("estrela no fim") << "frmtabpassageiros" << "frmtab*" << true;
    QTest::newRow("estrela vazia") << "frmtab" << "frmtab*" << true;
    QTest::newRow("estrelas dos dois lados") << "o passageiro ana" << "*ana*" << true;
    // The star cannot settle for the first "abc", which is followed by "a" and not "x"; it has to
    // give up that try and swallow three characters.
    QTest::newRow("estrela com recuo") << "abcabcx" << "*abcx" << true;
    QTest::newRow("só estrela") << "" << "*" << true;
    QTest::newRow("vazio contra letra") << "" << "?" << false;
    QTest::newRow("interrogação") << "bruno" << "b?uno" << true;
    QTest::newRow("interrogação a mais") << "bruno" << "b?uno?" << false;
    QTest::newRow("cardinal dígito") << "a1" << "a#" << true;
    QTest::newRow("cardinal letra") << "ab" << "a#" << false;
    QTest::newRow("lista") << "cor" << "[bc]or" << true;
    QTest::newRow("lista falha") << "dor" << "[bc]or" << false;
    QTest::newRow("intervalo") << "m5" << "[a-z][0-9]" << true;
    QTest::newRow("intervalo fora") << "M5" << "[a-z][0-9]" << false;
    QTest::newRow("lista negada") << "dor" << "[!bc]or" << true;
    QTest::newRow("lista negada falha") << "cor" << "[!bc]or" << false;
    QTest::newRow("especiais na lista") << "*" << "[*?#]" << true;
    // A hyphen with nothing after it makes no range and stands for itself.
    QTest::newRow("hífen no fim da lista") << "-" << "[a-]" << true;
    // A closing bracket right after the opening one is a member of the list; the second one ends
    // it.
    QTest::newRow("parêntese recto primeiro") << "]" << "[]]" << true;
    // False although "a" is among the characters given: a list never closed matches nothing here.
    QTest::newRow("lista não fechada") << "a" << "[ab" << false;
    QTest::newRow("acentos") << "joão" << "jo?o" << true;
    QTest::newRow("pontuação literal") << "1.234,50" << "*1.234,5*" << true;
}

void TstPadraoLike::coincide()
{
    QFETCH(QString, texto);
    QFETCH(QString, padrao);
    QFETCH(bool, resultado);
    QCOMPARE(CoincidePadrao(texto, padrao), resultado);
}

ZELVANI_TEST_GUILESS_MAIN(TstPadraoLike)
#include "tst_padrao_like.moc"
