// The schema catalogue and the schema pass on the test cluster: what a fresh pass builds, what a
// second one changes (nothing), stamps older, equal and newer, two passes at once, and failures.
#include "apoio_esquema.h"
#include "support/main_teste.h"

#include "app/adatabase.h"
#include "util/esquema.h"
#include "util/esquema_verbos.h"
#include "support/test_database.h"
#include "support/titular_sessao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <set>

using ADataBase::EstadoEstrutura;

namespace QTest {
// QTest calls this when a QCOMPARE on two states fails, so the log shows a name instead of raw
// bytes. QTest frees the returned text with delete[], which is why a qstrdup copy is handed back
// and not the static literal.
template <>
char *toString(const EstadoEstrutura &e)
{
    // The enumerator's integer value is the index, with no bound check, so these names must stay
    // in the order the enum declares them and a new state needs its name added here.
    static const char *nomes[] = {"Actualizada", "Feita", "BaseMaisRecente", "Falhou"};
    return qstrdup(nomes[int(e)]);
}
} // namespace QTest

// The tests that touch a database each create their own TestDatabase, so none depends on what an
// earlier one left behind. The usual pattern is to run a forced pass, damage the structure, rows
// or stamp by plain SQL, run a pass again, and compare the returned state with what the server's
// catalogues then hold. The slots ending in _data supply the rows for the slot of the same name.
class TstEsquema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void catalogueShape();
    void versionStamp_data();
    void versionStamp();
    void freshPassBuildsTheCatalogue();
    void forcedRePassChangesNothing();
    void unforcedEqualStampSendsNoDdl();
    void olderStampRunsThePass();
    void unforcedPassFollowsTheDigest_data();
    void unforcedPassFollowsTheDigest();
    void restoredCompanyPassFollowsTheRows();
    void newerStampIsNeverTouched();
    void twoPassesAtOnce_data();
    void twoPassesAtOnce();
    void duplicateKeysSkipOnlyTheirIndex();
    void failedStepLeavesNoStamp();
    void oldAnomaliesTableGetsItsDefault();
    void existeTabela();
    void storageParametersAlsoOnAnOldDatabase();
    void passMendsWhatEarlierWritersLeft_data();
    void passMendsWhatEarlierWritersLeft();
};

// The catalogue's own rules, whatever tables it holds: a new table that keeps them needs no test
// edited.
void TstEsquema::catalogueShape()
{
    const QList<TabelaEsquema> &t = Esquema::tabelas();
    // An empty catalogue would let the loops below pass without checking anything.
    QVERIFY(!t.isEmpty());
    // These sets live outside the table loop because the names must be unique across the whole
    // catalogue; insert().second is false when a name was already there. Column names only have to
    // be unique within their table, so their set is made afresh for each one.
    std::set<QString> nomesTabelas, nomesIndices, nomesRestricoes;
    std::set<int> dominios;
    for (const TabelaEsquema &tabela : t) {
        QVERIFY2(nomesTabelas.insert(tabela.nomePg()).second, qPrintable(tabela.nome));
        QCOMPARE(tabela.colunas.first().nome, QStringLiteral("NumRegisto"));
        QCOMPARE(tabela.colunas.first().tipo, TipoColuna::Identidade);
        std::set<QString> nomes;
        for (const ColunaEsquema &c : tabela.colunas) {
            QVERIFY2(nomes.insert(c.nomePg()).second, qPrintable(tabela.nome + u'.' + c.nome));
            // An identity column is allowed only in first place, and the test compares addresses
            // to tell that place. That works because c is a reference into the list; iterating by
            // copy would make the comparison false for every column.
            QVERIFY2(c.tipo != TipoColuna::Identidade || &c == &tabela.colunas.first(),
                     qPrintable(tabela.nome + u'.' + c.nome));
            // Collects each length used by a case-insensitive column once. Below, the result must
            // equal the list of domains the catalogue declares, so a length without a domain and a
            // domain without a column both fail.
            if (c.tipo == TipoColuna::CiVarchar)
                dominios.insert(c.tamanho);
        }
        for (const IndiceEsquema &x : tabela.indices) {
            QVERIFY2(nomesIndices.insert(x.nomePg).second, qPrintable(x.nomePg));
            // The table's name as prefix keeps index names apart between tables, which matters
            // because PostgreSQL holds them in one namespace per schema. For example,
            // movviagens_ccustos_idx_centrocustoanomes starts with movviagens_ccustos_.
            QVERIFY2(x.nomePg.startsWith(tabela.nomePg() + u'_'), qPrintable(x.nomePg));
            QVERIFY(!x.colunas.isEmpty());
            for (const QString &c : x.colunas)
                QVERIFY2(tabela.coluna(c), qPrintable(x.nome + u' ' + c));
        }
        // The record-number bound first, then one check per amount column.
        QCOMPARE(tabela.restricaoNumRegisto().coluna, QStringLiteral("NumRegisto"));
        // PostgreSQL asks for distinct check names only within one table; the catalogue is held to
        // the stricter rule of no repeats over all its tables.
        for (const RestricaoEsquema &r : tabela.restricoes) {
            QVERIFY2(nomesRestricoes.insert(r.nome).second, qPrintable(r.nome));
            QVERIFY2(tabela.coluna(r.coluna), qPrintable(r.nome));
        }
        // Every table's grants come from its verbs entry.
        const VerbosTabela *v = Esquema::verbosDe(tabela.nome);
        // The check has to come before the loop, which dereferences v; a failed QVERIFY2 returns
        // from the test.
        QVERIFY2(v, qPrintable(tabela.nome));
        for (const QString &c : v->colunasUpdate)
            QVERIFY2(tabela.coluna(c), qPrintable(tabela.nome + u'.' + c));
    }
    // The opposite direction of the check inside the loop: a verbs entry left behind for a table
    // that is no longer in the catalogue fails here.
    for (const VerbosTabela &v : Esquema::verbos())
        QVERIFY2(Esquema::tabela(v.tabela), qPrintable(v.tabela));
    int indices = 0;
    for (const TabelaEsquema &tabela : t)
        indices += int(tabela.indices.size());
    // Later tests compare the number of indexes on the server with totalIndices(), so the total is
    // first tied to the tables' own lists.
    QCOMPARE(Esquema::totalIndices(), indices);
    // std::set iterates in ascending order without repeats, so dominios() must return its lengths
    // sorted and each one once.
    QCOMPARE(Esquema::dominios(), QList<int>(dominios.begin(), dominios.end()));
    // The numbering row and the stamp the pass seeds.
    QVERIFY(Esquema::tabela(u"Locker"));
    QVERIFY(Esquema::tabela(u"Actualiza"));

    // Lookups ignore case and return the canonical spelling.
    QCOMPARE(Esquema::tabela(u"MovCentrocustosORC")->nome, QStringLiteral("MovCentroCustosOrc"));
    QCOMPARE(Esquema::nomeColuna(u"movviagens_ccustos", u"centrocusto"), QStringLiteral("CentroCusto"));
    QCOMPARE(Esquema::nomeColuna(u"paramgeral", u"email_smtpserver"), QStringLiteral("EMail_SMTPServer"));
    // An unknown column comes back as the caller wrote it, while an unknown table gives a null
    // pointer, as the next check shows. A caller of nomeColuna therefore cannot tell from the
    // result alone whether the column exists.
    QCOMPARE(Esquema::nomeColuna(u"paramgeral", u"naoexiste"), QStringLiteral("naoexiste"));
    QVERIFY(!Esquema::tabela(u"semtabela"));
    const TabelaEsquema *u = Esquema::tabela(u"TabUtilizadores");
    // tipoOriginal() and tipoPg() are two separate descriptions of a column: the first is checked
    // here with its numeric(18,0) spelling, the second below with the type the pass creates.
    QCOMPARE(u->coluna(u"wmenu_backcolor")->tipoOriginal(), QStringLiteral("numeric(18,0)"));
    QCOMPARE(u->coluna(u"Email_Linha12")->tipoPg(), QStringLiteral("varchar(100)"));
    // This column has no length limit, so it is plain citext and not one of the length-checked
    // domains such as ci5 or ci128.
    QCOMPARE(Esquema::tabela(u"MovCartoes")->coluna(u"Motivo")->tipoPg(), QStringLiteral("citext"));
    // The index is picked by position, so inserting or moving an index of this table in the
    // catalogue changes which one is compared.
    QCOMPARE(Esquema::tabela(u"MovViagens_CCustos")->indices[1].nomePg,
             QStringLiteral("movviagens_ccustos_idx_centrocustoanomes"));
}

