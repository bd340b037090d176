#pragma once
// The insurance cost listing laid out on the listing frame: date, passenger, days and
// insurance cost per trip, and their total.

#include "reports/custos_seguros_dados.h"
#include "reports/listagem_corrida.h"

#include <QSqlDatabase>

class CustosSegurosListagem final : public Listagem {
public:
    CustosSegurosListagem(QSqlDatabase db, CustosSeguros::Filtros filtros, QString fraseDatas);

    QString formulario() const override { return QStringLiteral("frmImpSeguros"); }
    QString titulo() const override { return QStringLiteral("Relação de Seguros"); }
    QString fraseTitulo() const override { return m_frase; }
    qsizetype ler() override;
    void titulos(cPrinter &p, double y) const override;
    void linha(cPrinter &p, qsizetype i, double &y) override;
    void totais(cPrinter &p, double &y) override;

private:
    QSqlDatabase m_db;
    CustosSeguros::Filtros m_filtros;
    QString m_frase;
    std::vector<CustosSeguros::Linha> m_linhas;
};
