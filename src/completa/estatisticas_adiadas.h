#pragma once
// The planner's statistics of the tables a whole restore's last loader filled, gathered after the
// swap on a connection of their own while the restored company is already in use. The restore is
// told done without waiting for them: they go on past it, and past the screen that ran it, owned
// by the application object. The program's closing stops them (their statement cancelled on the
// server); autovacuum gathers what they did not, as it does after any large load.

#include "completa/empresa_completa.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class ParagemLigacoes;
template <class Falha, class Preparacao>
class TarefasParalelas;

namespace EmpresaCompleta {

class EstatisticasAdiadas : public QObject {
    Q_OBJECT
public:
    // Started at once on the database `base` as `login`, `tabelas` one after the other; the
    // object goes once they end.
    static QPointer<EstatisticasAdiadas> lanca(const EstadoLogin &login, const QString &base, const QStringList &tabelas);
    // Those still at work in this program.
    static QList<EstatisticasAdiadas *> emCurso();
    ~EstatisticasAdiadas() override;
    EstatisticasAdiadas(const EstatisticasAdiadas &) = delete;
    EstatisticasAdiadas &operator=(const EstatisticasAdiadas &) = delete;

    // Stopped now: their server went, the company is handed to the reconnection, or another
    // restore of it is about to swap (their session would keep the company open).
    void para();
    const QString &base() const { return m_base; }

signals:
    // Once, as they end; `feitas`: every table was analysed.
    void terminadas(bool feitas);

private:
    EstatisticasAdiadas(const EstadoLogin &login, const QString &base, const QStringList &tabelas);
    void trabalha();

    const EstadoLogin m_login;
    const QString m_base;
    const QStringList m_tabelas;
    std::atomic<bool> m_feitas{false};
    bool m_terminada = false; // terminadas() told
    const std::shared_ptr<ParagemLigacoes> m_paragem;
    // Last: gone first, its task stopped and joined.
    std::unique_ptr<TarefasParalelas<bool, void>> m_tarefa;
};

} // namespace EmpresaCompleta
