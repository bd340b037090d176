#pragma once
// Colours as the users' table stores them: the Windows value R + 256 x G + 65536 x B.

#include <QColor>
#include <QString>

#include <optional>

// The colour of a stored value; nothing outside 0..16777215.
std::optional<QColor> corWindows(qint64 valor);

// The stored text read as a number: its leading numeric part (blanks, a sign, digits and a
// decimal part rounded to a whole number); an empty text, or one that begins with no number,
// is 0 (black). Nothing when the number is beyond a 32-bit integer.
std::optional<qint64> leCorWindows(const QString &texto);
