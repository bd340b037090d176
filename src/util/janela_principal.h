#pragma once
// What the other screens and the services use of the main window: its progress bar (bottom,
// hidden at start), its hidden tick pop-up and its background colour. The main window
// installs itself; until then nothing is shown and no entry is chosen.

#include <QPoint>
#include <QtGlobal>
#include <optional>

class JanelaPrincipal {
public:
    virtual ~JanelaPrincipal() = default;

    virtual bool prgVisivel() const = 0;
    virtual void setPrgVisivel(bool visivel) = 0;
    virtual float prgValor() const = 0;
    virtual void setPrgValor(float valor) = 0;
    virtual float prgMax() const = 0;
    virtual void setPrgMax(float max) = 0;
    virtual void prgRefresh() = 0;

    // Pops up "Inverte Seleção", "Ligar Todos", "Desligar Todos" at a point in twips of the
    // main window, or at the mouse pointer; returns after the chosen entry's handler ran.
    virtual void mostraMenuInverte(std::optional<QPoint> pontoTwips) = 0;

    // The background colour as the users' table stores it (R + 256 G + 65536 B), shown at
    // once; a value outside 0..16777215 gives the default background.
    virtual qint64 backColor() const = 0;
    virtual void setBackColor(qint64 cor) = 0;

    // The installed main window, or nullptr.
    static JanelaPrincipal *actual();
    // Installs `j` (not owned) and returns the one it replaces; nullptr removes it.
    static JanelaPrincipal *instalar(JanelaPrincipal *j);
};

// Set by the pop-up's entries (each sets its own and nothing else); the list helpers read
// and clear them. False at start.
inline bool LVW_InverteSeleccao = false;
inline bool LVW_LigaTodos = false;
inline bool LVW_DesligaTodos = false;
