#pragma once
// `frmAcessos` without its window: the access rights of one login as rows of `Acessos` (one for
// the program, one per screen, one per button), their inventory, and the gate through which
// every working screen opens. The editor window (acessos_editor.h) works on this object.
//
// Everything runs on the shared connection `LigacaoGeral`. The program uses the shared
// instance; tests build their own over a registry of test screens.

#include "app/registo_ecras.h"

#include <QString>

class QSqlDatabase;

class Acessos {
public:
    explicit Acessos(RegistoEcras &registo = RegistoEcras::programa());
    Acessos(const Acessos &) = delete;
    Acessos &operator=(const Acessos &) = delete;

    // The rights form of the program (the program's registry).
    static Acessos &partilhado();

    RegistoEcras &registo() const { return m_registo; }

    // The login whose rows the inventory builds (`frmAcessos.Utilizador`, without the label).
    void setUtilizador(const QString &login) { m_utilizador = login; }
    const QString &utilizador() const { return m_utilizador; }
    // Screens visited since this object was made (the progress window's counter).
    int contador() const { return m_contador; }

    // --- Store and inventory (acessos_inventario.cpp) ---
    // Full inventory for strUtilizador: the application row (created denied), every screen of
    // the registry and its buttons (created allowed), then the rows of vanished screens and
    // buttons swept. Existing values are kept. Nothing when the current user or strUtilizador
    // is blank. One transaction under a per-login lock, so two inventories of one login never
    // insert a key twice; a failing statement is skipped, but a lock wait past
    // Bloqueios::limite() undoes the whole inventory and raises EsperaExcedida naming who
    // holds the rights table or the login's rows. Screens are built fresh in inventory
    // mode and destroyed: an open screen is never touched. Leaves strUtilizador as the current
    // user. blnComMenuAberto False (at login) minimises an existing main window meanwhile.
    void CriaTodososAcessos(const QString &strUtilizador, bool blnComMenuAberto);
    // One screen for the current user: its row and its buttons' rows, created or marked; the
    // button captions refreshed. Each failing statement is skipped.
    void GetBotoes(const EntradaEcra &ecra, bool blnComMenuAberto);
    // Creates (denied) or marks the current user's application row. Database failures reach the
    // caller as RuntimeError.
    void CriaAcessoAplicacao();

    // --- Gate (acessos_porta.cpp) ---
    // Opens the screen of the registry named `form` for `UtilizadorActual`: True when it was
    // shown (after it closed again when modal), False when refused. "SUPERVISOR" and "SA" pass
    // with every button but the closing ones enabled. Others: no screen row -> the screen is
    // inventoried for them and refused; Value 0 -> refused (an open instance closed); any other
    // value -> the open instance is reused (brought to the front) or a new one built, loaded and
    // shown, each button enabled by its row (no row or 1) or disabled (other values, or a row
    // that cannot be read). A screen row that cannot be read refuses without inventory; read
    // failures are recorded in the error table, never shown. The caller shows the refusal.
    // A lock wait past Bloqueios::limite() (the rights read, the screen's inventory, its
    // opening) is no refusal: it is told, naming who holds the lock, and raised as EsperaExcedida;
    // nothing is shown. blnChamadaDoWMenu changes nothing.
    bool FormAcessos(const QString &form, bool blnChamadaDoWMenu, bool blnShow1);
    // A screen (and a button of it when CtrlName is not empty) allowed for a login by its rows
    // ("SUPERVISOR" and "SA" always). Read errors reach the caller (RuntimeError).
    bool CheckAcesso(const QString &FormName, const QString &FormCaption, const QString &Utilizador,
                     const QString &CtrlName);
    // The current user's application row exists with a value other than 0. Read errors reach
    // the caller.
    bool CheckUtilizApp();
    // "Este Utilizador tem acesso TOTAL.": "SUPERVISOR" and "SA" in any case, and a login whose
    // role is a superuser of the server (read on the shared connection), have no rights to edit.
    static bool AcessoTotal(const QString &login);

private:
    QSqlDatabase bd() const;
    // GetBotoes of one screen for the current user under the same per-login lock and
    // transaction as the full inventory.
    void inventariaEcra(const EntradaEcra &ecra);
    void linhaEcra(const EntradaEcra &ecra);

    RegistoEcras &m_registo;
    QString m_utilizador;
    int m_contador = 0;
    bool m_inventarioCompleto = false; // the progress window follows full inventories only
};
