// Fuzz target: any text read as a regional amount, and any amount shown and read back.
// Bad input must never crash nor be misread: what the display shows reads back as the amount.
#include "util/ediv.h"
#include "util/numeros.h"
#include "util/regionais.h"
#include "util/runtime_error.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

DefRegionais regiao(uint8_t escolha)
{
    DefRegionais r = DefRegionais::portugal();
    if (escolha & 1) {
        r.SeparadorDecimal = QStringLiteral(".");
        r.SeparadorMilhares = QStringLiteral(",");
    }
    static const char *const agrupamentos[] = {"3;0", "0", "2", "x", ""};
    r.AgrupamentoDigitos = QString::fromLatin1(agrupamentos[(escolha >> 1) % 5]);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 10)
        return 0;
    DefRegionais::definir(regiao(data[0]));
    const int numDec = int(int8_t(data[1])) % 8;
    qint64 bruto = 0;
    std::memcpy(&bruto, data + 2, sizeof bruto);
    const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(data + 10), qsizetype(size - 10));

    try {
        (void)TextoParaMoeda(texto);
    } catch (const RuntimeError &e) {
        if (e.number() != ErroNumero::Overflow)
            std::abort();
    }
    try {
        (void)TextoPontoParaMoeda(texto);
    } catch (const RuntimeError &e) {
        if (e.number() != ErroNumero::Overflow && e.number() != ErroNumero::TiposIncompativeis)
            std::abort();
    }

    const Moeda x = Moeda::deBruto(bruto);
    const QString mostrado = EDiv::FDNum(x, numDec);
    const int dec = numDec < 0 ? 0 : (numDec > 4 ? 4 : numDec);
    // The display rounds the size and puts the sign back.
    const Moeda esperado = x < Moeda() && x != Moeda::minimo() ? -EDiv::ArredondaVal(-x, dec, 1)
                                                               : EDiv::ArredondaVal(x, dec, 1);
    try {
        if (TextoParaMoeda(mostrado) != esperado)
            std::abort();
    } catch (const RuntimeError &) {
        // Only a display rounded past the end of the range may be refused.
        if (x.magnitude() < static_cast<quint64>(Moeda::maximo().bruto()) - Moeda::Escala)
            std::abort();
    }
    (void)EDiv::FDNum(x, numDec, texto.left(2), texto.mid(2, 1), texto.mid(3, 1));
    (void)EDiv::Extenso(x);
    return 0;
}
