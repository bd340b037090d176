#pragma once
// A mouse press is delivered whole before the input that follows it.
//
// The press on a button first takes the focus from the field that had it, and that field's own
// check runs then (a code looked up, a box shown). A check that lets pending events run
// (a repaint, a message box) would otherwise hand the press's own release to the button before
// the press: the button ignores it, is pressed afterwards and stays down, and the click is lost.
// Here the mouse and key events of the pressed window that arrive while its press is being
// delivered wait, and follow it in their order. When the check took the focus back into its
// field (it refused the value and said why), the click is not made: the release then lands off
// the button. A button's access key (Alt+letter) moves the focus to the button first in the same
// way, so that the field's check runs before the button acts, or instead of it.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QEvent;

class OrdemDoClique final : public QObject {
    Q_OBJECT
public:
    // Installed once on the application (the program's user-interface set-up does it).
    OrdemDoClique();
    ~OrdemDoClique() override;

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    void entrega(QObject *janela, QEvent *e);

    QPointer<QObject> m_janela;          // the window whose press is being delivered
    QPointer<QWidget> m_alvo;            // the widget that press reached
    bool m_alvoTinhaFoco = false;        // it had the focus when the press reached it
    std::vector<std::unique_ptr<QEvent>> m_adiados;
};
