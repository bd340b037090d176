#pragma once
// The card journal laid out on the listing frame: one line per card and the total of their
// values. Its header lines (the loading and delivery periods) are shared with the cards per
// cost centre.

#include "reports/diario_cartoes_dados.h"
#include "reports/listagem_corrida.h"

#include <QSqlDatabase>

#include <optional>

// The period phrases of the two date ranges (" entre ... e ...", " a partir de ...", " até ..."
// or "").
struct FrasesCartoes {
    QString carregamento, entrega;
};

// "Data de Carregamento" and "Data de Entrega" with their phrases, each only when it has one.
void linhasDatasCartoes(cPrinter &p, const FrasesCartoes &frases);

class DiarioCartoesListagem final : public Listagem {
public:
    DiarioCartoesListagem(QSqlDatabase db, DiarioCartoes::Filtros filtros, FrasesCartoes frases);

    QString formulario() const override { return QStringLiteral("frmImpDiarioCartoes"); }
    QString titulo() const override { return QStringLiteral("Diário de Cartões"); }
    double topoCaixa() const override { return 25; }
    void linhasProprias(cPrinter &p) const override { linhasDatasCartoes(p, m_frases); }
    qsizetype ler() override;
    void titulos(cPrinter &p, double y) const override;
    void linha(cPrinter &p, qsizetype i, double &y) override;
    void totais(cPrinter &p, double &y) override;

private:
    QSqlDatabase m_db;
    DiarioCartoes::Filtros m_filtros;
    FrasesCartoes m_frases;
    std::optional<DiarioCartoes::Leitura> m_leitura;
};
