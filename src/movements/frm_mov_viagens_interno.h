#pragma once
// What the trip screen's source files share and nobody else needs.

#include "lists/par_codigo.h"
#include "movements/frm_mov_viagens.h"
#include "movements/viagens_ecra_dados.h"

#include "util/runtime_error.h"

#include <QPointer>
#include <QSqlDatabase>

#include <memory>

// A code box with its "..." button, its name label and its master.
struct frmMovViagens::CodigoMestre {
    QLineEdit *caixa = nullptr;
    QPushButton *botao = nullptr;
    QLabel *rotulo = nullptr;
    MestreViagem mestre = MestreViagem::Passageiro;
    std::unique_ptr<ParCodigoWidgets> par;
};

namespace ecra_viagens {

inline const QString Opcao = QString::fromUtf8(frmMovViagens::Caption);

// The shared connection.
QSqlDatabase ligacao();

// The screen's error report: the error row and its message, under the screen's caption.
void reportaErro(const RuntimeError &e, const char *opcao);

// The numeric value of a list cell rounded to a whole number ("" and unreadable: 0).
qint64 numeroCelula(const QString &texto);

} // namespace ecra_viagens
