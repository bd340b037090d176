/*
 * Reads travel costs shared out among cost centres, and the budgets to set against them. consulta
 * builds the statement from the filters, Leitura runs it and turns rows into Linha only as they
 * are asked for, and ler collects them all. Somas adds rows up: an empty value there marks a sum
 * that could not be held, while in a Linha it marks a cost without a value.
 */
#include "reports/custos_orcamento_centro_dados.h"

#include "reports/condicoes_listagem.h"
#include "reports/quantias_listagem.h"
#include "reports/resultado_listagem_dados.h"
#include "reports/valores_listagem.h"
#include "util/consulta.h"

#include <QSqlQuery>

namespace CustosOrcamentoCentro {

// Costs of 100 and 50 with the rest empty give 150. A row with no cost at all gives nothing rather
// than 0, so its total cell stays blank.
std::optional<QuantiaLarga> custoTotal(const Linha &l)
{
    bool algum = false;
    std::optional<QuantiaLarga> t = QuantiaLarga();
    for (const auto &c : l.custos)
        if (c) {
            algum = true;
            acumula(t, *c);
        }
    return algum ? t : std::nullopt;
}

void Somas::soma(const Linha &l)
{
    for (size_t k = 0; k < custos.size(); ++k)
        if (l.custos[k])
            acumula(custos[k], *l.custos[k]);
}

std::optional<QuantiaLarga> Somas::total() const
{
    std::optional<QuantiaLarga> t = QuantiaLarga();
    // One category without a sum empties the total for good, as a partial total would pass for the
    // whole.
    for (const auto &c : custos)
        t = c ? (t ? t->mais(*c) : t) : std::nullopt;
    return t;
}

// The result can be negative: a budget of 1000 against costs of 1200 leaves -200.
std::optional<QuantiaLarga> Somas::plafond() const
{
    const auto t = total();
    return orcamento && t ? orcamento->menos(*t) : std::nullopt;
}

bool Somas::completas() const
{
    // plafond needs the total, and the total needs every category, so this one call covers them
    // all.
    return orcamento && plafond();
}

QString dataInicial(const AnoMeses::Periodo &p)
{
    return p.ano + u'-' + p.mesInicial + QStringLiteral("-01");
}

QString dataFinal(const AnoMeses::Periodo &p)
{
    return p.ano + u'-' + p.mesFinal + QStringLiteral("-31");
}

// Each trip cost is split by the centre's weight and rounded before summing: 200 at Peso 25 counts
// as 50.00. One passenger's trips with the same date and length merge into one row per centre.
// Column order matters, since Leitura reads by position.
FragmentoSql consulta(const Filtros &f)
{
    FragmentoSql sql(
        "Select min(MovViagens_CCustos.CentroCusto::text) AS CentroCusto"
        ",min(TabCentroCustos.Designacao::text) AS MCCDesignacao"
        ",min(TabPassageiros.Designacao::text) AS MPassageiroDesignacao ,MovViagens.Data ,MovViagens.DiasViagem"
        ",Sum(round(MovViagens.Custo_Aviao*(MovViagens_CCustos.Peso/100),2)) AS MAviao"
        ",Sum(round(MovViagens.Custo_Hotel*(MovViagens_CCustos.Peso/100),2)) AS MHotel"
        ",Sum(round(MovViagens.Custo_Viatura*(MovViagens_CCustos.Peso/100),2)) AS MViatu"
        ",Sum(round(MovViagens.Custo_Alimentacao*(MovViagens_CCustos.Peso/100),2)) AS MAlime"
        ",Sum(round(MovViagens.Custo_Transportes*(MovViagens_CCustos.Peso/100),2)) AS MTrans"
        ",Sum(round(MovViagens.Custo_Seguros*(MovViagens_CCustos.Peso/100),2)) AS MSegur"
        ",Sum(round(MovViagens.Custo_Outros*(MovViagens_CCustos.Peso/100),2)) AS MOutro"
        " from MovViagens_CCustos "
        " Inner join MovViagens on MovViagens.IDProcesso=MovViagens_CCustos.IDProcesso "
        " Inner join TabCentroCustos on TabCentroCustos.CentroCusto=MovViagens_CCustos.CentroCusto "
        " Inner join TabPassageiros on TabPassageiros.Passageiro=MovViagens.Passageiro "
        " Where MovViagens_CCustos.NumRegisto>0 ");
    sql += FragmentoSql(" and MovViagens.Data>=? and MovViagens.Data<=?", {dataInicial(f.periodo), dataFinal(f.periodo)});
    CondicoesListagem::codigo(sql, QStringLiteral("MovViagens.Passageiro"), f.passageiro);
    CondicoesListagem::codigo(sql, QStringLiteral("MovViagens.MotivoViagem"), f.motivo);
    CondicoesListagem::codigo(sql, QStringLiteral("MovViagens.EstadoBilhete"), f.estadoBilhete);
    // Appended as it stands, so when not empty it must bring its own leading " and".
    sql += f.centros;
    // Grouped by the centre's row (its code is unique among the centres) and the passenger's
    // lowered name: the groups of their case-free values, without lowering them again at every
    // comparison; the codes and names spelt as the rows spell them.
    sql += FragmentoSql(
        " Group by TabCentroCustos.NumRegisto ,lower(TabPassageiros.Designacao::text)"
        " ,MovViagens.Data ,MovViagens.DiasViagem"
        " Order by lower(min(MovViagens_CCustos.CentroCusto::text)),lower(min(TabCentroCustos.Designacao::text))"
        " ,lower(TabPassageiros.Designacao::text) ,MovViagens.Data ,MovViagens.DiasViagem");
    return sql;
}

Leitura::Leitura(const QSqlDatabase &db, const Filtros &f)
    : m_q(ResultadoListagem::executa(db, consulta(f))), m_total(ResultadoListagem::linhas(m_q))
{
    // Room for all rows up front keeps references handed out by linha valid while later rows are
    // read.
    m_linhas.reserve(m_total);
}

// Rows are read forward up to i and kept, so earlier ones can be asked for again; an i past the
// last row fails in at().
const Linha &Leitura::linha(std::size_t i)
{
    QSqlQuery &q = m_q;
    while (m_linhas.size() <= i && Consulta::proxima(q)) {
        Linha l;
        l.centro = ValoresListagem::textoOuVazio(q.value(0));
        l.designacao = ValoresListagem::textoOuVazio(q.value(1));
        l.passageiro = ValoresListagem::textoOuVazio(q.value(2));
        if (!q.value(3).isNull())
            l.data = q.value(3).toString();
        if (!q.value(4).isNull())
            l.dias = q.value(4).toInt();
        // Costs follow the five leading columns: k 0 reads column 5 and k 6 reads column 11.
        for (size_t k = 0; k < l.custos.size(); ++k)
            l.custos[k] = quantiaLargaLida(q.value(int(k) + 5));
        m_linhas.push_back(std::move(l));
    }
    return m_linhas.at(i);
}

std::vector<Linha> ler(const QSqlDatabase &db, const Filtros &f)
{
    Leitura leitura(db, f);
    std::vector<Linha> r;
    r.reserve(leitura.total());
    for (std::size_t i = 0; i < leitura.total(); ++i)
        r.push_back(leitura.linha(i));
    return r;
}

// Both end months count, so "01" and "03" add up three months; without budget rows COALESCE makes
// the sum 0.
FragmentoSql consultaOrcamento(const QString &centro, const AnoMeses::Periodo &p)
{
    return FragmentoSql("SELECT COALESCE(SUM(Orcamento), 0) AS MValor FROM MovCentroCustosORC"
                        " WHERE CentroCusto=? AND Ano=? AND Mes>=? AND Mes<=?",
                        {centro, p.ano, p.mesInicial, p.mesFinal});
}

QuantiaLarga orcamento(const QSqlDatabase &db, const QString &centro, const AnoMeses::Periodo &p)
{
    return quantiaLargaLida(Consulta::primeiroValor(db, consultaOrcamento(centro, p))).value_or(QuantiaLarga());
}

} // namespace CustosOrcamentoCentro
