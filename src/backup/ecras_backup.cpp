/*
 * Registers two screens by name, each with one lambda that builds it and another that runs its
 * Carrega().
 */
#include "backup/ecras_backup.h"

#include "app/registo_ecras.h"
#include "backup/frm_log_geral.h"
#include "backup/frm_segurancas.h"

void RegistaEcrasBackup(RegistoEcras &registo)
{
    registo.registarFabrica(
        u"frmSegurancas", [] { return std::make_unique<frmSegurancas>(); },
        [](QWidget *w) {
            // The cast gives null for a widget of another class, which is then left unloaded.
            if (auto *f = qobject_cast<frmSegurancas *>(w))
                f->Carrega();
        });
    registo.registarFabrica(
        u"frmLogGeral", [] { return std::make_unique<frmLogGeral>(); },
        [](QWidget *w) {
            if (auto *f = qobject_cast<frmLogGeral *>(w))
                f->Carrega();
        });
}
