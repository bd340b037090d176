#pragma once
// What the .xls reading process (zelvani_leitor_xls) writes on its standard output for
// LeitorFolha: records of one byte of kind, four bytes of payload length (little-endian) and
// the payload. Plain C++: the reading process links no Qt.

#include <cstdint>

namespace ProtocoloLeitorXls {

enum Registo : char {
    Dimensoes = 'D', // u32 rows, u32 columns, as the sheet declares them; first, once
    Texto = 'T',     // UTF-8 text, the next value
    Numero = 'N',    // a double (IEEE, little-endian), the next value
    DataHora = 'H',  // "yyyy-MM-dd", "HH:mm:ss" or "yyyy-MM-dd HH:mm:ss", the next value
    Celula = 'C',    // u32 row (0-based), u8 column (0-based, below Colunas), u32 value (1-based)
    Falha = 'E',     // u32 Falhas, i32 the library's code; last
    Fim = 'F',       // the sheet read whole; last
};

enum Falhas : std::uint32_t { NaoAbre = 1, NaoLivro, Protegido, Memoria, Estrutura, Codificacao, Outra };

constexpr int Cabecalho = 5;
constexpr int Colunas = 26;

// Read only by the reading process, for tests: "segv", "ciclo", "memoria" or "espera" make it
// crash, spin, allocate without end or sleep; "resposta:<hex>" makes it answer those bytes.
constexpr const char *VariavelFalha = "ZELVANI_LEITOR_XLS_FALHA";

} // namespace ProtocoloLeitorXls
