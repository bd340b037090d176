#pragma once
// The trip journal laid out on the listing frame, landscape: one line per leg, the trip's cells
// and amounts on its first line, the column totals at the end.

#include "reports/diario_viagens_dados.h"
#include "reports/listagem_corrida.h"

#include <QSqlDatabase>

#include <optional>

class DiarioViagensListagem final : public Listagem {
public:
    DiarioViagensListagem(QSqlDatabase db, DiarioViagens::Filtros filtros, QString fraseDatas);

    QString formulario() const override { return QStringLiteral("frmImpDiarioViagens"); }
    QString titulo() const override { return QStringLiteral("Diário de Viagens"); }
    QString fraseTitulo() const override { return m_frase; }
    bool paisagem() const override { return true; }
    qsizetype ler() override;
    qsizetype lerMais(qsizetype lidas, const std::function<bool()> &continua) override;
    void titulos(cPrinter &p, double y) const override;
    void linha(cPrinter &p, qsizetype i, double &y) override;
    void totais(cPrinter &p, double &y) override;

private:
    QSqlDatabase m_db;
    DiarioViagens::Filtros m_filtros;
    QString m_frase;
    DiarioViagens::Linhas m_linhas;
    std::optional<DiarioViagens::Leitura> m_leitura; // while rows remain to be read
};
