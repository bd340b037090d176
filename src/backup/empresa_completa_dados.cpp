/*
 * Makes, swaps and drops whole PostgreSQL databases through a connection the caller supplies. The
 * owner, encoding, locale and settings read from one database can be used to create another like
 * it, and a later swap renames that one into the live name while the live one takes a former name.
 * Former copies are found by their name prefix and dropped. Creating and dropping databases cannot
 * run in a transaction block, so the connection must have none open.
 */
#include "backup/empresa_completa_dados.h"

#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace EmpresaCompletaDados {

namespace {

// A statement made by the server's format(), so that names are quoted by it.
void executaFormatado(const QSqlDatabase &db, const QString &modelo, const QVariantList &valores)
{
    const QString sql = Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT format(") + modelo
                                                                     + QStringLiteral(")"),
                                                                 valores))
                            .toString();
    Consulta::executa(db, FragmentoSql(sql));
}

// The casts are needed because format() accepts arguments of any type, which leaves a bare
// parameter without one. For n = 2 the result is "CAST(? AS text), CAST(? AS text)".
QString marcadores(int n)
{
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << QStringLiteral("CAST(? AS text)");
    return m.join(QStringLiteral(", "));
}

} // namespace

Descricao descreve(const QSqlDatabase &db, const QString &nome)
{
    // Only settings that apply to every role (setrole = 0) are read. They are joined with chr(1),
    // since a setting's value may itself hold commas or spaces.
    const auto l = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT pg_get_userbyid(d.datdba), pg_encoding_to_char(d.encoding), "
                                        "d.daticulocale, d.datcollate, d.datctype, "
                                        "(SELECT array_to_string(s.setconfig, chr(1)) FROM pg_db_role_setting s "
                                        "WHERE s.setdatabase = d.oid AND s.setrole = 0) "
                                        "FROM pg_database d WHERE d.datname = ?"),
                         {nome}));
    if (!l)
        throw RuntimeError(ErroNumero::FalhaLigacao, QStringLiteral("A base de dados %1 não existe.").arg(nome));
    Descricao d{l->value(0).toString(), l->value(1).toString(), l->value(2).toString(), l->value(3).toString(),
                l->value(4).toString(), {}};
    const QString definicoes = l->value(5).toString();
    if (!definicoes.isEmpty())
        d.definicoes = definicoes.split(QChar(1));
    return d;
}

// A missing database is no error, but the server refuses the drop while other sessions are
// connected to it.
void apaga(const QSqlDatabase &db, const QString &nome)
{
    executaFormatado(db, QStringLiteral("'DROP DATABASE IF EXISTS %I', ") + marcadores(1), {nome});
}

// Any database already called `nome` is dropped first, with its contents. template0 is the base
// because the server accepts an encoding or locale different from the template's only with it.
void criaComo(const QSqlDatabase &db, const QString &nome, const Descricao &m)
{
    apaga(db, nome);
    if (m.icu.isEmpty())
        executaFormatado(db,
                         QStringLiteral("'CREATE DATABASE %I OWNER %I ENCODING %L LC_COLLATE %L LC_CTYPE %L TEMPLATE "
                                        "template0', ")
                             + marcadores(5),
                         {nome, m.dono, m.codificacao, m.collate, m.ctype});
    else
        executaFormatado(db,
                         QStringLiteral("'CREATE DATABASE %I OWNER %I ENCODING %L LOCALE_PROVIDER icu ICU_LOCALE %L "
                                        "LC_COLLATE %L LC_CTYPE %L TEMPLATE template0', ")
                             + marcadores(6),
                         {nome, m.dono, m.codificacao, m.icu, m.collate, m.ctype});
    for (const QString &d : m.definicoes) {
        // Split at the first "=" so that a value containing another stays whole: "work_mem=64MB"
        // has it at 8, giving "work_mem" and "64MB".
        const qsizetype igual = d.indexOf(u'=');
        if (igual > 0)
            executaFormatado(db, QStringLiteral("'ALTER DATABASE %I SET %I TO %L', ") + marcadores(3),
                             {nome, d.left(igual), d.mid(igual + 1)});
    }
}

void permiteLigacoes(const QSqlDatabase &db, const QString &nome, bool permite)
{
    // %s leaves the keyword unquoted, which is fine for these two fixed words. Sessions already
    // connected are not ended by this.
    executaFormatado(db, QStringLiteral("'ALTER DATABASE %I ALLOW_CONNECTIONS %s', ") + marcadores(2),
                     {nome, permite ? QStringLiteral("true") : QStringLiteral("false")});
}

Troca troca(const QSqlDatabase &db, const QString &viva, const QString &nova, const QString &anterior, int esperaMs)
{
    const auto texto = [&](const QString &de, const QString &para) {
        return Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT format('ALTER DATABASE %I RENAME TO %I', ")
                                                            + marcadores(2) + u')',
                                                        {de, para}))
            .toString();
    };
    // Both texts are prepared before the transaction, which then holds nothing but the two
    // renames. The live name must be vacated first, or the second rename would find it taken.
    const QString primeiro = texto(viva, anterior);
    const QString segundo = texto(nova, viva);
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("BEGIN"));
        if (q.exec(primeiro) && q.exec(segundo) && q.exec(QStringLiteral("COMMIT")))
            return Troca::Feita;
        // Read before the ROLLBACK, whose own execution replaces the query's last error. The
        // rollback undoes a first rename whose partner failed, so the live name is never left
        // vacant.
        const QSqlError erro = q.lastError();
        q.exec(QStringLiteral("ROLLBACK"));
        // 55006: another session is in the database.
        if (erro.nativeErrorCode() != u"55006")
            throw RuntimeError(ErroBaseDados(erro));
        // Checked after an attempt, so even a wait of 0 tries once. With 1000 ms, attempts come
        // roughly every 250 ms until the limit is reached.
        if (relogio.elapsed() >= esperaMs)
            return Troca::EmUso;
        QThread::msleep(250);
    }
}

void apagaAnteriores(const QSqlDatabase &db, const QString &viva, const QString &manter)
{
    QStringList nomes;
    {
        // starts_with is used because "_" would be a wildcard in LIKE. For "loja" the prefix is
        // "loja_anterior_". The names are collected and the query closed before the first drop.
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral("SELECT datname FROM pg_database WHERE starts_with(datname, ?) AND datname <> ?"),
                             {viva + QStringLiteral("_anterior_"), manter}));
        while (Consulta::proxima(q))
            nomes << q.value(0).toString();
    }
    for (const QString &n : nomes)
        apaga(db, n);
}

} // namespace EmpresaCompletaDados
