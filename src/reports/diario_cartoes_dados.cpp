/*
 * Builds the two card statements, the journal's and the one by cost centre, on the same column
 * list and conditions, so that one Leitura can read either. Leitura makes lines on demand and ler
 * makes them all at once. total and grupos work on lines already made; grupos also counts on the
 * rows of a centre lying side by side, as consultaPorCentro orders them.
 */
#include "reports/diario_cartoes_dados.h"

#include "reports/condicoes_listagem.h"
#include "reports/quantias_listagem.h"
#include "reports/resultado_listagem_dados.h"
#include "reports/valores_listagem.h"
#include "util/consulta.h"

#include <QSqlQuery>

namespace DiarioCartoes {

namespace {

// These are columns 0 to 9, read by position in Leitura::linha. Each statement adds column 10, the
// centre's designation, itself.
const char *const Colunas = "Select MovCartoes.DataCarregamento,MovCartoes.DataEntrega,MovCartoes.Cartao,"
                            "MovCartoes.Motivo,MovCartoes.EntregarA,MovCartoes.Facturado,MovCartoes.Pagamento,"
                            "MovCartoes.Concluido,MovCartoes.CartaoValor,MovCartoes.CentroCusto";

FragmentoSql condicoes(const Filtros &f)
{
    FragmentoSql sql(" Where MovCartoes.NumRegisto>0 ");
    // Stored codes have no trailing blanks; a leading one is part of what was typed.
    QString codigo = f.codigoEncomenda;
    // Only spaces at the end go: "AB 1  " becomes "AB 1", while " AB" stays as it is. A text of
    // nothing but spaces ends up empty.
    while (codigo.endsWith(u' '))
        codigo.chop(1);
    using namespace CondicoesListagem;
    // Written with its namespace because the local string of the same name hides the function.
    CondicoesListagem::codigo(sql, QStringLiteral("MovCartoes.CodigoEncomenda"), codigo);
    opcao(sql, QStringLiteral("MovCartoes.Facturado"), f.facturado);
    opcao(sql, QStringLiteral("MovCartoes.Concluido"), f.concluido);
    datas(sql, QStringLiteral("MovCartoes.DataCarregamento"), f.carregaInicial, f.carregaFinal);
    datas(sql, QStringLiteral("MovCartoes.DataEntrega"), f.entregaInicial, f.entregaFinal);
    return sql;
}

} // namespace

FragmentoSql consulta(const Filtros &f)
{
    FragmentoSql sql(Colunas);
    // The empty text fills column 10, so the journal's rows have the same shape as those by
    // centre.
    sql += ",'' from MovCartoes ";
    sql += condicoes(f);
    sql += QStringLiteral(" Order by MovCartoes.DataCarregamento,MovCartoes.DataEntrega,")
           + CondicoesListagem::ordemSemCaixa(QStringLiteral("MovCartoes.Cartao"));
    return sql;
}

FragmentoSql consultaPorCentro(const Filtros &f, const FragmentoSql &centros)
{
    FragmentoSql sql(Colunas);
    sql += ",TabCentroCustos.Designacao from MovCartoes "
           " Left Outer join TabCentroCustos on TabCentroCustos.CentroCusto=MovCartoes.CentroCusto ";
    sql += condicoes(f);
    sql += centros;
    // The centre's code leads the order because grupos opens a new group at every change of code.
    sql += QStringLiteral(" Order by ") + CondicoesListagem::ordemSemCaixa(QStringLiteral("MovCartoes.CentroCusto"))
           + QStringLiteral(",MovCartoes.DataEntrega,")
           + CondicoesListagem::ordemSemCaixa(QStringLiteral("MovCartoes.Cartao"));
    return sql;
}

// m_total is counted from m_q, so m_q must stay declared first.
Leitura::Leitura(const QSqlDatabase &db, const FragmentoSql &consulta)
    : m_q(ResultadoListagem::executa(db, consulta)), m_total(ResultadoListagem::linhas(m_q))
{
    // Room for every row up front keeps the references given out by linha valid while later lines
    // are added.
    m_linhas.reserve(m_total);
}

const Linha &Leitura::linha(std::size_t i)
{
    using namespace ValoresListagem;
    QSqlQuery &q = m_q;
    while (m_linhas.size() <= i && Consulta::proxima(q))
        m_linhas.push_back({texto(q.value(0)), texto(q.value(1)), textoOuVazio(q.value(2)),
                            textoOuVazio(q.value(3)), textoOuVazio(q.value(4)), inteiro(q.value(5)),
                            inteiro(q.value(6)), inteiro(q.value(7)), quantiaLargaLida(q.value(8)),
                            textoOuVazio(q.value(9)), textoOuVazio(q.value(10))});
    return m_linhas.at(i);
}

std::vector<Linha> ler(const QSqlDatabase &db, const FragmentoSql &consulta)
{
    Leitura leitura(db, consulta);
    // Asking for the last line makes all of them. Without the test, total() - 1 would wrap round
    // on an empty answer.
    if (leitura.total() > 0)
        leitura.linha(leitura.total() - 1);
    return leitura.linhas();
}

std::optional<QuantiaLarga> total(const std::vector<Linha> &linhas)
{
    std::optional<QuantiaLarga> t = QuantiaLarga();
    for (const Linha &l : linhas)
        if (l.valor)
            acumula(t, *l.valor);
    return t;
}

// One pass over the lines: codes A, A, B give the groups [0, 2) and [2, 3). The designation is
// that of the group's first line, and a group whose cards have no value has a subtotal of 0.
std::vector<Grupo> grupos(const std::vector<Linha> &linhas)
{
    std::vector<Grupo> r;
    for (qsizetype i = 0; i < qsizetype(linhas.size()); ++i) {
        const Linha &l = linhas[size_t(i)];
        if (r.empty() || r.back().centro != l.centroCusto)
            r.push_back({l.centroCusto, l.centroDesignacao, i, i, QuantiaLarga()});
        // Taken after the push, which may move the groups in memory.
        Grupo &g = r.back();
        g.fim = i + 1;
        if (l.valor)
            acumula(g.subtotal, *l.valor);
    }
    return r;
}

} // namespace DiarioCartoes
