#pragma once
// `frmTabSeguradoras`, "Tabela de Seguradoras": the family's screen with the two factors from
// which a trip's insurance is estimated; a negative amount per period is refused.

#include "tables/frm_tab_mestre.h"

class frmTabSeguradoras final : public frmTabMestre {
    Q_OBJECT
public:
    explicit frmTabSeguradoras(QWidget *parent = nullptr);

protected:
    bool validaGravar() override;
};
