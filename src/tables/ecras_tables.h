#pragma once
// The master-table screens, handed to the screen registry so that the "&Tabela" menu and the
// access gate can build them.

class RegistoEcras;

// Gives the ten master-table screens their factories and loads. Repeating it changes nothing.
void RegistaEcrasTables(RegistoEcras &registo);
