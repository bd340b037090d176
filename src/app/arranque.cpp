#include "app/arranque.h"

#include "app/ajuda.h"
#include "app/login_definicoes.h"
#include "app/tabela_help_ids.h"
#include "app/verifica_regionais.h"
#include "util/prompter.h"
#include "util/runtime_error.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

const QString Titulo = QStringLiteral("Entrada no Zelvani");
// The classic number of a failure that carries none of its own.
constexpr qint32 ErroAutomacao = 440;

bool algumaJanelaAberta()
{
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}

} // namespace

void TerminaJa(int estado)
{
    std::fflush(nullptr);
    std::_Exit(estado);
}

PassosArranque PassosArranque::programa(std::function<void()> abreLogin)
{
    PassosArranque p;
    p.pastaBloqueio = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    p.pastaPrograma = QCoreApplication::applicationDirPath();
    p.estadoServidorEmbutido = qEnvironmentVariable("ZELVANI_EMBEDDED_CLUSTER");
    p.verificaRegionais = [](const Terminar &terminar) {
        QSettings settings;
        return Verifica_DefRegionais(settings, QLocale::system(),
                                     [terminar] { terminar(EstadoSaida::RegionaisRecusados); });
    };
    p.abreLogin = std::move(abreLogin);
    p.terminar = TerminaJa;
    return p;
}

Arranque::Arranque(PassosArranque passos) : m_passos(std::move(passos)) {}

Arranque::~Arranque() = default;

bool Arranque::Main()
{
    // 1. One running copy per user. A lock left by a copy that died is taken over (its process
    // is gone); a lock's age alone never counts, however long the first copy runs.
    QDir().mkpath(m_passos.pastaBloqueio);
    auto bloqueio = std::make_unique<QLockFile>(QDir(m_passos.pastaBloqueio).filePath(QStringLiteral("Zelvani.lock")));
    bloqueio->setStaleLockTime(0);
    if (!bloqueio->tryLock(0)) {
        Prompter::actual().alertInfo(Titulo,
                                     QStringLiteral("Só pode iniciar a aplicação uma vez!\r"
                                                    "Verifique se o Zelvani não se encontra minimizada."),
                                     2, QStringLiteral("&Ok"));
        m_passos.terminar(EstadoSaida::CopiaRepetida);
        return false;
    }
    m_copiaUnica = std::move(bloqueio);

    try {
        // 2-3. Help identifiers and the manual.
        Carrega_HelpIDs();
        Ajuda::DefineFicheiro(Ajuda::CaminhoFicheiro(m_passos.pastaPrograma));
        // 4. Regional values: a refusal has been shown and ends the program.
        if (m_passos.verificaRegionais && !m_passos.verificaRegionais(m_passos.terminar))
            return false;
        // The private server is offered when no server has been chosen yet.
        if (!m_passos.estadoServidorEmbutido.isEmpty()) {
            QSettings settings;
            const QString &estado = m_passos.estadoServidorEmbutido;
            // Said once: the program starts once.
            if (DefinicoesLogin::OfereceServidorEmbutido(settings, estado) && settings.status() != QSettings::NoError) {
                const QString servidor = DefinicoesLogin::ServidorEmbutido(estado);
                Prompter::actual().alertInfo(Titulo, DefinicoesLogin::FalhaOfertaEmbutido(settings, servidor), 2,
                                             QStringLiteral("&Ok"));
            }
        }
        // 6. The login window.
        if (m_passos.abreLogin)
            m_passos.abreLogin();
    } catch (const RuntimeError &e) {
        Prompter::actual().alertInfo(Titulo,
                                     QStringLiteral("Não foi possível abrir a entidade selecionada.\r%1 - %2")
                                         .arg(e.number())
                                         .arg(e.info().description),
                                     3, QStringLiteral("&Ok"));
    } catch (const std::exception &e) {
        Prompter::actual().alertInfo(Titulo,
                                     QStringLiteral("Não foi possível abrir a entidade selecionada.\r%1 - %2")
                                         .arg(ErroAutomacao)
                                         .arg(QString::fromLocal8Bit(e.what())),
                                     3, QStringLiteral("&Ok"));
    }
    return algumaJanelaAberta();
}
