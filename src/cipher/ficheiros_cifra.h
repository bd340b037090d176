#pragma once
// The file side of the cipher classes: whole files in and out of memory, and a write that
// replaces its target only once the new contents are safely on disk.

#include "cipher/texto_cifra.h"

#include <filesystem>

namespace cifra {

// True when the length of the file at the path can be read (missing, bad or empty path: False).
bool FileExist(const std::filesystem::path &caminho) noexcept;

// The whole file; False on any failure.
bool lerFicheiro(const std::filesystem::path &caminho, Bytes &conteudo) noexcept;

// Writes a new file next to `destino` and renames it over `destino`, so that a failure leaves
// `destino` as it was (also when it is the file just read). False on any failure.
bool gravarSubstituindo(const std::filesystem::path &destino, const Bytes &conteudo) noexcept;

} // namespace cifra
