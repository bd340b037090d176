#pragma once
// `WMenu`: the multiple-document main window in which every working screen opens. Its load
// reads the company's parameters, writes the entry to the activity log, opens the notices and
// lets the backup schedule propose a copy; its close is the log-off: the exit in the log, the
// schedule again, every screen closed, the user's presence and the shared connection
// released, then the login window again (or the program's end).

#include "util/janela_principal.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>

class AnfitriaoEcras;
class AnfitriaoMdi;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
struct EntradaEcra;
struct EntradaMenu;

// What the main window calls outside itself. The program's own come from programa(); tests
// record them.
struct GanchosWMenu {
    // The access gate for a screen of the registry: `FormAcessos(form, True, modal)`.
    std::function<bool(const EntradaEcra &ecra, bool modal)> porta;
    // The backup schedule's proposal at entry (0) and exit (1); waits for its screen.
    std::function<void(int entradaSaida)> segurancaAutomatica;
    // After a log-off: the login window again (`frmLogin.Abrir(False)`).
    std::function<void()> regressoLogin;
    // Ends the program (the shared connection was missing at load).
    std::function<void()> terminar;

    // The gate of the access rights; the backup schedule's proposal; the log-off ends the event loop;
    // the program's end at once.
    static GanchosWMenu programa();
};

class WMenu final : public QMainWindow, public JanelaPrincipal {
    Q_OBJECT
public:
    // Caption "Zelvani", maximised; installs itself as the main window and its workspace as the
    // screens' host. The load runs when it is first shown.
    explicit WMenu(GanchosWMenu ganchos = GanchosWMenu::programa());
    ~WMenu() override;

    // --- The progress bar, tick pop-up and colour the other screens use ---
    bool prgVisivel() const override;
    void setPrgVisivel(bool visivel) override;
    float prgValor() const override { return m_prgValor; }
    void setPrgValor(float valor) override;
    float prgMax() const override { return m_prgMax; }
    void setPrgMax(float max) override;
    void prgRefresh() override;
    void mostraMenuInverte(std::optional<QPoint> pontoTwips) override;

    qint64 backColor() const override { return m_backColor; }
    void setBackColor(qint64 cor) override;

    // Closes the main window as "Log &Off" does.
    void OutLogoff();
    // The backup schedule's proposal (0 at entry, 1 at exit).
    void SegurancaAutomatica(int intEntradaSaida);

    QMdiArea *area() const { return m_area; }
    QProgressBar *barraProgresso() const { return m_prg; }
    // Status-bar panels 1 to 5.
    QLabel *painel(int n) const;
    // The hidden "Rotinas" menu and its tick pop-up.
    QMenu *rotinas() const { return m_rotinas; }
    QMenu *menuInverte() const { return m_inverte; }
    // The action of a menu control (`mnuParamgeral`, `Logoff`...), or nullptr.
    QAction *accao(const QString &controlo) const;
    // Menu entries are enabled once their screen can be built.
    void actualizaEntradas();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void constroiMenus();
    void constroiBarraEstado();
    void Form_Load();
    void aplicaCorUtilizador();
    void abreAvisos();
    // The close's steps; once, whatever asked for it.
    void fecho();
    void liberta();
    void actualizaRelogio();
    void escolheEntrada(const EntradaMenu &entrada);
    void actualizaBaseDados();
    void mostraInformacoes();

    GanchosWMenu m_ganchos;
    QMdiArea *m_area = nullptr;
    QProgressBar *m_prg = nullptr;
    QLabel *m_paineis[5] = {};
    QMenu *m_rotinas = nullptr;
    QMenu *m_inverte = nullptr;
    QTimer m_relogio;
    float m_prgValor = 0;
    float m_prgMax = 100;
    qint64 m_backColor = -1;

    std::unique_ptr<AnfitriaoMdi> m_anfitriao;
    AnfitriaoEcras *m_anfitriaoAnterior = nullptr;
    JanelaPrincipal *m_janelaAnterior = nullptr;
    bool m_instalada = false;

    bool m_carregou = false;  // the load ran (or was asked to)
    bool m_entrou = false;    // the load went past the inventory and connection checks
    bool m_fechou = false;
    bool m_fimSessao = false; // the desktop or the application is ending: no login window
};
