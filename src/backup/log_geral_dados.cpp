/*
 * Queries the activity log table `loggeral` for its viewer. One filter builder feeds both the
 * count and the listing, so the two agree on which rows match. Typed values travel as bound
 * parameters beside the SQL text. Reduction is left to a server function instead of a DELETE from
 * here.
 */
#include "backup/log_geral_dados.h"

#include "util/consulta.h"

#include <QSqlQuery>

namespace LogGeralDados {

namespace {

// "*" is the user's wildcard, and a typed text matches from its start.
QString padrao(QString t) { return t.replace(u'*', u'%') + u'%'; }

// Each filled field adds its condition and its bound value in one step, which keeps placeholders
// and values in the same order. The text starts with AND, so the caller's statement must already
// have a WHERE; a blank filter gives an empty fragment.
FragmentoSql condicoes(const Filtro &f)
{
    FragmentoSql c;
    if (!f.utilizador.trimmed().isEmpty())
        c += FragmentoSql(QStringLiteral(" AND utilizador = ?"), {f.utilizador.trimmed()});
    // The empty ESCAPE makes a typed backslash an ordinary character. A typed "ab*c" is bound as
    // "ab%c%".
    if (!f.opcao.trimmed().isEmpty())
        c += FragmentoSql(QStringLiteral(" AND opcao LIKE ? ESCAPE ''"), {padrao(f.opcao)});
    if (!f.accao.trimmed().isEmpty())
        c += FragmentoSql(QStringLiteral(" AND accao LIKE ? ESCAPE ''"), {padrao(f.accao)});
    if (!f.descricao.trimmed().isEmpty())
        c += FragmentoSql(QStringLiteral(" AND descricao LIKE ? ESCAPE ''"), {padrao(f.descricao.trimmed())});
    if (!f.dataInicial.isEmpty())
        c += FragmentoSql(QStringLiteral(" AND data >= ?"), {f.dataInicial});
    if (!f.dataFinal.isEmpty())
        c += FragmentoSql(QStringLiteral(" AND data <= ?"), {f.dataFinal});
    return c;
}

} // namespace

qint64 total(const QSqlDatabase &db)
{
    return Consulta::primeiroValor(db, FragmentoSql("SELECT count(numregisto) AS totreg FROM loggeral")).toLongLong();
}

qint64 conta(const QSqlDatabase &db, const Filtro &f)
{
    return Consulta::primeiroValor(db, FragmentoSql("SELECT count(numregisto) AS totreg FROM loggeral WHERE numregisto > 0")
                                           + condicoes(f))
        .toLongLong();
}

void lista(const QSqlDatabase &db, const Filtro &f, const std::function<void(const Linha &)> &linha)
{
    // The column order is that of the fields of `Linha`, which is filled by position below.
    QSqlQuery q = Consulta::executa(db, FragmentoSql("SELECT numregisto, data, hora, utilizador, machinename, opcao, "
                                                     "accao, descricao FROM loggeral WHERE numregisto > 0")
                                            + condicoes(f) + FragmentoSql(" ORDER BY data, hora, utilizador"));
    while (Consulta::proxima(q))
        linha({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
               q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString()});
}

QString detalhe(const QSqlDatabase &db, qint64 numRegisto)
{
    return Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT detalhe FROM loggeral WHERE numregisto = ?"),
                                                    {numRegisto}))
        .toString();
}

void reduz(const QSqlDatabase &db, const QString &corte)
{
    // Lines leave the history only through the server's function, which checks the purge right.
    Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT zelvani_reduz_historico(?)"), {corte}));
}

} // namespace LogGeralDados
