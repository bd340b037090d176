#pragma once
// A login's change of its own password, without a window: the look-up of its row in the other
// products' users table, the checks of the new password, the proof of the current one by the
// server, and the change on the server and in the row in one transaction. Messages go through
// the prompter with the dialog's caption as their title.

#include "services/ligacao.h"

#include <QString>

class AlteracaoPassword {
public:
    static QString titulo() { return QStringLiteral("Alteração de Password"); }

    // The look-up connection from the login state (its failure shown by the connection
    // service) and the row of `utilizador` ("O utilizador ... não existe criado nesta empresa!"
    // when there is none). False in both cases. A failing read raises RuntimeError. The
    // connection stays open as long as this object.
    bool abre(const QString &utilizador);
    const QString &codigo() const { return m_codigo; }
    const QString &login() const { return m_login; }

    enum class Foco { Fica, NovaPassword };
    struct Resultado {
        bool gravado = false;
        Foco foco = Foco::Fica;
    };
    // Saves `nova` as the password of login(), proved by `actual`: refusals and failures are
    // shown and change nothing; on success the server keeps only the password's verifier and
    // the row its scramble, and the success message has been shown.
    Resultado grava(const QString &actual, const QString &nova, const QString &confirmacao) const;

private:
    Ligacao m_consulta;
    QString m_codigo;
    QString m_login;
};
