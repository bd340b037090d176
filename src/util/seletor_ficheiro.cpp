/*
 * Asks for files to open or write through Qt's dialogs or an installed replacement. For a save,
 * the start path is built from the request, the dialog runs, and an existing file may need the
 * user's consent before its path is returned.
 */
#include "util/seletor_ficheiro.h"

#include "util/prompter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Where the save dialog opens: the proposed name in the folder.
QString caminhoInicial(const PedidoGravacao &pedido)
{
    if (pedido.pasta.isEmpty())
        return pedido.nome;
    if (pedido.nome.isEmpty())
        return pedido.pasta;
    // Folder "C:/Docs" and name "a.pdf" open on "C:/Docs/a.pdf"; filePath returns a name that is
    // already absolute unchanged.
    return QDir(pedido.pasta).filePath(pedido.nome);
}

// Replacing a file cannot be undone: the default (and Esc) answer "&Não".
bool confirmaSubstituir(const QString &titulo, const QString &caminho)
{
    const QString mensagem = QStringLiteral("O ficheiro \"%1\" já existe.").arg(QFileInfo(caminho).fileName());
    // Only answer 1, the first button, counts as consent.
    return Prompter::actual().alertYesNo(titulo, mensagem, QStringLiteral("Pretende substituí-lo?"), 2,
                                         QStringLiteral("&Sim"), QStringLiteral("&Não"), 2)
        == 1;
}

class SeletorFicheiroDialogo final : public SeletorFicheiro {
public:
    QString escolherFicheiro(QWidget *dono, const QString &titulo, const QString &inicial,
                             const QString &filtro) override
    {
        return QFileDialog::getOpenFileName(dono, titulo, inicial, filtro);
    }

    QString escolherGravacao(QWidget *dono, const PedidoGravacao &pedido) override
    {
        QString inicial = caminhoInicial(pedido);
        for (;;) {
            // The question is the program's own, in the message dialog, not the file dialog's.
            const QString escolhido = QFileDialog::getSaveFileName(dono, pedido.titulo, inicial, pedido.filtro,
                                                                   nullptr, QFileDialog::DontConfirmOverwrite);
            // The tests run in this order so that a cancel returns "" at once and the question
            // appears only for an existing file when the request wants it.
            if (escolhido.isEmpty() || !pedido.perguntaSubstituir || !QFileInfo::exists(escolhido)
                || confirmaSubstituir(pedido.titulo, escolhido))
                return escolhido;
            // After a refusal the dialog reopens on the path just chosen, not on the first
            // proposal, so the user can alter the name. The loop ends with an accepted path or a
            // cancel.
            inicial = escolhido;
        }
    }
};

SeletorFicheiroDialogo g_dialogo;
SeletorFicheiro *g_actual = &g_dialogo;

} // namespace

SeletorFicheiro &SeletorFicheiro::actual() { return *g_actual; }

SeletorFicheiro *SeletorFicheiro::instalar(SeletorFicheiro *s)
{
    SeletorFicheiro *antigo = g_actual;
    g_actual = s ? s : &g_dialogo;
    return antigo;
}

