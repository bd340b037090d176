#pragma once
// The text a formula cell last gave: the STRING record after its FORMULA record, which a long
// text carries on into CONTINUE records (in BIFF8 each of them starts again with the flag of
// its characters' width, which may change there).

#include <cstdint>
#include <string>
#include <string_view>

namespace xls {

class PaginaCodigo;

class TextoFormula {
public:
    // A STRING record; FalhaXls when it is too short for its own header.
    void inicia(std::string_view dados, bool biff8);
    // A CONTINUE record that follows while the text is incomplete.
    void continua(std::string_view dados);
    bool incompleto() const { return m_faltam > 0; }
    // The whole text in UTF-8 (a BIFF5 one through the workbook's code page).
    std::string_view texto(PaginaCodigo &pagina);

private:
    void caracteres(std::string_view dados);

    bool m_biff8 = true;
    bool m_largos = false;
    std::uint32_t m_faltam = 0;
    std::u16string m_unidades; // BIFF8
    std::string m_bytes;       // BIFF5
    std::string m_texto;
};

} // namespace xls
