#pragma once
// A clock stuck at one moment, installed for the lifetime of the object.

#include "util/relogio.h"

class FixedClock final : public Relogio {
public:
    explicit FixedClock(QDateTime agora) : m_agora(std::move(agora)) { m_antigo = Relogio::instalar(this); }
    FixedClock(QDate data, QTime hora = QTime(10, 0)) : FixedClock(QDateTime(data, hora, Qt::UTC)) {}
    ~FixedClock() override { Relogio::instalar(m_antigo); }
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;

    QDateTime agora() const override { return m_agora; }
    void set(QDateTime agora) { m_agora = std::move(agora); }

private:
    QDateTime m_agora;
    const Relogio *m_antigo = nullptr;
};
