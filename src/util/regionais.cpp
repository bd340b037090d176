#include "util/regionais.h"

#include <QLocale>
#include <QSettings>

namespace {

DefRegionais g_actuais = DefRegionais::portugal();

bool letra(QChar c) { return c.isLetter(); }

// The first character of a pattern that is no format letter (and no blank), or "".
QString primeiroSeparador(const QString &padrao)
{
    for (const QChar c : padrao)
        if (!letra(c) && c != u' ')
            return QString(c);
    return QString();
}

// Qt's short-date pattern in Windows codes: years of four digits, a lone day or month
// letter doubled. Quoted text is copied as it stands.
QString dataCurtaWindows(const QString &qt)
{
    QString saida;
    for (qsizetype i = 0; i < qt.size();) {
        const QChar c = qt[i];
        if (c == u'\'') {
            const qsizetype fim = qt.indexOf(u'\'', i + 1);
            const qsizetype ate = fim < 0 ? qt.size() : fim + 1;
            saida += qt.mid(i, ate - i);
            i = ate;
            continue;
        }
        qsizetype n = 1;
        while (i + n < qt.size() && qt[i + n] == c)
            ++n;
        if (c == u'y' && n < 4)
            saida += QStringLiteral("yyyy");
        else if ((c == u'd' || c == u'M') && n == 1)
            saida += QString(2, c);
        else
            saida += qt.mid(i, n);
        i += n;
    }
    return saida;
}

// Qt's long time pattern in Windows codes: the zone code and the blanks before it dropped,
// AM/PM written "tt"; without AM/PM every "h" is the 24-hour "H" (Qt's "h" is 24-hour
// there, Windows' "h" never is).
QString horaWindows(const QString &qt)
{
    QString saida;
    for (qsizetype i = 0; i < qt.size();) {
        const QChar c = qt[i];
        if (c == u'\'') {
            const qsizetype fim = qt.indexOf(u'\'', i + 1);
            const qsizetype ate = fim < 0 ? qt.size() : fim + 1;
            saida += qt.mid(i, ate - i);
            i = ate;
            continue;
        }
        if (c == u't') {
            while (i < qt.size() && qt[i] == u't')
                ++i;
            while (saida.endsWith(u' '))
                saida.chop(1);
            continue;
        }
        if (c == u'A' || c == u'a') {
            const bool par = i + 1 < qt.size() && (qt[i + 1] == u'P' || qt[i + 1] == u'p');
            saida += QStringLiteral("tt");
            i += par ? 2 : 1;
            continue;
        }
        saida += c;
        ++i;
    }
    while (saida.endsWith(u' '))
        saida.chop(1);
    if (!saida.contains(QStringLiteral("tt")))
        saida.replace(u'h', u'H');
    return saida;
}

} // namespace

DefRegionais DefRegionais::portugal()
{
    return DefRegionais{
        QStringLiteral(","), QStringLiteral("."), QStringLiteral("3;0"), QStringLiteral("-"),
        QStringLiteral("dd-MM-yyyy"), QStringLiteral("-"), QStringLiteral(":"), QStringLiteral("HH:mm:ss"),
        QStringLiteral("AM"), QStringLiteral("PM"), QStringLiteral("-"),
    };
}

DefRegionais DefRegionais::doLocale(const QLocale &locale)
{
    DefRegionais v = portugal();
    v.SinalNegativo = locale.negativeSign();
    v.SimboloAM = locale.amText();
    v.SimboloPM = locale.pmText();
    if (locale.language() == QLocale::C)
        return v;
    v.SeparadorDecimal = locale.decimalPoint();
    v.SeparadorMilhares = locale.groupSeparator();
    v.AgrupamentoDigitos = QStringLiteral("3;0"); // Qt gives no grouping sizes
    v.FormatoDataCurta = dataCurtaWindows(locale.dateFormat(QLocale::ShortFormat));
    v.SeparadorData = primeiroSeparador(v.FormatoDataCurta);
    v.FormatoHora = horaWindows(locale.timeFormat(QLocale::LongFormat));
    v.SeparadorHoras = primeiroSeparador(v.FormatoHora);
    v.SeparadorDataOriginal = v.SeparadorData;
    return v;
}

DefRegionais DefRegionais::ler(QSettings &settings, const QLocale &locale)
{
    DefRegionais v = doLocale(locale);
    settings.beginGroup(QStringLiteral("international"));
    const auto le = [&settings](const char *nome, QString &campo) {
        const QString chave = QString::fromLatin1(nome);
        if (!settings.contains(chave))
            return;
        // A hand-written INI value with commas comes back as a list: it was one text.
        const QVariant valor = settings.value(chave);
        campo = valor.typeId() == QMetaType::QStringList ? valor.toStringList().join(u',') : valor.toString();
    };
    le("sDecimal", v.SeparadorDecimal);
    le("sThousand", v.SeparadorMilhares);
    le("sShortDate", v.FormatoDataCurta);
    le("sGrouping", v.AgrupamentoDigitos);
    le("sNegativeSign", v.SinalNegativo);
    le("sDate", v.SeparadorData);
    le("sTime", v.SeparadorHoras);
    le("sTimeFormat", v.FormatoHora);
    le("s1159", v.SimboloAM);
    le("s2359", v.SimboloPM);
    settings.endGroup();
    v.SeparadorDataOriginal = v.SeparadorData;
    return v;
}

DefRegionais DefRegionais::ler(QSettings &settings) { return ler(settings, QLocale::system()); }

const DefRegionais &DefRegionais::actuais() { return g_actuais; }

void DefRegionais::definir(const DefRegionais &valores) { g_actuais = valores; }
