#include "movements/orcamentos_dados.h"

#include "app/loggeral.h"
#include "app/texto_alteracoes.h"
#include "movements/coluna_movimento.h"
#include "movements/padrao_pesquisa.h"
#include "util/registo_alterado.h"
#include "services/bloqueios.h"
#include "services/ligacao.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace Orcamentos {

namespace {

const QString Tabela = QStringLiteral("MovCentroCustosOrc");

using ColunaMovimento::moeda;
using ColunaMovimento::naoNulo;
using PadraoPesquisa::semBrancosFinais;

// The budget's lock, exclusive, within the bounded wait (past it the failure names who holds it,
// after `inicio`); the transaction's later waits are bounded the same.
void tomaOrcamento(const QSqlDatabase &db, const QString &inicio)
{
    Bloqueios::tomaComLimite(db, [&] { Bloqueios::tomaDoPrograma(db, Esquema::BloqueioOrcamento); },
                                  Bloqueios::bloqueioDoPrograma(Esquema::BloqueioOrcamento), inicio);
    Bloqueios::limitaEspera(db);
}

// Who keeps the budget rows `linhas` selects (their xmax) or writes the table, for a wait given up.
FragmentoSql bloqueadores(const FragmentoSql &linhas)
{
    return Bloqueios::linhasBloqueadas(linhas) + FragmentoSql(" OR ")
           + Bloqueios::tabelaBloqueada(Tabela, false);
}

// Runs `escrita`; a wait past the limit inside it (rolled back by then) becomes the failure naming,
// after `inicio`, whoever held what it waited for and who holds what `quem` selects.
template <typename F>
auto comEsperaNomeada(const QSqlDatabase &db, const FragmentoSql &quem, const QString &inicio, F escrita)
{
    return Bloqueios::vigiada(db, escrita, quem, inicio);
}

// " and CentroCusto = ? and Ano = ? and Mes = ?": the row of the record's key.
FragmentoSql filtroChave(const OrcamentoRegisto &r)
{
    return FragmentoSql(QStringLiteral(" and CentroCusto = ? and Ano = ? and Mes = ?"),
                        {semBrancosFinais(r.CentroCusto), semBrancosFinais(r.Ano), semBrancosFinais(r.Mes)});
}

// Every column of the table but its identity, year and month, as the catalogue has them: a
// column added later is copied as well.
QStringList colunasCopiadas()
{
    QStringList r;
    if (const TabelaEsquema *t = Esquema::tabela(Tabela))
        for (const ColunaEsquema &c : t->colunas)
            if (c.tipo != TipoColuna::Identidade && c.nome != u"Ano" && c.nome != u"Mes")
                r << c.nomePg();
    return r;
}

// The columns the record area shows, in the order registo() reads them.
const char *const ColunasRegisto =
    "centrocusto, ano, mes, orcamento, alertpercentmensal, alertpercentanual, observacoes";

OrcamentoRegisto registo(const QSqlRecord &l)
{
    OrcamentoRegisto r;
    r.CentroCusto = l.value(0).toString();
    r.Ano = l.value(1).toString();
    r.Mes = l.value(2).toString();
    r.Orcamento = moeda(l.value(3));
    r.AlertPercentMensal = moeda(l.value(4));
    r.AlertPercentAnual = moeda(l.value(5));
    r.Observacoes = l.value(6).toString();
    return r;
}

// What a save writes over, as the record area shows it.
bool mesmosValores(const OrcamentoRegisto &a, const OrcamentoRegisto &b)
{
    return a.Orcamento == b.Orcamento && a.AlertPercentMensal == b.AlertPercentMensal
           && a.AlertPercentAnual == b.AlertPercentAnual && a.Observacoes == b.Observacoes;
}

} // namespace

QList<OrcamentoGrelha> CarregaGrelha(const QSqlDatabase &db, const QString &texto, const QString &ano,
                                     const QString &mes)
{
    FragmentoSql sql(QStringLiteral("SELECT o.numregisto, o.centrocusto, t.designacao, o.ano, o.mes, o.orcamento "
                                    "FROM movcentrocustosorc o JOIN tabcentrocustos t ON t.centrocusto = o.centrocusto "
                                    "WHERE o.numregisto > 0"));
    if (!EDiv::TrimBrancos(texto).isEmpty()) {
        const QString padrao = PadraoPesquisa::contem(texto);
        sql += FragmentoSql(QStringLiteral(" AND (o.centrocusto ILIKE ? OR t.designacao ILIKE ?)"), {padrao, padrao});
    }
    if (!EDiv::TrimBrancos(ano).isEmpty())
        sql += FragmentoSql(QStringLiteral(" AND o.ano = ?"), {semBrancosFinais(ano)});
    if (!EDiv::TrimBrancos(mes).isEmpty())
        sql += FragmentoSql(QStringLiteral(" AND o.mes = ?"), {semBrancosFinais(mes)});
    sql += FragmentoSql(QStringLiteral(" ORDER BY o.centrocusto, o.ano, o.mes"));

    QList<OrcamentoGrelha> r;
    QSqlQuery q = Consulta::executa(db, sql);
    while (Consulta::proxima(q)) {
        OrcamentoGrelha l;
        l.NumRegisto = q.value(0).toLongLong();
        l.CentroCusto = q.value(1).toString();
        l.CentroCustoDesignacao = q.value(2).toString();
        l.Ano = q.value(3).toString();
        l.Mes = q.value(4).toString();
        l.Orcamento = ColunaMovimento::quantiaLarga(q.value(5));
        r << l;
    }
    return r;
}

