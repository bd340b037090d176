/*
 * Runs ANALYZE over a list of tables on a connection of its own, through an object that deletes
 * itself when the work ends. lanca builds the object and starts its task; trabalha does the work
 * and leaves its outcome in m_feitas, which the end handler passes on in terminadas. The
 * connection is registered with m_paragem while it is open, so that para and the task's own stop
 * both act through that one shared object.
 */
#include "completa/estatisticas_adiadas.h"

#include "completa/paragem_ligacoes.h"
#include "completa/tarefas_paralelas.h"
#include "completa/transaccoes_dono.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "util/consulta.h"

#include <QCoreApplication>
#include <QScopeGuard>

namespace EmpresaCompleta {

QPointer<EstatisticasAdiadas> EstatisticasAdiadas::lanca(const EstadoLogin &login, const QString &base,
                                                        const QStringList &tabelas)
{
    // The application object's: no screen's closing stops them.
    auto *e = new EstatisticasAdiadas(login, base, tabelas);
    e->setParent(QCoreApplication::instance());
    e->m_tarefa->lanca([e] { e->trabalha(); });
    // Connected before parte, so that an end that comes at once is not missed. m_terminada is set
    // before the signal: a slot that calls emCurso no longer finds this object.
    connect(&e->m_tarefa->fim(), &FimTarefas::terminadas, e, [e] {
        e->m_terminada = true;
        emit e->terminadas(e->m_feitas);
        e->deleteLater();
    });
    e->m_tarefa->parte(nullptr);
    return e;
}

QList<EstatisticasAdiadas *> EstatisticasAdiadas::emCurso()
{
    QList<EstatisticasAdiadas *> r;
    if (const QCoreApplication *app = QCoreApplication::instance())
        // One that has ended may wait for its deletion still.
        for (EstatisticasAdiadas *e : app->findChildren<EstatisticasAdiadas *>(Qt::FindDirectChildrenOnly))
            if (!e->m_terminada)
                r << e;
    return r;
}

EstatisticasAdiadas::EstatisticasAdiadas(const EstadoLogin &login, const QString &base, const QStringList &tabelas)
    : m_login(login), m_base(base), m_tabelas(tabelas), m_paragem(std::make_shared<ParagemLigacoes>()),
      m_tarefa(std::make_unique<TarefasParalelas<bool, void>>([paragem = m_paragem] { paragem->para(); }))
{
}

EstatisticasAdiadas::~EstatisticasAdiadas() = default;

void EstatisticasAdiadas::para() { m_paragem->para(); }

void EstatisticasAdiadas::trabalha()
{
    Ligacao l;
    QString password = m_login.PasswordActual;
    QString tipo = m_login.TipoAutenticacao;
    if (!Mervo::Abre_Connexao(l, m_login.ServidorActual, m_base, m_login.UtilizadorActual, password, QString(), tipo, 0,
                              60, true))
        return;
    m_paragem->regista(l.bd());
    // Runs after t below is destroyed, as t lives inside the try block; the connection leaves
    // m_paragem before it is closed.
    const auto fecha = qScopeGuard([&] {
        m_paragem->retira(l.bd());
        Mervo::Fecha_Conneccao(l);
    });
    try {
        TransaccoesDono t({l.bd()}, m_login);
        for (const QString &tabela : m_tabelas)
            Consulta::executa(l.bd(), FragmentoSql(QStringLiteral("ANALYZE %1").arg(tabela)));
        t.confirmar();
        // Reached only once confirmar has returned: a failure at any table leaves it false.
        m_feitas = true;
    } catch (const std::exception &) {
        // Left to autovacuum.
    }
}

} // namespace EmpresaCompleta
