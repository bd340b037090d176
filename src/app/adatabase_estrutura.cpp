// The additive schema pass: one transaction under the advisory lock 23126/1, creating only what
// the catalogue shows missing, each statement in its own savepoint so that one failure cannot
// abort the rest, and the stamp written only when nothing but a refused unique index failed.

#include "app/adatabase.h"
#include "app/adatabase_interno.h"
#include "app/codigo_anterior.h"
#include "app/resumo_estrutura.h"
#include "util/esquema.h"
#include "app/sql_embutido.h"
#include "services/bloqueios.h"
#include "util/ediv.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/ponteiro.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

#ifndef ZELVANI_VERSAO_MAIOR
#error "zelvani_app needs the project version (ZELVANI_VERSAO_MAIOR/MENOR/REVISAO)"
#endif

using namespace ADataBase::interno;

namespace {

// The hourglass while the pass works, the default pointer after it.
class CursorEspera {
public:
    CursorEspera() { Ponteiro::definir(Qt::WaitCursor); }
    ~CursorEspera() { Ponteiro::normal(); }
    CursorEspera(const CursorEspera &) = delete;
    CursorEspera &operator=(const CursorEspera &) = delete;
};

// The statements of one pass, on the pass's connection inside its transaction.
class Passagem {
public:
    explicit Passagem(const QSqlDatabase &db) : m_db(db) {}

    // One statement in its own savepoint, rolled back to it when it fails. `q` keeps the rows
    // of a read.
    bool passo(QSqlQuery &q, const QString &sql, const QVariantList &valores, QSqlError *erro)
    {
        if (executaIsolado(q, m_db, FragmentoSql(sql, valores)))
            return true;
        if (erro)
            *erro = q.lastError();
        return false;
    }

    // A step whose failure is skipped but keeps the stamp from being written.
    bool obrigatorio(const QString &sql, const QVariantList &valores = {})
    {
        QSqlQuery q(m_db);
        QSqlError e;
        if (passo(q, sql, valores, &e))
            return true;
        anotaFalha(e);
        return false;
    }

    // A unique index whose key has duplicate rows is left out, as every forced pass will try it
    // again; any other failure counts.
    void indice(const QString &sql)
    {
        QSqlQuery q(m_db);
        QSqlError e;
        if (!passo(q, sql, {}, &e) && e.nativeErrorCode() != u"23505")
            anotaFalha(e);
    }

    void anotaFalha(const QSqlError &e)
    {
        if (!m_falhou) {
            m_primeiroErro = textoErro(e);
            m_primeiroNumero = NumeroErroSqlState(e.nativeErrorCode());
        }
        m_falhou = true;
    }

    // What the pass leaves for the server's administrator to mend, in a sentence of its own.
    void aviso(const QString &texto) { m_avisos << texto; }
    const QStringList &avisos() const { return m_avisos; }
    // What the pass mended itself, told after that.
    void emenda(const QString &texto) { m_emendas << texto; }
    const QStringList &emendas() const { return m_emendas; }

