#pragma once
// Keys of the access-rights rows and the rules that say which controls carry a right.
//
// Keys are plain concatenations without separators: the application name, the screen's form
// name and fixed caption, and for a button its control name. The application name is fixed,
// never the binary's file name, so renaming the binary orphans no right.

#include "app/registo_ecras.h"

#include <QList>
#include <QString>
#include <QStringView>

class QAbstractButton;
class QWidget;

inline const QString ChaveAplicacao = QStringLiteral("Zelvani");

// Widths of the Acessos columns the inventory writes from captions.
inline constexpr int LarguraChave = 120;
inline constexpr int LarguraCtrlCap = 50;

QString ChaveEcra(const QString &form, const QString &caption);
QString ChaveBotao(const QString &chaveEcra, const QString &ctrl);

// A control name that marks a button: it begins "cmd" or "but", in any case.
bool nomeDeBotao(QStringView ctrl);

// The caption as stored and shown: blank-trimmed, every "&" removed.
QString legendaBotao(const QString &caption);

// The inventory gives no row to a closing button ("FECHA", "CANCEL", "VOLTA", "SAI" at the
// start of its caption), to one whose caption begins "." and to `cmdSim` and `cmdNao` (exact
// names: `cmdsim` gets a row).
bool botaoSemRegisto(const QString &ctrl, const QString &caption);

// The gate enables these without reading a row: caption, trimmed, "&" removed, upper case,
// beginning "FECHA", "CANCEL", "VOLTA", "SAI" or "...".
bool botaoSempreLivre(const QString &caption);

// For "SUPERVISOR" and "SA" the gate enables every button but these: caption trimmed and upper
// case with its "&" kept, beginning "FECHA", "CANCEL", "VOLTA", "SAI" or "...".
bool botaoFechoSupervisor(const QString &caption);

// "SUPERVISOR" and "SA", in any case, and the current login when it is a superuser of the
// server (counted as "SA"): never restricted.
bool utilizadorSemRestricoes(const QString &login);

// The buttons of a built screen by the name rule (QAbstractButton children whose name begins
// "cmd" or "but"), in findChildren order, with their captions as they stand.
QList<QAbstractButton *> botoesDoEcra(const QWidget *ecra);
QList<BotaoEcra> botoesDe(const QWidget *ecra);
