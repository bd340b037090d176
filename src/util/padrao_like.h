#pragma once
// Text against a wildcard pattern: "*" any run of characters (none included), "?" any one
// character, "#" any one digit, "[...]" any one of the characters listed (ranges "a-z"; "!" first
// negates; "[" and "*" and "?" and "#" stand for themselves inside the brackets). Everything else
// must match exactly (the callers lower-case both sides when case is to be ignored).
// A pattern with an unclosed "[" matches nothing.

#include <QStringView>

bool CoincidePadrao(QStringView texto, QStringView padrao);
