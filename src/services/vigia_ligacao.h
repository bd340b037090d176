#pragma once
// TCP keep-alives on both ends of a program connection. A workstation that loses power or its
// network sends nothing more: without them the server would keep its session, and the login's
// presence lock, for over two hours when the connection was idle, and for a quarter of an hour
// when the server was answering it. With them the server ends that session within a minute:
// an idle one after SegundosInactiva + SondasSemResposta * SegundosEntreSondas, one whose
// answer goes unacknowledged after SegundosSemConfirmacao; a running statement looks for a
// vanished client every SegundosVerificacaoCliente. The workstation gives up the same way on a
// statement the server never acknowledged, after SegundosSemConfirmacao.

#include <QSqlDatabase>
#include <QString>

namespace VigiaLigacao {

inline constexpr int SegundosInactiva = 30;
inline constexpr int SegundosEntreSondas = 10;
inline constexpr int SondasSemResposta = 3;
inline constexpr int SegundosVerificacaoCliente = 10;
inline constexpr int SegundosSemConfirmacao = 60;

// libpq's options for QSqlDatabase::setConnectOptions, with connect_timeout when
// `segundosLigacao` > 0. libpq applies the keep-alives to TCP connections only.
QString opcoesLibpq(int segundosLigacao);

// The server's side, on an open connection: tcp_keepalives_*, tcp_user_timeout and
// client_connection_check_interval for this session (a setting the server does not know is left out). Allowed to fail: false then.
bool defineNaSessao(const QSqlDatabase &db);

} // namespace VigiaLigacao