void TstEsquema::versionStamp_data()
{
    QTest::addColumn<int>("maior");
    QTest::addColumn<int>("menor");
    QTest::addColumn<int>("revisao");
    QTest::addColumn<QString>("carimbo");
    // Each part of the version takes four digits padded with zeros: 4.0.2 gives 0004, 0000 and
    // 0002, and 12.345.6789 gives 0012, 0345 and 6789. With a fixed width, comparing two stamps as
    // text orders them as comparing the versions would, as long as no part exceeds 9999.
    QTest::newRow("4.0.2") << 4 << 0 << 2 << QStringLiteral("000400000002");
    QTest::newRow("12.345.6789") << 12 << 345 << 6789 << QStringLiteral("001203456789");
    QTest::newRow("0.1.0") << 0 << 1 << 0 << QStringLiteral("000000010000");
}

void TstEsquema::versionStamp()
{
    QFETCH(int, maior);
    QFETCH(int, menor);
    QFETCH(int, revisao);
    QFETCH(QString, carimbo);
    QCOMPARE(ADataBase::CarimboVersao(maior, menor, revisao), carimbo);
    // The running program's own stamp must have the same twelve characters, or it would not sort
    // correctly against stored stamps such as 999900000000.
    QCOMPARE(ADataBase::VersaoPrograma().size(), 12);
}

