// Server logins: created, re-passworded and disabled through the functions of the managing role
// with a SCRAM verifier computed here, so that the plain password never reaches the server;
// the login name of a connection and whether it is the server's administrator.

#include "app/adatabase.h"
#include "services/bloqueios.h"
#include "services/mervo.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/ligacao_pq.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// PostgreSQL silently shortens longer role names.
constexpr qsizetype MaxBytesRole = 63;

// Two arguments give SELECT schema.function(CAST(? AS text), CAST(? AS text)). The function name
// is inserted unquoted, so it must be a constant of the program; everything variable goes through
// `argumentos`.
void chamaFuncao(const QSqlDatabase &db, const char *funcao, const QVariantList &argumentos)
{
    QStringList marcas;
    for (qsizetype i = 0; i < argumentos.size(); ++i)
        marcas << QStringLiteral("CAST(? AS text)");
    Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT %1.%2(%3)")
                                           .arg(QLatin1String(Esquema::EsquemaLogins), QLatin1String(funcao),
                                                marcas.join(u", ")),
                                       argumentos));
}

} // namespace

bool ADataBase::CriaLoginServidor(const QString &login, const QString &password, qint32 &errNo, QString &errText)
{
    // Lowercased before the length check and the creation, so both see the name that the server
    // will store.
    const QString role = login.toLower();
    // The limit counts UTF-8 bytes, not characters: 32 letters "ã" take 64 bytes and are refused,
    // while 63 plain ASCII letters pass.
    if (role.toUtf8().size() > MaxBytesRole) {
        errNo = ErroNumero::ConteudoNaoSuportado;
        errText = QStringLiteral("O nome do login é demasiado longo para o servidor (máximo de %1 bytes).")
                      .arg(MaxBytesRole);
        return false;
    }

    // The functions live in the company database.
    EstadoLogin &estado = EstadoLogin::actual();
    Ligacao propria;
    if (!Mervo::Abre_Connexao(propria, estado.ServidorActual, estado.BaseDadosActual, estado.UtilizadorActual,
                              estado.PasswordActual, QString(), estado.TipoAutenticacao, 120, 60, false))
        return false;
    bool ok = false;
    // A RuntimeError is turned into the number and text of the output parameters here, so that
    // control still reaches the closing of the connection below.
    try {
        CriaLogin(propria, role, password);
        ok = true;
    } catch (const RuntimeError &e) {
        errNo = e.number();
        errText = e.info().description;
    }
    Mervo::Fecha_Conneccao(propria);
    return ok;
}

void ADataBase::CriaLogin(const Ligacao &conn, const QString &login, const QString &password)
{
    // Checked again because this method can be called directly with an open connection. Unlike
    // CriaLoginServidor it raises instead of returning false, and it passes the name on without
    // lowercasing it.
    if (login.toUtf8().size() > MaxBytesRole)
        throw RuntimeError(ErroNumero::ConteudoNaoSuportado,
                           QStringLiteral("O nome do login é demasiado longo para o servidor (máximo de %1 bytes).")
                               .arg(MaxBytesRole));
    const QSqlDatabase db = conn.bd();
    chamaFuncao(db, "cria_login", {login, verificadorScram(db, login, password)});
}

void ADataBase::DefinePasswordPropria(const Ligacao &conn, const QString &password)
{
    const QSqlDatabase db = conn.bd();
    // session_user is the login that connected; current_user would name the group after a SET
    // ROLE, and the wrong role would get the password.
    const QString role = Consulta::primeiroValor(db, FragmentoSql("SELECT session_user::text")).toString();
    // ALTER ROLE takes no bound parameters, so the server's format() quotes the name and the
    // verifier into a finished statement, which is run further down.
    const QString sql = Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT format('ALTER ROLE %I PASSWORD %L', "
                                                                                "session_user::text, CAST(? AS text))"),
                                                                 {verificadorScram(db, role, password)}))
                            .toString();
    // A session working as the program's group changes its own login's password as itself, for
    // this statement alone.
    Transaccao t(db, Transaccao::Modo::JuntaSeAberta);
    // Read before the role is dropped, since afterwards the setting no longer tells which role was
    // in force. With no role set it reads "none", which set_config accepts back.
    const QString papel = Consulta::primeiroValor(db, FragmentoSql("SELECT current_setting('role')")).toString();
    // SET LOCAL has an effect only inside a transaction, hence the one opened above.
    Consulta::executa(db, FragmentoSql("SET LOCAL ROLE NONE"));
    Consulta::executa(db, FragmentoSql(sql));
    // Needed when the transaction was already open: without it the caller's remaining statements
    // would run with the login's own rights instead of the role's.
    Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT set_config('role', ?, true)"), {papel}));
    t.confirmar();
}

