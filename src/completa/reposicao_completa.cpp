#include "completa/reposicao_completa.h"

#include "app/adatabase.h"
#include "app/reposicao_interrompida.h"
#include "completa/empresa_completa_dados.h"
#include "completa/estatisticas_adiadas.h"
#include "completa/restauro.h"
#include "completa/troca_fundo.h"
#include "services/espera_excedida.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "services/presenca_servidor.h"
#include "util/consulta.h"
#include "util/ligacao_perdida.h"
#include "util/relatorio_erro.h"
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
            if (const PresencaServidor::Titular t{s.login, QString(), std::nullopt}; !titulares.contains(t))
                titulares << t;
    return QStringLiteral("A base de dados está em uso por outros Utilizadores!\r")
           + EsperaExcedida::texto(QStringLiteral("A empresa está aberta"), titulares);
}

// An older safety copy left on the server, told with what to check.
QString copiaDeixada(const EmpresaCompletaDados::CopiaDeixada &c)
{
    // 55006: sessions the server could not end are still in it.
    const QString causa = c.erro.estadoSql == u"55006" ? QStringLiteral("ainda está aberta por outras sessões")
                                                       : causaDoServidor(c.erro.number);
    return QStringLiteral("A cópia da empresa guardada por uma reposição anterior (base de dados \"%1\") não foi "
                          "apagada%2; verifique-a no servidor de base de dados: a próxima reposição completa volta "
                          "a tentar apagá-la.")
        .arg(c.nome, causa.isEmpty() ? QString() : QStringLiteral(" porque ") + causa);
}

const QString EstatisticasPorFazer =
    QStringLiteral("As estatísticas das tabelas da empresa reposta não foram actualizadas; o servidor de base de dados "
                   "actualiza-as mais tarde por si: verifique se as pesquisas e as listagens demoram mais do que o "
                   "costume.");

// The forced structure pass on the restored company failed (error number `numero`).
QString estruturaPorFazer(qint32 numero)
{
    const QString causa = causaDoServidor(numero);
    return QStringLiteral("A estrutura da empresa reposta não foi actualizada%1; verifique-a com o administrador do "
                          "servidor de base de dados.")
        .arg(causa.isEmpty() ? QString() : QStringLiteral(" porque ") + causa);
}

} // namespace

void entregaAoVigia(VigiaLigacaoPerdida::Momento momento, bool semRede)
{
    VigiaLigacaoPerdida &vigia = VigiaLigacaoPerdida::actual();
    vigia.perdida(QSqlDatabase::database(LigacaoGeral, false).driver(), momento);
    if (semRede)
        vigia.semRede();
}

// TransaccaoAberta from the swap to the end: no notices check starts on the shared connection
// meanwhile.
class ReposicaoCompleta::SemVerificacoes {
public:
    SemVerificacoes() : m_antes(TransaccaoAberta) { TransaccaoAberta = true; }
    ~SemVerificacoes() { TransaccaoAberta = m_antes; }
    SemVerificacoes(const SemVerificacoes &) = delete;
    SemVerificacoes &operator=(const SemVerificacoes &) = delete;

private:
    bool m_antes;
};

ReposicaoCompleta::ReposicaoCompleta(const QSqlDatabase &servidor, const EstadoLogin &login, const QString &pasta,
                                     const ArquivoCopia &copia, const QString &loginEntrada, QObject *parent)
    : QObject(parent), m_servidor(servidor), m_login(login), m_pasta(pasta), m_copia(copia),
      m_loginEntrada(loginEntrada), m_viva(nomeBd(login)), m_nova(ReposicaoInterrompida::nomeReposicao(m_viva))
{
}

ReposicaoCompleta::~ReposicaoCompleta() = default;

