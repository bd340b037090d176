#pragma once
// The folder chooser: the program's one way of asking the user for a folder. The Qt dialog
// answers unless another chooser is installed (tests install a recording one, so no test
// waits on a modal window).

#include <QString>

class QWidget;

class SeletorPasta {
public:
    virtual ~SeletorPasta() = default;

    // The folder the user picks (no trailing separator added), or "" when cancelled.
    virtual QString escolherPasta(QWidget *dono, const QString &titulo) = 0;

    // The process-wide chooser.
    static SeletorPasta &actual();
    // Installs `s` (not owned) and returns the one it replaces; nullptr restores the dialog.
    static SeletorPasta *instalar(SeletorPasta *s);
};
