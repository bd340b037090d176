#pragma once
// The program's version as the main window's status bar and the About box show it.

#include <QString>

// "Versão " + major + "." + minor + "." + revision, each without leading zeros, from the same
// version stamp that the login compares with the database's.
QString TextoVersao();
