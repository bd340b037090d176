#pragma once
// The main window's menu bar as data: the top-level menus in order and every entry of each,
// with the screen its entry opens through the access gate (the screen's caption and modal
// flag come from the screen registry). Control names and captions are the program's own.

#include <QList>
#include <QString>

struct MenuTopo {
    QString controlo; // `mnuMovimentos`
    QString caption;  // "&Movimentos"
};

struct EntradaMenu {
    QString menu;     // control of its top-level menu
    QString controlo; // `mnuMovViagens`
    QString caption;  // "Movimentos de Viagens"
    QString form;     // screen opened through the gate; empty for the entries without gate

    bool comPorta() const { return !form.isEmpty(); }
};

namespace MenuZelvani {

// "&Movimentos" ... "&Utilitários", in bar order ("Log &Off" follows them).
const QList<MenuTopo> &menus();
// Every entry of those menus, menu by menu, in order: 36 gated, then "Actualização da Base
// de Dados" and "&Info..." among the utilities.
const QList<EntradaMenu> &entradas();

inline const QString Logoff = QStringLiteral("Logoff");
inline const QString CaptionLogoff = QStringLiteral("Log &Off");
inline const QString ActualizaBD = QStringLiteral("mnuActDB");
inline const QString Informa = QStringLiteral("Informa");

} // namespace MenuZelvani