    bool falhou() const { return m_falhou; }
    const QString &primeiroErro() const { return m_primeiroErro; }
    qint32 primeiroNumero() const { return m_primeiroNumero; }
    const QSqlDatabase &db() const { return m_db; }

private:
    QSqlDatabase m_db;
    bool m_falhou = false;
    QString m_primeiroErro;
    qint32 m_primeiroNumero = 0;
    QStringList m_avisos;
    QStringList m_emendas;
};

// What the current schema already holds, read once per pass.
struct Existente {
    QSet<QString> tabelas;
    QSet<QString> colunas;         // "table.column"
    QSet<QString> colunasComPadrao;
    QHash<QString, QString> tipos;  // "table.column" -> its type as format_type writes it
    QSet<QString> indices;
    QSet<QString> dominios;
    QHash<QString, QStringList> armazenamento; // table -> its storage parameters ("fillfactor=70")
    QHash<QString, bool> restricoes; // the tables' CHECKs -> validated
    QSet<QString> gatilhosLigados;  // the triggers on, by name
    bool lido = false;
};

Existente lerExistente(Passagem &p)
{
    Existente ex;
    QSqlQuery q(p.db());
    // pg_catalog rather than information_schema, which hides what the role may not use.
    if (!p.passo(q, QStringLiteral(
                     "SELECT c.relname, a.attname, a.atthasdef, format_type(a.atttypid, a.atttypmod) FROM pg_class c "
                     "LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                     "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'p')"),
                 {}, nullptr))
        return ex;
    while (Consulta::proxima(q)) {
        const QString t = q.value(0).toString().toLower();
        ex.tabelas.insert(t);
        if (q.isNull(1))
            continue;
        const QString c = t + u'.' + q.value(1).toString().toLower();
        ex.colunas.insert(c);
        if (q.value(2).toBool())
            ex.colunasComPadrao.insert(c);
        ex.tipos.insert(c, q.value(3).toString());
    }
    QSqlQuery qi(p.db());
    if (!p.passo(qi, QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"), {},
                 nullptr))
        return ex;
    while (Consulta::proxima(qi))
        ex.indices.insert(qi.value(0).toString().toLower());
    QSqlQuery qd(p.db());
    if (!p.passo(qd, QStringLiteral("SELECT typname FROM pg_type WHERE typtype = 'd' AND pg_type_is_visible(oid)"),
                 {}, nullptr))
        return ex;
    while (Consulta::proxima(qd))
        ex.dominios.insert(qd.value(0).toString().toLower());
    QSqlQuery qa(p.db());
    if (!p.passo(qa, QStringLiteral("SELECT relname, array_to_string(reloptions, ',') FROM pg_class "
                                    "WHERE relnamespace = current_schema()::regnamespace AND relkind IN ('r', 'p') "
                                    "AND reloptions IS NOT NULL"),
                 {}, nullptr))
        return ex;
    while (Consulta::proxima(qa))
        ex.armazenamento.insert(qa.value(0).toString().toLower(), qa.value(1).toString().split(u','));
    QSqlQuery qr(p.db());
    if (!p.passo(qr, QStringLiteral("SELECT conname, convalidated FROM pg_constraint WHERE contype = 'c' "
                                    "AND conrelid <> 0 AND connamespace = current_schema()::regnamespace"),
                 {}, nullptr))
        return ex;
    while (Consulta::proxima(qr))
        ex.restricoes.insert(qr.value(0).toString().toLower(), qr.value(1).toBool());
    QSqlQuery qg(p.db());
    if (!p.passo(qg, QStringLiteral("SELECT g.tgname FROM pg_trigger g JOIN pg_class c ON c.oid = g.tgrelid "
                                    "WHERE NOT g.tgisinternal AND g.tgenabled <> 'D' "
                                    "AND c.relnamespace = current_schema()::regnamespace"),
                 {}, nullptr))
        return ex;
    while (Consulta::proxima(qg))
        ex.gatilhosLigados.insert(qg.value(0).toString().toLower());
    ex.lido = true;
    return ex;
}

// The steps that follow the columns of three tables. `antiga`: the database was stamped by an
// earlier version or under another digest (or never), whose writers may have left what these
// steps mend; on a database of this structure they cost next to nothing: its log's trigger turns
// a null detail into an empty one as it is written, and the log has no index to find one by.
void passoExtra(Passagem &p, const TabelaEsquema &t, const Existente &ex, bool antiga)
{
    const QString nome = t.nomePg();
    if (nome == u"loggeral") {
        if (antiga || !ex.gatilhosLigados.contains(QStringLiteral("loggeral_detalhe")))
            p.obrigatorio(QStringLiteral("UPDATE loggeral SET detalhe = '' WHERE detalhe IS NULL"));
    } else if (nome == u"paramgeral") {
        p.obrigatorio(QStringLiteral("INSERT INTO paramgeral (empresa_designacao) "
                                     "SELECT ? WHERE NOT EXISTS (SELECT 1 FROM paramgeral)"),
                      {QStringLiteral("Não definida")});
    } else if (nome == u"acessos") {
        // Before the unique key: a key stored twice keeps its first row, the one the gate read
        // first; the unique index takes the place of the plain one.
        p.obrigatorio(QStringLiteral("DELETE FROM acessos a USING acessos b WHERE b.utilizador = a.utilizador "
                                     "AND b.chave = a.chave AND b.numregisto < a.numregisto"));
        if (ex.indices.contains(QStringLiteral("acessos_idx_utilizadorchave")))
            p.obrigatorio(QStringLiteral("DROP INDEX acessos_idx_utilizadorchave"));
    } else if (nome == u"locker") {
        // Exactly one row with an empty text, and never none in between: trip saves elsewhere
        // update it to serialise themselves.
        p.obrigatorio(QStringLiteral("DELETE FROM locker WHERE numregisto > (SELECT min(numregisto) FROM locker)"));
        p.obrigatorio(QStringLiteral("UPDATE locker SET descricao = '' WHERE descricao IS DISTINCT FROM ''"));
        p.obrigatorio(QStringLiteral("INSERT INTO locker (descricao) SELECT '' WHERE NOT EXISTS (SELECT 1 FROM locker)"));
    }
}

// A sum column an earlier version made narrower than the catalogue's (numeric(19,4)): widened
// in place, as numeric's precision grows without a rewrite of the table. Any other column
// keeps the type it has.
bool alarga(const ColunaEsquema &c, const QString &actual)
{
    static const QRegularExpression numerico(QStringLiteral("^numeric\\((\\d+),4\\)$"));
    const QRegularExpressionMatch m = numerico.match(actual);
    return c.tipo == TipoColuna::Dinheiro && m.hasMatch() && m.captured(1).toInt() < c.tamanho;
}

// The table's CHECKs the catalogue keeps, made where missing and validated where the rows allow.
// An amount stored as NaN means nothing and makes every sum over it NaN: it becomes 0 before its
// CHECK is made. A record number above the bound is not for the pass to mend (the row may be a
// log's, which nobody rewrites): its CHECK is made NOT VALID, so that no new row passes it, the
// administrator is told, and a later pass validates it once the row is gone.
void restricoes(Passagem &p, const TabelaEsquema &t, const Existente &ex)
{
    const QString nome = t.nomePg();
    const RestricaoEsquema &limite = t.restricaoNumRegisto();
    const auto cria = [&](const RestricaoEsquema &r, bool validada) {
        return QStringLiteral("ADD CONSTRAINT %1 CHECK (%2)%3")
            .arg(r.nome, r.condicao, validada ? QString() : QStringLiteral(" NOT VALID"));
    };
    QList<const RestricaoEsquema *> faltam;
    QStringList zeros, comNan;
    for (const RestricaoEsquema &r : t.restricoes) {
        if (ex.restricoes.value(r.nome, false))
            continue;
        if (!ex.restricoes.contains(r.nome))
            faltam << &r;
        if (&r != &limite) {
            const QString c = t.coluna(r.coluna)->nomePg();
            zeros << QStringLiteral("%1 = CASE WHEN %1 = 'NaN' THEN 0 ELSE %1 END").arg(c);
            comNan << QStringLiteral("%1 = 'NaN'").arg(c);
        }
    }
    if (!comNan.isEmpty())
        p.obrigatorio(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                          .arg(nome, zeros.join(QStringLiteral(", ")), comNan.join(QStringLiteral(" OR "))));
    QStringList porValidar;
    for (const RestricaoEsquema &r : t.restricoes)
        if (ex.restricoes.contains(r.nome) && !ex.restricoes.value(r.nome))
            porValidar << r.nome;
    if (!faltam.isEmpty()) {
        // All at once: the rows are read once for all of them.
        QStringList todas;
        for (const RestricaoEsquema *r : std::as_const(faltam))
            todas << cria(*r, true);
        QSqlQuery q(p.db());
        if (!p.passo(q, QStringLiteral("ALTER TABLE %1 %2").arg(nome, todas.join(QStringLiteral(", "))), {}, nullptr)) {
            for (const RestricaoEsquema *r : std::as_const(faltam)) {
                if (r != &limite) {
                    p.obrigatorio(QStringLiteral("ALTER TABLE %1 %2").arg(nome, cria(*r, true)));
                } else if (p.obrigatorio(QStringLiteral("ALTER TABLE %1 %2").arg(nome, cria(*r, false)))) {
                    porValidar << r->nome;
                }
            }
        }
    }
    bool limiteValido = true;
    for (const QString &r : std::as_const(porValidar)) {
        QSqlQuery q(p.db());
        QSqlError e;
        if (p.passo(q, QStringLiteral("ALTER TABLE %1 VALIDATE CONSTRAINT %2").arg(nome, r), {}, &e))
            continue;
        if (r != limite.nome || e.nativeErrorCode() != u"23514")
            p.anotaFalha(e);
        else
            limiteValido = false;
    }
    if (limiteValido)
        return;
    QSqlQuery q(p.db());
    if (p.passo(q, QStringLiteral("SELECT max(numregisto) FROM %1").arg(nome), {}, nullptr) && Consulta::proxima(q))
        p.aviso(QStringLiteral("A tabela %1 tem o registo número %2, acima do maior número que a reposição de uma cópia "
                               "completa aceita (%3).")
                    .arg(t.nome, q.value(0).toString())
                    .arg(Esquema::MaiorNumeroRegisto));
}

QString criaIndice(const TabelaEsquema &t, const IndiceEsquema &i)
{
    if (i.trigramas)
        return QStringLiteral("CREATE INDEX %1 ON %2 USING gin ((%3::text) gin_trgm_ops)")
            .arg(i.nomePg, t.nomePg(), i.colunas.value(0).toLower());
    // The same expression and condition as Mervo::GetProximoCodigo's, or it is not used.
    if (i.numerico)
        return QStringLiteral("CREATE INDEX %1 ON %2 ((%3::numeric)) WHERE %3 ~ '^[0-9]+$'")
            .arg(i.nomePg, t.nomePg(), i.colunas.value(0).toLower());
    QStringList cols;
    for (const QString &c : i.colunas)
        cols << c.toLower();
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)%5")
        .arg(i.unico ? QStringLiteral("UNIQUE ") : QString(), i.nomePg, t.nomePg(), cols.join(u", "),
             i.unico ? QStringLiteral(" NULLS NOT DISTINCT") : QString());
}

