#pragma once
// The message dialog's pictures, drawn by the program: five icons and the button pictures
// chosen by keyword lists from the button's caption.

#include <QPixmap>
#include <QString>
#include <QStringList>

namespace AlertaImagens {

// Icon 0 information, 1 question, 2 warning, 3 error, 4 deletion; null outside 0-4.
QPixmap icone(int indice, int lado);

// The button picture under `chave` ("ok", "cancel", "doc", ...); null for an unknown key.
QPixmap imagemBotao(const QString &chave, int lado);

// The eleven keyword lists in the order they are tried, each with its picture key.
struct ListaPalavras {
    QStringList padroes;
    QString chave;
};
const QList<ListaPalavras> &listasPalavras();

// True when some non-empty pattern matches `texto` exactly, "*" standing for any run.
bool CoincideLista(const QString &texto, const QStringList &padroes);

// The picture key for a caption (blank-trimmed, "&" removed, lower-cased), or "".
QString chaveParaCaption(const QString &caption);

} // namespace AlertaImagens
