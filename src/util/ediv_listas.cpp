/*
 * Trims spaces, leaving tabs and line breaks, and cuts texts at a separator. StripString trims
 * both separator and pieces and keeps empty pieces; FastStripString uses both as written and
 * overwrites empty ones.
 */
#include "util/ediv.h"

QString EDiv::LTrimBrancos(const QString &texto)
{
    qsizetype i = 0;
    while (i < texto.size() && texto[i] == u' ')
        ++i;
    return texto.mid(i);
}

QString EDiv::RTrimBrancos(const QString &texto)
{
    qsizetype n = texto.size();
    while (n > 0 && texto[n - 1] == u' ')
        --n;
    return texto.left(n);
}

QString EDiv::TrimBrancos(const QString &texto) { return LTrimBrancos(RTrimBrancos(texto)); }

bool EDiv::StripString(const QString &SString, const QString &sChar, QStringList &ARR)
{
    const QString sep = TrimBrancos(sChar);
    ARR.clear();
    // An empty separator would split everywhere; take the text whole instead.
    if (sep.isEmpty() || !SString.contains(sep)) {
        ARR << TrimBrancos(SString);
        return true;
    }
    // With ";" the text "a; ;b" gives "a", "" and "b", so positions are kept.
    for (const QString &peca : SString.split(sep, Qt::KeepEmptyParts))
        ARR << TrimBrancos(peca);
    return true;
}

bool EDiv::FastStripString(const QString &StringToStrip, const QString &Character, QStringList &aReturn)
{
    // Blank text returns false, yet leaves one empty entry for callers that read the first.
    aReturn = QStringList{QString()};
    if (TrimBrancos(StringToStrip).isEmpty())
        return false;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype idx = Character.isEmpty() ? -1 : StringToStrip.indexOf(Character, pos);
        const QString peca = idx < 0 ? StringToStrip.mid(pos) : StringToStrip.mid(pos, idx - pos);
        // An empty last piece is overwritten rather than kept.
        if (!aReturn.last().isEmpty())
            aReturn << QString();
        // "a,,b" gives "a" and "b"; "a,," gives "a" and an empty entry, as nothing follows to
        // overwrite it.
        aReturn.last() = peca;
        if (idx < 0)
            break;
        pos = idx + Character.size();
        if (pos >= StringToStrip.size())
            break; // a separator at the very end adds nothing
    }
    return true;
}
