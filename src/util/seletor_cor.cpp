/*
 * Asks for a colour through Qt's dialog or an installed replacement. The pointer starts at the
 * built-in dialog and instalar never leaves it null, so actual() can return a reference.
 */
#include "util/seletor_cor.h"

#include <QColorDialog>

namespace {

class SeletorCorDialogo final : public SeletorCor {
public:
    std::optional<QColor> escolherCor(QWidget *dono, const QColor &inicial) override
    {
        // Qt's dialog gives an invalid colour for a cancel.
        const QColor cor = QColorDialog::getColor(inicial, dono);
        if (!cor.isValid())
            return std::nullopt;
        return cor;
    }
};

SeletorCorDialogo g_dialogo;
SeletorCor *g_actual = &g_dialogo;

} // namespace

SeletorCor &SeletorCor::actual() { return *g_actual; }

SeletorCor *SeletorCor::instalar(SeletorCor *s)
{
    SeletorCor *antigo = g_actual;
    g_actual = s ? s : &g_dialogo;
    return antigo;
}
