/*
 * Recognises the refusal by its English wording, looking first at the server's own text.
 */
#include "services/base_servidor_fechada.h"

bool BaseDoServidorFechada(const QSqlError &erro)
{
    const QString texto = erro.databaseText().isEmpty() ? erro.text() : erro.databaseText();
    return texto.contains(u"permission denied for database \"postgres\"");
}
