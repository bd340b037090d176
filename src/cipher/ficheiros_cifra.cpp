/*
 * Tests for, reads and replaces whole files, reporting failure as false instead of throwing. A
 * replacement is written to a temporary file beside the target and renamed over it only after both
 * writing and closing succeed, so a failed write leaves the target alone.
 */
#include "cipher/ficheiros_cifra.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace cifra {

bool FileExist(const std::filesystem::path &caminho) noexcept
{
    if (caminho.empty())
        return false;
    std::error_code erro;
    // Only the error matters: a missing path has no size to report.
    static_cast<void>(std::filesystem::file_size(caminho, erro));
    return !erro;
}

bool lerFicheiro(const std::filesystem::path &caminho, Bytes &conteudo) noexcept
{
    try {
        std::error_code erro;
        const auto tamanho = std::filesystem::file_size(caminho, erro);
        if (erro)
            return false;
        std::ifstream entrada(caminho, std::ios::binary);
        if (!entrada)
            return false;
        conteudo.assign(static_cast<std::size_t>(tamanho), 0);
        entrada.read(reinterpret_cast<char *>(conteudo.data()), static_cast<std::streamsize>(conteudo.size()));
        // A file that shrank after its size was taken gives a short count and fails; an empty one
        // succeeds with no bytes.
        return entrada.gcount() == static_cast<std::streamsize>(conteudo.size());
    } catch (...) {
        return false;
    }
}

bool gravarSubstituindo(const std::filesystem::path &destino, const Bytes &conteudo) noexcept
{
    try {
        // Staying in the target's folder lets the rename replace it without crossing file systems.
        // A bare file name has no parent, hence the ".".
        const auto pasta = destino.has_parent_path() ? destino.parent_path() : std::filesystem::path(".");
        std::random_device semente;
        std::mt19937 gerador(semente());
        std::filesystem::path temporario;
        std::FILE *ficheiro = nullptr;
        // "x": never open a file that someone else has just made under the same name.
        for (int tentativa = 0; tentativa < 16 && !ficheiro; ++tentativa) {
            temporario = pasta / (destino.filename().string() + ".tmp" + std::to_string(gerador()));
            ficheiro = std::fopen(temporario.c_str(), "wbx");
        }
        if (!ficheiro)
            return false;
        const bool escrito = std::fwrite(conteudo.data(), 1, conteudo.size(), ficheiro) == conteudo.size();
        // Closing flushes buffered data, so its failure counts as a failed write.
        const bool fechado = std::fclose(ficheiro) == 0;
        std::error_code erro;
        if (escrito && fechado) {
            std::filesystem::rename(temporario, destino, erro);
            if (!erro)
                return true;
        }
        // Reached when the write, the close or the rename failed.
        std::filesystem::remove(temporario, erro);
        return false;
    } catch (...) {
        return false;
    }
}

} // namespace cifra
