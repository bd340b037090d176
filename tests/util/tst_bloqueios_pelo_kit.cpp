// Every lock the program waits for is taken through the lock kit (services/bloqueios.h and the
// watcher beside it), which bounds the wait and names who holds it. This test finds a table
// locked by hand, a row taken for update or share, a program lock taken by the server's advisory
// lock functions, by zelvani_bloqueia or by the transaction type's old lock taker anywhere else
// in src/ and names its file and line. The company database's own functions
// (src/app/sql) are reached through the kit and are not read. A few places are allowed, each for
// the reason written beside it.
#include "support/main_teste.h"
#include "support/varre_fontes.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>

namespace {

// The kit's own files.
const QStringList Kit = {QStringLiteral("services/bloqueios.h"), QStringLiteral("services/bloqueios.cpp"),
                         QStringLiteral("services/vigia_bloqueadores.h"),
                         QStringLiteral("services/vigia_bloqueadores.cpp")};

// A file and a piece of the line that may take a lock there, and why that is fine.
struct Excepcao {
    const char *ficheiro;
    const char *trecho;
    const char *porque;
};

const Excepcao Excepcoes[] = {
    {"app/adatabase_dono.cpp", "pg_catalog.pg_", "grants and revokes the lock functions: takes none"},
    {"app/adatabase_dono.cpp", "zelvani_bloqueia(integer)", "grants and revokes the lock functions: takes none"},
    {"app/adatabase_criacao.cpp", "pg_advisory_lock(?, ?)",
     "the creation lock, on the server's postgres database where no company function exists: inside tomaComLimite"},
    {"app/adatabase_estrutura.cpp", "zelvani_bloqueia(?)",
     "the schema pass's budget mending, alone under the structure lock it took through the kit"},
    {"app/reposicao_interrompida.cpp", "advisory", "a whole restore's session lock: tried, never waited for"},
    {"services/mervo_presenca.cpp", "advisory", "a session's presence: tried, never waited for"},
    {"tables/mestre_dados.cpp", "LIMIT 1 FOR UPDATE", "a master row by its code: the master saves' own wait"},
    {"transferencia/transferencia_dados.cpp", "LOCK TABLE %1 IN EXCLUSIVE MODE",
     "a table restore, each table within the restore's bounded wait naming the holder"},
    {"completa/empresa_completa.cpp", "Query was: LOCK TABLE", "reads the copying tool's own message: takes nothing"},
    {"movements/viagens_escrita.cpp", "LOCK TABLE movviagens, movviagens_linhas IN ROW EXCLUSIVE MODE",
     "the trip tables touched ahead of lock 8, as every trip writer does: inside the writers' watched wait"},
};

} // namespace

class TstBloqueiosPeloKit : public QObject {
    Q_OBJECT

private slots:
    void soOKitBloqueia();
    void encontraUmBloqueio_data();
    void encontraUmBloqueio();

public:
    // Where `texto` takes a lock outside a comment: "line: text" each.
    static QStringList bloqueios(const QString &texto)
    {
        static const QRegularExpression bloqueio(
            QStringLiteral(R"(\bLOCK\s+TABLE\b|\bFOR\s+(NO\s+KEY\s+)?UPDATE\b|\bFOR\s+(KEY\s+)?SHARE\b|)"
                           R"(\bpg_(try_)?advisory|\bzelvani_bloqueia\s*\(|\btomaBloqueioPrograma)"),
            QRegularExpression::CaseInsensitiveOption);
        return apoio::linhasQueCasam(texto, bloqueio);
    }
};

void TstBloqueiosPeloKit::soOKitBloqueia()
{
    const QString raiz = apoio::raizFontes();
    QVERIFY2(!raiz.isEmpty(), "the source tree was not found");
    QStringList desvios;
    const int ficheiros = apoio::paraCadaFonte(raiz, [&](const QString &relativo, const QString &texto) {
        if (Kit.contains(relativo))
            return;
        for (const QString &b : bloqueios(texto)) {
            const bool permitido = std::any_of(std::begin(Excepcoes), std::end(Excepcoes), [&](const Excepcao &e) {
                return relativo == QLatin1String(e.ficheiro) && b.contains(QLatin1String(e.trecho));
            });
            if (!permitido)
                desvios << relativo + u':' + b;
        }
    });
    QVERIFY2(ficheiros > 100, qPrintable(QStringLiteral("%1 source files read under %2").arg(ficheiros).arg(raiz)));
    QVERIFY2(desvios.isEmpty(),
             qPrintable(QStringLiteral("locks taken outside the kit (Bloqueios: vigiada, limitada, "
                                       "tomaComLimite, tomaDoPrograma, paraAlterar):\n")
                        + desvios.join(u'\n')));
}

void TstBloqueiosPeloKit::encontraUmBloqueio_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("achados");
    QTest::newRow("a table by hand") << "q.exec(\"lock table movviagens in share mode\");" << 1;
    QTest::newRow("rows for update") << "\"SELECT 1 FROM locker FOR UPDATE\"\n\"... FOR  NO KEY UPDATE\"" << 2;
    QTest::newRow("rows for share") << "\"SELECT 1 FROM t FOR KEY SHARE\";\n\"... for share\"" << 2;
    QTest::newRow("advisory functions") << "\"SELECT pg_advisory_xact_lock(1, 2)\"; \"pg_try_advisory_lock(3)\"" << 1;
    QTest::newRow("the program's lock function") << "\"SELECT zelvani_bloqueia (2)\"" << 1;
    QTest::newRow("the transaction type's lock taker")
        << "tomaBloqueioPrograma(db, Esquema::BloqueioOrcamento);\ntomaBloqueioProgramaEmQualquerBase(db, 1);" << 2;
    QTest::newRow("the kit's program lock") << "Bloqueios::tomaDoPrograma(db, Esquema::BloqueioOrcamento);" << 0;
    QTest::newRow("in a comment") << "x = 1; // was SELECT ... FOR UPDATE" << 0;
    QTest::newRow("other names") << "zelvani_bloqueia_inventario(?); ShareLock; \"FOR each row\"; update" << 0;
}

// The search itself finds what it must and nothing else.
void TstBloqueiosPeloKit::encontraUmBloqueio()
{
    QFETCH(QString, texto);
    QFETCH(int, achados);
    QCOMPARE(bloqueios(texto).size(), achados);
}

ZELVANI_TEST_GUILESS_MAIN(TstBloqueiosPeloKit)
#include "tst_bloqueios_pelo_kit.moc"
