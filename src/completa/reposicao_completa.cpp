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

Reposicao repoe(const QSqlDatabase &db, const EstadoLogin &l, const QString &pasta, const ArquivoCopia &copia,
                const QString &loginEntrada, const std::function<void(Passo)> &passo)
{
    const auto comeca = [&passo](Passo p) {
        if (passo)
            passo(p);
    };
    Reposicao fim;
    const QString viva = nomeBd(l);
    const QString nova = ReposicaoInterrompida::nomeReposicao(viva);
    // Held by this session until the end: an administrator's login elsewhere leaves what this
    // restore makes alone, and a second restore of the company does not drop it.
    if (!ReposicaoInterrompida::toma(db, viva)) {
        fim.fim = Reposicao::Fim::EmCurso;
        fim.texto = ReposicaoInterrompida::emCurso(db, viva);
        return fim;
    }
    comeca(Passo::Cria);
    EmpresaCompletaDados::criaComo(db, nova, EmpresaCompletaDados::descreve(db, viva));
    comeca(Passo::Carga);
    fim.falha = restaura(l, pasta, copia, nova);
    if (!fim.falha.ok) {
        // Into a cut network, or a server that went, the half-made database is left to the
        // administrator's next login.
        if (fim.falha.semRede || cortaSeSemRede(db, l)) {
            entregaAoVigia(Momento::Comando, true);
        } else if (perdida(db)) {
            entregaAoVigia(Momento::Comando, false);
            fim.fim = Reposicao::Fim::Entregue;
        } else {
            EmpresaCompletaDados::apaga(db, nova);
        }
        return fim;
    }

    comeca(Passo::Troca);
    const QString anterior = viva + QStringLiteral("_anterior_")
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
        const bool semRede = cortaSeSemRede(db, l);
        Ligacao g = Ligacao::geral();
        if (!semRede && Mervo::Abre_Connexao_Local(g, 600, 60, true, false, false)) {
            Mervo::Utilizador_Entrada(loginEntrada);
            return true;
        }
        entregaAoVigia(momento, semRede);
        return false;
    };
    EmpresaCompletaDados::Troca t = EmpresaCompletaDados::Troca::EmUso;
    try {
        t = EmpresaCompletaDados::troca(db, viva, nova, anterior, 5000);
    } catch (...) {
        // The server refused a statement of the swap: nothing changed.
        if (cortaSeSemRede(db, l)) {
            if (geralAberta)
                entregaAoVigia(Momento::Comando, true);
        } else {
            EmpresaCompletaDados::apaga(db, nova);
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
                           cortaSeSemRede(db, l));
        fim.fim = Reposicao::Fim::Entregue;
        return fim;
    case EmpresaCompletaDados::Troca::EmUso: {
        const QList<EmpresaCompletaDados::Sessao> outras = EmpresaCompletaDados::sessoes(db, viva);
        EmpresaCompletaDados::apaga(db, nova);
        reabre(Momento::Comando);
        fim.fim = Reposicao::Fim::EmUso;
        fim.texto = emUso(outras);
        return fim;
    }
    case EmpresaCompletaDados::Troca::Feita:
        break;
    }

    // Made: from here a server that goes is told as an operation that may have been made, never
    // as one to repeat.
    fim.fim = Reposicao::Fim::Feita;
    try {
        EmpresaCompletaDados::apagaAnteriores(db, viva, anterior);
    } catch (const RuntimeError &) {
        // The older copies go at the next restore.
        if (!perdida(db))
            throw;
    }
    comeca(Passo::Estrutura);
    if (!reabre(Momento::Confirmacao)) {
        fim.entregueDepois = geralAberta;
        return fim;
    }
    Ligacao g = Ligacao::geral();
    // The login functions and anything else the schema pass keeps, made again here.
    ADataBase::ActualizaEstrutura(g, true);
    comeca(Passo::Estatisticas);
    // Statistics for the restored tables now, not at autovacuum's next pass; a failure here
    // leaves them to it and the restore stands.
    analisa(g.bd());
    if (VigiaLigacaoPerdida::actual().pendente()) {
        entregaAoVigia(Momento::Confirmacao, false);
        fim.entregueDepois = true;
    }
    return fim;
}

} // namespace EmpresaCompleta
