#include "app/recupera_ligacao.h"

#include "app/procedimento_login.h"
#include "services/falha_ligacao.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "services/presenca_recuperacao.h"
#include "services/servidor_texto.h"
#include "services/vigia_ligacao.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/sessao.h"
#include "util/transaccao_aberta.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlDatabase>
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

enum class Resposta { Responde, NaoResponde, SemRede };

// Whether the server's machine can be reached at all is asked first, by a TCP connection's own
// outcome (never by libpq's words, which the locale translates) and bounded short: a network cut
// is told within moments of being found, not after libpq's connect_timeout. A machine that
// refuses (its server restarting) answers. A socket folder has no network in between.
Resposta perguntaAoServidor(const EstadoLogin &login)
{
    const EnderecoServidor endereco = EnderecoDoServidor(login.ServidorActual);
    if (!endereco.host.isEmpty() && !VigiaLigacao::maquinaResponde(endereco.host, endereco.porta))
        return Resposta::SemRede;
    return servidorResponde(login) ? Resposta::Responde : Resposta::NaoResponde;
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

void RecuperaLigacao::perdida(const QSqlDriver *driver, Momento momento)
{
    // A worker's own connection is its own business; its failure shows as its own.
    if (QThread::currentThread() != m_contexto.thread())
        return;
    // So is a screen's private connection: the shared one and the presence are well.
    if (!driver || driver != QSqlDatabase::database(LigacaoGeral, false).driver())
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

void RecuperaLigacao::semRede()
{
    if (m_pendente && !m_aRecuperar)
        m_semRedeSabido = true;
}

namespace {

// One question to the server, on a worker so that the window goes on painting.
Resposta servidorRespondeAgora(const EstadoLogin &login)
{
    auto resposta = std::async(std::launch::async, [login] { return perguntaAoServidor(login); });
    while (resposta.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return resposta.get();
}

void pausa(int milissegundos)
{
    const QDeadlineTimer fim(milissegundos);
    while (!fim.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        QThread::msleep(50);
    }
}

} // namespace

RecuperaLigacao::Tentativa RecuperaLigacao::tenta(QSqlError &falha)
{
    const EstadoLogin login = EstadoLogin::actual();
    const QString posto = PresencaRecuperacao::postoActual();
    Ligacao geral = Ligacao::geral();
    QElapsedTimer relogio;
    relogio.start();
    // As the progress window says when it opens, unless the loss came known as a cut network: then
    // told before the first question, which takes a while to find nothing.
    m_semRede = std::exchange(m_semRedeSabido, false);
    if (m_semRede && m_ganchos.semRede)
        m_ganchos.semRede(true);
    while (true) {
        falha = QSqlError();
        // The server answering says nothing of this login: the opening itself tells why not.
        const Resposta resposta = servidorRespondeAgora(login);
        if ((resposta == Resposta::SemRede) != m_semRede && m_ganchos.semRede)
            m_ganchos.semRede(!m_semRede);
        m_semRede = resposta == Resposta::SemRede;
        m_cortada = m_cortada || m_semRede;
        if (resposta == Resposta::Responde) {
            if (Mervo::Abre_Connexao_Local(geral, 15, 15, true, false, true, &falha)) {
                switch (PresencaRecuperacao::retoma(login.UtilizadorActual, posto)) {
                case PresencaRecuperacao::Resultado::Tomada: return Tentativa::Reposta;
                case PresencaRecuperacao::Resultado::NoutroPosto: return Tentativa::NoutroPosto;
                case PresencaRecuperacao::Resultado::SemResposta: break; // the server again
                }
                geral.bd().close();
            } else if (const CausaFalhaLigacao causa = CausaDaFalhaLigacao(falha);
                       causa != CausaFalhaLigacao::SemServidor && causa != CausaFalhaLigacao::BaseEmTroca) {
                return Tentativa::Recusada;
            }
        }
        if (relogio.hasExpired(qint64(m_ganchos.segundosEspera) * 1000))
            return Tentativa::SemServidor;
        pausa(1000);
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
    const auto termina = [this](int estado) {
        m_aRecuperar = m_pendente = m_naConfirmacao = m_cortada = m_semRedeSabido = false;
        if (m_ganchos.terminar)
            m_ganchos.terminar(estado);
        return false;
    };
    while (true) {
        if (m_ganchos.espera)
            m_ganchos.espera(true);
        QSqlError falha;
        const Tentativa tentativa = tenta(falha);
        if (m_ganchos.espera)
            m_ganchos.espera(false);
        if (tentativa == Tentativa::Reposta)
            break;
        Ponteiro::normal();
        // Another workstation has the login: as the login window would have refused it.
        if (tentativa == Tentativa::NoutroPosto) {
            prompter.messageBox(ProcedimentoLogin::TextoEmUsoCaixa, IconeCaixa::Informacao);
            return termina(EstadoSaida::LoginNoutroPosto);
        }
        QString texto = m_semRede ? TextoCortada : TextoSemServidor, pergunta = PerguntaSemServidor;
        int saida = EstadoSaida::Normal;
        if (tentativa == Tentativa::Recusada) {
            switch (CausaDaFalhaLigacao(falha)) {
            case CausaFalhaLigacao::PasswordRecusada:
            case CausaFalhaLigacao::LoginRecusado:
            case CausaFalhaLigacao::Seguranca:
            case CausaFalhaLigacao::DoLogin:
                texto = MensagemFalhaLigacao(falha);
                pergunta = PerguntaLoginRecusado;
                saida = EstadoSaida::LoginRecusado;
                break;
            default: texto = DescricaoFalhaLigacao(falha); break;
            }
        }
        if (prompter.alertYesNo(Titulo, texto, pergunta, 2, QStringLiteral("&Tentar Novamente"),
                                QStringLiteral("&Sair do Programa"), 1, 1)
            != 1)
            return termina(saida);
    }
    Ponteiro::normal();
    // Still pending while the user reads it: what runs under the box reports no second loss.
    prompter.alertInfo(Titulo,
                       m_naConfirmacao ? TextoRepostaNaGravacao : m_cortada ? TextoRepostaCortada : TextoReposta, 2,
                       QStringLiteral("&Ok"));
    m_aRecuperar = m_pendente = m_naConfirmacao = m_cortada = m_semRedeSabido = false;
    return true;
}
