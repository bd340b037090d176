#pragma once
// `frmImpDiarioCartoes`, "Diário de Cartões": the card journal's filters on the report
// screen; their rows are shared with the cards per cost centre.

#include "reports/diario_cartoes.h"
#include "reports/ecra_listagem.h"

class QLineEdit;

// Order code, invoiced and completed lists, loading and delivery dates.
class EcraListagemCartoes : public EcraListagem {
    Q_OBJECT
public:
    DiarioCartoes::Filtros filtros() const;
    FrasesCartoes frases() const;

protected:
    EcraListagemCartoes(const QString &form, const QString &caption, QWidget *parent);

private:
    QLineEdit *m_encomenda;
    SelOpta *m_facturado;
    SelOpta *m_concluido;
    Edatas *m_carregaInicial, *m_carregaFinal, *m_entregaInicial, *m_entregaFinal;
};

class frmImpDiarioCartoes final : public EcraListagemCartoes {
    Q_OBJECT
public:
    explicit frmImpDiarioCartoes(QWidget *parent = nullptr);

protected:
    std::unique_ptr<Listagem> listagem() override;
};
