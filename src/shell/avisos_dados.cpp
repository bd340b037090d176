#include "shell/avisos_dados.h"

#include "services/mervo.h"
#include "util/consulta.h"
#include "util/fragmento_sql.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// An amount column read as the server's exact text; nothing for Null or an unreadable value.
std::optional<Moeda> quantia(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return Moeda::deTextoExacto(v.toString());
}

// Runs `sql` and hands every row to `linha`; the group's rows count only when the whole read
// succeeded.
template <typename F>
void porGrupo(const QSqlDatabase &db, const FragmentoSql &sql, QList<LinhaAviso> &destino, QSqlError *falha, F linha)
{
    QSqlQuery q(db);
    const auto falhou = [&] {
        if (falha && !falha->isValid())
            *falha = q.lastError();
    };
    if (!executaIsolado(q, db, sql))
        return falhou();
    QList<LinhaAviso> grupo;
    try {
        while (Consulta::proxima(q))
            linha(q, grupo);
    } catch (const RuntimeError &) {
        if (!q.lastError().isValid())
            throw;
        return falhou();
    }
    destino += grupo;
}

} // namespace

namespace Avisos {

QList<LinhaAviso> verifica(const Ligacao &conn, const QString &hoje, QSqlError *falha)
{
    QList<LinhaAviso> r;
    if (!conn.aberta())
        return r;
    const QSqlDatabase db = conn.bd();
    const QString ano = hoje.mid(0, 4);
    const QString mes = hoje.mid(5, 2);

    // Stored dates are "yyyy-MM-dd" texts: compared byte by byte, not by the database's collation.
    porGrupo(db,
             FragmentoSql(QStringLiteral(
                              "SELECT movviagens.idprocesso, tabpassageiros.designacao FROM movviagens "
                              "INNER JOIN tabpassageiros ON tabpassageiros.passageiro = movviagens.passageiro "
                              "WHERE movviagens.alert_data COLLATE \"C\" <= ? AND movviagens.alert_data <> '' "
                              "AND movviagens.alert_executado = 0 ORDER BY movviagens.idprocesso"),
                          {hoje}),
             r, falha, [](QSqlQuery &q, QList<LinhaAviso> &g) { g << avisoViagem(q.value(0), q.value(1)); });

    porGrupo(db,
             FragmentoSql(QStringLiteral("SELECT cartao, pagamentodata FROM movcartoes "
                                         "WHERE pagamentoalertdata COLLATE \"C\" <= ? AND pagamentoalertdata <> '' "
                                         "AND pagamentoalertexecutado = 0 ORDER BY cartao"),
                          {hoje}),
             r, falha, [](QSqlQuery &q, QList<LinhaAviso> &g) { g << avisoCartao(q.value(0), q.value(1)); });

    Ligacao privada = conn;
    const auto designacao = [&privada](const QString &centro) {
        return Mervo::SelectRetornaValor(QStringLiteral("TabCentroCustos"), QStringLiteral("Designacao"),
                                         QStringLiteral("CentroCusto"), centro, FragmentoSql(), privada);
    };
    const auto orcamento = [&](Periodo periodo) {
        return [&, periodo](QSqlQuery &q, QList<LinhaAviso> &g) {
            const std::optional<Moeda> alerta = quantia(q.value(3));
            if (!alerta)
                return;
            const QString centro = texto(q.value(0));
            if (const auto aviso = avisoOrcamento(periodo, centro, designacao(centro), quantia(q.value(2)),
                                                  quantia(q.value(1)), *alerta))
                g << *aviso;
        };
    };

    porGrupo(db,
             FragmentoSql(QStringLiteral("SELECT centrocusto, orcamento, executado, alertpercentmensal "
                                         "FROM movcentrocustosorc WHERE ano = ? AND mes = ? "
                                         "AND alertpercentmensal > 0 ORDER BY centrocusto"),
                          {ano, mes}),
             r, falha, orcamento(Periodo::Mensal));

    porGrupo(db,
             FragmentoSql(QStringLiteral("SELECT centrocusto, sum(orcamento) AS morcamento, "
                                         "sum(executado) AS mexecutado, alertpercentanual "
                                         "FROM movcentrocustosorc WHERE ano = ? AND alertpercentanual > 0 "
                                         "GROUP BY centrocusto, alertpercentanual "
                                         "ORDER BY centrocusto, alertpercentanual"),
                          {ano}),
             r, falha, orcamento(Periodo::Anual));
    return r;
}

Verificacao verificaPrivada(const EstadoLogin &login, const QString &hoje)
{
    Verificacao r;
    Ligacao privada;
    r.ligou = Mervo::Abre_Connexao_Login(privada, login, 600, 60, &r.erro);
    if (r.ligou)
        r.linhas = verifica(privada, hoje, &r.erroLeitura);
    Mervo::Fecha_Conneccao(privada);
    return r;
}

} // namespace Avisos
