// Database connections: opening with either login kind, closing, testing, login lookup and
// the one-field read of a complete select.
#include "services/mervo.h"

#include "services/base_servidor_fechada.h"
#include "services/decifrador.h"
#include "services/falha_ligacao.h"
#include "services/servidor_texto.h"
#include "services/vigia_ligacao.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

struct Destino {
    QString servidor;
    QString baseDados;
    QString login;
    QString password;
    QString tipo;
    int comandoSegundos = 0;
    int ligacaoSegundos = 0;
};

// libpq database names are case-sensitive, and the server-level database has its own name.
QString nomeBaseDados(const QString &nome)
{
    const QString n = EDiv::TrimBrancos(nome).toLower();
    return n == u"master" ? QStringLiteral("postgres") : n;
}

// In the company database a server superuser, or a login that may act as the owner role, does
// its ordinary work as the program's group: no code stored in the database ever runs with more.
// The structure steps take the owner role for their own transaction. A role that does not exist
// is never asked about (pg_has_role would fail).
void trabalhaComoGrupo(const QSqlDatabase &db)
{
    const QString dono = QString::fromLatin1(Esquema::DonoBase), grupo = QString::fromLatin1(Esquema::GrupoPrograma);
    QSqlQuery q(db);
    executaIsolado(
        q, db,
        FragmentoSql(QStringLiteral(
                         "SELECT set_config('role', CAST(? AS text), false) "
                         "FROM pg_roles s, pg_database d JOIN pg_roles o ON o.oid = d.datdba "
                         "WHERE s.rolname = session_user AND d.datname = current_database() AND o.rolname IN (?, ?) "
                         "AND CASE WHEN s.rolsuper THEN true "
                         "WHEN NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = ?) "
                         "OR NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = ?) THEN false "
                         "ELSE pg_has_role(session_user, CAST(? AS name), 'MEMBER') "
                         "AND pg_has_role(session_user, CAST(? AS name), 'MEMBER') END"),
                     {grupo, dono, grupo, dono, grupo, dono, grupo}));
}

// Sets every parameter of `db` (a reused object keeps nothing of before) and opens it.
bool abrir(QSqlDatabase db, const Destino &d, QSqlError &erro)
{
    const QString tipo = d.tipo.toUpper();
    const bool sql = tipo == u"SQL";
    if (!sql && tipo != u"WIN") {
        erro = ErroDoLogin(QStringLiteral("Tipo de autenticação desconhecido: \"%1\"").arg(d.tipo));
        return false;
    }
    const EnderecoServidor endereco = EnderecoDoServidor(d.servidor);
    db.setHostName(endereco.hostLibpq());
    db.setPort(endereco.porta);
    db.setDatabaseName(nomeBaseDados(d.baseDados));
    // "WIN": libpq takes the operating-system account and needs no password.
    db.setUserName(sql ? d.login.toLower() : QString());
    db.setPassword(sql ? d.password : QString());
    QString opcoes = VigiaLigacao::opcoesLibpq(d.ligacaoSegundos);
    opcoes += OpcoesSegurancaLibpq(endereco.hostLibpq(), sql);
    db.setConnectOptions(opcoes);
    // Amounts are exact: every query on the connection reads numeric columns as the server's text.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Server time is the database's own time zone: no zone from the environment.
    qunsetenv("PGTZ");
    // A password goes to another machine only when it can prove to be the office's server:
    // without the certificate to check it against, no connection is even begun.
    if (const QString falta = CertificadoEmFalta(endereco.hostLibpq(), sql); !falta.isEmpty()) {
        erro = ErroSemCertificado(endereco.hostLibpq(), falta);
        return false;
    }
    if (!db.open()) {
        erro = db.lastError();
        return false;
    }
    // The session settings cannot fail on a connection just opened; nothing to report if they did.
    VigiaLigacao::defineNaSessao(db);
    QSqlQuery q(db);
    executaIsolado(q, db,
                   FragmentoSql(QStringLiteral("SELECT set_config('statement_timeout', ?, false)"),
                                {QString::number(qint64(qMax(0, d.comandoSegundos)) * 1000)}));
    // A commit is told "gravado" once it is on disk, whatever the login's, the database's or the
    // server's default says.
    executaIsolado(q, db, FragmentoSql("SELECT set_config('synchronous_commit', 'on', false)"));
    // Under "WIN" the login is the session's own (the server keeps ASCII only in the name).
    executaIsolado(q, db,
                   sql ? FragmentoSql(QStringLiteral("SELECT set_config('application_name', ?, false)"),
                                      {QStringLiteral("Zelvani:") + d.login.toLower()})
                       : FragmentoSql("SELECT set_config('application_name', 'Zelvani:' || session_user, false)"));
    trabalhaComoGrupo(db);
    return true;
}

