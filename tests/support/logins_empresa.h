#pragma once
// Program logins of a company database made as the program makes them: a plain member of the
// program's group and of the company's own role (which alone may connect), noted as the
// company's. `db` is a superuser's connection to any database of the server; `base` names the
// company database.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QThread>
#include <QVariant>

namespace apoio {

// Runs `sql`; roles live in the server's shared catalogue, so a test beside this one changing a
// role at the same instant makes the server refuse one of the two: it is run again.
inline bool executaNosRoles(const QSqlDatabase &db, const QString &sql, QString *erro)
{
    QSqlQuery q(db);
    for (int tentativa = 1; !q.exec(sql); ++tentativa) {
        const QString texto = q.lastError().text();
        if (tentativa >= 20 || !texto.contains(QStringLiteral("tuple concurrently"))) {
            if (erro)
                *erro = texto;
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

// A text as an SQL literal.
inline QString literalSql(const QString &texto) { return u'\'' + QString(texto).replace(u'\'', QStringLiteral("''")) + u'\''; }

// The role that holds CONNECT on the company database `base`.
inline QString papelEmpresa(const QSqlDatabase &db, const QString &base)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT 'zelvani_empresa_' || oid FROM pg_database WHERE datname = %1").arg(literalSql(base)))
        || !q.next())
        qFatal("papelEmpresa %s: %s", qPrintable(base), qPrintable(q.lastError().text()));
    return q.value(0).toString();
}

// An existing login becomes one of this company's: it may connect to its database. False, with
// the server's message in `erro`, on failure.
inline bool juntaAEmpresa(const QSqlDatabase &db, const QString &base, const QString &login, QString *erro = nullptr)
{
    return executaNosRoles(
        db,
        QStringLiteral(
            "DO $$ DECLARE v_esta text := (SELECT oid::text FROM pg_database WHERE datname = %2); "
            "v_nota text := coalesce(shobj_description(to_regrole(%1)::oid, 'pg_authid'), ''); "
            "v_lista text := (regexp_match(v_nota, '; empresas ([0-9]+(,[0-9]+)*)$'))[1]; "
            "BEGIN "
            "IF to_regrole('zelvani_empresa_' || v_esta) IS NOT NULL THEN "
            "EXECUTE format('GRANT %I TO %I', 'zelvani_empresa_' || v_esta, %1); END IF; "
            "IF v_lista IS NULL THEN v_lista := v_esta; "
            "ELSIF NOT v_esta = ANY (string_to_array(v_lista, ',')) THEN v_lista := v_lista || ',' || v_esta; END IF; "
            "EXECUTE format('COMMENT ON ROLE %I IS %L', %1, CASE WHEN v_nota LIKE 'zelvani: login desactivado%' "
            "THEN 'zelvani: login desactivado' ELSE 'zelvani: login' END || '; empresas ' || v_lista); "
            "END $$")
            .arg(literalSql(login), literalSql(base)),
        erro);
}

// A new plain login of this company with that password.
inline bool criaLoginDaEmpresa(const QSqlDatabase &db, const QString &base, const QString &login,
                               const QString &senha, QString *erro = nullptr)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT format('CREATE ROLE %I LOGIN PASSWORD %L IN ROLE zelvani_grupo', %1, %2)")
                    .arg(literalSql(login), literalSql(senha)))
        || !q.next()) {
        if (erro)
            *erro = q.lastError().text();
        return false;
    }
    return executaNosRoles(db, q.value(0).toString(), erro) && juntaAEmpresa(db, base, login, erro);
}

} // namespace apoio
