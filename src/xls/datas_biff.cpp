#include "xls/datas_biff.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace xls {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t diasDe(std::int64_t a, int m, int d)
{
    a -= m <= 2;
    const std::int64_t era = (a >= 0 ? a : a - 399) / 400;
    const std::int64_t anoEra = a - era * 400;
    const std::int64_t diaAno = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t diaEra = anoEra * 365 + anoEra / 4 - anoEra / 100 + diaAno;
    return era * 146097 + diaEra - 719468;
}

void dataDe(std::int64_t dias, std::int64_t &a, int &m, int &d)
{
    dias += 719468;
    const std::int64_t era = (dias >= 0 ? dias : dias - 146096) / 146097;
    const std::int64_t diaEra = dias - era * 146097;
    const std::int64_t anoEra = (diaEra - diaEra / 1460 + diaEra / 36524 - diaEra / 146096) / 365;
    const std::int64_t diaAno = diaEra - (365 * anoEra + anoEra / 4 - anoEra / 100);
    const std::int64_t mp = (5 * diaAno + 2) / 153;
    d = int(diaAno - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    a = anoEra + era * 400 + (m <= 2);
}

std::string dia(std::int64_t n, bool sistema1904)
{
    std::int64_t a = 1900;
    int m = 1;
    int d = 1;
    if (sistema1904) {
        dataDe(diasDe(1904, 1, 1) + std::max<std::int64_t>(n, 0), a, m, d);
    } else if (n == 60) {
        m = 2; // the day 1900-02-29 that never was, kept as the format has it
        d = 29;
    } else if (n > 60) {
        dataDe(diasDe(1899, 12, 30) + n, a, m, d);
    } else if (n > 1) {
        dataDe(diasDe(1899, 12, 31) + n, a, m, d);
    }
    char b[64];
    std::snprintf(b, sizeof b, "%04lld-%02d-%02d", static_cast<long long>(a), m, d);
    return b;
}

// Seconds into the day, rounded as the .xlsx side rounds them; a full day carries into the next.
long segundos(double fraccao, std::int64_t &dia)
{
    long s = std::lround(86400.0 * fraccao);
    if (s >= 86400) {
        s -= 86400;
        ++dia;
    }
    return s;
}

std::string hora(long s)
{
    const long h = s / 3600;
    s -= h * 3600;
    const long m = s / 60;
    s -= m * 60;
    char b[64];
    std::snprintf(b, sizeof b, "%02ld:%02ld:%02ld", h, m, s);
    return b;
}

} // namespace

TipoData tipoFormatoInterno(std::uint16_t formato)
{
    switch (formato) {
    case 14:
    case 15:
    case 16:
    case 17: return TipoData::Data;
    case 18:
    case 19:
    case 20:
    case 21:
    case 45:
    case 46:
    case 47: return TipoData::Hora;
    case 22: return TipoData::DataHora;
    default: return TipoData::Nenhum;
    }
}

TipoData tipoFormato(std::string_view codigo)
{
    bool y = false, m = false, d = false, h = false, s = false;
    const auto conta = [&](char c) {
        switch (c | 0x20) {
        case 'y': y = true; break;
        case 'm': m = true; break;
        case 'd': d = true; break;
        case 'h': h = true; break;
        case 's': s = true; break;
        default: break;
        }
    };
    for (std::size_t i = 0; i < codigo.size(); ++i) {
        const char c = codigo[i];
        if (c == '"') {
            const std::size_t fim = codigo.find('"', i + 1);
            i = fim == std::string_view::npos ? codigo.size() : fim;
        } else if (c == '\\') {
            ++i;
        } else if (c == '[') {
            const std::size_t fim = codigo.find(']', i + 1);
            const std::string_view dentro = codigo.substr(i + 1, fim == std::string_view::npos ? fim : fim - i - 1);
            // Elapsed time ([h], [mm], [ss]) counts; colours, conditions and locales do not.
            if (!dentro.empty() && dentro.find_first_not_of("hHmMsS") == std::string_view::npos)
                for (const char x : dentro)
                    conta(x);
            i = fim == std::string_view::npos ? codigo.size() : fim;
        } else {
            conta(c);
        }
    }
    if (y && m && d && h)
        return TipoData::DataHora;
    if ((y && m) || (m && d))
        return TipoData::Data;
    if ((h && m) || (m && s))
        return TipoData::Hora;
    return TipoData::Nenhum;
}

std::string textoData(TipoData tipo, double valor, bool sistema1904)
{
    // Out of any calendar (or not a number): the first day and midnight.
    double inteiro = std::floor(valor);
    if (!(inteiro >= double(INT_MIN) && inteiro <= double(INT_MAX))) {
        inteiro = INT_MIN;
        valor = inteiro;
    }
    auto n = std::int64_t(inteiro);
    // Rounded to the second before the day is taken, so that a value shows one day whatever
    // its format, and the day the .xlsx side shows.
    const long s = segundos(valor - inteiro, n);
    switch (tipo) {
    case TipoData::Data: return dia(n, sistema1904);
    case TipoData::DataHora: return dia(n, sistema1904) + ' ' + hora(s);
    case TipoData::Hora: return hora(s);
    case TipoData::Nenhum: break;
    }
    return {};
}

} // namespace xls
