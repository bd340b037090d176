#pragma once
// TCP keep-alives and an acknowledgement bound on both ends of a program connection.
//
// The workstation's end finds a server that stops answering (the network cut, the machine
// gone) within SegundosDeteccaoPosto, idle or in the middle of a statement: an idle connection
// probes after PostoSegundosInactiva and gives up once nothing came back for
// PostoSegundosSemResposta (the kernel's user timeout then ends the probing), and data sent that
// the server never acknowledges is given up after the same time. The statement that meets it
// fails as a lost connection and the reconnection takes over.
//
// The server's end frees what a vanished workstation held (its session, the login's presence
// lock) within a minute: an idle session after SegundosInactiva + SondasSemResposta *
// SegundosEntreSondas, one whose answer goes unacknowledged after SegundosSemConfirmacao; a
// running statement looks for a vanished client every SegundosVerificacaoCliente. It is
// slower than the workstation's on purpose: a workstation that reads a long list a screen at a
// time leaves the server's data unacknowledged while the user looks.

#include <QSqlDatabase>
#include <QString>

namespace VigiaLigacao {

inline constexpr int SegundosInactiva = 30;
inline constexpr int SegundosEntreSondas = 10;
inline constexpr int SondasSemResposta = 3;
inline constexpr int SegundosVerificacaoCliente = 10;
inline constexpr int SegundosSemConfirmacao = 60;

inline constexpr int PostoSegundosInactiva = 4;
inline constexpr int PostoSegundosEntreSondas = 2;
inline constexpr int PostoSegundosSemResposta = 10;
// The bound the workstation's end keeps: the last probe's interval and the kernel's timer granularity past
// PostoSegundosSemResposta.
inline constexpr int SegundosDeteccaoPosto = 15;
static_assert(PostoSegundosSemResposta + PostoSegundosEntreSondas < SegundosDeteccaoPosto);

// The workstation's end as libpq's keywords and values (keepalives, keepalives_idle,
// keepalives_interval, keepalives_count, tcp_user_timeout). libpq applies them to TCP
// connections only.
QList<QPair<QString, QString>> parametrosLibpq();

// libpq's options for QSqlDatabase::setConnectOptions, with connect_timeout when
// `segundosLigacao` > 0.
QString opcoesLibpq(int segundosLigacao);

// The server's side, on an open connection: tcp_keepalives_*, tcp_user_timeout and
// client_connection_check_interval for this session (a setting the server does not know is left out). Allowed to fail: false then.
bool defineNaSessao(const QSqlDatabase &db);

} // namespace VigiaLigacao
