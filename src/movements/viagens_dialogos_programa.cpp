#include "movements/viagens_dialogos.h"

#include "movements/frm_mov_viagens_centro_custos.h"
#include "movements/frm_mov_viagens_despesas.h"
#include "movements/frm_mov_viagens_linhas.h"
#include "movements/viagens_email_envio.h"
#include "util/prompter.h"
#include "util/runtime_error.h"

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
        // A failed read of the centres must not cross the screen's event loop: it is reported,
        // nothing is shown and the screen's list stays as it was.
        try {
            frmMovViagens_CentroCustos::Abrir(processo, centros);
        } catch (const RuntimeError &e) {
            Prompter::actual().alertError(QStringLiteral("Definição de Centro de Custos"), QStringLiteral("Abrir"), 0,
                                          e.info().number, e.info().description);
        }
    }
    void EnviarEmail(EmailViagem qual, frmMovViagens &ecra) override { Viagens::EnviaEmail(qual, ecra); }
};

} // namespace

std::unique_ptr<DialogosViagem> DialogosViagemPrograma()
{
    return std::make_unique<DialogosPrograma>();
}
