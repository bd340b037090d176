/*
 * Walks the records of a workbook stream and hands the first sheet's cells to a DestinoFolha. The
 * constructor gathers what the cells depend on, up to the first Eof: code page, date system,
 * formats, styles, shared texts and the first sheet's place. lePrimeiraFolha then goes over the
 * sheet twice, first for its dimensions and then for its cells. A formula's text comes in a later
 * record, so the cell's place waits in members between calls. m_texto and m_unidades are scratch
 * buffers, and a view of m_texto lasts only until the next text is decoded.
 */
#include "xls/livro_biff.h"

#include "xls/bytes.h"
#include "xls/contentor_ole.h"
#include "xls/falha_xls.h"

#include <algorithm>
#include <cstring>

namespace xls {

namespace {

using namespace ProtocoloLeitorXls;

enum : std::uint16_t {
    Bof = 0x0809,
    Eof = 0x000A,
    Continue = 0x003C,
    Filepass = 0x002F,
    Codepage = 0x0042,
    Datemode = 0x0022,
    Format = 0x041E,
    Xf = 0x00E0,
    Sst = 0x00FC,
    Boundsheet = 0x0085,
    Dimensions = 0x0200,
    Number = 0x0203,
    Rk = 0x027E,
    Mulrk = 0x00BD,
    Label = 0x0204,
    Rstring = 0x00D6,
    Labelsst = 0x00FD,
    Boolerr = 0x0205,
    Formula = 0x0006,
    String = 0x0207,
    Blank = 0x0201,
    Mulblank = 0x00BE,
};

// The records of a stream from a place on, through a window big enough for the longest one.
class Registos {
public:
    Registos(const FluxoOle &f, std::uint64_t inicio)
        : m_fluxo(f)
        , m_pos(inicio)
        , m_janela(Janela)
    {
    }

    // False at the end of the stream (or of its zero padding).
    bool proximo()
    {
        // Fewer than the 4 bytes of a record's type and length count as the end, not as a failure.
        if (m_pos > m_fluxo.tamanho() || m_fluxo.tamanho() - m_pos < 4)
            return false;
        const char *c = garante(m_pos, 4);
        m_tipo = u16(c);
        const std::uint16_t tamanho = u16(c + 2);
        if (m_tipo == 0 && tamanho == 0)
            return false;
        if (m_fluxo.tamanho() - m_pos - 4 < tamanho)
            estrutura(Onde::FluxoCortado);
        // This call may refill the window and so overwrite what `c` points to; type and length
        // were copied out before it.
        m_dados = std::string_view(garante(m_pos, 4 + std::size_t(tamanho)) + 4, tamanho);
        m_pos += 4 + std::uint64_t(tamanho);
        return true;
    }

    std::uint16_t tipo() const { return m_tipo; }
    // A view into the window, good only until the next `proximo`.
    std::string_view dados() const { return m_dados; }

private:
    static constexpr std::size_t Janela = 1 << 17; // above a record's 4 + 65,535 bytes

    // The caller makes sure that `n` bytes from `pos` lie within the stream and fit the window. A
    // refill starts at `pos` itself, so even the longest record ends up in one piece.
    const char *garante(std::uint64_t pos, std::size_t n)
    {
        if (pos < m_inicio || pos + n > m_inicio + m_cheio) {
            m_inicio = pos;
            m_cheio = std::size_t(std::min<std::uint64_t>(Janela, m_fluxo.tamanho() - pos));
            m_fluxo.le(pos, m_janela.data(), m_cheio);
        }
        return m_janela.data() + (pos - m_inicio);
    }

