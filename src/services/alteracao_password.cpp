/*
 * Changes a login's own password in two steps. abre opens the look-up connection and keeps the
 * code and login of the user's row; grava needs both, so it comes after an abre that returned
 * true. grava checks the new password locally, then opens a second connection as that login with
 * the current password typed in, and uses it for both the server role and the row. Once open, that
 * second connection is closed before each return, and the Resultado tells the caller whether the
 * password was saved and where the focus belongs.
 */
#include "services/alteracao_password.h"

#include "services/alteracao_password_dados.h"
#include "services/bloqueios.h"
#include "services/falha_ligacao.h"
#include "services/mervo.h"
#include "services/servidor_texto.h"
#include "util/ediv.h"
#include "util/ligacao_pq.h"
#include "util/prompter.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QSqlError>

#include <libpq-fe.h>

namespace {

const QString Ok = QStringLiteral("&Ok");
// "No current record": the row went away between the look-up and the save.
constexpr qint32 SemRegistoActual = 3021;

QString semUtilizador(const QString &login)
{
    return QStringLiteral("O utilizador ") + login + QStringLiteral(" não existe criado nesta empresa!");
}

// Whether the server answers at all (whatever it would say to the login).
bool servidorResponde(const QString &servidor, const QString &baseDados, const QString &login)
{
    const EnderecoServidor e = EnderecoDoServidor(servidor);
    // These byte arrays are named locals because the array of values below holds bare pointers
    // into them until the ping returns.
    const QByteArray host = e.hostLibpq().toUtf8();
    const QByteArray porta = e.porta > 0 ? QByteArray::number(e.porta) : QByteArray();
    const QByteArray base = baseDados.trimmed().toLower().toUtf8();
    const QByteArray utilizador = login.toLower().toUtf8();
    const char *chaves[] = {"host", "port", "dbname", "user", "connect_timeout", nullptr};
    // Runs parallel to the keys, both ended by a null. A null value before that makes libpq use
    // its default, so an address without a port is still pinged.
    const char *valores[] = {host.isEmpty() ? nullptr : host.constData(), porta.isEmpty() ? nullptr : porta.constData(),
                             base.constData(), utilizador.constData(), "10", nullptr};
    // The ping needs no valid login: PQPING_OK comes back even when the user or database would be
    // refused. The 0 keeps the database name from being expanded as a connection string.
    return PQpingParams(chaves, valores, 0) == PQPING_OK;
}

} // namespace

bool AlteracaoPassword::abre(const QString &utilizador)
{
    // Cleared first, so that a failed opening or look-up leaves no earlier user's code and login
    // behind for grava.
    m_codigo.clear();
    m_login.clear();
    const EstadoLogin &estado = EstadoLogin::actual();
    QString password = estado.PasswordActual;
    QString tipo = estado.TipoAutenticacao;
    if (!Mervo::Abre_Connexao(m_consulta, estado.ServidorActual, estado.BaseDadosActual, estado.UtilizadorActual,
                              password, QString(), tipo, 0, 60, false))
        return false;
    const auto linha = AlteracaoPasswordDados::le(m_consulta.bd(), utilizador);
    if (!linha) {
        Prompter::actual().alertInfo(titulo(), semUtilizador(utilizador), 2, Ok);
        return false;
    }
    m_codigo = linha->codigo;
    m_login = linha->login;
    return true;
}

AlteracaoPassword::Resultado AlteracaoPassword::grava(const QString &actual, const QString &nova,
                                                      const QString &confirmacao) const
{
    Prompter &p = Prompter::actual();
    const auto recusa = [&](const QString &texto, Foco foco) {
        p.alertInfo(titulo(), texto, 2, Ok);
        return Resultado{false, foco};
    };
    // Only the test trims: a password with blanks around other characters passes and is saved with
    // them.
    if (EDiv::TrimBrancos(nova).isEmpty())
        return recusa(QStringLiteral("Não são permitidas passwords em branco (vazias)!"), Foco::NovaPassword);
    if (confirmacao != nova)
        return recusa(QStringLiteral("A password introduzida não corresponde à confirmação!"), Foco::NovaPassword);
    // The row keeps the password scrambled: a character the scramble cannot keep is refused.
    if (const QString motivo = EDiv::PasswordRecusada(nova); !motivo.isEmpty())
        return recusa(motivo, Foco::NovaPassword);

    // The current password is proved by the server itself, as a login with a password.
    const EstadoLogin &estado = EstadoLogin::actual();
    Ligacao prova;
    QString passwordActual = actual;
    QString tipo = QStringLiteral("SQL");
    QSqlError falha;
    if (!Mervo::Abre_Connexao(prova, estado.ServidorActual, estado.BaseDadosActual, m_login, passwordActual, QString(),
                              tipo, 15, 10, true, &falha)) {
        // The opening failed. If the server still answers, the failure is told as a wrong
        // password; otherwise the connection error itself is shown.
        if (servidorResponde(estado.ServidorActual, estado.BaseDadosActual, m_login))
            return recusa(QStringLiteral("A Password actual não é válida!"), Foco::Fica);
        p.alertInfo(QStringLiteral("Não foi possível estabelecer a Ligação"), MensagemFalhaLigacao(falha), 2, Ok);
        return {};
    }
    const QSqlDatabase db = prova.bd();
    // A socket under peer or trust lets anyone in: that proves no password.
    PGconn *pg = ligacaoPq(db);
    // Without a libpq handle there is no way to ask how the login was accepted, so that counts as
    // no proof too.
    if (!pg || PQconnectionUsedPassword(pg) != 1) {
        Mervo::Fecha_Conneccao(prova);
        return recusa(QStringLiteral("O servidor não pediu a password nesta ligação: não é possível verificar a "
                                     "Password actual."),
                      Foco::Fica);
    }

    try {
        // His role's row may be held by another of his sessions or an administrator's change: the
        // wait is bounded and names who holds it.
        Bloqueios::vigiada(
            db,
            [&] {
                // The transaction begins inside the work because vigiada may run it again after a
                // deadlock, and each run must start afresh.
                Transaccao t(db);
                // Set after the transaction begins, since the limit lasts only as long as that
                // transaction.
                Bloqueios::limitaEspera(db);
                // The role name is quoted with its case kept, so a row whose Login is "Ana" must
                // be lowered to reach the role "ana".
                AlteracaoPasswordDados::alteraPasswordServidor(db, m_login.toLower(), nova);
                // No row changed means the row is gone. Throwing here skips the confirmation, so
                // the role's new password is not kept without its copy in the row.
                if (AlteracaoPasswordDados::gravaPassword(db, m_codigo, EDiv::Encrypt(nova)) == 0)
                    throw RuntimeError(SemRegistoActual, semUtilizador(m_login));
                t.confirmar();
            },
            Bloqueios::papeisAlterados(),
            QStringLiteral("A alteração da password esperou demasiado e não foi feita: o login está bloqueado"));
    } catch (const EsperaExcedida &e) {
        // Closed before the message is shown, so the connection does not stay open while the user
        // reads it.
        Mervo::Fecha_Conneccao(prova);
        e.avisa();
        return {};
    } catch (const RuntimeError &e) {
        Mervo::Fecha_Conneccao(prova);
        p.alertError(titulo(), QStringLiteral("cmdGravar_Click"), 0, 0, QString(), &e.info());
        return {};
    }
    Mervo::Fecha_Conneccao(prova);
    p.alertInfo(titulo(),
                QStringLiteral("Password Alterada com sucesso!\rIntroduza-a novamente para trabalhar na aplicação."), 0,
                Ok);
    return {true, Foco::Fica};
}
