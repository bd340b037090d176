// The option list: parsing the list text, preselection, keys, and exactly when the choice
// is reported.
#include "controls/selopta.h"
#include "support/main_teste.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

// Checks how SelOpta turns a list text made of key:caption; pieces into combo entries, and when it
// reports a choice through SelClick. Loading a list, choosing a key in a filled list and a key
// pressed by the user each give one report, while moving the combo's index directly gives none.
// Parsing and selection are tested on a bare control; the tests that send keys use a shown, active
// window. Spies are created just before the step they count, so earlier loading does not disturb
// the number.
class TstSelOpta : public QObject {
    Q_OBJECT
private slots:
    void carregar_data();
    void carregar();
    void chave_data();
    void chave();
    void listaVaziaNaoMudaNada();
    void escolhaDoUtilizador();
    void teclas();
    void desactivadoMantemAspecto();
};

void TstSelOpta::carregar_data()
{
    QTest::addColumn<QString>("lista");
    QTest::addColumn<QStringList>("legendas");
    QTest::addColumn<int>("seleccionada");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("texto");

    QTest::newRow("login") << "SQL:Autenticação SQL;WIN:Autenticação Windows;"
                           << QStringList{"Autenticação SQL", "Autenticação Windows"} << 0 << "SQL"
                           << "Autenticação SQL";
    QTest::newRow("todas sem chave à frente") << ":Todas;0:Aviso;1:Segurança;2:Reposição;"
                                              << QStringList{"Todas", "Aviso", "Segurança", "Reposição"} << 0 << ""
                                              << "Todas";
    QTest::newRow("nenhuma sem chave") << "-1:;1:Bem Sucedido;0:Mal Sucedido;"
                                       << QStringList{"", "Bem Sucedido", "Mal Sucedido"} << 0 << "-1" << "";
    QTest::newRow("terceira sem chave") << "A:Um;B:Dois;:Todos;" << QStringList{"Um", "Dois", "Todos"} << 2 << ""
                                        << "Todos";
    // Only a piece closed by a semicolon counts, so B:Dois is dropped.
    QTest::newRow("sem ; final perde a última") << "A:Um;B:Dois" << QStringList{"Um"} << 0 << "A" << "Um";
    // Parsing stops at the piece without a colon. Um, read before it, stays in the list, but the
    // preselection is not reached and the index is -1.
    QTest::newRow("peça sem dois pontos pára") << "A:Um;Dois;C:Tres;" << QStringList{"Um"} << -1 << "" << "";
    // Only the first colon separates key from caption; the later ones belong to the caption.
    QTest::newRow("legenda com dois pontos") << "H:Hora: 10:30;" << QStringList{"Hora: 10:30"} << 0 << "H"
                                             << "Hora: 10:30";
    QTest::newRow("sem ; lista vazia") << "A:Um" << QStringList() << -1 << "" << "";
}

void TstSelOpta::carregar()
{
    QFETCH(QString, lista);
    QFETCH(QStringList, legendas);
    QFETCH(int, seleccionada);
    QFETCH(QString, chave);
    QFETCH(QString, texto);
    SelOpta s;
    QSignalSpy clique(&s, &SelOpta::SelClick);
    s.setLista(lista);
    // One report for each list assigned, even when it yields no entries and nothing is selected.
    QCOMPARE(clique.count(), 1);
    // The text comes back whole, including pieces that made no entry.
    QCOMPARE(s.lista(), lista);
    QStringList vistas;
    for (int i = 0; i < s.combo()->count(); ++i)
        vistas << s.combo()->itemText(i);
    QCOMPARE(vistas, legendas);
    QCOMPARE(s.combo()->currentIndex(), seleccionada);
    // With index -1 both the key and the text are empty, so an empty key alone does not tell
    // whether an entry is selected.
    QCOMPARE(s.chave(), chave);
    QCOMPARE(s.Texto(), texto);
}

void TstSelOpta::chave_data()
{
    QTest::addColumn<QString>("lista");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<int>("seleccionada");
    QTest::addColumn<bool>("found");
    const QString login = QStringLiteral("SQL:Autenticação SQL;WIN:Autenticação Windows;");
    QTest::newRow("minúsculas") << login << "win" << 1 << true;
    // An unknown key still moves the selection to the first entry; Found() is what tells the
    // caller that there was no match.
    QTest::newRow("desconhecida vai à primeira") << login << "XPTO" << 0 << false;
    QTest::newRow("repetida escolhe a primeira") << "A:Um;B:Dois;B:Tres;" << "b" << 1 << true;
    // The empty key gets no special treatment here: no entry has it, so it counts as unknown.
    QTest::newRow("vazia sem entrada vazia") << "-1:;1:Bem Sucedido;" << "" << 0 << false;
}

