#pragma once
// Reads a screen makes as it opens, bounded against another session that holds a table whole (an
// ACCESS EXCLUSIVE lock: a change of structure, a table emptied or locked by hand); a reader waits
// for nothing else. All the reads of one object share one bound, EsperaExcedida::limite(), so the
// screen opens within it however many tables are held.

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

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
