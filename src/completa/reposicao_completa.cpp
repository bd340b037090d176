#include "completa/reposicao_completa.h"

#include "app/adatabase.h"
#include "app/reposicao_interrompida.h"
#include "completa/empresa_completa_dados.h"
#include "completa/restauro.h"
#include "services/espera_excedida.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "services/presenca_servidor.h"
#include "util/ligacao_perdida.h"
#include "util/relogio.h"
#include "util/sessao.h"
#include "util/transaccao.h"
#include "util/transaccao_aberta.h"

#include <QSqlQuery>

namespace EmpresaCompleta {

namespace {

using Momento = VigiaLigacaoPerdida::Momento;

// The connection's server gone (restarted, the session ended), asked with a statement.
bool perdida(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    return !executaIsolado(q, db, FragmentoSql(QStringLiteral("SELECT 1"))) && ligacaoPerdida(db.driver(), q.lastError());
}

// TransaccaoAberta for the swap: no notices check starts on the shared connection meanwhile.
class SemVerificacoes {
public:
    SemVerificacoes() : m_antes(TransaccaoAberta) { TransaccaoAberta = true; }
    ~SemVerificacoes() { TransaccaoAberta = m_antes; }
    SemVerificacoes(const SemVerificacoes &) = delete;
    SemVerificacoes &operator=(const SemVerificacoes &) = delete;

private:
    bool m_antes;
};

// The company still open in other sessions after the swap's wait: who keeps it, named as the
// bounded waits name holders (login and workstation, through the company's presence on the
// shared connection open again), else by their logins alone.
QString emUso(const QList<EmpresaCompletaDados::Sessao> &sessoes)
{
    QList<int> pids;
    for (const EmpresaCompletaDados::Sessao &s : sessoes)
        pids << s.pid;
    QList<PresencaServidor::Titular> titulares;
    if (const QSqlDatabase geral = QSqlDatabase::database(LigacaoGeral, false); geral.isOpen())
        titulares = PresencaServidor::identifica(geral, pids);
    if (titulares.isEmpty())
        for (const EmpresaCompletaDados::Sessao &s : sessoes)
            if (const PresencaServidor::Titular t{s.login, QString()}; !titulares.contains(t))
                titulares << t;
    return QStringLiteral("A base de dados está em uso por outros Utilizadores!\r")
           + EsperaExcedida::texto(QStringLiteral("A empresa está aberta"), titulares);
}

} // namespace

void entregaAoVigia(VigiaLigacaoPerdida::Momento momento, bool semRede)
{
    VigiaLigacaoPerdida &vigia = VigiaLigacaoPerdida::actual();
    vigia.perdida(QSqlDatabase::database(LigacaoGeral, false).driver(), momento);
    if (semRede)
        vigia.semRede();
}

ReposicaoCompleta::ReposicaoCompleta(const QSqlDatabase &servidor, const EstadoLogin &login, const QString &pasta,
                                     const ArquivoCopia &copia, const QString &loginEntrada, QObject *parent)
    : QObject(parent), m_servidor(servidor), m_login(login), m_pasta(pasta), m_copia(copia),
      m_loginEntrada(loginEntrada), m_viva(nomeBd(login)), m_nova(ReposicaoInterrompida::nomeReposicao(m_viva))
{
}

ReposicaoCompleta::~ReposicaoCompleta() = default;

void ReposicaoCompleta::comeca()
{
    // Told through the event loop, as the loading's end is.
    const auto acabaDepois = [this](std::exception_ptr e) {
        QMetaObject::invokeMethod(this, [this, e] { acaba(e); }, Qt::QueuedConnection);
    };
    try {
        // Held by this session until the end: an administrator's login elsewhere leaves what this
        // restore makes alone, and a second restore of the company does not drop it.
        if (!ReposicaoInterrompida::toma(m_servidor, m_viva)) {
            m_fim.fim = Reposicao::Fim::EmCurso;
            m_fim.texto = ReposicaoInterrompida::emCurso(m_servidor, m_viva);
            return acabaDepois({});
        }
        emit passo(Passo::Cria);
        EmpresaCompletaDados::criaComo(m_servidor, m_nova, EmpresaCompletaDados::descreve(m_servidor, m_viva));
        emit passo(Passo::Carga);
        m_restauro = std::make_unique<Restauro>(m_login, m_pasta, m_copia, m_nova);
        connect(m_restauro.get(), &Restauro::concluida, this, &ReposicaoCompleta::carregada);
        m_restauro->comeca();
    } catch (...) {
        acabaDepois(std::current_exception());
    }
}

void ReposicaoCompleta::carregada()
{
    try {
        std::exception_ptr excepcao;
        try {
            m_fim.falha = m_restauro->resultado();
        } catch (...) {
            excepcao = std::current_exception();
            m_fim.falha = Resultado{false, QString()};
        }
        if (m_fim.falha.ok)
            return depoisDaCarga();
        // Into a cut network, or a server that went, the half-made database is left to the
        // administrator's next login.
        if (m_fim.falha.semRede || cortaSeSemRede(m_servidor, m_login)) {
            entregaAoVigia(Momento::Comando, true);
        } else if (perdida(m_servidor)) {
            entregaAoVigia(Momento::Comando, false);
            m_fim.fim = Reposicao::Fim::Entregue;
        } else {
            EmpresaCompletaDados::apaga(m_servidor, m_nova);
        }
        acaba(excepcao);
    } catch (...) {
        acaba(std::current_exception());
    }
}

void ReposicaoCompleta::depoisDaCarga()
{
    emit passo(Passo::Troca);
    const QString anterior = m_viva + QStringLiteral("_anterior_")
                             + Relogio::actual().agora().toString(QStringLiteral("yyyyMMddHHmmss"));
    const SemVerificacoes semVerificacoes;
    QSqlDatabase geral = QSqlDatabase::database(LigacaoGeral, false);
    const bool geralAberta = geral.isOpen();
    // Every connection of the program's own to the company goes, or the swap would wait for it:
    // the shared one and the error rows' (made again at the next row).
    geral.close();
    PesquisaTabelas::partilhado().FechaLigacaoErros();
    // The shared connection opened again; when it cannot be (never tried into a cut network,
    // where the opening would wait its whole connect timeout), the reconnection takes it over
    // and says what became of the restore as `momento` says.
    const auto reabre = [&](Momento momento) {
        if (!geralAberta)
            return false;
        const bool semRede = cortaSeSemRede(m_servidor, m_login);
        Ligacao g = Ligacao::geral();
        if (!semRede && Mervo::Abre_Connexao_Local(g, 600, 60, true, false, false)) {
            Mervo::Utilizador_Entrada(m_loginEntrada);
            return true;
        }
        entregaAoVigia(momento, semRede);
        return false;
    };
    EmpresaCompletaDados::Troca t = EmpresaCompletaDados::Troca::EmUso;
    try {
        t = EmpresaCompletaDados::troca(m_servidor, m_viva, m_nova, anterior, 5000);
    } catch (...) {
        // The server refused a statement of the swap: nothing changed.
        if (cortaSeSemRede(m_servidor, m_login)) {
            if (geralAberta)
                entregaAoVigia(Momento::Comando, true);
        } else {
            EmpresaCompletaDados::apaga(m_servidor, m_nova);
            reabre(Momento::Comando);
        }
        throw;
    }
    switch (t) {
    case EmpresaCompletaDados::Troca::Perdida:
    case EmpresaCompletaDados::Troca::Incerta:
        // The server went during the swap: nothing is sent on its dead connection. What it left
        // (the half-made database, or the copy kept) is the administrator's next login's to mend;
        // a swap lost at its commit may have been made.
        if (geralAberta)
            entregaAoVigia(t == EmpresaCompletaDados::Troca::Incerta ? Momento::Confirmacao : Momento::Comando,
                           cortaSeSemRede(m_servidor, m_login));
        m_fim.fim = Reposicao::Fim::Entregue;
        return acaba();
    case EmpresaCompletaDados::Troca::EmUso: {
        const QList<EmpresaCompletaDados::Sessao> outras = EmpresaCompletaDados::sessoes(m_servidor, m_viva);
        EmpresaCompletaDados::apaga(m_servidor, m_nova);
        reabre(Momento::Comando);
        m_fim.fim = Reposicao::Fim::EmUso;
        m_fim.texto = emUso(outras);
        return acaba();
    }
    case EmpresaCompletaDados::Troca::Feita:
        break;
    }

    // Made: from here a server that goes is told as an operation that may have been made, never
    // as one to repeat.
    m_fim.fim = Reposicao::Fim::Feita;
    try {
        EmpresaCompletaDados::apagaAnteriores(m_servidor, m_viva, anterior);
    } catch (const RuntimeError &) {
        // The older copies go at the next restore.
        if (!perdida(m_servidor))
            throw;
    }
    emit passo(Passo::Estrutura);
    if (!reabre(Momento::Confirmacao)) {
        m_fim.entregueDepois = geralAberta;
        return acaba();
    }
    Ligacao g = Ligacao::geral();
    // The login functions and anything else the schema pass keeps, made again here.
    ADataBase::ActualizaEstrutura(g, true);
    emit passo(Passo::Estatisticas);
    // Statistics for the restored tables now, not at autovacuum's next pass; a failure here
    // leaves them to it and the restore stands.
    analisa(g.bd());
    if (VigiaLigacaoPerdida::actual().pendente()) {
        entregaAoVigia(Momento::Confirmacao, false);
        m_fim.entregueDepois = true;
    }
    acaba();
}

void ReposicaoCompleta::acaba(std::exception_ptr excepcao)
{
    if (m_acabada)
        return;
    m_acabada = true;
    m_excepcao = std::move(excepcao);
    // The caller may close it from concluida() on.
    m_servidor = QSqlDatabase();
    emit concluida();
}

Reposicao ReposicaoCompleta::resultado() const
{
    if (m_excepcao)
        std::rethrow_exception(m_excepcao);
    return m_fim;
}

} // namespace EmpresaCompleta
