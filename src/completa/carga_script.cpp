#include "completa/carga_script.h"

#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QSet>

#include <algorithm>

namespace CopiaSoDados {

[[noreturn]] void recusa(const QString &texto)
{
    throw RuntimeError(ErroNumero::ConteudoNaoSuportadoCom, texto, QStringLiteral("EmpresaCompleta"));
}

[[noreturn]] void recusaNumero(const QString &tabela, const QString &numero)
{
    recusa(QStringLiteral("A cópia de segurança não pode ser reposta: a tabela %1 traz o número de registo %2, que "
                          "não deixaria números para os registos novos.")
               .arg(tabela, numero));
}

CargaScript::CargaScript(const QSqlDatabase &db, const QStringList &tabelas, const QList<QSqlDatabase> &cargas)
    : m_db(db), m_ligacoes(cargas.isEmpty() ? QList<QSqlDatabase>{db} : cargas), m_tabelas(tabelas)
{
    // The rows are the archive's as they were: what the schema pass put in goes, and the
    // program's triggers (which check who changes what) are not there while they load, as they
    // would have been made after the rows. They are dropped, not disabled: a row trigger run
    // before the insert, even disabled, makes the server take COPY's rows one at a time, each
    // with its own log record. The catalogue's indexes go too, to be made over the rows once
    // they are in, as the schema pass made them: filled row by row they cost more.
    for (const QString &t : m_tabelas) {
        // Each as it is made again (and left as the schema pass left it, when not enabled), and
        // the statement that drops it, in the server's own quoting.
        QSqlQuery gatilhos = Consulta::executa(
            m_db, FragmentoSql(QStringLiteral(
                                   "SELECT pg_get_triggerdef(oid), "
                                   "CASE tgenabled WHEN 'O' THEN NULL ELSE format('ALTER TABLE %1$s %2$s TRIGGER %3$I', "
                                   "tgrelid::regclass, CASE tgenabled WHEN 'D' THEN 'DISABLE' WHEN 'R' THEN "
                                   "'ENABLE REPLICA' ELSE 'ENABLE ALWAYS' END, tgname) END, "
                                   "format('DROP TRIGGER %I ON %s', tgname, tgrelid::regclass) FROM pg_trigger "
                                   "WHERE tgrelid = to_regclass(?) AND NOT tgisinternal ORDER BY tgname"),
                               {t}));
        QStringList largar;
        while (Consulta::proxima(gatilhos)) {
            m_gatilhos << gatilhos.value(0).toString();
            if (!gatilhos.value(1).isNull())
                m_gatilhos << gatilhos.value(1).toString();
            largar << gatilhos.value(2).toString();
        }
        for (const QString &instrucao : std::as_const(largar))
            Consulta::executa(m_db, FragmentoSql(instrucao));
        Consulta::executa(m_db, FragmentoSql(QStringLiteral("DELETE FROM %1").arg(t)));
        for (const IndiceEsquema &i : Esquema::tabela(t)->indices) {
            const QVariant definicao = Consulta::primeiroValor(
                m_db, FragmentoSql(QStringLiteral("SELECT pg_get_indexdef(to_regclass(?))"), {i.nomePg}));
            if (definicao.isNull())
                continue;
            m_indices.append({t, definicao.toString()});
            Consulta::executa(m_db, FragmentoSql(QStringLiteral("DROP INDEX %1").arg(i.nomePg)));
        }
    }
}

bool Reparto::toma(const QString &tabela)
{
    const std::lock_guard<std::mutex> trinco(m_mutex);
    if (m_tomadas.contains(tabela))
        return false;
    m_tomadas.insert(tabela);
    return true;
}

CargaScript::CargaScript(const CargaScript &preparada, const QList<QSqlDatabase> &cargas,
                         std::shared_ptr<Reparto> reparto)
    : m_db(cargas.first()), m_ligacoes(cargas), m_tabelas(preparada.m_tabelas), m_reparto(std::move(reparto)),
      m_indices(preparada.m_indices)
{
}

CargaScript::~CargaScript() = default;

CargaScript::Lido CargaScript::lido() const { return {m_carregadas, m_lidas, m_bytes, m_comNan}; }

void CargaScript::junta(const Lido &lido)
{
    for (const QString &t : lido.carregadas) {
        m_carregadas << t;
        m_deOutras.insert(t);
        m_lidas.insert(t, lido.identidades.value(t));
        m_bytes.insert(t, lido.bytes.value(t));
    }
    m_comNan.unite(lido.comNan);
}

bool CargaScript::minha(const QString &tabela) const
{
    return m_reparto ? m_carregadas.contains(tabela) : !m_deOutras.contains(tabela);
}

void CargaScript::fazIndices(const QStringList &aoMesmoTempo)
{
    // The largest tables' first, so that the last to finish is a small one.
    QStringList instrucoes = aoMesmoTempo;
    for (const QString &t : porTamanho())
        for (const auto &[tabela, definicao] : m_indices)
            if (tabela == t && minha(t))
                instrucoes << definicao;
    TransferenciaDados::executaEmParalelo(m_ligacoes, instrucoes);
}

QStringList CargaScript::porTamanho() const
{
    QStringList tabelas = m_tabelas;
    std::stable_sort(tabelas.begin(), tabelas.end(),
                     [this](const QString &a, const QString &b) { return m_bytes.value(a) > m_bytes.value(b); });
    return tabelas;
}

QStringList CargaScript::tabelasEstatisticas(bool comIndices) const
{
    QStringList r;
    // A table left empty has nothing to sample: analisa() after the swap does them all in one
    // statement.
    for (const QString &t : porTamanho())
        if (m_bytes.value(t) > 0 && minha(t)
            && std::any_of(m_indices.cbegin(), m_indices.cend(), [&](const auto &i) { return i.first == t; })
                   == comIndices)
            r << Esquema::tabela(t)->nomePg();
    return r;
}

QStringList CargaScript::estatisticas(bool comIndices) const
{
    QStringList r;
    for (const QString &t : tabelasEstatisticas(comIndices))
        r << QStringLiteral("ANALYZE %1").arg(t);
    return r;
}

QStringList CargaScript::tabelasSemIndices() const { return tabelasEstatisticas(false); }

QStringList CargaScript::tabelasComIndices() const { return tabelasEstatisticas(true); }

QStringList CargaScript::estatisticasSemIndices() const { return estatisticas(false); }

QStringList CargaScript::estatisticasComIndices() const { return estatisticas(true); }

void CargaScript::termina()
{
    for (const QString &nome : std::as_const(m_carregadas)) {
        const TabelaEsquema &t = *Esquema::tabela(nome);
        const QList<Identidade> lidas = m_lidas.value(nome);
        for (const ColunaEsquema &c : t.colunas) {
            if (c.tipo != TipoColuna::Identidade)
                continue;
            const QString sequencia =
                Consulta::primeiroValor(m_db, FragmentoSql(QStringLiteral("SELECT pg_get_serial_sequence(?, ?)"),
                                                           {QStringLiteral("public.") + t.nomePg(), c.nomePg()}))
                    .toString();
            if (sequencia.isEmpty())
                continue;
            // Right behind the highest number the rows hold up to NumeracaoHonesta, from the
            // start when they hold none: a position the archive states is its author's word, and
            // one far ahead of the rows (its last number, say) would leave the table no number
            // for a new line, the log's included.
            const auto lida = std::find_if(lidas.cbegin(), lidas.cend(),
                                           [&](const Identidade &i) { return i.coluna == c.nome && i.lida; });
            std::optional<qint64> maior;
            if (lida != lidas.cend()) {
                maior = lida->maior;
            } else {
                const auto m = Consulta::primeiraLinha(
                    m_db, FragmentoSql(QStringLiteral("SELECT max(%1), max(%1) FILTER (WHERE %1 <= ?) FROM %2")
                                           .arg(c.nomePg(), t.nomePg()),
                                       {NumeracaoHonesta}));
                if (m && !m->value(0).isNull() && m->value(0).toLongLong() > Esquema::MaiorNumeroRegisto)
                    recusaNumero(t.nome, m->value(0).toString());
                if (m && !m->value(1).isNull())
                    maior = m->value(1).toLongLong();
            }
            if (maior && *maior >= 1)
                Consulta::executa(m_db, FragmentoSql(QStringLiteral("SELECT setval(CAST(? AS regclass), ?, true)"),
                                                     {sequencia, *maior}));
            else
                Consulta::executa(m_db, FragmentoSql(QStringLiteral("SELECT setval(CAST(? AS regclass), 1, false)"),
                                                     {sequencia}));
        }
    }
    for (const QString &instrucao : std::as_const(m_gatilhos))
        Consulta::executa(m_db, FragmentoSql(instrucao));
    // An amount that came in as 0 for a NaN changed what the budget rows sum: they are counted
    // again by their trigger, as the schema pass counts them on a database of an earlier version.
    if (m_comNan.contains(QStringLiteral("MovViagens_CCustos")) || m_comNan.contains(QStringLiteral("MovCentroCustosOrc")))
        Consulta::executa(m_db, FragmentoSql(QStringLiteral("UPDATE %1 SET executado = executado")
                                                 .arg(Esquema::tabela(u"MovCentroCustosOrc")->nomePg())));
}

} // namespace CopiaSoDados
