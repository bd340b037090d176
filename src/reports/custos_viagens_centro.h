#pragma once
// Trip costs per cost centre laid out on the listing frame: one line per centre with a column
// per chosen category ending at x 175, the centre's total and a grand total.

#include "reports/custos_viagens_centro_dados.h"
#include "reports/listagem_corrida.h"

#include <QSqlDatabase>

class CustosViagensCentroListagem final : public Listagem {
public:
    CustosViagensCentroListagem(QSqlDatabase db, CustosViagensCentro::Filtros filtros, QString fraseDatas);

    QString formulario() const override { return QStringLiteral("frmImpCC_Viagens"); }
    QString titulo() const override { return QStringLiteral("Relação de Custos de Viagens por Centro de Custo"); }
    QString fraseTitulo() const override { return m_frase; }
    double topoCaixa() const override { return 25; }
    qsizetype ler() override;
    void titulos(cPrinter &p, double y) const override;
    void linha(cPrinter &p, qsizetype i, double &y) override;
    void totais(cPrinter &p, double &y) override;

    // Right edge of amount column k (0-based) of n.
    static double colunaX(size_t k, size_t n) { return 175.0 - 15.0 * double(n - 1 - k); }

private:
    QSqlDatabase m_db;
    CustosViagensCentro::Filtros m_filtros;
    QString m_frase;
    std::vector<int> m_escolhidas;
    std::vector<CustosViagensCentro::Linha> m_linhas;
    // Nothing once beyond even the wide range.
    std::optional<QuantiaLarga> m_total = QuantiaLarga();
};
