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

#include "util/ligacao_pq.h"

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

// How long the reconnection, and a stream that stalls, wait for the server's machine to take (or
// refuse) a TCP connection before counting it as cut off (util/ligacao_pq.h).
inline constexpr int MilissegundosSondaMaquina = MilissegundosSondaRede;
// A stream to the server (COPY FROM STDIN) that moves nothing for this long asks whether the
// server's machine still answers (see FluxoParaServidor).
inline constexpr int SegundosFluxoParado = 6;
static_assert(SegundosFluxoParado * 1000 + MilissegundosSondaMaquina <= PostoSegundosSemResposta * 1000);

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

// Whether the machine at `host`:`porta` takes or refuses a TCP connection within `milissegundos`
// (enderecoAtende): false also when the name does not resolve within them (its lookup counts in
// the bound, on a thread of its own; an address is used as it is written).
bool maquinaResponde(const QString &host, int porta, int milissegundos = MilissegundosSondaMaquina);

// A connection that streams data to the server, for as long as the object lives. A server that
// stops reading (a lock, a slow disk) closes its receive window, and the kernel's user timeout
// would cut it as if the network were gone: the stream runs without it, its keep-alives on. With
// data unacknowledged the keep-alives do not probe, and without the user timeout the kernel
// retransmits for a quarter of an hour: the stream's waits go through espera(), which after
// SegundosFluxoParado with nothing moving asks the server's machine for a new TCP connection. A
// live machine answers however busy its server is, and the wait goes on; one that does not answer
// is a cut network, and the stream's socket is shut so that libpq fails as a lost connection.
class FluxoParaServidor {
public:
    // What a stream found cut says of it.
    inline static const QString TextoCortado = QStringLiteral("o servidor deixou de responder pela rede");

    // `socket`: libpq's (PQsocket); a Unix-domain socket has no network to lose and is left alone.
    explicit FluxoParaServidor(int socket);
    // The user timeout of the program's connections back.
    ~FluxoParaServidor();
    FluxoParaServidor(const FluxoParaServidor &) = delete;
    FluxoParaServidor &operator=(const FluxoParaServidor &) = delete;

    // poll() for `eventos`: its revents, or 0 when the server's machine no longer answers on the
    // network (the socket shut down by then).
    short espera(short eventos);
    bool cortada() const { return m_cortada; }

private:
    int m_socket;
    bool m_rede = false;
    bool m_cortada = false;
};

} // namespace VigiaLigacao
