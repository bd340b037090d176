/*
 * Checks the regional values once at start-up and ends the program when they cannot be used. The
 * values are read and put in force, then tested one rule at a time, and the first rule broken
 * supplies the message shown before the ending function is called. That function is passed in, so
 * a caller can supply one that returns, and the check then answers false.
 */
#include "app/verifica_regionais.h"

#include "util/ediv.h"
#include "util/prompter.h"

#include <QLocale>
#include <QSettings>

#include <cstdio>
#include <cstdlib>

namespace {

const QString kCR = QStringLiteral("\r");

std::optional<QString> recusaDataCurta(const DefRegionais &v)
{
    QString padrao = v.FormatoDataCurta;
    // The separator becomes a dash so that one list serves any separator: "dd/MM/yyyy" turns into
    // "DD-MM-YYYY" and passes, while "d/M/yy" turns into "D-M-YY" and is refused. The guard
    // matters because replacing an empty string would insert a dash between all the characters.
    if (!v.SeparadorDataOriginal.isEmpty())
        padrao.replace(v.SeparadorDataOriginal, QStringLiteral("-"));
    padrao = padrao.toUpper();
    static const QStringList aceites = {
        QStringLiteral("DD-MM-YYYY"), QStringLiteral("MM-DD-YYYY"), QStringLiteral("MM-YYYY-DD"),
        QStringLiteral("YYYY-MM-DD"), QStringLiteral("YYYY-DD-MM"), QStringLiteral("DD-YYYY-MM"),
    };
    if (aceites.contains(padrao))
        return std::nullopt;
    const QString &s = v.SeparadorData;
    return QStringList{
        QStringLiteral("O formato das datas tem que obedecer às seguintes regras:"),
        QStringLiteral("dd") + s + QStringLiteral("MM") + s + QStringLiteral("aaaa ou "),
        QStringLiteral("MM") + s + QStringLiteral("dd") + s + QStringLiteral("aaaa ou "),
        QStringLiteral("MM") + s + QStringLiteral("yyyy") + s + QStringLiteral("dd ou "),
        QStringLiteral("aaaa") + s + QStringLiteral("MM") + s + QStringLiteral("dd ou "),
        QStringLiteral("aaaa") + s + QStringLiteral("dd") + s + QStringLiteral("MM ou "),
        QStringLiteral("dd") + s + QStringLiteral("aaaa") + s + QStringLiteral("MM!"),
    }.join(kCR);
}

// The time format reduced to one letter per field uses one separator and no letter twice
// in a row.
bool formatoHoraCoerente(const DefRegionais &v)
{
    QString f = v.FormatoHora.toUpper();
    // "HH:mm:ss" becomes "H:M:S" and passes. "HH:mm.ss" with ":" as separator stops at the dot.
    // Blanks go last, so "h:mm tt" ends as "H:MT".
    f.replace(QStringLiteral("HH"), QStringLiteral("H"));
    f.replace(QStringLiteral("MM"), QStringLiteral("M"));
    f.replace(QStringLiteral("SS"), QStringLiteral("S"));
    f.replace(QStringLiteral("TT"), QStringLiteral("T"));
    f.remove(u' ');
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        const bool permitido = c == u'H' || c == u'M' || c == u'S' || c == u'T' || QString(c) == v.SeparadorHoras;
        if (!permitido || (i > 0 && f[i - 1] == c))
            return false;
    }
    return true;
}

} // namespace

void TerminaProgramaJa()
{
    // _Exit runs no destructors or exit handlers and need not flush C streams, so they are flushed
    // first.
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}

std::optional<QString> RecusaRegionais(const DefRegionais &v)
{
    if (EDiv::TrimBrancos(v.SeparadorHoras).size() != 1)
        return QStringLiteral(
            "O tamanho do separador das horas tem que ter comprimento de 1 caracter, diferente de espaço!");
    if (EDiv::TrimBrancos(v.SeparadorData).size() != 1)
        return QStringLiteral(
            "O tamanho do separador das datas tem que ter comprimento de 1 caracter, diferente de espaço!");
    if (v.SeparadorMilhares.size() != 1)
        return QStringLiteral("O tamanho do separador dos milhares tem que ter comprimento de 1 caracter!");
    if (v.SeparadorDecimal.size() != 1)
        return QStringLiteral("O tamanho do separador das decimais tem que ter comprimento de 1 caracter!");
    // The length checks come before this one because the refusal text is built with the date
    // separator.
    if (auto recusa = recusaDataCurta(v))
        return recusa;
    if (!formatoHoraCoerente(v))
        return QStringLiteral("O formato das horas tem separadores diferentes!") + kCR
            + QStringLiteral("Utilize o mesmo separador em todas as posições do formato da hora no Painel de Controlo!");
    // Case matters here: "h" is the 12-hour clock, so "h:mm" is refused, while "h:mm tt" and
    // "HH:mm" pass.
    if (v.FormatoHora.contains(u'h') && !v.FormatoHora.contains(u't'))
        return QStringLiteral("Para utilizar horas em formato 0-12, tem que indicar o símbolo AM / PM no seu formato.")
            + kCR + QStringLiteral("Defina novamente o formato da hora no Painel de Controlo!");
    return std::nullopt;
}

bool Verifica_DefRegionais(QSettings &settings, const QLocale &locale, const TerminaPrograma &terminar)
{
    const DefRegionais valores = DefRegionais::ler(settings, locale);
    DefRegionais::definir(valores);
    const std::optional<QString> recusa = RecusaRegionais(valores);
    if (!recusa)
        return true;
    Prompter::actual().alertInfo(QStringLiteral("Zelvani"), *recusa, 2, QStringLiteral("&Ok"));
    terminar();
    return false;
}

void Verifica_DefRegionais()
{
    QSettings settings;
    Verifica_DefRegionais(settings, QLocale::system(), TerminaProgramaJa);
}
