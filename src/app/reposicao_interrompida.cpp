#include "app/reposicao_interrompida.h"

#include "services/bloqueios.h"
#include "util/consulta.h"
#include "util/esquema.h"
#include "util/runtime_error.h"

namespace ReposicaoInterrompida {

namespace {

// The key's second half: the company database's name, hashed by the server.
FragmentoSql chave(const QString &funcao, const QString &empresa)
{
    return FragmentoSql(QStringLiteral("SELECT %1(?, hashtext(CAST(? AS text)))").arg(funcao),
                        {Esquema::ChaveReposicaoCompleta, empresa});
}

// A statement made by the server's format(), so that the name is quoted by it.
void executaSobre(const QSqlDatabase &db, const QString &modelo, const QString &nome)
{
    const QString sql =
        Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT format(%1, CAST(? AS text))").arg(modelo), {nome}))
            .toString();
    Consulta::executa(db, FragmentoSql(sql));
}

} // namespace

QString nomeReposicao(const QString &empresa) { return empresa + QStringLiteral("_reposicao"); }

bool toma(const QSqlDatabase &servidor, const QString &empresa)
{
    return Consulta::primeiroValor(servidor, chave(QStringLiteral("pg_try_advisory_lock"), empresa)).toBool();
}

QString emCurso(const QSqlDatabase &servidor, const QString &empresa)
{
    return Bloqueios::pelos(
               servidor,
               FragmentoSql("l.locktype = 'advisory' AND l.objsubid = 2 AND l.classid = ? "
                            "AND l.objid = CAST(hashtext(CAST(? AS text)) AS oid) "
                            "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())",
                            {Esquema::ChaveReposicaoCompleta, empresa}),
               QStringLiteral("A reposição da empresa completa não foi feita: outra reposição desta empresa está a "
                              "ser feita"))
        .info()
        .description;
}

QStringList repara(const QSqlDatabase &servidor, const QString &empresaDada)
{
    const QString empresa = empresaDada.trimmed().toLower();
    const QString meia = nomeReposicao(empresa);
    QStringList feito;
    try {
        // Only who may change the company: the server's administrator or a member of its owner.
        const auto viva = Consulta::primeiraLinha(
            servidor, FragmentoSql("SELECT datallowconn, pg_has_role(current_user, datdba, 'USAGE') FROM pg_database "
                                   "WHERE datname = ?",
                                   {empresa}));
        if (!viva || !viva->value(1).toBool())
            return feito;
        const auto deixada = Consulta::primeiraLinha(
            servidor, FragmentoSql("SELECT pg_has_role(current_user, datdba, 'USAGE') FROM pg_database WHERE datname = ?",
                                   {meia}));
        const bool fechada = !viva->value(0).toBool();
        if (!fechada && !deixada)
            return feito;
        // A restore under way is its own: what it makes is not a leftover.
        if (!toma(servidor, empresa))
            return feito;
        if (fechada) {
            // Nothing of this program closes a company longer than its swap's own transaction:
            // closed, it is an older version's restore that died in the swap.
            executaSobre(servidor, QStringLiteral("'ALTER DATABASE %I ALLOW_CONNECTIONS true'"), empresa);
            feito << QStringLiteral("A empresa (base de dados \"%1\") estava fechada a novas ligações por uma reposição "
                                    "completa que não terminou; foi aberta de novo, com os dados que tinha.")
                         .arg(empresa);
        }
        if (deixada) {
            try {
                // Dropping a database waits for a checkpoint, which on a busy server may outlast the
                // login's statement limit; this connection serves the login's check alone.
                Consulta::executa(servidor, FragmentoSql("SELECT set_config('statement_timeout', '0', false)"));
                executaSobre(servidor, QStringLiteral("'DROP DATABASE IF EXISTS %I WITH (FORCE)'"), meia);
                feito << QStringLiteral("A base de dados \"%1\", deixada a meio por uma reposição completa que não "
                                        "terminou, foi apagada; a empresa não foi alterada por ela.")
                             .arg(meia);
            } catch (const RuntimeError &e) {
                feito << QStringLiteral("A base de dados \"%1\", deixada a meio por uma reposição completa que não "
                                        "terminou, não pôde ser apagada (%2); o administrador do servidor de base de "
                                        "dados deve apagá-la.")
                             .arg(meia, e.info().description);
            }
        }
        Consulta::primeiroValor(servidor, chave(QStringLiteral("pg_advisory_unlock"), empresa));
    } catch (const RuntimeError &e) {
        feito << QStringLiteral("Não foi possível verificar se uma reposição completa da empresa ficou a meio: %1")
                     .arg(e.info().description);
    }
    return feito;
}

} // namespace ReposicaoInterrompida
