#pragma once
// The user's default printer set through the print system (CUPS): the destination marked
// default in the user's printer options (the system's when run as root).

#include <QString>

namespace ImpressoraPadraoCups {

// Makes `nome` the default destination; 0 on success, else the print system's status
// (a printer it does not know: "not found").
int define(const QString &nome);

} // namespace ImpressoraPadraoCups
