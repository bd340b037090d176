#pragma once
// The passenger trip limit: after a save, tells the user when the passenger has one controlled
// trip left in the yearly control period, has reached the limit or gone beyond it. Never
// refuses or changes anything.

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace Viagens {

// A control period, both days included, as DataAMD texts.
struct PeriodoControlo {
    QString inicio;
    QString fim;
    friend bool operator==(const PeriodoControlo &, const PeriodoControlo &) = default;
};

// The period of `dataViagem` under the control date `dataControlo` (both DataAMD): from the
// anniversary of the control date on or before the trip to the day before the next one. A
// 29 February anniversary falls on 28 February in a common year. Nothing when the trip is not
// after the control date or either text is no date.
std::optional<PeriodoControlo> PeriodoMaxViagens(const QString &dataViagem, const QString &dataControlo);

// The message for `utilizadas` controlled trips under `limite`; "" when there is none to give.
QString VeredictoMaxViagens(int utilizadas, int limite);

// Reads the trip `processo` and the passenger `passageiro` on `db` and shows the limit message
// through the prompter when one applies. Raises RuntimeError on a failed read.
void VerificaMaxViagens(const QSqlDatabase &db, const QString &processo, const QString &passageiro);

} // namespace Viagens
