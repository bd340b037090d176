/*
 * Gives the screen registry, for each report, a factory that builds the widget and a separate load
 * step that calls its Carrega. Screens with a class of their own go through one template, while
 * the table listings share frmImpTabela and are registered in a loop, each factory passing its own
 * description. Those factories hold the description by reference, so the objects behind
 * ListagensTabelas::todas() must outlive the registry's use of them.
 */
#include "reports/ecras_reports.h"

#include "app/registo_ecras.h"
#include "reports/frm_imp_cc_cartoes.h"
#include "reports/frm_imp_cc_custos_deslocacoes.h"
#include "reports/frm_imp_cc_viagens.h"
#include "reports/frm_imp_diario_cartoes.h"
#include "reports/frm_imp_diario_viagens.h"
#include "reports/frm_imp_orcamentos.h"
#include "reports/frm_imp_seguros.h"
#include "reports/frm_imp_tabela.h"
#include "reports/frm_imp_viagens.h"

namespace {

// Every report screen is built read-free and loads through the frame's Carrega.
template <typename Ecra>
void registaEcraListagem(RegistoEcras &registo, QStringView form)
{
    registo.registarFabrica(
        form, [] { return std::make_unique<Ecra>(); },
        [](QWidget *w) {
            // The load step receives a plain QWidget, so the cast recovers the screen; a widget
            // that is not an EcraListagem gives null and is left unloaded.
            if (auto *e = qobject_cast<EcraListagem *>(w))
                e->Carrega();
        });
}

} // namespace

// One line per screen.
void RegistaEcrasReports(RegistoEcras &registo)
{
    registaEcraListagem<frmImpViagens>(registo, u"frmImpViagens");
    registaEcraListagem<frmImpDiarioViagens>(registo, u"frmImpDiarioViagens");
    registaEcraListagem<frmImpSeguros>(registo, u"frmImpSeguros");
    registaEcraListagem<frmImpDiarioCartoes>(registo, u"frmImpDiarioCartoes");
    registaEcraListagem<frmImpCC_Cartoes>(registo, u"frmImpCC_Cartoes");
    // The ten master-table listings, one screen class told by each one's description.
    for (const ListagemTabelaDescricao &d : ListagensTabelas::todas())
        registo.registarFabrica(
            d.form, [&d] { return std::make_unique<frmImpTabela>(d); },
            [](QWidget *w) {
                if (auto *f = qobject_cast<frmImpTabela *>(w))
                    f->Carrega();
            });
    registaEcraListagem<frmImpCC_Viagens>(registo, u"frmImpCC_Viagens");
    registaEcraListagem<frmImpCC_CustosDeslocacoes>(registo, u"frmImpCC_CustosDeslocacoes");
    registaEcraListagem<frmImpOrcamentos>(registo, u"frmImpOrcamentos");
}
