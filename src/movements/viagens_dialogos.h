#pragma once
// What the trip screen asks of the dialogs that edit a trip (a leg, the costs, the cost-centre
// split) and of the e-mail senders: one call each, so that the screen is tested with a double
// and the real dialogs slot in behind `DialogosViagemPrograma()`.

#include <QString>

#include <memory>

class GridView;
class frmMovViagens;

// The five e-mail buttons of the trip screen.
enum class EmailViagem {
    Agencia,
    Hotel,
    Passageiro,
    PassageiroCustos,
    Seguradora,
};

class DialogosViagem {
public:
    virtual ~DialogosViagem() = default;

    // The leg dialog: accao "N" appends a leg to `viagens`, "A" edits its selected row. Only
    // rows saved in the dialog reach the grid.
    virtual void AbrirLinhas(const QString &accao, GridView *viagens) = 0;
    // The cost dialog over the ten rows of `custos` (Viagens::CarregaCustos when saved) for a
    // trip of `dias` days with the insurer code `seguradora`; `modo` (the advance mode) is
    // written back when saved.
    virtual void AbrirDespesas(GridView *custos, qint16 dias, const QString &seguradora, QString &modo) = 0;
    // The split of trip `processo` (its number or "NOVO REGISTO") over the rows of `centros`.
    virtual void AbrirCentroCustos(const QString &processo, GridView *centros) = 0;
    // One e-mail button of the screen.
    virtual void EnviarEmail(EmailViagem qual, frmMovViagens &ecra) = 0;
};

// The program's dialogs (a fresh set for each screen).
std::unique_ptr<DialogosViagem> DialogosViagemPrograma();
