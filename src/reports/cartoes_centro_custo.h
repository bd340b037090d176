#pragma once
// The cards per cost centre laid out on the listing frame: a heading per centre, its cards,
// its "Subtotal", and the "Total" of every card.

#include "reports/diario_cartoes.h"
#include "reports/listagem_corrida.h"
#include "util/fragmento_sql.h"

#include <QSqlDatabase>

#include <optional>

class CartoesCentroCustoListagem final : public Listagem {
public:
    // `centros`: the tick list's condition on DiarioCartoes::ColunaCentros.
    CartoesCentroCustoListagem(QSqlDatabase db, DiarioCartoes::Filtros filtros, FragmentoSql centros,
                               FrasesCartoes frases);

    QString formulario() const override { return QStringLiteral("frmImpCC_Cartoes"); }
    QString titulo() const override { return QStringLiteral("Relação de Cartões por Centro de Custo"); }
    double topoCaixa() const override { return 25; }
    void linhasProprias(cPrinter &p) const override { linhasDatasCartoes(p, m_frases); }
    qsizetype ler() override;
    void titulos(cPrinter &p, double y) const override;
    void linha(cPrinter &p, qsizetype i, double &y) override;
    void totais(cPrinter &p, double &y) override;

private:
    void subtotal(cPrinter &p, double &y, const DiarioCartoes::Grupo &g) const;

    QSqlDatabase m_db;
    DiarioCartoes::Filtros m_filtros;
    FragmentoSql m_centros;
    FrasesCartoes m_frases;
    std::optional<DiarioCartoes::Leitura> m_leitura;
    // The centre being drawn, its subtotal so far.
    std::optional<DiarioCartoes::Grupo> m_grupo;
};
