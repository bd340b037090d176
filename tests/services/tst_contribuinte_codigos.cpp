// Payment references, the duplicate taxpayer-number warning and product barcodes.
#include "services/mervo.h"
#include "support/linhas_sql.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"

#include "apoio_outros_produtos.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

namespace {
// The result is dereferenced without a check, so pass only texts that are valid amounts.
Moeda m(const char *t) { return *Moeda::deTextoExacto(QString::fromLatin1(t)); }
} // namespace

// All tests share the database filled in initTestCase. Qt Test runs them in the order declared, so
// a test that changes a table name or a setting puts it back before its first comparison, because
// a failed comparison leaves the function at once. The two numbering tests that need particular
// lines empty movproduto and insert their own.
class TstContribuinteCodigos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_base.emplace(QStringLiteral("contribuinte_codigos"));
        // C1 is stored with spaces in its number, C2 with a percent sign, and F1 with its country
        // in lower case, so that the lookups must cope with all three. The codigobarras value '1'
        // switches barcodes on; codigosBarrasDesligados sets it to '0'.
        m_base->exec(QStringLiteral(
            "INSERT INTO clientes (codigo, descricao, contribuinte, pais) VALUES ('C1', 'Ana Lda', '501 234 567', 'PT'),"
            " ('C2', 'Rui SA', '50%1', 'PT'), ('C3', 'Eva', '999', 'ES');"
            "INSERT INTO fornece (codigo, descricao, contribuinte, pais) VALUES ('F1', 'Forn', '501234567', 'pt');"
            "INSERT INTO paramgeral (codigobarras) VALUES ('1')"));
    }
    void cleanupTestCase() { m_base.reset(); }

    // A reference is the last seven characters of the document followed by two check digits that
    // depend on the total. So "FT2024/0001234567" gives the same result as "1234567", 123456723
    // for a total of 10.
    void checkDigit_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("referencia");
        QTest::newRow("exemplo") << "1234567" << "10" << "123456723";
        QTest::newRow("ultimos sete") << "FT2024/0001234567" << "10" << "123456723";
        QTest::newRow("cinco centimos") << "1234567" << "0.05" << "123456780";
        QTest::newRow("quarenta e cinco") << "1234567" << "0.45" << "123456747";
        QTest::newRow("casas a mais cortadas") << "1234567" << "0.1234" << "123456733";
        // The largest total accepted. From 1000000 upwards, and for negative totals, the reference
        // is empty, as the last three rows show.
        QTest::newRow("maior total") << "1234567" << "999999.99" << "123456706";
        // A short document is not padded: "12" gives "12" plus the two check digits "20".
        QTest::newRow("documento curto") << "12" << "0.5" << "1220";
        // Letters count as zero for the check digits but stay in the reference as they are.
        QTest::newRow("letras valem zero") << "AB12345" << "12.34" << "AB1234510";
        QTest::newRow("tudo zero") << "0000000" << "0" << "000000098";
        QTest::newRow("milhao") << "1234567" << "1000000" << "";
        QTest::newRow("acima do milhao") << "1234567" << "1234567.89" << "";
        QTest::newRow("negativo") << "1234567" << "-10" << "";
    }
    void checkDigit()
    {
        QFETCH(QString, documento);
        QFETCH(QString, total);
        QFETCH(QString, referencia);
        QCOMPARE(Mervo::CheckDigit_MB(documento, m(total.toLatin1().constData())), referencia);
    }

    void contribuinte_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("ignorar");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("pais");
        QTest::addColumn<QString>("mensagem"); // "" shows nothing
        // The warning quotes the number as it is stored, spaces included, and not as the user
        // typed it.
        const QString ana = QStringLiteral("Já existe um cliente com este contribuinte (501 234 567)\r(C1 - Ana Lda)");
        QTest::newRow("cliente") << "C" << "C9" << "501234567" << "PT" << ana;
        // Case in the type and the country, and spaces anywhere in the number, make no difference
        // to the match.
        QTest::newRow("tipo em minuscula") << "c" << "" << "  501 234567" << "pt" << ana;
        // A longer type still searches the clients, but the message then has only the part in
        // brackets, without the opening sentence.
        QTest::newRow("tipo mais longo") << "Clientes" << "" << "501234567" << "PT" << "(C1 - Ana Lda)";
        // The record being edited must not be reported as its own duplicate. "c1 " has to match C1
        // despite the case and the trailing space.
        QTest::newRow("o proprio") << "C" << "c1 " << "501234567" << "PT" << "";
        QTest::newRow("outro pais") << "C" << "" << "501234567" << "ES" << "";
        QTest::newRow("fornecedor") << "F" << "" << "501234567" << "PT"
                                    << "Já existe um fornecedor com este contribuinte (501234567)\r(F1 - Forn)";
        QTest::newRow("outro tipo") << "X" << "" << "501234567" << "PT" << "";
        QTest::newRow("em branco") << "C" << "" << "   " << "PT" << "";
        // In this row and the two after it, the characters that are special in an SQL LIKE pattern
        // must match only themselves. "50%1" finds C2, whose number really contains the percent
        // sign, while "5_1" and 5\0 find nobody.
        QTest::newRow("sublinhado literal") << "C" << "" << "5_1" << "PT" << "";
        QTest::newRow("percentagem literal") << "C" << "" << "50%1" << "PT"
                                             << "Já existe um cliente com este contribuinte (50%1)\r(C2 - Rui SA)";
        QTest::newRow("barra literal") << "C" << "" << "5\\0" << "PT" << "";
    }
    void contribuinte()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, ignorar);
        QFETCH(QString, numero);
        QFETCH(QString, pais);
        QFETCH(QString, mensagem);
        RecordingPrompter p;
        Mervo::VerContribuinte(tipo, ignorar, numero, pais);
        // A duplicate gives one dialog and never more; otherwise nothing is shown.
        QCOMPARE(p.calls.size(), mensagem.isEmpty() ? 0 : 1);
        if (mensagem.isEmpty())
            return;
        QCOMPARE(p.calls[0].operation, QStringLiteral("alertInfo"));
        QCOMPARE(p.calls[0].titulo, QStringLiteral("Controlo de Nº. de Contribuinte"));
        QCOMPARE(p.calls[0].mensagem, mensagem);
        QCOMPARE(p.calls[0].icon, 2);
        // An empty number is accepted. The early return above means this is reached only in the
        // rows that show a message.
        QVERIFY(Mervo::VerContribuinteComLetras(QString(), true));
    }

    void contribuinteLeituraFalhada()
    {
        RecordingPrompter p;
        // With the table renamed, the supplier query fails on the server, which is the simplest
        // way to get a real read error.
        m_base->exec(QStringLiteral("ALTER TABLE fornece RENAME TO fornece_fora"));
        Mervo::VerContribuinte(QStringLiteral("F"), QString(), QStringLiteral("1"), QStringLiteral("PT"));
        // Renamed back before the checks, because a failing QCOMPARE would leave the function and
        // later tests would lack the table.
        m_base->exec(QStringLiteral("ALTER TABLE fornece_fora RENAME TO fornece"));
        QCOMPARE(p.operations(), QStringList{QStringLiteral("alertError")});
        QCOMPARE(p.calls[0].titulo, QStringLiteral("Controlo de Nº. de Contribuinte"));
        QCOMPARE(p.calls[0].mensagem, QStringLiteral("VerContribuinte"));
        // The description must carry the server's own text, recognised by the table name and not
        // by wording that changes with the server's language.
        QVERIFY(p.calls[0].errorDescription.contains(QStringLiteral("fornece")));
        QVERIFY(p.calls[0].errorNumber != 0);
    }

    void codigosBarras()
    {
        // P1 has one line with NULL and one with an empty text, since both count as "no barcode".
        // '99' and 'ABC' sort after the program's own codes and must not be taken as the highest.
        m_base->exec(QStringLiteral(
            "DELETE FROM movproduto;"
            "INSERT INTO movproduto (codigo, codigobarras) VALUES ('P1', NULL), ('P1', ''), ('P3', ''), ('X', '99'),"
            " ('Y', 'ABC'), ('P9', NULL)"));
        // Starts without a connection. The check after the first call shows that the function set
        // it to the general one, and later calls reuse it.
        Ligacao semLigacao;
        const auto novo = [&](const QVariant &produto, bool leitura = false) {
            return Mervo::CodigoBarras_Retorna_NovoCodigoBarras(produto, leitura, semLigacao);
        };
        // Only the program's own codes are counted; a foreign one sorting higher changes nothing.
        QCOMPARE(novo(QStringLiteral("P1")), QStringLiteral("654321000000001"));
        QVERIFY(semLigacao.ehGeral());
        // The product is found despite lower case and a trailing space. As 1 is taken, the suffix
        // becomes 2.
        QCOMPARE(novo(QStringLiteral("p3 ")), QStringLiteral("654321000000002"));
        // A product that already has a code gets the same one back, and no number is used up.
        QCOMPARE(novo(QStringLiteral("P1")), QStringLiteral("654321000000001"));
        // Both lines of P1 were filled, not just the first one found.
        QCOMPARE(apoio::linhas(m_base->bd(), QStringLiteral("SELECT codigobarras FROM movproduto WHERE codigo = 'P1'")),
                 (QStringList{QStringLiteral("654321000000001"), QStringLiteral("654321000000001")}));

        // Read only: what the product has, never a new one.
        QCOMPARE(novo(QStringLiteral("P9"), true), QString());
        QCOMPARE(apoio::linhas(m_base->bd(), QStringLiteral("SELECT count(*) FROM movproduto WHERE codigo = 'P9' "
                                                            "AND codigobarras IS NULL")),
                 QStringList{QStringLiteral("1")});
        QCOMPARE(novo(QStringLiteral("P3"), true), QStringLiteral("654321000000002"));
        // A product without lines gets nothing.
        QCOMPARE(novo(QStringLiteral("SEMLINHAS")), QString());

        m_base->exec(QStringLiteral("INSERT INTO movproduto (codigo, codigobarras) VALUES ('P2', '654321000000041')"));
        // The new code follows the highest one in use: 41 is stored, so 42 comes next, and the
        // unused numbers from 3 to 40 are left out.
        QCOMPARE(novo(QStringLiteral("P9")), QStringLiteral("654321000000042"));

        // The product of a barcode.
        QCOMPARE(Mervo::CodigoBarras_Retorna_CodigoProduto(QStringLiteral("654321000000042")), QStringLiteral("P9"));
        QCOMPARE(Mervo::CodigoBarras_Retorna_CodigoProduto(QStringLiteral("654321000000099")), QString());

        // A Null product is an error for the caller.
        try {
            novo(QVariant(QMetaType::fromType<QString>()));
            QFAIL("no error");
        } catch (const RuntimeError &e) {
            QCOMPARE(e.number(), ErroNumero::UsoInvalidoDeNulo);
        }

        // No suffix is left after the last one: an error, nothing written.
        m_base->exec(QStringLiteral("INSERT INTO movproduto (codigo, codigobarras) VALUES ('PZ', '654321999999999'),"
                                    " ('PN', '')"));
        try {
            novo(QStringLiteral("PN"));
            QFAIL("no error");
        } catch (const RuntimeError &e) {
            QCOMPARE(e.number(), ErroNumero::Overflow);
        }
        // The line of PN is still blank, so the error came before anything was written.
        QCOMPARE(apoio::linhas(m_base->bd(), QStringLiteral("SELECT codigobarras FROM movproduto WHERE codigo = 'PN'")),
                 QStringList{QString()});
    }

    // Switched off: nothing is read (a missing table raises no error) and nothing comes back.
    void codigosBarrasDesligados()
    {
        // Two changes in one step: the setting is switched off and the table is taken away, so any
        // attempt to read movproduto would raise an error.
        m_base->exec(QStringLiteral("UPDATE paramgeral SET codigobarras = '0';"
                                    "ALTER TABLE movproduto RENAME TO movproduto_fora"));
        Ligacao conn(m_base->bd());
        // Both results are kept in variables so that the table and the setting are restored before
        // anything is compared.
        const QString novo = Mervo::CodigoBarras_Retorna_NovoCodigoBarras(QStringLiteral("P1"), false, conn);
        const QString produto = Mervo::CodigoBarras_Retorna_CodigoProduto(QStringLiteral("654321000000001"));
        m_base->exec(QStringLiteral("UPDATE paramgeral SET codigobarras = '1';"
                                    "ALTER TABLE movproduto_fora RENAME TO movproduto"));
        QCOMPARE(novo, QString());
        QCOMPARE(produto, QString());
    }

    // Two workstations numbering at the same moment get different codes: the second waits for the
    // first one's transaction.
    void duasLigacoesANumerar()
    {
        m_base->exec(QStringLiteral("DELETE FROM movproduto;"
                                    "INSERT INTO movproduto (codigo, codigobarras) VALUES ('A', ''), ('B', '')"));
        QSqlDatabase a = m_base->bd();
        // The transaction is opened here and stays open, so the numbering lock taken by the call
        // below is held until the commit.
        QVERIFY(a.transaction());
        Ligacao ligA(a);
        const QString codigoA = Mervo::CodigoBarras_Retorna_NovoCodigoBarras(QStringLiteral("A"), false, ligA);

        QString codigoB;
        QString erroB;
        const QString base = m_base->db().name();
        // The worker only fills codigoB and erroB. The comparisons are made by the main thread
        // after wait, since a failed QCOMPARE in the worker would leave just this lambda.
        QThread *outra = QThread::create([&] {
            {
                // A Qt database connection may be used only in the thread that created it, so the
                // worker opens its own under its own name.
                QSqlDatabase b = TestCluster::get().superuserConnection(QStringLiteral("posto_b"), base);
                if (!b.open()) {
                    erroB = b.lastError().text();
                } else {
                    Ligacao ligB(b);
                    // An exception leaving the thread function would end the program, so its
                    // description is carried out in erroB.
                    try {
                        codigoB = Mervo::CodigoBarras_Retorna_NovoCodigoBarras(QStringLiteral("B"), false, ligB);
                    } catch (const RuntimeError &e) {
                        erroB = e.info().description;
                    }
                    b.close();
                }
            }
            // Placed after the inner block so that b and ligB are already gone; Qt wants no handle
            // left when a connection is removed.
            QSqlDatabase::removeDatabase(QStringLiteral("posto_b"));
        });
        outra->start();
        // The second one waits on the numbering lock while the first transaction is open.
        QTRY_COMPARE_WITH_TIMEOUT(apoio::linhas(a, QStringLiteral("SELECT count(*) FROM pg_locks WHERE "
                                                                  "locktype = 'advisory' AND NOT granted "
                                                                  "AND database = (SELECT oid FROM pg_database "
                                                                  "WHERE datname = current_database())")),
                                  QStringList{QStringLiteral("1")}, 10000);
        // Committing releases the lock and makes the first code visible, so the second session
        // counts on from it and gets suffix 2.
        QVERIFY(a.commit());
        // Must succeed before the thread object is deleted and before codigoB and erroB are read,
        // because the worker writes them until it ends.
        QVERIFY(outra->wait(10000));
        delete outra;
        QCOMPARE(erroB, QString());
        QCOMPARE(codigoA, QStringLiteral("654321000000001"));
        QCOMPARE(codigoB, QStringLiteral("654321000000002"));
    }

private:
    // Empty until initTestCase, so the database is created when the tests start and not when the
    // test object is constructed.
    std::optional<BaseOutrosProdutos> m_base;
};

ZELVANI_TEST_GUILESS_MAIN(TstContribuinteCodigos)
#include "tst_contribuinte_codigos.moc"
