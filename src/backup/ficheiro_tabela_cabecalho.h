#pragma once
// The column list of a table data file, checked before a restore runs any statement against
// what the table will hold once the restore's own structure steps have run. A file that names
// no column, names a column twice, or names one its table can never have is refused with the
// file's and the column's names; for a file that passes, the same check gives the columns its
// rows go into and the structure steps they need.

#include "backup/leitor_xml_limitado.h"
#include "transferencia/ficheiro_tabela_dat.h"
#include "transferencia/transferencia_dados.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TabelaEsquema;

namespace FicheiroTabelaCabecalho {

struct Plano {
    QStringList colunas; // catalogue names, in the file's order
    TransferenciaDados::MudancaEstrutura estrutura;
};

// The binary restore: any column the catalogue gives the table is taken (added when the live
// table lacks it, widened when the file's text is longer), but never the numbering column the
// server fills. `ficheiro` is the name the messages show.
Plano daReposicao(const QString &ficheiro, const QList<FicheiroTabelaDat::Coluna> &colunas, const TabelaEsquema &esquema,
                  const TransferenciaDados::TabelaBd &viva);

// The XML restore has no structure step: only the live table's columns, its numbering column
// left to the server. `indices` are the file's positions of `colunas`.
struct PlanoXml {
    QStringList colunas;
    QList<qsizetype> indices;
};
PlanoXml daReposicaoXml(const QString &ficheiro, const QStringList &colunas, const TabelaEsquema &esquema,
                        const TransferenciaDados::TabelaBd &viva);

// What a table XML file for `viva` may hold: a value per column (its numbering column too), each
// no longer than its column takes.
LimitesXml limitesXml(const TransferenciaDados::TabelaBd &viva);

} // namespace FicheiroTabelaCabecalho
