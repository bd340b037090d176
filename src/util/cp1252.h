#pragma once
// The Windows-1252 code page, both ways. Plain C++ on purpose: the password scramble,
// the cipher library and the transfer files all read and write text in this code page.
// The five codes that Windows-1252 leaves undefined (0x81 0x8D 0x8F 0x90 0x9D) map to
// the C1 control characters of the same value, so every byte has a character and back.

#include <cstdint>
#include <optional>
#include <string>

namespace cp1252 {

// The Unicode code point of a Windows-1252 byte.
char16_t paraUnicode(unsigned char byte);

// The Windows-1252 byte of a code point, or nothing when the code page has none.
std::optional<unsigned char> deUnicode(char32_t codePoint);

// UTF-16 text to Windows-1252 bytes; characters outside the code page become '?'.
// When `foraDoCodigo` is given it receives the index of the first such character, or -1.
std::string codificar(const std::u16string &texto, long *foraDoCodigo = nullptr);

// Windows-1252 bytes to UTF-16 text; never fails.
std::u16string descodificar(const std::string &bytes);

} // namespace cp1252
