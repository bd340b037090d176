#pragma once
// The program's application object: whatever an event handler lets out (a slot, a timer, a
// menu entry that forgot to catch) is told here and the program goes on, with its open screens
// and what was typed on them. A failure of the server goes through the program's error report
// (silent when the connection was lost: the reconnection speaks for it), a lock wait in its own
// sentence, memory run out as the program tells it elsewhere. A screen's own report, nearer the
// failure, says more: this is the backstop, not the rule.

#include <QApplication>

#include <exception>

class AplicacaoProtegida final : public QApplication {
    Q_OBJECT
public:
    AplicacaoProtegida(int &argc, char **argv);

    bool notify(QObject *receptor, QEvent *evento) override;

private:
    // Tells `falha`, let out by the handler of `opcao` in the window `titulo`.
    void conta(const std::exception_ptr &falha, const QString &titulo, const QString &opcao);
};
