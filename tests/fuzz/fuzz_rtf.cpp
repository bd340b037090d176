// Any text as the rich text of a memo: one format per character of the plain text, alignments
// within their range, sizes finite. The plain text, written back as rich text (the three
// special characters escaped, everything outside printable ASCII as \u), reads as itself.
#include "apoio_fuzz.h"
#include "report/leitor_rtf.h"

#include <cmath>

namespace {

QString comoRtf(const QString &texto)
{
    QString r;
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}')
            r += u'\\', r += c;
        else if (u >= 0x20 && u < 0x7f)
            r += c;
        else
            r += QStringLiteral("\\u%1?").arg(u > 32767 ? int(u) - 65536 : int(u));
    }
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho)
{
    const QString rtf = QString::fromUtf8(reinterpret_cast<const char *>(dados), qsizetype(tamanho));
    const TextoRtf r = leRtf(rtf);
    fuzz::exige(r.formatos.size() == r.texto.size());
    for (const FormatoCaracter &f : r.formatos) {
        fuzz::exige(f.alinhamento >= 0 && f.alinhamento <= 3);
        fuzz::exige(std::isfinite(f.tamanho));
    }
    const TextoRtf relido = leRtf(comoRtf(r.texto));
    fuzz::exige(relido.texto == r.texto && relido.formatos.size() == r.texto.size());
    return 0;
}
