#pragma once
// Why the .xls reading process gives up on a file: the protocol's kind of failure and a code of
// this reader's own that says where (the program shows it only for `Outra`).

#include "xls/protocolo_leitor_xls.h"

#include <exception>

namespace xls {

enum class Onde : int {
    Abertura = 1,       // the file cannot be opened or read
    Cabecalho,          // compound-file header
    TabelaSectores,     // FAT, DIFAT or mini FAT
    Cadeia,             // a chain of sectors: out of the file, looping, too short
    Directorio,         // directory entries
    SemLivro,           // no Workbook / Book stream
    FluxoCortado,       // a record runs past its stream's end
    VersaoBiff,         // not BIFF5 or BIFF8
    Folha,              // the first sheet's place or start
    Registo,            // a record too short for what it holds
    ForaDasDimensoes,   // a cell beyond the sheet's declared dimensions
    Partilhados,        // the shared-strings table
    Texto,              // a text that does not decode
    PaginaCodigo,       // a code page with no converter
    Cifrado,            // FILEPASS
};

struct FalhaXls : std::exception {
    FalhaXls(ProtocoloLeitorXls::Falhas t, Onde o)
        : tipo(t)
        , onde(o)
    {
    }
    const char *what() const noexcept override { return "falha ao ler o livro"; }

    ProtocoloLeitorXls::Falhas tipo;
    Onde onde;
};

[[noreturn]] inline void estrutura(Onde o) { throw FalhaXls(ProtocoloLeitorXls::Estrutura, o); }

} // namespace xls
