/*
 * Streams table rows out of and into PostgreSQL with COPY, and readies tables to be replaced.
 * tabelas describes the schema, exportaLinhas reads rows and Carga writes them, both on the libpq
 * connection under the QSqlDatabase. Around a load, bloqueiaTodas takes the locks in one fixed
 * order, apaga empties, mudaEstrutura adds or widens columns and analisa refreshes statistics.
 * While a Carga is open its connection is in COPY mode and takes no other statement until termina
 * or the destructor ends it, so locking, emptying and structure changes come first.
 */
#include "app/adatabase.h"
#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "services/leitura_limitada.h"
#include "services/vigia_ligacao.h"
#include "transferencia/transferencia_dados.h"

#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/esquema_verbos.h"
#include "util/frases_servidor.h"
#include "util/ligacao_pq.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include <poll.h>

namespace TransferenciaDados {

namespace {

using FicheiroTabelaDat::Genero;

constexpr qsizetype TamanhoBloco = 256 << 10;

// A name the server itself gave, quoted as it is stored.
QString ident(const QString &nome) { return u'"' + QString(nome).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// A failure told by the teller, after the step or table it stopped.
RuntimeError noPasso(const QString &passo, ErrorInfo info)
{
    info.description = passo + QStringLiteral(": ") + info.description;
    return RuntimeError(std::move(info));
}

[[noreturn]] void falhaPq(pg_conn *pq, const QString &passo)
{
    throw noPasso(passo, ErroLigacaoPq(pq));
}

// Drains every result, since libpq takes no new command until PQgetResult gives null. A failure
// with an SQLSTATE is thrown once the rest is drained; one without is held back, because a later
// result may name the cause better.
void exigeResultado(pg_conn *pq, const QString &passo)
{
    std::optional<ErrorInfo> falha;
    while (PGresult *r = PQgetResult(pq)) {
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            falha = ErroResultadoPq(r, pq);
            if (!falha->estadoSql.isEmpty()) {
                PQclear(r);
                while (PGresult *resto = PQgetResult(pq))
                    PQclear(resto);
                throw noPasso(passo, *falha);
            }
        }
        PQclear(r);
    }
    if (falha)
        throw noPasso(passo, *falha);
}

// Maps the server's type text to a kind, the first match deciding. "character varying(60)" gives
// Varchar with size 60, "ci20" gives Varchar with size 20 and dominioCi set, "numeric(10,2)"
// misses the exact money test and falls to Numerico, and "integer" ends as Texto. A column the
// schema does not know keeps the server's name.
ColunaBd colunaDoServidor(const TabelaEsquema *te, const QString &nomePg, const QString &tipo)
{
    ColunaBd c;
    c.nomePg = nomePg;
    const ColunaEsquema *ce = te ? te->coluna(nomePg) : nullptr;
    c.nome = ce ? ce->nome : nomePg;
    static const QRegularExpression varchar(QStringLiteral("^character varying\\((\\d+)\\)$"));
    static const QRegularExpression ci(QStringLiteral("^ci(\\d+)$"));
    if (const auto m = varchar.match(tipo); m.hasMatch()) {
        c.genero = Genero::Varchar;
        c.tamanho = m.captured(1).toInt();
    } else if (const auto d = ci.match(tipo); d.hasMatch()) {
        c.genero = Genero::Varchar;
        c.tamanho = d.captured(1).toInt();
        c.dominioCi = true;
    } else if (tipo == u"smallint") {
        c.genero = Genero::Smallint;
    } else if (tipo == u"numeric(19,4)") {
        c.genero = Genero::Dinheiro;
    } else if (tipo.startsWith(u"timestamp")) {
        c.genero = Genero::DataHora;
    } else if (tipo == u"bytea") {
        c.genero = Genero::Imagem;
    } else if (tipo.startsWith(u"numeric")) {
        c.genero = Genero::Numerico;
    } else {
        c.genero = Genero::Texto;
    }
    return c;
}

// Dates take a fixed mask, so the session's DateStyle does not alter them; bytes leave as plain
// hex without the \x prefix, ready for fromHex in exportaLinhas.
QString expressao(const ColunaBd &c)
{
    const QString n = ident(c.nomePg);
    switch (c.genero) {
    case Genero::DataHora:
        return QStringLiteral("to_char(%1, 'YYYY-MM-DD\"T\"HH24:MI:SS')").arg(n);
    case Genero::Imagem:
        return QStringLiteral("encode(%1, 'hex')").arg(n);
    default:
        return n + QStringLiteral("::text");
    }
}

// COPY's text format: "\N" is NULL, backslash escapes the rest. Into `r`, its room kept.
void desescapa(const char *p, qsizetype n, QByteArray &r)
{
    r.resize(0);
    const char *const fim = p + n;
    while (p < fim) {
        const char *q = static_cast<const char *>(std::memchr(p, '\\', static_cast<std::size_t>(fim - p)));
        if (!q || q + 1 == fim) {
            r.append(p, fim - p);
            return;
        }
        r.append(p, q - p);
        const char c = q[1];
        switch (c) {
        case 'n': r.append('\n'); break;
        case 't': r.append('\t'); break;
        case 'r': r.append('\r'); break;
        case 'b': r.append('\b'); break;
        case 'f': r.append('\f'); break;
        case 'v': r.append('\v'); break;
        default: r.append(c); break;
        }
        p = q + 2;
    }
}

// The reverse of desescapa for the four characters that COPY's text format cannot carry raw. Runs
// between them are appended whole. A raw tab would split the value into two columns and a raw
// newline would end the row.
void escapa(QByteArray &b, QByteArrayView v)
{
    const char *p = v.data();
    const char *const fim = p + v.size();
    while (p < fim) {
        const char *q = p;
        while (q < fim && *q != '\\' && *q != '\t' && *q != '\n' && *q != '\r')
            ++q;
        b.append(p, q - p);
        if (q == fim)
            break;
        switch (*q) {
        case '\\': b.append("\\\\", 2); break;
        case '\t': b.append("\\t", 2); break;
        case '\n': b.append("\\n", 2); break;
        default: b.append("\\r", 2); break;
        }
        p = q + 1;
    }
}

} // namespace

// Reads the ordinary tables of the current schema with their live columns. Rows arrive sorted by
// table and column number, so comparing with the last entry is enough to see a new table begin.
// The identity column goes to identidade and stays out of colunas.
QList<TabelaBd> tabelas(const QSqlDatabase &db)
{
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql(QStringLiteral(
                "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), a.attidentity <> '' "
                "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
                "WHERE c.relkind = 'r' AND c.relnamespace = current_schema()::regnamespace "
                "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY c.relname, a.attnum")));
    QList<TabelaBd> r;
    while (Consulta::proxima(q)) {
        const QString tabela = q.value(0).toString();
        if (r.isEmpty() || r.last().nomePg != tabela) {
            const TabelaEsquema *te = Esquema::tabela(tabela);
            r << TabelaBd{te ? te->nome : tabela, tabela, QString(), {}};
        }
        TabelaBd &t = r.last();
        if (q.value(3).toBool()) {
            if (t.identidade.isEmpty())
                t.identidade = q.value(1).toString();
            continue;
        }
        t.colunas << colunaDoServidor(Esquema::tabela(tabela), q.value(1).toString(), q.value(2).toString());
    }
    std::stable_sort(r.begin(), r.end(), [](const TabelaBd &a, const TabelaBd &b) {
        return a.nome.compare(b.nome, Qt::CaseInsensitive) < 0;
    });
    return r;
}

