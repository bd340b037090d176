#pragma once
// The texts of an .xls into UTF-8: BIFF8 keeps UTF-16 (its "compressed" form is the low byte of
// each unit, i.e. Latin-1); BIFF5 keeps 8-bit texts in the workbook's code page.

#include <cstdint>
#include <string>
#include <string_view>

namespace xls {

// Appends UTF-16 code units to `destino` as UTF-8; FalhaXls (Codificacao) on a lone surrogate.
void utf16ParaUtf8(std::u16string_view unidades, std::string &destino);

// Appends `n` units that start at `bytes`, one byte each (compressed) or two, to `unidades`.
void acrescentaUnidades(const char *bytes, std::size_t n, bool largos, std::u16string &unidades);

// 8-bit texts in one of the code pages a CODEPAGE record names.
class PaginaCodigo {
public:
    PaginaCodigo() = default;
    ~PaginaCodigo();
    PaginaCodigo(const PaginaCodigo &) = delete;
    PaginaCodigo &operator=(const PaginaCodigo &) = delete;

    void define(std::uint16_t pagina) { m_pagina = pagina; }
    // Appends `bytes` as UTF-8; FalhaXls (Codificacao) when the page is unknown or a byte has
    // no meaning in it.
    void converte(std::string_view bytes, std::string &destino);

private:
    std::uint16_t m_pagina = 1252; // a file without CODEPAGE was written on Western Windows
    std::uint16_t m_aberta = 0;
    void *m_conversor = nullptr;
};

} // namespace xls