std::optional<OrcamentoRegisto> Le(const QSqlDatabase &db, qint64 numRegisto, const QString &centroCusto,
                                   const QString &ano, const QString &mes)
{
    const auto linha = Consulta::primeiraLinha(
        db, FragmentoSql(QStringLiteral("SELECT %1 FROM movcentrocustosorc WHERE numregisto = ? AND centrocusto = ? "
                                        "AND ano = ? AND mes = ?")
                             .arg(QLatin1String(ColunasRegisto)),
                         {numRegisto, semBrancosFinais(centroCusto), semBrancosFinais(ano), semBrancosFinais(mes)}));
    if (!linha)
        return std::nullopt;
    return registo(*linha);
}

std::optional<Moeda> PropoePercentAnual(const QSqlDatabase &db, const QString &centroCusto, const QString &ano)
{
    try {
        // A row without a month is never "the latest month".
        const QVariant v = Consulta::primeiroValor(
            db, FragmentoSql(QStringLiteral("SELECT alertpercentanual FROM movcentrocustosorc WHERE centrocusto = ? "
                                            "AND ano = ? ORDER BY mes DESC NULLS LAST LIMIT 1"),
                             {semBrancosFinais(centroCusto), semBrancosFinais(ano)}));
        if (!v.isValid() || v.isNull())
            return std::nullopt;
        return moeda(v);
    } catch (const RuntimeError &) {
        return std::nullopt;
    }
}

namespace {

QString gravaNaTransaccao(const QSqlDatabase &db, const QString &opcao, const OrcamentoRegisto &r,
                          const std::optional<OrcamentoRegisto> &mostrado)
{
    const QString centro = semBrancosFinais(r.CentroCusto);
    const QString ano = semBrancosFinais(r.Ano);
    const QString mes = semBrancosFinais(r.Mes);
    const FragmentoSql chave = filtroChave(r);
    const Ligacao conn(db);

    // The lock a trip save's recompute takes too: without it the spread and a recompute could
    // lock the same rows in opposite order.
    Transaccao t(db);
    // A trip save waits for lock 2 inside the savers' turn: this commit's disk wait comes after it.
    t.descargaForaDaVez();
    tomaOrcamento(db, QStringLiteral("A gravação esperou demasiado e nada foi gravado: os orçamentos estão bloqueados"));
    GuardaValoresAnteriores(Tabela, chave, conn);
    const auto guardado = Consulta::primeiraLinha(
        db, Bloqueios::paraAlterar(
                FragmentoSql(QStringLiteral("SELECT %1, numregisto FROM movcentrocustosorc WHERE centrocusto = ? AND ano = ? "
                                            "AND mes = ?")
                                 .arg(QLatin1String(ColunasRegisto)),
                             {centro, ano, mes})));
    QString accao;
    if (guardado) {
        // Saved or spread over on another workstation since the screen read it: saving would put
        // the values read back. Gone meanwhile: inserted again, as a new row always is.
        if (mostrado && !mesmosValores(registo(*guardado), *mostrado))
            throw RegistoAlterado();
        const QVariant existente = guardado->value(7);
        accao = QStringLiteral("Alterou");
        // By its key too: nothing keeps NumRegisto unique, and a twin under this number is
        // another centre's month.
        Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE movcentrocustosorc SET orcamento = ?, "
                                                          "alertpercentmensal = ?, alertpercentanual = ?, "
                                                          "observacoes = ? WHERE numregisto = ? AND centrocusto = ? "
                                                          "AND ano = ? AND mes = ?"),
                                           {r.Orcamento.textoPonto(), r.AlertPercentMensal.textoPonto(),
                                            r.AlertPercentAnual.textoPonto(), naoNulo(r.Observacoes), existente,
                                            centro, ano, mes}));
    } else {
        accao = QStringLiteral("Adicionou");
        Consulta::executa(db, FragmentoSql(QStringLiteral("INSERT INTO movcentrocustosorc (centrocusto, ano, mes, "
                                                          "orcamento, executado, alertpercentmensal, alertpercentanual, "
                                                          "observacoes) VALUES (?, ?, ?, ?, 0, ?, ?, ?)"),
                                           {centro, ano, mes, r.Orcamento.textoPonto(),
                                            r.AlertPercentMensal.textoPonto(), r.AlertPercentAnual.textoPonto(),
                                            naoNulo(r.Observacoes)}));
    }
    // The notices judge a centre's year as one only while its months agree.
    Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE movcentrocustosorc SET alertpercentanual = ? "
                                                      "WHERE centrocusto = ? AND ano = ?"),
                                       {r.AlertPercentAnual.textoPonto(), centro, ano}));
    const QString detalhe = ComparaValoresAlterados(Tabela, chave, conn);
    Grava_LogGeral(conn, opcao, accao, Descricao(r.CentroCusto, r.Ano, r.Mes), detalhe);
    t.confirmar();
    return accao;
}

} // namespace

