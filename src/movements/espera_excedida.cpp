/*
 * Words and shows the message for a save that waited too long for a lock, and keeps the time limit
 * for such waits. The limit is one value for the whole program: limitaEspera applies it to a
 * transaction, and causa recognises the errors that running out of time produces.
 */
#include "movements/espera_excedida.h"

#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/prompter.h"

#include <QStringList>

namespace {

// Long enough for any other workstation's save to end; short enough that nobody takes the
// program for hung.
std::chrono::milliseconds limiteActual{20'000};

// Gives "login (posto)", or the login alone when the workstation is not known.
QString pessoa(const PresencaServidor::Titular &t)
{
    return t.posto.isEmpty() ? t.login : t.login + QStringLiteral(" (") + t.posto + u')';
}

} // namespace

const QString EsperaExcedida::Titulo = QStringLiteral("ATENÇÃO!");

EsperaExcedida::EsperaExcedida(const QList<PresencaServidor::Titular> &titulares)
    : RuntimeError(ErroNumero::TempoExpirado, texto(titulares))
{
}

QString EsperaExcedida::texto(const QList<PresencaServidor::Titular> &titulares)
{
    const QString inicio = QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado ");
    const QString fim = QStringLiteral(". Tente novamente.");
    if (titulares.isEmpty())
        return inicio + QStringLiteral("noutra sessão da base de dados") + fim;
    QStringList nomes;
    for (const PresencaServidor::Titular &t : titulares)
        nomes << pessoa(t);
    // Sorted, so the same holders give the same sentence. Three names read "A, B e C": the last is
    // taken off and joined with " e ".
    nomes.sort();
    if (nomes.size() == 1)
        return inicio + QStringLiteral("pelo utilizador ") + nomes.first() + fim;
    const QString ultimo = nomes.takeLast();
    return inicio + QStringLiteral("pelos utilizadores ") + nomes.join(QStringLiteral(", ")) + QStringLiteral(" e ")
           + ultimo + fim;
}

void EsperaExcedida::avisa() const
{
    Prompter::actual().alertInfo(Titulo, info().description, 2, QStringLiteral("&Ok"));
}

std::chrono::milliseconds EsperaExcedida::limite() { return limiteActual; }

void EsperaExcedida::defineLimite(std::chrono::milliseconds limite) { limiteActual = limite; }

void EsperaExcedida::limitaEspera(const QSqlDatabase &db)
{
    // The final true makes PostgreSQL drop the setting when the transaction ends, so the
    // transaction must already be open. At 20 seconds the text sent is "20000ms".
    Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT set_config('lock_timeout', ?, true)"),
                                       {QStringLiteral("%1ms").arg(limiteActual.count())}));
}

// The session's statement time limit may end the wait before lock_timeout does.
bool EsperaExcedida::causa(const RuntimeError &e)
{
    return e.number() == ErroNumero::BloqueioIndisponivel || e.number() == ErroNumero::TempoExpirado;
}