// The stamp and digest as stored, read in a statement of its own (a failed read leaves the
// transaction usable). The digest is read through the row, as a company an earlier program
// stamped has no column for it.
ADataBase::CarimboBase leCarimbo(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!executaIsolado(q, db,
                        FragmentoSql(QStringLiteral("SELECT versao, to_jsonb(a) ->> 'resumoestrutura' FROM actualiza a "
                                                    "ORDER BY numregisto LIMIT 1")))
        || !Consulta::proxima(q))
        return {};
    return {q.value(0).toString(), q.value(1).toString()};
}

// What earlier releases made and this one does not (app/codigo_anterior.h), gone before this
// release's own functions are made: a call that names one of this release's could otherwise find
// two candidates. Something else depending on one of them fails the pass rather than going with
// it.
void retiraCodigoAnterior(Passagem &p)
{
    QStringList assinaturas;
    for (const CodigoAnterior::Funcao &f : CodigoAnterior::funcoes())
        assinaturas << CodigoAnterior::assinatura(f);
    QSqlQuery q(p.db());
    QSqlError e;
    if (!p.passo(q, QStringLiteral("SELECT format('DROP FUNCTION %s', f) FROM unnest(string_to_array(?, '|')) a, "
                                   "to_regprocedure(quote_ident(current_schema()) || '.' || a) f WHERE f IS NOT NULL"),
                 {assinaturas.join(u'|')}, &e)) {
        p.anotaFalha(e);
        return;
    }
    QStringList drops;
    while (Consulta::proxima(q))
        drops << q.value(0).toString();
    for (const QString &sql : std::as_const(drops))
        p.obrigatorio(sql);
}

