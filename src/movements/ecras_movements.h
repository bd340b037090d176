#pragma once
// The working screens of the movements subsystem, handed to the screen registry so that the
// menu and the access gate can build them.

class RegistoEcras;

// Gives each movements screen its factory and load. Repeating it changes nothing.
void RegistaEcrasMovements(RegistoEcras &registo);