void ReposicaoCompleta::comeca()
{
    try {
        // Held by this session until the end: an administrator's login elsewhere leaves what this
        // restore makes alone, and a second restore of the company does not drop it.
        if (!ReposicaoInterrompida::toma(m_servidor, m_viva)) {
            m_fim.fim = Reposicao::Fim::EmCurso;
            m_fim.texto = ReposicaoInterrompida::emCurso(m_servidor, m_viva);
            // Told through the event loop, as the loading's end is.
            QMetaObject::invokeMethod(this, [this] { acaba(); }, Qt::QueuedConnection);
            return;
        }
        m_tomada = true;
        emit passo(Passo::Cria);
        EmpresaCompletaDados::criaComo(m_servidor, m_nova, EmpresaCompletaDados::descreve(m_servidor, m_viva));
        emit passo(Passo::Carga);
        m_restauro = std::make_unique<Restauro>(m_login, m_pasta, m_copia, m_nova);
        connect(m_restauro.get(), &Restauro::linhas, this, [this] { emit passo(Passo::Linhas); });
        connect(m_restauro.get(), &Restauro::concluida, this, &ReposicaoCompleta::carregada);
        m_restauro->comeca();
    } catch (const std::exception &e) {
        // A full server disk where the new database is made among them.
        const Resultado r = falhaDe(ErroDeExcepcao(e));
        QMetaObject::invokeMethod(this, [this, r] { falhou(r); }, Qt::QueuedConnection);
    }
}

void ReposicaoCompleta::carregada()
{
    try {
        const Resultado r = m_restauro->resultado();
        if (!r.ok)
            return falhou(r);
        depoisDaCarga();
    } catch (const std::exception &e) {
        falhou(falhaDe(ErroDeExcepcao(e)));
    }
}

void ReposicaoCompleta::falhou(const Resultado &falha)
{
    m_fim.fim = Reposicao::Fim::Falhou;
    m_fim.falha = falha;
    const bool geral = m_geralFechada ? m_geralAberta : QSqlDatabase::database(LigacaoGeral, false).isOpen();
    try {
        // Into a cut network, or a server that went, the half-made database is left to the
        // administrator's next login.
        if (falha.semRede || cortaSeSemRede(m_servidor, m_login)) {
            if (geral)
                entregaAoVigia(Momento::Comando, true);
        } else if (perdida(m_servidor)) {
            if (geral)
                entregaAoVigia(Momento::Comando, false);
            m_fim.fim = Reposicao::Fim::Entregue;
        } else {
            if (m_tomada)
                EmpresaCompletaDados::apaga(m_servidor, m_nova);
            reabre(Momento::Comando);
        }
    } catch (const std::exception &) {
        // What is left (the half-made database) goes at the administrator's next login.
        reabre(Momento::Comando);
    }
    acaba();
}

void ReposicaoCompleta::depoisDaCarga()
{
    emit passo(Passo::Troca);
    m_anterior = m_viva + QStringLiteral("_anterior_")
                 + Relogio::actual().agora().toString(QStringLiteral("yyyyMMddHHmmss"));
    // The swap's own connection in the state of the restore's, read while nothing is closed yet.
    m_troca = std::make_unique<TrocaFundo>(m_servidor);
    m_semVerificacoes = std::make_unique<SemVerificacoes>();
    QSqlDatabase geral = QSqlDatabase::database(LigacaoGeral, false);
    m_geralAberta = geral.isOpen();
    m_geralFechada = true;
    // Every connection of the program's own to the company goes, or the swap would wait for it:
    // the shared one, the error rows' (made again at the next row), and an earlier restore's
    // statistics still at work.
    geral.close();
    for (EstatisticasAdiadas *e : EstatisticasAdiadas::emCurso())
        if (e->base() == m_viva)
            e->para();
    PesquisaTabelas::partilhado().FechaLigacaoErros();
    connect(&m_troca->fim(), &FimTarefas::terminadas, this, &ReposicaoCompleta::trocada);
    m_troca->comeca(m_viva, m_nova, m_anterior, 5000);
}

bool ReposicaoCompleta::reabre(Momento momento)
{
    // The shared connection opened again; when it cannot be (never tried into a cut network,
    // where the opening would wait its whole connect timeout), the reconnection takes it over
    // and says what became of the restore as `momento` says.
    if (!m_geralFechada || !m_geralAberta)
        return false;
    m_geralFechada = false;
    try {
        const bool semRede = cortaSeSemRede(m_servidor, m_login);
        Ligacao g = Ligacao::geral();
        if (!semRede && Mervo::Abre_Connexao_Local(g, 600, 60, true, false, false)) {
            Mervo::Utilizador_Entrada(m_loginEntrada);
            return true;
        }
        entregaAoVigia(momento, semRede);
    } catch (const std::exception &) {
        try {
            entregaAoVigia(momento, false);
        } catch (const std::exception &) {
            // Nothing left to tell it: the next statement on it fails as lost.
        }
    }
    return false;
}