// Builds the expected description of the database from the catalogue itself and compares it with
// what the server reports, so columns and indexes added to the catalogue are covered without
// editing. The domains' number, the triggers and the seeded rows are written out by hand and must
// follow any change to them. The end of the test tries the constraints with real inserts.
void TstEsquema::freshPassBuildsTheCatalogue()
{
    TestDatabase tdb(QStringLiteral("esq_fresh"));
    QSqlDatabase db = tdb.connection();
    // A database without a stamp gets the pass also when not forced (the login's case).
    const auto r = ADataBase::ActualizaEstrutura(db, false);
    QCOMPARE(r.estado, EstadoEstrutura::Feita);
    QVERIFY(r.erro.isEmpty());

    // Every catalogue column with its type, in order; nothing else.
    QStringList esperadas;
    // Each expected line reads table, column, type and then the column's properties, separated by
    // bars. Among those properties, the default expression comes next to last and the identity
    // kind last, where d is PostgreSQL's code for GENERATED BY DEFAULT.
    for (const TabelaEsquema &t : Esquema::tabelas()) {
        for (const ColunaEsquema &c : t.colunas) {
            QString tipo = c.tipoPg();
            QString extra = QStringLiteral("false||");
            // The server does not report types in the words used to create them: an identity
            // column reads back as its underlying bigint, and varchar(n) as character varying(n).
            // Other types are expected exactly as tipoPg() spells them.
            if (c.tipo == TipoColuna::Identidade) {
                tipo = QStringLiteral("bigint");
                extra = QStringLiteral("true||d");
            } else if (c.tipo == TipoColuna::Varchar) {
                tipo = QStringLiteral("character varying(%1)").arg(c.tamanho);
            } else if (!c.padrao.isEmpty()) {
                // Any default on a column that is neither identity nor varchar is expected to read
                // back as LOCALTIMESTAMP. A catalogue column with another default needs its own
                // case here.
                extra = QStringLiteral("false|LOCALTIMESTAMP|");
            }
            esperadas << QStringLiteral("%1|%2|%3|%4").arg(t.nomePg(), c.nomePg(), tipo, extra);
        }
    }
    QStringList obtidas = apoio::colunas(db);
    // Same columns in the same order within each table.
    const auto porTabela = [](const QString &a, const QString &b) {
        return a.section(u'|', 0, 0) < b.section(u'|', 0, 0);
    };
    // The comparator looks only at the table name, and a stable sort keeps lines with equal keys
    // in their original order. A plain sort could shuffle the columns of a table and hide a wrong
    // column order, which is part of what is compared.
    std::stable_sort(esperadas.begin(), esperadas.end(), porTabela);
    std::stable_sort(obtidas.begin(), obtidas.end(), porTabela);
    QCOMPARE(obtidas, esperadas);

    // The 29 indexes, unique ones treating Nulls as equal, trigram ones over the column's text,
    // numeric ones over the number of the digits-only values.
    QStringList esperados;
    for (const TabelaEsquema &t : Esquema::tabelas())
        for (const IndiceEsquema &i : t.indices) {
            // The expected texts follow the form in which PostgreSQL prints a stored definition,
            // with its added casts, parentheses and schema name, so they differ from what a CREATE
            // INDEX statement would usually look like.
            if (i.trigramas) {
                esperados << QStringLiteral("%1|CREATE INDEX %1 ON public.%2 USING gin (((%3)::text) gin_trgm_ops)")
                                 .arg(i.nomePg, t.nomePg(), i.colunas.first().toLower());
                continue;
            }
            // The condition is part of the index: rows whose value is not all digits are left out,
            // so the cast to numeric is not applied to them. Without it, one value containing a
            // letter would make building the index, or a later insert, fail.
            if (i.numerico) {
                esperados << QStringLiteral("%1|CREATE INDEX %1 ON public.%2 USING btree (((%3)::numeric)) "
                                            "WHERE ((%3)::citext ~ '^[0-9]+$'::citext)")
                                 .arg(i.nomePg, t.nomePg(), i.colunas.first().toLower());
                continue;
            }
            QStringList cols;
            for (const QString &c : i.colunas)
                cols << c.toLower();
            // Only unique indexes carry NULLS NOT DISTINCT. PostgreSQL by default lets any number
            // of nulls into a unique index; the last two inserts of this test check that a second
            // one is refused.
            esperados << QStringLiteral("%1|CREATE %2INDEX %1 ON public.%3 USING btree (%4)%5")
                             .arg(i.nomePg, i.unico ? QStringLiteral("UNIQUE ") : QString(), t.nomePg(),
                                  cols.join(u", "), i.unico ? QStringLiteral(" NULLS NOT DISTINCT") : QString());
        }
    esperados.sort();
    QStringList indices = apoio::indices(db);
    indices.sort(); // the server orders names by its own collation
    QCOMPARE(indices, esperados);

    // The domains over citext, with their lengths.
    const QStringList dominios = apoio::linhas(db, QStringLiteral(
        "SELECT t.typname, format_type(t.typbasetype, NULL), pg_get_constraintdef(c.oid) FROM pg_type t "
        "JOIN pg_constraint c ON c.contypid = t.oid WHERE t.typtype = 'd' "
        "AND t.typnamespace = current_schema()::regnamespace ORDER BY t.typname"));
    // A fixed number, unlike the checks in catalogueShape: a case-insensitive column of a length
    // not used so far adds a domain and changes it.
    QCOMPARE(dominios.size(), 10);
    QVERIFY(dominios.contains(QStringLiteral("ci128|citext|CHECK ((char_length((VALUE)::text) <= 128))")));

    // The functions and the triggers (the guards of the rights rows and parameters among them).
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT proname FROM pg_proc WHERE proname IN "
                                              "('lancloggeral', 'm_trigger', 'm_trigger_orc') ORDER BY 1")),
             (QStringList{"lancloggeral", "m_trigger", "m_trigger_orc"}));
    // This is the complete list, since the filter drops only the triggers PostgreSQL makes for
    // itself. Adding a trigger means adding it here in the server's sort order, and also raising
    // the count in failedStepLeavesNoStamp, which expects these 28 less the one on locker.
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT tgname || '|' || tgrelid::regclass FROM pg_trigger "
                                              "WHERE NOT tgisinternal ORDER BY 1")),
             (QStringList{"acessos_guarda|acessos", "locker_ordem_bloqueios|locker", "loggeral_detalhe|loggeral",
                          "loggeral_ordem_bloqueios|loggeral", "logsegurancas_servidor|logsegurancas",
                          "m_trigger_alteracao|movviagens_ccustos", "m_trigger_eliminacao|movviagens_ccustos",
                          "m_trigger_insercao|movviagens_ccustos", "m_trigger_orc|movcentrocustosorc",
                          "movcentrocustosorc_ordem_bloqueios|movcentrocustosorc",
                          "movdocumentos_ordem_bloqueios|movdocumentos",
                          "movdocumentosbin_ordem_bloqueios|movdocumentosbin",
                          "movviagens_ccustos_chave_provisoria|movviagens_ccustos",
                          "movviagens_ccustos_numero_movido|movviagens_ccustos",
                          "movviagens_ccustos_numero|movviagens_ccustos",
                          "movviagens_ccustos_ordem_bloqueios|movviagens_ccustos",
                          "movviagens_chave_provisoria|movviagens", "movviagens_eliminada|movviagens",
                          "movviagens_linhas_chave_provisoria|movviagens_linhas",
                          "movviagens_linhas_numero_movido|movviagens_linhas",
                          "movviagens_linhas_numero|movviagens_linhas",
                          "movviagens_linhas_ordem_bloqueios|movviagens_linhas", "movviagens_numeracao|movviagens",
                          "movviagens_numero_mantido|movviagens", "movviagens_ordem_bloqueios|movviagens",
                          "paramgeral_guarda|paramgeral", "segurancasconfigura_guarda|segurancasconfigura",
                          "tabanomalias_servidor|tabanomalias"}));

    // Seeded rows: one general-parameters row, one empty locker row, one stamp; nothing else.
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT empresa_designacao FROM paramgeral")),
             QStringList{QStringLiteral("Não definida")});
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT descricao FROM locker")), QStringList{QString()});
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT versao FROM actualiza")),
             QStringList{ADataBase::VersaoPrograma()});
    QVERIFY(apoio::valor(db, QStringLiteral("SELECT exedatetime IS NOT NULL FROM actualiza")) == u"true");
    int comLinhas = 0;
    // The comparison yields 0 or 1, so this counts tables that hold rows and not the rows
    // themselves. The three are paramgeral, locker and actualiza, which shows that the pass seeded
    // no other catalogue table.
    for (const TabelaEsquema &t : Esquema::tabelas())
        comLinhas += apoio::valor(db, QStringLiteral("SELECT count(*) FROM %1").arg(t.nomePg())).toInt() > 0;
    QCOMPARE(comLinhas, 3);

    // Names fold: the system's mixed spellings reach the same objects.
    QSqlQuery q(db);
    QVERIFY2(q.exec(QStringLiteral("SELECT Executado FROM MovCentrocustosORC")), qPrintable(q.lastError().text()));
    // Over-long values are refused by varchar (22001) and by the domains (23514).
    QVERIFY(!q.exec(QStringLiteral("INSERT INTO tabhoteis (hotel) VALUES ('123456')")));
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("23514"));
    QVERIFY(!q.exec(QStringLiteral("INSERT INTO movviagens (data) VALUES ('2024-01-011')")));
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("22001"));
    // Codes compare without regard to case; unique indexes refuse a second Null as SQL Server did.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO tabhoteis (hotel) VALUES ('ab1')")));
    // The value differs from the stored one only in case. Under citext the two are equal, so the
    // unique index refuses the row with 23505, a unique violation.
    QVERIFY(!q.exec(QStringLiteral("INSERT INTO tabhoteis (hotel) VALUES ('AB1')")));
    QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("23505"));
    // Leaves hotel null. The first such row is accepted, and the second is refused although its
    // designacao differs, because the index treats the two nulls as equal.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO tabhoteis (designacao) VALUES ('x')")));
    QVERIFY(!q.exec(QStringLiteral("INSERT INTO tabhoteis (designacao) VALUES ('y')")));
}

