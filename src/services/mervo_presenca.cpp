// User presence, login registration, the per-screen access check and the members that make
// and drop a table with an identity key.
//
// A login is present while the shared connection holds its presence on the server. Where the
// schema pass made the server's presence functions (app/sql/presenca.sql) they keep it: a lock
// only a session of that login can hold, taken and let go by the functions. A database the pass
// has not reached yet keeps the earlier programs' session advisory lock keyed on the
// lower-cased login, which the functions count too when that login's own session holds it.
// Either way taking it is the test, so two workstations can never both get in, and the server
// lets go of it when that connection ends for whatever reason.
#include "services/mervo.h"

#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "services/pesquisa_tabelas.h"
#include "services/presenca_recuperacao.h"
#include "services/presenca_servidor.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/prompter.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QSqlQuery>

namespace {

// The earlier programs' lock: the one-bigint form keyed on a 64-bit hash of the lower-cased
// login. pg_locks shows its high half as classid and its low half as objid, objsubid 1.
constexpr QLatin1String ChavePresenca("hashtextextended(lower(?::text), 0)");

QString condicaoBloqueio()
{
    return QStringLiteral("locktype = 'advisory' "
                          "AND database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                          "AND objsubid = 1 AND ((classid::int8 << 32) | objid::int8) = ")
           + ChavePresenca + QStringLiteral(" AND granted");
}

void reporta(const QSqlError &erro, const QString &titulo)
{
    const ErrorInfo info = ErroBaseDados(erro);
    PesquisaTabelas::partilhado().Erros(info.number, info.description, titulo, titulo);
}

// Plain identifiers only: the name goes into the statement's text.
bool nomeTabelaSimples(const QString &nome)
{
    if (nome.isEmpty())
        return false;
    for (const QChar c : nome)
        if (!(c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    return true;
}

bool executaDdl(const Ligacao &conn, const QString &sql)
{
    if (!conn.aberta())
        return false;
    const QSqlDatabase db = conn.bd();
    QSqlQuery q(db);
    return executaIsolado(q, db, FragmentoSql(sql));
}

} // namespace

void Mervo::CriaUtilizador()
{
    const QString login = EstadoLogin::actual().UtilizadorActual;
    if (EDiv::TrimBrancos(login).isEmpty())
        return;
    const Ligacao geral = Ligacao::geral();
    if (!geral.aberta())
        return;
    const QSqlDatabase db = geral.bd();
    // Any refusal is ignored, as a stored login's was on the unique index. A wait for another
    // session's lock (a colleague's uncommitted row of this login) is not: it ends at the
    // connection's bound and names who holds it.
    try {
        Salvaguarda passo(db);
        Consulta::executa(db, FragmentoSql(QStringLiteral("INSERT INTO tabutilizadores (utilizador) VALUES (?) "
                                                          "ON CONFLICT DO NOTHING"),
                                           {login}));
        passo.concluir();
    } catch (const RuntimeError &e) {
        if (EsperaExcedida::causa(e))
            throw Bloqueios::pelos(db, Bloqueios::tabelaBloqueada(QStringLiteral("TabUtilizadores"), false),
                                        QStringLiteral("A entrada esperou demasiado e não foi feita: a tabela "
                                                       "TabUtilizadores está bloqueada"));
    }
}

bool Mervo::Utilizador_Entrada(const QString &strUtilizador, bool *falhou)
{
    if (falhou)
        *falhou = false;
    const QString titulo = QStringLiteral("Registo do Utilizador");
    const QSqlDatabase db = Ligacao::geral().bd();
    QSqlError falha;
    const std::optional<bool> noServidor = PresencaServidor::existe(db, &falha);
    if (!noServidor) {
        if (falhou)
            *falhou = true;
        reporta(falha, titulo);
        return false;
    }
    // A lock this connection holds already is not taken twice: the server counts nested takes,
    // and one Utilizador_Saida must end the presence.
    const FragmentoSql sql =
        *noServidor
            ? FragmentoSql(QStringLiteral("SELECT zelvani_logins.presenca_entra(?, ?)"), {strUtilizador, PresencaRecuperacao::postoActual()})
            : FragmentoSql(QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM pg_locks WHERE pid = pg_backend_pid() "
                                          "AND ")
                               + condicaoBloqueio() + QStringLiteral(") THEN true ELSE pg_try_advisory_lock(")
                               + ChavePresenca + QStringLiteral(") END"),
                           {strUtilizador, strUtilizador});
    QSqlQuery q(db);
    if (!executaIsolado(q, db, sql) || !Consulta::proxima(q)) {
        if (falhou)
            *falhou = true;
        reporta(q.lastError(), titulo);
        return false;
    }
    return q.value(0).toBool();
}

Mervo::EstadoPresenca Mervo::Utilizador_EmUso(const QString &strUtilizador)
{
    const QString titulo = QStringLiteral("Verificação do Utilizador em Uso");
    Ligacao conn = Ligacao::geral();
    if (!conn.aberta()) {
        // A private connection, never the shared one opened behind the caller's back.
        conn = Ligacao();
        EstadoLogin &login = EstadoLogin::actual();
        QString password = login.PasswordActual;
        QSqlError falha;
        if (!Abre_Connexao(conn, login.ServidorActual, login.BaseDadosActual, login.UtilizadorActual, password,
                           QString(), login.TipoAutenticacao, 30, 60, false, &falha)) {
            if (!falha.isValid())
                falha = QSqlError(QString(), QStringLiteral("Servidor não indicado"), QSqlError::ConnectionError);
            reporta(falha, titulo);
            return EstadoPresenca::Desconhecido;
        }
    }

    EstadoPresenca resultado = EstadoPresenca::Desconhecido;
    QSqlError falha;
    {
        const QSqlDatabase db = conn.bd();
        QSqlQuery q(db);
        // pg_locks is read without taking a lock: a check never disturbs another workstation's take.
        const std::optional<bool> noServidor = PresencaServidor::existe(db, &falha);
        if (noServidor) {
            const FragmentoSql sql =
                *noServidor ? FragmentoSql(QStringLiteral("SELECT zelvani_logins.presenca_em_uso(?)"), {strUtilizador})
                            : FragmentoSql(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_locks WHERE ")
                                               + condicaoBloqueio() + u')',
                                           {strUtilizador});
            if (executaIsolado(q, db, sql) && Consulta::proxima(q))
                resultado = q.value(0).toBool() ? EstadoPresenca::EmUso : EstadoPresenca::Livre;
            else
                falha = q.lastError();
        }
    }
    if (!conn.ehGeral())
        Fecha_Conneccao(conn);
    if (resultado == EstadoPresenca::Desconhecido)
        reporta(falha, titulo);
    return resultado;
}

void Mervo::Utilizador_Saida(const QString &strUtilizador)
{
    const Ligacao geral = Ligacao::geral();
    if (!geral.aberta())
        return;
    const QSqlDatabase db = geral.bd();
    const std::optional<bool> noServidor = PresencaServidor::existe(db);
    if (!noServidor)
        return;
    // Only a lock this connection holds is let go: unlocking another would make the server warn.
    QSqlQuery q(db);
    executaIsolado(q, db,
                   *noServidor ? FragmentoSql(QStringLiteral("SELECT zelvani_logins.presenca_sai(?)"), {strUtilizador})
                               : FragmentoSql(QStringLiteral("SELECT pg_advisory_unlock(") + ChavePresenca
                                                  + QStringLiteral(") FROM pg_locks WHERE pid = pg_backend_pid() AND ")
                                                  + condicaoBloqueio(),
                                              {strUtilizador, strUtilizador}));
}

bool Mervo::Acesso(const QString &strNomeForm, const QString &strCaptionForm, const QString &strNomeObjecto,
                   bool blnMostraMensagem)
{
    const QString login = EstadoLogin::actual().UtilizadorActual;
    if (EstadoLogin::actual().semRestricoes(login))
        return true;

    // The application part of the key is fixed, whatever the executable is called.
    const QString chave = QStringLiteral("Zelvani") + strNomeForm + strCaptionForm + strNomeObjecto;
    const std::optional<QSqlRecord> linha = Consulta::primeiraLinha(
        Ligacao::geral().bd(), FragmentoSql(QStringLiteral("SELECT ctrlcap, value FROM acessos WHERE utilizador = ? "
                                                           "AND chave = ? ORDER BY numregisto LIMIT 1"),
                                            {login, chave}));
    bool permitido = false;
    QString ctrlCap;
    if (linha) {
        ctrlCap = linha->value(0).toString();
        permitido = !linha->isNull(1) && linha->value(1).toInt() == 1;
    }
    if (!permitido && blnMostraMensagem) {
        const QString texto = EDiv::TrimBrancos(strNomeObjecto).isEmpty()
                                  ? QStringLiteral("Acesso negado à opção ") + strCaptionForm
                                  : QStringLiteral("Acesso negado à funcionalidade ") + ctrlCap
                                        + QStringLiteral(" da opção ") + strCaptionForm;
        Prompter::actual().alertInfo(QStringLiteral("Controlo de acessos"), texto, 2, QStringLiteral("&Ok"));
    }
    return permitido;
}

bool Mervo::Cria_Tabela_Temporaria(const Ligacao &Connectass, const QString &strTabela)
{
    if (!nomeTabelaSimples(strTabela))
        return false;
    return executaDdl(Connectass, QStringLiteral("CREATE TABLE %1 (numregisto bigint GENERATED BY DEFAULT AS IDENTITY "
                                                 "NOT NULL, CONSTRAINT prk_%1 PRIMARY KEY (numregisto))")
                                      .arg(strTabela));
}

bool Mervo::Elimina_Tabela_Temporaria(const Ligacao &Connectass, const QString &strTabela)
{
    if (!nomeTabelaSimples(strTabela))
        return false;
    return executaDdl(Connectass, QStringLiteral("DROP TABLE %1").arg(strTabela));
}
