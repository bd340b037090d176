#include "app/adatabase_interno.h"

#include "app/acessos_chaves.h"
#include "app/registo_ecras.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

QString ADataBase::interno::textoErro(const QSqlError &e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

bool ADataBase::interno::executaFormatado(const QSqlDatabase &db, const QString &formato,
                                          const QVariantList &valores, QSqlError &erro)
{
    QSqlQuery q(db);
    if (!executaIsolado(q, db, FragmentoSql(QStringLiteral("SELECT format(%1)").arg(formato), valores)) || !q.next()) {
        erro = q.lastError();
        return false;
    }
    const QString instrucao = q.value(0).toString();
    QSqlQuery x(db);
    if (!executaIsolado(x, db, instrucao)) {
        erro = x.lastError();
        return false;
    }
    return true;
}

void ADataBase::interno::executaDdl(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!executaIsolado(q, db, FragmentoSql(sql)))
        throw RuntimeError(ErroBaseDados(q.lastError()));
}

void ADataBase::interno::executaSalvoDuplicado(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (executaIsolado(q, db, FragmentoSql(sql)))
        return;
    const QString estado = q.lastError().nativeErrorCode();
    if (estado != u"42710" && estado != u"23505")
        throw RuntimeError(ErroBaseDados(q.lastError()));
}

QString ADataBase::interno::formata(const QSqlDatabase &db, const QString &formato, const QStringList &nomes)
{
    QString argumentos;
    QVariantList valores{formato};
    for (const QString &n : nomes) {
        argumentos += QStringLiteral(", CAST(? AS text)");
        valores << n;
    }
    return Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT format(CAST(? AS text)%1)").arg(argumentos), valores))
        .toString();
}

bool ADataBase::interno::verdade(const QSqlDatabase &db, const FragmentoSql &sql)
{
    return Consulta::primeiroValor(db, sql).toBool();
}

QStringList ADataBase::interno::instrucoesSql(const char *sql)
{
    QStringList instrucoes;
    QString corrente;
    bool dentro = false;
    for (const QString &l : QString::fromUtf8(sql).split(u'\n')) {
        if (l.startsWith(u"-- #")) {
            if (dentro && !corrente.trimmed().isEmpty())
                instrucoes << corrente;
            corrente.clear();
            dentro = true;
        }
        if (dentro)
            corrente += l + u'\n';
    }
    if (dentro && !corrente.trimmed().isEmpty())
        instrucoes << corrente;
    return instrucoes;
}

QString ADataBase::interno::caminhoDoCatalogo(const QSqlDatabase &db)
{
    const QString anterior = Consulta::primeiroValor(db, FragmentoSql("SELECT current_setting('search_path')")).toString();
    Consulta::executa(db, FragmentoSql("SELECT set_config('search_path', 'pg_catalog, pg_temp', true)"));
    return anterior;
}

void ADataBase::interno::repoeCaminho(const QSqlDatabase &db, const QString &anterior)
{
    Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT pg_catalog.set_config('search_path', ?, true)"), {anterior}));
}

QString ADataBase::interno::comChavesDireitos(const QSqlDatabase &db, const QString &sql, const QString &esquema)
{
    // The keys are the gate's own: built from the registry's fixed caption of the users screen.
    const QString form = QStringLiteral("frmTabUtilizadores");
    const EntradaEcra *utilizadores = RegistoEcras::programa().entrada(form);
    const QString chaveUtilizadores =
        ChaveEcra(form, utilizadores ? utilizadores->caption : QStringLiteral("Tabela de Utilizadores"));
    const std::optional<QSqlRecord> r = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT quote_ident(coalesce(CAST(? AS text), current_schema())), "
                                        "quote_literal(CAST(? AS text)), quote_literal(CAST(? AS text)), "
                                        "quote_literal(CAST(? AS text))"),
                         {esquema.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(esquema), ChaveAplicacao,
                          chaveUtilizadores, ChaveBotao(chaveUtilizadores, QStringLiteral("cmdGravar"))}));
    QString texto = sql;
    if (!r)
        return texto;
    return texto.replace(QStringLiteral("@esquema@"), r->value(0).toString())
        .replace(QStringLiteral("@chave_aplicacao@"), r->value(1).toString())
        .replace(QStringLiteral("@chave_utilizadores@"), r->value(2).toString())
        .replace(QStringLiteral("@chave_gravar@"), r->value(3).toString());
}