// Runs the pass twice with rows changed in between. The structure has to come out identical, the
// company's own data has to survive, and only the locker rows and the stamp may be put back to
// their fixed state.
void TstEsquema::forcedRePassChangesNothing()
{
    TestDatabase tdb(QStringLiteral("esq_repass"));
    QSqlDatabase db = tdb.connection();
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Feita);
    const QStringList antes = apoio::esquema(db);
    tdb.exec(QStringLiteral("INSERT INTO loggeral (accao, detalhe) VALUES ('a', NULL), ('b', 'x')"));
    tdb.exec(QStringLiteral("INSERT INTO locker (descricao) VALUES ('outra'), ('mais')"));
    tdb.exec(QStringLiteral("UPDATE locker SET descricao = 'em uso'"));
    tdb.exec(QStringLiteral("UPDATE paramgeral SET empresa_designacao = 'Empresa'"));
    // Taken before the second pass to show which rows survive it: of the three locker rows the one
    // with the lowest number must remain, and the parameters row must keep its number, which a
    // delete and a new insert would change.
    const QString locker = apoio::valor(db, QStringLiteral("SELECT min(numregisto) FROM locker"));
    const QString param = apoio::valor(db, QStringLiteral("SELECT numregisto FROM paramgeral"));
    tdb.exec(QStringLiteral("UPDATE actualiza SET versao = '000000000001'"));

    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Feita);
    QCOMPARE(apoio::esquema(db), antes);
    // In SQL, joining text with a null gives null, so the line a= can appear only if the detail
    // inserted as NULL is now an empty text.
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT accao || '=' || detalhe FROM loggeral ORDER BY 1")),
             (QStringList{"a=", "b=x"}));
    // All three rows held 'em uso' before the pass. One is left, with its old number and an
    // emptied description.
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT numregisto || '=' || descricao FROM locker")),
             QStringList{locker + u'='});
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT numregisto || '=' || empresa_designacao FROM paramgeral")),
             QStringList{param + QStringLiteral("=Empresa")});
    // The stamp had been lowered to 000000000001 before the pass, so finding the program's version
    // shows that the pass wrote it again.
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT versao FROM actualiza")),
             QStringList{ADataBase::VersaoPrograma()});
}

// First shows that an unforced pass under an equal stamp leaves visible damage alone, a dropped
// index and an extra locker row, and then that a forced pass repairs the same damage.
void TstEsquema::unforcedEqualStampSendsNoDdl()
{
    TestDatabase tdb(QStringLiteral("esq_equal"));
    QSqlDatabase db = tdb.connection();
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Feita);
    tdb.exec(QStringLiteral("DROP INDEX tabhoteis_idx_hotel"));
    tdb.exec(QStringLiteral("INSERT INTO locker (descricao) VALUES ('x')"));
    // Recording starts after the index has been dropped, so that the test's own DROP INDEX is not
    // counted as something the pass sent.
    apoio::registaDdl(db);

    QCOMPARE(ADataBase::ActualizaEstrutura(db, false).estado, EstadoEstrutura::Actualizada);
    QCOMPARE(apoio::ddlRegistado(db), QStringList());
    // Two rows, the seeded one and the one added above: the tidying of locker belongs to the pass
    // proper and is skipped together with the rest.
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT count(*) FROM locker")), QStringLiteral("2"));
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = 'tabhoteis_idx_hotel'")),
             QStringLiteral("0"));
    // The connection is left as it was: no transaction, no role, no lock.
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT current_user = session_user")), QStringLiteral("true"));
    // Session-level advisory locks outlive a transaction and are held until released or
    // disconnected. One left behind would make the next pass from another connection wait for as
    // long as this one stays open. The pid condition limits the count to this connection.
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' "
                                             "AND pid = pg_backend_pid()")),
             QStringLiteral("0"));
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    QVERIFY(q.exec(QStringLiteral("COMMIT")));

    // Forced, the same pass mends both and sends only what the catalogue lacks plus the functions,
    // the address view and the rights of its functions, and in a company database the group's
    // rights and the server's login functions' own schema, each made only where missing.
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Feita);
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT count(*) FROM locker")), QStringLiteral("1"));
    QStringList ddl = apoio::ddlRegistado(db);
    // Only the kinds of command matter, not how often each was sent, so repeats are removed and
    // the rest is sorted. The CREATE INDEX among them covers the index dropped above.
    ddl.removeDuplicates();
    ddl.sort();
    QCOMPARE(ddl, (QStringList{"ALTER DEFAULT PRIVILEGES", "ALTER TABLE", "CREATE FUNCTION", "CREATE INDEX",
                               "CREATE SCHEMA", "CREATE TABLE", "CREATE TRIGGER", "CREATE VIEW", "GRANT", "REVOKE"}));
}

