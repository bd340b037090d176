#pragma once
// The server as the login window's text names it: "host", "host:port", "[v6]:port",
// "/socket/folder" or "/socket/folder:port". Connections and the pg_dump of backups read the
// same text through this one mapping, so they reach the same server.

#include <QString>

struct EnderecoServidor {
    QString host;        // name or address over TCP ("" with a socket folder, or for libpq's default)
    QString pastaSocket; // the Unix-domain socket's folder ("" over TCP)
    int porta = -1;      // -1: libpq's default

    // What libpq's host (and pg_dump's -h) takes: the socket folder or the host.
    QString hostLibpq() const { return pastaSocket.isEmpty() ? host : pastaSocket; }

    friend bool operator==(const EnderecoServidor &, const EnderecoServidor &) = default;
};

// Blanks around the text are ignored; a ":port" is taken only when it is a whole number from 1
// to 65535 (an IPv6 address without brackets keeps its colons).
EnderecoServidor EnderecoDoServidor(const QString &servidor);

// libpq's sslmode for a server named as libpq's host takes it: "require" over TCP to another
// machine (the office network carries the data), "" (libpq's own default) for a socket folder,
// the loopback or no host. A login that gives a password to another machine takes
// "verify-full": the password goes only to the server whose certificate is the office's
// (CertificadoEscritorio) and whose name or address the certificate holds. Without a password a
// stricter mode asked for in PGSSLMODE (verify-ca, verify-full) is kept for another machine; on
// the loopback such a request is "prefer".
QString ModoSslLibpq(const QString &hostLibpq, bool comPassword);

// The file libpq takes the office's certificate from, as libpq finds it: PGSSLROOTCERT, or
// ".postgresql/root.crt" in the home folder (HOME, or the account's own).
QString CertificadoEscritorio();
// A password login to another machine needs that certificate: its path when it is not there
// (to be told before anything is sent to the server), "" when it is or when none is needed.
QString CertificadoEmFalta(const QString &hostLibpq, bool comPassword);

// libpq's channel_binding for a login that gives a password: "require" whenever the
// connection is encrypted to another machine, so that the password leaves only as a proof
// bound to that very TLS session (SCRAM-SHA-256-PLUS, which the office server always offers),
// and a server that asks for the password itself, in clear or as MD5, is refused before it is
// sent; "" otherwise (a socket, the machine itself, a login without password).
QString CanalLibpq(const QString &hostLibpq, bool comPassword);
// Both as QSqlDatabase::setConnectOptions takes them: ";sslmode=...;channel_binding=..." or "".
QString OpcoesSegurancaLibpq(const QString &hostLibpq, bool comPassword);
