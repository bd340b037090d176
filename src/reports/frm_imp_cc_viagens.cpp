/*
 * Filters trips by code, date and cost centre, and lets the user pick which cost categories the
 * listing shows. The category boxes, the screen's pointers and the flags in the filters share one
 * index, so their order must stay the same throughout. When printing, listagem() takes the filters
 * once, refuses an empty choice of categories with a message, and otherwise hands them on with the
 * date phrase.
 */
#include "reports/frm_imp_cc_viagens.h"

#include "controls/edatas.h"
#include "lists/pesquisa_codigos.h"
#include "reports/custos_viagens_centro.h"
#include "reports/lista_centros_custo.h"
#include "util/prompter.h"
#include "util/sessao.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSqlDatabase>

namespace {
// The boxes in the categories' order.
constexpr std::array<std::pair<const char *, const char *>, CustosViagensCentro::NumCategorias> Caixas{{
    {"chkCusto_Aviao", "Custo com Avião"},
    {"chkCusto_Hotel", "Custos c/ Alojamento"},
    {"chkCusto_Viatura", "Custo com Viaturas"},
    {"chkCusto_Alimentacao", "Custos c/ Alimentação"},
    {"chkCusto_Transportes", "Custo com Transportes"},
    {"chkCusto_Seguros", "Custo com Seguros"},
    {"chkCusto_Outros", "Outros Custos"},
}};
} // namespace

frmImpCC_Viagens::frmImpCC_Viagens(QWidget *parent)
    : EcraListagem(QStringLiteral("frmImpCC_Viagens"), QStringLiteral("Relação de Custos de Viagens por Centro de Custo"),
                   parent)
{
    const QString todos = QStringLiteral("Todos");
    codigo(QStringLiteral("Passageiro"), QStringLiteral("Passageiro"), 120, todos,
           pesquisa(&PesquisaCodigos::Passageiro));
    codigo(QStringLiteral("MotivoViagem"), QStringLiteral("Motivo da Viagem"), 480, todos,
           pesquisa(&PesquisaCodigos::MotivoViagem));
    codigo(QStringLiteral("EstadoBilhete"), QStringLiteral("Estado do Bilhete"), 840, todos,
           pesquisa(&PesquisaCodigos::EstadosBilhete));
    // These two pointers belong to this class and are separate from the private pair of the same
    // name in EcraListagem; they have no value until this line runs.
    std::tie(m_dataInicial, m_dataFinal) = datas(QStringLiteral("Data Inicial/Final - Viagem"), 1200);
    rotulo(QStringLiteral("Custos a Considerar"), 120, 1680);
    for (size_t k = 0; k < Caixas.size(); ++k) {
        // Boxes stand 240 twips apart: the first at y 1680 and the seventh at 1680 + 240 * 6 =
        // 3120, which leaves room above the cost-centre list at 3480.
        m_categorias[k] = marca(QString::fromUtf8(Caixas[k].first), QString::fromUtf8(Caixas[k].second), 2040,
                                1680 + 240 * int(k), 6735);
        // All boxes start ticked, so an untouched screen prints every category.
        m_categorias[k]->setChecked(true);
    }
    listaCentros(QStringLiteral("Centros de Custo"), 120, 3480, 2040, 3480, 6735, 2655);
    fechaDisposicao(6240, 6360, 8925, 7065);
}

CustosViagensCentro::Filtros frmImpCC_Viagens::filtros() const
{
    CustosViagensCentro::Filtros f;
    f.passageiro = caixaCodigo(QStringLiteral("Passageiro"))->text();
    f.motivo = caixaCodigo(QStringLiteral("MotivoViagem"))->text();
    f.estadoBilhete = caixaCodigo(QStringLiteral("EstadoBilhete"))->text();
    // A blank date control is skipped, so that end of the period keeps the default value of the
    // filter structure.
    if (!m_dataInicial->Conteudo().trimmed().isEmpty())
        f.dataInicial = m_dataInicial->ConteudoAMD();
    if (!m_dataFinal->Conteudo().trimmed().isEmpty())
        f.dataFinal = m_dataFinal->ConteudoAMD();
    // Copies tick k to category k; reordering Caixas without the categories would print the wrong
    // costs.
    for (size_t k = 0; k < m_categorias.size(); ++k)
        f.categorias[k] = m_categorias[k]->isChecked();
    f.centros = lvwCCusto()->condicao(CustosViagensCentro::ColunaCentros);
    return f;
}

std::unique_ptr<Listagem> frmImpCC_Viagens::listagem()
{
    CustosViagensCentro::Filtros f = filtros();
    // With no category ticked there would be nothing to print, so the user is told and the null
    // result ends the print.
    if (CustosViagensCentro::escolhidas(f).empty()) {
        Prompter::actual().alertInfo(caption(), QStringLiteral("Não definiu qualquer custo para imprimir!"), 0,
                                     QStringLiteral("&Ok"));
        return nullptr;
    }
    return std::make_unique<CustosViagensCentroListagem>(QSqlDatabase::database(LigacaoGeral, false), std::move(f),
                                                         fraseDatas());
}
