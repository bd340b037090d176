#pragma once
// A worker thread's own connection to the database of a program connection, in that session's
// state: the same login and connection options, the same role, statement timeout and
// application name, and the server-side keep-alives. The state is read on the thread that
// owns the program connection; the worker opens, uses and drops its connection itself.

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class SessaoParalela {
public:
    // On the program connection's thread; throws RuntimeError when its state cannot be read.
    explicit SessaoParalela(const QSqlDatabase &programa);

    // On the worker thread: a connection under `nome` (unique to the worker), open and in the
    // program session's state; throws RuntimeError when it cannot be opened.
    QSqlDatabase abre(const QString &nome) const;
    // On the worker thread, after every query on it went: closes and forgets `nome`.
    static void fecha(const QString &nome);
    // A connection name no other worker's connection has.
    static QString nomeNovo();

private:
    QString m_origem;                                  // the program connection's name
    std::vector<std::pair<QString, QString>> m_definicoes; // set_config name and value
};

// The stop of an open connection's running statement, made on the thread that uses the
// connection and asked from any thread without waiting for the server.
class CancelamentoConsulta {
public:
    explicit CancelamentoConsulta(const QSqlDatabase &db);
    CancelamentoConsulta(const CancelamentoConsulta &) = delete;
    CancelamentoConsulta &operator=(const CancelamentoConsulta &) = delete;
    // Returns at once. The connection's socket is shut, so that the thread waiting on it for
    // the server fails now; the server is asked to stop the statement by a thread of its own,
    // which is the one held for as long as a connect to an unreachable server takes.
    void cancela();
    // On the connection's thread, before the connection closes: cancela does nothing after it
    // (the socket's number may then be another file's).
    void esquece();

private:
    std::mutex m_mutex;
    int m_socket = -1;
    std::shared_ptr<struct pg_cancel> m_pedido;
};
