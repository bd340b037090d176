/*
 * Builds the errors for a refused save: each constructor hands the shared Numero and a fixed text
 * to RuntimeError, and avisa shows the text kept in info(). A derived error therefore shows its
 * own message through the inherited method.
 */
#include "util/registo_alterado.h"

#include "util/prompter.h"

const QString RegistoAlterado::Titulo = QStringLiteral("ATENÇÃO!");
const QString RegistoAlterado::Texto =
    QStringLiteral("Este registo foi alterado noutro posto de trabalho depois de ser mostrado. As alterações não "
                   "foram gravadas; o registo guardado vai ser mostrado de novo.");
const QString RegistoApagado::Texto =
    QStringLiteral("Este registo já não existe: foi eliminado noutro posto de trabalho, ou as tabelas foram repostas "
                   "de uma cópia, depois de ser mostrado. As alterações não foram gravadas; os registos guardados vão "
                   "ser mostrados de novo.");

RegistoAlterado::RegistoAlterado() : RegistoAlterado(Texto) {}

RegistoAlterado::RegistoAlterado(const QString &texto) : RuntimeError(Numero, texto) {}

void RegistoAlterado::avisa() const
{
    Prompter::actual().alertInfo(Titulo, info().description, 2, QStringLiteral("&Ok"));
}

// Texto here is RegistoApagado's own, hiding the base's. The number stays the base's, so only the
// type or the text tells the two errors apart.
RegistoApagado::RegistoApagado() : RegistoAlterado(Texto) {}