void ADataBase::DefinePasswordLogin(const Ligacao &conn, const QString &login, const QString &password)
{
    const QSqlDatabase db = conn.bd();
    chamaFuncao(db, "define_password", {login, verificadorScram(db, login, password)});
}

QList<PresencaServidor::Titular> ADataBase::DesactivaLogin(const Ligacao &conn, const QString &login)
{
    // The server function's array of process ids arrives as comma-separated text: "12,34" becomes
    // the list 12, 34. An empty array gives an empty string, and skipping empty parts keeps that
    // from turning into a process id 0.
    const QSqlDatabase db = conn.bd();
    // Named now: ending its sessions lets the holders go.
    const QString pids =
        Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT array_to_string(%1.desactiva_login(CAST(? AS text)), ',')")
                                                     .arg(QLatin1String(Esquema::EsquemaLogins)),
                                                 {login}))
            .toString();
    QList<int> lista;
    for (const QString &p : pids.split(u',', Qt::SkipEmptyParts))
        lista << p.toInt();
    const QList<PresencaServidor::Titular> detentores = PresencaServidor::identifica(db, lista);
    // Within a caller's transaction the deactivation is not yet committed, so the sessions are not
    // ended here; TerminaSessoesDesactivado remains for the caller to run afterwards.
    if (!transaccaoAberta(db))
        TerminaSessoesDesactivado(conn, login);
    return detentores;
}

void ADataBase::TerminaSessoesDesactivado(const Ligacao &conn, const QString &login)
{
    // Its NOLOGIN may wait for a session that holds the login's row: once its own sessions are
    // ended, only another login's, which is named past the bound.
    const QSqlDatabase db = conn.bd();
    Bloqueios::limitada(
        db, [&] { chamaFuncao(db, "termina_sessoes", {login}); }, Bloqueios::papeisAlterados(),
        QStringLiteral("O login %1 já não entra em nenhuma empresa e as suas sessões foram terminadas, mas o servidor "
                       "esperou demasiado para o dar como desactivado: o login está bloqueado")
            .arg(login));
}

// Gives an empty string, without raising, when the connection is closed or the query fails, so
// callers must treat empty as "unknown". session_user stays the same whatever role the session has
// taken on.
QString ADataBase::LoginActual(const Ligacao &conn)
{
    const QSqlDatabase ligacao = conn.bd();
    if (!ligacao.isOpen())
        return {};
    QSqlQuery q(ligacao);
    if (!executaIsolado(q, ligacao, FragmentoSql("SELECT session_user AS loginname")) || !Consulta::proxima(q))
        return {};
    return q.value(0).toString();
}

// Looks at the login that connected, not at the role in force, so a superuser working under
// another role still counts. A closed connection or a failed read answers false.
bool ADataBase::SuperUtilizador(const Ligacao &conn)
{
    const QSqlDatabase ligacao = conn.bd();
    if (!ligacao.isOpen())
        return false;
    QSqlQuery q(ligacao);
    return executaIsolado(q, ligacao, FragmentoSql("SELECT rolsuper FROM pg_roles WHERE rolname = session_user"))
           && Consulta::proxima(q) && q.value(0).toBool();
}

bool ADataBase::RoleSuperUtilizador(const Ligacao &conn, const QString &login)
{
    const QSqlDatabase ligacao = conn.bd();
    if (!ligacao.isOpen())
        return false;
    QSqlQuery q(ligacao);
    // The name is bound twice, to match the role as written and in lowercase: "Ana" finds both
    // "Ana" and "ana". bool_or answers true if either is a superuser, and coalesce turns the NULL
    // of no matching role into false.
    return executaIsolado(q, ligacao, FragmentoSql(QStringLiteral("SELECT coalesce(bool_or(rolsuper), false) FROM pg_roles "
                                                                   "WHERE rolname IN (?, lower(?))"),
                                                    {login, login}))
           && Consulta::proxima(q) && q.value(0).toBool();
}
