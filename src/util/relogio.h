#pragma once
// The wall clock, behind an interface so that "today" can be fixed in tests.

#include <QDateTime>

class Relogio {
public:
    virtual ~Relogio() = default;
    // The office's local date and time as a naive value (Qt::UTC spec, no zone arithmetic).
    virtual QDateTime agora() const;
    QDate hoje() const { return agora().date(); }

    static const Relogio &actual();
    // Installs `r` (not owned); nullptr restores the system clock. Returns the one replaced.
    static const Relogio *instalar(const Relogio *r);
};
