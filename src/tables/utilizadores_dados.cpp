/*
 * Turns a program user's login into work on the matching server role: creating it, giving it a
 * password, disabling it, ending its sessions and telling how it stands, with the messages shown
 * for each. The role's name comes from nomeRole(), and definePassword() and desactiva() look that
 * role up in pg_roles before choosing the ADataBase call. No state is kept between calls. After
 * desactiva() the caller commits and then calls terminaSessoes(), while desactivaAcesso() goes
 * through disabling, logging, commit and ending sessions by itself.
 */
#include "tables/utilizadores_dados.h"

#include "app/adatabase.h"
#include "app/loggeral.h"
#include "services/ligacao.h"
#include "tables/descricao_mestre.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/esquema.h"
#include "util/transaccao.h"

#include <QSqlRecord>

#include <algorithm>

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
    // The connection's own login is tested before rolcanlogin, so it always takes the path that
    // sets its own password. A role that exists but cannot log in goes through CriaLogin, the same
    // call as for a missing one.
    if (!r)
        ADataBase::CriaLogin(Ligacao(db), role, password);
    else if (r->value(1).toBool())
        ADataBase::DefinePasswordPropria(Ligacao(db), password);
    else if (!r->value(0).toBool())
        ADataBase::CriaLogin(Ligacao(db), role, password);
    else
        ADataBase::DefinePasswordLogin(Ligacao(db), role, password);
}

bool desactiva(const QSqlDatabase &db, const QString &login)
{
    const QString role = nomeRole(login);
    // EXISTS gives false for a missing role too, so a login unknown to the server is left alone
    // without an error.
    const bool gerido =
        Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_roles r WHERE r.rolname = ? "
                                                                "AND NOT r.rolsuper AND r.rolname <> session_user "
                                                                "AND pg_has_role(r.oid, ?, 'MEMBER') "
                                                                "AND zelvani_logins.gere_daqui(r.rolname))"),
                                                 {role, QString::fromLatin1(Esquema::GrupoPrograma)}))
            .toBool();
    if (gerido)
        ADataBase::DesactivaLogin(Ligacao(db), role);
    return gerido;
}

void terminaSessoes(const QSqlDatabase &db, const QString &login)
{
    ADataBase::TerminaSessoesDesactivado(Ligacao(db), nomeRole(login));
}

// The login is passed as given, not through nomeRole(): this concerns the rights rows, not the
// server role.
void eliminaAcessos(const QSqlDatabase &db, const QString &login)
{
    // Rights rows leave only through the server's function: nobody may lock the table whole.
    Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT zelvani_apaga_acessos(?, NULL)"), {login}));
}

Acesso acesso(const QSqlDatabase &db, const QString &login)
{
    // Disabled as soon as it is out of the group and marked: its NOLOGIN may still be waiting for
    // the session that held its row.
    const auto r = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT NOT r.rolcanlogin OR split_part(coalesce(shobj_description(r.oid, "
                                        "'pg_authid'), ''), ';', 1) = 'zelvani: login desactivado', "
                                        "NOT r.rolsuper AND r.rolname <> session_user "
                                        "AND pg_has_role(r.oid, ?, 'MEMBER') AND zelvani_logins.gere_daqui(r.rolname) "
                                        "FROM pg_roles r WHERE r.rolname = ?"),
                         {QString::fromLatin1(Esquema::GrupoPrograma), nomeRole(login)}));
    if (!r)
        return Acesso::Fora;
    // Tested before the group condition: a disabled login is already out of the group, so value(1)
    // is false for it and the other order would report Fora.
    if (r->value(0).toBool())
        return Acesso::Desactivado;
    return r->value(1).toBool() ? Acesso::Activo : Acesso::Fora;
}

std::optional<Desactivacao> desactivacao(const QSqlDatabase &db, const QString &login)
{
    // The filter on quando turns a row of nulls into no row, which then reads as nothing.
    const auto r = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT quando, motivo FROM zelvani_logins.desactivacao(?) WHERE quando IS NOT NULL"),
                         {nomeRole(login)}));
    if (!r)
        return std::nullopt;
    return Desactivacao{r->value(0).toDateTime(), r->value(1).toString()};
}

QString textoDesactivacao(const Desactivacao &d)
{
    // The three texts go in with a single arg() call, so a "%1" inside the reason is not taken for
    // a placeholder.
    return QStringLiteral("Desactivado em %1 às %2 pela vigia do servidor: %3.")
        .arg(EDiv::partilhado().GData(d.quando.date().toString(Qt::ISODate)), d.quando.time().toString(u"HH:mm"),
             d.motivo);
}

QList<PresencaServidor::Titular> desactivaAcesso(const QSqlDatabase &db, const QString &opcao, const QString &login)
{
    QList<PresencaServidor::Titular> detentores;
    {
        // The block ends the transaction before terminaSessoes() runs. If ending the sessions then
        // fails, the disabling and its log entry are already committed and stay.
        Transaccao t(db);
        detentores = ADataBase::DesactivaLogin(Ligacao(db), nomeRole(login));
        Grava_LogGeral(Ligacao(db), opcao, QStringLiteral("Desactivou"), login);
        t.confirmar();
    }
    terminaSessoes(db, login);
    return detentores;
}

QString textoDetentores(const QString &login, const QList<PresencaServidor::Titular> &detentores)
{
    return QStringLiteral("O acesso de %1 ao servidor foi desactivado e as suas sessões terminadas.\r"
                          "O login estava bloqueado por uma alteração por confirmar %2 %3, que não impediu a desactivação.")
        .arg(login, detentores.size() == 1 ? QStringLiteral("do utilizador") : QStringLiteral("dos utilizadores"),
             PresencaServidor::descreve(detentores));
}

QString recusaNomeNovo(const QString &role)
{
    // As a reader sees it: look-alike letters of other scripts, invisible characters and other
    // spellings of the same letters would read as someone else.
    static const QString permitidos = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789áàâãçéêíóôõúü._-");
    // Compatibility normalization and lower case bring variants together: "SA" gives "sa", which
    // differs from the typed name and is refused below. The plain "sa" and "supervisor" pass this
    // function.
    const QString lido = role.normalized(QString::NormalizationForm_KC).toLower();
    if (role != u"sa" && role != u"supervisor" && (lido == u"sa" || lido == u"supervisor"))
        return QStringLiteral("O login %1 confunde-se com \"sa\" ou \"supervisor\": escolha outro nome.").arg(role);
    // Another spelling of allowed letters is the server's to judge: it knows the names it has.
    if (lido.isEmpty() || std::any_of(lido.cbegin(), lido.cend(), [](QChar c) { return !permitidos.contains(c); }))
        return QStringLiteral("O login %1 só pode ter letras minúsculas, algarismos, \".\", \"_\" e \"-\", sem espaços.")
            .arg(role);
    return {};
}

} // namespace UtilizadoresDados
