#include "movements/viagens_dialogos.h"

#include "movements/frm_mov_viagens_centro_custos.h"
#include "movements/frm_mov_viagens_despesas.h"
#include "movements/frm_mov_viagens_linhas.h"

namespace {

class DialogosPrograma final : public DialogosViagem {
public:
    void AbrirLinhas(const QString &accao, GridView *viagens) override { frmMovViagens_Linhas::Abrir(accao, viagens); }
    void AbrirDespesas(GridView *custos, qint16 dias, const QString &seguradora, QString &modo) override
    {
        frmMovViagens_Despesas::Abrir(custos, dias, seguradora, modo);
    }
    void AbrirCentroCustos(const QString &processo, GridView *centros) override
    {
        frmMovViagens_CentroCustos::Abrir(processo, centros);
    }
    void EnviarEmail(EmailViagem, frmMovViagens &) override {}
};

} // namespace

std::unique_ptr<DialogosViagem> DialogosViagemPrograma()
{
    return std::make_unique<DialogosPrograma>();
}
