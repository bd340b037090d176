#pragma once
// What the rights editor shows, worked out without a window: the nodes of the tree from a
// login's rows in key order, and the find window's search over the node texts.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

// One row of `Acessos` as the editor reads it.
struct LinhaAcesso {
    QString chave;
    QVariant value;    // null for Null
    QString form;
    QString caption;
    QString ctrlcap;
};

enum class TipoNo { Aplicacao, Ecra, Botao };

struct NoAcesso {
    TipoNo tipo = TipoNo::Aplicacao;
    QString chave;
    QString texto;
    bool marcado = false;
    int pai = -1;      // position of the parent node in the list, -1 for an application node

    friend bool operator==(const NoAcesso &, const NoAcesso &) = default;
};

class RegistoEcras;

// The keys (upper case) of the screens' buttons that carry no right: those the inventory gives
// no row (closing ones and the like) and those without a caption, by their screens' manifests.
QSet<QString> chavesSemNo(const RegistoEcras &registo);

// The nodes of the rows (which must come in byte order of their keys, so that every key is
// followed by the keys it begins), in load order: a row whose key does not begin with the
// current application's key opens a new application node; a row whose form and caption differ
// from the current screen's opens a screen node; any other row is a button of the current
// screen, left out when its key is one of `chavesSemNo` (any case), whatever its caption says,
// and shown by its control's name when its caption is blank. Ticked when Value is not 0 (Null
// reads as clear).
QList<NoAcesso> nosDaArvore(const QList<LinhaAcesso> &linhas, const QSet<QString> &chavesSemNo);

// The search terms: the text split at "+", each piece blank-trimmed (empty pieces kept).
QStringList termosDaProcura(const QString &texto);

// Every term, upper case, occurs in the upper-cased text; an empty term occurs in any
// non-empty text only.
bool textoCorresponde(const QString &texto, const QStringList &termos);

// The 1-based position of the first text from position `desde` on (1 when below 1) that
// matches the search text; 0 when none does.
int procuraPosicao(const QStringList &textos, const QString &texto, int desde);
