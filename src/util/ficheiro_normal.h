#pragma once
// A file the user named is opened for reading only when it is a regular file: opening a pipe
// blocks until someone writes into it, and a folder, a device or a socket is no document.

#include <QString>

namespace FicheiroNormal {

// The refusal of `caminho`, naming it as `nome` ("" names it by its file name), when it exists
// and is not a regular file (a link to one is); "" otherwise.
QString recusa(const QString &caminho, const QString &nome = QString());

// The words of the refusal for the file `nome`.
QString texto(const QString &nome);

} // namespace FicheiroNormal
