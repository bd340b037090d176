#pragma once
// Steps that may fail without spoiling the caller's transaction. PostgreSQL aborts a whole
// transaction at the first failed statement, so every read or write that is allowed to fail
// quietly runs inside a SAVEPOINT when its connection has a transaction open.

#include "util/fragmento_sql.h"
#include "util/runtime_error.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <optional>
#include <utility>

class QSqlDriver;
class QSqlError;

// True when the connection's session is inside a transaction block (healthy or already
// failed), as libpq itself knows it: a BEGIN sent as plain text counts as much as
// QSqlDatabase::transaction(). False for a closed or non-PostgreSQL connection.
bool transaccaoAberta(const QSqlDatabase &db);

// From now on the server's refusals on the connection of `driver` are remembered (once per server
// session; the query kit and a transaction's begin call it), also those the driver drops: an
// answer that came after the statement's own (a cancel or a time limit landing as it ended), a
// statement of its own whose failure it ignores. Outside a transaction what was remembered goes.
void lembraFalhas(const QSqlDriver *driver);
// What the failure `erro` of a statement on `driver` says to the user: a 25P02 (the transaction
// had failed before) is the refusal that failed the transaction, when one was remembered; with
// `confirmacao`, the same for a commit the server turned into a rollback. `erro` otherwise.
ErrorInfo erroNaTransaccao(const QSqlDriver *driver, const QSqlError &erro, bool confirmacao = false);

// For the lifetime of the object: when a transaction is open, SAVEPOINT at construction;
// concluir() keeps the step's work (RELEASE), otherwise the destructor rolls back to the
// savepoint. Outside a transaction nothing is sent. Nests (savepoints stack by name).
//
//     Salvaguarda passo(db);
//     QSqlQuery q(db);
//     if (q.exec(...)) passo.concluir();
class Salvaguarda {
public:
    explicit Salvaguarda(const QSqlDatabase &db);
    ~Salvaguarda();
    Salvaguarda(const Salvaguarda &) = delete;
    Salvaguarda &operator=(const Salvaguarda &) = delete;

    void concluir();
    // True when a savepoint was set (a transaction was open).
    bool activa() const { return m_activa; }

private:
    QSqlDatabase m_db;
    bool m_activa = false;
};

// Prepares `sql` on `q` (a query made on `db`, which should outlive nothing but this call's
// savepoint), binds its values and runs it as one isolated step, with exact numbers
// (QSql::HighPrecision). False on any failure; q.lastError() then says why.
bool executaIsolado(QSqlQuery &q, const QSqlDatabase &db, const FragmentoSql &sql);

// The one transaction type. Begins at construction; `confirmar()` commits; the destructor
// rolls back whatever was not confirmed and never commits, also while an exception unwinds.
// While it is open on the shared connection `TransaccaoAberta` is true.
//
// `Modo::JuntaSeAberta` joins a transaction the caller already holds on the connection: it
// then sends neither BEGIN nor COMMIT nor ROLLBACK, and the caller's transaction decides.
// Locks are taken through the lock kit (services/bloqueios.h), which bounds every wait.
class Transaccao {
public:
    enum class Modo { Propria, JuntaSeAberta };

    explicit Transaccao(const QSqlDatabase &db, Modo modo = Modo::Propria);

    // A read-only transaction that sees the database as it stood at one instant (REPEATABLE
    // READ): its statements see the same rows whatever commits meanwhile. With `importado` (what
    // another session's exportaInstantaneo() gave, while that transaction is open) it sees the
    // other session's instant, so that a read split over several connections is one view.
    struct Instantanea {
        QString importado;
    };
    Transaccao(const QSqlDatabase &db, const Instantanea &leitura);
    // The name of this transaction's instant for other sessions' Instantanea.
    QString exportaInstantaneo() const;
    ~Transaccao();
    Transaccao(const Transaccao &) = delete;
    Transaccao &operator=(const Transaccao &) = delete;

    // Commits (a joined transaction: nothing to do). A failing commit raises and the
    // transaction is over.
    void confirmar();
    // The same with `ultimo` (a statement without bound values) run right before the commit, in
    // the same message to the server: nothing waits for the client between the two. A failing
    // `ultimo` raises and rolls back; in a joined transaction it runs alone. Returns the first
    // row `ultimo` gave, as text (empty when none).
    QStringList confirmar(const QString &ultimo);
    // For a transaction whose locks the office's other saves queue for (the savers' turn): its
    // commit no longer waits for the disk while it holds them; confirmar() then waits for the
    // disk after the locks are gone, so the caller still learns of the work only once it is
    // durable (inside the lock kit's work, once that work ends: EsperaDiscoAdiada). Commits reach
    // the disk in their order: a crash before can lose this one and the ones after it, never one
    // before. A joined transaction: nothing changes. Raises.
    void descargaForaDaVez();
    // True when this object began the transaction (false when it joined the caller's).
    bool propria() const { return m_propria; }
    const QSqlDatabase &bd() const { return m_db; }

private:
    void termina();
    void esperaDisco();

    QSqlDatabase m_db;
    bool m_propria = false;
    bool m_aberta = false;
    bool m_marcouPartilhada = false;
    bool m_esperaDisco = false;
};

// While it lives, the disk waits of the transactions committed on `db` after
// descargaForaDaVez() are put off until espera(): the lock kit first stops the watcher that may
// cancel a statement of that session, so that its cancel never lands on them. Nests: an inner
// one leaves the wait to the outermost.
class EsperaDiscoAdiada {
public:
    explicit EsperaDiscoAdiada(const QSqlDatabase &db);
    // A wait still put off (the work failed after a commit) is left to the server's own flush,
    // moments later.
    ~EsperaDiscoAdiada();
    EsperaDiscoAdiada(const EsperaDiscoAdiada &) = delete;
    EsperaDiscoAdiada &operator=(const EsperaDiscoAdiada &) = delete;

    // The wait put off, if any, as confirmar() would have run it; raises as it does.
    void espera();

private:
    QSqlDatabase m_db;
    bool m_exterior = false;
};
