/*
 * Lays out the trip listing, one row per trip. ler loads the trips without their routes; linha has
 * the routes filled in as rows are drawn, and lerMais fetches those still outstanding.
 */
#include "reports/relacao_viagens.h"

#include "report/cprinter.h"
#include "util/ediv.h"

#include <algorithm>

RelacaoViagensListagem::RelacaoViagensListagem(QSqlDatabase db, RelacaoViagens::Filtros filtros, QString fraseDatas)
    : m_db(std::move(db)), m_filtros(std::move(filtros)), m_frase(std::move(fraseDatas))
{
}

qsizetype RelacaoViagensListagem::ler()
{
    // The earlier reading goes first, so if the new one throws none is left and lerMais does
    // nothing.
    m_leitura.reset();
    m_leitura.emplace(m_db, m_filtros);
    return qsizetype(m_leitura->linhas().size());
}

qsizetype RelacaoViagensListagem::lerMais(qsizetype lidas, const std::function<bool()> &)
{
    if (m_leitura)
        m_leitura->rotasAte(m_leitura->linhas().size());
    // Only routes were filled in, so the row count is unchanged.
    return lidas;
}

void RelacaoViagensListagem::titulos(cPrinter &p, double y) const
{
    p.l(QStringLiteral("Data"), y, 10);
    p.l(QStringLiteral("Passageiro"), y, 28);
    p.l(QStringLiteral("Itinerários"), y, 80);
    p.l(QStringLiteral("Motivo"), y, 140);
}

void RelacaoViagensListagem::linha(cPrinter &p, qsizetype i, double &y)
{
    // The routes come as the rows are drawn: the first page's on their own.
    m_leitura->rotasAte(std::max(std::size_t(i) + 1, RelacaoViagens::PrimeirasRotas));
    const RelacaoViagens::Linha &v = m_leitura->linhas()[size_t(i)];
    // A trip without a date leaves this cell blank.
    if (v.data)
        p.l(EDiv::partilhado().GData(*v.data), y, 10);
    p.l(v.passageiro, y, 28, 52);
    p.l(v.rota, y, 80, 60);
    p.l(v.motivo, y, 140, 50);
}
