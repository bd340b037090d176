#include "completa/carga_paralela.h"

#include "completa/empresa_completa_dados.h"
#include "completa/transaccoes_dono.h"
#include "services/falha_ligacao.h"
#include "services/mervo.h"
#include "transferencia/transferencia_dados.h"
#include "util/runtime_error.h"

#include <QSqlError>

namespace EmpresaCompleta {

namespace {

// Loaders of a whole restore's rows at once, each with its connections: a loader held by a large
// table leaves the tables after it to another, which makes their indexes and statistics meanwhile.
constexpr std::size_t Carregadores = 2;
// Each loader's connections: the rows of one table go through four COPYs at once
// (carga_script_linhas.cpp), and its indexes are made four at a time.
constexpr std::size_t LigacoesPorCarregador = 4;

// One loader, on a thread of its own: its connections to the new database, its own reading of the
// archive through its own pg_restore, the rows of the tables `reparto` gives it, then their indexes
// and statistics while the other loaders go on. Each step commits: nothing but this restore uses
// the database until it is renamed into place, and a failure drops it whole.
CargaParalela::Carregador carrega(const EstadoLogin &login, const QString &pasta, const QString &arquivo, const QString &membro,
                   const QString &destino, CargaParalela::Tarefas &tarefas, const std::shared_ptr<CopiaSoDados::Reparto> &reparto,
                   std::atomic<std::size_t> &aCarregar)
{
    CargaParalela::Carregador c;
    // Recorded before the others are stopped: their failures that follow are not the cause.
    const auto falhou = [&](Resultado r) {
        r.ok = false;
        tarefas.falha(std::move(r));
        return c;
    };
    const ZipArchive::Leitura leitura(arquivo);
    if (!leitura.aberta())
        return falhou({false, leitura.erro()});
    std::vector<Ligacao> ligacoes(LigacoesPorCarregador);
    const auto fecha = qScopeGuard([&] {
        for (Ligacao &l : ligacoes) {
            reparto->retira(l.bd());
            Mervo::Fecha_Conneccao(l);
        }
    });
    QList<QSqlDatabase> cargas;
    for (Ligacao &l : ligacoes) {
        QString password = login.PasswordActual;
        QString tipo = login.TipoAutenticacao;
        QSqlError falha;
        // No statement limit: one table's rows go in one COPY, however long it takes.
        if (!Mervo::Abre_Connexao(l, login.ServidorActual, destino, login.UtilizadorActual, password, QString(), tipo,
                                  0, 60, true, &falha))
            return falhou({false, DescricaoFalhaLigacao(falha)});
        cargas << l.bd();
        reparto->regista(l.bd());
        try {
            EmpresaCompletaDados::vigiaCliente(l.bd());
        } catch (const RuntimeError &e) {
            Resultado falha{false, e.info().description};
            falha.numero = e.info().number;
            return falhou(std::move(falha));
        }
    }
    const CopiaSoDados::CargaScript *preparada = tarefas.espera();
    if (!preparada)
        return c;
    try {
        CopiaSoDados::CargaScript carga(*preparada, cargas, reparto);
        {
            TransaccoesDono linhas(cargas, login, &c.semRede);
            Resultado r = correSobre(QStringLiteral("pg_restore"),
                                     {QStringLiteral("--data-only"), QStringLiteral("--schema=public"),
                                      QStringLiteral("-f"), QStringLiteral("-")},
                                     login, pasta, Entrada{&leitura, membro, true, [&reparto] { return reparto->parado(); }},
                                     [&carga](QByteArrayView d) { carga.bloco(d); });
            if (!r.ok)
                return falhou(std::move(r));
            carga.fimDosDados();
            linhas.confirmar();
        }
        // The last loader whose rows are in: its statistics (the largest table's, which took it
        // longest) would hold the swap with nothing beside them; they are gathered after it
        // instead, beside the structure pass.
        const bool ultimo = --aCarregar == 0;
        {
            // Meanwhile the planner's statistics of its tables that have no index.
            TransaccoesDono indices(cargas, login, &c.semRede);
            carga.fazIndices(ultimo ? QStringList() : carga.estatisticasSemIndices());
            indices.confirmar();
        }
        if (ultimo) {
            c.adiadas = carga.tabelasSemIndices() + carga.tabelasComIndices();
        } else {
            // The statistics of its tables that have indexes, once these are in, several tables
            // at once, while another loader goes on; analisa() after the swap leaves them.
            TransaccoesDono estatisticas(cargas, login, &c.semRede);
            TransferenciaDados::executaEmParalelo(cargas, carga.estatisticasComIndices());
            estatisticas.confirmar();
        }
        c.lido = carga.lido();
    } catch (const RuntimeError &e) {
        Resultado falha{false, e.info().description};
        falha.numero = e.info().number;
        return falhou(std::move(falha));
    }
    return c;
}

} // namespace

CargaParalela::CargaParalela(const EstadoLogin &login, const QString &pasta, const ArquivoCopia &copia,
                             const QString &destino)
    : m_carregadores(Carregadores), m_aCarregar(Carregadores)
{
    for (std::size_t k = 0; k < m_carregadores.size(); ++k) {
        QString propria;
        if (auto falha = fazSubpasta(pasta, QStringLiteral("carga%1").arg(k + 1), propria)) {
            m_tarefas.falha(std::move(*falha));
            break;
        }
        m_tarefas.lanca([this, k, propria, &login, caminho = copia.caminho(), membro = copia.dump(), destino] {
            m_carregadores[k] = carrega(login, propria, caminho, membro, destino, m_tarefas, m_reparto, m_aCarregar);
        });
    }
}

Resultado CargaParalela::conclui(CopiaSoDados::CargaScript &preparada, bool &semRede)
{
    for (const Carregador &c : m_carregadores)
        semRede = semRede || c.semRede;
    if (auto primeira = m_tarefas.primeira())
        return *primeira;
    for (const Carregador &c : m_carregadores)
        preparada.junta(c.lido);
    return {true, QString()};
}

QStringList CargaParalela::estatisticasAdiadas() const
{
    QStringList r;
    for (const Carregador &c : m_carregadores)
        r << c.adiadas;
    return r;
}

} // namespace EmpresaCompleta
