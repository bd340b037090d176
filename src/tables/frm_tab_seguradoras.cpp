/*
 * Blocks the save of an insurer whose evalFactor_Valor is below a default Moeda, with an alert and
 * the focus back on that box; an equal amount passes.
 */
#include "tables/frm_tab_seguradoras.h"

#include "controls/valor.h"
#include "util/prompter.h"

#include <QLineEdit>

frmTabSeguradoras::frmTabSeguradoras(QWidget *parent) : frmTabMestre(DescricoesMestres::seguradoras(), parent) {}

bool frmTabSeguradoras::validaGravar()
{
    auto *valor = static_cast<Valor *>(campo(QStringLiteral("evalFactor_Valor")));
    if (valor->valor() >= Moeda())
        return true;
    Prompter::actual().alertInfo(QString(), QStringLiteral("Valor Inválido!"), 0);
    if (valor->isEnabled())
        valor->setFocus();
    return false;
}