// The last-modified time of the program's folder, to the second; Null when unknown.
QVariant dataPastaPrograma()
{
    if (!QCoreApplication::instance())
        return QVariant(QMetaType::fromType<QString>());
    const QDateTime d = QFileInfo(QCoreApplication::applicationDirPath()).lastModified();
    if (!d.isValid())
        return QVariant(QMetaType::fromType<QString>());
    // Written as exact text so that the driver does not shift it through a time zone.
    return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The triggers the program's SQL makes.
QStringList gatilhosDoPrograma()
{
    QStringList nomes;
    static const QRegularExpression criacao(QStringLiteral("CREATE (?:OR REPLACE |CONSTRAINT )TRIGGER ([a-z_0-9]+)"));
    for (const char *sql : {sql_bloqueios, sql_historico, sql_numeracao, sql_guardas, sql_viagem_nova, sql_orcamentos,
                            sql_registos, sql_direitos}) {
        for (const QRegularExpressionMatch &m : criacao.globalMatch(QString::fromUtf8(sql)))
            nomes << m.captured(1);
    }
    return nomes;
}

// Triggers on the program's tables that the program did not make: a database of the earlier
// layout let every login add them.
void retiraGatilhosEstranhos(Passagem &p)
{
    QStringList nomes;
    QStringList tabelas;
    for (const TabelaEsquema &t : Esquema::tabelas())
        tabelas << t.nomePg();
    QSqlQuery q(p.db());
    if (!p.passo(q, QStringLiteral("SELECT format('DROP TRIGGER %I ON %I', g.tgname, c.relname) FROM pg_trigger g "
                                   "JOIN pg_class c ON c.oid = g.tgrelid "
                                   "WHERE NOT g.tgisinternal AND c.relnamespace = current_schema()::regnamespace "
                                   "AND c.relname = ANY (string_to_array(?, ',')) "
                                   "AND g.tgname <> ALL (string_to_array(?, ','))"),
                 {tabelas.join(u','), gatilhosDoPrograma().join(u',')}, nullptr))
        return;
    while (Consulta::proxima(q))
        nomes << q.value(0).toString();
    for (const QString &sql : std::as_const(nomes))
        p.obrigatorio(sql);
}

// Rows left under the provisional keys of an earlier version ('#' and nine digits, made from a
// session's number) belong to no trip: no save of this version writes or reads one, and a table
// copy holding one would be refused at its restore's commit. Removed, and counted for the user.
void removeChavesProvisoriasAntigas(Passagem &p)
{
    QStringList partes;
    qint64 total = 0;
    for (const char *tabela : {"MovViagens", "MovViagens_Linhas", "MovViagens_CCustos"}) {
        const TabelaEsquema *t = Esquema::tabela(QString::fromLatin1(tabela));
        if (!t)
            continue;
        QSqlQuery q(p.db());
        QSqlError e;
        if (!p.passo(q, QStringLiteral("WITH r AS (DELETE FROM %1 WHERE idprocesso ~ '^#[0-9]{9}$' RETURNING 1) "
                                       "SELECT count(*) FROM r").arg(t->nomePg()),
                     {}, &e)) {
            p.anotaFalha(e);
            return;
        }
        const qint64 n = Consulta::proxima(q) ? q.value(0).toLongLong() : 0;
        if (n > 0)
            partes << QStringLiteral("%1 em %2").arg(n).arg(t->nome);
        total += n;
    }
    if (total == 0)
        return;
    const QString lista = partes.size() == 1 ? partes.first()
                                             : partes.mid(0, partes.size() - 1).join(QStringLiteral(", "))
                                                   + QStringLiteral(" e ") + partes.last();
    const QString chaves = QStringLiteral("sob as chaves provisórias de uma versão anterior (\"#\" e nove algarismos)");
    p.emenda(total == 1 ? QStringLiteral("Um registo deixado %1, que não pertencia a nenhuma viagem, foi removido: %2.")
                              .arg(chaves, lista)
                        : QStringLiteral("%1 registos deixados %2, que não pertenciam a nenhuma viagem, foram removidos: %3.")
                              .arg(QString::number(total), chaves, lista));
}

// The budget triggers, which keep every budget row's Executado in step with the trips' rows.
const QStringList &gatilhosOrcamento()
{
    static const QStringList nomes{QStringLiteral("m_trigger_orc"), QStringLiteral("m_trigger_insercao"),
                                   QStringLiteral("m_trigger_alteracao"), QStringLiteral("m_trigger_eliminacao")};
    return nomes;
}

// What earlier versions' writers left among the rows: rows under their provisional keys, and
// budgets whose amounts drifted (written while the triggers were missing or off); with the
// triggers on since this version's last pass there is no budget to mend.
void mendaLinhas(Passagem &p, const Existente &ex, bool antiga)
{
    removeChavesProvisoriasAntigas(p);
    if (antiga || std::any_of(gatilhosOrcamento().cbegin(), gatilhosOrcamento().cend(),
                              [&](const QString &g) { return !ex.gatilhosLigados.contains(g); })) {
        p.obrigatorio(QStringLiteral("SELECT zelvani_bloqueia(?)"), {Esquema::BloqueioOrcamento});
        p.obrigatorio(QStringLiteral("UPDATE movcentrocustosorc SET executado = executado"));
    }
}

// A company a whole restore has just put in place under this version's stamp: the forced pass
// made its structure moments before, over empty tables, and the rows came after. Only what
// follows the rows is done: the fixed rows of three tables, the logins its users name, what an
// earlier version left among the rows. Nothing here waits for the statistics gathered beside it
// (making a trigger again would).
void passagemDasLinhas(Passagem &p)
{
    const Existente ex = lerExistente(p);
    if (!ex.lido) {
        p.anotaFalha(QSqlError(QString(), QStringLiteral("Não foi possível ler a estrutura existente.")));
        return;
    }
    for (const TabelaEsquema &t : Esquema::tabelas())
        passoExtra(p, t, ex, false);
    try {
        preparaLoginsNaBase(p.db(), false);
    } catch (const RuntimeError &e) {
        p.anotaFalha(QSqlError(QString(), e.info().description));
    }
    mendaLinhas(p, ex, false);
}

// `antiga`: stamped by an earlier version, under another digest, or never (passoExtra).
void passagemCompleta(Passagem &p, const QString &carimbo, bool baseDaEmpresa, bool antesDaSeparacao, bool antiga)
{
    for (const QString &extensao : {QStringLiteral("citext"), QStringLiteral("pg_trgm")}) {
        QSqlQuery q(p.db());
        if (!p.passo(q, QStringLiteral("SELECT 1 FROM pg_extension WHERE extname = ?"), {extensao}, nullptr)
            || !Consulta::proxima(q))
            p.obrigatorio(QStringLiteral("CREATE EXTENSION IF NOT EXISTS ") + extensao);
    }
    const Existente ex = lerExistente(p);
    if (!ex.lido) {
        p.anotaFalha(QSqlError(QString(), QStringLiteral("Não foi possível ler a estrutura existente.")));
        return;
    }
    for (int n : Esquema::dominios()) {
        const QString d = QStringLiteral("ci%1").arg(n);
        if (!ex.dominios.contains(d))
            p.obrigatorio(QStringLiteral("CREATE DOMAIN %1 AS citext CHECK (char_length(VALUE) <= %2)").arg(d).arg(n));
    }

    // A column as it is made, with its default.
    const auto definicao = [](const ColunaEsquema &c) {
        QString sql = c.nomePg() + u' ' + c.tipoPg();
        if (!c.padrao.isEmpty())
            sql += QStringLiteral(" DEFAULT ") + c.padrao;
        return sql;
    };
    for (const TabelaEsquema &t : Esquema::tabelas()) {
        const QString nome = t.nomePg();
        // A missing table is made whole in one statement: a new database's tables column by
        // column would cost a statement for each.
        bool feita = false;
        if (!ex.tabelas.contains(nome)) {
            QStringList colunas{QStringLiteral("numregisto ") + t.colunas.first().tipoPg()};
            for (const ColunaEsquema &c : t.colunas)
                if (c.tipo != TipoColuna::Identidade)
                    colunas << definicao(c);
            feita = p.obrigatorio(QStringLiteral("CREATE TABLE %1 (%2)").arg(nome, colunas.join(QStringLiteral(", "))));
        }
        for (const ColunaEsquema &c : t.colunas) {
            const QString chave = nome + u'.' + c.nomePg();
            if (feita || c.tipo == TipoColuna::Identidade)
                continue;
            if (!ex.colunas.contains(chave)) {
                p.obrigatorio(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(nome, definicao(c)));
            } else if (!c.padrao.isEmpty() && !ex.colunasComPadrao.contains(chave)) {
                p.obrigatorio(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET DEFAULT %3")
                                  .arg(nome, c.nomePg(), c.padrao));
            } else if (alarga(c, ex.tipos.value(chave))) {
                p.obrigatorio(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(nome, c.nomePg(), c.tipoPg()));
            }
        }
        passoExtra(p, t, ex, antiga);
        for (const IndiceEsquema &i : t.indices)
            if (!ex.indices.contains(i.nomePg))
                p.indice(criaIndice(t, i));
        restricoes(p, t, ex);
        // Also on a database made before: pages written from now on follow them. Only a matter
        // of speed, so a refusal (a table owned by another role) does not fail the pass.
        const QStringList actuais = ex.armazenamento.value(nome);
        if (std::any_of(t.armazenamento.cbegin(), t.armazenamento.cend(),
                        [&](const QString &o) { return !actuais.contains(o); })) {
            QSqlQuery q(p.db());
            p.passo(q, QStringLiteral("ALTER TABLE %1 SET (%2)").arg(nome, t.armazenamento.join(QStringLiteral(", "))),
                    {}, nullptr);
        }
    }

    retiraCodigoAnterior(p);
    // By subject, each after what it calls or guards: the locks, the log, the numbering, the
    // guards on the trips' tables, a new trip's save, the budgets, the other logs' bounds.
    for (const char *sql : {sql_bloqueios, sql_historico, sql_numeracao, sql_guardas, sql_viagem_nova, sql_orcamentos,
                            sql_registos})
        for (const QString &instrucao : instrucoesSql(sql))
            p.obrigatorio(comChavesDireitos(p.db(), instrucao)
                              .replace(QLatin1String("@maior_valor_centro@"), Esquema::maiorValorCentroSql()));
    retiraGatilhosEstranhos(p);
    try {
        // The login functions first: the grants below reach them.
        preparaLoginsNaBase(p.db(), antesDaSeparacao);
        for (const QString &instrucao : instrucoesSql(sql_direitos))
            p.obrigatorio(comChavesDireitos(p.db(), instrucao));
        if (baseDaEmpresa) {
            Salvaguarda passo(p.db());
            concedeDireitos(p.db());
            passo.concluir();
        }
    } catch (const RuntimeError &e) {
        p.anotaFalha(QSqlError(QString(), e.info().description));
    }
    mendaLinhas(p, ex, antiga);

    if (p.falhou())
        return;
    // The stamp and the digest together, last, in the pass's transaction.
    if (p.obrigatorio(QStringLiteral("DELETE FROM actualiza")))
        p.obrigatorio(QStringLiteral("INSERT INTO actualiza (versao, exedatetime, resumoestrutura) "
                                     "VALUES (?, CAST(? AS timestamp), ?)"),
                      {carimbo, dataPastaPrograma(), ADataBase::ResumoEstrutura()});
}

} // namespace

