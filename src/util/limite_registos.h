#pragma once
// The longest unbounded text a line of a log keeps, in characters: an error report's text, a
// copy's destination (and the activity log's detail, app/loggeral.h). The program's logins add
// such lines and may delete none, so none may be large. The server cuts at the same length
// (app/sql/registos.sql, historico.sql); the program's writers cut before sending, so both
// keep the same text.

#include <QtGlobal>

inline constexpr qsizetype MaximoTextoRegisto = 1048576;
