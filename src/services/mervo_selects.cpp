// One-value reads, row counts, the next free code and the server's date.
#include "services/mervo.h"

#include "services/texto_valor.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/ponteiro.h"
#include "util/relogio.h"
#include "util/transaccao.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>

namespace {

// An empty variable means the shared connection.
QSqlDatabase ouGeral(const Ligacao &conn)
{
    // Only an empty variable falls back to the shared connection. One that is set but closed
    // passes through as it is, and the caller tests isOpen() before running anything.
    return (conn.vazia() ? Ligacao::geral() : conn).bd();
}

// The one text column of a one-row read, or nothing.
std::optional<QString> lerTexto(const Ligacao &conn, const FragmentoSql &sql)
{
    if (!conn.aberta())
        return std::nullopt;
    const QSqlDatabase db = conn.bd();
    QSqlQuery q(db);
    // A failed statement, no row and a null all end as nothing, so the date readers below need a
    // single fallback.
    if (!executaIsolado(q, db, sql) || !Consulta::proxima(q) || q.isNull(0))
        return std::nullopt;
    return q.value(0).toString();
}

} // namespace

// Gives the first row's field as text, or an empty text when the connection is closed, the read
// fails or no row matches; the caller can't tell these apart. conn is the caller's own variable:
// if it was closed, it holds the shared connection afterwards. Table and field names go into the
// statement's text, and only the compared value is bound.
QString Mervo::SelectRetornaValor(const QString &strTabela, const QString &strCampo, const QString &strCampoCompara,
                                  const QString &strValorCompara, const FragmentoSql &extra, Ligacao &conn)
{
    if (!conn.aberta())
        conn = Ligacao::geral();
    if (!conn.aberta())
        return QString();

    FragmentoSql sql(QStringLiteral("SELECT ") + strCampo + QStringLiteral(" FROM ") + strTabela);
    // extra carries on the WHERE, so it must open with its own AND, and it is left out when there
    // is nothing to compare.
    if (!strCampoCompara.isEmpty() || !strValorCompara.isEmpty())
        sql += FragmentoSql(QStringLiteral(" WHERE ") + strCampoCompara + QStringLiteral(" = ? "), {strValorCompara})
               + extra;

    const QSqlDatabase db = conn.bd();
    QSqlQuery q(db);
    if (!executaIsolado(q, db, sql) || !Consulta::proxima(q))
        return QString();
    return textoSimples(q.record().field(0));
}

// Zero stands for an empty count as well as for a closed connection, a failed read or a count too
// large for the result. A blank strCampoContador is filled in for the caller too, since it is
// passed by reference.
qint32 Mervo::ContaRegistos_lng(const QString &strTabela, QString &strCampoContador,
                                const FragmentoSql &strWhere_Geral, const Ligacao &Connass,
                                const FragmentoSql &strInnerJoin, bool blnComDistinct)
{
    const Ponteiro::Ocupado ampulheta;
    const QSqlDatabase db = ouGeral(Connass);

    if (EDiv::TrimBrancos(strCampoContador).isEmpty())
        strCampoContador = QStringLiteral("NumRegisto");

    QString contagem;
    if (blnComDistinct) {
        // A distinct count of every column is not a count this program makes.
        if (strCampoContador == u"*")
            return 0;
        contagem = QStringLiteral("count(DISTINCT ") + strTabela + u'.' + strCampoContador + u')';
    } else if (strCampoContador == u"*") {
        contagem = QStringLiteral("count(*)");
    } else {
        // Rows where the field is null are not counted here, unlike with count(*). The table
        // prefix keeps the name unambiguous once strInnerJoin brings in other tables.
        contagem = QStringLiteral("count(") + strTabela + u'.' + strCampoContador + u')';
    }

    FragmentoSql sql(QStringLiteral("SELECT ") + contagem + QStringLiteral(" AS totreg FROM ") + strTabela + u' ');
    sql += strInnerJoin;
    // The fixed first condition lets the caller's text begin with AND. It applies only with a
    // filter: a blank one also counts rows whose numregisto is zero or less.
    if (!strWhere_Geral.emBranco())
        sql += FragmentoSql(QStringLiteral(" WHERE ") + strTabela + QStringLiteral(".numregisto > 0 ")) + strWhere_Geral;

    if (!db.isOpen())
        return 0;
    QSqlQuery q(db);
    if (!executaIsolado(q, db, sql) || !Consulta::proxima(q) || q.isNull(0))
        return 0;
    bool ok = false;
    const qint64 n = q.value(0).toLongLong(&ok);
    if (!ok || n > std::numeric_limits<qint32>::max())
        return 0;
    return static_cast<qint32>(n);
}

