#include "util/regionais.h"

#include <QSettings>

namespace {
DefRegionais g_actuais = DefRegionais::portugal();
}

DefRegionais DefRegionais::portugal()
{
    return DefRegionais{
        QStringLiteral(","), QStringLiteral("."), QStringLiteral("3;0"), QStringLiteral("-"),
        QStringLiteral("dd-MM-yyyy"), QStringLiteral("-"), QStringLiteral(":"), QStringLiteral("HH:mm:ss"),
        QStringLiteral("AM"), QStringLiteral("PM"),
    };
}

DefRegionais DefRegionais::ler(QSettings &settings)
{
    DefRegionais v = portugal();
    settings.beginGroup(QStringLiteral("international"));
    const auto le = [&settings](const char *nome, QString &campo) {
        const QString chave = QString::fromLatin1(nome);
        if (settings.contains(chave))
            campo = settings.value(chave).toString();
    };
    le("sDecimal", v.SeparadorDecimal);
    le("sThousand", v.SeparadorMilhares);
    le("sGrouping", v.AgrupamentoDigitos);
    le("sNegativeSign", v.SinalNegativo);
    le("sShortDate", v.FormatoDataCurta);
    le("sDate", v.SeparadorData);
    le("sTime", v.SeparadorHoras);
    le("sTimeFormat", v.FormatoHora);
    le("s1159", v.SimboloAM);
    le("s2359", v.SimboloPM);
    settings.endGroup();
    return v;
}

const DefRegionais &DefRegionais::actuais() { return g_actuais; }

void DefRegionais::definir(const DefRegionais &valores) { g_actuais = valores; }
