#pragma once
// The run-time error report: where an error happened and what it was, one line each.

#include "util/runtime_error.h"

#include <QString>
#include <exception>

// The report's lines, each after the first preceded by a carriage return alone. The pending
// error (when its number is not 0) gives the number and description; else the arguments do.
QString ComporRelatorioErro(const QString &FormCaption, const QString &ProcName = QString(), int Passo = 0,
                            qint32 ErrorNumber = 0, const QString &ErrorDescription = QString(),
                            const ErrorInfo *pendente = nullptr);

// The error record of a caught exception: a RuntimeError's own; a standard failure gets
// the classic number of its kind (7 memory, 9 index, 6 overflow or range, 5 otherwise) and
// its text.
ErrorInfo ErroDeExcepcao(const std::exception &e);
