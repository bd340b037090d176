#pragma once
// The backup library's screens handed to the registry.

class RegistoEcras;

void RegistaEcrasBackup(RegistoEcras &registo);
