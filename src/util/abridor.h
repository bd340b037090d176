#pragma once
// The shell's "open": a document, an exported file or an address (mailto:) handed to the
// program the desktop associates with it. The desktop answers unless another opener is
// installed (tests install a recording one, so no test starts a program).

#include <QString>
#include <QUrl>

class QWidget;

class Abridor {
public:
    virtual ~Abridor() = default;

    // Asks the desktop to open the address; true when it accepted the request. `dono` is the
    // window the request comes from (may be null).
    virtual bool abrir(const QUrl &endereco, QWidget *dono = nullptr) = 0;

    // A file on disk by its path.
    bool abrirFicheiro(const QString &caminho, QWidget *dono = nullptr)
    {
        return abrir(QUrl::fromLocalFile(caminho), dono);
    }

    // The process-wide opener.
    static Abridor &actual();
    // Installs `a` (not owned) and returns the one it replaces; nullptr restores the desktop's.
    static Abridor *instalar(Abridor *a);
};
