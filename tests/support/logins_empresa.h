#pragma once
// Program logins of a company database made as the program makes them: a plain member of the
// program's group and of the company's own role (which alone may connect), noted as the
// company's. `db` is a superuser's connection to that company database.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace apoio {

// The role that holds CONNECT on the company database `db` is connected to.
inline QString papelEmpresa(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT 'zelvani_empresa_' || oid FROM pg_database WHERE datname = current_database()"))
        || !q.next())
        qFatal("papelEmpresa: %s", qPrintable(q.lastError().text()));
    return q.value(0).toString();
}

// An existing login becomes one of this company's: it may connect to its database. False, with
// the server's message in `erro`, on failure.
inline bool juntaAEmpresa(const QSqlDatabase &db, const QString &login, QString *erro = nullptr)
{
    QSqlQuery q(db);
    const QString sql = QStringLiteral(
        "DO $$ DECLARE v_papel text := 'zelvani_empresa_' || (SELECT oid FROM pg_database WHERE datname = "
        "current_database()); v_nota text := coalesce(shobj_description(to_regrole(%1)::oid, 'pg_authid'), ''); "
        "v_lista text := (regexp_match(v_nota, '; empresas ([0-9]+(,[0-9]+)*)$'))[1]; "
        "v_esta text := (SELECT oid::text FROM pg_database WHERE datname = current_database()); "
        "BEGIN "
        "IF to_regrole(v_papel) IS NOT NULL THEN EXECUTE format('GRANT %I TO %I', v_papel, %1); END IF; "
        "IF v_lista IS NULL THEN v_lista := v_esta; "
        "ELSIF NOT v_esta = ANY (string_to_array(v_lista, ',')) THEN v_lista := v_lista || ',' || v_esta; END IF; "
        "EXECUTE format('COMMENT ON ROLE %I IS %L', %1, CASE WHEN v_nota LIKE 'zelvani: login desactivado%' "
        "THEN 'zelvani: login desactivado' ELSE 'zelvani: login' END || '; empresas ' || v_lista); "
        "END $$")
                            .arg(QStringLiteral("'%1'").arg(QString(login).replace(u'\'', QStringLiteral("''"))));
    if (q.exec(sql))
        return true;
    if (erro)
        *erro = q.lastError().text();
    return false;
}

// A new plain login of this company with that password.
inline bool criaLoginDaEmpresa(const QSqlDatabase &db, const QString &login, const QString &senha,
                               QString *erro = nullptr)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT format('CREATE ROLE %I LOGIN PASSWORD %L IN ROLE zelvani_grupo', CAST(? AS text), "
                             "CAST(? AS text))"));
    q.addBindValue(login);
    q.addBindValue(senha);
    if (!q.exec() || !q.next()) {
        if (erro)
            *erro = q.lastError().text();
        return false;
    }
    QSqlQuery cria(db);
    if (!cria.exec(q.value(0).toString())) {
        if (erro)
            *erro = cria.lastError().text();
        return false;
    }
    return juntaAEmpresa(db, login, erro);
}

} // namespace apoio
