#pragma once
// The start-up check of the regional values: reads them into DefRegionais and refuses to
// run the program with values that the date, time and amount conversions cannot handle.

#include "util/regionais.h"

#include <QString>

#include <functional>
#include <optional>

class QLocale;
class QSettings;

// Ends the program: called after a refusal has been shown.
using TerminaPrograma = std::function<void()>;

// The program's end after a refusal: at once, with a non-zero status, no window's close
// handler run and nothing saved.
[[noreturn]] void TerminaProgramaJa();

// The text of the first check the values fail, in the order time separator, date
// separator, thousands separator, decimal separator, short-date pattern, time format,
// 12-hour clock; nothing when every check passes.
std::optional<QString> RecusaRegionais(const DefRegionais &valores);

// Reads the values (DefRegionais::ler) and puts them in force, then checks them: the first
// refusal is shown in the message dialog ("Zelvani", icon 2, "&Ok") and `terminar` is
// called. True when the values pass (and when `terminar` returned after a refusal: false).
bool Verifica_DefRegionais(QSettings &settings, const QLocale &locale, const TerminaPrograma &terminar);
// The program's own: the application's settings, the system's locale, TerminaProgramaJa.
void Verifica_DefRegionais();
