#pragma once
// Reads a report item log back: the texts with their place, page, type, value and font, as
// the spreadsheet export lays them out. Lines are skipped.

#include "report/alocador_grande.h"

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

struct ItemFolha {
    qint64 x100 = 0;       // PosX in hundredths of a millimetre
    qint64 y100 = 0;       // PosY in hundredths of a millimetre
    qint32 pagina = 0;
    qint32 tamanho = 0;    // font size in points
    qint8 alinhamento = 0; // 0 left, 1 centre, 2 right, 3 justified
    bool negrito = false;
    enum class Tipo : qint8 { Texto, Moeda, Data } tipo = Tipo::Texto;
    qint32 bytes = 0;      // length of the value in UTF-8
    size_t valor = 0;      // where the value starts in RegistoFolha::textos
};

struct RegistoFolha {
    std::vector<ItemFolha, AlocadorGrande<ItemFolha>> itens;
    // The items' values one after another, each as valid UTF-8 followed by a NUL: a long
    // listing's texts in one block rather than a string each.
    std::vector<char, AlocadorGrande<char>> textos;
    qint64 maiorPI100 = 0;   // the largest "PI", hundredths of a millimetre
    qint64 menorPE100 = 0;   // the smallest non-zero "PE", 0 when none

    std::string_view valor(const ItemFolha &i) const { return {textos.data() + i.valor, size_t(i.bytes)}; }
    const char *valorC(const ItemFolha &i) const { return textos.data() + i.valor; }
};

// The log, or nothing with `erro` set when the file cannot be read or is not an item log;
// std::bad_alloc (from whichever thread read it) when it does not fit in memory.
std::optional<RegistoFolha> leRegistoFolha(const QString &caminho, QString &erro);
// The same read in stretches of about `pedaco` bytes side by side on the machine's cores (0:
// in one pass). The result is the same either way.
std::optional<RegistoFolha> leRegistoFolha(const QString &caminho, QString &erro, size_t pedaco);

// The stretch a long log is read in.
inline constexpr size_t PedacoLeitura = size_t(4) << 20;
