// Creation of the company database on the server: the owner role, the database with the ICU
// Portuguese locale and the office's time zone, then the forced schema pass inside it.

#include "app/adatabase.h"
#include "app/adatabase_interno.h"
#include "services/base_servidor_fechada.h"
#include "services/bloqueios.h"
#include "services/falha_ligacao.h"
#include "services/mervo.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/esquema.h"
#include "util/runtime_error.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>

using namespace ADataBase::interno;

namespace {

// The database is made for the owner role: by a superuser, by a login that may act as it, or by
// one that may make it and act as it (CREATEROLE), each with CREATEDB. A login of the last two
// kinds connects to `postgres` through its own CONNECT there (fechaBasesDoServidor).
bool podeCriar(const QSqlDatabase &db)
{
    return verdade(db, FragmentoSql(QStringLiteral(
                           "SELECT s.rolsuper OR (s.rolcreatedb AND (s.rolcreaterole OR CASE WHEN EXISTS "
                           "(SELECT 1 FROM pg_roles WHERE rolname = ?) THEN pg_has_role(session_user, CAST(? AS name), "
                           "'MEMBER') ELSE false END)) FROM pg_roles s WHERE s.rolname = session_user"),
                       {QString::fromLatin1(Esquema::DonoBase), QString::fromLatin1(Esquema::DonoBase)}));
}

// The owner role and the program's group, the database and its time zone, on a connection to
// `postgres`; autocommit, since CREATE DATABASE cannot run inside a transaction.
bool criaNoServidor(const QSqlDatabase &db, const QString &nomeBd, QSqlError &e)
{
    try {
        if (!podeCriar(db)) {
            e = QSqlError(QString(), ADataBase::TextoCriacaoSoAdministrador());
            return false;
        }
        preparaPapeis(db);
        preparaGestor(db);
    } catch (const RuntimeError &falha) {
        e = QSqlError(QString(), falha.info().description);
        return false;
    }
    if (!executaFormatado(db,
                          QStringLiteral("'CREATE DATABASE %I OWNER %I ENCODING ''UTF8'' "
                                         "LOCALE_PROVIDER icu ICU_LOCALE ''pt-PT'' TEMPLATE template0', "
                                         "CAST(? AS text), CAST(? AS text)"),
                          {nomeBd, QString::fromLatin1(Esquema::DonoBase)}, e))
        return false;
    // Nobody but its administrators connects until its schema pass says who may.
    if (!executaFormatado(db, QStringLiteral("'REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', CAST(? AS text)"),
                          {nomeBd}, e))
        return false;
    // Server time is the office's time: the workstation's zone, when the server knows it.
    const QString zona = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    QSqlQuery q(db);
    if (!executaIsolado(q, db, FragmentoSql(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_timezone_names WHERE name = ?)"),
                                            {zona}))
        || !Consulta::proxima(q)) {
        e = q.lastError();
        return false;
    }
    return !q.value(0).toBool()
           || executaFormatado(db,
                               QStringLiteral("'ALTER DATABASE %I SET timezone TO %L', CAST(? AS text), "
                                              "CAST(? AS text)"),
                               {nomeBd, zona}, e);
}

} // namespace

bool ADataBase::CriaBaseDados(const QString &nome, QString *erro, bool *jaExiste)
{
    EstadoLogin &login = EstadoLogin::actual();
    const QString nomeBd = EDiv::TrimBrancos(nome).toLower();
    if (jaExiste)
        *jaExiste = false;
    QSqlError e;
    Ligacao mestre;
    if (!Mervo::Abre_Connexao(mestre, login.ServidorActual, QStringLiteral("Master"), login.UtilizadorActual,
                              login.PasswordActual, QString(), login.TipoAutenticacao, 15, 15, true, &e)) {
        // The server's own database is closed to every login but its administrators.
        if (erro)
            *erro = BaseDoServidorFechada(e) ? TextoCriacaoSoAdministrador() : DescricaoFalhaLigacao(e);
        return false;
    }
    const auto existia = [&] {
        Mervo::Fecha_Conneccao(mestre);
        if (erro)
            *erro = QStringLiteral("A Base de Dados já existe.");
        if (jaExiste)
            *jaExiste = true;
        return false;
    };

    // Two workstations creating it at once: the second waits here until the first has made
    // the database and its schema, then finds it; for a bounded time, then naming who holds it.
    // The lock goes with the connection.
    try {
        Bloqueios::tomaComLimite(
            mestre.bd(),
            [&] {
                Consulta::executa(mestre.bd(), FragmentoSql(QStringLiteral("SELECT pg_advisory_lock(?, ?)"),
                                                            {Esquema::ChaveBloqueio, Esquema::BloqueioCriacao}));
            },
            Bloqueios::bloqueioDoPrograma(Esquema::BloqueioCriacao),
            QStringLiteral("A criação da base de dados esperou demasiado e não foi feita: a criação está bloqueada"));
    } catch (const RuntimeError &falha) {
        if (erro)
            *erro = falha.info().description;
        Mervo::Fecha_Conneccao(mestre);
        return false;
    }
    if (databaseExists(mestre, nomeBd) == true)
        return existia();
    if (!criaNoServidor(mestre.bd(), nomeBd, e)) {
        // Made meanwhile by a workstation that did not wait for the lock.
        if (e.nativeErrorCode() == u"42P04" || e.nativeErrorCode() == u"23505")
            return existia();
        Mervo::Fecha_Conneccao(mestre);
        if (erro)
            *erro = textoErro(e);
        return false;
    }

    // The database exists from here on: its schema comes now, or with the next login's check.
    Ligacao nova;
    if (Mervo::Abre_Connexao(nova, login.ServidorActual, nomeBd, login.UtilizadorActual, login.PasswordActual,
                             QString(), login.TipoAutenticacao, 15, 15, true)) {
        // A pass that met another database's pass changing the server's roles at the same moment
        // (PostgreSQL refuses two changes of one role at once) is tried once more, rather than
        // leaving the new company without its login functions until the next login.
        if (ActualizaEstrutura(nova, true).estado == EstadoEstrutura::Falhou)
            ActualizaEstrutura(nova, true);
    }
    Mervo::Fecha_Conneccao(nova);
    Mervo::Fecha_Conneccao(mestre);
    return true;
}

QString ADataBase::TextoCriacaoSoAdministrador()
{
    return QStringLiteral("A Base de Dados só pode ser criada pelo administrador do servidor de base de dados.");
}

std::optional<bool> ADataBase::databaseExists(const Ligacao &conn, const QString &nome)
{
    const QSqlDatabase ligacao = conn.bd();
    if (!ligacao.isOpen())
        return std::nullopt;
    QSqlQuery q(ligacao);
    if (!executaIsolado(q, ligacao,
                        FragmentoSql(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_database WHERE datname = ?)"),
                                     {EDiv::TrimBrancos(nome).toLower()}))
        || !Consulta::proxima(q))
        return std::nullopt;
    return q.value(0).toBool();
}