// What a connection variable receives in place of its object: the shared connection stays
// under its own name (reconfigured from scratch), any other becomes a new private object.
Ligacao novoObjecto(const Ligacao &antigo)
{
    if (!antigo.ehGeral())
        return Ligacao::nova();
    if (!QSqlDatabase::contains(LigacaoGeral))
        QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), LigacaoGeral);
    return Ligacao::geral();
}

void fecharSeAberta(const Ligacao &conn)
{
    if (conn.aberta())
        conn.bd().close();
}

// The company database with the login values.
bool abrirLocal(const Ligacao &conn, const EstadoLogin &login, int comandoSegundos, int ligacaoSegundos,
                QSqlError &erro)
{
    const Destino destino{login.ServidorActual, login.BaseDadosActual, login.UtilizadorActual,
                          login.PasswordActual,  login.TipoAutenticacao, comandoSegundos,
                          ligacaoSegundos};
    return abrir(conn.bd(), destino, erro);
}

} // namespace

bool Mervo::Abre_Connexao(Ligacao &Connecxao, const QString &strServer, const QString &strEmpresa,
                          const QString &strLogin, QString &strPasswordDesencriptada,
                          const QString &strPasswordEncriptada, QString &strTipoAutentica, int intCommandTimeOut,
                          int intConnectionTimeOut, bool blnInibirMensagemERRO, QSqlError *erro)
{
    if (EDiv::TrimBrancos(strServer).isEmpty())
        return false;

    QSqlError falha;
    const auto falhou = [&] {
        if (erro)
            *erro = falha;
        if (!blnInibirMensagemERRO)
            Prompter::actual().alertInfo(QStringLiteral("Não foi possível estabelecer a Ligação"),
                                         MensagemFalhaLigacao(falha), 2, QStringLiteral("&Ok"));
        return false;
    };

    if (!EDiv::TrimBrancos(strPasswordEncriptada).isEmpty()) {
        try {
            strPasswordDesencriptada = Decifrador::actual().desencripta(strPasswordEncriptada);
        } catch (const RuntimeError &e) {
            falha = ErroDoLogin(e.info().description);
            return falhou();
        } catch (const std::exception &e) {
            falha = ErroDoLogin(QString::fromLocal8Bit(e.what()));
            return falhou();
        }
    }

    fecharSeAberta(Connecxao);
    Connecxao = novoObjecto(Connecxao);

    if (EDiv::TrimBrancos(strTipoAutentica).isEmpty())
        strTipoAutentica = QStringLiteral("SQL");

    const Destino destino{strServer, strEmpresa, strLogin, strPasswordDesencriptada, strTipoAutentica,
                          intCommandTimeOut, intConnectionTimeOut};
    if (!abrir(Connecxao.bd(), destino, falha))
        return falhou();
    if (erro)
        *erro = QSqlError();
    return true;
}

bool Mervo::Abre_Connexao_Local(Ligacao &Connecxao, int intCommandTimeOut, int intConnectionTimeOut,
                                bool blnInibirMensagemERRO, bool /*blnComPooling*/, bool SetNothing, QSqlError *erro)
{
    fecharSeAberta(Connecxao);
    if (SetNothing || Connecxao.vazia())
        Connecxao = novoObjecto(Connecxao);

    QSqlError falha;
    if (!abrirLocal(Connecxao, EstadoLogin::actual(), intCommandTimeOut, intConnectionTimeOut, falha)) {
        if (erro)
            *erro = falha;
        if (!blnInibirMensagemERRO)
            MensagemFalhaLocal(falha);
        return false;
    }
    if (erro)
        *erro = QSqlError();
    return true;
}

