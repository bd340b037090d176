/*
 * Lays out three code filters, the year and months row and the cost-centre list, then turns them
 * into the filters of the travel cost listing. The year and months come from EcraListagemAnoMeses,
 * which also decides whether a print may go ahead. At print time listagem() checks the year first
 * and only then reads the fields through filtros().
 */
#include "reports/frm_imp_cc_custos_deslocacoes.h"

#include "lists/pesquisa_codigos.h"
#include "reports/custos_orcamento_centro.h"
#include "reports/lista_centros_custo.h"
#include "util/sessao.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>

frmImpCC_CustosDeslocacoes::frmImpCC_CustosDeslocacoes(QWidget *parent)
    : EcraListagemAnoMeses(QStringLiteral("frmImpCC_CustosDeslocacoes"),
                           QStringLiteral("Custos com Deslocações por Centro de Custo"), parent)
{
    const QString todos = QStringLiteral("Todos");
    codigo(QStringLiteral("Passageiro"), QStringLiteral("Passageiro"), 120, todos,
           pesquisa(&PesquisaCodigos::Passageiro));
    codigo(QStringLiteral("MotivoViagem"), QStringLiteral("Motivo da Viagem"), 480, todos,
           pesquisa(&PesquisaCodigos::MotivoViagem));
    codigo(QStringLiteral("EstadoBilhete"), QStringLiteral("Estado do Bilhete"), 840, todos,
           pesquisa(&PesquisaCodigos::EstadosBilhete));
    anoMeses(1200);
    listaCentros(QStringLiteral("Centros de Custo"), 120, 1680, 2040, 1680, 6735, 4455);
    fechaDisposicao(6240, 6360, 8925, 7065);
    // Here the "..." buttons follow "&Fechar" from the bottom field up.
    auto *fechar = findChild<QPushButton *>(QStringLiteral("cmdFechar"));
    // The buttons are found by object name, which codigo() forms as cmd plus the field name, so
    // renaming a field above means renaming it here too.
    auto *estado = findChild<QPushButton *>(QStringLiteral("cmdEstadoBilhete"));
    auto *motivo = findChild<QPushButton *>(QStringLiteral("cmdMotivoViagem"));
    auto *passageiro = findChild<QPushButton *>(QStringLiteral("cmdPassageiro"));
    // Each call places its second widget right after its first, so the chain must run in this
    // order, and after fechaDisposicao(), which sets the default tab order.
    setTabOrder(fechar, estado);
    setTabOrder(estado, motivo);
    setTabOrder(motivo, passageiro);
}

CustosOrcamentoCentro::Filtros frmImpCC_CustosDeslocacoes::filtros() const
{
    CustosOrcamentoCentro::Filtros f;
    f.passageiro = caixaCodigo(QStringLiteral("Passageiro"))->text();
    f.motivo = caixaCodigo(QStringLiteral("MotivoViagem"))->text();
    f.estadoBilhete = caixaCodigo(QStringLiteral("EstadoBilhete"))->text();
    f.periodo = periodo();
    f.centros = lvwCCusto()->condicao(CustosOrcamentoCentro::ColunaCentros);
    return f;
}

std::unique_ptr<Listagem> frmImpCC_CustosDeslocacoes::listagem()
{
    // Without a chosen year no listing is built, and the null result ends the print.
    if (!anoEscolhido())
        return nullptr;
    return std::make_unique<CustosOrcamentoCentroListagem>(QSqlDatabase::database(LigacaoGeral, false), filtros());
}
