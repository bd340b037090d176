#pragma once
// Budgets against executed amounts laid out on the listing frame: centres with their month rows,
// a subtotal per centre when the range spans several months, and the report's totals.

#include "reports/listagem_corrida.h"
#include "reports/orcamentos_executado_dados.h"

#include <QSqlDatabase>

class OrcamentosExecutadoListagem final : public Listagem {
public:
    OrcamentosExecutadoListagem(QSqlDatabase db, OrcamentosExecutado::Filtros filtros);

    QString formulario() const override { return QStringLiteral("frmImpOrcamentos"); }
    QString titulo() const override { return QStringLiteral("Relação de Orçamentos"); }
    double topoCaixa() const override { return 25; }
    void linhasProprias(cPrinter &p) const override;
    qsizetype ler() override;
    void titulos(cPrinter &p, double y) const override;
    void linha(cPrinter &p, qsizetype i, double &y) override;
    void totais(cPrinter &p, double &y) override;

private:
    void subtotal(cPrinter &p, double &y) const;

    QSqlDatabase m_db;
    OrcamentosExecutado::Filtros m_filtros;
    std::vector<OrcamentosExecutado::Linha> m_linhas;
    QString m_centro;
    OrcamentosExecutado::Somas m_grupo;
    OrcamentosExecutado::Somas m_relatorio;
};
