/*
 * Reads the filtered trips' insurance costs in one go in ler, then draws them row by row and
 * closes with their sum. The index given to linha points into the rows ler kept, so ler has to run
 * first. The total is made from those same rows, not from what was drawn.
 */
#include "reports/custos_seguros.h"

#include "report/cprinter.h"
#include "reports/quantias_listagem.h"
#include "reports/valores_listagem.h"
#include "util/ediv.h"

CustosSegurosListagem::CustosSegurosListagem(QSqlDatabase db, CustosSeguros::Filtros filtros, QString fraseDatas)
    : m_db(std::move(db)), m_filtros(std::move(filtros)), m_frase(std::move(fraseDatas))
{
}

qsizetype CustosSegurosListagem::ler()
{
    m_linhas = CustosSeguros::ler(m_db, m_filtros);
    return qsizetype(m_linhas.size());
}

void CustosSegurosListagem::titulos(cPrinter &p, double y) const
{
    p.l(QStringLiteral("Data"), y, 10);
    p.l(QStringLiteral("Passageiro"), y, 26);
    p.r(QStringLiteral("Dias de Viagem"), y, 170);
    p.r(QStringLiteral("Custos Seguro"), y, 190);
}

void CustosSegurosListagem::linha(cPrinter &p, qsizetype i, double &y)
{
    const CustosSeguros::Linha &v = m_linhas[size_t(i)];
    // A Null date, day count or cost leaves its place blank, which tells it apart from a stored 0.
    if (v.data)
        p.l(EDiv::partilhado().GData(*v.data), y, 10);
    // Cut so that a long name never runs under the days.
    p.l(v.passageiro, y, 26, 130);
    if (v.dias)
        p.r(int(*v.dias), y, 170);
    if (v.custo)
        p.r(textoQuantia(*v.custo), y, 190);
}

void CustosSegurosListagem::totais(cPrinter &p, double &y)
{
    ValoresListagem::linhaTotal(p, y, CustosSeguros::total(m_linhas));
}
