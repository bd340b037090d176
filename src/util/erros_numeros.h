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
// Causes on the server side that the classic layer only knew by the COM numbers below.
inline constexpr qint32 SemPermissao = -2147217911;              // 80040E09
inline constexpr qint32 DiscoCheio = -2147024784;                // 80070070
inline constexpr qint32 MemoriaEsgotada = -2147024882;           // 8007000E
inline constexpr qint32 LigacoesEsgotadas = -2147024825;         // 80070047
inline constexpr qint32 RecursosEsgotados = -2147023446;         // 800705AA
inline constexpr qint32 BloqueioIndisponivel = -2147024863;      // 80070021
inline constexpr qint32 SessaoTerminada = -2147023660;           // 800704D4
inline constexpr qint32 ServidorEncerrado = -2147023781;         // 8007045B
inline constexpr qint32 RepetirOperacao = -2147023765;           // 8007046B
} // namespace ErroNumero

// The explanation of a known error number, or "" (the report then leaves its line out).
QString TextoErro(qint32 numero);

// The Portuguese cause of a failure on the server's side (disk, memory, connections, locks, the
// session ended, a conflict to retry, a missing right), or "" for the other numbers. Both error
// reports show it; the server's own text stays in their detail.
QString CausaServidor(qint32 numero);

// The classic number of a PostgreSQL SQLSTATE; "" (no state: the connection failed) and
// unknown states give the general failure -2147467259. A statement cancelled (its time limit
// or a cancel request) stays the time-out; a lock not granted within lock_timeout has its own.
qint32 NumeroErroSqlState(const QString &sqlState);

// A driver error as the error report shows it: the classic number, source "PostgreSQL", the
// teller's sentence (util/frases_servidor.h), the SQLSTATE and the server's full text (the
// driver's when the server gave none). An error the program made itself with its own sentence
// (no driver text) keeps that sentence.
ErrorInfo ErroBaseDados(const QSqlError &erro);
