#pragma once
// A tablespace of the test cluster on a small tmpfs of its own, so that a test can fill the
// server's disk under chosen tables. Mounted as the server's operating-system account, since
// the server writes there; dropped and unmounted with the object. Declare it before the test
// database whose tables it holds, so that the database goes first.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace apoio {

class DiscoServidorPequeno {
public:
    explicit DiscoServidorPequeno(int megabytes);
    ~DiscoServidorPequeno();
    DiscoServidorPequeno(const DiscoServidorPequeno &) = delete;
    DiscoServidorPequeno &operator=(const DiscoServidorPequeno &) = delete;

    // Empty when the tablespace is there; otherwise why not (the test then skips).
    const QString &porque() const { return m_porque; }
    const QString &nome() const { return m_nome; }

    // Moves these tables of `db` onto the tablespace (their indexes stay where they are).
    // Each of the functions below gives "" when done, otherwise what went wrong.
    QString recebe(const QSqlDatabase &db, const QStringList &tabelas) const;
    // Takes every free block with a filler table in `db`, until the server says its disk is full.
    // The filler goes with the object at the latest.
    QString enche(const QSqlDatabase &db);
    // Drops the filler: the space is free again.
    QString esvazia(const QSqlDatabase &db) const;

private:
    QTemporaryDir m_pasta;
    QString m_nome;
    QString m_ligacao;
    QString m_ligacaoEnchimento; // the connection the filler was made on
    QString m_porque;
    bool m_montado = false;
    bool m_criado = false;
};

} // namespace apoio
