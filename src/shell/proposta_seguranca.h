#pragma once
// The backup schedule's proposal at entry (0) and exit (1): when the schedule names this user
// for this moment, day and hour, the main window is disabled and the backup screen opens,
// preset to a table-level copy, until the user closes it. Nothing is ever reported.

#include <QString>

class QWidget;

namespace PropostaSeguranca {

void propoe(int entradaSaida, QWidget *janelaPrincipal);

} // namespace PropostaSeguranca