void TstSelOpta::chave()
{
    QFETCH(QString, lista);
    QFETCH(QString, chave);
    QFETCH(int, seleccionada);
    QFETCH(bool, found);
    SelOpta s;
    s.setLista(lista);
    // Starts on the last entry, so that a fall back to the first one is seen as a move.
    s.combo()->setCurrentIndex(s.combo()->count() - 1);
    QSignalSpy clique(&s, &SelOpta::SelClick);
    s.setChave(chave);
    QCOMPARE(s.combo()->currentIndex(), seleccionada);
    QCOMPARE(s.Found(), found);
    // In the "win" row the combo is already at index 1, and the report comes all the same: it does
    // not depend on the index changing.
    QCOMPARE(clique.count(), 1); // selecting in code reports the choice too
}

void TstSelOpta::listaVaziaNaoMudaNada()
{
    SelOpta s;
    s.setLista(QStringLiteral("A:Um;B:Dois;"));
    s.setChave(QStringLiteral("B"));
    // Makes Found() true beforehand, so that the false further down is known to come from the
    // search in the empty list.
    QVERIFY(s.Found());
    QSignalSpy clique(&s, &SelOpta::SelClick);
    s.setLista(QString());
    QCOMPARE(clique.count(), 1);
    QCOMPARE(s.combo()->count(), 0);
    QCOMPARE(s.chave(), QString());
    QCOMPARE(s.Texto(), QString());
    s.setChave(QStringLiteral("A"));
    QVERIFY(!s.Found());
    // Still the one report from assigning the empty list: with no entries, choosing a key selects
    // nothing and reports nothing.
    QCOMPARE(clique.count(), 1);
    QCOMPARE(s.chave(), QString());
}

void TstSelOpta::escolhaDoUtilizador()
{
    QWidget janela;
    auto *s = new SelOpta(&janela);
    s->setLista(QStringLiteral("SQL:Autenticação SQL;WIN:Autenticação Windows;"));
    janela.show();
    janela.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    s->setFocus();
    QSignalSpy clique(s, &SelOpta::SelClick);
    // The first entry was preselected on loading, so one Down moves to WIN.
    QTest::keyClick(s->combo(), Qt::Key_Down);
    QCOMPARE(clique.count(), 1);
    QCOMPARE(s->chave(), QStringLiteral("WIN"));
    // A change made by the program without Chave is no click.
    s->combo()->setCurrentIndex(0);
    QCOMPARE(clique.count(), 1);
}

void TstSelOpta::teclas()
{
    QWidget janela;
    auto *s = new SelOpta(&janela);
    s->setLista(QStringLiteral("A:Alfa;B:Beta;"));
    janela.show();
    janela.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    s->setFocus();
    QList<int> premidas, descidas, subidas;
    connect(s, &SelOpta::KeyPress, this, [&](int &k) { premidas << k; });
    connect(s, &SelOpta::KeyDown, this, [&](int &k, int &) { descidas << k; });
    connect(s, &SelOpta::KeyUp, this, [&](int &k, int &) { subidas << k; });
    QTest::keyClick(s->combo(), Qt::Key_B);
    // KeyPress carries the character, a small b as no Shift is held, while KeyDown and KeyUp carry
    // the key code, which is the capital letter.
    QCOMPARE(premidas, QList<int>{'b'});
    QCOMPARE(descidas, QList<int>{'B'});
    QCOMPARE(subidas, QList<int>{'B'});
}

void TstSelOpta::desactivadoMantemAspecto()
{
    SelOpta s;
    s.setLista(QStringLiteral("A:Alfa;"));
    s.setEnabled(false);
    QVERIFY(!s.isEnabled());
    // The text colour of the disabled state must equal the active one, so the combo is not greyed
    // although it takes no input.
    QCOMPARE(s.combo()->palette().color(QPalette::Disabled, QPalette::ButtonText),
             s.combo()->palette().color(QPalette::Active, QPalette::ButtonText));
    QCOMPARE(s.height(), s.combo()->sizeHint().height());
    // The choice can still be read through the ISelOpta interface while the control is disabled.
    ISelOpta *i = &s;
    QCOMPARE(i->chave(), QStringLiteral("A"));
}

ZELVANI_TEST_MAIN(TstSelOpta)
#include "tst_selopta.moc"
