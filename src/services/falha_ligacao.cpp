#include "services/falha_ligacao.h"

#include "util/frases_servidor.h"

#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstring>

namespace {

// libpq and the server speak English here (the C locale of the server's messages; libpq has no
// Portuguese catalogue), so the causes are recognised by their texts; only the system's words
// inside libpq's (strerror) follow the workstation's language.
bool contemAlgum(const QString &texto, const QStringList &pedacos)
{
    for (const QString &p : pedacos)
        if (texto.contains(p, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

QString FalhaSegurancaLigacao(const QString &texto)
{
    static const QRegularExpression servidor(QStringLiteral("connection to server at \"([^\"]*)\""));
    const QRegularExpressionMatch m = servidor.match(texto);
    const QString quem = m.hasMatch() ? QStringLiteral("O servidor ") + m.captured(1) : QStringLiteral("O servidor");
    if (contemAlgum(texto, {QStringLiteral("channel binding required"), QStringLiteral("channel binding is required")}))
        return quem + QStringLiteral(" pediu um início de sessão inseguro, que lhe daria a password, e a ligação foi "
                                     "recusada sem a enviar.\rSe este é o servidor do escritório, peça ao administrador "
                                     "que use scram-sha-256.");
    if (contemAlgum(texto, {QStringLiteral("certificate verify failed"), QStringLiteral("does not match host name"),
                            QStringLiteral("could not get server's host name from server certificate")}))
        return quem + QStringLiteral(" apresentou um certificado que não é o do escritório e a ligação foi recusada sem "
                                     "enviar a password.\rVerifique o endereço do servidor ou peça ao administrador o "
                                     "certificado do servidor.");
    static const QRegularExpression semRaiz(QStringLiteral(
        "root certificate file \"([^\"]*)\" does not exist|could not get home directory to locate root certificate file"));
    if (const QRegularExpressionMatch r = semRaiz.match(texto); r.hasMatch())
        return QStringLiteral("A password não foi enviada ao servidor%1: falta neste posto o certificado do servidor do "
                              "escritório.\rCopie para %2 o certificado que o comando do servidor indica "
                              "(/etc/postgresql/15/zelvani/zelvani-servidor.crt no servidor).")
            .arg(m.hasMatch() ? QStringLiteral(" ") + m.captured(1) : QString(),
                 r.captured(1).isEmpty() ? QStringLiteral("~/.postgresql/root.crt") : r.captured(1));
    return QString();
}

QSqlError ErroSemCertificado(const QString &hostLibpq, const QString &caminho)
{
    // In libpq's words and under its name: never taken for a sentence of the program's own.
    return QSqlError(QStringLiteral("libpq"),
                     QStringLiteral("connection to server at \"%1\" failed: root certificate file \"%2\" does not exist")
                         .arg(hostLibpq, caminho),
                     QSqlError::ConnectionError);
}

namespace {

// Marks the failures the program itself found in the login's values (no server says this code).
const QString MarcaDoLogin = QStringLiteral("zelvani:login");

struct Falha {
    CausaFalhaLigacao causa;
    QString descricao;
};

Falha analisa(const QSqlError &erro)
{
    const QString texto = erro.databaseText().isEmpty() ? erro.text() : erro.databaseText();
    if (erro.nativeErrorCode() == MarcaDoLogin)
        return {CausaFalhaLigacao::DoLogin, texto};
    if (const QString seguranca = FalhaSegurancaLigacao(texto); !seguranca.isEmpty())
        return {CausaFalhaLigacao::Seguranca, seguranca};

    // A connection that waited at the door while a whole restore swapped the company's database
    // (the live one renamed away, the restored one renamed into its name) meets that rename once
    // the swap ends: the company is there a moment later, never a database to create.
    static const QRegularExpression baseTrocada(
        QStringLiteral("database \"([^\"]*)\" does not exist\\s*DETAIL:\\s*It seems to have just been dropped or renamed"));
    if (const QRegularExpressionMatch m = baseTrocada.match(texto); m.hasMatch())
        return {CausaFalhaLigacao::BaseEmTroca,
                QStringLiteral("A empresa (base de dados \"%1\") está a terminar uma reposição completa.\r"
                               "Tente entrar de novo dentro de instantes.")
                    .arg(m.captured(1))};

    static const QRegularExpression baseInexistente(QStringLiteral("database \"([^\"]*)\" does not exist"));
    if (const QRegularExpressionMatch m = baseInexistente.match(texto); m.hasMatch())
        return {CausaFalhaLigacao::BaseInexistente, QStringLiteral("A base de dados \"%1\" não existe no servidor.").arg(m.captured(1))};

    // Closed to connections (ALLOW_CONNECTIONS false), for everyone, the server's administrator too.
    static const QRegularExpression baseFechada(QStringLiteral("database \"([^\"]*)\" is not currently accepting connections"));
    if (const QRegularExpressionMatch m = baseFechada.match(texto); m.hasMatch())
        return {CausaFalhaLigacao::BaseFechada,
                QStringLiteral("A empresa (base de dados \"%1\") está fechada a novas ligações no servidor, como fica "
                               "quando uma reposição completa é interrompida.\rO administrador do servidor de base de "
                               "dados abre-a de novo ao entrar no programa.")
                    .arg(m.captured(1))};

    if (contemAlgum(texto, {QStringLiteral("too many clients"), QStringLiteral("connection slots are reserved"),
                            QStringLiteral("too many connections")}))
        return {CausaFalhaLigacao::ServidorCheio, QStringLiteral("O servidor não aceita mais ligações neste momento.\r"
                                                            "Tente de novo dentro de instantes.")};

    // NOLOGIN: the password was right (the server checks it first).
    static const QRegularExpression semEntrada(QStringLiteral("role \"([^\"]*)\" is not permitted to log in"));
    if (const QRegularExpressionMatch m = semEntrada.match(texto); m.hasMatch())
        return {CausaFalhaLigacao::LoginRecusado,
                QStringLiteral("O login \"%1\" está desactivado no servidor e não pode entrar.\r"
                               "O administrador foi avisado: no ecrã de utilizadores vê quando e porquê. "
                               "Peça-lhe que o active de novo.")
                    .arg(m.captured(1))};

    // The password was right; CONNECT on a company's database is its own logins' alone.
    static const QRegularExpression semAcesso(QStringLiteral("permission denied for database \"([^\"]*)\""));
    if (const QRegularExpressionMatch m = semAcesso.match(texto); m.hasMatch())
        return {CausaFalhaLigacao::LoginRecusado,
                QStringLiteral("Este login não tem acesso a esta empresa (base de dados \"%1\").\r"
                               "Peça acesso ao administrador da empresa.")
                    .arg(m.captured(1))};

    // Refused for the way it came in, whatever the password: the server's rules for this
    // workstation or this kind of login (peer and ident over a socket take only the
    // operating-system account of the same name).
    static const QRegularExpression semRegra(
        QStringLiteral("(?:no pg_hba\\.conf entry|pg_hba\\.conf rejects connection) for host \"([^\"]*)\""));
    const QRegularExpressionMatch regra = semRegra.match(texto);
    if (regra.hasMatch() && regra.captured(1) != u"[local]")
        return {CausaFalhaLigacao::LoginRecusado, QStringLiteral("O servidor não aceita ligações deste posto (%1).\r"
                                                    "Peça ao administrador do servidor que autorize este endereço.")
                                         .arg(regra.captured(1))};
    if (regra.hasMatch()
        || contemAlgum(texto, {QStringLiteral("peer authentication failed"), QStringLiteral("ident authentication failed"),
                               QStringLiteral("GSSAPI authentication failed")}))
        return {CausaFalhaLigacao::LoginRecusado,
                QStringLiteral("O servidor não aceita este login desta forma.\r"
                               "Use \"Autenticação SQL\" com o endereço do servidor ou peça ao administrador do servidor.")};

    static const QRegularExpression roleInexistente(QStringLiteral("role \"[^\"]*\" does not exist"));
    if (roleInexistente.match(texto).hasMatch()
        || contemAlgum(texto, {QStringLiteral("password authentication failed"), QStringLiteral("no password supplied")}))
        return {CausaFalhaLigacao::PasswordRecusada, QStringLiteral("A password está errada ou o login não existe no servidor.")};

    static const QStringList semServidor = [] {
        QStringList r{QStringLiteral("Connection refused"), QStringLiteral("could not connect to server"),
                      QStringLiteral("No such file or directory"), QStringLiteral("timeout expired"),
                      QStringLiteral("could not translate host name"), QStringLiteral("Network is unreachable"),
                      QStringLiteral("No route to host"), QStringLiteral("Connection timed out"),
                      QStringLiteral("server closed the connection unexpectedly"),
                      QStringLiteral("the database system is starting up"),
                      QStringLiteral("the database system is shutting down"),
                      QStringLiteral("the database system is not yet accepting connections")};
        // The same causes in the workstation's language ("Ligação recusada").
        for (const int numero : {ECONNREFUSED, ENOENT, ENETUNREACH, EHOSTUNREACH, ETIMEDOUT})
            r << QString::fromLocal8Bit(std::strerror(numero));
        return r;
    }();
    if (contemAlgum(texto, semServidor))
        return {CausaFalhaLigacao::SemServidor, QStringLiteral("O servidor não responde ou não é acessível.\r"
                                                          "Verifique o nome do servidor, a porta e a rede.")};

    // A failure the program made itself carries its own sentence (the driver and libpq name
    // their layer in driverText). Any other cause in the teller's words, never the server's.
    if (erro.driverText().isEmpty())
        return {CausaFalhaLigacao::Outra, texto};
    if (!erro.nativeErrorCode().isEmpty())
        return {CausaFalhaLigacao::Outra, FraseServidor(erro.nativeErrorCode(), texto)};
    return {CausaFalhaLigacao::Outra, QStringLiteral("Não foi possível estabelecer a ligação ao servidor de base de "
                                                     "dados.")};
}

} // namespace

QString DescricaoFalhaLigacao(const QSqlError &erro) { return analisa(erro).descricao; }

CausaFalhaLigacao CausaDaFalhaLigacao(const QSqlError &erro) { return analisa(erro).causa; }

QString MensagemFalhaLigacao(const QSqlError &erro)
{
    const Falha f = analisa(erro);
    const bool doLogin = f.causa == CausaFalhaLigacao::PasswordRecusada || f.causa == CausaFalhaLigacao::DoLogin;
    return doLogin ? QStringLiteral("Verifique o Login / Password Introduzidos\r\r") + f.descricao : f.descricao;
}

QSqlError ErroDoLogin(const QString &causa)
{
    return QSqlError(QString(), causa, QSqlError::ConnectionError, MarcaDoLogin);
}
