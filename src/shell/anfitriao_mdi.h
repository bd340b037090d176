#pragma once
// The main window's host for the working screens: modeless screens as child windows of its
// workspace, modal ones as windows of their own over it.

#include "app/anfitriao_ecras.h"

#include <QPointer>

class QMdiArea;
class QMdiSubWindow;

class AnfitriaoMdi final : public AnfitriaoEcras {
public:
    // `area` is the main window's workspace; `janela` the main window (parent of modal screens).
    AnfitriaoMdi(QMdiArea *area, QWidget *janela);

    QWidget *aberto(const QString &form) override;
    // A modeless screen goes into a child window placed where the screen stands (0,0 unless it
    // moved itself), fixed when the screen's size is fixed (no minimise or maximise button).
    void mostra(std::unique_ptr<QWidget> ecra, bool modal) override;
    // A minimised child window is restored, then made the active one.
    void frente(QWidget *ecra) override;
    void fecha(QWidget *ecra) override;

    // The child window holding `ecra`, or nullptr.
    static QMdiSubWindow *subJanela(const QWidget *ecra);

private:
    QPointer<QMdiArea> m_area;
    QPointer<QWidget> m_janela;
    AnfitriaoJanelas m_janelas;
};
