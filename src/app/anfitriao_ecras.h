#pragma once
// Where the access gate shows the working screens. The main window installs its own host
// (screens as MDI children, modal ones as windows over it); until then screens open as
// top-level windows. Tests install a recording double.

#include <QString>

#include <memory>

class QWidget;

class AnfitriaoEcras {
public:
    virtual ~AnfitriaoEcras() = default;

    // The open instance of the screen of that form name (its objectName, any case), or nullptr.
    virtual QWidget *aberto(const QString &form) = 0;
    // Takes a screen just built and loaded and shows it: modeless, or modal, returning only
    // once it is closed or hidden again.
    virtual void mostra(std::unique_ptr<QWidget> ecra, bool modal) = 0;
    // Brings an open screen to the front.
    virtual void frente(QWidget *ecra) = 0;
    // Closes an open screen through its normal close (which may refuse).
    virtual void fecha(QWidget *ecra) = 0;

    // The installed host; the top-level one until another is installed.
    static AnfitriaoEcras &actual();
    // Installs `a` (not owned) and returns the one it replaces; nullptr restores the default.
    static AnfitriaoEcras *instalar(AnfitriaoEcras *a);
};

// Screens as top-level windows, registered as loaded forms and released when closed.
class AnfitriaoJanelas final : public AnfitriaoEcras {
public:
    QWidget *aberto(const QString &form) override;
    void mostra(std::unique_ptr<QWidget> ecra, bool modal) override;
    void frente(QWidget *ecra) override;
    void fecha(QWidget *ecra) override;
};
