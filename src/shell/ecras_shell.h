#pragma once
// The working screens of the main window's own subsystem, handed to the screen registry so
// that the menu and the access gate can build them.

class RegistoEcras;

// Gives "Controlo de Avisos" and "Parâmetros Gerais" their factories and loads. Repeating it
// changes nothing.
void RegistaEcrasShell(RegistoEcras &registo);
