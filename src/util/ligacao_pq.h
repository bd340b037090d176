#pragma once

#include <QSqlDatabase>
#include <QString>

struct pg_conn;
struct sockaddr;
class QSqlDriver;

// The libpq connection behind an open QPSQL connection, for the few steps the driver cannot
// take (binary long values, isolated steps, password verifiers); nullptr otherwise.
pg_conn *ligacaoPq(const QSqlDatabase &db);
// The same for the driver of a connection or a query.
pg_conn *ligacaoPq(const QSqlDriver *driver);

// The SCRAM verifier of `password` for `role`, computed by libpq on this side so that the plain
// password never reaches the server; RuntimeError when it cannot be computed.
QString verificadorScram(const QSqlDatabase &db, const QString &role, const QString &password);

// How long a question to a server's machine (a TCP connection taken or refused) waits before
// counting it as cut off: a live machine on the office's network answers within a round trip;
// the kernel's first two connection attempts go out meanwhile.
inline constexpr int MilissegundosSondaRede = 2000;

// Whether the machine at `endereco` takes or refuses a TCP connection within `milissegundos`:
// false when nothing answers (the network cut, the machine gone). A server restarting refuses,
// and so answers. A bare connection opened and closed leaves no line in the server's log.
bool enderecoAtende(const sockaddr *endereco, unsigned tamanho, int milissegundos = MilissegundosSondaRede);
// The same for the far end of the connected socket `socket` (libpq's PQsocket). True for a
// socket that is not TCP (no network in between) or whose far end is no longer known (its
// own failure then tells).
bool parAtende(int socket, int milissegundos = MilissegundosSondaRede);