void ReposicaoCompleta::trocada()
{
    const TrocaFundo::Fim t = m_troca->resultado();
    if (t.recusa) {
        // The server refused a statement of the swap: nothing changed.
        return falhou(falhaDe(*t.recusa));
    }
    switch (t.troca) {
    case EmpresaCompletaDados::Troca::Perdida:
    case EmpresaCompletaDados::Troca::Incerta:
        // The server went during the swap: nothing is sent on its dead connection. What it left
        // (the half-made database, or the copy kept) is the administrator's next login's to mend;
        // a swap lost at its commit may have been made.
        try {
            if (m_geralAberta)
                entregaAoVigia(t.troca == EmpresaCompletaDados::Troca::Incerta ? Momento::Confirmacao : Momento::Comando,
                               cortaSeSemRede(m_servidor, m_login));
        } catch (const std::exception &) {
            // Nothing left to tell it: the next statement on it fails as lost.
        }
        m_fim.fim = Reposicao::Fim::Entregue;
        return acaba();
    case EmpresaCompletaDados::Troca::EmUso: {
        try {
            const QList<EmpresaCompletaDados::Sessao> outras = EmpresaCompletaDados::sessoes(m_servidor, m_viva);
            EmpresaCompletaDados::apaga(m_servidor, m_nova);
            reabre(Momento::Comando);
            m_fim.fim = Reposicao::Fim::EmUso;
            m_fim.texto = emUso(outras);
        } catch (const std::exception &e) {
            return falhou(falhaDe(ErroDeExcepcao(e)));
        }
        return acaba();
    }
    case EmpresaCompletaDados::Troca::Feita:
        break;
    }
    depoisDaTroca(t.deixadas);
}

void ReposicaoCompleta::depoisDaTroca(const QList<EmpresaCompletaDados::CopiaDeixada> &deixadas)
{
    // Made: from here a server that goes is told as an operation that may have been made, never
    // as one to repeat, and nothing else fails the restore: what did not follow is told beside it.
    m_fim.fim = Reposicao::Fim::Feita;
    for (const EmpresaCompletaDados::CopiaDeixada &c : deixadas)
        m_fim.avisos << copiaDeixada(c);
    emit passo(Passo::Estrutura);
    analisaAoLado();
    if (!reabre(Momento::Confirmacao)) {
        m_fim.entregueDepois = m_geralAberta;
        return acabaSemEstatisticas();
    }
    Ligacao g = Ligacao::geral();
    QStringList avisos;
    // What follows the restored rows (the logins its users name among them), or the whole pass
    // for a copy of an earlier version.
    try {
        const ADataBase::ResultadoEstrutura e = ADataBase::ActualizaReposta(g);
        if (e.estado == ADataBase::EstadoEstrutura::Falhou)
            avisos << estruturaPorFazer(e.numero);
    } catch (const std::exception &e) {
        avisos << estruturaPorFazer(ErroDeExcepcao(e).number);
    }
    emit passo(Passo::Estatisticas);
    // Statistics for the restored tables now, not at autovacuum's next pass; a failure here
    // leaves them to it.
    bool estatisticas = false;
    try {
        estatisticas = analisa(g.bd(), m_adiadas);
    } catch (const std::exception &) {
    }
    if (!estatisticas)
        avisos << EstatisticasPorFazer;
    if (VigiaLigacaoPerdida::actual().pendente()) {
        // Lost meanwhile: the reconnection says what to check, and what failed was its loss.
        try {
            entregaAoVigia(Momento::Confirmacao, false);
        } catch (const std::exception &) {
        }
        m_fim.entregueDepois = true;
        return acabaSemEstatisticas();
    }
    m_fim.avisos << avisos;
    acaba();
}

void ReposicaoCompleta::analisaAoLado()
{
    m_adiadas = m_restauro ? m_restauro->estatisticasAdiadas() : QStringList();
    if (!m_adiadas.isEmpty())
        m_estatisticas = EstatisticasAdiadas::lanca(m_login, m_viva, m_adiadas);
}

void ReposicaoCompleta::acabaSemEstatisticas()
{
    if (m_estatisticas)
        m_estatisticas->para();
    acaba();
}

void ReposicaoCompleta::acaba()
{
    if (m_acabada)
        return;
    m_acabada = true;
    m_semVerificacoes.reset();
    // The caller may close it from concluida() on.
    m_servidor = QSqlDatabase();
    emit concluida();
}

Reposicao ReposicaoCompleta::resultado() const { return m_fim; }

} // namespace EmpresaCompleta
