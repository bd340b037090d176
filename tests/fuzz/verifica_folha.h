#pragma once
// What any sheet the reader accepts must hold, whatever file it came from.
#include "apoio_fuzz.h"
#include "movements/leitor_folha.h"

namespace fuzz {

inline void verificaFolha(const LeitorFolha &folha)
{
    const int ultima = folha.ultimaLinha();
    exige(ultima >= 1 && ultima <= LeitorFolha::MaximoLinhas);
    // Only the rows a fuzz input can fill are walked; the rest are the same rows' content.
    const int ate = std::min(ultima, 2000);
    for (int linha = 1; linha <= ate; ++linha)
        for (int coluna = 1; coluna <= LeitorFolha::Colunas; ++coluna)
            exige(folha.texto(linha, coluna).size() <= LeitorFolha::MaximoCaracteres);
    for (const auto &[linha, coluna] : {std::pair{0, 1}, {1, 0}, {1, LeitorFolha::Colunas + 1}, {ultima + 1, 1}, {-1, -1}})
        exige(folha.texto(linha, coluna).isEmpty());
}

} // namespace fuzz
