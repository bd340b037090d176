#pragma once
// The colour chooser: the program's one way of asking the user for a colour. Qt's colour
// dialog answers unless another chooser is installed (tests install a recording one, so no
// test waits on a modal window).

#include <QColor>

#include <optional>

class QWidget;

class SeletorCor {
public:
    virtual ~SeletorCor() = default;

    // The colour the user accepts, or nothing when the dialog is cancelled. The dialog opens on
    // `inicial`.
    virtual std::optional<QColor> escolherCor(QWidget *dono, const QColor &inicial) = 0;

    // The process-wide chooser.
    static SeletorCor &actual();
    // Installs `s` (not owned) and returns the one it replaces; nullptr restores the dialog.
    static SeletorCor *instalar(SeletorCor *s);
};
