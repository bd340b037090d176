#pragma once
// Search texts of the movement screens as LIKE patterns and typed keys as bound values.

#include <QString>

namespace PadraoPesquisa {

// "%" + text + "%", the text untrimmed. "%" and "_" typed still act as wildcards; a "\" is
// doubled, since PostgreSQL's LIKE reads it as its escape character.
inline QString contem(const QString &texto)
{
    QString t = texto;
    t.replace(u'\\', QStringLiteral("\\\\"));
    return u'%' + t + u'%';
}

// The text without its trailing blanks (U+0020): "=" on the server keeps them, unlike the
// comparison typed keys were meant for. Never null, so it never reaches a column as NULL.
inline QString semBrancosFinais(const QString &texto)
{
    qsizetype n = texto.size();
    while (n > 0 && texto.at(n - 1) == u' ')
        --n;
    return texto.isNull() ? QStringLiteral("") : texto.left(n);
}

} // namespace PadraoPesquisa
