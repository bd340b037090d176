#pragma once
// The keyboard routine of every screen: one application event filter hands each typed
// character of a registered screen's controls to EDiv::ControlEnter, with the Tag of the
// active control, and drops or replaces it as the routine says; Enter on a focused command
// button presses it instead (Space presses it by itself). Also the focus walks that stand in
// for the original's synthetic Tab strokes.

#include <QKeyEvent>
#include <QObject>

class QWidget;

namespace Teclado {

// The screen of a widget: its registered form, else its window.
QWidget *formaDe(const QWidget *w);

// The active control for a focus widget: the outermost ancestor whose focus proxy leads to
// it (a composite input control), else the widget itself.
QWidget *controloDe(QWidget *foco);

// The first control of the screen's tab order (tab index 0), mapped the same way; nullptr
// when the screen has none.
QWidget *primeiroControlo(QWidget *forma);

// The next (or previous) enabled, visible, Tab-focusable widget of the screen after `de`,
// in focus-chain order, wrapping; nullptr when there is none.
QWidget *proximoControlo(QWidget *forma, QWidget *de, bool avancar);

// Moves the focus from the focus widget to the next or previous control of its screen.
void moveFoco(bool avancar);

} // namespace Teclado

// A key event made by the routine itself: the filter lets it through.
class TeclaSintetica final : public QKeyEvent {
public:
    using QKeyEvent::QKeyEvent;
};

// Installed once on the application (the program's user-interface set-up does it).
class FiltroTeclado final : public QObject {
    Q_OBJECT
public:
    FiltroTeclado();
    ~FiltroTeclado() override;

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;
};
