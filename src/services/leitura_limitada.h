#pragma once
// Reads a screen makes as it opens, bounded against another session that holds a table whole (an
// ACCESS EXCLUSIVE lock: a change of structure, a table emptied or locked by hand); a reader waits
// for nothing else. All the reads of one object share one bound, Bloqueios::limite(), so the
// screen opens within it however many tables are held.

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class RuntimeError;

class LeituraLimitada {
public:
    // The bound starts now.
    explicit LeituraLimitada(const QSqlDatabase &db);

    // Runs `le` on the connection in a transaction of its own whose lock waits end with what is
    // left of the bound (a moment once it is spent). Past it the read is undone and the
    // EsperaExcedida raised names, after `inicio`, who holds one of `tabelas` whole (any table of
    // the schema when empty). Any other failure passes as it came.
    void executa(const std::function<void()> &le, const QString &inicio, const QStringList &tabelas = {});

    const QSqlDatabase &bd() const { return m_db; }

private:
    QSqlDatabase m_db;
    QElapsedTimer m_relogio;
};

// A screen's opening or a report's first read: one bound, Bloqueios::limite(), for every
// lock wait of the window's thread meanwhile, on whatever connection (the shared one, a screen's
// own, a worker's cloned from them), without the screen or the report doing anything for it.
// Past the bound the waits end at once, and the error boxes of the reads cut short stay silent:
// the opening is told once, by conclui, naming the tables held and who holds them. A read the
// screen bounds itself (LeituraLimitada::executa) tells its own. An opening inside another is
// part of it. Only the window's thread opens one.
class AberturaLimitada {
public:
    // `inicio` says what did not happen: "O ecrã «Passageiros» não abriu".
    explicit AberturaLimitada(QString inicio);
    // Puts back every connection's own lock wait.
    ~AberturaLimitada();
    AberturaLimitada(const AberturaLimitada &) = delete;
    AberturaLimitada &operator=(const AberturaLimitada &) = delete;

    // Takes `e`, a failure the opening raised, as a lock wait cut short when it is one (true): it
    // is then told by conclui.
    bool assume(const RuntimeError &e);
    // Throws the EsperaExcedida that names the tables held and their holders when a lock wait was
    // cut short in the opening; nothing otherwise, or in an opening inside another.
    void conclui();

    // Runs `abre`, a window's opening reads, as one opening: false when a wait was cut short in
    // it, already told to the user (the window is then not shown). Other failures pass as they came.
    static bool executa(const QString &inicio, const std::function<void()> &abre);
    // The same, the wait cut short told and then thrown on (EsperaExcedida) for a caller that
    // drops what throws.
    static void executaOuLanca(const QString &inicio, const std::function<void()> &abre);

private:
    QString m_inicio;
    bool m_dono = false;
};
