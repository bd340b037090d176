/*
 * Looks names up in the schema catalogue and returns references to its entries, turning a null
 * result into a RuntimeError numbered 3265 that quotes the name.
 */
#include "services/nomes_transferencia.h"

#include "util/runtime_error.h"

namespace {

// The number of the original's "item not in the collection".
constexpr qint32 ItemInexistente = 3265;

} // namespace

const TabelaEsquema &NomesTransferencia::tabela(QStringView nome)
{
    if (const TabelaEsquema *t = Esquema::tabela(nome))
        return *t;
    throw RuntimeError(ItemInexistente,
                       QStringLiteral("A tabela \"%1\" não existe na estrutura da base de dados.").arg(nome));
}

const ColunaEsquema &NomesTransferencia::coluna(const TabelaEsquema &tabela, QStringView nome)
{
    // The search covers the given table's columns only, so resolve the table first with tabela().
    if (const ColunaEsquema *c = tabela.coluna(nome))
        return *c;
    throw RuntimeError(ItemInexistente,
                       QStringLiteral("A coluna \"%1\" não existe na tabela %2.").arg(nome, tabela.nome));
}
