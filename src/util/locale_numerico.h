#pragma once
// The C runtime's numbers in the "C" locale for the whole process. Qt applies the environment's
// locale when the application object is made; left so, every printf/strtod-family conversion
// (ours and the libraries', the spreadsheet writer's among them) would follow a decimal comma
// into files, other programs and the server. What the user sees is formatted by the regional
// settings (util/regionais.h), never through the C runtime. Plain C++: the .xls reader calls it
// too.

// Call in every main right after the QApplication/QCoreApplication is made (or first thing
// where there is none): the object's constructor is what changes the locale.
void FixaLocaleNumerico();
