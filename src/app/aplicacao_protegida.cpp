#include "app/aplicacao_protegida.h"

#include "services/espera_excedida.h"
#include "services/pesquisa_tabelas.h"
#include "util/memoria_esgotada.h"
#include "util/prompter.h"
#include "util/relatorio_erro.h"

#include <QThread>
#include <QWidget>

#include <new>

namespace {

// The report's title: the title of the window the failure came from (a menu's pop-up has
// none: its window's), else the program's name.
QString titulo(const QObject *receptor)
{
    for (const QWidget *w = qobject_cast<const QWidget *>(receptor); w; w = w->window()->parentWidget())
        if (const QString t = w->window()->windowTitle(); !t.isEmpty())
            return t;
    return QStringLiteral("Zelvani");
}

// The report's option: the object whose handler failed.
QString opcao(const QObject *receptor)
{
    if (!receptor)
        return {};
    const QString nome = receptor->objectName();
    return nome.isEmpty() ? QString::fromLatin1(receptor->metaObject()->className()) : nome;
}

} // namespace

AplicacaoProtegida::AplicacaoProtegida(int &argc, char **argv) : QApplication(argc, argv) {}

bool AplicacaoProtegida::notify(QObject *receptor, QEvent *evento)
{
    try {
        return QApplication::notify(receptor, evento);
    } catch (...) {
        // Only the receiver's own thread may look at it.
        conta(std::current_exception(), titulo(receptor), opcao(receptor));
    }
    return false;
}

void AplicacaoProtegida::conta(const std::exception_ptr &falha, const QString &titulo, const QString &opcao)
{
    // A worker's event loop shows no window, nor asks about the shared connection: the window's
    // thread tells it.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, falha, titulo, opcao] { conta(falha, titulo, opcao); },
                                  Qt::QueuedConnection);
        return;
    }
    try {
        std::rethrow_exception(falha);
    } catch (const EsperaExcedida &e) {
        e.avisa();
    } catch (const RuntimeError &e) {
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, titulo, opcao);
    } catch (const std::bad_alloc &) {
        // What the handler held is gone with its frames.
        Prompter::actual().messageBox(MemoriaEsgotada::operacao(), IconeCaixa::Critico);
    } catch (const std::exception &e) {
        const ErrorInfo erro = ErroDeExcepcao(e);
        Prompter::actual().alertError(titulo, opcao, 0, erro.number, erro.description, &erro);
    } catch (...) {
        const ErrorInfo erro{0, QStringLiteral("Zelvani"), QStringLiteral("Falha não identificada.")};
        Prompter::actual().alertError(titulo, opcao, 0, erro.number, erro.description, &erro);
    }
}
