/*
 * Hands the screen registry a factory and one shared load step for each master-table screen, under
 * the form name in its description. Seven are the plain class told apart by description alone; the
 * other three are built as their own classes.
 */
#include "tables/ecras_tables.h"

#include "app/registo_ecras.h"
#include "tables/frm_tab_mestre.h"
#include "tables/frm_tab_passageiros.h"
#include "tables/frm_tab_seguradoras.h"
#include "tables/frm_tab_utilizadores.h"

#include <functional>

namespace {

void carrega(QWidget *w)
{
    if (auto *f = qobject_cast<frmTabMestre *>(w))
        f->Carrega();
}

void regista(RegistoEcras &registo, const DescricaoMestre &d, std::function<std::unique_ptr<QWidget>()> fabrica)
{
    registo.registarFabrica(d.form, std::move(fabrica), carrega);
}

void registaSimples(RegistoEcras &registo, const DescricaoMestre &d)
{
    // The lambda holds only a reference, and so does the screen it builds: the description must
    // outlive both.
    regista(registo, d, [&d] { return std::make_unique<frmTabMestre>(d); });
}

} // namespace

void RegistaEcrasTables(RegistoEcras &registo)
{
    using namespace DescricoesMestres;
    for (const DescricaoMestre *d : {&agencias(), &viaturas(), &hoteis(), &motivosViagem(), &centroCustos(),
                                     &estadosBilhete(), &itinerarios()})
        registaSimples(registo, *d);
    regista(registo, seguradoras(), [] { return std::make_unique<frmTabSeguradoras>(); });
    regista(registo, passageiros(), [] { return std::make_unique<frmTabPassageiros>(); });
    regista(registo, utilizadores(), [] { return std::make_unique<frmTabUtilizadores>(); });
}
