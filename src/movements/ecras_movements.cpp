/*
 * Registers four movements screens by name, each with a factory that builds the window and a
 * second function that loads it. The loader gets a plain QWidget, casts it back to the screen's
 * own class and calls Carrega; a widget of another class is left alone. Building and loading stay
 * separate steps, so a window can exist before it reads its data.
 */
#include "movements/ecras_movements.h"

#include "app/registo_ecras.h"
#include "movements/frm_mov_cartoes.h"
#include "movements/frm_mov_centro_custos_orc.h"
#include "movements/frm_mov_viagens.h"
#include "movements/frm_mov_viagens_importa_excel.h"

// One registration per screen.
void RegistaEcrasMovements(RegistoEcras &registo)
{
    registo.registarFabrica(
        u"frmMovViagens", [] { return std::make_unique<frmMovViagens>(); },
        [](QWidget *w) {
            if (auto *f = qobject_cast<frmMovViagens *>(w))
                f->Carrega();
        });
    registo.registarFabrica(
        u"frmMovViagens_ImportaExcel", [] { return std::make_unique<frmMovViagens_ImportaExcel>(); },
        [](QWidget *w) {
            if (auto *f = qobject_cast<frmMovViagens_ImportaExcel *>(w))
                f->Carrega();
        });
    registo.registarFabrica(
        u"frmMovCentroCustosOrc", [] { return std::make_unique<frmMovCentroCustosOrc>(); },
        [](QWidget *w) {
            if (auto *f = qobject_cast<frmMovCentroCustosOrc *>(w))
                f->Carrega();
        });
    registo.registarFabrica(
        u"frmMovCartoes", [] { return std::make_unique<frmMovCartoes>(); },
        [](QWidget *w) {
            if (auto *f = qobject_cast<frmMovCartoes *>(w))
                f->Carrega();
        });
}
