// Server logins: roles created with a SCRAM verifier computed here, so that the plain password
// never reaches the server, and the login name of a connection.

#include "app/adatabase.h"
#include "app/adatabase_interno.h"
#include "services/mervo.h"
#include "util/erros_numeros.h"
#include "util/sessao.h"
#include "util/transaccao.h"
#include "util/ligacao_pq.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <libpq-fe.h>

#include <memory>

using namespace ADataBase::interno;

namespace {

// PostgreSQL silently shortens longer role names.
constexpr qsizetype MaxBytesRole = 63;


// The role and its membership in one transaction; the outputs are written on failure.
bool criaRole(const QSqlDatabase &db, const QString &role, const QString &password, qint32 &errNo, QString &errText)
{
    PGconn *pg = ligacaoPq(db);
    // Only the SCRAM verifier travels: the plain password never reaches the server or its logs.
    const std::unique_ptr<char, decltype(&PQfreemem)> verificador(
        pg ? PQencryptPasswordConn(pg, password.toUtf8().constData(), role.toUtf8().constData(), "scram-sha-256")
           : nullptr,
        &PQfreemem);
    if (!verificador) {
        errNo = ErroNumero::FalhaLigacao;
        errText = pg ? QString::fromUtf8(PQerrorMessage(pg)).trimmed()
                     : QStringLiteral("Não foi possível calcular a palavra-passe do login.");
        return false;
    }
    QSqlError e;
    QSqlQuery q(db);
    bool ok = q.exec(QStringLiteral("BEGIN"));
    if (!ok)
        e = q.lastError();
    ok = ok
         && executaFormatado(db, QStringLiteral("'CREATE ROLE %I LOGIN CREATEROLE PASSWORD %L', CAST(? AS text), "
                                                "CAST(? AS text)"),
                             {role, QString::fromUtf8(verificador.get())}, e)
         && executaFormatado(db, QStringLiteral("'GRANT zelvani_grupo TO %I', CAST(? AS text)"), {role}, e);
    if (ok) {
        ok = q.exec(QStringLiteral("COMMIT"));
        if (!ok)
            e = q.lastError();
    }
    if (!ok) {
        q.exec(QStringLiteral("ROLLBACK"));
        errNo = NumeroErroSqlState(e.nativeErrorCode());
        errText = textoErro(e);
    }
    return ok;
}

} // namespace

bool ADataBase::CriaLoginServidor(const QString &login, const QString &password, qint32 &errNo, QString &errText)
{
    const QString role = login.toLower();
    if (role.toUtf8().size() > MaxBytesRole) {
        errNo = ErroNumero::ConteudoNaoSuportado;
        errText = QStringLiteral("O nome do login é demasiado longo para o servidor (máximo de %1 bytes).")
                      .arg(MaxBytesRole);
        return false;
    }

    EstadoLogin &estado = EstadoLogin::actual();
    Ligacao mestre;
    if (!Mervo::Abre_Connexao(mestre, estado.ServidorActual, QStringLiteral("Master"), estado.UtilizadorActual,
                              estado.PasswordActual, QString(), estado.TipoAutenticacao, 120, 60, false))
        return false;
    const bool ok = criaRole(mestre.bd(), role, password, errNo, errText);
    Mervo::Fecha_Conneccao(mestre);
    return ok;
}

QString ADataBase::LoginActual(const Ligacao &conn)
{
    const QSqlDatabase ligacao = conn.bd();
    if (!ligacao.isOpen())
        return {};
    Salvaguarda passo(ligacao);
    QSqlQuery q(ligacao);
    if (!q.exec(QStringLiteral("SELECT session_user AS loginname")) || !q.next())
        return {};
    const QString nome = q.value(0).toString();
    q.finish();
    passo.concluir();
    return nome;
}
