/*
 * Describes what a save changed in one record by reading the record twice, as pairs of column name
 * and text, and listing the positions whose texts differ. The first read is kept in a
 * function-local static, and the comparison reads again and leaves that static as it was. A save
 * therefore needs its own snapshot taken just before it, and a second snapshot replaces the first.
 */
#include "app/texto_alteracoes.h"

#include "util/esquema.h"
#include "services/texto_valor.h"
#include "util/transaccao.h"
#include "util/consulta.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The snapshot between GuardaValoresAnteriores and ComparaValoresAlterados.
QList<ValorColuna> &instantaneo()
{
    static QList<ValorColuna> valores;
    return valores;
}

} // namespace

QList<ValorColuna> LeValoresColunas(const Ligacao &conn, const QString &tabela, const FragmentoSql &condicao)
{
    const TabelaEsquema *t = Esquema::tabela(tabela);
    const QSqlDatabase db = conn.bd();
    if (!t || !db.isOpen())
        return {};
    QSqlQuery q(db);
    // Both placeholders are filled by one arg() call, so a "%1" inside the condition's text is not
    // replaced in turn.
    if (!executaIsolado(q, db,
                        FragmentoSql(QStringLiteral("SELECT * FROM %1 WHERE numregisto > 0 %2 ORDER BY numregisto LIMIT 1")
                                         .arg(t->nomePg(), condicao.texto),
                                     condicao.valores)))
        return {};
    const bool temLinha = Consulta::proxima(q);
    // The record describes the columns even when no row came, which is how the names survive with
    // empty texts.
    const QSqlRecord r = q.record();
    QList<ValorColuna> valores;
    valores.reserve(r.count());
    for (int i = 0; i < r.count(); ++i) {
        const ColunaEsquema *c = t->coluna(r.fieldName(i));
        valores.append({c ? c->nome : r.fieldName(i), temLinha ? textoSimples(r.field(i)) : QString()});
    }
    return valores;
}

QString TextoAlteracoes(const QList<ValorColuna> &antes, const QList<ValorColuna> &depois)
{
    QStringList linhas;
    for (qsizetype i = 0; i < antes.size(); ++i) {
        // Columns are paired by position; if the second read is shorter, the missing text counts
        // as empty.
        const QString novo = i < depois.size() ? depois[i].texto : QString();
        if (novo != antes[i].texto)
            linhas << u'[' + antes[i].nome + QStringLiteral("] ") + antes[i].texto + QStringLiteral(" -> ") + novo;
    }
    return linhas.join(QStringLiteral("\r\n"));
}

void GuardaValoresAnteriores(const QString &tabela, const FragmentoSql &condicao, const Ligacao &conn)
{
    instantaneo() = LeValoresColunas(conn, tabela, condicao);
}

QString ComparaValoresAlterados(const QString &tabela, const FragmentoSql &condicao, const Ligacao &conn)
{
    return TextoAlteracoes(instantaneo(), LeValoresColunas(conn, tabela, condicao));
}