// Counts through the bounded read, so that a locked table does not hold the caller. A wait past
// the limit gives no number and the reason; any other RuntimeError gives 0 with no reason.
ContagemRegistos contaRegistos(LeituraLimitada &leitura, const TabelaBd &t)
{
    qint64 n = 0;
    try {
        leitura.executa(
            [&] {
                n = Consulta::primeiroValor(leitura.bd(), FragmentoSql(QStringLiteral("SELECT count(*) FROM ") + ident(t.nomePg)))
                        .toLongLong();
            },
            QStringLiteral("O número de registos da tabela %1 não foi lido: a tabela está bloqueada").arg(t.nome),
            {t.nomePg});
    } catch (const EsperaExcedida &e) {
        return {std::nullopt, e.info().description};
    } catch (const RuntimeError &) {
        return {0, QString()};
    }
    return {n, QString()};
}

// Must come before any query of a transaction already begun: PostgreSQL refuses a new isolation
// level once one has run. From then on the transaction's reads see one snapshot, so tables
// exported one after another agree with each other.
void iniciaInstantaneo(const QSqlDatabase &db)
{
    Consulta::executa(db, FragmentoSql("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY"));
}

// Hands the table to linha one row at a time, values in the order of t.colunas. The same
// LinhaTexto is refilled for each row, so the callback must copy what it wants to keep. The
// identity column only sets the order of the rows.
void exportaLinhas(const QSqlDatabase &db, const TabelaBd &t, const std::function<void(const LinhaTexto &)> &linha)
{
    pg_conn *pq = ligacaoPq(db);
    if (!pq)
        falhaPq(pq, t.nome);
    QStringList exprs;
    for (const ColunaBd &c : t.colunas)
        exprs << expressao(c);
    // A table whose only column is the identity still has rows to count.
    const QString lista = exprs.isEmpty() ? QStringLiteral("1") : exprs.join(QStringLiteral(", "));
    // A table without identity goes in the server's order.
    const QString ordem = t.identidade.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + ident(t.identidade);
    const QString sql = QStringLiteral("COPY (SELECT %1 FROM %2%3) TO STDOUT").arg(lista, ident(t.nomePg), ordem);
    PGresult *r = PQexec(pq, sql.toUtf8().constData());
    if (PQresultStatus(r) != PGRES_COPY_OUT) {
        const ErrorInfo falha = ErroResultadoPq(r, pq);
        PQclear(r);
        throw noPasso(t.nome, falha);
    }
    PQclear(r);
    LinhaTexto l;
    const qsizetype n = t.colunas.size();
    for (;;) {
        char *buf = nullptr;
        const int tam = PQgetCopyData(pq, &buf, 0);
        if (tam == -1)
            break;
        if (tam < 0)
            falhaPq(pq, t.nome);
        l.valores.resize(n);
        l.nulos.resize(n);
        qsizetype inicio = 0;
        qsizetype fim = tam;
        if (fim > 0 && buf[fim - 1] == '\n')
            --fim;
        // Raw tabs only separate columns, since a tab inside a value arrives escaped. For the row
        // 12, tab, \N the first cut is at 2, giving "12", and the second value starts at 3 and is
        // NULL.
        for (qsizetype i = 0; i < n; ++i) {
            const void *tab = std::memchr(buf + inicio, '\t', static_cast<std::size_t>(qMax<qsizetype>(0, fim - inicio)));
            const qsizetype corte = tab ? static_cast<const char *>(tab) - buf : qMax(fim, inicio);
            const qsizetype comp = corte - inicio;
            // Tested before unescaping: a text that really is \N arrives with its backslash
            // doubled, three characters long.
            l.nulos[i] = comp == 2 && buf[inicio] == '\\' && buf[inicio + 1] == 'N';
            if (l.nulos[i])
                l.valores[i].resize(0);
            else if (t.colunas[i].genero == Genero::Imagem)
                l.valores[i] = QByteArray::fromHex(QByteArray::fromRawData(buf + inicio, comp));
            else
                desescapa(buf + inicio, comp, l.valores[i]);
            inicio = corte + 1;
        }
        PQfreemem(buf);
        linha(l);
    }
    // The end of the data is not yet success: the command's own result follows and may still carry
    // an error.
    exigeResultado(pq, t.nome);
}

