#pragma once
// The restore checks a data file's header against one table of the catalogue and against that
// table as the database holds it. Here the database's table is made from the catalogue: whole,
// or as an older database may have it (columns not added yet, text columns narrower).
#include "transferencia/transferencia_dados.h"
#include "util/esquema.h"

#include <cstdint>

namespace fuzz {

// Bits 1-5 of `modo` choose the table.
inline const TabelaEsquema &tabelaDoModo(std::uint8_t modo)
{
    const QList<TabelaEsquema> &tabelas = Esquema::tabelas();
    return tabelas[((modo >> 1) & 31) % tabelas.size()];
}

// Bit 6 of `modo`: the numbering column and every second column are missing; bit 7: the
// varchar columns are half as wide.
inline TransferenciaDados::TabelaBd tabelaViva(const TabelaEsquema &te, std::uint8_t modo)
{
    using FicheiroTabelaDat::Genero;
    TransferenciaDados::TabelaBd t{te.nome, te.nomePg(), QString(), {}};
    for (qsizetype i = 0; i < te.colunas.size(); ++i) {
        const ColunaEsquema &c = te.colunas[i];
        if ((modo & 0x40) && i % 2 == 0)
            continue;
        if (c.tipo == TipoColuna::Identidade) {
            if (t.identidade.isEmpty())
                t.identidade = c.nomePg();
            continue;
        }
        TransferenciaDados::ColunaBd b{c.nome, c.nomePg()};
        switch (c.tipo) {
        case TipoColuna::Varchar:
        case TipoColuna::CiVarchar:
            b.genero = Genero::Varchar;
            b.tamanho = (modo & 0x80) ? std::max(1, c.tamanho / 2) : c.tamanho;
            b.dominioCi = c.tipo == TipoColuna::CiVarchar;
            break;
        case TipoColuna::Smallint: b.genero = Genero::Smallint; break;
        case TipoColuna::Dinheiro: b.genero = Genero::Dinheiro; break;
        case TipoColuna::DataHora: b.genero = Genero::DataHora; break;
        case TipoColuna::Binario: b.genero = Genero::Imagem; break;
        case TipoColuna::Numeric18: b.genero = Genero::Numerico; break;
        default: b.genero = Genero::Texto; break;
        }
        t.colunas << b;
    }
    return t;
}

} // namespace fuzz