// A lowered stamp must be enough to start the pass without forcing it, and the dropped column
// serves as proof that the pass did its work and did not merely write the stamp.
void TstEsquema::olderStampRunsThePass()
{
    TestDatabase tdb(QStringLiteral("esq_older"));
    QSqlDatabase db = tdb.connection();
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Feita);
    tdb.exec(QStringLiteral("UPDATE actualiza SET versao = '000000000001'"));
    tdb.exec(QStringLiteral("ALTER TABLE movcartoes DROP COLUMN centrocusto"));
    QCOMPARE(ADataBase::ActualizaEstrutura(db, false).estado, EstadoEstrutura::Feita);
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT format_type(atttypid, atttypmod) FROM pg_attribute "
                                             "WHERE attrelid = 'movcartoes'::regclass AND attname = 'centrocusto'")),
             QStringLiteral("ci5"));
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT versao FROM actualiza")), ADataBase::VersaoPrograma());
    // An existing column keeps its type.
    tdb.exec(QStringLiteral("ALTER TABLE locker ALTER COLUMN descricao TYPE text"));
    // The column is now text where the catalogue has another type, and the pass still reports
    // success. It adds a column that is absent but does not convert one that exists, so changing a
    // type in the catalogue does not alter databases already built.
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Feita);
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT format_type(atttypid, atttypmod) FROM pg_attribute "
                                             "WHERE attrelid = 'locker'::regclass AND attname = 'descricao'")),
             QStringLiteral("text"));
}

// On a company a whole restore has just put in place, its structure made moments before by the
// forced pass: under this version's stamp only what follows the rows runs, and no statement waits
// for the statistics gathered beside it (a session holding the log as ANALYZE does); under an
// older stamp the forced pass runs.
void TstEsquema::restoredCompanyPassFollowsTheRows()
{
    TestDatabase tdb(QStringLiteral("esq_reposta"));
    QSqlDatabase db = tdb.connection();
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Feita);
    // Three kinds of damage tell the two paths apart: the index belongs to the structure, which
    // the short path leaves alone, while the locker and parameter rows belong to what it must put
    // right.
    tdb.exec(QStringLiteral("DROP INDEX tabhoteis_idx_hotel"));
    tdb.exec(QStringLiteral("INSERT INTO locker (descricao) VALUES ('x')"));
    tdb.exec(QStringLiteral("DELETE FROM paramgeral"));
    apoio::registaDdl(db);
    const QString indice = QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = 'tabhoteis_idx_hotel'");
    {
        // A second session holds this lock for the length of the block. SHARE UPDATE EXCLUSIVE
        // lets ordinary reads and writes through but conflicts with the locks taken by CREATE
        // TRIGGER, CREATE INDEX and most forms of ALTER TABLE. If the short path sent one of those
        // for loggeral, it would have to wait for this session.
        apoio::TitularSessao analise(tdb.name(), QString(), QString(), QString(),
                                     QStringLiteral("LOCK TABLE loggeral IN SHARE UPDATE EXCLUSIVE MODE"));
        QVERIFY2(analise.erro().isEmpty(), qPrintable(analise.erro()));
        QCOMPARE(ADataBase::ActualizaReposta(db).estado, EstadoEstrutura::Feita);
    }
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT count(*) FROM locker")), QStringLiteral("1"));
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT count(*) FROM paramgeral")), QStringLiteral("1"));
    // Still absent: the rows were mended, yet the structure was not compared with the catalogue.
    QCOMPARE(apoio::valor(db, indice), QStringLiteral("0"));
    const QStringList ddl = apoio::ddlRegistado(db);
    for (const char *tag : {"CREATE TRIGGER", "CREATE INDEX"})
        QVERIFY2(!ddl.contains(QString::fromLatin1(tag)), tag);

    // With the stamp lowered, the same call takes the full path, so the index the first call
    // ignored is now built and the stamp is brought up to date.
    tdb.exec(QStringLiteral("UPDATE actualiza SET versao = '000000000001'"));
    QCOMPARE(ADataBase::ActualizaReposta(db).estado, EstadoEstrutura::Feita);
    QCOMPARE(apoio::valor(db, indice), QStringLiteral("1"));
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT versao FROM actualiza")), ADataBase::VersaoPrograma());
}

// The stamp's version and the digest beside it: the structure is up to date only when both are
// the program's; the pass then writes both.
void TstEsquema::unforcedPassFollowsTheDigest_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<EstadoEstrutura>("estado");
    // An empty statement means that nothing is changed after the first pass. This is the only row
    // where the second pass has nothing to do.
    QTest::newRow("this version and digest") << QString() << EstadoEstrutura::Actualizada;
    QTest::newRow("this version, another digest")
        << QStringLiteral("UPDATE actualiza SET resumoestrutura = md5('outra')") << EstadoEstrutura::Feita;
    QTest::newRow("this version, no digest") << QStringLiteral("UPDATE actualiza SET resumoestrutura = NULL")
                                             << EstadoEstrutura::Feita;
    // Here the column itself is gone, not just its value. The pass has to cope with a stamp table
    // that cannot answer for the digest, and has to add the column before it can store one.
    QTest::newRow("stamped by a program that kept no digest")
        << QStringLiteral("ALTER TABLE actualiza DROP COLUMN resumoestrutura") << EstadoEstrutura::Feita;
    // The digest still matches, so this row shows that an equal digest does not make up for an
    // older version, here 0.1.11.
    QTest::newRow("an earlier version, this digest") << QStringLiteral("UPDATE actualiza SET versao = '000000010011'")
                                                     << EstadoEstrutura::Feita;
}

void TstEsquema::unforcedPassFollowsTheDigest()
{
    QFETCH(QString, sql);
    QFETCH(EstadoEstrutura, estado);
    TestDatabase tdb(QStringLiteral("esq_digest"));
    QSqlDatabase db = tdb.connection();
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Feita);
    const QString emDia = ADataBase::VersaoPrograma() + u'|' + ADataBase::ResumoEstrutura();
    // Checks the starting point before anything is changed: the first pass has written both
    // values, since a null in either would make the joined text null.
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT versao || '|' || resumoestrutura FROM actualiza")), emDia);
    if (!sql.isEmpty())
        tdb.exec(sql);
    apoio::registaDdl(db);
    QCOMPARE(ADataBase::ActualizaEstrutura(db, false).estado, estado);
    if (estado == EstadoEstrutura::Actualizada)
        QCOMPARE(apoio::ddlRegistado(db), QStringList());
    // The same end is required of every row. Either the stamp was already complete and was left
    // alone, or the pass brought version and digest back to the program's values.
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT versao || '|' || resumoestrutura FROM actualiza")), emDia);
}

