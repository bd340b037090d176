#pragma once
// How a modal dialog of the program is shown: through this interface, so that a test can play
// the user's part (fill fields, press buttons) and return without a window manager and without
// blocking. The installed runner is Qt's exec() unless a test installs its own.

class QDialog;

class ExecutorModal {
public:
    virtual ~ExecutorModal() = default;

    // Shows `dialogo` modally and returns once it is hidden again; its result code.
    virtual int executa(QDialog &dialogo) = 0;

    static ExecutorModal &actual();
    // Installs `e` (not owned); nullptr restores exec(). Returns the one replaced.
    static ExecutorModal *instalar(ExecutorModal *e);
};
