// DtFormat: dates and times written by the program's own format codes, whatever the regional
// settings, so that stored dates, file names and time stamps keep a fixed shape.
#include "util/conversao_regional.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/regionais.h"

#include <QLocale>

#include <optional>

namespace {

// The day a time of day without date stands on.
const QDate kDataZero(1899, 12, 30);

bool dentroDoCalendario(const QDate &d) { return d.isValid() && d.year() >= 100 && d.year() <= 9999; }

void reportaIlegivel()
{
    Prompter::actual().alertError(QStringLiteral("EDIV"), QStringLiteral("DtFormato"), 0, -153,
                                  QStringLiteral("Hora Inválida!"));
}

// A stored time read as the regional conversion reads its display text.
std::optional<QTime> lerHoraGuardada(EDiv &ediv, const QString &texto, bool comSegundos)
{
    const auto leitura = ConversaoRegional::ler(ediv.GHora(texto, comSegundos, false));
    if (leitura.tipo != ConversaoRegional::Tipo::Hora)
        return std::nullopt;
    return leitura.hora;
}

// Qt's weekday (Monday 1 .. Sunday 7) of a first-day-of-week setting: 1-7 Sunday..Saturday, 0 Monday.
int primeiroDiaQt(int FirstDayOfWeek) { return FirstDayOfWeek == 0 ? 1 : (FirstDayOfWeek == 1 ? 7 : FirstDayOfWeek - 1); }

// First day of week 1 of `ano`.
QDate inicioPrimeiraSemana(int ano, int diaQt, int FirstWeekOfYear)
{
    const QDate jan1(ano, 1, 1);
    const int desde = (jan1.dayOfWeek() - diaQt + 7) % 7; // days of jan1's week before it
    const QDate inicioSemana = jan1.addDays(-desde);
    switch (FirstWeekOfYear) {
    case 2: // the first week with at least four days of the new year
        return 7 - desde >= 4 ? inicioSemana : inicioSemana.addDays(7);
    case 3: // the first full week
        return desde == 0 ? jan1 : inicioSemana.addDays(7);
    default: // the week of 1 January
        return inicioSemana;
    }
}

int semanaDoAno(const QDate &d, int diaQt, int FirstWeekOfYear)
{
    if (FirstWeekOfYear == 2 && d >= inicioPrimeiraSemana(d.year() + 1, diaQt, 2))
        return 1; // the days of a week that mostly lies in the next year
    QDate inicio = inicioPrimeiraSemana(d.year(), diaQt, FirstWeekOfYear);
    if (d < inicio)
        inicio = inicioPrimeiraSemana(d.year() - 1, diaQt, FirstWeekOfYear);
    return static_cast<int>(inicio.daysTo(d) / 7) + 1;
}

QString doisDigitos(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// Replaces runs of `marca` longest first (every occurrence left to right), then shorter ones.
template <typename Valor>
void substituiCorridas(QString &f, const QString &marca, int maisLonga, Valor valor)
{
    if (!f.contains(marca))
        return;
    for (int n = maisLonga; n >= 1; --n)
        f.replace(marca.repeated(n), valor(n));
}

} // namespace

QVariant EDiv::DtFormat(const QVariant &Conteudo, const QString &Formato, int FirstDayOfWeek, int FirstWeekOfYear,
                        bool EntrouAMD)
{
    // Reading the value.
    if (!Conteudo.isValid() || Conteudo.isNull()) {
        Prompter::actual().alertError(QStringLiteral("EDIV"), QStringLiteral("DtFormato"), 0, -155,
                                      QStringLiteral("Formato não suportado!"));
        return QVariant();
    }
    QDateTime valor;
    const auto tipo = Conteudo.metaType().id();
    if (tipo == QMetaType::QDateTime) {
        const QDateTime dt = Conteudo.toDateTime();
        if (dt.isValid())
            valor = QDateTime(dt.date(), dt.time(), Qt::UTC); // as written, no zone arithmetic
    } else if (tipo == QMetaType::QDate) {
        if (const QDate d = Conteudo.toDate(); d.isValid())
            valor = QDateTime(d, QTime(0, 0), Qt::UTC);
    } else if (tipo == QMetaType::QTime) {
        if (const QTime t = Conteudo.toTime(); t.isValid())
            valor = QDateTime(kDataZero, t, Qt::UTC);
    } else if (Conteudo.canConvert<QString>()) {
        const QString texto = Conteudo.toString();
        if (TrimBrancos(texto).isEmpty())
            return QString();
        const qsizetype n = texto.size();
        if (n == 10) {
            const QString amd = PData(texto, false, true);
            if (amd == texto)
                EntrouAMD = true;
            const QDate d = ConvertToDate(texto, EntrouAMD, true);
            // Only a date both readings agree on: a text that is no date is not written as one.
            if (!amd.isEmpty() && d.isValid() && d.toString(u"yyyy-MM-dd") == amd)
                valor = QDateTime(d, QTime(0, 0), Qt::UTC);
        } else if (n <= 8) {
            if (const auto t = lerHoraGuardada(*this, texto, n > 5))
                valor = QDateTime(kDataZero, *t, Qt::UTC);
        } else if (n > 10) {
            const QDateTime dt = DataHoraToDate(texto.left(10), texto.mid(11), false);
            if (dt.isValid())
                valor = QDateTime(dt.date(), dt.time(), Qt::UTC);
        } else {
            Prompter::actual().alertError(QStringLiteral("EDIV"), QStringLiteral("DtFormato"), 0, -155,
                                          QStringLiteral("Formato não suportado!"));
            return QVariant();
        }
    }
    if (!valor.isValid() || !dentroDoCalendario(valor.date())) {
        reportaIlegivel();
        return QVariant();
    }

    // Each code letter becomes a placeholder of its own; weekday names before the day.
    QString f = Formato;
    static const std::pair<const char16_t *, const char16_t *> marcas[] = {
        {u"Y", u"y"},       {u"y", u"<|>"},   {u"M", u"<@>"}, {u"dddd", u"<#>"}, {u"ddd", u"<§>"},
        {u"d", u"<£>"},     {u"D", u"<£>"},   {u"H", u"<$>"}, {u"h", u"<%>"},    {u"m", u"</>"},
        {u"s", u"<(>"},     {u"t", u"<)>"},   {u"W", u"<=>"}, {u"w", u"<=>"},    {u"q", u"<?>"},
        {u"Q", u"<?>"}};
    for (const auto &[letras, marca] : marcas)
        f.replace(QString::fromUtf16(letras), QString::fromUtf16(marca), Qt::CaseSensitive);

    const QDate d = valor.date();
    const QTime t = valor.time();
    const QString ano = QString::number(d.year());
    substituiCorridas(f, QStringLiteral("<|>"), 4, [&](int n) { return ano.right(n); });
    substituiCorridas(f, QStringLiteral("<@>"), 4, [&](int n) {
        return n == 4 ? Meses(d.month(), true) : n == 3 ? Meses(d.month()) : n == 2 ? doisDigitos(d.month())
                                                                                   : QString::number(d.month());
    });
    auto numero = [](int v) { return [v](int n) { return n == 2 ? doisDigitos(v) : QString::number(v); }; };
    substituiCorridas(f, QStringLiteral("<£>"), 2, numero(d.day()));
    substituiCorridas(f, QStringLiteral("<$>"), 2, numero(t.hour()));
    const int hora12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    substituiCorridas(f, QStringLiteral("<%>"), 2, numero(hora12));
    substituiCorridas(f, QStringLiteral("</>"), 2, numero(t.minute()));
    substituiCorridas(f, QStringLiteral("<(>"), 2, numero(t.second()));
    const DefRegionais &reg = DefRegionais::actuais();
    const QString simbolo = t.hour() < 12 ? reg.SimboloAM : reg.SimboloPM;
    substituiCorridas(f, QStringLiteral("<)>"), 2, [&](int n) { return n == 2 ? simbolo : simbolo.left(1); });
    if (f.contains(QStringLiteral("<=>"))) {
        if (FirstDayOfWeek < 0 || FirstDayOfWeek > 7 || FirstWeekOfYear < 0 || FirstWeekOfYear > 3) {
            reportaIlegivel();
            return QVariant();
        }
        const int diaQt = primeiroDiaQt(FirstDayOfWeek);
        const int semana = semanaDoAno(d, diaQt, FirstWeekOfYear == 0 ? 1 : FirstWeekOfYear);
        const int diaSemana = (d.dayOfWeek() - diaQt + 7) % 7 + 1;
        substituiCorridas(f, QStringLiteral("<=>"), 2,
                          [&](int n) { return n == 2 ? QString::number(semana) : QString::number(diaSemana); });
    }
    substituiCorridas(f, QStringLiteral("<?>"), 1, [&](int) { return QString::number((d.month() - 1) / 3 + 1); });
    if (f.contains(QStringLiteral("<§>")) || f.contains(QStringLiteral("<#>"))) {
        const QLocale local = QLocale::system();
        substituiCorridas(f, QStringLiteral("<§>"), 1,
                          [&](int) { return local.dayName(d.dayOfWeek(), QLocale::ShortFormat); });
        substituiCorridas(f, QStringLiteral("<#>"), 1,
                          [&](int) { return local.dayName(d.dayOfWeek(), QLocale::LongFormat); });
    }
    return f;
}
