#include "movements/viagens_dialogos.h"

namespace {

// Until the dialogs are wired here, each call leaves the grids as they are.
class DialogosPrograma final : public DialogosViagem {
public:
    void AbrirLinhas(const QString &, GridView *) override {}
    void AbrirDespesas(GridView *, qint16, const QString &, QString &) override {}
    void AbrirCentroCustos(const QString &, GridView *) override {}
    void EnviarEmail(EmailViagem, frmMovViagens &) override {}
};

} // namespace

std::unique_ptr<DialogosViagem> DialogosViagemPrograma()
{
    return std::make_unique<DialogosPrograma>();
}