// A database stamped by a later program must be left entirely alone, since this program cannot
// know what that later structure needs. The index, trigger and locker row changed here would be
// put back by an ordinary pass, so each would betray one that ran.
void TstEsquema::newerStampIsNeverTouched()
{
    TestDatabase tdb(QStringLiteral("esq_newer"));
    QSqlDatabase db = tdb.connection();
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Feita);
    tdb.exec(QStringLiteral("UPDATE actualiza SET versao = '999900000000'"));
    tdb.exec(QStringLiteral("DROP INDEX tabhoteis_idx_hotel"));
    tdb.exec(QStringLiteral("DROP TRIGGER m_trigger_insercao ON movviagens_ccustos"));
    tdb.exec(QStringLiteral("INSERT INTO locker (descricao) VALUES ('x')"));
    // Taken after the damage, so the comparison at the end requires the dropped index and trigger
    // to be still absent.
    const QStringList antes = apoio::esquema(db);
    apoio::registaDdl(db);
    // Forcing overrides an equal stamp but not a newer one, so both calls must give the same
    // answer.
    for (const bool forcar : {true, false})
        QCOMPARE(ADataBase::ActualizaEstrutura(db, forcar).estado, EstadoEstrutura::BaseMaisRecente);
    QCOMPARE(apoio::ddlRegistado(db), QStringList());
    QCOMPARE(apoio::esquema(db), antes);
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT versao FROM actualiza")), QStringLiteral("999900000000"));
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT count(*) FROM locker")), QStringLiteral("2"));
}

void TstEsquema::twoPassesAtOnce_data()
{
    QTest::addColumn<bool>("forcar");
    QTest::newRow("two logins on a new database") << false;
    QTest::newRow("two menu entries at once") << true;
}

// Two threads run the pass on one empty database over separate connections, and the result must
// match what a single pass builds. Whichever thread gets in first, the outcome checked is the
// same.
void TstEsquema::twoPassesAtOnce()
{
    QFETCH(bool, forcar);
    // What one pass alone builds.
    QStringList umaSo;
    {
        TestDatabase ref(QStringLiteral("esq_once"), QStringLiteral("esq_once"));
        QCOMPARE(ADataBase::ActualizaEstrutura(ref.connection(), true).estado, EstadoEstrutura::Feita);
        umaSo = apoio::esquema(ref.connection());
    }

    TestDatabase tdb(QStringLiteral("esq_twice"));
    const TestCluster &c = TestCluster::get();
    const QString nomeBd = tdb.name();
    // Both start as failed, so a thread that cannot open its connection is not taken for a
    // success. Each thread writes only its own element and the test reads them after both have
    // ended, so no mutex is needed.
    EstadoEstrutura resultados[2] = {EstadoEstrutura::Falhou, EstadoEstrutura::Falhou};
    QString erros[2];
    QList<QThread *> fios;
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value because i changes while the threads are being made.
        // Everything else is captured by reference and must stay alive until the threads have
        // finished.
        fios << QThread::create([&, i] {
            // A Qt database connection may be used only in the thread that created it, so each
            // thread opens its own under a distinct name. The inner block destroys the db handle
            // before removeDatabase, which must not be called while a handle to the connection
            // still exists.
            const QString nome = QStringLiteral("passagem%1").arg(i);
            {
                QSqlDatabase db = c.superuserConnection(nome, nomeBd);
                if (db.open()) {
                    const auto r = ADataBase::ActualizaEstrutura(db, forcar);
                    resultados[i] = r.estado;
                    erros[i] = r.erro;
                } else {
                    erros[i] = db.lastError().text();
                }
            }
            QSqlDatabase::removeDatabase(nome);
        });
    }
    for (QThread *t : fios)
        t->start();
    for (QThread *t : fios) {
        // Waits up to two minutes per thread, so that two passes blocking each other end as a
        // failed test and not as a run that never finishes. QThread::create leaves the thread
        // object to the caller, hence the delete.
        QVERIFY(t->wait(120000));
        delete t;
    }
    QVERIFY2(erros[0].isEmpty() && erros[1].isEmpty(), qPrintable(erros[0] + u' ' + erros[1]));
    // The lock serialises them: unforced, the second finds the first's stamp; forced, it finds
    // everything in place and changes nothing.
    const std::set<EstadoEstrutura> obtidos{resultados[0], resultados[1]};
    // Sets are compared because either thread may be the first. Forced, two equal results collapse
    // into one element. Unforced, both states must be present, so two full passes would give a set
    // of one element and fail.
    const std::set<EstadoEstrutura> esperados = forcar ? std::set<EstadoEstrutura>{EstadoEstrutura::Feita}
                                                       : std::set<EstadoEstrutura>{EstadoEstrutura::Feita,
                                                                                   EstadoEstrutura::Actualizada};
    QCOMPARE(obtidos, esperados);

    QSqlDatabase db = tdb.connection();
    QCOMPARE(apoio::esquema(db), umaSo);
    // A second seeding would show up here, as two locker rows, two parameter rows or two stamps.
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT count(*) FROM locker")), QStringLiteral("1"));
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT count(*) FROM paramgeral")), QStringLiteral("1"));
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT versao FROM actualiza")),
             QStringList{ADataBase::VersaoPrograma()});
}

// A unique index that the existing rows do not allow must not stop the pass: the other indexes are
// built, the stamp is written, and the index left out is tried again on a later pass.
void TstEsquema::duplicateKeysSkipOnlyTheirIndex()
{
    TestDatabase tdb(QStringLiteral("esq_dups"));
    QSqlDatabase db = tdb.connection();
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Feita);
    tdb.exec(QStringLiteral("DROP INDEX tabhoteis_idx_hotel"));
    // A second index is dropped that has no duplicates in its way. It must come back, which shows
    // that the failure of the first does not end the index step.
    tdb.exec(QStringLiteral("DROP INDEX movviagens_linhas_idx_idprocesso"));
    // The two codes differ only in case, so the unique index cannot be built over them. They can
    // be inserted only because that index was dropped first.
    tdb.exec(QStringLiteral("INSERT INTO tabhoteis (hotel) VALUES ('H1'), ('h1')"));
    tdb.exec(QStringLiteral("UPDATE actualiza SET versao = ''"));

    // The pass reports success and stamps the database although an index is absent. Unforced
    // passes will therefore find it up to date, and it takes a forced one to try the index again.
    QCOMPARE(ADataBase::ActualizaEstrutura(db, false).estado, EstadoEstrutura::Feita);
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT versao FROM actualiza")), ADataBase::VersaoPrograma());
    // One fewer than the catalogue: only the index blocked by the duplicate codes is absent, and
    // the other dropped one has been rebuilt.
    QCOMPARE(apoio::indices(db).size(), Esquema::totalIndices() - 1);
    QVERIFY(!apoio::indices(db).join(u' ').contains(u"tabhoteis_idx_hotel"));

    // Tried again by a later forced pass, once the duplicates are gone.
    tdb.exec(QStringLiteral("DELETE FROM tabhoteis WHERE hotel = 'h1' AND hotel <> 'H1'::text"));
    // The cast to text in the delete above makes its second condition sensitive to case, so only
    // 'h1' was removed and 'H1' stays. One row with that code remains, and the index can be built.
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Feita);
    QCOMPARE(apoio::indices(db).size(), Esquema::totalIndices());
}

