/*
 * Builds the failure raised when work gave up waiting for a lock or was ended by a deadlock, with
 * its Portuguese sentence made from the list of holders. The sentence is composed while the base
 * class is being constructed, so the functions that write it are static and use only their
 * arguments. The opening words and the deadlock mark are kept beside the list, which lets com()
 * rebuild the same kind of failure once other holders are known.
 */
#include "services/espera_excedida.h"

#include "util/erros_numeros.h"
#include "util/prompter.h"

#include <QStringList>

namespace {

// The workstation as the server saw it first; the name its program gave only beside it.
QString pessoa(const PresencaServidor::Titular &t)
{
    if (t.fora)
        return t.login + QStringLiteral(" (no endereço ") + t.endereco.value_or(QString())
               + QStringLiteral(", fora do programa)");
    QStringList onde;
    // An absent address adds nothing, while a present but empty one means the server itself. With
    // an empty address and posto "PC1", login "ana" reads "ana (no próprio servidor, que se
    // identifica como PC1)".
    if (t.endereco)
        onde << (t.endereco->isEmpty() ? QStringLiteral("no próprio servidor")
                                       : QStringLiteral("no posto ") + *t.endereco);
    if (!t.posto.isEmpty())
        onde << QStringLiteral("que se identifica como ") + t.posto;
    return onde.isEmpty() ? t.login : t.login + QStringLiteral(" (") + onde.join(QStringLiteral(", ")) + u')';
}

// "X", "X e Y", "X, Y e Z", sorted.
QString nomes(const QList<PresencaServidor::Titular> &titulares)
{
    QStringList r;
    for (const PresencaServidor::Titular &t : titulares)
        r << pessoa(t);
    r.sort();
    // Needs at least one holder, since takeLast() cannot run on an empty list; both callers deal
    // with that case first. Rui, Ana and Eva sort to Ana, Eva, Rui; Rui is taken off and the
    // result is "Ana, Eva e Rui".
    const QString ultimo = r.takeLast();
    return r.isEmpty() ? ultimo : r.join(QStringLiteral(", ")) + QStringLiteral(" e ") + ultimo;
}

} // namespace

const QString EsperaExcedida::Titulo = QStringLiteral("ATENÇÃO!");

// Leaves m_inicio empty, which com() reads as the save's own sentence.
EsperaExcedida::EsperaExcedida(const QList<PresencaServidor::Titular> &titulares)
    : RuntimeError(ErroNumero::BloqueioIndisponivel, texto(titulares)), m_titulares(titulares)
{
}

EsperaExcedida::EsperaExcedida(const QString &inicio, const QList<PresencaServidor::Titular> &titulares)
    : RuntimeError(ErroNumero::BloqueioIndisponivel, texto(inicio, titulares)), m_inicio(inicio),
      m_titulares(titulares)
{
}

EsperaExcedida::EsperaExcedida(qint32 numero, const QString &texto, const QList<PresencaServidor::Titular> &outras)
    : RuntimeError(numero, texto), m_titulares(outras), m_impasse(true)
{
}

// Carries a different error number from the other two constructors, so causa() can tell a lock not
// granted by number alone.
EsperaExcedida EsperaExcedida::impasse(const QList<PresencaServidor::Titular> &outras)
{
    return EsperaExcedida(ErroNumero::RepetirOperacao, textoImpasse(outras), outras);
}

QString EsperaExcedida::texto(const QList<PresencaServidor::Titular> &titulares)
{
    return texto(QStringLiteral("A gravação esperou demasiado e nada foi gravado: o registo está bloqueado"),
                 titulares);
}

QString EsperaExcedida::texto(const QString &comeco, const QList<PresencaServidor::Titular> &titulares)
{
    // `comeco` must end just before the holder, without a space or full stop: "... está bloqueado"
    // becomes "... está bloqueado pelo utilizador ana. Tente novamente."
    const QString inicio = comeco + u' ';
    const QString fim = QStringLiteral(". Tente novamente.");
    if (titulares.isEmpty())
        return inicio + QStringLiteral("noutra sessão da base de dados") + fim;
    return inicio + (titulares.size() == 1 ? QStringLiteral("pelo utilizador ") : QStringLiteral("pelos utilizadores "))
           + nomes(titulares) + fim;
}

QString EsperaExcedida::textoImpasse(const QList<PresencaServidor::Titular> &outras)
{
    const QString fim = QStringLiteral(", e o servidor anulou-a: nada foi alterado. Tente novamente.");
    if (outras.isEmpty())
        return QStringLiteral("A operação e outra sessão da base de dados esperavam uma pela outra") + fim;
    return QStringLiteral("A operação e ") + (outras.size() == 1 ? QStringLiteral("a do utilizador ")
                                                                : QStringLiteral("as dos utilizadores "))
           + nomes(outras) + QStringLiteral(" esperavam uma pela outra") + fim;
}

void EsperaExcedida::avisa() const
{
    Prompter::actual().alertInfo(Titulo, info().description, 2, QStringLiteral("&Ok"));
}

EsperaExcedida EsperaExcedida::com(const QList<PresencaServidor::Titular> &titulares) const
{
    // The deadlock is tested first because it also leaves m_inicio empty and would otherwise be
    // retold as a save that waited too long. A new object is returned and this one stays as it
    // was.
    if (m_impasse)
        return impasse(titulares);
    return m_inicio.isEmpty() ? EsperaExcedida(titulares) : EsperaExcedida(m_inicio, titulares);
}

// Only a lock not granted: a statement cut by its time limit or cancelled is another failure.
bool EsperaExcedida::causa(const RuntimeError &e) { return e.number() == ErroNumero::BloqueioIndisponivel; }
