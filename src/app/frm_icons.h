#pragma once
// `frmIcons`: the image store behind the decoration of every window. Three image lists whose
// images carry, in their tags, the name patterns that select them (";"-separated), and the
// store's own icon, which is also the program's icon. The pictures are drawn by the program.

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

struct ImagemLista {
    int posicao = 0; // place in the original list (1-based); gaps belong to images this program lacks
    QString chave;
    QString tag;     // patterns separated by ";"
};

class frmIcons {
public:
    static frmIcons &partilhado();

    // Form icons, in list order.
    const QList<ImagemLista> &imgForms() const { return m_forms; }
    // 16 x 16 button pictures, in list order.
    const QList<ImagemLista> &imgIcons() const { return m_icons; }
    // Pictures of the output chooser: "ecra", "impressora", "cancelar".
    const QList<ImagemLista> &imgAlert() const { return m_alert; }

    // The pictures by key; a null icon or pixmap for an unknown key.
    QIcon iconeForm(const QString &chave) const;
    QPixmap imagemBotao(const QString &chave) const;
    QPixmap imagemAlert(const QString &chave) const;
    // The store's own icon: screens that no form pattern matches, and the program.
    QIcon icone() const;

private:
    frmIcons();
    QList<ImagemLista> m_forms;
    QList<ImagemLista> m_icons;
    QList<ImagemLista> m_alert;
};

// The program's icon (`IconeAplicacao`): the image store's own.
QIcon IconeAplicacao();
