#pragma once
// The open-file chooser: the program's one way of asking the user for an existing file. The
// Qt dialog answers unless another chooser is installed (tests install a recording one, so no
// test waits on a modal window).

#include <QString>

class QWidget;

class SeletorFicheiro {
public:
    virtual ~SeletorFicheiro() = default;

    // The file the user picks, or "" when cancelled. `inicial` is the file (or folder) the
    // dialog opens on; `filtro` a Qt name filter list ("Todas os Tipos(*.*) (*)").
    virtual QString escolherFicheiro(QWidget *dono, const QString &titulo, const QString &inicial,
                                     const QString &filtro) = 0;

    // The process-wide chooser.
    static SeletorFicheiro &actual();
    // Installs `s` (not owned) and returns the one it replaces; nullptr restores the dialog.
    static SeletorFicheiro *instalar(SeletorFicheiro *s);
};
