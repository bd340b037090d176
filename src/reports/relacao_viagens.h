#pragma once
// The trip listing laid out on the listing frame: date, passenger, route and reason per trip.

#include "reports/listagem_corrida.h"
#include "reports/relacao_viagens_dados.h"

#include <QSqlDatabase>

#include <optional>

class RelacaoViagensListagem final : public Listagem {
public:
    RelacaoViagensListagem(QSqlDatabase db, RelacaoViagens::Filtros filtros, QString fraseDatas);

    QString formulario() const override { return QStringLiteral("frmImpViagens"); }
    QString titulo() const override { return QStringLiteral("Relação de Viagens"); }
    QString fraseTitulo() const override { return m_frase; }
    qsizetype ler() override;
    // The routes not read yet; the number of trips stays.
    qsizetype lerMais(qsizetype lidas, const std::function<bool()> &continua) override;
    void titulos(cPrinter &p, double y) const override;
    void linha(cPrinter &p, qsizetype i, double &y) override;

private:
    QSqlDatabase m_db;
    RelacaoViagens::Filtros m_filtros;
    QString m_frase;
    std::optional<RelacaoViagens::Leitura> m_leitura;
};