QString Grava(const QSqlDatabase &db, const QString &opcao, const OrcamentoRegisto &r,
              const std::optional<OrcamentoRegisto> &mostrado)
{
    // A wait for a row of the centre's year: the save's own message, naming who keeps it.
    return comEsperaNomeada(db,
                            bloqueadores(FragmentoSql(QStringLiteral("SELECT xmax FROM movcentrocustosorc "
                                                                     "WHERE centrocusto = ? AND ano = ?"),
                                                      {semBrancosFinais(r.CentroCusto), semBrancosFinais(r.Ano)})),
                            QString(), [&] { return gravaNaTransaccao(db, opcao, r, mostrado); });
}

bool Elimina(const QSqlDatabase &db, const QString &opcao, qint64 numRegisto, const QString &centroCusto,
             const QString &ano, const QString &mes, const QString &descricao)
{
    // The row of that number and key: a twin under the same number is another centre's month.
    const FragmentoSql linha(
        QStringLiteral(" WHERE numregisto = ? AND centrocusto = ? AND ano = ? AND mes = ?"),
        {numRegisto, semBrancosFinais(centroCusto), semBrancosFinais(ano), semBrancosFinais(mes)});
    return comEsperaNomeada(
        db, bloqueadores(FragmentoSql(QStringLiteral("SELECT xmax FROM movcentrocustosorc")) + linha),
        QStringLiteral("A eliminação esperou demasiado e nada foi eliminado: o registo está bloqueado"), [&] {
            // The budget's lock first, as the save and the year copy take it: a table restore of
            // the trips' centre rows holds it before the activity log, then moves the budget rows.
            Transaccao t(db);
            t.descargaForaDaVez();
            tomaOrcamento(db, QStringLiteral("A eliminação esperou demasiado e nada foi eliminado: os orçamentos "
                                             "estão bloqueados"));
            QSqlQuery q =
                Consulta::executa(db, FragmentoSql(QStringLiteral("DELETE FROM movcentrocustosorc")) + linha);
            const bool eliminou = q.numRowsAffected() > 0;
            if (eliminou)
                Grava_LogGeral(Ligacao(db), opcao, QStringLiteral("Eliminou"), descricao);
            t.confirmar();
            return eliminou;
        });
}

int CopiaRegistos(const QSqlDatabase &db, const QString &ano, const QStringList &meses)
{
    const QStringList colunas = colunasCopiadas();
    // Each centre's latest row in or before the target year (perhaps a later month of that year;
    // a row without a month is never the latest) into every target month the centre lacks, in
    // one statement: centres without such a row take no part.
    const QString insere =
        QStringLiteral("INSERT INTO movcentrocustosorc (ano, mes, %1) SELECT ?, m.mes, %2 "
                       "FROM (SELECT DISTINCT ON (centrocusto) * FROM movcentrocustosorc WHERE ano <= ? "
                       "ORDER BY centrocusto, ano DESC, mes DESC NULLS LAST) s "
                       "CROSS JOIN unnest(?::text[]) AS m(mes) "
                       "WHERE NOT EXISTS (SELECT 1 FROM movcentrocustosorc x WHERE x.centrocusto = s.centrocusto "
                       "AND x.ano = ? AND x.mes = m.mes) ORDER BY s.centrocusto, m.mes")
            .arg(colunas.join(QStringLiteral(", ")), QStringLiteral("s.") + colunas.join(QStringLiteral(", s.")));
    const QString arrayMeses = u'{' + meses.join(u',') + u'}';

    const QString inicio = QStringLiteral("A cópia esperou demasiado e nada foi copiado: os orçamentos estão bloqueados");
    return comEsperaNomeada(db, Bloqueios::tabelaBloqueada(Tabela, false), inicio, [&] {
        Transaccao t(db);
        t.descargaForaDaVez();
        tomaOrcamento(db, inicio);
        QSqlQuery q = Consulta::executa(db, FragmentoSql(insere, {ano, ano, arrayMeses, ano}));
        const int feitas = qMax(0, q.numRowsAffected());
        t.confirmar();
        return feitas;
    });
}

QString Descricao(const QString &centroCusto, const QString &ano, const QString &mes)
{
    return QStringLiteral("C.C.:") + centroCusto + QStringLiteral(" Ano:") + ano + QStringLiteral(" Mês:") + mes;
}

} // namespace Orcamentos
