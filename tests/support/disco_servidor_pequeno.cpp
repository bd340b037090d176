/*
 * Puts a PostgreSQL tablespace on a small tmpfs, so that tests meet the server's real out-of-space
 * error. The constructor mounts the filesystem, then creates the tablespace, and leaves the reason
 * in m_porque at the first step that fails. m_montado and m_criado record how far it got, and the
 * destructor undoes that much in reverse order. Errors travel as text, an empty string meaning
 * success.
 */
#include "support/disco_servidor_pequeno.h"

#include "support/test_database.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString Enchimento = QStringLiteral("zelvani_enchimento");

// "" when the program ran and ended well; otherwise its output.
QString corre(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, argumentos);
    if (!p.waitForFinished(60'000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString saida = QString::fromLocal8Bit(p.readAll()).trimmed();
        // A program that never started has no output, so errorString() gives the reason; an empty
        // result here would read as success.
        return saida.isEmpty() ? programa + u' ' + p.errorString() : saida;
    }
    return QString();
}

QString executa(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    return q.exec(sql) ? QString() : sql + QStringLiteral(": ") + q.lastError().text();
}

} // namespace

namespace apoio {

// Tablespace names are shared by the whole cluster: the process id keeps test programs running
// side by side apart.
DiscoServidorPequeno::DiscoServidorPequeno(int megabytes)
    : m_nome(QStringLiteral("zelvani_pequeno_%1").arg(QCoreApplication::applicationPid())),
      m_ligacao(QStringLiteral("disco_pequeno"))
{
    if (!m_pasta.isValid()) {
        m_porque = QStringLiteral("no temporary folder: ") + m_pasta.errorString();
        return;
    }
    QSqlDatabase db = TestCluster::get().superuserConnection(m_ligacao, QStringLiteral("postgres"));
    if (!db.open()) {
        m_porque = db.lastError().text();
        return;
    }
    // The server's own account owns its data folder.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SHOW data_directory")) || !q.next()) {
        m_porque = q.lastError().text();
        return;
    }
    const QFileInfo dados(q.value(0).toString());
    // For 8 megabytes the options begin "size=8m,mode=0700". The mount must come before CREATE
    // TABLESPACE: the server makes its own subfolder in the location, which would otherwise lie on
    // the ordinary disk.
    m_porque = corre(QStringLiteral("mount"),
                     {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                      QStringLiteral("size=%1m,mode=0700,uid=%2,gid=%3").arg(megabytes).arg(dados.ownerId()).arg(dados.groupId()),
                      QStringLiteral("zelvani_teste"), m_pasta.path()});
    m_montado = m_porque.isEmpty();
    if (!m_montado)
        return;
    m_porque = executa(db, QStringLiteral("CREATE TABLESPACE %1 LOCATION '%2'").arg(m_nome, m_pasta.path()));
    // Settled before the GRANT, so that a failure there still has the tablespace dropped at the
    // end.
    m_criado = m_porque.isEmpty();
    // A company's tables are made as its owner role, there too.
    if (m_criado)
        m_porque = executa(db, QStringLiteral("GRANT CREATE ON TABLESPACE %1 TO PUBLIC").arg(m_nome));
}

DiscoServidorPequeno::~DiscoServidorPequeno()
{
    // A test that stopped half-way leaves its filler behind.
    if (const QSqlDatabase db = QSqlDatabase::database(m_ligacaoEnchimento, false);
        !m_ligacaoEnchimento.isEmpty() && db.isOpen())
        executa(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(Enchimento));
    {
        // This handle must be gone before removeDatabase(), which warns about a connection still
        // in use; hence the block.
        QSqlDatabase db = QSqlDatabase::database(m_ligacao, false);
        if (m_criado && db.isOpen()) {
            // The server refuses to drop a tablespace that still holds tables, whichever database
            // they are in, so the filler goes first.
            const QString erro = executa(db, QStringLiteral("DROP TABLESPACE IF EXISTS %1").arg(m_nome));
            if (!erro.isEmpty())
                qWarning("%s", qPrintable(erro));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(m_ligacao);
    // A file the server still holds open keeps the filesystem busy: let go of it lazily then.
    if (m_montado && !corre(QStringLiteral("umount"), {m_pasta.path()}).isEmpty())
        corre(QStringLiteral("umount"), {QStringLiteral("-l"), m_pasta.path()});
}

QString DiscoServidorPequeno::recebe(const QSqlDatabase &db, const QStringList &tabelas) const
{
    // Stops at the first failure; each table moves in its own statement.
    for (const QString &t : tabelas)
        if (const QString erro = executa(db, QStringLiteral("ALTER TABLE %1 SET TABLESPACE %2").arg(t, m_nome));
            !erro.isEmpty())
            return erro;
    return QString();
}

QString DiscoServidorPequeno::enche(const QSqlDatabase &db)
{
    m_ligacaoEnchimento = db.connectionName();
    if (const QString erro = executa(db, QStringLiteral("CREATE TABLE %1 (x text) TABLESPACE %2").arg(Enchimento, m_nome));
        !erro.isEmpty())
        return erro;
    QSqlQuery q(db);
    // Rows of 500 characters are too short for PostgreSQL to compress by default, so they take
    // their full size: 10,000 rounds would come to about 5 GB.
    const QString sql = QStringLiteral("INSERT INTO %1 SELECT repeat('x', 500) FROM generate_series(1, 1000)").arg(Enchimento);
    // Each round takes about half a megabyte; a bound for a filesystem bigger than it says.
    for (int i = 0; i < 10'000; ++i) {
        if (q.exec(sql))
            continue;
        // 53100 is PostgreSQL's disk_full, the end wanted here; another error counts as a failure.
        if (q.lastError().nativeErrorCode() == u"53100")
            return QString();
        return sql + QStringLiteral(": ") + q.lastError().text();
    }
    return QStringLiteral("the tablespace never filled up");
}

QString DiscoServidorPequeno::esvazia(const QSqlDatabase &db) const
{
    return executa(db, QStringLiteral("DROP TABLE %1").arg(Enchimento));
}

} // namespace apoio
