/*
 * Draws the card journal from a Leitura that makes its lines as linha asks for them. ler runs the
 * statement and knows the number of cards before any line is made. linha and totais both use
 * m_leitura without testing it, so a successful ler has to come first.
 */
#include "reports/diario_cartoes.h"

#include "report/cprinter.h"
#include "reports/quantias_listagem.h"
#include "reports/valores_listagem.h"
#include "services/mervo.h"
#include "util/ediv.h"

// Each phrase brings its own leading space, so it is joined straight to its label. The two lines
// have fixed heights, 20 and 23, above the journal's box at 25: the delivery line does not move up
// when there is no loading phrase.
void linhasDatasCartoes(cPrinter &p, const FrasesCartoes &frases)
{
    p.PFont({}, 7.0, false);
    if (!frases.carregamento.trimmed().isEmpty())
        p.l(QStringLiteral("Data de Carregamento") + frases.carregamento, 20, 9);
    if (!frases.entrega.trimmed().isEmpty())
        p.l(QStringLiteral("Data de Entrega") + frases.entrega, 23, 9);
}

DiarioCartoesListagem::DiarioCartoesListagem(QSqlDatabase db, DiarioCartoes::Filtros filtros, FrasesCartoes frases)
    : m_db(std::move(db)), m_filtros(std::move(filtros)), m_frases(std::move(frases))
{
}

qsizetype DiarioCartoesListagem::ler()
{
    // The earlier answer is let go before the new statement is run. If that throws, m_leitura
    // stays empty and no old rows can be taken for new ones.
    m_leitura.reset();
    m_leitura.emplace(m_db, DiarioCartoes::consulta(m_filtros));
    return qsizetype(m_leitura->total());
}

void DiarioCartoesListagem::titulos(cPrinter &p, double y) const
{
    p.l(QStringLiteral("Dt Carreg."), y, 10);
    p.l(QStringLiteral("Dt. Entrega"), y, 26);
    p.l(QStringLiteral("Nº Cartão"), y, 44);
    p.l(QStringLiteral("Motivo"), y, 70);
    p.l(QStringLiteral("Entregue a"), y, 110);
    p.l(QStringLiteral("Fact."), y, 144);
    p.l(QStringLiteral("Pag."), y, 152);
    p.l(QStringLiteral("Concl."), y, 160);
    p.r(QStringLiteral("Valor"), y, 190);
}

void DiarioCartoesListagem::linha(cPrinter &p, qsizetype i, double &y)
{
    const DiarioCartoes::Linha &c = m_leitura->linha(size_t(i));
    EDiv &ediv = EDiv::partilhado();
    if (c.dataCarregamento)
        p.l(ediv.GData(*c.dataCarregamento), y, 10);
    if (c.dataEntrega)
        p.l(ediv.GData(*c.dataEntrega), y, 26);
    // The last argument limits the width to the gap before the next column: 44 + 26 = 70, 70 + 40
    // = 110 and 110 + 34 = 144.
    p.l(c.cartao, y, 44, 26);
    p.l(ValoresListagem::numaLinha(c.motivo), y, 70, 40);
    p.l(c.entregarA, y, 110, 34);
    // A Null flag prints nothing; a stored 0 still goes through SimNao_Ret_str.
    const auto marca = [&](const std::optional<qint16> &v, double x) {
        if (v)
            p.l(Mervo::SimNao_Ret_str(*v), y, x);
    };
    marca(c.facturado, 144);
    marca(c.pagamento, 152);
    marca(c.concluido, 160);
    if (c.valor)
        p.r(textoQuantia(*c.valor), y, 190);
}

void DiarioCartoesListagem::totais(cPrinter &p, double &y)
{
    // Every line is drawn, so made, by now.
    ValoresListagem::linhaTotal(p, y, DiarioCartoes::total(m_leitura->linhas()));
}