// Takes the highest code plus one: 7, 12 and A5 give 13, and a table with no all-digit code gives
// 1. Leading zeros are lost in the cast, so 0099 is followed by 100. srtSqlAdicional continues the
// WHERE and must open with AND. A closed connection throws instead of giving a made-up first code.
QString Mervo::GetProximoCodigo(const Ligacao &conn, const QString &strTabela, const QString &strCampo,
                                const FragmentoSql &srtSqlAdicional)
{
    if (!conn.aberta())
        throw RuntimeError(ErroNumero::FalhaLigacao, QStringLiteral("A ligação à base de dados não está aberta."));

    // Only all-digit codes count: a code the cast would refuse must never make the next one "1".
    const FragmentoSql sql = FragmentoSql(QStringLiteral("SELECT COALESCE(MAX(") + strCampo
                                          + QStringLiteral("::numeric), 0) + 1 AS mreturn FROM ") + strTabela
                                          + QStringLiteral(" WHERE ") + strCampo + QStringLiteral(" ~ '^[0-9]+$' "))
                             + srtSqlAdicional;
    QSqlQuery q = Consulta::executa(conn.bd(), sql);
    if (!Consulta::proxima(q) || q.isNull(0))
        return QStringLiteral("1");
    return textoNumeroSimples(q.value(0).toString());
}

QDateTime Mervo::Get_DataSysServer(const Ligacao &connDataSys)
{
    // Read as text: the driver would otherwise put the value through the workstation's zone.
    if (const auto t = lerTexto(connDataSys,
                                QStringLiteral("SELECT to_char(LOCALTIMESTAMP, 'YYYY-MM-DD HH24:MI:SS.MS')"))) {
        // For "2024-03-05 14:07:09.123" the first ten characters are the date, and position 11
        // skips the blank to reach the time. The result is the server's wall clock merely labelled
        // UTC, so no zone or summer-time shift is applied to it.
        const QDate d = QDate::fromString(t->left(10), QStringLiteral("yyyy-MM-dd"));
        const QTime h = QTime::fromString(t->mid(11), QStringLiteral("HH:mm:ss.zzz"));
        if (d.isValid() && h.isValid())
            return QDateTime(d, h, Qt::UTC);
    }
    // Without a usable answer from the server, the program clock's day is given at midnight, so a
    // time of 00:00 may mean the read failed.
    return QDateTime(Relogio::actual().hoje(), QTime(0, 0), Qt::UTC);
}

QString Mervo::Get_DataServerStr(const Ligacao &connDataSys)
{
    if (const auto t = lerTexto(connDataSys, QStringLiteral("SELECT to_char(LOCALTIMESTAMP, 'YYYY-MM-DD')")))
        return *t;
    return Relogio::actual().hoje().toString(QStringLiteral("yyyy-MM-dd"));
}

// Gives an SQL expression, not a value: it must go into the statement unquoted, and the server
// works it out when the statement runs.
QString Mervo::Get_DataSysServer_InsertIntoSQL(const Ligacao &) { return QStringLiteral("LOCALTIMESTAMP"); }

// Builds a select column that turns a text such as 2024-03-05 into 05-03-2024 by position, so the
// field must hold year-first text. A blank strCampoRet becomes "M" plus the field name and is
// handed back, so the caller knows which column to read.
QString Mervo::Select_Retorna_GData(const QString &strCampo, QString &strCampoRet)
{
    if (EDiv::TrimBrancos(strCampoRet).isEmpty())
        strCampoRet = QStringLiteral("M") + strCampo;
    return QStringLiteral("substr(%1,9,2) || '-' || substr(%1,6,2) || '-' || substr(%1,1,4) AS %2")
        .arg(strCampo, strCampoRet);
}

QString Mervo::FormataDataSys_Hora(const QDateTime &strDataSys)
{
    // An invalid QTime gives -1 for its parts, so an invalid date is read as midnight.
    const QTime t = strDataSys.isValid() ? strDataSys.time() : QTime(0, 0);
    const auto parte = [](int n) { return EDiv::Zerar(QString::number(n), 2); };
    return parte(t.hour()) + u':' + parte(t.minute()) + u':' + parte(t.second());
}
