// Fuzzes DtFormat over arbitrary values and format codes (and the date arithmetic on the same
// texts) under both regional presets and every week setting, in or out of range.
// Built and run by scripts/fuzz.sh.
#include "prompter_calado.h"
#include "util/ediv.h"
#include "util/regionais.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

DefRegionais mesDiaAno()
{
    DefRegionais r = DefRegionais::portugal();
    r.SeparadorDecimal = QStringLiteral(".");
    r.SeparadorMilhares = QStringLiteral(",");
    r.FormatoDataCurta = QStringLiteral("MM/dd/yyyy");
    r.SeparadorData = QStringLiteral("/");
    r.FormatoHora = QStringLiteral("h:mm:ss tt");
    return r;
}

void exige(bool condicao)
{
    if (!condicao)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    static PrompterCalado prompter;
    static const Prompter *const antigo = Prompter::instalar(&prompter);
    (void)antigo;
    static const DefRegionais portugal = DefRegionais::portugal();
    static const DefRegionais americano = mesDiaAno();
    const std::uint8_t controlo = data[0];
    DefRegionais::definir(controlo & 1 ? americano : portugal);
    const int primeiroDia = (controlo >> 1) % 9 - (controlo & 0x80 ? 1 : 0); // -1..8
    const int primeiraSemana = (controlo >> 4) % 5;                           // 0..4

    const std::size_t corte = std::min<std::size_t>(data[1], size - 2);
    const char *resto = reinterpret_cast<const char *>(data + 2);
    const QString texto = QString::fromUtf8(resto, static_cast<qsizetype>(corte));
    const QString formato = QString::fromUtf8(resto + corte, static_cast<qsizetype>(size - 2 - corte));

    EDiv ediv;
    const QVariant r = ediv.DtFormat(texto, formato, primeiroDia, primeiraSemana, controlo & 0x40);
    exige(!r.isValid() || r.metaType().id() == QMetaType::QString);

    // The same bytes as a date-time value, from year 1 to beyond 9999.
    if (corte >= 8) {
        auto byte = [&](int i) { return qint64(std::uint8_t(resto[i])); };
        const QDate dia = QDate::fromJulianDay(1721426 + (byte(0) << 16 | byte(1) << 8 | byte(2)) * 3 % 3700000);
        const QTime hora = QTime::fromMSecsSinceStartOfDay(int((byte(3) << 24 | byte(4) << 16 | byte(5)) % 86400000));
        const QVariant v = ediv.DtFormat(QDateTime(dia, hora, Qt::UTC), formato, primeiroDia, primeiraSemana);
        exige(!v.isValid() || v.metaType().id() == QMetaType::QString);
    }

    // Date arithmetic: the result is "" or one of the stored shapes.
    const double numero = formato.isEmpty() ? 1.0 : double(formato.at(0).unicode()) - 32768.0;
    const QString adicionado = ediv.PData_DateAdd(formato.left(4), numero, texto);
    const qsizetype n = adicionado.size();
    exige(n == 0 || n == 5 || n == 8 || n == 10 || n == 16 || n == 19);
    const QVariant diferenca = ediv.PData_DateDiff(formato.left(2), texto, formato, primeiroDia, primeiraSemana);
    exige(!diferenca.isValid() || diferenca.metaType().id() == QMetaType::Int);
    return 0;
}
