/*
 * Ties connection variables to Qt's registry by name. Variables share an Objecto that holds just a
 * connection name, so aberta() and bd() look the QSqlDatabase up on each call. Only nova() makes
 * an owning object, whose destructor closes and unregisters the connection.
 */
#include "services/ligacao.h"

#include "util/sessao.h"

#include <atomic>

struct Ligacao::Objecto {
    QString nome;
    bool dono; // an owned name is removed when the last variable lets go

    Objecto(QString n, bool d) : nome(std::move(n)), dono(d) {}
    Objecto(const Objecto &) = delete;
    Objecto &operator=(const Objecto &) = delete;

    ~Objecto()
    {
        if (!dono)
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(nome, false);
            if (db.isValid())
                db.close();
        }
        // The block above ends first so its handle is gone: removing a connection while a
        // QSqlDatabase still refers to it leaks resources.
        QSqlDatabase::removeDatabase(nome);
    }
};

namespace {
std::atomic<quint64> g_proximoNumero{1};
}

Ligacao::Ligacao(const QSqlDatabase &db)
{
    if (db.isValid())
        m_obj = std::make_shared<Objecto>(db.connectionName(), false);
}

Ligacao Ligacao::nova()
{
    // The atomic counter keeps names distinct across threads: zelvani_ligacao_1, then
    // zelvani_ligacao_2; addDatabase would replace a connection of equal name.
    const QString nome = QStringLiteral("zelvani_ligacao_%1").arg(g_proximoNumero.fetch_add(1));
    QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
    return Ligacao(std::make_shared<Objecto>(nome, true));
}

Ligacao Ligacao::geral()
{
    return Ligacao(std::make_shared<Objecto>(LigacaoGeral, false));
}

bool Ligacao::aberta() const
{
    if (!m_obj)
        return false;
    const QSqlDatabase db = QSqlDatabase::database(m_obj->nome, false);
    return db.isValid() && db.isOpen();
}

QSqlDatabase Ligacao::bd() const
{
    return m_obj ? QSqlDatabase::database(m_obj->nome, false) : QSqlDatabase();
}

QString Ligacao::nome() const { return m_obj ? m_obj->nome : QString(); }

bool Ligacao::ehGeral() const { return m_obj && m_obj->nome == LigacaoGeral; }
