#pragma once
// The master rows the trip e-mails read, by code on one connection (codes right-trimmed and
// bound; committed rows only). A failed read raises RuntimeError.

#include "movements/viagens_email.h"

#include <QSqlDatabase>

namespace Viagens {

class LeitorMestresEmailBd final : public LeitorMestresEmail {
public:
    explicit LeitorMestresEmailBd(QSqlDatabase db) : m_db(std::move(db)) {}

    QString emailAgencia(const QString &agencia) override;
    QString emailPassageiro(const QString &passageiro) override;
    QString emailSeguradora(const QString &seguradora) override;
    std::optional<PassageiroEmail> passageiro(const QString &passageiro) override;
    bool formacao(const QString &motivo) override;
    std::optional<HotelEmail> hotel(const QString &hotel, int grupo) override;

private:
    QString valor(const QString &sql, const QString &codigo) const;

    QSqlDatabase m_db;
};

} // namespace Viagens
