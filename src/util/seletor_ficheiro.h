#pragma once
// The file chooser: the program's one way of asking the user for an existing file to open or a
// file to write. The Qt dialog answers unless another chooser is installed (tests install a
// recording one, so no test waits on a modal window).

#include <QString>

class QWidget;

// What the save choice is asked.
struct PedidoGravacao {
    QString titulo;
    QString nome;   // the proposed file name, "" for none; a path of its own leaves `pasta` aside
    QString pasta;  // the folder the dialog opens in, "" for the dialog's own
    QString filtro; // a Qt name filter list ("Adobe Acrobat (*.pdf)")
    // Asks before an existing file is taken ("&Não" goes back to the dialog); off where the
    // caller replaces the file without asking.
    bool perguntaSubstituir = true;
};

class SeletorFicheiro {
public:
    virtual ~SeletorFicheiro() = default;

    // The file the user picks, or "" when cancelled. `inicial` is the file (or folder) the
    // dialog opens on; `filtro` a Qt name filter list ("Todas os Tipos(*.*) (*)").
    virtual QString escolherFicheiro(QWidget *dono, const QString &titulo, const QString &inicial,
                                     const QString &filtro) = 0;

    // The file to write that the user chooses, or "" when cancelled. The file may not exist.
    virtual QString escolherGravacao(QWidget *dono, const PedidoGravacao &pedido) = 0;

    // The process-wide chooser.
    static SeletorFicheiro &actual();
    // Installs `s` (not owned) and returns the one it replaces; nullptr restores the dialog.
    static SeletorFicheiro *instalar(SeletorFicheiro *s);
};
