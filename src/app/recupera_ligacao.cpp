#include "app/recupera_ligacao.h"

#include "app/procedimento_login.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "services/servidor_texto.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/sessao.h"
#include "util/transaccao_aberta.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <libpq-fe.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace {

// Whether the server of the login answers (accepting connections), asked by libpq without
// logging in, so that a worker thread can wait on it while the window goes on painting.
bool servidorResponde(const EstadoLogin &login)
{
    const EnderecoServidor endereco = EnderecoDoServidor(login.ServidorActual);
    std::vector<std::string> chaves{"connect_timeout", "dbname"}, valores{"5", "postgres"};
    if (!endereco.hostLibpq().isEmpty()) {
        chaves.emplace_back("host");
        valores.push_back(endereco.hostLibpq().toStdString());
    }
    if (endereco.porta > 0) {
        chaves.emplace_back("port");
        valores.push_back(std::to_string(endereco.porta));
    }
    std::vector<const char *> k, v;
    for (std::size_t i = 0; i < chaves.size(); ++i) {
        k.push_back(chaves[i].c_str());
        v.push_back(valores[i].c_str());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    return PQpingParams(k.data(), v.data(), 0) == PQPING_OK;
}

} // namespace

RecuperaLigacao::RecuperaLigacao(GanchosRecuperacao ganchos)
    : m_ganchos(std::move(ganchos)), m_anterior(VigiaLigacaoPerdida::instalar(this))
{
}

RecuperaLigacao::~RecuperaLigacao()
{
    if (&VigiaLigacaoPerdida::actual() == this)
        VigiaLigacaoPerdida::instalar(m_anterior);
}

void RecuperaLigacao::perdida(const QSqlDriver *, Momento momento)
{
    // A worker's own connection is its own business; its failure shows as its own.
    if (QThread::currentThread() != m_contexto.thread())
        return;
    m_naConfirmacao = m_naConfirmacao || momento == Momento::Confirmacao;
    if (m_pendente)
        return;
    m_pendente = true;
    // After the failing operation has unwound: its later steps must fail on the broken
    // connection, never run on a new one outside the transaction they belonged to.
    if (!m_aRecuperar)
        QTimer::singleShot(0, &m_contexto, [this] { recupera(); });
}

bool RecuperaLigacao::esperaServidor()
{
    const EstadoLogin login = EstadoLogin::actual();
    QElapsedTimer relogio;
    relogio.start();
    while (true) {
        auto resposta = std::async(std::launch::async, [login] { return servidorResponde(login); });
        while (resposta.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (resposta.get())
            return true;
        if (relogio.hasExpired(qint64(m_ganchos.segundosEspera) * 1000))
            return false;
        const QDeadlineTimer pausa(1000);
        while (!pausa.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
            QThread::msleep(50);
        }
    }
}

bool RecuperaLigacao::recupera()
{
    if (!m_pendente || m_aRecuperar)
        return false;
    // Never under a save that is still unwinding (an event loop it runs): its later steps must
    // meet the broken connection, not a new one outside its transaction.
    if (TransaccaoAberta) {
        QTimer::singleShot(100, &m_contexto, [this] { recupera(); });
        return false;
    }
    m_aRecuperar = true;
    Prompter &prompter = Prompter::actual();
    // The error rows' connection went with the server too.
    PesquisaTabelas::partilhado().FechaLigacaoErros();
    Ligacao geral = Ligacao::geral();
    while (true) {
        if (m_ganchos.espera)
            m_ganchos.espera(true);
        const bool aberta = esperaServidor() && Mervo::Abre_Connexao_Local(geral, 15, 15, true);
        if (m_ganchos.espera)
            m_ganchos.espera(false);
        if (aberta)
            break;
        Ponteiro::normal();
        if (prompter.alertYesNo(Titulo, TextoSemServidor, PerguntaSemServidor, 2,
                                QStringLiteral("&Tentar Novamente"), QStringLiteral("&Sair do Programa"), 1, 1)
            != 1) {
            m_aRecuperar = m_pendente = m_naConfirmacao = false;
            if (m_ganchos.terminar)
                m_ganchos.terminar(EstadoSaida::Normal);
            return false;
        }
    }
    // Before anything else may write: the login's presence, unless another workstation has it.
    const QString login = EstadoLogin::actual().UtilizadorActual;
    if (!Mervo::Utilizador_Entrada(login)) {
        m_aRecuperar = m_pendente = m_naConfirmacao = false;
        Ponteiro::normal();
        prompter.messageBox(ProcedimentoLogin::TextoEmUsoCaixa, IconeCaixa::Informacao);
        if (m_ganchos.terminar)
            m_ganchos.terminar(EstadoSaida::LoginNoutroPosto);
        return false;
    }
    m_aRecuperar = m_pendente = false;
    Ponteiro::normal();
    prompter.alertInfo(Titulo, std::exchange(m_naConfirmacao, false) ? TextoRepostaNaGravacao : TextoReposta, 2,
                       QStringLiteral("&Ok"));
    return true;
}
