#pragma once
// The report surface's e-mail road: the finished document mailed as a PDF attachment to one
// address, with the general parameters' subject, body and sender, signed when they say so.

#include <QString>

class cPrinter;

// `nomeBase` is rewritten as the attachment's name stem (accents and punctuation replaced).
void EnviaListagemEmail(cPrinter &superficie, const QString &destino, QString &nomeBase);
