#pragma once
// The activity log `LogGeral` as its viewer reads and reduces it, on the shared connection.

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace LogGeralDados {

struct Filtro {
    QString utilizador; // as typed (trimmed for the comparison)
    QString opcao;      // as typed, "*" a wildcard
    QString accao;
    QString descricao;
    QString dataInicial; // DataAMD or ""
    QString dataFinal;
};

struct Linha {
    qint64 NumRegisto = 0;
    QString Data, Hora, Utilizador, MachineName, Opcao, Accao, Descricao;
};

qint64 total(const QSqlDatabase &db);
qint64 conta(const QSqlDatabase &db, const Filtro &f);
// The matching entries by date, time and user, each handed to `linha` as it is read.
void lista(const QSqlDatabase &db, const Filtro &f, const std::function<void(const Linha &)> &linha);
// The change text of one entry ("" when none).
QString detalhe(const QSqlDatabase &db, qint64 numRegisto);
// Deletes every entry dated before `corte` (DataAMD).
void reduz(const QSqlDatabase &db, const QString &corte);

} // namespace LogGeralDados
