#pragma once
// The compound file an .xls travels in, read for one stream: header, FAT through the DIFAT,
// mini FAT and mini stream, directory. A stream's chain is walked only as far as its size
// needs and that size must fit in the file, so no chain runs on without end; a chain of unknown
// length (directory, DIFAT) stops after as many steps as the file has sectors. What is held in
// memory is the FAT (4 bytes a sector) and the chosen stream's sector list, never the data.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace xls {

class ContentorOle;

// One stream of the container, read by position.
class FluxoOle {
public:
    std::uint64_t tamanho() const { return m_tamanho; }
    // Reads `n` bytes from `pos` (within the stream); FalhaXls when the file holds less.
    void le(std::uint64_t pos, char *destino, std::size_t n) const;

private:
    friend class ContentorOle;
    const ContentorOle *m_contentor = nullptr;
    std::vector<std::uint32_t> m_sectores;
    std::uint32_t m_tamanhoSector = 0;
    bool m_mini = false;
    std::uint64_t m_tamanho = 0;
};

class ContentorOle {
public:
    // FalhaXls: NaoAbre when the file cannot be read, Estrutura when it is not a sound container.
    explicit ContentorOle(const char *caminho);
    ContentorOle(const ContentorOle &) = delete;
    ContentorOle &operator=(const ContentorOle &) = delete;

    // The first stream in the directory named as one of `nomes` (ASCII, any case); NaoLivro
    // when there is none.
    FluxoOle fluxo(std::initializer_list<std::string_view> nomes) const;

private:
    friend class FluxoOle;
    struct Entrada {
        std::uint8_t tipo = 0;
        std::uint32_t inicio = 0;
        std::uint64_t tamanho = 0;
    };

    void leFicheiro(std::uint64_t pos, char *destino, std::size_t n) const;
    void leTabela(const std::vector<std::uint32_t> &sectores, std::vector<std::uint32_t> &tabela,
                  std::size_t entradas) const;
    std::vector<std::uint32_t> cadeia(std::uint32_t inicio, std::uint64_t tamanho) const;
    FluxoOle fluxoDe(const Entrada &e, bool podeSerMini) const;
    Entrada entrada(const char *bytes) const;

    // Closed by its own destructor, so a constructor that gives up half-way leaves no descriptor.
    struct Descritor {
        Descritor() = default;
        ~Descritor();
        Descritor(const Descritor &) = delete;
        Descritor &operator=(const Descritor &) = delete;
        int fd = -1;
    };

    Descritor m_ficheiro;
    std::uint64_t m_tamanhoFicheiro = 0;
    std::uint32_t m_sector = 512;
    bool m_versao4 = false;
    std::uint64_t m_sectores = 0; // whole or partial sectors after the header
    std::uint32_t m_corteMini = 4096;
    std::uint32_t m_inicioDirectorio = 0;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    FluxoOle m_miniFluxo; // the root entry's stream, where the mini sectors live
};

} // namespace xls
