#pragma once
// Error numbers as the error report shows them: the Portuguese explanation of each known
// number, and the classic database numbers that PostgreSQL's SQLSTATE codes stand for.

#include "util/runtime_error.h"

#include <QString>

class QSqlError;

// Classic numbers of the database access layer and of COM, as reported.
namespace ErroNumero {
inline constexpr qint32 ConteudoNaoSuportadoCom = -2147352571;   // 80020005
inline constexpr qint32 FalhaLigacao = -2147467259;              // 80004005
inline constexpr qint32 TabelaInexistente = -2147217865;         // 80040E37
inline constexpr qint32 ConteudoNaoSuportado = -2147217887;      // 80040E21
inline constexpr qint32 LoginInvalido = -2147217843;             // 80040E4D
inline constexpr qint32 TransacaoRepetida = -2147168237;         // 8004D013
inline constexpr qint32 ConteudoNaoCompativel = -2147217913;     // 80040E07
inline constexpr qint32 TempoExpirado = -2147217871;             // 80040E31
inline constexpr qint32 ErroNoComando = -2147217900;             // 80040E14
inline constexpr qint32 ChavesDuplicadas = -2147217873;          // 80040E2F
} // namespace ErroNumero

// The explanation of a known error number, or "" (the report then leaves its line out).
QString TextoErro(qint32 numero);

// The classic number of a PostgreSQL SQLSTATE; "" (no state: the connection failed) and
// unknown states give the general failure -2147467259.
qint32 NumeroErroSqlState(const QString &sqlState);

// A driver error as the error report shows it: the classic number, source "PostgreSQL",
// the server's text (the driver's when the server gave none).
ErrorInfo ErroBaseDados(const QSqlError &erro);
