#include "tables/mestre_dados.h"

#include "app/loggeral.h"
#include "app/texto_alteracoes.h"
#include "services/bloqueios.h"
#include "services/espera_escrita.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/registo_alterado.h"
#include "util/runtime_error.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QStringList>

namespace {

const QString Adicionou = QStringLiteral("Adicionou");
const QString Alterou = QStringLiteral("Alterou");
// The row's version, read with the record under a name no table's column has.
const QString ColunaVersao = QStringLiteral("versao_lida");

} // namespace

QString padraoContem(const QString &texto)
{
    QString t = texto;
    t.replace(u'\\', QStringLiteral("\\\\"));
    return u'%' + t + u'%';
}

DadosMestre::DadosMestre(const DescricaoMestre &descricao, const QString &ligacao)
    : m_d(descricao), m_ligacao(ligacao.isEmpty() ? LigacaoGeral : ligacao)
{
}

QSqlDatabase DadosMestre::bd() const { return QSqlDatabase::database(m_ligacao, false); }

QString DadosMestre::tabelaPg() const
{
    const TabelaEsquema *t = Esquema::tabela(m_d.tabela);
    if (!t)
        throw RuntimeError(ErroNumero::ArgumentoInvalido, QStringLiteral("Tabela desconhecida: ") + m_d.tabela);
    return t->nomePg();
}

QString DadosMestre::colunaPg(const QString &coluna) const
{
    const TabelaEsquema *t = Esquema::tabela(m_d.tabela);
    const ColunaEsquema *c = t ? t->coluna(coluna) : nullptr;
    if (!c)
        throw RuntimeError(ErroNumero::ArgumentoInvalido, QStringLiteral("Coluna desconhecida: ") + coluna);
    return c->nomePg();
}

QList<LinhaMestre> DadosMestre::carregaLinhas(const QString &pesquisa) const
{
    const QString codigo = colunaPg(m_d.colunaCodigo);
    FragmentoSql sql(QStringLiteral("SELECT numregisto, %1%2 FROM %3")
                         .arg(codigo, m_d.temDesignacao ? QStringLiteral(", designacao") : QString(), tabelaPg()));
    if (!pesquisa.trimmed().isEmpty()) {
        QStringList condicoes;
        for (const QString &c : m_d.colunasPesquisa) {
            condicoes << colunaPg(c) + QStringLiteral(" ILIKE ?");
            sql.valores << padraoContem(pesquisa);
        }
        sql.texto += QStringLiteral(" WHERE numregisto > 0 AND (%1)").arg(condicoes.join(QStringLiteral(" OR ")));
    }
    // The grid shows the rows by code until a header is clicked: read them in that order, which
    // the code's unique index gives at once (sorting 100,000 names on the server takes half a
    // second).
    sql.texto += QStringLiteral(" ORDER BY ") + codigo;

    QList<LinhaMestre> linhas;
    QSqlQuery q = Consulta::executa(bd(), sql);
    while (Consulta::proxima(q)) {
        LinhaMestre l;
        l.numRegisto = q.value(0).toLongLong();
        l.codigo = q.value(1).toString();
        if (m_d.temDesignacao)
            l.designacao = q.value(2).toString();
        linhas << l;
    }
    return linhas;
}

std::optional<QSqlRecord> DadosMestre::leRegisto(qint64 numRegisto, const QString &codigo) const
{
    return Consulta::primeiraLinha(
        bd(), FragmentoSql(QStringLiteral("SELECT *, xmin::text AS %3 FROM %1 WHERE numregisto = ? AND %2 = ?")
                               .arg(tabelaPg(), colunaPg(m_d.colunaCodigo), ColunaVersao),
                           {numRegisto, codigo}));
}

QString DadosMestre::versao(const QSqlRecord &registo) { return registo.value(ColunaVersao).toString(); }

QString DadosMestre::proximoCodigo() const
{
    const QString n = Mervo::GetProximoCodigo(Ligacao::geral(), m_d.tabela, m_d.colunaCodigo);
    return m_d.forma == FormaCodigo::Zerado ? m_d.normalizaCodigo(n) : n;
}

// Every wait of a write bounded by Bloqueios::limite(): past it the write is undone and the
// failure names who holds the table or the record of that code (`linhas`: their xmax), or the log.
template <typename F>
auto DadosMestre::escritaLimitada(const FragmentoSql &linhas, const QString &inicio, F &&escreve) const
{
    const QSqlDatabase db = bd();
    // Watched: a holder seen while it waited is named too, and a deadlock names the other sessions.
    return Bloqueios::vigiada(db, [&] {
        try {
            return escreve(db);
        } catch (const RuntimeError &e) {
            if (!EsperaExcedida::causa(e) || dynamic_cast<const EsperaExcedida *>(&e))
                throw;
        }
        throw EsperaEscrita::pelos(db, {m_d.tabela, QStringLiteral("LogGeral")}, linhas, inicio);
    });
}

