#pragma once
// Texts to bytes and back for the ciphers: one Windows-1252 byte per character (never a
// substitute character), the UTF-16 bytes that Rijndael works on, and the hexadecimal
// text form of a cipher text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cifra {

using Bytes = std::vector<std::uint8_t>;

// One byte per character; a character outside Windows-1252 raises error 5 naming the cipher.
Bytes paraAnsi(const std::u16string &texto, const char *nomeCifra);
// One character per byte; every byte value has one.
std::u16string deAnsi(const std::uint8_t *bytes, std::size_t n);
inline std::u16string deAnsi(const Bytes &bytes) { return deAnsi(bytes.data(), bytes.size()); }

// The UTF-16 code units, low byte first.
Bytes paraUtf16(const std::u16string &texto);
// The text whose UTF-16 bytes (low byte first) these are; n must be even.
std::u16string deUtf16(const std::uint8_t *bytes, std::size_t n);

// `TextoHex`: two upper-case hexadecimal digits per byte, nothing else.
std::u16string EncodeHex(const std::uint8_t *bytes, std::size_t n);
inline std::u16string EncodeHex(const Bytes &bytes) { return EncodeHex(bytes.data(), bytes.size()); }

// The lenient reading of a hexadecimal text: pairs from the start, either case, blanks
// skipped, a pair stops at its first other character, a lone last digit is its own byte.
Bytes DecodeHex(const std::u16string &texto);

// The strict reading of a `TextoHex`: an odd number of characters raises error 9, a
// character other than 0-9, A-F, a-f raises error 13.
Bytes lerHexEstrito(const std::u16string &texto);

} // namespace cifra
