#pragma once
// Rights rows that make a login an administrator of the program (admitted, with the users screen
// and its save button), written through a superuser connection as the rights editor would.

#include "app/acessos_chaves.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace apoio {

inline QString chaveUtilizadores() { return ChaveEcra(QStringLiteral("frmTabUtilizadores"), QStringLiteral("Tabela de Utilizadores")); }

// The program, the users screen and its save button, each with `valor` (the users screen with
// `valorEcra`), for `login` in the database of `db`.
inline bool defineDireitos(QSqlDatabase db, const QString &login, int valor = 1, int valorEcra = 1)
{
    QSqlQuery q(db);
    for (const auto &[chave, v] : {std::pair{ChaveAplicacao, valor}, std::pair{chaveUtilizadores(), valorEcra},
                                   std::pair{ChaveBotao(chaveUtilizadores(), QStringLiteral("cmdGravar")), valor}}) {
        q.prepare(QStringLiteral("DELETE FROM acessos WHERE utilizador = ? AND chave = ?"));
        q.addBindValue(login);
        q.addBindValue(chave);
        if (!q.exec())
            return false;
        q.prepare(QStringLiteral("INSERT INTO acessos (utilizador, chave, chave1, value, campotmp) VALUES (?, ?, ?, ?, 1)"));
        q.addBindValue(login);
        q.addBindValue(chave);
        q.addBindValue(chave);
        q.addBindValue(v);
        if (!q.exec()) {
            qWarning() << q.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace apoio
