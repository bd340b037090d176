#pragma once
// `Main`: the program's start. Refuses a second running copy for the same user, builds the help
// identifiers, sets the help file, checks the regional values, offers the private server when
// none has been chosen, and opens the login window. From then on the windows drive the program.

#include <QString>

#include <functional>
#include <memory>

class QLockFile;

// Exit statuses: the user's own choice to end is 0.
namespace EstadoSaida {
inline constexpr int Normal = 0;
inline constexpr int FalhaArranque = 1;
inline constexpr int CopiaRepetida = 2;
inline constexpr int RegionaisRecusados = 3;
// The shared connection came back, but another workstation had taken the login meanwhile.
inline constexpr int LoginNoutroPosto = 4;
// The server refused the login when the shared connection was opened again (disabled, another password).
inline constexpr int LoginRecusado = 5;
} // namespace EstadoSaida

// Ends the program at once with the status: no window's close handler runs, nothing is saved.
[[noreturn]] void TerminaJa(int estado);
// How the program ends; tests record the status instead (the caller returns after the call).
using Terminar = std::function<void(int estado)>;

struct PassosArranque {
    QString pastaBloqueio;  // the user's runtime folder: one lock per user
    QString pastaPrograma;  // the manual lies beside the program
    QString estadoServidorEmbutido; // state file of the private cluster ("" when none)
    std::function<bool(const Terminar &)> verificaRegionais; // false after a refusal
    std::function<void()> abreLogin;                         // frmLogin.Abrir(True)
    Terminar terminar;

    // The program's own, opening the login window with `abreLogin`.
    static PassosArranque programa(std::function<void()> abreLogin);
};

class Arranque {
public:
    explicit Arranque(PassosArranque passos);
    ~Arranque();
    Arranque(const Arranque &) = delete;
    Arranque &operator=(const Arranque &) = delete;

    // Runs the start once. True when the program goes on (a window is open); false when it
    // stopped (after `terminar`, or after a failure left no window open).
    bool Main();

private:
    PassosArranque m_passos;
    std::unique_ptr<QLockFile> m_copiaUnica; // held while the program runs
};
