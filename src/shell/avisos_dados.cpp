#include "shell/avisos_dados.h"

#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "services/leitura_limitada.h"
#include "services/mervo.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/fragmento_sql.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

QString texto(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// An amount column (or a sum of one) read as the server's exact text, wide: a month written
// before the bound and a year's sum are read as they stand.
struct Quantia {
    bool lida = true; // false: a text no amount of 38 digits reads
    std::optional<QuantiaLarga> valor; // nothing for Null
};

Quantia quantia(const QVariant &v)
{
    if (v.isNull())
        return {};
    const auto q = QuantiaLarga::deTextoExacto(v.toString());
    return {q.has_value(), q};
}

// A read that gave up waiting for another session's lock ends its group's read: raised for the
// group's bound to name who holds it. Other failures are the caller's to keep.
void ergueSeEspera(const QSqlError &erro)
{
    const ErrorInfo info = ErroBaseDados(erro);
    if (info.number == ErroNumero::BloqueioIndisponivel)
        throw RuntimeError(info);
}

// After a group's read gave up: which of its tables another session holds whole, and who.
QSqlError esperaDoGrupo(const QSqlDatabase &db, const QStringList &tabelas)
{
    QStringList retidas;
    FragmentoSql bloqueios;
    for (const QString &tabela : tabelas) {
        const FragmentoSql condicao = Bloqueios::tabelaBloqueada(tabela, true);
        QSqlQuery q(db);
        if (!executaIsolado(q, db,
                            FragmentoSql("SELECT EXISTS (SELECT 1 FROM pg_locks l WHERE l.granted "
                                         "AND l.pid <> pg_backend_pid() AND ")
                                + condicao + FragmentoSql(")"))
            || !Consulta::proxima(q) || !q.value(0).toBool())
            continue;
        retidas << tabela;
        if (!bloqueios.emBranco())
            bloqueios += FragmentoSql(" OR ");
        bloqueios += FragmentoSql("(") + condicao + FragmentoSql(")");
    }
    QString inicio = QStringLiteral("A verificação dos avisos esperou demasiado e a lista está incompleta: ");
    if (retidas.isEmpty())
        inicio += QStringLiteral("os dados que lê estão bloqueados");
    else if (retidas.size() == 1)
        inicio += QStringLiteral("a tabela ") + retidas.first() + QStringLiteral(" está bloqueada");
    else
        inicio += QStringLiteral("as tabelas ") + retidas.join(QStringLiteral(" e ")) + QStringLiteral(" estão bloqueadas");
    const EsperaExcedida espera =
        Bloqueios::pelos(db, bloqueios.emBranco() ? Bloqueios::algumaTabelaBloqueada() : bloqueios, inicio);
    return QSqlError(QString(), espera.info().description, QSqlError::StatementError, QStringLiteral("55P03"));
}

// Runs `sql` within the check's one bound and hands every row to `linha`; the group's rows
// count only when the whole read succeeded. `tabelas` are those the group reads.
template <typename F>
void porGrupo(LeituraLimitada &leitura, const QStringList &tabelas, const FragmentoSql &sql,
              QList<LinhaAviso> &destino, QSqlError *falha, F linha)
{
    const QSqlDatabase &db = leitura.bd();
    QList<LinhaAviso> grupo;
    QSqlError erro;
    try {
        leitura.executa(
            [&] {
                QSqlQuery q(db);
                if (!executaIsolado(q, db, sql)) {
                    erro = q.lastError();
                    ergueSeEspera(erro);
                    return;
                }
                try {
                    while (Consulta::proxima(q))
                        linha(q, grupo);
                } catch (const RuntimeError &) {
                    if (!q.lastError().isValid())
                        throw;
                    erro = q.lastError();
                    ergueSeEspera(erro);
                }
            },
            QString(), tabelas);
    } catch (const EsperaExcedida &) {
        erro = esperaDoGrupo(db, tabelas);
    }
    if (erro.isValid()) {
        if (falha && !falha->isValid())
            *falha = erro;
        return;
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
    // Another session holding a table whole keeps the whole check waiting one bound at most.
    LeituraLimitada leitura(db);
    const QString viagens = QStringLiteral("MovViagens");
    const QString passageiros = QStringLiteral("TabPassageiros");
    const QString cartoes = QStringLiteral("MovCartoes");
    const QString orcamentos = QStringLiteral("MovCentroCustosOrc");
    const QString centros = QStringLiteral("TabCentroCustos");

    // Stored dates are "yyyy-MM-dd" texts: compared byte by byte, not by the database's collation.
    porGrupo(leitura, {viagens, passageiros},
             FragmentoSql(QStringLiteral(
                              "SELECT movviagens.idprocesso, tabpassageiros.designacao FROM movviagens "
                              "INNER JOIN tabpassageiros ON tabpassageiros.passageiro = movviagens.passageiro "
                              "WHERE movviagens.alert_data COLLATE \"C\" <= ? AND movviagens.alert_data <> '' "
                              "AND movviagens.alert_executado = 0 ORDER BY movviagens.idprocesso"),
                          {hoje}),
             r, falha, [](QSqlQuery &q, QList<LinhaAviso> &g) { g << avisoViagem(q.value(0), q.value(1)); });

    porGrupo(leitura, {cartoes},
             FragmentoSql(QStringLiteral("SELECT cartao, pagamentodata FROM movcartoes "
                                         "WHERE pagamentoalertdata COLLATE \"C\" <= ? AND pagamentoalertdata <> '' "
                                         "AND pagamentoalertexecutado = 0 ORDER BY cartao"),
                          {hoje}),
             r, falha, [](QSqlQuery &q, QList<LinhaAviso> &g) { g << avisoCartao(q.value(0), q.value(1)); });

    // The centre's name, empty when no centre has that code or it cannot be read; a wait cut
    // short ends the group.
    const auto designacao = [&db](const QString &centro) {
        QSqlQuery q(db);
        if (!executaIsolado(q, db,
                            FragmentoSql(QStringLiteral("SELECT designacao FROM tabcentrocustos WHERE centrocusto = ?"),
                                         {centro}))) {
            ergueSeEspera(q.lastError());
            return QString();
        }
        return Consulta::proxima(q) ? texto(q.value(0)) : QString();
    };
    // A month or a year the check cannot read or weigh is told, never dropped: a missing notice
    // would pass for a budget within its alert.
    const auto orcamento = [&](Periodo periodo) {
        const bool mensal = periodo == Periodo::Mensal;
        const QString quando = mensal ? EDiv::Meses(mes.toInt(), true) + QStringLiteral(" de ") + ano : ano;
        return [&, periodo, mensal, quando](QSqlQuery &q, QList<LinhaAviso> &g) {
            const Quantia alerta = quantia(q.value(3));
            const Quantia orcado = quantia(q.value(1));
            const Quantia gasto = quantia(q.value(2));
            const QString centro = texto(q.value(0));
            const QString nome = designacao(centro);
            const bool pesa = !orcado.valor || *orcado.valor == QuantiaLarga()
                              || percentagem(gasto.valor.value_or(QuantiaLarga()), *orcado.valor);
            if (!alerta.lida || !orcado.lida || !gasto.lida || !pesa) {
                g << avisoIlegivel(periodo, centro, nome, quando);
                return;
            }
            if (!alerta.valor)
                return;
            if (const auto aviso = avisoOrcamento(periodo, centro, nome, gasto.valor, orcado.valor, *alerta.valor))
                g << *aviso;
            if (mensal)
                if (const auto fora = avisoForaDaMoeda(centro, nome, quando, gasto.valor, orcado.valor))
                    g << *fora;
        };
    };

    porGrupo(leitura, {orcamentos, centros},
             FragmentoSql(QStringLiteral("SELECT centrocusto, orcamento, executado, alertpercentmensal "
                                         "FROM movcentrocustosorc WHERE ano = ? AND mes = ? "
                                         "AND alertpercentmensal > 0 ORDER BY centrocusto"),
                          {ano, mes}),
             r, falha, orcamento(Periodo::Mensal));

    porGrupo(leitura, {orcamentos, centros},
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
