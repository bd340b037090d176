/*
 * Defines the error for a record changed elsewhere, with one fixed text that is both the
 * exception's message and the notice avisa() shows.
 */
#include "movements/registo_alterado.h"

#include "util/prompter.h"

const QString RegistoAlterado::Titulo = QStringLiteral("ATENÇÃO!");
const QString RegistoAlterado::Texto =
    QStringLiteral("Este registo foi alterado noutro posto de trabalho depois de ser mostrado. As alterações não "
                   "foram gravadas; o registo guardado vai ser mostrado de novo.");

RegistoAlterado::RegistoAlterado() : RuntimeError(Numero, Texto) {}

void RegistoAlterado::avisa()
{
    Prompter::actual().alertInfo(Titulo, Texto, 2, QStringLiteral("&Ok"));
}
