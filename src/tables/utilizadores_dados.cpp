#include "tables/utilizadores_dados.h"

#include "app/adatabase.h"
#include "services/ligacao.h"
#include "tables/descricao_mestre.h"
#include "util/consulta.h"
#include "util/esquema.h"

#include <QSqlRecord>

namespace UtilizadoresDados {

QString nomeRole(const QString &login)
{
    return DescricoesMestres::utilizadores().normalizaCodigo(login).toLower();
}

void definePassword(const QSqlDatabase &db, const QString &login, const QString &password)
{
    const QString role = nomeRole(login);
    const auto r = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT rolcanlogin, rolname = session_user FROM pg_roles WHERE rolname = ?"),
                         {role}));
    if (!r)
        ADataBase::CriaLogin(Ligacao(db), role, password);
    else if (r->value(1).toBool())
        ADataBase::DefinePasswordPropria(Ligacao(db), password);
    else if (!r->value(0).toBool())
        ADataBase::CriaLogin(Ligacao(db), role, password);
    else
        ADataBase::DefinePasswordLogin(Ligacao(db), role, password);
}

void desactiva(const QSqlDatabase &db, const QString &login)
{
    const QString role = nomeRole(login);
    const bool gerido =
        Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_roles r WHERE r.rolname = ? "
                                                                "AND NOT r.rolsuper AND r.rolname <> session_user "
                                                                "AND pg_has_role(r.oid, ?, 'MEMBER'))"),
                                                 {role, QString::fromLatin1(Esquema::GrupoPrograma)}))
            .toBool();
    if (gerido)
        ADataBase::DesactivaLogin(Ligacao(db), role);
}

void eliminaAcessos(const QSqlDatabase &db, const QString &login)
{
    // Rights rows leave only through the server's function: nobody may lock the table whole.
    Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT zelvani_apaga_acessos(?, NULL)"), {login}));
}

} // namespace UtilizadoresDados
