#pragma once
// The workbook stream of an .xls (BIFF5 or BIFF8), walked record by record: the workbook's
// globals (code page, date system, number formats, cell styles, shared strings, the sheets'
// places) once, then the first sheet, whose cells go to a DestinoFolha as they are met. Only
// the globals are held; a sheet's cells never are, whatever dimensions it claims.

#include "xls/datas_biff.h"
#include "xls/texto_biff.h"
#include "xls/texto_formula.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

class FluxoOle;

class DestinoFolha {
public:
    virtual ~DestinoFolha() = default;
    // First, once: the rows and columns the sheet declares.
    virtual void dimensoes(std::uint32_t linhas, std::uint32_t colunas) = 0;
    // Then each cell with a value, in the file's order, within those dimensions.
    virtual void numero(std::uint32_t linha, std::uint16_t coluna, double valor) = 0;
    virtual void texto(std::uint32_t linha, std::uint16_t coluna, std::string_view utf8) = 0;
    virtual void data(std::uint32_t linha, std::uint16_t coluna, std::string_view texto) = 0;
    // A text of the shared table, by its number there (the same number, the same text).
    virtual void partilhado(std::uint32_t linha, std::uint16_t coluna, std::uint32_t indice,
                            std::string_view utf8) = 0;
};

// The shared-strings table (SST and its CONTINUE records), read as the records come: a text
// may run on into the next record, which then starts with the text's own flags again.
class Partilhados {
public:
    void declara(std::uint32_t quantos) { m_declarados = quantos; }
    void acrescenta(std::string_view dados, bool continuacao);
    std::size_t tamanho() const { return m_lugares.size(); }
    std::string_view texto(std::size_t i) const;

private:
    void fimDoTexto();

    enum class Fase : std::uint8_t { Cabecalho, Caracteres, Extra };
    // The texts in blocks that never move (a text never spans two), so that the table grows
    // without a moment of holding two copies; each text's place is its block, start and length.
    static constexpr std::size_t Bloco = std::size_t(1) << 20;
    std::vector<std::string> m_blocos;
    std::vector<std::uint64_t> m_lugares;
    std::string m_atual;
    std::uint32_t m_declarados = 0;
    Fase m_fase = Fase::Cabecalho;
    char m_cabecalho[9] = {};
    std::size_t m_cabecalhoLido = 0;
    std::uint32_t m_faltam = 0;
    bool m_largos = false;
    std::uint64_t m_saltar = 0;
    std::u16string m_unidades;
};

class LivroBiff {
public:
    // Reads the globals; FalhaXls when the stream is not a BIFF5/BIFF8 workbook, is encrypted
    // (Protegido) or is broken.
    explicit LivroBiff(const FluxoOle &fluxo);

    // The first sheet, cell by cell; FalhaXls when it cannot be read whole.
    void lePrimeiraFolha(DestinoFolha &destino);

private:
    TipoData tipoDoEstilo(std::uint16_t xf) const;
    void formato(std::string_view dados);
    void celula(std::uint16_t tipo, std::string_view dados, DestinoFolha &d);
    void valorNumerico(std::uint32_t linha, std::uint32_t coluna, std::uint16_t xf, double v, DestinoFolha &d);
    void formula(std::uint32_t linha, std::uint32_t coluna, std::string_view dados, DestinoFolha &d);
    void textoDaFormula(DestinoFolha &d);
    void dentro(std::uint32_t linha, std::uint32_t coluna) const;
    std::string_view textoDe(std::string_view dados, std::size_t pos, bool comFlags);

    const FluxoOle &m_fluxo;
    bool m_biff8 = true;
    bool m_sistema1904 = false;
    PaginaCodigo m_pagina;
    std::vector<std::uint16_t> m_estilos; // each XF's number format
    std::vector<std::pair<std::uint16_t, TipoData>> m_formatosData;
    Partilhados m_partilhados;
    std::uint64_t m_primeiraFolha = ~std::uint64_t(0);
    std::uint32_t m_linhas = 0;
    std::uint32_t m_colunas = 0;
    std::string m_texto;
    std::u16string m_unidades;
    // The formula cell whose text result the next STRING record holds, if any.
    bool m_formulaComTexto = false;
    std::uint32_t m_linhaFormula = 0;
    std::uint16_t m_colunaFormula = 0;
    TextoFormula m_textoFormula;
};

} // namespace xls
