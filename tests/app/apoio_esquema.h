#pragma once
// Reads of what a database holds, for comparing it with the schema catalogue and with itself.

#include "support/linhas_sql.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <QtTest>

namespace apoio {

inline QString valor(const QSqlDatabase &db, const QString &sql)
{
    const QStringList r = linhas(db, sql);
    return r.isEmpty() ? QStringLiteral("<none>") : r.first();
}

// Columns of the current schema's tables: "table|column|type|not null|default|identity".
inline QStringList colunas(const QSqlDatabase &db)
{
    return linhas(db, QStringLiteral(
        "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, "
        "coalesce(pg_get_expr(d.adbin, d.adrelid), ''), a.attidentity "
        "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum "
        "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind = 'r' "
        "ORDER BY c.relname, a.attnum"));
}

inline QStringList indices(const QSqlDatabase &db)
{
    return linhas(db, QStringLiteral("SELECT indexname, indexdef FROM pg_indexes "
                                     "WHERE schemaname = current_schema() ORDER BY indexname"));
}

// Functions, triggers and domains of the schema with their definitions.
inline QStringList objectos(const QSqlDatabase &db)
{
    QStringList r = linhas(db, QStringLiteral(
        "SELECT p.proname, pg_get_function_identity_arguments(p.oid), md5(p.prosrc), pg_get_userbyid(p.proowner) "
        "FROM pg_proc p WHERE p.pronamespace = current_schema()::regnamespace "
        "AND p.proname IN ('lancloggeral', 'm_trigger', 'm_trigger_orc') ORDER BY 1"));
    r += linhas(db, QStringLiteral("SELECT tgname, pg_get_triggerdef(oid) FROM pg_trigger WHERE NOT tgisinternal "
                                   "ORDER BY tgname"));
    r += linhas(db, QStringLiteral("SELECT t.typname, pg_get_constraintdef(c.oid) FROM pg_type t "
                                   "JOIN pg_constraint c ON c.contypid = t.oid WHERE t.typtype = 'd' "
                                   "AND t.typnamespace = current_schema()::regnamespace ORDER BY 1"));
    return r;
}

// The whole schema as text.
inline QStringList esquema(const QSqlDatabase &db)
{
    return colunas(db) + indices(db) + objectos(db);
}

// Records every DDL command tag that reaches the database from now on (test superuser only).
inline void registaDdl(const QSqlDatabase &db)
{
    const QStringList sql = {
        QStringLiteral("CREATE SCHEMA IF NOT EXISTS teste"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS teste.ddl (tag text)"),
        // The pass runs as the owner role: the record is written as the test's superuser.
        QStringLiteral("CREATE OR REPLACE FUNCTION teste.ddl_fn() RETURNS event_trigger LANGUAGE plpgsql "
                       "SECURITY DEFINER SET search_path = pg_catalog "
                       "AS $$ BEGIN INSERT INTO teste.ddl VALUES (tg_tag); END $$"),
        QStringLiteral("CREATE EVENT TRIGGER teste_ddl_ev ON ddl_command_start EXECUTE FUNCTION teste.ddl_fn()"),
    };
    for (const QString &s : sql) {
        QSqlQuery q(db);
        if (!q.exec(s))
            qFatal("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
    }
}

inline QStringList ddlRegistado(const QSqlDatabase &db)
{
    return linhas(db, QStringLiteral("SELECT tag FROM teste.ddl"));
}

} // namespace apoio
