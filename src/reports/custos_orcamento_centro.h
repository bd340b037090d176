#pragma once
// Travel costs per cost centre against the budget laid out on the listing frame (landscape):
// a title per centre, its lines, a subtotal with the centre's budget and what is left of it,
// and the report's totals.

#include "reports/custos_orcamento_centro_dados.h"
#include "reports/listagem_corrida.h"

#include <QSqlDatabase>

#include <optional>

class CustosOrcamentoCentroListagem final : public Listagem {
public:
    CustosOrcamentoCentroListagem(QSqlDatabase db, CustosOrcamentoCentro::Filtros filtros);

    QString formulario() const override { return QStringLiteral("frmImpCC_CustosDeslocacoes"); }
    QString titulo() const override { return QStringLiteral("Custos com Deslocações por Centro de Custo"); }
    bool paisagem() const override { return true; }
    double topoCaixa() const override { return 25; }
    void linhasProprias(cPrinter &p) const override;
    qsizetype ler() override;
    void titulos(cPrinter &p, double y) const override;
    void linha(cPrinter &p, qsizetype i, double &y) override;
    void totais(cPrinter &p, double &y) override;

private:
    void somas(cPrinter &p, double &y, const CustosOrcamentoCentro::Somas &s) const;

    QSqlDatabase m_db;
    CustosOrcamentoCentro::Filtros m_filtros;
    std::optional<CustosOrcamentoCentro::Leitura> m_leitura;
    QString m_centro;
    CustosOrcamentoCentro::Somas m_grupo;
    CustosOrcamentoCentro::Somas m_relatorio;
};
