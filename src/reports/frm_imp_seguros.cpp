/*
 * Filters trips by code, travel dates and insurance status, and builds the insurance listing from
 * them. The constructor adds the rows from the top down, closes the layout and then rearranges the
 * end of the tab order. At print time filtros() reads the fields as they stand, and fraseDatas()
 * supplies the wording of the period.
 */
#include "reports/frm_imp_seguros.h"

#include "controls/selopta.h"
#include "lists/pesquisa_codigos.h"
#include "reports/custos_seguros.h"
#include "util/sessao.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>

namespace {
// Entries are key, colon and label; 0 selects trips without insurance and 1 those with it, and
// filtros() passes the chosen key on.
const QString Seguros = QStringLiteral(":Todas as Situações;0:Apenas Sem Seguro;1:Apenas Com Seguro;");
} // namespace

frmImpSeguros::frmImpSeguros(QWidget *parent)
    : EcraListagem(QStringLiteral("frmImpSeguros"), QStringLiteral("Relação de Seguros"), parent)
{
    const QString todos = QStringLiteral("Todos");
    codigo(QStringLiteral("Passageiro"), QStringLiteral("Passageiro"), 120, todos,
           pesquisa(&PesquisaCodigos::Passageiro));
    codigo(QStringLiteral("MotivoViagem"), QStringLiteral("Motivo da Viagem"), 480, todos,
           pesquisa(&PesquisaCodigos::MotivoViagem));
    codigo(QStringLiteral("EstadoBilhete"), QStringLiteral("Estado do Bilhete"), 840, todos,
           pesquisa(&PesquisaCodigos::EstadosBilhete));
    codigo(QStringLiteral("Seguradora"), QStringLiteral("Seguradora"), 1200, QStringLiteral("Todas"),
           pesquisa(&PesquisaCodigos::Seguradoras));
    std::tie(m_dataInicial, m_dataFinal) = datas(QStringLiteral("Data Inicial/Final - Viagem"), 1680);
    m_seguros = opcoes(QStringLiteral("eselControloSeguros"), QStringLiteral("Controlo Seguros"), 2160, Seguros,
                       QString());
    // This must come before the tab order below, because it creates "&Fechar" and sets the default
    // order that the loop then changes.
    fechaDisposicao(3240, 3360, 8925, 4080);
    // The "..." buttons close the tab order from the last field up.
    QWidget *antes = findChild<QPushButton *>(QStringLiteral("cmdFechar"));
    for (const char *campo : {"cmdSeguradora", "cmdEstadoBilhete", "cmdMotivoViagem", "cmdPassageiro"}) {
        QWidget *b = findChild<QPushButton *>(QLatin1String(campo));
        // Each button is placed after the previous one, and antes then moves on to it:
        // cmdSeguradora follows cmdFechar, cmdEstadoBilhete follows cmdSeguradora, and
        // cmdPassageiro ends the chain.
        QWidget::setTabOrder(antes, b);
        antes = b;
    }
}

CustosSeguros::Filtros frmImpSeguros::filtros() const
{
    CustosSeguros::Filtros f;
    f.passageiro = caixaCodigo(QStringLiteral("Passageiro"))->text();
    f.motivo = caixaCodigo(QStringLiteral("MotivoViagem"))->text();
    f.estadoBilhete = caixaCodigo(QStringLiteral("EstadoBilhete"))->text();
    f.seguradora = caixaCodigo(QStringLiteral("Seguradora"))->text();
    // A control without a date gives an empty string, so either end of the period may be left
    // open.
    f.dataInicial = dataAMD(m_dataInicial);
    f.dataFinal = dataAMD(m_dataFinal);
    f.seguro = m_seguros->chave();
    return f;
}

std::unique_ptr<Listagem> frmImpSeguros::listagem()
{
    return std::make_unique<CustosSegurosListagem>(QSqlDatabase::database(LigacaoGeral, false), filtros(),
                                                   fraseDatas());
}
