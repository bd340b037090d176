#pragma once
// What the program does when the shared connection is found gone (the server restarted, the
// session ended, the network cut): once the operation that met it has unwound, it opens the
// shared connection again with the login's own values, takes the login's presence again before
// anything else can write, and tells the user that the last operation was not done. While it
// waits for the server a progress window shows; a server that does not come back, one with no
// free connection and a login the server now refuses (disabled, another password) are each told
// once in their own words, with the choice to try again or leave the program. A login another
// workstation took meanwhile ends the program, as the login window would have refused it; the
// program's own old session still holding it is ended. Only the shared connection is mended:
// a screen's private connection failing is that screen's error.

#include "app/arranque.h"
#include "util/ligacao_perdida.h"

#include <QObject>

#include <functional>

struct GanchosRecuperacao {
    // Shows (true) or closes (false) the progress window while the server is awaited.
    std::function<void(bool)> espera;
    Terminar terminar;
    // How long one attempt waits for the server before asking the user.
    int segundosEspera = 30;
    // While the progress window shows: the server's machine found not to answer on the network
    // (true), or answering again (false). Told as soon as found, the wait going on.
    std::function<void(bool)> semRede = {};
};

class RecuperaLigacao final : public VigiaLigacaoPerdida {
public:
    inline static const QString Titulo = QStringLiteral("ATENÇÃO!");
    // The progress window's step while the server is awaited, and while its machine does not
    // answer on the network.
    inline static const QString TextoEspera = QStringLiteral("A restabelecer a ligação ao servidor...");
    inline static const QString TextoEsperaSemRede =
        QStringLiteral("O servidor deixou de responder pela rede. A restabelecer a ligação...");
    inline static const QString TextoReposta =
        QStringLiteral("A ligação ao servidor perdeu-se e foi restabelecida, mas a última operação não foi "
                       "feita e tem de ser repetida.");
    // The connection went at a COMMIT: the server may have kept the work.
    inline static const QString TextoRepostaNaGravacao =
        QStringLiteral("A ligação ao servidor perdeu-se durante a gravação e foi restabelecida: verifique se a "
                       "última operação ficou feita antes de a repetir.");
    // The server's machine did not answer at all (the network cut, the machine gone).
    inline static const QString TextoRepostaCortada =
        QStringLiteral("A ligação ao servidor foi cortada (o servidor deixou de responder pela rede) e foi "
                       "restabelecida, mas a última operação não foi feita e tem de ser repetida.");
    inline static const QString TextoCortada =
        QStringLiteral("A ligação ao servidor foi cortada: o servidor deixou de responder pela rede e não foi "
                       "possível restabelecer a ligação.");
    inline static const QString TextoSemServidor =
        QStringLiteral("Não foi possível restabelecer a ligação ao servidor.");
    inline static const QString PerguntaSemServidor =
        QStringLiteral("Quer tentar novamente? Se sair do programa, o que não foi gravado perde-se.");
    // After a refused login, whose words come from the refusal itself.
    inline static const QString PerguntaLoginRecusado =
        QStringLiteral("O programa não pode continuar com este login. Quer tentar novamente depois de o "
                       "problema estar resolvido? Se sair do programa, o que não foi gravado perde-se.");

    // Installed for the life of this object.
    explicit RecuperaLigacao(GanchosRecuperacao ganchos);
    ~RecuperaLigacao() override;
    RecuperaLigacao(const RecuperaLigacao &) = delete;
    RecuperaLigacao &operator=(const RecuperaLigacao &) = delete;

    void perdida(const QSqlDriver *driver, Momento momento) override;
    bool pendente() const override { return m_pendente; }
    void semRede() override;

    // Mends a loss noted by perdida() now (the event loop does it on its own). True when the
    // program goes on with the shared connection open and the presence held.
    bool recupera();

private:
    enum class Tentativa { Reposta, SemServidor, Recusada, NoutroPosto };
    Tentativa tenta(QSqlError &falha);

    GanchosRecuperacao m_ganchos;
    VigiaLigacaoPerdida *m_anterior = nullptr;
    QObject m_contexto;
    bool m_pendente = false;
    bool m_aRecuperar = false;
    bool m_naConfirmacao = false;
    bool m_cortada = false; // the machine found unreachable during this loss
    bool m_semRede = false; // ... at the last question
    bool m_semRedeSabido = false; // ... already found when the loss was handed over
};
