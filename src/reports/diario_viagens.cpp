/*
 * Draws the trips journal, in which a trip can take several rows: the first carries the trip's own
 * data and costs, the others only their date, hour and places. Rows arrive in parts, a first one
 * in ler and further ones in lerMais, all added to m_linhas. m_leitura holds a value only while
 * there may be more to read. totais sums what is in m_linhas, so the reading has to be finished
 * before it is called.
 */
#include "reports/diario_viagens.h"

#include "report/cprinter.h"
#include "reports/quantias_listagem.h"
#include "reports/valores_listagem.h"
#include "util/ediv.h"

namespace {

// Right edges of the eight amount columns.
constexpr std::array<double, DiarioViagens::NumCustos> XCustos{186, 198, 210, 222, 234, 246, 258, 270};

} // namespace

DiarioViagensListagem::DiarioViagensListagem(QSqlDatabase db, DiarioViagens::Filtros filtros, QString fraseDatas)
    : m_db(std::move(db)), m_filtros(std::move(filtros)), m_frase(std::move(fraseDatas))
{
}

namespace {
// After the first read, rows come in batches between pages.
constexpr std::size_t LeituraSeguinte = 5000;
} // namespace

// Starts afresh: rows of an earlier read are dropped before the new ones are added. The number
// returned covers only the first part and can grow with lerMais.
qsizetype DiarioViagensListagem::ler()
{
    m_linhas.clear();
    m_leitura.emplace(m_db, m_filtros);
    // The first page's rows come first, as many as the first part surely holds (a landscape page
    // holds 37 rows on A4, 55 on A3, and the preview opens when the second begins).
    if (!m_leitura->acrescenta(m_linhas, DiarioViagens::CortesViagens.front()))
        m_leitura.reset();
    return qsizetype(m_linhas.size());
}

// Returns the count of all rows held so far, not of those just added. Once m_leitura is empty, a
// further call reads nothing and returns the same count, which is how a caller can see that the
// rows have ended.
qsizetype DiarioViagensListagem::lerMais(qsizetype lidas, const std::function<bool()> &continua)
{
    if (m_leitura && !m_leitura->acrescenta(m_linhas, LeituraSeguinte, continua))
        m_leitura.reset();
    (void)lidas;
    return qsizetype(m_linhas.size());
}

void DiarioViagensListagem::titulos(cPrinter &p, double y) const
{
    p.l(QStringLiteral("NºProcesso"), y, 10);
    p.l(QStringLiteral("Passageiro"), y, 26);
    p.l(QStringLiteral("Data"), y, 62);
    p.l(QStringLiteral("Hora"), y, 78);
    p.l(QStringLiteral("Itinerário Origem / Destino"), y, 86);
    p.l(QStringLiteral("Motivo"), y, 126);
    p.l(QStringLiteral("Estado B."), y, 151);
    const QString custos[] = {QStringLiteral("Avião"),   QStringLiteral("Alojam."), QStringLiteral("Viatur."),
                              QStringLiteral("Alimen."), QStringLiteral("Transp."), QStringLiteral("Seguros"),
                              QStringLiteral("Outros"),  QStringLiteral("Total")};
    // The titles are matched to XCustos by position, so both lists need the same length and order,
    // with the total last.
    for (size_t k = 0; k < XCustos.size(); ++k)
        p.r(custos[k], y, XCustos[k]);
}

void DiarioViagensListagem::linha(cPrinter &p, qsizetype i, double &y)
{
    const DiarioViagens::Linha &v = m_linhas[size_t(i)];
    EDiv &ediv = EDiv::partilhado();
    // Trip data and costs are printed on the trip's first row only; repeating them would make the
    // page's columns seem to add up to more than the totals.
    if (v.novaViagem) {
        p.l(v.idProcesso, y, 10);
        p.l(v.passageiro, y, 26, 36);
        p.l(v.motivo, y, 126, 25);
        p.l(v.estadoBilhete, y, 151, 20);
        for (size_t k = 0; k < XCustos.size(); ++k)
            if (v.custos[k])
                p.r(textoQuantia(*v.custos[k]), y, XCustos[k]);
    }
    // The date is used without a further test, so mostraData may be set only on a row that has
    // one.
    if (v.mostraData)
        p.l(ediv.GData(*v.data), y, 62);
    p.l(ediv.GHora(v.hora, false, true), y, 78);
    p.l(DiarioViagens::lugares(v), y, 86, 40);
}

void DiarioViagensListagem::totais(cPrinter &p, double &y)
{
    const auto t = DiarioViagens::totais(m_linhas);
    p.PFont({}, 8.0, true);
    p.r(QStringLiteral("Totais"), y, 174);
    // A column whose sum is nothing is left blank while the others are still printed. One such
    // column is enough to bring the notice, which is given once however many are missing.
    bool completos = true;
    for (size_t k = 0; k < XCustos.size(); ++k) {
        if (t[k])
            p.r(textoQuantia(*t[k]), y, XCustos[k]);
        completos = completos && t[k];
    }
    if (!completos)
        ValoresListagem::dizSomaExcedida(p, y, 22);
    p.PFont({}, 8.0, false);
}
