/*
 * Adds a row of year and month lists to the common listing screen, fills it, and hands the choice
 * back as three list keys. anoMeses must run before the other methods, which use the three
 * pointers unchecked, and before fechaDisposicao, which sets the tab order.
 */
#include "reports/ecra_ano_meses.h"

#include "controls/selopta.h"
#include "reports/ano_meses_dados.h"
#include "reports/lista_centros_custo.h"
#include "services/pesquisa_tabelas.h"
#include "util/ediv.h"
#include "util/relogio.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QLabel>
#include <QSqlDatabase>

void EcraListagemAnoMeses::anoMeses(int y)
{
    rotulo(QStringLiteral("Ano / Mês Inicial/Final"), 120, y + 30)->setToolTip(QStringLiteral("Ano / Mês Inicial/Final (Viagem)"));
    // The blank legend stops opcoes from drawing a caption per list, as one caption serves all
    // three. Each list ends 105 twips before the next: 2040 + 1575 = 3615, then 3720.
    m_ano = opcoes(QStringLiteral("eselAno"), QString(), y, QString(), QString(), 2040, 1575);
    m_mesInicial = opcoes(QStringLiteral("eselMesInicial"), QString(), y, QString(), QString(), 3720, 1575);
    m_mesFinal = opcoes(QStringLiteral("eselMesFinal"), QString(), y, QString(), QString(), 5400, 1575);
}

void EcraListagemAnoMeses::carregaCampos()
{
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral, false);
    lvwCCusto()->CarregaCC(db, caption());
    m_mesInicial->setLista(AnoMeses::ListaMeses);
    m_mesFinal->setLista(AnoMeses::ListaMeses);
    QString anos;
    try {
        // Each entry is "key:text;" with the year as both, so 2024 gives "2024:2024;". If the read
        // throws, the error is reported and loading goes on.
        for (const QString &a : AnoMeses::anos(db))
            anos += a + u':' + a + u';';
    } catch (const RuntimeError &e) {
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, caption(), QStringLiteral("CarregaCC"));
    }
    m_ano->setLista(anos);
    const QDate hoje = Relogio::actual().hoje();
    m_ano->setChave(QString::number(hoje.year()));
    m_mesInicial->setChave(EDiv::Zerar(QString::number(hoje.month()), 2));
    // Copied from the first list, so the period opens as a single month.
    m_mesFinal->setChave(m_mesInicial->chave());
}

AnoMeses::Periodo EcraListagemAnoMeses::periodo() const
{
    return {m_ano->chave(), m_mesInicial->chave(), m_mesFinal->chave()};
}

bool EcraListagemAnoMeses::anoEscolhido() const
{
    if (!m_ano->chave().trimmed().isEmpty())
        return true;
    m_ano->setFocus();
    return false;
}
