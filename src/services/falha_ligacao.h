#pragma once
// What a person reads after "Verifique o Login / Password Introduzidos" when a connection
// cannot be opened: the usual causes in Portuguese, one or two lines ("\r" between them), and
// for any other the server's own text on one line.

#include <QSqlError>
#include <QString>

QString DescricaoFalhaLigacao(const QSqlError &erro);