DadosMestre::Gravacao DadosMestre::grava(bool modoAdicao, const QString &codigo, const QList<ValorCampo> &valores,
                                         const QString &descricaoLog, const Passo &depois, qint64 *numRegisto,
                                         const QString &versao) const
{
    const QString tabela = tabelaPg();
    const QString colunaCodigo = colunaPg(m_d.colunaCodigo);
    const FragmentoSql condicao(QStringLiteral(" and %1 = ?").arg(colunaCodigo), {codigo});
    const FragmentoSql linhas(QStringLiteral("SELECT xmax FROM %1 WHERE %2 = ?").arg(tabela, colunaCodigo), {codigo});

    return escritaLimitada(linhas, QString(), [&](const QSqlDatabase &db) {
        Transaccao t(db);
        Bloqueios::limitaEspera(db);
        // The record is taken before its values are kept for the change text: a wait for it ends
        // the save here, and the values kept are those the save replaces.
        const auto existente = Consulta::primeiroValor(
            db,
            FragmentoSql(QStringLiteral("SELECT numregisto FROM %1 WHERE %2 = ? ORDER BY numregisto LIMIT 1 FOR UPDATE")
                             .arg(tabela, colunaCodigo),
                         {codigo}));
        if (modoAdicao && existente.isValid())
            return Gravacao::Duplicado;
        GuardaValoresAnteriores(m_d.tabela, condicao, Ligacao(db));

        qint64 n = 0;
        QString accao;
        if (existente.isValid()) {
            n = existente.toLongLong();
            QStringList atribuicoes;
            FragmentoSql sql;
            for (const ValorCampo &v : valores) {
                atribuicoes << colunaPg(v.coluna) + QStringLiteral(" = ?");
                sql.valores << v.valor;
            }
            // By its code too: nothing keeps NumRegisto unique, and a twin under this number is
            // another record.
            sql.texto = QStringLiteral("UPDATE %1 SET %2 WHERE numregisto = ? AND %3 = ?")
                            .arg(tabela, atribuicoes.join(u", "), colunaCodigo);
            sql.valores << n << codigo;
            // Only the version the screen read is written over: the row held, a row of another
            // version is another workstation's save (or a record of the code added since).
            if (!versao.isEmpty()) {
                sql.texto += QStringLiteral(" AND xmin = ?::xid");
                sql.valores << versao;
            }
            if (!valores.isEmpty() && Consulta::executa(db, sql).numRowsAffected() <= 0 && !versao.isEmpty())
                throw RegistoAlterado();
            accao = Alterou;
        } else {
            QStringList colunas{colunaCodigo};
            QStringList marcas{QStringLiteral("?")};
            FragmentoSql sql;
            sql.valores << codigo;
            for (const ValorCampo &v : valores) {
                colunas << colunaPg(v.coluna);
                marcas << QStringLiteral("?");
                sql.valores << v.valor;
            }
            sql.texto = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING numregisto")
                            .arg(tabela, colunas.join(u", "), marcas.join(u", "));
            try {
                n = Consulta::primeiroValor(db, sql).toLongLong();
            } catch (const RuntimeError &e) {
                // Another workstation's row of this code, committed while this insert waited.
                if (e.number() == ErroNumero::ChavesDuplicadas && modoAdicao)
                    return Gravacao::Duplicado;
                throw;
            }
            accao = Adicionou;
        }
        if (depois)
            depois(db, n, codigo);
        const QString detalhe = ComparaValoresAlterados(m_d.tabela, condicao, Ligacao(db));
        Grava_LogGeral(Ligacao(db), m_d.caption, accao, descricaoLog, detalhe);
        t.confirmar();
        if (numRegisto)
            *numRegisto = n;
        return accao == Adicionou ? Gravacao::Adicionou : Gravacao::Alterou;
    });
}

void DadosMestre::elimina(qint64 numRegisto, const QString &codigo, const QString &descricaoLog,
                          const Passo &depois) const
{
    // The row of that number and code: a twin under the same number is another record.
    const QString colunaCodigo = colunaPg(m_d.colunaCodigo);
    const FragmentoSql linhas(
        QStringLiteral("SELECT xmax FROM %1 WHERE numregisto = ? AND %2 = ?").arg(tabelaPg(), colunaCodigo),
        {numRegisto, codigo});
    escritaLimitada(linhas,
                    QStringLiteral("A eliminação esperou demasiado e nada foi eliminado: o registo está bloqueado"),
                    [&](const QSqlDatabase &db) {
                        Transaccao t(db);
                        Bloqueios::limitaEspera(db);
                        Consulta::executa(
                            db, m_d.funcaoEliminar.isEmpty()
                                    ? FragmentoSql(QStringLiteral("DELETE FROM %1 WHERE numregisto = ? AND %2 = ?")
                                                       .arg(tabelaPg(), colunaCodigo),
                                                   {numRegisto, codigo})
                                    : FragmentoSql(QStringLiteral("SELECT %1(?, ?)").arg(m_d.funcaoEliminar),
                                                   {numRegisto, codigo}));
                        if (depois)
                            depois(db, numRegisto, codigo);
                        Grava_LogGeral(Ligacao(db), m_d.caption, QStringLiteral("Eliminou"), descricaoLog,
                                       QStringLiteral(""));
                        t.confirmar();
                    });
}
