#include "services/presenca_recuperacao.h"

#include "services/mervo.h"
#include "services/presenca_servidor.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/runtime_error.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QList>

namespace PresencaRecuperacao {

namespace {

// How long the server is given to end an old session before the wait goes on.
constexpr int MilissegundosFimSessao = 5000;

struct Sessoes {
    bool lidas = false;
    QList<int> desteposto;
    bool noutroPosto = false;
};

// The other sessions of the login that hold its presence, by workstation. Only a session of
// the login itself shows its own (pg_stat_activity shows a role all of its own sessions).
Sessoes sessoesPresentes(const QSqlDatabase &db, const QString &posto)
{
    Sessoes r;
    try {
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral("SELECT a.pid, (zelvani_logins.sessao_identificada(a.pid)).posto "
                                            "FROM pg_stat_activity a WHERE a.usename = session_user "
                                            "AND a.datname = current_database() AND a.pid <> pg_backend_pid()")));
        while (Consulta::proxima(q)) {
            if (q.isNull(1))
                continue; // not its login's presence
            if (q.value(1).toString().compare(posto, Qt::CaseInsensitive) == 0)
                r.desteposto << q.value(0).toInt();
            else
                r.noutroPosto = true;
        }
        r.lidas = true;
    } catch (const RuntimeError &) {
    }
    return r;
}

// Ends the sessions of `pids`, waiting for each to be gone. A login may end its own sessions;
// one working as the program's group does it as itself for this transaction only.
bool terminaSessoes(const QSqlDatabase &db, const QList<int> &pids)
{
    try {
        Transaccao t(db);
        Consulta::executa(db, FragmentoSql(QStringLiteral("SET LOCAL ROLE NONE")));
        bool todas = true;
        for (const int pid : pids)
            todas = Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT pg_terminate_backend(?, ?)"),
                                                             {pid, MilissegundosFimSessao}))
                        .toBool()
                    && todas;
        t.confirmar();
        return todas;
    } catch (const RuntimeError &) {
        return false;
    }
}

} // namespace

QString postoActual()
{
    QString nome = EstadoLogin::actual().NomeMaquina;
    if (nome.isEmpty()) {
        QVariant v;
        if (EDiv::GetMachineName(v))
            nome = v.toString();
    }
    return nome;
}

Resultado retoma(const QString &login, const QString &posto)
{
    bool falhou = false;
    if (Mervo::Utilizador_Entrada(login, &falhou))
        return Resultado::Tomada;
    if (falhou)
        return Resultado::SemResposta;

    const QSqlDatabase db = Ligacao::geral().bd();
    // A database the schema pass has not reached keeps no workstation: whoever holds it is another.
    const std::optional<bool> noServidor = PresencaServidor::existe(db);
    if (!noServidor)
        return Resultado::SemResposta;
    if (!*noServidor)
        return Resultado::NoutroPosto;
    const Sessoes s = sessoesPresentes(db, posto);
    if (!s.lidas)
        return Resultado::SemResposta;
    // Someone it cannot see as one of its own (another workstation, an administrator naming it).
    if (s.noutroPosto || s.desteposto.isEmpty())
        return Resultado::NoutroPosto;
    // One copy runs per user and workstation: a session of this one is the program's own, left
    // behind when the connection went.
    if (!terminaSessoes(db, s.desteposto))
        return Resultado::SemResposta;
    if (Mervo::Utilizador_Entrada(login, &falhou))
        return Resultado::Tomada;
    return falhou ? Resultado::SemResposta : Resultado::NoutroPosto;
}

} // namespace PresencaRecuperacao
