#include "util/seletor_ficheiro.h"

#include <QFileDialog>

namespace {

class SeletorFicheiroDialogo final : public SeletorFicheiro {
public:
    QString escolherFicheiro(QWidget *dono, const QString &titulo, const QString &inicial,
                             const QString &filtro) override
    {
        return QFileDialog::getOpenFileName(dono, titulo, inicial, filtro);
    }
};

SeletorFicheiroDialogo g_dialogo;
SeletorFicheiro *g_actual = &g_dialogo;

} // namespace

SeletorFicheiro &SeletorFicheiro::actual() { return *g_actual; }

SeletorFicheiro *SeletorFicheiro::instalar(SeletorFicheiro *s)
{
    SeletorFicheiro *antigo = g_actual;
    g_actual = s ? s : &g_dialogo;
    return antigo;
}
