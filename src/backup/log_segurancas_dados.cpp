#include "backup/log_segurancas_dados.h"

#include "app/adatabase.h"
#include "app/loggeral.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/limite_registos.h"
#include "util/relogio.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QSqlQuery>

namespace LogSegurancas {

namespace {

QVariant nuloOu(const QVariant &v, QMetaType::Type tipo)
{
    return v.isNull() ? QVariant(QMetaType(tipo)) : v;
}

QVariantList valores(const RegistoLogSegurancas &r)
{
    return {nuloOu(r.DataSys, QMetaType::QString), nuloOu(r.Utilizador, QMetaType::QString),
            nuloOu(r.Accao, QMetaType::Int),       nuloOu(r.Posto, QMetaType::QString),
            nuloOu(r.Destino, QMetaType::QString), nuloOu(r.Sucesso, QMetaType::Int)};
}

qint64 quantosHa(const QSqlDatabase &db, const RegistoLogSegurancas &r)
{
    const QVariant n = Consulta::primeiroValor(
        db, FragmentoSql(QStringLiteral("SELECT count(*) FROM logsegurancas WHERE datasys IS NOT DISTINCT FROM "
                                        "CAST(? AS timestamp) AND utilizador IS NOT DISTINCT FROM CAST(? AS text) "
                                        "AND accao IS NOT DISTINCT FROM CAST(? AS smallint) AND posto IS NOT "
                                        "DISTINCT FROM CAST(? AS text) AND destino IS NOT DISTINCT FROM CAST(? AS "
                                        "text) AND sucesso IS NOT DISTINCT FROM CAST(? AS smallint)"),
                         valores(r)));
    return n.toLongLong();
}

bool abre(Ligacao &conn)
{
    return Mervo::Abre_Connexao_Login(conn, EstadoLogin::actual(), 120, 30);
}

// The lines a restore took away go back as they were, written as the owner: only a login that
// may act as the owner restores the log (whole or as a table), and any other line is dated and
// signed by the server. The k-th saved copy of a value goes back only when the table holds fewer
// than k of it. For any other login nothing of his restore's can be missing: nothing is written.
void repoe(const QSqlDatabase &db, const QList<RegistoLogSegurancas> &guardados)
{
    try {
        Transaccao t(db);
        const ADataBase::PapelDono dono(db);
        QList<RegistoLogSegurancas> vistos;
        for (const RegistoLogSegurancas &g : guardados) {
            Salvaguarda passo(db);
            try {
                const qint64 k = std::count(vistos.cbegin(), vistos.cend(), g) + 1;
                vistos << g;
                if (quantosHa(db, g) < k)
                    Grava_LogSegurancas(db, g);
                passo.concluir();
            } catch (const RuntimeError &) {
                // one entry lost; the next is still tried
            }
        }
        t.confirmar();
    } catch (const RuntimeError &) {
        // not the owner, or the connection failed: nothing written back
    }
}

} // namespace

bool Grava_LogSegurancas(const QSqlDatabase &db, const RegistoLogSegurancas &r)
{
    RegistoLogSegurancas linha = r;
    if (!r.Accao.isNull() && r.Accao.toInt() == 0)
        linha.Sucesso = -1;
    // Cut where the server cuts: the line keeps what it would have kept.
    if (!r.Destino.isNull() && r.Destino.toString().size() > MaximoTextoRegisto)
        linha.Destino = primeirosCaracteres(r.Destino.toString(), MaximoTextoRegisto);
    QSqlQuery q(db);
    return executaIsolado(q, db,
                          FragmentoSql(QStringLiteral("INSERT INTO logsegurancas (datasys, utilizador, accao, posto, "
                                                      "destino, sucesso) VALUES (CAST(? AS timestamp), ?, ?, ?, ?, ?)"),
                                       valores(linha)));
}

void Regista_LogSegurancas(const QString &utilizador, int accao, const QString &destino, int sucesso,
                           const QList<RegistoLogSegurancas> &guardados)
{
    Ligacao conn;
    if (!abre(conn))
        return;
    {
        const QSqlDatabase db = conn.bd();
        // An empty destination is stored empty, not NULL. The date, login and workstation sent
        // are what the server writes in normal use; it writes its own whatever is sent.
        Grava_LogSegurancas(db, {Relogio::actual().agora().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), utilizador,
                                 accao, EstadoLogin::actual().NomeMaquina, destino.isNull() ? QStringLiteral("") : destino,
                                 sucesso});
        if (!guardados.isEmpty())
            repoe(db, guardados);
    }
    Mervo::Fecha_Conneccao(conn);
}

