// The server's own words never reach a user: every text of a server's refusal (the driver's
// databaseText/driverText, lastError().text(), libpq's messages) is read in src/ only by the
// teller and by the few places that recognise a refusal without showing it. This test finds any
// other reading in src/ and names its file and line; a new one goes through the teller
// (ErroBaseDados, ErroResultadoPq, ErroLigacaoPq, DescricaoFalhaLigacao) or, when it only
// recognises a cause, joins the list below with its reason.
#include "support/main_teste.h"
#include "support/varre_fontes.h"

#include <QHash>
#include <QRegularExpression>
#include <QTest>

class TstServidorPeloTeller : public QObject {
    Q_OBJECT

private slots:
    void soOTellerLeOServidor();
    void encontraUmaLeitura_data();
    void encontraUmaLeitura();

public:
    // Where `texto` reads a server's text outside a comment: "line: text" each.
    static QStringList leituras(const QString &texto)
    {
        static const QRegularExpression leitura(QStringLiteral(
            R"((\.|->)\s*(databaseText|driverText)\s*\(\s*\))"
            R"(|lastError\s*\(\s*\)\s*\.\s*text\s*\(\s*\))"
            R"(|\bPQerrorMessage\s*\()"
            R"(|\bPQresultErrorMessage\s*\()"
            R"(|\bPQresultVerboseErrorMessage\s*\()"
            R"(|\bPG_DIAG_MESSAGE_(PRIMARY|DETAIL|HINT)\b)"));
        return apoio::linhasQueCasam(texto, leitura);
    }
};

void TstServidorPeloTeller::soOTellerLeOServidor()
{
    // File: how many readings it holds, and why none is shown to a user.
    const QHash<QString, int> permitidas{
        // The teller itself.
        {QStringLiteral("util/frases_servidor.cpp"), 2},
        // ErroBaseDados: hands the driver's text to the teller (or keeps a sentence the program
        // made itself, which has no driver text).
        {QStringLiteral("util/erros_numeros.cpp"), 3},
        // The commit sent with its last statement through libpq: its failure goes to ErroBaseDados.
        {QStringLiteral("util/transaccao.cpp"), 3},
        // The connection's teller: recognises libpq's and the server's causes, tells them in
        // Portuguese.
        {QStringLiteral("services/falha_ligacao.cpp"), 2},
        // Recognises the server's own database closed to a login; shows nothing.
        {QStringLiteral("services/base_servidor_fechada.cpp"), 1},
        // Recognises a role changed by another database's pass at the same moment; shows nothing.
        {QStringLiteral("app/adatabase_interno.cpp"), 1},
        // Reads the program's own refusal (a missing certificate) to tell it as the connection's.
        {QStringLiteral("completa/ferramentas.cpp"), 1},
    };
    const QString raiz = apoio::raizFontes();
    QVERIFY2(!raiz.isEmpty(), "the source tree was not found");
    QStringList desvios;
    QHash<QString, int> achadas;
    const int ficheiros = apoio::paraCadaFonte(raiz, [&](const QString &relativo, const QString &texto) {
        const QStringList l = leituras(texto);
        if (!permitidas.contains(relativo)) {
            for (const QString &c : l)
                desvios << relativo + u':' + c;
        } else if (l.size() != permitidas.value(relativo)) {
            desvios << QStringLiteral("%1: %2 leituras, %3 esperadas:\n    %4")
                           .arg(relativo)
                           .arg(l.size())
                           .arg(permitidas.value(relativo))
                           .arg(l.join(QStringLiteral("\n    ")));
        }
        achadas[relativo] = l.size();
    });
    QVERIFY2(ficheiros > 100, qPrintable(QStringLiteral("%1 source files read under %2").arg(ficheiros).arg(raiz)));
    for (auto it = permitidas.cbegin(); it != permitidas.cend(); ++it)
        QVERIFY2(achadas.contains(it.key()), qPrintable(it.key() + QStringLiteral(" is gone: take it off the list")));
    QVERIFY2(desvios.isEmpty(),
             qPrintable(QStringLiteral("server text read outside the teller:\n") + desvios.join(u'\n')));
}

void TstServidorPeloTeller::encontraUmaLeitura_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("achadas");
    QTest::newRow("the driver's texts")
        << "msg = erro.databaseText();\nmsg = e->driverText ( );\nmsg = q.lastError().text();" << 3;
    QTest::newRow("libpq's messages")
        << "QString::fromUtf8(PQerrorMessage(c));\nPQresultErrorMessage(r)\n"
           "PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)"
        << 3;
    QTest::newRow("through the teller")
        << "throw RuntimeError(ErroBaseDados(q.lastError()));\nErroResultadoPq(r, c);\n"
           "PQresultErrorField(r, PG_DIAG_SQLSTATE);"
        << 0;
    QTest::newRow("in a comment") << "x = 1; // was erro.databaseText()" << 0;
    QTest::newRow("other texts") << "ui->edit->text(); m_mailer->lastError(); erro.nativeErrorCode();" << 0;
}

// The search itself finds what it must and nothing else.
void TstServidorPeloTeller::encontraUmaLeitura()
{
    QFETCH(QString, texto);
    QFETCH(int, achadas);
    QCOMPARE(leituras(texto).size(), achadas);
}

ZELVANI_TEST_GUILESS_MAIN(TstServidorPeloTeller)
#include "tst_servidor_pelo_teller.moc"