QString ADataBase::CarimboVersao(int maior, int menor, int revisao)
{
    return EDiv::Zerar(QString::number(maior), 4) + EDiv::Zerar(QString::number(menor), 4)
           + EDiv::Zerar(QString::number(revisao), 4);
}

QString ADataBase::VersaoPrograma()
{
    return CarimboVersao(ZELVANI_VERSAO_MAIOR, ZELVANI_VERSAO_MENOR, ZELVANI_VERSAO_REVISAO);
}

QString ADataBase::ResumoEstrutura() { return QString::fromLatin1(ResumoEstruturaPrograma); }

ADataBase::CarimboBase ADataBase::LeCarimbo(const Ligacao &conn)
{
    const QSqlDatabase ligacao = conn.bd();
    return ligacao.isOpen() ? leCarimbo(ligacao) : CarimboBase{};
}

bool ADataBase::EstruturaEmDia(const CarimboBase &carimbo)
{
    return carimbo.versao == VersaoPrograma() && carimbo.resumo == ResumoEstrutura();
}

namespace {

enum class Modo { Normal, Forcada, Reposta };

ADataBase::ResultadoEstrutura passa(const Ligacao &conn, Modo modo)
{
    using namespace ADataBase;
    const QSqlDatabase ligacao = conn.bd();
    if (!ligacao.isOpen())
        return {EstadoEstrutura::Falhou, QStringLiteral("A ligação à base de dados não está aberta.")};
    // Its own commit would end the caller's transaction.
    if (transaccaoAberta(ligacao))
        return {EstadoEstrutura::Falhou, QStringLiteral("A ligação tem uma transação em curso.")};
    try {
        Transaccao transaccao(ligacao);
        Passagem p(ligacao);
        const PapelSessao papel = lePapel(ligacao);
        // Every lock wait of the pass is bounded; the structure's own lock names who holds it.
        Consulta::executa(ligacao, "SET LOCAL lock_timeout = '15s'");
        Bloqueios::tomaComLimite(
            ligacao, [&] { Bloqueios::tomaDoProgramaEmQualquerBase(ligacao, Esquema::BloqueioEstrutura); },
            Bloqueios::bloqueioDoPrograma(Esquema::BloqueioEstrutura),
            QStringLiteral("A actualização da estrutura da base de dados esperou demasiado e não foi feita: a "
                           "estrutura está bloqueada"));

        const CarimboBase armazenado = leCarimbo(ligacao);
        const QString programa = VersaoPrograma();
        if (armazenado.versao > programa)
            return {EstadoEstrutura::BaseMaisRecente, {}};
        // This version under another digest is a development build's structure: the pass makes
        // this program's.
        const bool emDia = EstruturaEmDia(armazenado);
        if (modo == Modo::Normal && emDia)
            return {EstadoEstrutura::Actualizada, {}};
        // Before anything is changed.
        if (!podeAlterarEstrutura(papel))
            return {EstadoEstrutura::SemPermissao, TextoEstruturaSoAdministrador()};

        const CursorEspera cursor;
        // Objects are the owner role's in the company database.
        if (papel.baseDaEmpresa) {
            if (papel.formatoAntigo)
                converteParaDono(ligacao);
            Consulta::executa(ligacao, FragmentoSql(QStringLiteral("SELECT set_config('role', ?, true)"),
                                                    {QString::fromLatin1(Esquema::DonoBase)}));
        }
        if (modo == Modo::Reposta && emDia)
            passagemDasLinhas(p);
        else // 0.1.2 stopped letting "SA" and "SUPERVISOR" logins act as the owner role.
            passagemCompleta(p, programa, papel.baseDaEmpresa, armazenado.versao < CarimboVersao(0, 1, 2), !emDia);
        transaccao.confirmar();
        if (p.falhou())
            return {EstadoEstrutura::Falhou, p.primeiroErro(), p.primeiroNumero()};
        ResultadoEstrutura feita{EstadoEstrutura::Feita, {}};
        if (p.avisos().size() == 1)
            feita.aviso = p.avisos().first()
                          + QStringLiteral(" Os registos novos já não podem passar esse número, mas as cópias de "
                                           "segurança completas serão recusadas até que o administrador do servidor "
                                           "de base de dados apague esse registo ou lhe dê um número menor.");
        else if (!p.avisos().isEmpty())
            feita.aviso = p.avisos().join(u' ')
                          + QStringLiteral(" Os registos novos já não podem passar esses números, mas as cópias de "
                                           "segurança completas serão recusadas até que o administrador do servidor "
                                           "de base de dados apague esses registos ou lhes dê números menores.");
        if (!p.emendas().isEmpty())
            feita.aviso = (feita.aviso.isEmpty() ? QString() : feita.aviso + u' ') + p.emendas().join(u' ');
        return feita;
    } catch (const RuntimeError &e) {
        return {EstadoEstrutura::Falhou, e.info().description, e.info().number};
    }
}

} // namespace