// Makes one step fail in three ways: a view under a table's name, a call inside an open
// transaction, and a connection that was never opened. Each must report failure without leaving a
// stamp or ending work that belongs to the caller.
void TstEsquema::failedStepLeavesNoStamp()
{
    TestDatabase tdb(QStringLiteral("esq_fail"));
    QSqlDatabase db = tdb.connection();
    // Something else stands where the program wants a table.
    tdb.exec(QStringLiteral("CREATE VIEW locker AS SELECT 1 AS x"));
    const auto r = ADataBase::ActualizaEstrutura(db, false);
    // Tables and views share one namespace in PostgreSQL, so the table cannot be created under
    // this name, and the error text has to say which object was in the way.
    QCOMPARE(r.estado, EstadoEstrutura::Falhou);
    QVERIFY2(r.erro.contains(u"locker"), qPrintable(r.erro));
    // The rest was built and kept, but the database is not stamped: the next login offers the pass.
    QCOMPARE(apoio::indices(db).size(), Esquema::totalIndices());
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT count(*) FROM actualiza")), QStringLiteral("0"));
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT count(*) FROM paramgeral")), QStringLiteral("1"));
    // One fewer than the list in freshPassBuildsTheCatalogue: locker_ordem_bloqueios has no table
    // to stand on.
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT count(*) FROM pg_trigger WHERE NOT tgisinternal")),
             QStringLiteral("27"));

    tdb.exec(QStringLiteral("DROP VIEW locker"));
    // No forcing is needed once the view is gone: without a stamp the pass runs again and supplies
    // what the first one could not.
    QCOMPARE(ADataBase::ActualizaEstrutura(db, false).estado, EstadoEstrutura::Feita);
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT count(*) FROM locker")), QStringLiteral("1"));

    // Inside the caller's transaction it refuses, since its commit would end that transaction.
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO locker (descricao) VALUES ('x')")));
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Falhou);
    QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
    // One row, the seeded one. Had the refused call committed, the row inserted in the transaction
    // would have survived the ROLLBACK and the count would be two.
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT count(*) FROM locker")), QStringLiteral("1"));

    // A closed connection fails without sending anything.
    QSqlDatabase fechada = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("fechada"));
    QCOMPARE(ADataBase::ActualizaEstrutura(fechada, true).estado, EstadoEstrutura::Falhou);
    // The handle is replaced by an empty one first, because Qt requires that no copy of a
    // connection is in use when it is removed.
    fechada = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fechada"));
}

// Starts from a table in which datasys exists but has no default, and checks that the pass adds
// the default to a column that is already there.
void TstEsquema::oldAnomaliesTableGetsItsDefault()
{
    TestDatabase tdb(QStringLiteral("esq_anomalias"));
    QSqlDatabase db = tdb.connection();
    // As an older pass made it, the owner role's.
    tdb.exec(QStringLiteral("SET ROLE zelvani_dono"));
    tdb.exec(QStringLiteral("CREATE TABLE tabanomalias (numregisto bigint GENERATED BY DEFAULT AS IDENTITY NOT NULL, "
                            "opcao varchar(100), datasys timestamp(3))"));
    // SET ROLE lasts for the whole session, so it is undone before the pass runs.
    tdb.exec(QStringLiteral("RESET ROLE"));
    tdb.exec(QStringLiteral("INSERT INTO tabanomalias (opcao) VALUES ('antiga')"));
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Feita);
    tdb.exec(QStringLiteral("INSERT INTO tabanomalias (opcao) VALUES ('nova')"));
    // A new default applies only to later inserts, so the row written before the pass keeps its
    // null and the one written after it gets a time.
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT opcao, datasys IS NULL FROM tabanomalias ORDER BY numregisto")),
             (QStringList{"antiga|true", "nova|false"}));
}

// Names are found whatever their case, and the answer is a plain no for a table not yet created,
// an odd name and a closed connection.
void TstEsquema::existeTabela()
{
    TestDatabase tdb(QStringLiteral("esq_existe"));
    QSqlDatabase db = tdb.connection();
    QVERIFY(!ADataBase::ExisteTabela(db, QStringLiteral("ParamGeral")));
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Feita);
    QVERIFY(ADataBase::ExisteTabela(db, QStringLiteral("ParamGeral")));
    QVERIFY(ADataBase::ExisteTabela(db, QStringLiteral("movcentrocustosORC")));
    // The apostrophe would end the literal early if the name were pasted into the SQL as it
    // stands; such a name must simply count as not found.
    QVERIFY(!ADataBase::ExisteTabela(db, QStringLiteral("Tab'Nada")));

    // Inside a transaction, a failing check leaves the transaction usable.
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO locker (descricao) VALUES ('t')")));
    QVERIFY(ADataBase::ExisteTabela(db, QStringLiteral("Locker")));
    // Once a statement fails inside a transaction, PostgreSQL refuses the following ones until it
    // is rolled back. This SELECT succeeds only if the check before it raised no error.
    QVERIFY(q.exec(QStringLiteral("SELECT 1")));
    QVERIFY(q.exec(QStringLiteral("ROLLBACK")));

    QSqlDatabase fechada = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("fechada"));
    QVERIFY(!ADataBase::ExisteTabela(fechada, QStringLiteral("Locker")));
    fechada = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fechada"));
}

