#pragma once
// `frmLogin` without its widgets: what the login window does when it opens, when the user
// confirms, closes or leaves the login box, and what it keeps in the settings. The window
// (shell/frm_login.h) gives it its boxes through `VistaLogin` and forwards its events; tests
// drive it through a plain double.
//
// A confirmation connects to the server, opens the shared connection `LigacaoGeral` on the
// company database (offering to create it only when the server truly lacks it), refuses a
// login at work elsewhere, registers the login, applies the rights of the program itself,
// marks the user present, compares the program's version with the database's (offering the
// schema upgrade) and shows the main window.

#include "app/arranque.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

class VistaLogin {
public:
    enum class Caixa { Servidor, Login, Password };

    virtual ~VistaLogin() = default;

    virtual void setCaption(const QString &caption) = 0;
    // The option list: its entries, and the choice by key; each raises SelClick.
    virtual void setListaTipos(const QString &lista) = 0;
    virtual void setTipo(const QString &chave) = 0;
    virtual QString tipo() const = 0;

    virtual QString texto(Caixa caixa) const = 0;
    virtual void setTexto(Caixa caixa, const QString &texto) = 0;
    virtual bool caixaActiva(Caixa caixa) const = 0;
    virtual void setCaixaActiva(Caixa caixa, bool activa) = 0;
    virtual void foco(Caixa caixa) = 0;

    // The window as a whole: enabled while no confirmation runs.
    virtual bool activa() const = 0;
    virtual void setActiva(bool activa) = 0;
    virtual void mostra() = 0;    // shows and repaints
    virtual void repinta() = 0;
    // Unloads the window; its unload saves the choices (ProcedimentoLogin::Descarregou).
    virtual void descarrega() = 0;
};

// What the login calls outside app/. The program's own come from the window.
struct GanchosLogin {
    // The login browser's picker: the chosen login, "" when none (`Utilizadores_SQL`).
    std::function<QString(const QString &servidor)> escolheLogin;
    // Shows the main window (not modal).
    std::function<void()> mostraMenu;
    // Ends the program at once.
    Terminar terminar;
};

class ProcedimentoLogin {
public:
    inline static const QString ListaTipos = QStringLiteral("SQL:Autenticação SQL;WIN:Autenticação Windows;");
    // A login at work on another workstation.
    inline static const QString TextoEmUsoCaixa = QStringLiteral(
        "          << ESTE UTILIZADOR JÁ SE ENCONTRA EM USO >>\r\n\r\n"
        "Para que seja garantida a consistência da informação, apenas é permitido um acesso por utilizador.");

    // `baseDados`: the company database's name (`BaseDadosActual`); `settings`: where the choices
    // are kept (the program's own when null).
    ProcedimentoLogin(VistaLogin &vista, GanchosLogin ganchos, QString baseDados = QStringLiteral("Zelvani"),
                      QSettings *settings = nullptr);
    ~ProcedimentoLogin();
    ProcedimentoLogin(const ProcedimentoLogin &) = delete;
    ProcedimentoLogin &operator=(const ProcedimentoLogin &) = delete;

    // Prepares the window from the saved choices and shows it. After a log-off (False) under
    // Windows authentication the program ends.
    void Abrir(bool blnPrimeiraEntrada);
    // The option list's choice changed: the login and password boxes follow it.
    void SelClick();
    // The window's unload: the three choices saved (never the password).
    void Descarregou();
    // The login box lost the focus: a text starting with "\" or "/" opens the login browser.
    void SaidaLogin();
    void MostraLoginsServidor();

    // "O&K" and "&Fechar".
    void cmdOK_Click();
    void cmdFechar_Click();

    bool aConfirmar() const { return m_aConfirmar; }

    // The application gate's bypass: "SUPERVISOR", "SA" (any case), or a login that is a
    // superuser of the server.
    static bool PassaPortaAplicacao(const QString &login, bool superUtilizador);
    // The version check: <0 the program is older than the database, >0 newer (also for an
    // unstamped database), 0 equal. Stamps are compared as texts.
    static int ComparaVersoes(const QString &versaoPrograma, const QString &versaoBaseDados);
    // "CONTROLO DE VERSÃO - A versão deste aplicativo é [M.m.r]." for a twelve-digit stamp.
    static QString TituloVersao(const QString &versaoPrograma);

private:
    using Caixa = VistaLogin::Caixa;

    void confirma();
    // Stops a confirmation: the window usable again, the normal pointer, the focus in a box
    // (when it is enabled).
    void interrompe(std::optional<Caixa> foco);
    void fechaLigacaoGeral();
    void descarregaMenu();
    QSettings &settings();

    VistaLogin &m_vista;
    GanchosLogin m_ganchos;
    QString m_baseDados;
    QSettings *m_settings;
    std::unique_ptr<QSettings> m_settingsProprios;
    bool m_aConfirmar = false;
    bool m_noBrowser = false;
    bool m_avisouGravacao = false;
};
