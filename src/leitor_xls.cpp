// zelvani_leitor_xls <file>: reads the first worksheet of an .xls through FreeXL and writes its
// cells (columns 1 to 26) to standard output as movements/leitor_xls_protocolo.h says. It runs
// as a child of the program, under the limits the program sets, so that a file that makes the
// library misbehave ends this process and never the program.

#include "movements/leitor_xls_protocolo.h"

#include <freexl.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <unistd.h>

namespace {

using namespace ProtocoloLeitorXls;

class Saida {
public:
    ~Saida() { despeja(); }

    // A record's start; its payload follows through the calls below, `tamanho` bytes in all.
    void cabecalho(Registo tipo, std::uint32_t tamanho)
    {
        if (m_buf.size() >= (1u << 16))
            despeja();
        m_buf.push_back(char(tipo));
        u32(tamanho);
    }
    void u32(std::uint32_t v)
    {
        const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
        m_buf.append(b, 4);
    }
    void u8(std::uint8_t v) { m_buf.push_back(char(v)); }
    void bytes(std::string_view b) { m_buf.append(b); }

    void registo(Registo tipo, std::string_view carga)
    {
        cabecalho(tipo, std::uint32_t(carga.size()));
        bytes(carga);
    }

    // False when the reader of the pipe went away.
    bool despeja()
    {
        std::size_t feito = 0;
        while (feito < m_buf.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, m_buf.data() + feito, m_buf.size() - feito);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_buf.clear();
                return false;
            }
            feito += std::size_t(n);
        }
        m_buf.clear();
        return true;
    }

private:
    std::string m_buf;
};

void falha(Saida &s, Falhas f, int codigo)
{
    s.cabecalho(Falha, 8);
    s.u32(f);
    s.u32(std::uint32_t(codigo));
}

Falhas falhaDe(int codigo)
{
    switch (codigo) {
    case FREEXL_FILE_NOT_FOUND: return NaoAbre;
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return NaoLivro;
    case FREEXL_INSUFFICIENT_MEMORY: return Memoria;
    case FREEXL_CRAFTED_FILE: return Estrutura;
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET: return Codificacao;
    default: return Outra;
    }
}

struct Livro {
    const void *h = nullptr;
    Livro() = default;
    Livro(const Livro &) = delete;
    Livro &operator=(const Livro &) = delete;
    ~Livro()
    {
        if (h)
            freexl_close(h);
    }
};

// Each distinct value is written once; cells name it by its number. The library keeps one copy
// of each shared text, so those are known by their address; numbers by their bits.
class Valores {
public:
    explicit Valores(Saida &s)
        : m_saida(s)
    {
    }

    std::uint32_t partilhado(const char *texto) { return procura(m_partilhados, texto, Texto, texto); }

    std::uint32_t numero(double d)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return procura(m_numeros, bits, Numero, std::string_view(reinterpret_cast<const char *>(&d), sizeof d));
    }

    std::uint32_t texto(Registo tipo, std::string_view conteudo)
    {
        m_chave.assign(1, char(tipo));
        m_chave.append(conteudo);
        return procura(m_textos, m_chave, tipo, conteudo);
    }

private:
    template<class Mapa, class Chave>
    std::uint32_t procura(Mapa &mapa, const Chave &chave, Registo tipo, std::string_view conteudo)
    {
        const auto [i, novo] = mapa.try_emplace(chave, m_seguinte);
        if (novo) {
            ++m_seguinte;
            m_saida.registo(tipo, conteudo);
        }
        return i->second;
    }

    Saida &m_saida;
    std::uint32_t m_seguinte = 1;
    std::unordered_map<const char *, std::uint32_t> m_partilhados;
    std::unordered_map<std::uint64_t, std::uint32_t> m_numeros;
    std::unordered_map<std::string, std::uint32_t> m_textos;
    std::string m_chave;
};

void le(const char *caminho, Saida &s)
{
    Livro l;
    if (const int r = freexl_open(caminho, &l.h); r != FREEXL_OK) {
        falha(s, falhaDe(r), r);
        return;
    }
    unsigned int protegido = 0;
    if (freexl_get_info(l.h, FREEXL_BIFF_PASSWORD, &protegido) == FREEXL_OK && protegido == FREEXL_BIFF_OBFUSCATED) {
        falha(s, Protegido, 0);
        return;
    }
    unsigned int linhas = 0;
    unsigned short colunas = 0;
    if (int r = freexl_select_active_worksheet(l.h, 0); r != FREEXL_OK
        || (r = freexl_worksheet_dimensions(l.h, &linhas, &colunas)) != FREEXL_OK) {
        falha(s, falhaDe(r), r);
        return;
    }
    s.cabecalho(Dimensoes, 8);
    s.u32(linhas);
    s.u32(colunas);

    Valores valores(s);
    const unsigned short ate = std::min<unsigned short>(colunas, Colunas);
    for (unsigned int r = 0; r < linhas; ++r) {
        for (unsigned short c = 0; c < ate; ++c) {
            FreeXL_CellValue v;
            if (const int e = freexl_get_cell_value(l.h, r, c, &v); e != FREEXL_OK) {
                falha(s, falhaDe(e), e);
                return;
            }
            std::uint32_t n = 0;
            switch (v.type) {
            case FREEXL_CELL_INT: n = valores.numero(v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: n = valores.numero(v.value.double_value); break;
            case FREEXL_CELL_SST_TEXT:
                if (v.value.text_value && *v.value.text_value)
                    n = valores.partilhado(v.value.text_value);
                break;
            case FREEXL_CELL_TEXT:
                if (v.value.text_value && *v.value.text_value)
                    n = valores.texto(Texto, v.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (v.value.text_value && *v.value.text_value)
                    n = valores.texto(DataHora, v.value.text_value);
                break;
            default: break; // empty, and formulas: FreeXL gives no value for them
            }
            if (n) {
                s.cabecalho(Celula, 9);
                s.u32(r);
                s.u8(std::uint8_t(c));
                s.u32(n);
            }
        }
    }
    s.registo(Fim, {});
}

// The failures a test asks for, standing for what a hostile file could make the library do.
void ensaiaFalha(Saida &s)
{
    const char *f = std::getenv(VariavelFalha);
    if (!f)
        return;
    const std::string_view pedido(f);
    if (pedido == "segv") {
        std::raise(SIGSEGV);
    } else if (pedido == "ciclo") {
        volatile std::uint64_t n = 0;
        for (;;)
            n = n + 1;
    } else if (pedido == "memoria") {
        std::vector<std::unique_ptr<char[]>> blocos;
        for (;;) {
            blocos.emplace_back(new char[std::size_t(16) << 20]);
            std::memset(blocos.back().get(), 1, std::size_t(16) << 20);
        }
    } else if (pedido == "espera") {
        for (;;)
            ::pause();
    } else if (pedido.substr(0, 9) == "resposta:") {
        // The answer itself, in hexadecimal, as a damaged reader could give it.
        std::string bytes;
        for (std::size_t i = 9; i + 1 < pedido.size(); i += 2)
            bytes.push_back(char(std::stoi(std::string(pedido.substr(i, 2)), nullptr, 16)));
        s.bytes(bytes);
        s.despeja();
        std::_Exit(0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    Saida s;
    try {
        ensaiaFalha(s);
        le(argv[1], s);
    } catch (const std::bad_alloc &) {
        falha(s, Memoria, 0);
    }
    return s.despeja() ? 0 : 1;
}
