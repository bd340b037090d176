/*
 * Helpers that let the PostgreSQL server quote names and values before they become part of SQL
 * text, and that run the resulting statements. Three of them send the parts as bound values to the
 * server's quoting functions and read the text back; one of these also runs it. Failures surface
 * in two ways: executaFormatado returns false and fills in the error, while the two plain runners
 * raise RuntimeError. The search path pair must be used together within one transaction: the value
 * returned by the first call is what the second puts back.
 */
#include "app/adatabase_interno.h"
#include "util/esquema.h"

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
    return ErroBaseDados(e).description;
}

bool ADataBase::interno::executaFormatado(const QSqlDatabase &db, const QString &formato,
                                          const QVariantList &valores, QSqlError &erro)
{
    QSqlQuery q(db);
    // `formato` goes into the SQL as it stands and only `valores` are bound, so it must be text
    // fixed in the program, with a ? for each value.
    if (!executaIsolado(q, db, FragmentoSql(QStringLiteral("SELECT format(%1)").arg(formato), valores))
        || !Consulta::proxima(q)) {
        erro = q.lastError();
        return false;
    }
    const QString instrucao = q.value(0).toString();
    QSqlQuery x(db);
    // The text read back is already complete SQL, so this second round trip binds nothing. An
    // error here goes to `erro` just like one from the formatting step.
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
    // Roles are the whole server's: another database's pass may change or a cleanup drop the
    // same role at this moment.
    const QString estado = q.lastError().nativeErrorCode();
    // 42704 is PostgreSQL's undefined object: the role vanished in the meantime. A "tuple
    // concurrently updated" failure arrives under the general internal error code XX000, so the
    // message text has to tell it apart from real internal errors.
    const bool concorrente = estado == u"42704"
                             || (estado == u"XX000" && q.lastError().databaseText().contains(u"concurrently"));
    // 42710 is a duplicate object and 23505 a unique violation, which two sessions creating the
    // same role at once can get from the catalogue's index.
    if (estado != u"42710" && estado != u"23505" && !concorrente)
        throw RuntimeError(ErroBaseDados(q.lastError()));
}

QString ADataBase::interno::formata(const QSqlDatabase &db, const QString &formato, const QStringList &nomes)
{
    QString argumentos;
    // The format text is the first bound value, so it must precede the names. With two names the
    // statement becomes SELECT format(CAST(? AS text), CAST(? AS text), CAST(? AS text)).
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

// Cuts only at marker lines and never at semicolons, so a function body full of semicolons stays
// in one piece. Text before the first marker is dropped. The marker line stays in its statement,
// where SQL reads it as a comment: "x", "-- #1", "A", "-- #2", "B" gives two statements, "-- #1"
// with "A" and "-- #2" with "B".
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
    // The last statement has no marker after it to close it, so it is added here.
    if (dentro && !corrente.trimmed().isEmpty())
        instrucoes << corrente;
    return instrucoes;
}

QString ADataBase::interno::caminhoDoCatalogo(const QSqlDatabase &db)
{
    const QString anterior = Consulta::primeiroValor(db, FragmentoSql("SELECT current_setting('search_path')")).toString();
    // The final true makes the setting local to the transaction; outside one it would end with
    // this very statement. pg_temp is named last because PostgreSQL otherwise searches it first
    // for tables and types.
    Consulta::executa(db, FragmentoSql("SELECT set_config('search_path', 'pg_catalog, pg_temp', true)"));
    return anterior;
}

void ADataBase::interno::repoeCaminho(const QSqlDatabase &db, const QString &anterior)
{
    Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT pg_catalog.set_config('search_path', ?, true)"), {anterior}));
}

QString ADataBase::interno::comChavesDireitos(const QSqlDatabase &db, const QString &sql, const QString &esquema)
{
    // The keys are the gate's own: built from the registry's fixed captions of the screens.
    const auto chaveEcra = [](const QString &form, const QString &captionPadrao) {
        // The caption is part of the key, so a registered screen's own caption wins over the
        // literal, which serves only when the registry has no entry.
        const EntradaEcra *e = RegistoEcras::programa().entrada(form);
        return ChaveEcra(form, e ? e->caption : captionPadrao);
    };
    const QString utilizadores = chaveEcra(QStringLiteral("frmTabUtilizadores"), QStringLiteral("Tabela de Utilizadores"));
    const QString parametros = chaveEcra(QStringLiteral("frmParamGeral"), QStringLiteral("Parâmetros Gerais"));
    const QString historico = chaveEcra(QStringLiteral("frmLogGeral"), QStringLiteral("Histórico de Utilizador"));
    const QString segurancas =
        chaveEcra(QStringLiteral("frmSegurancas"), QStringLiteral("Seguranças e Reposição da Base de Dados"));
    const QString importa =
        chaveEcra(QStringLiteral("frmMovViagens_ImportaExcel"), QStringLiteral("Importar de Viagens (Ficheiro de Excel)"));
    // The order matters: entry i is read back from column i + 1 below. The closing @ keeps
    // @chave_parametros@ from matching inside @chave_parametros_gravar@.
    const QList<std::pair<QString, QString>> chaves{
        {QStringLiteral("@chave_aplicacao@"), ChaveAplicacao},
        {QStringLiteral("@chave_utilizadores@"), utilizadores},
        {QStringLiteral("@chave_gravar@"), ChaveBotao(utilizadores, QStringLiteral("cmdGravar"))},
        {QStringLiteral("@chave_parametros@"), parametros},
        {QStringLiteral("@chave_parametros_gravar@"), ChaveBotao(parametros, QStringLiteral("cmdGravar"))},
        {QStringLiteral("@chave_historico@"), historico},
        {QStringLiteral("@chave_historico_reduz@"), ChaveBotao(historico, QStringLiteral("cmdReduz"))},
        {QStringLiteral("@chave_segurancas@"), segurancas},
        {QStringLiteral("@chave_segurancas_agenda@"), ChaveBotao(segurancas, QStringLiteral("cmdAlterarAgenda"))},
        {QStringLiteral("@chave_segurancas_executar@"), ChaveBotao(segurancas, QStringLiteral("cmdExecutar"))},
        {QStringLiteral("@chave_importa@"), importa},
        {QStringLiteral("@chave_importa_processar@"), ChaveBotao(importa, QStringLiteral("cmdProcessar"))},
    };
    QStringList marcas{QStringLiteral("quote_ident(coalesce(CAST(? AS text), current_schema()))")};
    // An empty schema is bound as a typed NULL, which makes coalesce fall through to
    // current_schema().
    QVariantList valores{esquema.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(esquema)};
    for (const auto &[marca, chave] : chaves) {
        marcas << QStringLiteral("quote_literal(CAST(? AS text))");
        valores << chave;
    }
    const std::optional<QSqlRecord> r =
        Consulta::primeiraLinha(db, FragmentoSql(QStringLiteral("SELECT ") + marcas.join(u", "), valores));
    QString texto = sql;
    if (!r)
        return texto;
    // Values come back with their quotes on, so the SQL text must write the placeholders bare.
    texto.replace(QStringLiteral("@esquema@"), r->value(0).toString());
    for (qsizetype i = 0; i < chaves.size(); ++i)
        texto.replace(chaves[i].first, r->value(int(i) + 1).toString());
    return texto.replace(QStringLiteral("@limite_ligacoes@"), QString::number(Esquema::LigacoesPorLogin));
}