void TstEsquema::storageParametersAlsoOnAnOldDatabase()
{
    // The hot tables of the trip saves keep room on their pages and an early vacuum; a database
    // made before (or with the settings reset) gets them from the next pass.
    TestDatabase tdb(QStringLiteral("esq_armazena"));
    QSqlDatabase db = tdb.connection();
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Feita);
    // Reads every ordinary table that has any storage option set, so the comparison also fails if
    // the pass gives options to a table not listed. The options are joined in stored order, so
    // their order counts too.
    const QString leitura = QStringLiteral("SELECT relname || '=' || array_to_string(reloptions, ',') FROM pg_class "
                                           "WHERE reloptions IS NOT NULL AND relkind = 'r' ORDER BY relname");
    // A fillfactor of 70 leaves 30 percent of each page free, so that updated rows can stay on
    // their page. The scale factor sets how much of the table may be dead before autovacuum
    // starts: with PostgreSQL's usual base of 50 rows, 0.02 on 100000 rows means about 2050, where
    // the default of 0.2 would wait for 20050.
    const QStringList esperado = {
        "movcentrocustosorc=fillfactor=70,autovacuum_vacuum_scale_factor=0.02",
        "movviagens=fillfactor=90,autovacuum_vacuum_scale_factor=0.01",
        "movviagens_ccustos=fillfactor=90,autovacuum_vacuum_scale_factor=0.01",
        "movviagens_linhas=fillfactor=90,autovacuum_vacuum_scale_factor=0.01"};
    QCOMPARE(apoio::linhas(db, leitura), esperado);
    // One table loses its settings and another gets a different value, so the pass must both add
    // absent options and replace ones that differ from the catalogue's.
    tdb.exec(QStringLiteral("ALTER TABLE movviagens RESET (fillfactor, autovacuum_vacuum_scale_factor)"));
    tdb.exec(QStringLiteral("ALTER TABLE movcentrocustosorc SET (fillfactor = 100)"));
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Feita);
    QCOMPARE(apoio::linhas(db, leitura), esperado);
}


void TstEsquema::passMendsWhatEarlierWritersLeft_data()
{
    // Statements run in order between the two passes, after the sample rows are in place.
    QTest::addColumn<QStringList>("antes");
    // The budget drifted while its trigger was off, and turned on again, or not.
    const QString deriva = QStringLiteral("ALTER TABLE movcentrocustosorc DISABLE TRIGGER m_trigger_orc; "
                                          "UPDATE movcentrocustosorc SET executado = 999");
    // Turning the trigger on again removes the only trace in the structure that the budget was
    // changed behind its back. In the rows that use this, the stamp alone tells the pass to
    // recompute.
    const QString ligaOrc = QStringLiteral("ALTER TABLE movcentrocustosorc ENABLE TRIGGER m_trigger_orc");
    QTest::newRow("stamp of an earlier version")
        << QStringList{deriva, ligaOrc, QStringLiteral("UPDATE actualiza SET versao = '000000000001'")};
    QTest::newRow("never stamped") << QStringList{deriva, ligaOrc, QStringLiteral("DELETE FROM actualiza")};
    // The stamp stays current here, so the disabled trigger is what shows the pass that the
    // budgets cannot be relied on.
    QTest::newRow("budget trigger left off") << QStringList{deriva};
    // The new row of 10 goes in without moving the budget, which is then set to a wrong figure as
    // well. The pass has to arrive at 110.5, the sum of the 100.5 from the sample row and this 10.
    QTest::newRow("centre rows written with their trigger off")
        << QStringList{QStringLiteral("ALTER TABLE movviagens_ccustos DISABLE TRIGGER m_trigger_insercao"),
                       QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                                      "VALUES ('2', 'CC1', '2024', '03', 10)"),
                       QStringLiteral("UPDATE movcentrocustosorc SET executado = 999")};
    // The null has to be written by an UPDATE with the trigger off, because with it on the sample
    // line's detail was already turned into an empty text.
    QTest::newRow("log line written with its trigger off")
        << QStringList{QStringLiteral("ALTER TABLE loggeral DISABLE TRIGGER loggeral_detalhe"),
                       QStringLiteral("UPDATE loggeral SET detalhe = NULL WHERE accao = 'a'")};
}

// A database an earlier version stamped (or none) gets its null log details and drifted budgets
// mended; one of this version only what was written with a trigger off.
void TstEsquema::passMendsWhatEarlierWritersLeft()
{
    QFETCH(QStringList, antes);
    TestDatabase tdb(QStringLiteral("esq_mends"));
    QSqlDatabase db = tdb.connection();
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Feita);
    // The budget row goes in before the centre row with the same centre, year and month, so that
    // there is a budget for the centre row's trigger to move.
    tdb.exec(QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, orcamento, executado) "
                            "VALUES ('CC1', '2024', '03', 1000, 0)"));
    tdb.exec(QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                            "VALUES ('1', 'CC1', '2024', '03', 100.5)"));
    tdb.exec(QStringLiteral("INSERT INTO loggeral (accao, detalhe) VALUES ('a', NULL), ('b', 'x')"));
    for (const QString &sql : antes)
        tdb.exec(sql);
    QCOMPARE(ADataBase::ActualizaEstrutura(db, true).estado, EstadoEstrutura::Feita);
    // All centre rows in this test share the key of the single budget row, so the plain sum over
    // the table is the figure expected: 100.5, or 110.5 where a second row was written.
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT executado = (SELECT sum(valor) FROM movviagens_ccustos) "
                                             "FROM movcentrocustosorc")),
             QStringLiteral("true"));
    // The triggers are on again: a null detail is written as an empty one, a new centre row moves
    // the budget.
    tdb.exec(QStringLiteral("INSERT INTO loggeral (accao, detalhe) VALUES ('c', NULL)"));
    QCOMPARE(apoio::linhas(db, QStringLiteral("SELECT accao || '=' || detalhe FROM loggeral ORDER BY 1")),
             (QStringList{"a=", "b=x", "c="}));
    // Adds 1 after the pass, so the budget must now read 101.5 or 111.5. A trigger still off would
    // leave it one short of the sum.
    tdb.exec(QStringLiteral("INSERT INTO movviagens_ccustos (idprocesso, centrocusto, ano, mes, valor) "
                            "VALUES ('3', 'CC1', '2024', '03', 1)"));
    QCOMPARE(apoio::valor(db, QStringLiteral("SELECT executado = (SELECT sum(valor) FROM movviagens_ccustos) "
                                             "FROM movcentrocustosorc")),
             QStringLiteral("true"));
}

// The test class is declared in this .cpp and uses Q_OBJECT, so its moc code has to be included at
// the end, after the class is known.
ZELVANI_TEST_GUILESS_MAIN(TstEsquema)
#include "tst_esquema.moc"