ADataBase::ResultadoEstrutura ADataBase::ActualizaEstrutura(const Ligacao &conn, bool forcar)
{
    return passa(conn, forcar ? Modo::Forcada : Modo::Normal);
}

ADataBase::ResultadoEstrutura ADataBase::ActualizaReposta(const Ligacao &conn) { return passa(conn, Modo::Reposta); }

QString ADataBase::TextoEstruturaSoAdministrador()
{
    return QStringLiteral("A estrutura da base de dados só pode ser actualizada pelo administrador do servidor de "
                          "base de dados.");
}

bool ADataBase::PodeAlterarEstrutura(const Ligacao &conn)
{
    const QSqlDatabase ligacao = conn.bd();
    if (!ligacao.isOpen())
        return false;
    try {
        return podeAlterarEstrutura(lePapel(ligacao));
    } catch (const RuntimeError &) {
        return false;
    }
}

bool ADataBase::ExisteTabela(const Ligacao &conn, const QString &nome)
{
    const QSqlDatabase ligacao = conn.bd();
    if (!ligacao.isOpen())
        return false;
    QSqlQuery q(ligacao);
    return executaIsolado(q, ligacao,
                          FragmentoSql(QStringLiteral("SELECT EXISTS (SELECT 1 FROM information_schema.tables "
                                                      "WHERE table_schema = current_schema() AND table_name = lower(?))"),
                                       {nome}))
           && Consulta::proxima(q) && q.value(0).toBool();
}
