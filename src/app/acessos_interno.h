#pragma once
// Reads of single rights rows shared by the inventory, the gate and the editor.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

class QWidget;

namespace acessos_interno {

enum class Leitura { Ausente, Presente, Falha };

// Whether the login has a row of that key; Falha (with the error) when it cannot be read.
Leitura existeLinha(const QSqlDatabase &db, const QString &utilizador, const QString &chave, QSqlError *erro);

// The Value of the login's row of that key: Presente with `valor` (a null QVariant for Null),
// Ausente, or Falha with the error.
Leitura valorLinha(const QSqlDatabase &db, const QString &utilizador, const QString &chave, QVariant &valor,
                   QSqlError *erro);

// The main window ("WMenu") when it is loaded.
QWidget *janelaPrincipal();

} // namespace acessos_interno