bool Mervo::Abre_Connexao_Login(Ligacao &Connecxao, const EstadoLogin &login, int intCommandTimeOut,
                                int intConnectionTimeOut, QSqlError *erro)
{
    fecharSeAberta(Connecxao);
    Connecxao = Ligacao::nova();
    QSqlError falha;
    const bool abriu = abrirLocal(Connecxao, login, intCommandTimeOut, intConnectionTimeOut, falha);
    if (erro)
        *erro = falha;
    return abriu;
}

void Mervo::MensagemFalhaLocal(const QSqlError &erro)
{
    Ponteiro::normal();
    ErrorInfo pendente = ErroBaseDados(erro);
    // Refused at the door: the connection's causes have their own sentences.
    if (pendente.estadoSql.isEmpty() && !pendente.detalheServidor.isEmpty())
        pendente.description = DescricaoFalhaLigacao(erro);
    Prompter::actual().alertError(QStringLiteral("Abre_Conexao_Local"), QString(), 0, 0, QString(), &pendente);
}

void Mervo::Fecha_Conneccao(Ligacao &conn)
{
    fecharSeAberta(conn);
    conn.esvaziar();
}

bool Mervo::Testa_Connection(const Ligacao &conn)
{
    if (!conn.aberta())
        return false;
    QSqlQuery q(conn.bd());
    return q.exec(QStringLiteral("SELECT 1"));
}

Mervo::ExisteLogin Mervo::Ver_se_Existe_Login(const QString &strServidor, const QString &strPassWDSQL,
                                              const QString &strLogin, QSqlError *erro)
{
    EstadoLogin &login = EstadoLogin::actual();
    Ligacao conn;
    QString password = strPassWDSQL;
    QSqlError falha;
    // The roles are the whole server's: a program login, kept out of the server's own database,
    // reads them from its company's.
    if (!Abre_Connexao(conn, strServidor, QStringLiteral("MASTER"), login.UtilizadorActual, password, QString(),
                       login.TipoAutenticacao, 120, 10, true, &falha)
        && !(BaseDoServidorFechada(falha)
             && Abre_Connexao(conn, strServidor, login.BaseDadosActual, login.UtilizadorActual, password, QString(),
                              login.TipoAutenticacao, 120, 10, true, &falha))) {
        Prompter::actual().alertInfo(QStringLiteral("Não foi possível estabelecer a Ligação"),
                                     MensagemFalhaLigacao(falha), 2, QStringLiteral("&Ok"));
        if (erro)
            *erro = falha;
        return ExisteLogin::Desconhecido;
    }
    ExisteLogin resultado = ExisteLogin::Desconhecido;
    {
        const QSqlDatabase db = conn.bd();
        QSqlQuery q(db);
        // Roles are kept lower-case; the name is lowered here as where roles are created.
        if (executaIsolado(q, db, FragmentoSql(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"),
                                               {strLogin.toLower()})))
            resultado = Consulta::proxima(q) ? ExisteLogin::Existe : ExisteLogin::Ausente;
        else
            falha = q.lastError();
    }
    if (erro)
        *erro = falha;
    Fecha_Conneccao(conn);
    return resultado;
}

bool Mervo::Sp_Detach_Db(const Ligacao &, const QString &) { return false; }

QVariant Mervo::Select_Retorna_Campo_var(const FragmentoSql &strSelect_Completo, const QString &strCampo_Retorno,
                                         const Ligacao &connectyon, bool blnRetornaCampoValor)
{
    const QVariant inicio = blnRetornaCampoValor ? QVariant(0) : QVariant();
    if (!connectyon.aberta())
        return inicio;
    const QSqlDatabase db = connectyon.bd();
    QSqlQuery q(db);
    if (!executaIsolado(q, db, strSelect_Completo) || !Consulta::proxima(q))
        return inicio;
    const int i = q.record().indexOf(strCampo_Retorno);
    if (i < 0 || q.isNull(i))
        return inicio;
    return q.value(i);
}
