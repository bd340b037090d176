/*
 * Streams the rows of one SELECT over TabTipoMov to the caller's function, turning each into a
 * TipoMovimento while the query is still being read and keeping none of them.
 */
#include "lists/tipos_movimento_dados.h"

#include "services/ligacao.h"
#include "services/texto_valor.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/transaccao.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace TiposMovimentoDados {

void le(const FragmentoSql &filtro, const FragmentoSql &ordem, const std::function<void(const TipoMovimento &)> &linha)
{
    const QSqlDatabase db = Ligacao::geral().bd();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Every column: a table without some of the optional ones still lists.
    if (!executaIsolado(q, db, FragmentoSql(QStringLiteral("SELECT * FROM TabTipoMov WHERE Numregisto > 0 ")) + filtro
                                   + ordem))
        throw RuntimeError(ErroBaseDados(q.lastError()));
    while (Consulta::proxima(q)) {
        const QSqlRecord r = q.record();
        // Finds the column by name, so the table's column order does not matter.
        const auto campo = [&r](const char *nome) {
            const int i = r.indexOf(QString::fromLatin1(nome));
            return i < 0 ? QString() : textoSimples(r.field(i));
        };
        // Filled by position: this order must match the fields of TipoMovimento, as a swap of two
        // texts would still compile.
        linha({campo("Codigo"), campo("Descricao"), campo("Modulo"), campo("AfectaCli"), campo("AfectaFor"),
               campo("AfectaSTK"), campo("AfectaCAIXA"), campo("AfectaBan")});
    }
}

} // namespace TiposMovimentoDados