QList<RegistoLogSegurancas> le(const QSqlDatabase &db)
{
    QList<RegistoLogSegurancas> r;
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql("SELECT to_char(datasys, 'YYYY-MM-DD HH24:MI:SS') AS datasys, utilizador, accao, posto, "
                         "destino, sucesso FROM logsegurancas ORDER BY datasys NULLS FIRST, numregisto"));
    while (Consulta::proxima(q)) {
        const auto campo = [&](int i) { return q.isNull(i) ? QVariant() : q.value(i); };
        r << RegistoLogSegurancas{campo(0), campo(1), q.isNull(2) ? QVariant() : QVariant(q.value(2).toInt()), campo(3),
                                  campo(4), q.isNull(5) ? QVariant() : QVariant(q.value(5).toInt())};
    }
    return r;
}

void Le_LogSegurancas(QList<RegistoLogSegurancas> &guardados)
{
    Ligacao conn;
    if (!abre(conn))
        return;
    try {
        guardados = le(conn.bd());
    } catch (const RuntimeError &) {
        guardados.clear();
    }
    Mervo::Fecha_Conneccao(conn);
}

FragmentoSql pesquisa(const Filtro &f)
{
    FragmentoSql sql(QStringLiteral("SELECT datasys AS data, datasys AS hora, accao, utilizador, posto, destino, "
                                    "sucesso FROM logsegurancas WHERE numregisto > 0"));
    if (!f.dataInicial.isEmpty())
        sql += FragmentoSql(QStringLiteral(" AND datasys >= CAST(? AS timestamp)"), {f.dataInicial + QStringLiteral(" 00:00:00")});
    if (!f.dataFinal.isEmpty())
        sql += FragmentoSql(QStringLiteral(" AND datasys <= CAST(? AS timestamp)"), {f.dataFinal + QStringLiteral(" 23:59:59")});
    if (!f.accao.isEmpty())
        sql += FragmentoSql(QStringLiteral(" AND accao = ?"), {f.accao.toInt()});
    if (!f.utilizador.trimmed().isEmpty())
        sql += FragmentoSql(QStringLiteral(" AND utilizador LIKE ? ESCAPE ''"), {u'%' + f.utilizador + u'%'});
    sql += FragmentoSql(QStringLiteral(" ORDER BY datasys DESC NULLS LAST"));
    return sql;
}

namespace {

// The text of `chave` in a "key:text;" list, "" for a key it does not hold.
QString textoDaChave(const QString &lista, const QString &chave)
{
    for (const QString &par : lista.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype dois = par.indexOf(u':');
        if (dois >= 0 && par.left(dois) == chave)
            return par.mid(dois + 1);
    }
    return QString();
}

} // namespace

QList<LinhaVisor> linhasVisor(const QSqlDatabase &db, const Filtro &f)
{
    FragmentoSql sql = pesquisa(f);
    // The same statement, with the date-time as exact text.
    sql.texto.replace(QStringLiteral("SELECT datasys AS data, datasys AS hora"),
                      QStringLiteral("SELECT to_char(datasys, 'YYYY-MM-DD') AS data, to_char(datasys, 'HH24:MI:SS') AS hora"));
    QSqlQuery q = Consulta::executa(db, sql);
    QList<LinhaVisor> r;
    while (Consulta::proxima(q)) {
        const auto texto = [&](int i) { return q.isNull(i) ? QString() : q.value(i).toString(); };
        r << LinhaVisor{texto(0).isEmpty() ? QString() : EDiv::partilhado().GData(texto(0)),
                        texto(1),
                        textoDaChave(ListaAccoes, texto(2)),
                        texto(3),
                        texto(4),
                        texto(5),
                        textoDaChave(ListaSucesso, texto(6))};
    }
    return r;
}

} // namespace LogSegurancas