    // Held by reference: the stream must outlive this reader.
    const FluxoOle &m_fluxo;
    std::uint64_t m_pos;
    std::vector<char> m_janela;
    std::uint64_t m_inicio = 0;
    std::size_t m_cheio = 0;
    std::uint16_t m_tipo = 0;
    std::string_view m_dados;
};

// Goes before any read at a fixed offset, as u16, u32 and f64 check nothing themselves.
void exige(std::string_view dados, std::size_t n)
{
    if (dados.size() < n)
        estrutura(Onde::Registo);
}

// Bit 0 means divided by 100, bit 1 a signed 30-bit integer; otherwise the upper 30 bits are the
// top of a double. 0xC0E7 is 49383: both bits are set, 49383 >> 2 = 12345, and the result is
// 123.45. 0x3FF00000 is 1.0.
double rk(std::uint32_t r)
{
    double v;
    if (r & 2) {
        v = double(std::int32_t(r) >> 2);
    } else {
        const std::uint64_t bits = std::uint64_t(r & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (r & 1) ? v / 100.0 : v;
}

// Both passes over a sheet rely on this list: `alcance` measures these records and `celula` reads
// them. A type added here also needs its case in `celula`, or its cells are dropped in silence.
bool temValor(std::uint16_t tipo)
{
    switch (tipo) {
    case Number:
    case Rk:
    case Mulrk:
    case Label:
    case Rstring:
    case Labelsst:
    case Boolerr:
    case Formula: return true;
    default: return false;
    }
}

// The row and the last column of a cell record, values and blanks alike; false for any other
// record. A MULRK or a MULBLANK reaches as far as the cells it holds.
bool alcance(std::uint16_t tipo, std::string_view d, std::uint32_t &linha, std::uint32_t &ultimaColuna)
{
    if (!temValor(tipo) && tipo != Blank && tipo != Mulblank)
        return false;
    exige(d, 4);
    linha = u16(d.data());
    ultimaColuna = u16(d.data() + 2);
    if (tipo == Mulrk || tipo == Mulblank) {
        // Six bytes go to the row, the first column and the last column's number. A MULRK of 24
        // bytes holds 18 / 6 = 3 cells, so from column 2 it reaches column 4.
        const std::size_t n = d.size() < 6 ? 0 : (d.size() - 6) / (tipo == Mulrk ? 6 : 2);
        if (n == 0)
            return false;
        ultimaColuna += std::uint32_t(n - 1);
        if (ultimaColuna > 0xFFFF)
            estrutura(Onde::Registo); // past any column a sheet can have
    }
    return true;
}

} // namespace

// Takes one record's bytes through the phases header, characters and extra, once for each text.
// The phase and the counts left are members, so a text may be cut by a record's end and resumed by
// the next call. Bytes after the declared number of texts are ignored.
void Partilhados::acrescenta(std::string_view d, bool continuacao)
{
    std::size_t p = 0;
    // A text cut by the record's end goes on with its flags again (they may change its width).
    if (continuacao && m_fase == Fase::Caracteres && m_faltam > 0 && !d.empty()) {
        // Only a cut among the characters repeats the flags; a header or an extra part cut in two
        // goes on from byte 0.
        m_largos = (d[0] & 1) != 0;
        p = 1;
    }
    while (p < d.size() && m_lugares.size() < m_declarados) {
        switch (m_fase) {
        case Fase::Cabecalho: {
            const auto flags = std::uint8_t(m_cabecalho[2]);
            // The first three bytes tell how long the header is. With flags 0x0C the first turn
            // asks for 3 and leaves at the test below; the next asks for 3 + 2 + 4 = 9 and copies
            // the other 6.
            const std::size_t precisa =
                m_cabecalhoLido < 3 ? 3 : 3 + ((flags & 8) ? 2 : 0) + ((flags & 4) ? 4 : 0);
            const std::size_t k = std::min(precisa - m_cabecalhoLido, d.size() - p);
            std::memcpy(m_cabecalho + m_cabecalhoLido, d.data() + p, k);
            m_cabecalhoLido += k;
            p += k;
            if (m_cabecalhoLido < precisa || (precisa == 3 && (m_cabecalho[2] & 0x0C)))
                break;
            const auto f = std::uint8_t(m_cabecalho[2]);
            m_largos = (f & 1) != 0;
            // Four bytes for each formatting run, plus the phonetic size, which sits after the run
            // count if there is one. 3 runs and 20 phonetic bytes make 32 to skip. The sum can
            // pass 32 bits, hence the wide type.
            m_saltar = ((f & 8) ? 4 * std::uint64_t(u16(m_cabecalho + 3)) : 0)
                       + ((f & 4) ? u32(m_cabecalho + 3 + ((f & 8) ? 2 : 0)) : 0);
            m_faltam = u16(m_cabecalho);
            m_unidades.clear();
            m_cabecalhoLido = 0;
            m_fase = Fase::Caracteres;
            // An empty text ends here: in the characters phase it would take zero characters and
            // be refused as cut.
            if (m_faltam == 0)
                fimDoTexto();
            break;
        }
        case Fase::Caracteres: {
            const std::size_t largura = m_largos ? 2 : 1;
            const std::size_t k = std::min<std::size_t>(m_faltam, (d.size() - p) / largura);
            if (k == 0)
                estrutura(Onde::Partilhados); // half a character before the record's end
            // Both widths gather as UTF-16 units and are converted only once the text is whole, so
            // a surrogate pair split between records still joins.
            acrescentaUnidades(d.data() + p, k, m_largos, m_unidades);
            p += k * largura;
            m_faltam -= std::uint32_t(k);
            if (m_faltam == 0)
                fimDoTexto();
            break;
        }
        case Fase::Extra: {
            // Formatting runs and phonetic text, which no cell shows here.
            const auto k = std::size_t(std::min<std::uint64_t>(m_saltar, d.size() - p));
            p += k;
            m_saltar -= k;
            if (m_saltar == 0)
                m_fase = Fase::Cabecalho;
            break;
        }
        }
    }
}

void Partilhados::fimDoTexto()
{
    m_atual.clear();
    // At most 65,535 units, of up to three UTF-8 bytes each, make 196,605 bytes, which fits the 19
    // bits kept for the length.
    utf16ParaUtf8(m_unidades, m_atual);
    // A text is never split between blocks. One longer than Bloco gets a block with room for all
    // of it.
    if (m_blocos.empty() || m_blocos.back().size() + m_atual.size() > Bloco) {
        m_blocos.emplace_back();
        m_blocos.back().reserve(std::max(Bloco, m_atual.size()));
    }
    std::string &b = m_blocos.back();
    // Block (up to 2^24), start in it (2^20 and a text's length, below 2^21) and length (2^19).
    m_lugares.push_back((std::uint64_t(m_blocos.size() - 1) << 40) | (std::uint64_t(b.size()) << 19)
                        | m_atual.size());
    b.append(m_atual);
    // The extra phase is entered only with bytes to skip, as it returns to the header only after
    // consuming some.
    m_fase = m_saltar ? Fase::Extra : Fase::Cabecalho;
}

std::string_view Partilhados::texto(std::size_t i) const
{
    // Undoes the packing of fimDoTexto: block 1, start 100, length 5 were stored as 1 << 40 | 100
    // << 19 | 5. `i` is not checked here, so the caller must keep it below the number of texts.
    const std::uint64_t l = m_lugares[i];
    return std::string_view(m_blocos[std::size_t(l >> 40)]).substr(std::size_t((l >> 19) & 0x1FFFFF),
                                                                  std::size_t(l & 0x7FFFF));
}

LivroBiff::LivroBiff(const FluxoOle &fluxo)
    : m_fluxo(fluxo)
{
    Registos r(fluxo, 0);
    // The version sits in the BOF's data, so nothing can be decoded before this record is read.
    if (!r.proximo() || r.tipo() != Bof || r.dados().size() < 4)
        throw FalhaXls(NaoLivro, Onde::VersaoBiff);
    const std::uint16_t versao = u16(r.dados().data());
    if (versao != 0x0600 && versao != 0x0500)
        throw FalhaXls(NaoLivro, Onde::VersaoBiff);
    m_biff8 = versao == 0x0600;

    bool naTabela = false;
    bool tabelaLida = false;
    while (r.proximo()) {
        const std::string_view d = r.dados();
        // `naTabela` stays set through a run of CONTINUE records and falls at the first other
        // record, so a later CONTINUE of something else does not reach the table.
        if (r.tipo() == Continue) {
            if (naTabela)
                m_partilhados.acrescenta(d, true);
            continue;
        }
        naTabela = false;
        switch (r.tipo()) {
        // Ends the globals; the sheets' own records lie beyond and are read from m_primeiraFolha.
        case Eof: return;
        case Filepass: throw FalhaXls(Protegido, Onde::Cifrado);
        case Codepage:
            exige(d, 2);
            m_pagina.define(u16(d.data()));
            break;
        case Datemode:
            exige(d, 2);
            m_sistema1904 = u16(d.data()) != 0;
            break;
        case Format: formato(d); break;
        case Xf:
            exige(d, 4);
            // Cells name a style by its position among the XF records, so each one is stored, in
            // order, dates or not.
            m_estilos.push_back(u16(d.data() + 2));
            break;
        case Sst:
            if (m_biff8 && !tabelaLida) {
                exige(d, 8);
                // The count is only where to stop: the table grows with the texts actually read.
                m_partilhados.declara(u32(d.data() + 4));
                m_partilhados.acrescenta(d.substr(8), false);
                naTabela = tabelaLida = true;
            }
            break;
        case Boundsheet:
            exige(d, 4);
            // All ones means no sheet met yet, so the first BOUNDSHEET wins. If none comes, that
            // value lies past the stream's end and lePrimeiraFolha refuses it.
            if (m_primeiraFolha == ~std::uint64_t(0))
                m_primeiraFolha = u32(d.data());
            break;
        default: break;
        }
    }
}

void LivroBiff::formato(std::string_view d)
{
    m_texto.clear();
    std::uint16_t numero = 0;
    if (m_biff8) {
        exige(d, 5);
        numero = u16(d.data());
        textoDe(d, 2, true);
    } else {
        exige(d, 3);
        numero = u16(d.data());
        // The length is a single byte here, not the two that textoDe reads for BIFF5, so the text
        // is converted on the spot.
        const std::size_t n = std::uint8_t(d[2]);
        exige(d, 3 + n);
        m_pagina.converte(d.substr(3, n), m_texto);
    }
    // Only formats that show dates or times are kept; tipoDoEstilo takes a number missing from the
    // list as an ordinary one.
    if (const TipoData t = tipoFormato(m_texto); t != TipoData::Nenhum)
        m_formatosData.emplace_back(numero, t);
}

// The text at `pos` of a record: a BIFF8 string (16-bit length, flags, optional run and
// phonetic sizes, characters) or a BIFF5 one (16-bit length, code-page bytes), into m_texto.
std::string_view LivroBiff::textoDe(std::string_view d, std::size_t pos, bool biff8)
{
    m_texto.clear();
    exige(d, pos + 2);
    const std::size_t n = u16(d.data() + pos);
    if (!biff8) {
        exige(d, pos + 2 + n);
        m_pagina.converte(d.substr(pos + 2, n), m_texto);
        return m_texto;
    }
    exige(d, pos + 3);
    const auto flags = std::uint8_t(d[pos + 2]);
    // The characters come after the optional sizes: at `pos` 2 with both flags set, they start at
    // 2 + 3 + 2 + 4 = 11.
    const std::size_t inicio = pos + 3 + ((flags & 8) ? 2 : 0) + ((flags & 4) ? 4 : 0);
    const bool largos = (flags & 1) != 0;
    exige(d, inicio + n * (largos ? 2 : 1));
    m_unidades.clear();
    acrescentaUnidades(d.data() + inicio, n, largos, m_unidades);
    utf16ParaUtf8(m_unidades, m_texto);
    return m_texto;
}

// A built-in number wins over a FORMAT record with the same number, and among those records the
// first wins. A style past the table leaves the value a plain number.
TipoData LivroBiff::tipoDoEstilo(std::uint16_t xf) const
{
    if (xf >= m_estilos.size())
        return TipoData::Nenhum;
    const std::uint16_t f = m_estilos[xf];
    if (const TipoData t = tipoFormatoInterno(f); t != TipoData::Nenhum)
        return t;
    for (const auto &[numero, tipo] : m_formatosData)
        if (numero == f)
            return tipo;
    return TipoData::Nenhum;
}

void LivroBiff::lePrimeiraFolha(DestinoFolha &destino)
{
    if (m_primeiraFolha >= m_fluxo.tamanho())
        estrutura(Onde::Folha);

    // The dimensions come before the cells; a sheet without them measures its own cells.
    {
        Registos r(m_fluxo, m_primeiraFolha);
        if (!r.proximo() || r.tipo() != Bof)
            estrutura(Onde::Folha);
        // Depth of nested BOF and EOF pairs: an embedded part raises it to 2, its EOF brings it
        // back to 1, and the sheet's own EOF makes it 0. Only records at depth 1 belong to the
        // sheet.
        int nivel = 1;
        bool declaradas = false;
        std::uint32_t ultimaLinha = 0;
        std::uint32_t ultimaColuna = 0;
        while (nivel > 0 && !declaradas && r.proximo()) {
            const std::string_view d = r.dados();
            if (r.tipo() == Bof)
                ++nivel;
            else if (r.tipo() == Eof)
                --nivel;
            else if (nivel > 1)
                continue;
            else if (r.tipo() == Dimensions) {
                exige(d, m_biff8 ? 12 : 8);
                // The bounds are one past the last row and column. BIFF8 keeps rows in 32 bits,
                // BIFF5 in 16, which moves the offsets.
                m_linhas = m_biff8 ? u32(d.data() + 4) : u16(d.data() + 2);
                m_colunas = u16(d.data() + (m_biff8 ? 10 : 6));
                declaradas = true;
            } else if (std::uint32_t l = 0, c = 0; alcance(r.tipo(), d, l, c)) {
                ultimaLinha = std::max(ultimaLinha, l);
                ultimaColuna = std::max(ultimaColuna, c);
            }
        }
        if (!declaradas) {
            // From last index to count: a last row 9 and column 3 give 10 by 4. A sheet with no
            // cells at all comes out as 1 by 1.
            m_linhas = ultimaLinha + 1;
            m_colunas = ultimaColuna + 1;
        }
    }
    // Told before any cell, and `dentro` holds the cells to these same numbers.
    destino.dimensoes(m_linhas, m_colunas);

    Registos r(m_fluxo, m_primeiraFolha);
    // Passes over the sheet's BOF, which the first pass has already checked.
    r.proximo();
    int nivel = 1;
    while (nivel > 0 && r.proximo()) {
        if (m_textoFormula.incompleto()) {
            // Only the text's own continuation may come before it ends.
            if (r.tipo() != Continue)
                estrutura(Onde::Registo);
            m_textoFormula.continua(r.dados());
            if (!m_textoFormula.incompleto())
                textoDaFormula(destino);
        } else if (r.tipo() == Bof) {
            ++nivel;
        } else if (r.tipo() == Eof) {
            --nivel;
        } else if (nivel == 1) {
            celula(r.tipo(), r.dados(), destino);
        }
    }
    // The sheet ended in the middle of a formula's text.
    if (m_textoFormula.incompleto())
        estrutura(Onde::Registo);
}

void LivroBiff::textoDaFormula(DestinoFolha &destino)
{
    // Cleared first, so that a second STRING record is not given to the same cell.
    m_formulaComTexto = false;
    if (const std::string_view t = m_textoFormula.texto(m_pagina); !t.empty())
        destino.texto(m_linhaFormula, m_colunaFormula, t);
}

void LivroBiff::celula(std::uint16_t tipo, std::string_view d, DestinoFolha &destino)
{
    if (tipo == String) {
        // A formula's text result, when it belongs to the formula cell just met (a shared
        // formula's, an array's or a table's record may stand between them).
        if (m_formulaComTexto) {
            m_textoFormula.inicia(d, m_biff8);
            if (!m_textoFormula.incompleto())
                textoDaFormula(destino);
        }
        return;
    }
    if (!temValor(tipo))
        return; // blanks and the rest
    // A new value cell ends the wait for a formula's text; a STRING that comes later is then
    // ignored instead of landing in the old cell.
    m_formulaComTexto = false;
    // Row, column and style (in a MULRK, the first cell's) fill these six bytes. They also keep
    // the size minus 2 in the MULRK loop from wrapping.
    exige(d, 6);
    const std::uint32_t linha = u16(d.data());
    std::uint32_t coluna = u16(d.data() + 2);
    switch (tipo) {
    case Number:
        exige(d, 14);
        valorNumerico(linha, coluna, u16(d.data() + 4), f64(d.data() + 6), destino);
        break;
    case Rk:
        exige(d, 10);
        valorNumerico(linha, coluna, u16(d.data() + 4), rk(u32(d.data() + 6)), destino);
        break;
    // With 24 bytes the cells start at 4, 10 and 16, the last ending at 22 = 24 - 2: the same
    // three that `alcance` counts.
    case Mulrk:
        // Cells of six bytes between the first column and the last one's number.
        for (std::size_t pos = 4; pos + 6 <= d.size() - 2; pos += 6, ++coluna)
            valorNumerico(linha, coluna, u16(d.data() + pos), rk(u32(d.data() + pos + 2)), destino);
        break;
    case Label:
    case Rstring: {
        dentro(linha, coluna);
        const std::string_view t = textoDe(d, 6, m_biff8);
        if (!t.empty())
            destino.texto(linha, std::uint16_t(coluna), t);
        break;
    }
    case Labelsst: {
        exige(d, 10);
        dentro(linha, coluna);
        const std::uint32_t i = u32(d.data() + 6);
        // The index comes from the file, and Partilhados::texto does not check it.
        if (i >= m_partilhados.tamanho())
            estrutura(Onde::Partilhados);
        if (const std::string_view t = m_partilhados.texto(i); !t.empty())
            destino.partilhado(linha, std::uint16_t(coluna), i, t);
        break;
    }
    case Boolerr:
        exige(d, 8);
        dentro(linha, coluna);
        // A boolean reads as 1 or 0; an error value (#N/A, #DIV/0!...) is no value.
        if (d[7] == 0)
            destino.numero(linha, std::uint16_t(coluna), d[6] ? 1.0 : 0.0);
        break;
    case Formula:
        formula(linha, coluna, d, destino);
        break;
    default: break;
    }
}

// The value the formula last gave, kept in its record (its text in the STRING record that
// follows); the formula itself is not evaluated.
void LivroBiff::formula(std::uint32_t linha, std::uint32_t coluna, std::string_view d, DestinoFolha &destino)
{
    exige(d, 14);
    // The result's last two bytes are the top of its double. 0xFFFF there would be a NaN, so the
    // mark cannot be mistaken for an ordinary number.
    if (u16(d.data() + 12) != 0xFFFF) {
        valorNumerico(linha, coluna, u16(d.data() + 4), f64(d.data() + 6), destino);
        return;
    }
    dentro(linha, coluna);
    switch (d[6]) {
    case 0: // a text
        // The place was checked just above, so textoDaFormula can use it later without another
        // check.
        m_formulaComTexto = true;
        m_linhaFormula = linha;
        m_colunaFormula = std::uint16_t(coluna);
        break;
    case 1: // a boolean, read as a BOOLERR cell's
        destino.numero(linha, std::uint16_t(coluna), d[8] ? 1.0 : 0.0);
        break;
    default: break; // an error value or an empty text: no value
    }
}

// Callers go through here before narrowing the column to 16 bits: the column bound is at most
// 65,536, so the cast loses nothing.
void LivroBiff::dentro(std::uint32_t linha, std::uint32_t coluna) const
{
    if (linha >= m_linhas || coluna >= m_colunas)
        estrutura(Onde::ForaDasDimensoes);
}

void LivroBiff::valorNumerico(std::uint32_t linha, std::uint32_t coluna, std::uint16_t xf, double v,
                              DestinoFolha &destino)
{
    dentro(linha, coluna);
    // The style alone decides: 45000.5 under format 22 in the 1900 system goes out as the text
    // "2023-03-15 12:00:00", and under a plain format as the number.
    if (const TipoData t = tipoDoEstilo(xf); t != TipoData::Nenhum)
        destino.data(linha, std::uint16_t(coluna), textoData(t, v, m_sistema1904));
    else
        destino.numero(linha, std::uint16_t(coluna), v);
}

} // namespace xls