void limitaEsperaBloqueio(const QSqlDatabase &db) { Bloqueios::limitaEspera(db); }

namespace {

const QString AdministradorServidor = QStringLiteral("o administrador do servidor de base de dados");

// Tables every entry writes or reads: nobody holds DELETE on them, so that nobody can lock them
// whole; a restore locks and empties them through the server's function, which says who may.
bool pelaFuncao(const QString &tabela)
{
    for (const char *t : {"ParamGeral", "TabUtilizadores", "SegurancasConfigura"})
        if (tabela.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The flag tells the server's function whether to empty the table as well: false is passed where
// only the lock is wanted, true by apaga.
FragmentoSql repoePelaFuncao(const QString &tabela, bool esvazia)
{
    return FragmentoSql(QStringLiteral("SELECT zelvani_repoe_tabela(?, ?)"), {tabela, esvazia});
}

// Replaced only as the owner role: the tables the program's group may not both empty and
// refill (the rights, the users, the logs, the version stamp, the numbering row).
const QStringList &tabelasDoDono()
{
    static const QStringList t = [] {
        QStringList r;
        for (const VerbosTabela &v : Esquema::verbos())
            if (!v.repostaPeloGrupo() && !pelaFuncao(v.tabela))
                r << v.tabela;
        return r;
    }();
    return t;
}

// Who else the server lets write a guarded table.
QString quemRepoe(const QString &tabela)
{
    if (tabela.compare(QStringLiteral("ParamGeral"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("um utilizador com acesso a gravar os \"Parâmetros Gerais da Aplicação\"");
    if (tabela.compare(QStringLiteral("TabUtilizadores"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("um administrador do programa");
    if (tabela.compare(QStringLiteral("SegurancasConfigura"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("um utilizador com acesso a alterar o agendamento das \"Seguranças e Reposição da "
                              "Base de Dados\"");
    return AdministradorServidor;
}

} // namespace

// Tells beforehand which tables this login may not replace, and who may. Owner-role tables are
// judged by the login's rights, asked only when the list holds one; the others are tried with a
// statement that removes no row. The transaction is never confirmed, and the timeout set in it
// ends with it.
QList<TabelaRecusada> tabelasRecusadas(const QSqlDatabase &db, const QList<TabelaBd> &tabelas)
{
    QList<TabelaRecusada> r;
    bool doDono = false;
    for (const TabelaBd &t : tabelas)
        doDono = doDono || tabelasDoDono().contains(t.nome, Qt::CaseInsensitive);
    const bool dono = doDono && ADataBase::PodeAlterarEstrutura(Ligacao(db));
    const Transaccao sonda(db);
    Consulta::executa(db, FragmentoSql("SET LOCAL lock_timeout = '10s'"));
    for (const TabelaBd &t : tabelas) {
        const QString &tabela = t.nome;
        if (tabelasDoDono().contains(tabela, Qt::CaseInsensitive)) {
            if (!dono)
                r << TabelaRecusada{tabela, AdministradorServidor};
            continue;
        }
        // The guards are the server's: an empty delete (or the function's lock) meets its
        // privileges and its statement triggers as the restore's own delete would.
        Salvaguarda passo(db);
        QSqlQuery q(db);
        const FragmentoSql prova = pelaFuncao(tabela)
                                       ? repoePelaFuncao(tabela, false)
                                       : FragmentoSql(QStringLiteral("DELETE FROM %1 WHERE false").arg(ident(t.nomePg)));
        // Only 42501, insufficient privilege, is a refusal. Any other failure, such as the 10 s
        // lock timeout, leaves the table off the list.
        if (!executaIsolado(q, db, prova) && q.lastError().nativeErrorCode() == QLatin1String("42501"))
            r << TabelaRecusada{tabela, quemRepoe(tabela)};
    }
    return r;
}

// Takes the owner role once, at the first table of the list that needs it, and holds it in m_dono;
// with no such table nothing is taken. A login that may not act as the owner is refused with
// 42501.
DonoDasTabelasGuardadas::DonoDasTabelasGuardadas(const QSqlDatabase &db, const QStringList &tabelas)
{
    for (const QString &tabela : tabelas) {
        if (!tabelasDoDono().contains(tabela, Qt::CaseInsensitive))
            continue;
        if (!ADataBase::PodeAlterarEstrutura(Ligacao(db)))
            throw RuntimeError(NumeroErroSqlState(QStringLiteral("42501")),
                               QStringLiteral("A tabela %1 só pode ser reposta pelo administrador do servidor de base de dados.")
                                   .arg(tabela));
        m_dono.emplace(db);
        return;
    }
}

// Adds the new columns first, as they do not disturb the views, then widens. The views are taken
// away once for all the widenings and rebuilt after the last, from the list RetiraVistas returned
// and still under the owner role.
void mudaEstrutura(const QSqlDatabase &db, const QString &tabela, const MudancaEstrutura &m)
{
    if (m.vazia())
        return;
    // The structure is the owner role's: only a login that may act as it changes it, and a
    // refusal comes before any change.
    const ADataBase::PapelDono dono(db);
    for (const MudancaEstrutura::Acrescimo &a : m.acrescentar)
        adicionaColuna(db, tabela, a.coluna, a.tipoPg);
    if (m.alargar.isEmpty())
        return;
    // A view forbids a new type for a column it reads.
    const QStringList vistas = ADataBase::RetiraVistas(db);
    for (const MudancaEstrutura::Alargamento &a : m.alargar)
        alargaColuna(db, tabela, a.coluna, a.tamanho, a.dominioCi);
    ADataBase::RefazVistas(db, vistas);
}

void adicionaColuna(const QSqlDatabase &db, const QString &tabela, const QString &coluna, const QString &tipoPg)
{
    Consulta::executa(db, FragmentoSql(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(tabela, coluna, tipoPg)));
}

// With tamanho 60 the new type is varchar(60), or the domain ci60 when dominioCi is set. The
// domain is made when the schema lacks it and reused by later calls, since CREATE DOMAIN has no IF
// NOT EXISTS.
void alargaColuna(const QSqlDatabase &db, const QString &tabela, const QString &coluna, int tamanho, bool dominioCi)
{
    QString tipo = QStringLiteral("varchar(%1)").arg(tamanho);
    if (dominioCi) {
        tipo = QStringLiteral("ci%1").arg(tamanho);
        const QVariant existe = Consulta::primeiroValor(
            db, FragmentoSql(QStringLiteral("SELECT 1 FROM pg_type WHERE typname = ? AND typnamespace = "
                                            "current_schema()::regnamespace"),
                             {tipo}));
        if (!existe.isValid())
            Consulta::executa(db, FragmentoSql(QStringLiteral("CREATE DOMAIN %1 AS citext CHECK (char_length(VALUE) <= %2)")
                                                   .arg(tipo)
                                                   .arg(tamanho)));
    }
    Consulta::executa(db, FragmentoSql(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(tabela, coluna, tipo)));
}

namespace {

bool mesmaTabela(const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// EXCLUSIVE mode keeps every other writer out while plain SELECTs go on, and lasts until the
// transaction ends.
void bloqueiaTabela(const QSqlDatabase &db, const QString &tabela)
{
    Consulta::executa(db, pelaFuncao(tabela)
                              ? repoePelaFuncao(tabela, false)
                              : FragmentoSql(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(tabela)));
}

// One of the savers' locks, within the bounded wait; past it the failure names who holds it, as a
// table's lock not granted is told.
void tomaDosGravadores(const QSqlDatabase &db, const QString &tabela, const std::function<void()> &toma,
                       const FragmentoSql &bloqueios)
{
    Bloqueios::tomaComLimite(
        db, toma, bloqueios,
        QStringLiteral("A reposição esperou demasiado e nada foi alterado: a tabela %1 está bloqueada").arg(tabela));
}

} // namespace

// Takes the locks a replacement needs. Order is the point: two transactions taking the same locks
// in different orders can each wait for the other until the server ends one. emCurso, when given,
// names the table being tried, so that after an exception the caller knows where it stopped.
void bloqueiaTodas(const QSqlDatabase &db, const QStringList &tabelas, QString *emCurso)
{
    const auto tem = [&](const char *t) {
        return std::any_of(tabelas.cbegin(), tabelas.cend(), [t](const QString &x) { return mesmaTabela(x, t); });
    };
    const auto marca = [&](const QString &t) {
        if (emCurso)
            *emCurso = t;
    };
    const auto bloqueiaSeTem = [&](const char *t) {
        if (tem(t)) {
            marca(QLatin1String(t));
            bloqueiaTabela(db, QLatin1String(t));
        }
    };
    // The tables of the trips and budgets, in the locks' one order (docs/desenvolvimento.md): the
    // trip tables, lock 8, the savers' turn, then the tables the writers reach in their turn.
    static const char *const antesDaVez[] = {"MovViagens", "MovViagens_Linhas"};
    static const char *const depoisDaVez[] = {"Locker", "MovViagens_CCustos", "MovCentroCustosOrc", "MovDocumentos",
                                              "MovDocumentosBin", "LogGeral"};
    const auto ordenada = [](const QString &t) {
        for (const char *x : antesDaVez)
            if (mesmaTabela(t, x))
                return true;
        for (const char *x : depoisDaVez)
            if (mesmaTabela(t, x))
                return true;
        return false;
    };
    // The others first, in the order given: no writer of the trips or the budgets writes them.
    for (const QString &t : tabelas)
        if (!ordenada(t)) {
            marca(t);
            bloqueiaTabela(db, t);
        }
    for (const char *t : antesDaVez)
        bloqueiaSeTem(t);
    const bool centros = tem("MovViagens_CCustos");
    const bool orcamento = tem("MovCentroCustosOrc");
    if (centros || orcamento || tem("Locker") || tem("MovDocumentos") || tem("MovDocumentosBin")) {
        // As a trip save reaches them: a stored trip's centre rows (8), the savers' turn (7, with
        // the Locker row); every writer that writes these tables holds one of the two by then.
        QString primeira;
        for (const char *t : depoisDaVez)
            if (primeira.isEmpty() && tem(t))
                primeira = QLatin1String(t);
        // The two locks below belong to no single table, so a failure is told under the first
        // table present in the order of depoisDaVez: for LogGeral and MovDocumentos that is
        // MovDocumentos.
        marca(primeira);
        tomaDosGravadores(db, primeira, [&] { Bloqueios::tomaDoPrograma(db, Esquema::BloqueioCentrosViagens); },
                          Bloqueios::bloqueioDoPrograma(Esquema::BloqueioCentrosViagens));
        // The holder may show up either under the program's lock or as the transaction in the
        // Locker row's xmax, so the query that names it looks at both.
        tomaDosGravadores(
            db, primeira,
            [&] {
                Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT zelvani_prende_numeracao(?)"),
                                                   {QStringLiteral("Repondo Tabela ") + primeira}));
            },
            Bloqueios::bloqueioDoPrograma(Esquema::BloqueioViagens) + FragmentoSql(" OR ")
                + Bloqueios::linhasBloqueadas(FragmentoSql("SELECT xmax FROM locker")));
    }
    bloqueiaSeTem("Locker");
    bloqueiaSeTem("MovViagens_CCustos");
    if (centros || orcamento) {
        // The budget's lock before its rows move (the centre rows' trigger moves them) and before
        // the activity log, which the budget screen's writers write holding it.
        const QString tabela = orcamento ? QStringLiteral("MovCentroCustosOrc") : QStringLiteral("MovViagens_CCustos");
        marca(tabela);
        tomaDosGravadores(db, tabela, [&] { Bloqueios::tomaDoPrograma(db, Esquema::BloqueioOrcamento); },
                          Bloqueios::bloqueioDoPrograma(Esquema::BloqueioOrcamento));
    }
    bloqueiaSeTem("MovCentroCustosOrc");
    bloqueiaSeTem("MovDocumentos");
    bloqueiaSeTem("MovDocumentosBin");
    // Every transaction writes its activity log last.
    bloqueiaSeTem("LogGeral");
}

void bloqueia(const QSqlDatabase &db, const QString &tabela) { bloqueiaTodas(db, {tabela}); }

// A plain DELETE takes only a ROW EXCLUSIVE lock, which lets other writers in: what keeps them out
// is the lock from bloqueia or bloqueiaTodas, taken earlier in the same transaction.
void apaga(const QSqlDatabase &db, const QString &tabela)
{
    Consulta::executa(db, pelaFuncao(tabela)
                              ? repoePelaFuncao(tabela, true)
                              : FragmentoSql(QStringLiteral("DELETE FROM %1").arg(tabela)));
}

void analisa(const QSqlDatabase &db, const QString &tabela)
{
    // Statistics only, and only the table's owner may gather them: a session that may act as
    // the owner does so for the statement, any other leaves them to autovacuum (the server
    // would just warn that it skipped the table). A failure changes nothing.
    try {
        Transaccao t(db);
        const QVariant dono = Consulta::primeiroValor(
            db, FragmentoSql(QStringLiteral("SELECT pg_get_userbyid(c.relowner) FROM pg_class c "
                                            "WHERE c.oid = to_regclass(?) "
                                            "AND pg_has_role(session_user, c.relowner, 'MEMBER')"),
                             {tabela}));
        if (dono.isNull())
            return;
        // The third argument, true, limits the role to this transaction: the session has its own
        // role back when it ends.
        Consulta::executa(db, FragmentoSql(QStringLiteral("SELECT set_config('role', ?, true)"), {dono.toString()}));
        Consulta::executa(db, FragmentoSql(QStringLiteral("ANALYZE %1").arg(tabela)));
        t.confirmar();
    } catch (const RuntimeError &) {
    }
}

// Shares the statements out among the connections, each running one at a time. With three
// connections and five statements, three go out together and the fourth goes to whichever
// connection is done first, so no statement may depend on another. After a failure nothing new is
// sent, those already running are waited for, and the first failure is thrown.
void executaEmParalelo(const QList<QSqlDatabase> &ligacoes, const QStringList &instrucoes)
{
    struct Em {
        pg_conn *pq = nullptr;
        QString sql;
        bool ocupada = false;
    };
    std::vector<Em> em;
    for (const QSqlDatabase &db : ligacoes) {
        pg_conn *pq = ligacaoPq(db);
        if (!pq)
            falhaPq(pq, QStringLiteral("ligação"));
        em.push_back({pq, {}, false});
    }
    qsizetype proxima = 0;
    std::optional<RuntimeError> falha;
    for (;;) {
        for (Em &e : em) {
            if (e.ocupada || falha || proxima >= instrucoes.size())
                continue;
            e.sql = instrucoes[proxima++];
            if (PQsendQuery(e.pq, e.sql.toUtf8().constData()) != 1) {
                falha = noPasso(e.sql, ErroLigacaoPq(e.pq));
                continue;
            }
            e.ocupada = true;
        }
        std::vector<pollfd> espera;
        for (const Em &e : em)
            if (e.ocupada)
                espera.push_back({PQsocket(e.pq), POLLIN, 0});
        if (espera.empty())
            break;
        if (poll(espera.data(), espera.size(), -1) < 0 && errno != EINTR)
            falhaPq(em.front().pq, QStringLiteral("poll"));
        for (Em &e : em) {
            if (!e.ocupada)
                continue;
            // The connection is lost: it is marked free so that the loop can end, and the recorded
            // failure keeps it from being given more work.
            if (!PQconsumeInput(e.pq)) {
                if (!falha)
                    falha = noPasso(e.sql, ErroLigacaoPq(e.pq));
                e.ocupada = false;
                continue;
            }
            // Takes only the results that are already whole, so PQgetResult does not block here
            // and the other connections are not kept waiting.
            while (e.ocupada && !PQisBusy(e.pq)) {
                PGresult *r = PQgetResult(e.pq);
                if (!r) {
                    e.ocupada = false;
                    break;
                }
                const ExecStatusType s = PQresultStatus(r);
                if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && !falha)
                    falha = noPasso(e.sql, ErroResultadoPq(r, e.pq));
                PQclear(r);
            }
        }
    }
    if (falha)
        throw *falha;
}

// Opens the COPY and switches the connection to non-blocking. Rows then come by linha, by nulo,
// texto and bytes closed with fimLinha, or by linhasTexto, and termina ends them. Values must
// follow the order of colunas, since COPY tells them apart only by position.
Carga::Carga(const QSqlDatabase &db, const QString &tabela, const QStringList &colunas) : m_db(db)
{
    pg_conn *pq = ligacaoPq(db);
    if (!pq)
        falhaPq(pq, tabela);
    const QString sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(tabela, colunas.join(QStringLiteral(", ")));
    PGresult *r = PQexec(pq, sql.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
    ErrorInfo erro = ok ? ErrorInfo{} : ErroResultadoPq(r, pq);
    PQclear(r);
    if (!ok) {
        erro.number = ErroNumero::FalhaLigacao;
        throw noPasso(tabela, erro);
    }
    m_fluxo = std::make_unique<VigiaLigacao::FluxoParaServidor>(PQsocket(pq));
    m_aberta = true;
    m_bloco.reserve(TamanhoBloco + 65536);
    // The rows go out while the next ones are being made: libpq queues a block without
    // waiting for the server to take it.
    PQsetnonblocking(pq, 1);
}

Carga::~Carga()
{
    if (m_aberta) {
        // Abandoned half-way (an exception): the server ends the COPY with an error and the
        // caller's transaction rolls back.
        pg_conn *pq = ligacaoPq(m_db);
        // Its answer is not looked at: the COPY is being given up either way, and a destructor
        // must not throw.
        esvazia(pq);
        // Blocking again, so that PQputCopyEnd can send its message whole; draining the results
        // then leaves COPY mode and lets the caller's rollback go out.
        PQsetnonblocking(pq, 0);
        PQputCopyEnd(pq, "interrompida");
        while (PGresult *r = PQgetResult(pq))
            PQclear(r);
    }
}

// Writes one whole row, choosing the form by each variant's type; what is neither null nor bytes
// goes through its text form. The values 5, null and "x" go out as 5, tab, \N, tab, x and a
// newline.
void Carga::linha(const QList<QVariant> &valores)
{
    for (const QVariant &v : valores) {
        if (v.isNull())
            nulo();
        else if (v.typeId() == QMetaType::QByteArray)
            bytes(v.toByteArray());
        else
            texto(v.toString().toUtf8());
    }
    fimLinha();
}

// Puts the tab before every value but the row's first, so the last has none after it. Each value
// method calls it once, before writing.
void Carga::separa()
{
    if (!m_inicioLinha)
        m_bloco.append('\t');
    m_inicioLinha = false;
}

void Carga::nulo()
{
    separa();
    m_bloco.append("\\N", 2);
}

// An empty text writes nothing after its separator, which COPY reads as an empty text and not as
// NULL.
void Carga::texto(QByteArrayView utf8)
{
    separa();
    escapa(m_bloco, utf8);
}

// Writes bytea's hex form straight into the block: a doubled backslash, which COPY reads as one,
// then x and two digits for each byte. The bytes 0F A0 become \\x0fa0. Hex digits need no
// escaping, so escapa is not called.
void Carga::bytes(QByteArrayView b)
{
    separa();
    static constexpr char hex[] = "0123456789abcdef";
    m_bloco.append("\\\\x", 3);
    const qsizetype inicio = m_bloco.size();
    m_bloco.resize(inicio + 2 * b.size());
    char *d = m_bloco.data() + inicio;
    for (const char c : b) {
        *d++ = hex[static_cast<unsigned char>(c) >> 4];
        *d++ = hex[static_cast<unsigned char>(c) & 0xF];
    }
}

// Takes rows already in COPY's text form, escaped and each ending in a newline. It must come
// between rows, not after a value that fimLinha has yet to close, as the text is joined without
// any check.
void Carga::linhasTexto(QByteArrayView linhas)
{
    m_bloco.append(linhas.data(), linhas.size());
    m_inicioLinha = true;
    avanca();
}

void Carga::fimLinha()
{
    m_bloco.append('\n');
    m_inicioLinha = true;
    avanca();
}

// Runs at row ends. A full block is sent; below that size, bytes still waiting in libpq are pushed
// on about every PassoEnvio bytes of new rows, without waiting for the socket. PQflush gives 1
// while some are left.
void Carga::avanca()
{
    if (m_bloco.size() >= TamanhoBloco) {
        envia();
    } else if (m_pendente && m_bloco.size() >= m_proximoEnvio) {
        m_proximoEnvio += PassoEnvio;
        const int f = PQflush(ligacaoPq(m_db));
        if (f < 0)
            falha(ligacaoPq(m_db));
        m_pendente = f == 1;
    }
}

// Waits until libpq has handed everything to the socket; false when the connection fails or the
// wait gives no event. It needs m_fluxo, which the constructor makes and termina drops.
bool Carga::esvazia(pg_conn *pq)
{
    int f;
    while ((f = PQflush(pq)) == 1) {
        const short eventos = m_fluxo->espera(POLLOUT | POLLIN);
        if (!eventos)
            return false;
        // A server that answers mid-way (an error) is read, so that it can go on reading.
        if ((eventos & POLLIN) && !PQconsumeInput(pq))
            return false;
    }
    m_pendente = false;
    return f == 0;
}

void Carga::falha(pg_conn *pq)
{
    if (m_fluxo && m_fluxo->cortada()) {
        PQconsumeInput(pq); // libpq finds the socket shut and counts the connection lost
        throw RuntimeError(ErroNumero::FalhaLigacao,
                           QStringLiteral("COPY: ") + VigiaLigacao::FluxoParaServidor::TextoCortado,
                           QStringLiteral("PostgreSQL"));
    }
    falhaPq(pq, QStringLiteral("COPY"));
}

void Carga::envia()
{
    if (m_bloco.isEmpty())
        return;
    pg_conn *pq = ligacaoPq(m_db);
    // At most one block waits in libpq: the one before must be on its way first.
    if (!esvazia(pq))
        falha(pq);
    // 0 means that the block could not be queued without blocking: the socket is drained and the
    // same block is offered again. If draining fails, r stays 0 and the check below throws.
    int r;
    while ((r = PQputCopyData(pq, m_bloco.constData(), static_cast<int>(m_bloco.size()))) == 0)
        if (!esvazia(pq))
            break;
    if (r != 1)
        falha(pq);
    m_bloco.resize(0);
    m_proximoEnvio = PassoEnvio;
    const int f = PQflush(pq);
    if (f < 0)
        falha(pq);
    m_pendente = f == 1;
}

// Pushes on what is waiting without blocking; true when nothing is left in libpq. It suits a
// caller that polls socket() between calls, where esperaLivre would hold it.
bool Carga::livre()
{
    if (!m_pendente)
        return true;
    pg_conn *pq = ligacaoPq(m_db);
    // A server that answers mid-way (an error) is read, so that it can go on reading.
    if (!PQconsumeInput(pq))
        falhaPq(pq, QStringLiteral("COPY"));
    const int f = PQflush(pq);
    if (f < 0)
        falhaPq(pq, QStringLiteral("COPY"));
    m_pendente = f == 1;
    return !m_pendente;
}

int Carga::socket() const { return PQsocket(ligacaoPq(m_db)); }

void Carga::esperaLivre()
{
    pg_conn *pq = ligacaoPq(m_db);
    if (!esvazia(pq))
        falha(pq);
}

// Ends the load, and is where the server's verdict arrives: a value refused in a row sent long
// before may only be known here. The rows last only if the caller's transaction then commits.
void Carga::termina()
{
    envia();
    pg_conn *pq = ligacaoPq(m_db);
    // Cleared before the end is sent, so that the destructor does not try to end the COPY a second
    // time.
    m_aberta = false;
    // The end goes out as the rows did, and the answer is awaited the same way: a server still
    // busy with the rows is waited for, a cut network is not.
    if (!esvazia(pq) || PQputCopyEnd(pq, nullptr) != 1 || !esvazia(pq))
        falha(pq);
    while (PQisBusy(pq))
        if (!m_fluxo->espera(POLLIN) || !PQconsumeInput(pq))
            falha(pq);
    if (PQsetnonblocking(pq, 0) != 0)
        falha(pq);
    m_fluxo.reset();
    exigeResultado(pq, QStringLiteral("COPY"));
}

} // namespace TransferenciaDados
