// Checks before a record or document of the other products is used, deleted or numbered.
#include "services/mervo.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "util/sessao.h"

#include "apoio_outros_produtos.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

// The messages shown, each as "title|text".
QStringList mostradas(const RecordingPrompter &p)
{
    // Turns the recorded calls into plain strings so a test can compare them in one go. A call
    // that is not an alertInfo with icon 2 and a single "&Ok" button becomes "<operation
    // inesperado>", so a wrong icon or button set fails the comparison without asserts of its own.
    QStringList r;
    for (const PromptCall &c : p.calls) {
        if (c.operation != u"alertInfo" || c.icon != 2 || c.botoes != QStringList{QStringLiteral("&Ok")})
            r << QStringLiteral("<%1 inesperado>").arg(c.operation);
        else
            r << c.titulo + u'|' + c.mensagem;
    }
    return r;
}

} // namespace

// Runs the Mervo checks against one database that is filled once in initTestCase and shared by the
// test functions. The expected results depend on those rows, so a test that inserts, renames or
// updates something puts it back for the ones that follow.
class TstDocumentosOutros : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_base.emplace(QStringLiteral("documentos_outros"));
        // Rows picked so that each check meets its edges. In utilconfgeral the second column
        // governs deleting cash reflections, the third bank reflections, and the fourth switches
        // the number and date check: EVA has NULL for cash, which does not forbid, and 0 for bank,
        // which does. In movbanco, document DEP 8 exists twice, with different origins, so only
        // numregisto can tell its rows apart. In movproduto, FT 1 has five lines but four VAT
        // codes once 'nor' and 'NOR' count as one, while FT 3 has five different codes.
        m_base->exec(QStringLiteral(
            "INSERT INTO clientes (codigo, situacao) VALUES ('C1', 'BLQ'), ('C2', 'OK'), ('C3', NULL), ('C4', 'NOT'),"
            " ('C5', 'NULO'), ('C6', 'SEM');"
            "INSERT INTO tabsituacao VALUES ('BLQ', 0, 'Bloqueado', '  '), ('NOT', 0, 'Com nota', 'Ver contabilidade'),"
            " ('OK', 1, 'Activo', NULL), ('NULO', NULL, 'Sem valor', NULL);"
            "INSERT INTO linrec VALUES ('FT', '10', '2024', 'RC', '1', '2024');"
            "INSERT INTO utilconfgeral VALUES ('ANA', 0, 0, '1'), ('RUI', 1, 1, '0'), ('EVA', NULL, 0, NULL);"
            "INSERT INTO tabtipomov (codigo, descricao, modulo) VALUES ('RCA', 'Recebimento', 'CA'),"
            " ('RFT', 'Factura', 'FA'), ('TBA', 'Transferência', 'BA');"
            "INSERT INTO movbanco (numregisto, tipo, numero, ano, tipoorigem) VALUES (1, 'DEP', 5, '2024', 'RFT'),"
            " (2, 'DEP', 6, '2024', 'TBA'), (3, 'DEP', 7, '2024', '  '), (10, 'DEP', 8, '2024', 'RFT'),"
            " (11, 'DEP', 8, '2024', 'TBA');"
            "INSERT INTO tabiva (codigo, zona) VALUES ('NOR', 'PT'), ('EXC', 'PT'), ('MEI', NULL), ('ISE', 'UE'),"
            " ('BRA', ''), ('RED', 'PT');"
            "INSERT INTO movproduto (tipo, numero, ano, terceiro, clifor, utilizador, ivatabela) VALUES"
            " ('FT', 1, '2024', 'C1', 'C', 'ANA', 'NOR'), ('FT', 1, '2024', 'C1', 'C', 'ANA', 'EXC'),"
            " ('FT', 1, '2024', 'C1', 'C', 'ANA', 'MEI'), ('FT', 1, '2024', 'C1', 'C', 'ANA', 'ISE'),"
            " ('FT', 1, '2024', 'C1', 'C', 'ANA', 'nor'),"
            " ('FT', 2, '2024', 'C1', 'C', 'ANA', 'NOR'), ('FT', 2, '2024', 'C1', 'C', 'ANA', 'EXC'),"
            " ('FT', 2, '2024', 'C1', 'C', 'ANA', 'MEI'),"
            " ('FT', 3, '2024', 'C1', 'C', 'ANA', 'NOR'), ('FT', 3, '2024', 'C1', 'C', 'ANA', 'EXC'),"
            " ('FT', 3, '2024', 'C1', 'C', 'ANA', 'MEI'), ('FT', 3, '2024', 'C1', 'C', 'ANA', 'ISE'),"
            " ('FT', 3, '2024', 'C1', 'C', 'ANA', 'BRA'),"
            " ('FT', 4, '2024', 'C1', 'C', 'ANA', NULL),"
            " ('FT', 5, '2024', 'C1', 'C', 'ANA', 'NOR'), ('FT', 5, '2024', 'C1', 'C', 'ANA', 'EXC'),"
            " ('FT', 5, '2024', 'C1', 'C', 'ANA', 'MEI'),"
            " ('FT', 6, '2024', 'C1', 'C', 'ANA', 'NOR'), ('FT', 6, '2024', 'C1', 'C', 'ANA', 'ISE'),"
            " ('FT', 7, '2024', 'C1', 'C', 'ANA', 'BRA'), ('FT', 7, '2024', 'C1', 'C', 'ANA', 'RED');"
            "INSERT INTO movproduto (tipo, numero, ano, data) VALUES ('FX', 9, '2024', '2024-04-10'),"
            " ('FX', 11, '2024', '2024-05-01'), ('FS', 12, '2024', '2024-04-10'), ('FX', 2, '2023', '2023-12-01');"
            "INSERT INTO movcliente VALUES ('NC', 3, '2024', '2024-06-01');"
            "INSERT INTO paramgeral (controlaiva_faf) VALUES ('1')"));
        // The name is in lower case while the table holds 'ANA', so checks that read the logged-in
        // user must find the row whatever the case.
        EstadoLogin::actual().UtilizadorActual = QStringLiteral("ana");
    }
    void cleanupTestCase() { m_base.reset(); }

    // The column name is an in and out value: a blank one comes back as "Situacao", and "
    // situacao " comes back trimmed with its case kept. colunaDepois holds what is expected after
    // the call.
    void situacao_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<bool>("mostra");
        QTest::addColumn<bool>("esperado");
        QTest::addColumn<QString>("colunaDepois");
        QTest::addColumn<QStringList>("mensagens");
        // Everything before the bar is the title and what follows is the text, in the form that
        // mostradas builds.
        const QString fichas = QStringLiteral("Controlo de Situações Fichas de Clientes|");
        // The blank note of BLQ adds no second line. In the next row NOT has a real note, which
        // follows the description after a carriage return.
        QTest::newRow("bloqueado") << "Clientes" << "" << "C1" << true << false << "Situacao"
                                   << QStringList{fichas + "Situação: BLQ - Bloqueado"};
        QTest::newRow("com nota") << "CLIENTES" << "  situacao " << "C4" << true << false << "situacao"
                                  << QStringList{fichas + "Situação: NOT - Com nota\rVer contabilidade"};
        QTest::newRow("sem mensagem") << "clientes" << "" << "C1" << false << false << "Situacao" << QStringList{};
        QTest::newRow("movimenta") << "clientes" << "" << "C2" << true << true << "Situacao" << QStringList{};
        // Only a 0 found in tabsituacao refuses. A NULL situation (C3), a NULL flag (C5), a code
        // without a row there (C6) and a record that does not exist (ZZ) each pass silently.
        QTest::newRow("situacao nula") << "clientes" << "" << "C3" << true << true << "Situacao" << QStringList{};
        QTest::newRow("movimenta nulo") << "clientes" << "" << "C5" << true << true << "Situacao" << QStringList{};
        QTest::newRow("situacao sem linha") << "clientes" << "" << "C6" << true << true << "Situacao" << QStringList{};
        QTest::newRow("registo sem linha") << "clientes" << "" << "ZZ" << true << true << "Situacao" << QStringList{};
        // With no code the filter is empty, so the line that gets read is not fixed. The result
        // does not depend on it, because none of the VAT codes in movproduto is also a code in
        // tabsituacao.
        QTest::newRow("tabela sem legenda") << "movproduto" << "ivatabela" << "" << true << true << "ivatabela"
                                            << QStringList{};
        // C2 would pass on its real situation. Asking for a column that does not exist makes the
        // read fail, and that must refuse, with the title shown over an empty text.
        QTest::newRow("registo ilegivel") << "clientes" << "naoexiste" << "C2" << true << false << "naoexiste"
                                          << QStringList{fichas};
    }
    void situacao()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, coluna);
        QFETCH(QString, codigo);
        QFETCH(bool, mostra);
        QFETCH(bool, esperado);
        QFETCH(QString, colunaDepois);
        QFETCH(QStringList, mensagens);
        RecordingPrompter p;
        // An empty code means no filter at all. Otherwise the code travels as a bound value beside
        // the SQL fragment, not inside its text.
        const FragmentoSql filtro = codigo.isEmpty() ? FragmentoSql()
                                                     : FragmentoSql(QStringLiteral(" AND codigo = ?"), {codigo});
        // The last argument is a marker that appears in none of the expected messages, so a call
        // that began to show it would fail the comparison below.
        QCOMPARE(Mervo::Situacao_bln(tabela, coluna, filtro, mostra, QStringLiteral("ignorado")), esperado);
        QCOMPARE(coluna, colunaDepois);
        QCOMPARE(mostradas(p), mensagens);
    }

    // Covers two cases the table above cannot hold, because they change the database: a table with
    // no caption for the title, and a lookup table that cannot be read.
    void situacaoLegendaVaziaESemTabSituacao()
    {
        RecordingPrompter p;
        QString coluna = QStringLiteral("tipo");
        // Puts a tabsituacao code into the tipo column of movbanco, so that reading this column
        // finds BLQ and refuses. The title then ends after "Situações " with nothing behind it.
        m_base->exec(QStringLiteral("INSERT INTO movbanco (tipo) VALUES ('BLQ')"));
        QVERIFY(!Mervo::Situacao_bln(QStringLiteral("movbanco"), coluna, FragmentoSql(QStringLiteral(" AND tipo = 'BLQ'")),
                                     true));
        // With the lookup table out of reach even C2, whose situation allows movement, must be
        // refused. A failed read counts as a refusal, unlike a missing row.
        m_base->exec(QStringLiteral("ALTER TABLE tabsituacao RENAME TO tabsituacao_fora"));
        // The assignment inside the call empties coluna, which the first call used for "tipo", and
        // still yields an lvalue that a non-const reference can bind to.
        QVERIFY(!Mervo::Situacao_bln(QStringLiteral("clientes"), coluna = QString(),
                                     FragmentoSql(QStringLiteral(" AND codigo = 'C2'")), true));
        // Restored before the messages are compared, because a failing QCOMPARE leaves the
        // function at once and the later tests need both tables as they were.
        m_base->exec(QStringLiteral("ALTER TABLE tabsituacao_fora RENAME TO tabsituacao;"
                                    "DELETE FROM movbanco WHERE tipo = 'BLQ'"));
        QCOMPARE(mostradas(p), (QStringList{QStringLiteral("Controlo de Situações |Situação: BLQ - Bloqueado"),
                                            QStringLiteral("Controlo de Situações Fichas de Clientes|")}));
    }

    // Table and column names cannot be bound as values, so they are checked before they reach the
    // SQL. The 64-letter name contains only valid characters, which leaves its length as the
    // reason for refusing it.
    void situacaoNomesRecusados_data()
    {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("coluna");
        QTest::newRow("tabela com sql") << "clientes; DROP TABLE clientes" << "";
        QTest::newRow("coluna com sql") << "clientes" << "situacao FROM clientes --";
        QTest::newRow("comeca por digito") << "1clientes" << "";
        QTest::newRow("longo") << QString(64, u'a') << "";
    }
    void situacaoNomesRecusados()
    {
        QFETCH(QString, tabela);
        QFETCH(QString, coluna);
        RecordingPrompter p;
        // A bad name must raise ArgumentoInvalido. It must not end like an unreadable column,
        // which returns false and shows a message.
        try {
            Mervo::Situacao_bln(tabela, coluna, FragmentoSql(), true);
            QFAIL("no error");
        } catch (const RuntimeError &e) {
            QCOMPARE(e.number(), ErroNumero::ArgumentoInvalido);
        }
        QVERIFY(p.calls.isEmpty());
        // The seed has six clients. Had the DROP run, the count query would fail and apoioContagem
        // would return -1.
        QCOMPARE(apoioContagem(QStringLiteral("clientes")), 6);
    }

    // The only linrec row ties document FT 10 to receipt RC 1, both of 2024. FT 10 is therefore
    // refused as a settled document, while RC 1 is refused only when receipts are searched too.
    void linRec_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<bool>("recibos");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("documento integrado") << "FT" << "10" << false << false;
        // Lower case and a trailing blank still match the stored 'FT' and '10'.
        QTest::newRow("integrado sem olhar recibos") << "ft" << "10 " << true << false;
        QTest::newRow("recibo") << "RC" << "1" << true << true;
        QTest::newRow("recibo procurado") << "RC" << "1" << true << false;
        QTest::newRow("livre") << "FT" << "11" << true << true;
    }
    void linRec()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, numero);
        QFETCH(bool, recibos);
        QFETCH(bool, esperado);
        // "recibo" looks for the receipt only as a settled document.
        const bool procura = recibos && QByteArray(QTest::currentDataTag()) != "recibo";
        RecordingPrompter p;
        QCOMPARE(Mervo::Eliminar_Doc_Ver_LINREC(tipo, numero, QStringLiteral("2024"), procura), esperado);
        // The message repeats type and number exactly as they were passed, so for the second row
        // it says "ft" and "10 " and not the stored spelling.
        const QStringList m = esperado ? QStringList{}
                                       : QStringList{QStringLiteral("Eliminação de documentos|Não pode eliminar o documento ")
                                                     + tipo + QStringLiteral(" com o Número ") + numero
                                                     + QStringLiteral(" de 2024!\rDocumento Integrado no Processamento "
                                                                      "Automático de Recibos")};
        QCOMPARE(mostradas(p), m);
    }

    // A document counts as a reflection when the module of its movement type differs from the
    // module deleting it. For cash the type itself is looked up: RCA belongs to CA and passes, RFT
    // belongs to FA and is refused. For the bank the type comes from the origin stored in
    // movbanco, so DEP 5 is refused through RFT and DEP 6 passes through TBA.
    void refletido_data()
    {
        QTest::addColumn<QString>("modulo");
        QTest::addColumn<QString>("utilizador");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<qint64>("numRegisto");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("caixa do proprio modulo") << "CA" << "ANA" << "RCA" << "1" << qint64(0) << true;
        QTest::newRow("caixa reflexo") << "CA" << "ana" << "RFT" << "1" << qint64(0) << false;
        // An unknown type is refused for cash, yet a bank document with a blank origin or without
        // a row passes. The two modules treat missing data in opposite ways.
        QTest::newRow("caixa tipo desconhecido") << "CA" << "ANA" << "XXX" << "1" << qint64(0) << false;
        // The module code is compared with its case, so "ca" matches no controlled module and even
        // RFT passes.
        QTest::newRow("modulo em minusculas") << "ca" << "ANA" << "RFT" << "1" << qint64(0) << true;
        QTest::newRow("banco reflexo") << "BA" << "ANA" << "DEP" << "5" << qint64(0) << false;
        QTest::newRow("banco do proprio modulo") << "BA" << "ANA" << "DEP" << "6" << qint64(0) << true;
        QTest::newRow("banco origem em branco") << "BA" << "ANA" << "DEP" << "7" << qint64(0) << true;
        QTest::newRow("banco sem linha") << "BA" << "ANA" << "DEP" << "99" << qint64(0) << true;
        // Both rows of DEP 8 share type, number and year. Record 10 comes from RFT and is refused,
        // record 11 from TBA and passes. The rows with record 0 are found by the document number
        // instead.
        QTest::newRow("banco pela linha reflexo") << "BA" << "ANA" << "DEP" << "8" << qint64(10) << false;
        QTest::newRow("banco pela linha propria") << "BA" << "ANA" << "DEP" << "8" << qint64(11) << true;
        QTest::newRow("utilizador que pode") << "CA" << "RUI" << "RFT" << "1" << qint64(0) << true;
        QTest::newRow("utilizador sem linha") << "CA" << "ZE" << "RFT" << "1" << qint64(0) << true;
        QTest::newRow("nulo nao proibe") << "CA" << "EVA" << "RFT" << "1" << qint64(0) << true;
        QTest::newRow("nulo e banco proibido") << "BA" << "EVA" << "DEP" << "5" << qint64(0) << false;
    }
    void refletido()
    {
        QFETCH(QString, modulo);
        QFETCH(QString, utilizador);
        QFETCH(QString, tipo);
        QFETCH(QString, numero);
        QFETCH(qint64, numRegisto);
        QFETCH(bool, esperado);
        const QString texto = QStringLiteral("Não pode eliminar o documento ") + tipo + QStringLiteral(" com o Número ")
                              + numero + QStringLiteral(" de 2024 por ser uma reflexão de outro documento!");
        // Both values of the flag must give the same result and the same msg; only the dialog
        // depends on it. On success msg is emptied, so the "antes" put in beforehand must be gone.
        for (const bool mostra : {true, false}) {
            RecordingPrompter p;
            QString msg = QStringLiteral("antes");
            QCOMPARE(Mervo::Pode_Eliminar_Documento_Refletido_bln(modulo, utilizador, tipo, numero, QStringLiteral("2024"),
                                                                  numRegisto, mostra, msg),
                     esperado);
            QCOMPARE(msg, esperado ? QString() : texto);
            QCOMPARE(mostradas(p), esperado || !mostra
                                       ? QStringList{}
                                       : QStringList{QStringLiteral("Eliminação de documentos refletidos|") + texto});
        }
    }

    // A document may hold four different VAT codes. FT 1 already has four: "exc" is one of them
    // and passes, RED would be the fifth and is refused. FT 2 has three, so RED still fits. FT 3
    // has five and is refused even without a new code.
    void quatroIvas_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("iva");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("quatro e um deles") << "1" << "exc" << true;
        QTest::newRow("quatro e outro") << "1" << "RED" << false;
        QTest::newRow("quatro sem codigo") << "1" << "  " << true;
        QTest::newRow("tres e outro") << "2" << "RED" << true;
        QTest::newRow("cinco sem codigo") << "3" << "" << false;
        QTest::newRow("sem linhas") << "99" << "RED" << true;
    }
    void quatroIvas()
    {
        QFETCH(QString, numero);
        QFETCH(QString, iva);
        QFETCH(bool, esperado);
        RecordingPrompter p;
        // Handed over without a database of its own; after the call it must answer as the general
        // connection.
        Ligacao semLigacao;
        QString codigo = iva;
        QCOMPARE(Mervo::Ver_4_Ivas_MovProduto_bln(codigo, QStringLiteral("FT"), numero, QStringLiteral("2024"),
                                                  QStringLiteral("C1"), QStringLiteral("Cliente"), QStringLiteral("ana"),
                                                  semLigacao),
                 esperado);
        // The code is written back in upper case but not trimmed: "exc" becomes "EXC", and two
        // blanks stay two blanks.
        QCOMPARE(codigo, iva.toUpper());
        QVERIFY(semLigacao.ehGeral());
        QVERIFY(p.calls.isEmpty());
    }

    // The only line of FT 4 has a NULL VAT code, and the code passed in is a null string as well.
    // This must raise UsoInvalidoDeNulo, not count the NULL as one more code.
    void quatroIvasCodigoNulo()
    {
        Ligacao conn(m_base->bd());
        QString codigo;
        try {
            Mervo::Ver_4_Ivas_MovProduto_bln(codigo, QStringLiteral("FT"), QStringLiteral("4"), QStringLiteral("2024"),
                                             QStringLiteral("C1"), QStringLiteral("C"), QStringLiteral("ANA"), conn);
            QFAIL("no error");
        } catch (const RuntimeError &e) {
            QCOMPARE(e.number(), ErroNumero::UsoInvalidoDeNulo);
        }
    }

    // Zones come from tabiva through the code of each line. FT 5 has PT twice and a NULL zone, FT
    // 7 has PT and an empty one, and both pass since blanks are not a second zone. FT 6 mixes PT
    // and UE and is refused, unless controlaiva_faf is '0'.
    void zonasIva_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("controla");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("uma zona e nulos") << "5" << "1" << true;
        QTest::newRow("duas zonas") << "6" << "1" << false;
        QTest::newRow("branco e uma zona") << "7" << "1" << true;
        QTest::newRow("tres zonas") << "1" << "1" << false;
        QTest::newRow("controlo desligado") << "6" << "0" << true;
    }
    void zonasIva()
    {
        QFETCH(QString, numero);
        QFETCH(QString, controla);
        QFETCH(bool, esperado);
        // Each row sets the switch itself, so its outcome does not depend on the order in which
        // the rows run.
        m_base->exec(QStringLiteral("UPDATE paramgeral SET controlaiva_faf = '%1'").arg(controla));
        RecordingPrompter p;
        Ligacao semLigacao;
        QCOMPARE(Mervo::Ver_Zonas_IVA_MovProduto_bln(QStringLiteral("FT"), numero, QStringLiteral("2024"),
                                                     QStringLiteral("C1"), QStringLiteral("C"), QString(), semLigacao),
                 esperado);
        m_base->exec(QStringLiteral("UPDATE paramgeral SET controlaiva_faf = '1'"));
        QCOMPARE(mostradas(p), esperado ? QStringList{}
                                        : QStringList{QStringLiteral("Controlo de Zonas de IVA|Estão a ser integrados Ivas de "
                                                                     "zonas diferentes!\rNão é possível continuar.")});
    }

    // A new document is refused when one of the same type has a lower number and a later date. FX
    // 10 of 15 March meets FX 9 of 10 April and is refused; FX 11 is also later, but its number is
    // higher. As text "9" would sort after "10", so this row also proves that numbers are compared
    // as numbers.
    void comparaNumeroData_data()
    {
        QTest::addColumn<QString>("modulo");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("encontrado"); // data, tipo, numero of the document named; "" passes
        QTest::newRow("nove mais tarde recusa dez") << "st" << "FX" << "10" << "2024-03-15" << "10-04-2024|FX|9";
        QTest::newRow("o mais tarde nao e o unico") << "ST" << "FX" << "10" << "2024-04-01" << "10-04-2024|FX|9";
        // The only FS document is number 12, above 10, so it does not stand in the way. FX 9
        // would, but it has another type.
        QTest::newRow("doze mais tarde passa") << "ST" << "FS" << "10" << "2024-03-15" << "";
        // Both FX 9 and FX 11 are lower and later here, and the one named must be FX 11, the later
        // of the two.
        QTest::newRow("onze mais tarde recusa doze") << "ST" << "FX" << "12" << "2024-03-15" << "01-05-2024|FX|11";
        QTest::newRow("outro ano") << "ST" << "FX" << "3" << "2023-11-01" << "01-12-2023|FX|2";
        QTest::newRow("data posterior a todos") << "ST" << "FX" << "10" << "2024-06-01" << "";
        QTest::newRow("clientes") << "fc" << "NC" << "4" << "2024-01-01" << "01-06-2024|NC|3";
        QTest::newRow("caixa vazia") << "CX" << "NC" << "4" << "2024-01-01" << "";
    }
    void comparaNumeroData()
    {
        QFETCH(QString, modulo);
        QFETCH(QString, tipo);
        QFETCH(QString, numero);
        QFETCH(QString, data);
        QFETCH(QString, encontrado);
        // The message prints dates by the regional settings, so these are fixed to day, month,
        // year. Dates go in as 2024-03-15 and come out as 10-04-2024.
        const RegionaisGuard regionais(RegionaisGuard::diaMesAno());
        const QStringList e = encontrado.split(u'|');
        const QString texto = encontrado.isEmpty()
                                  ? QStringLiteral("antes")
                                  : QStringLiteral("Já Existem Documentos com Data Superior e Numeração Inferior!\r"
                                                   "Data  [ %1 ]    Tipo  [ %2 ]     Nº  [ %3 ]")
                                        .arg(e.value(0), e.value(1), e.value(2));
        for (const bool mostra : {true, false}) {
            RecordingPrompter p;
            // Unlike the reflection check, this one leaves msg untouched when it passes, so
            // "antes" must still be there.
            QString msg = QStringLiteral("antes");
            QCOMPARE(Mervo::Ver_Compara_Numero_Data_bln(modulo, tipo, numero, data, mostra, msg), encontrado.isEmpty());
            QCOMPARE(msg, texto);
            QCOMPARE(mostradas(p), encontrado.isEmpty() || !mostra
                                       ? QStringList{}
                                       : QStringList{QStringLiteral("Controlo de Númeração de Documentos / Datas|") + texto});
        }
    }

    void comparaNumeroDataErros()
    {
        QString msg;
        // Returns the number of the error raised, or 0 when the call ends normally, so that one
        // comparison covers both outcomes.
        const auto numeroDoErro = [&](const QString &modulo, const QString &numero) {
            try {
                Mervo::Ver_Compara_Numero_Data_bln(modulo, QStringLiteral("FX"), numero, QStringLiteral("2024-03-15"),
                                                   true, msg);
            } catch (const RuntimeError &e) {
                return e.number();
            }
            return 0;
        };
        QCOMPARE(numeroDoErro(QStringLiteral("XX"), QStringLiteral("10")), ErroNumero::ArgumentoInvalido);
        // The second character is the letter O, so the text is not a number and the conversion
        // must raise an error.
        QCOMPARE(numeroDoErro(QStringLiteral("ST"), QStringLiteral("1O")), ErroNumero::TiposIncompativeis);
        // Hides the table that module FO reads. The failure must reach the caller as an error and
        // not pass as "no documents found"; which number it carries is left open.
        m_base->exec(QStringLiteral("ALTER TABLE movfornece RENAME TO movfornece_fora"));
        QVERIFY(numeroDoErro(QStringLiteral("FO"), QStringLiteral("10")) != 0);
        m_base->exec(QStringLiteral("ALTER TABLE movfornece_fora RENAME TO movfornece"));

        // With the user's check off nothing is read: an unknown module passes.
        EstadoLogin::actual().UtilizadorActual = QStringLiteral("RUI");
        QCOMPARE(numeroDoErro(QStringLiteral("XX"), QStringLiteral("10")), 0);
        // The login state is shared by the whole process, so the user from initTestCase is put
        // back.
        EstadoLogin::actual().UtilizadorActual = QStringLiteral("ana");
    }

private:
    // Returns -1 when the query fails, which keeps a missing table apart from an empty one. The
    // name is joined straight into the SQL, so pass only fixed names.
    int apoioContagem(const QString &tabela)
    {
        QSqlQuery q(m_base->bd());
        q.exec(QStringLiteral("SELECT count(*) FROM ") + tabela);
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Optional so that the database is created in initTestCase and released in cleanupTestCase,
    // not with the lifetime of the test object.
    std::optional<BaseOutrosProdutos> m_base;
};

ZELVANI_TEST_GUILESS_MAIN(TstDocumentosOutros)
#include "tst_documentos_outros.moc"
