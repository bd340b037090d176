#pragma once
// A test database holding the other products' tables, reached as the shared connection: theirs,
// not a company database of this program.

#include "support/test_database.h"
#include "util/sessao.h"

#include <QFile>

class BaseOutrosProdutos {
public:
    explicit BaseOutrosProdutos(const QString &tag, const QString &ligacao = LigacaoGeral) : m_db(tag, ligacao, TestDatabase::Forma::Simples)
    {
        QFile script(QStringLiteral(ZELVANI_TABELAS_OUTROS_PRODUTOS));
        if (!script.open(QIODevice::ReadOnly))
            qFatal("%s not found", ZELVANI_TABELAS_OUTROS_PRODUTOS);
        m_db.exec(QString::fromUtf8(script.readAll()));
    }
    QSqlDatabase bd() const { return m_db.connection(); }
    const TestDatabase &db() const { return m_db; }
    void exec(const QString &sql) const { m_db.exec(sql); }

private:
    TestDatabase m_db;
};
