/*
 * Registers two screens, each with a factory and a load step; the load receives a plain QWidget,
 * so it casts back to its own class before calling Carrega.
 */
#include "shell/ecras_shell.h"

#include "app/registo_ecras.h"
#include "shell/frm_avisos.h"
#include "shell/frm_param_geral.h"

void RegistaEcrasShell(RegistoEcras &registo)
{
    registo.registarFabrica(
        u"frmAvisos", [] { return std::make_unique<frmAvisos>(); },
        [](QWidget *w) {
            if (auto *f = qobject_cast<frmAvisos *>(w))
                f->Carrega();
        });
    registo.registarFabrica(
        u"frmParamGeral", [] { return std::make_unique<frmParamGeral>(); },
        [](QWidget *w) {
            if (auto *f = qobject_cast<frmParamGeral *>(w))
                f->Carrega();
        });
}
