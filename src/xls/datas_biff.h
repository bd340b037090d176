#pragma once
// Numbers shown as dates or times: which number formats say so, and the text such a number
// reads as ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS").

#include <cstdint>
#include <string>
#include <string_view>

namespace xls {

enum class TipoData : std::uint8_t { Nenhum, Data, DataHora, Hora };

// The built-in formats (by number) that show dates or times; Nenhum for the rest.
TipoData tipoFormatoInterno(std::uint16_t formato);

// A format of the workbook's own (FORMAT record), by its code: with year and month, or month
// and day, a date; with an hour as well, a date and time; hours and minutes, or minutes and
// seconds, a time. Quoted, escaped and bracketed text (colours, locales) does not count.
TipoData tipoFormato(std::string_view codigo);

// The text of `valor` (a serial day count with the time as its fraction) shown as `tipo`, in
// the 1900 date system (where 1900 is taken as a leap year) or the 1904 one; the value is
// rounded to the second first, so a time a hair before midnight is the next day's start.
std::string textoData(TipoData tipo, double valor, bool sistema1904);

} // namespace xls
