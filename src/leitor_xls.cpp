// zelvani_leitor_xls <file>: reads the first worksheet of an .xls (xls/: the compound file, then
// its BIFF5 or BIFF8 workbook stream) and writes its cells (columns 1 to 26) to standard output
// as xls/protocolo_leitor_xls.h says, each as it is met: what the file claims about its
// size costs nothing here. It runs as a child of the program, under the limits the program
// sets, so that a file that makes it misbehave all the same ends this process and never the
// program.

#include "xls/protocolo_leitor_xls.h"
#include "xls/contentor_ole.h"
#include "xls/falha_xls.h"
#include "xls/livro_biff.h"
#include "util/locale_numerico.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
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

    // What is not written yet: records cut by a failure go, whole ones already written stay.
    void descarta() { m_buf.clear(); }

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

// The cells into the protocol. A value already written is named again by its number, as far as
// a small fixed memory of recent values remembers it: shared texts always (by their place in
// the table), numbers and short texts while nothing newer took their slot.
class Valores : public xls::DestinoFolha {
public:
    explicit Valores(Saida &s)
        : m_saida(s)
        , m_numeros(Lugares)
        , m_textos(LugaresTexto)
    {
    }

    void dimensoes(std::uint32_t linhas, std::uint32_t colunas) override
    {
        m_saida.cabecalho(Dimensoes, 8);
        m_saida.u32(linhas);
        m_saida.u32(colunas);
    }

    void numero(std::uint32_t linha, std::uint16_t coluna, double d) override
    {
        if (coluna >= Colunas)
            return;
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        Lugar &l = m_numeros[(bits * 0x9E3779B97F4A7C15ull) >> (64 - BitsLugares)];
        if (l.id == 0 || l.bits != bits) {
            l = {bits, novo(Numero, std::string_view(reinterpret_cast<const char *>(&d), sizeof d))};
        }
        celula(linha, coluna, l.id);
    }

    void texto(std::uint32_t linha, std::uint16_t coluna, std::string_view t) override
    {
        if (coluna < Colunas)
            celula(linha, coluna, textoCurto(Texto, t));
    }

    void data(std::uint32_t linha, std::uint16_t coluna, std::string_view t) override
    {
        if (coluna < Colunas)
            celula(linha, coluna, textoCurto(DataHora, t));
    }

    void partilhado(std::uint32_t linha, std::uint16_t coluna, std::uint32_t indice, std::string_view t) override
    {
        if (coluna >= Colunas)
            return;
        // The table's size bounds the index: it grows only with texts actually read.
        if (indice >= m_partilhados.size())
            m_partilhados.resize(std::size_t(indice) + 1, 0);
        std::uint32_t &id = m_partilhados[indice];
        if (id == 0)
            id = novo(Texto, t);
        celula(linha, coluna, id);
    }

private:
    static constexpr int BitsLugares = 16;
    static constexpr std::size_t Lugares = std::size_t(1) << BitsLugares;
    static constexpr std::size_t LugaresTexto = 4096;
    static constexpr std::size_t TextoCurto = 256;

    struct Lugar {
        std::uint64_t bits = 0;
        std::uint32_t id = 0;
    };
    struct LugarTexto {
        Registo tipo = Texto;
        std::string texto;
        std::uint32_t id = 0;
    };

    std::uint32_t novo(Registo tipo, std::string_view conteudo)
    {
        m_saida.registo(tipo, conteudo);
        return m_seguinte++;
    }

    std::uint32_t textoCurto(Registo tipo, std::string_view t)
    {
        if (t.size() > TextoCurto)
            return novo(tipo, t);
        LugarTexto &l = m_textos[(std::hash<std::string_view>{}(t) + std::size_t(tipo)) % LugaresTexto];
        if (l.id == 0 || l.tipo != tipo || l.texto != t) {
            l.tipo = tipo;
            l.texto.assign(t);
            l.id = novo(tipo, t);
        }
        return l.id;
    }

    void celula(std::uint32_t linha, std::uint16_t coluna, std::uint32_t id)
    {
        m_saida.cabecalho(Celula, 9);
        m_saida.u32(linha);
        m_saida.u8(std::uint8_t(coluna));
        m_saida.u32(id);
    }

    Saida &m_saida;
    std::uint32_t m_seguinte = 1;
    std::vector<Lugar> m_numeros;
    std::vector<LugarTexto> m_textos;
    std::vector<std::uint32_t> m_partilhados;
};

void le(const char *caminho, Saida &s)
{
    const xls::ContentorOle contentor(caminho);
    const xls::FluxoOle fluxo = contentor.fluxo({"Workbook", "Book"});
    xls::LivroBiff livro(fluxo);
    Valores valores(s);
    livro.lePrimeiraFolha(valores);
    s.registo(Fim, {});
}

// The failures a test asks for, standing for what a hostile file could make a faulty reader do.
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
    FixaLocaleNumerico();
    if (argc != 2)
        return 2;
    Saida s;
    try {
        ensaiaFalha(s);
        le(argv[1], s);
    } catch (const xls::FalhaXls &e) {
        s.descarta();
        falha(s, e.tipo, int(e.onde));
    } catch (const std::bad_alloc &) {
        s.descarta();
        falha(s, Memoria, 0);
    }
    return s.despeja() ? 0 : 1;
}
