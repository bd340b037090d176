/*
 * Runs the two spreadsheet exports of a report preview, turning the listing's item log into an
 * .xlsx file through an ExportaFolha converter. Both exports get the converter from one
 * replaceable factory, run it, read its error state, destroy it and then offer to open the result.
 * ExportExcel asks for the target file first and stops at an error, whereas ExportExcelClean takes
 * the path the converter returns and lets the file's existence decide. The factory is the state
 * shared between calls.
 */
#include "report/exporta_folha_previsao.h"

#include "report/exporta_folha.h"
#include "util/abridor.h"
#include "util/pastas_utilizador.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/seletor_ficheiro.h"
#include "util/sessao.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {

// Returned by reference, so instalarFabrica and novoConversor work on the same object; being
// local, it is built at the first call, whatever the order of static initialisation.
ExportaFolhaPrevisao::Fabrica &fabrica()
{
    static ExportaFolhaPrevisao::Fabrica f;
    return f;
}

std::unique_ptr<ExportaFolha> novoConversor()
{
    // An empty function tests false and gives the standard converter. Since make_unique does not
    // return null, the callers' null branch is reached through an installed factory that returns
    // nullptr.
    return fabrica() ? fabrica()() : std::make_unique<ExportaFolha>();
}

QString caption(const QWidget *janela)
{
    return janela ? janela->windowTitle() : QString();
}

// Enter keeps the default answer; Esc never opens the file.
bool querAbrir(const QString &titulo, const QString &mensagem, const QString &pergunta, int padrao)
{
    // Answer 1 is the first button, "Sim"; another result counts as a refusal.
    return Prompter::actual().alertYesNo(titulo, mensagem, pergunta, 1, QStringLiteral("&Sim"), QStringLiteral("&Não"),
                                         padrao, 2)
           == 1;
}

// The file is handed to the desktop; when no program takes it, the user is told so.
void abre(const QString &ficheiro, QWidget *janela, const QString &titulo)
{
    if (Abridor::actual().abrirFicheiro(ficheiro, janela))
        return;
    Prompter::actual().alertInfo(titulo,
                                 QStringLiteral("Não foi possível abrir o ficheiro \"%1\": não há nenhum programa "
                                                "que o abra neste computador.\rO ficheiro ficou gravado.")
                                     .arg(QDir::toNativeSeparators(ficheiro)),
                                 2, QStringLiteral("&Ok"));
}

} // namespace

ExportaFolhaPrevisao::Fabrica ExportaFolhaPrevisao::instalarFabrica(Fabrica f)
{
    // The moved-from function is left in an unspecified state, so it must be assigned again before
    // it is next called.
    Fabrica antiga = std::move(fabrica());
    fabrica() = std::move(f);
    return antiga;
}

void ExportaFolhaPrevisao::ExportExcel(QWidget *janela, const QString &ficheiroItens, const QString &)
{
    PedidoGravacao pedido;
    pedido.titulo = QStringLiteral("Indique a Localização do Ficheiro a Exportar:");
    pedido.filtro = QStringLiteral("Ficheiros Excel (*.xlsx)");
    pedido.pasta = PastasUtilizador::documentos();
    QString ficheiro = SeletorFicheiro::actual().escolherGravacao(janela, pedido);
    // An empty name means nothing was chosen, and the export ends without a message.
    if (ficheiro.isEmpty())
        return;
    // libxlsxwriter writes the .xlsx format only.
    if (QFileInfo(ficheiro).suffix().isEmpty())
        ficheiro += QStringLiteral(".xlsx");
    // Checked before the conversion, so an unusable folder is reported without the wait.
    // absolutePath also resolves a name given without a folder.
    if (const QString porque = PastasUtilizador::porQueNaoGrava(QFileInfo(ficheiro).absolutePath()); !porque.isEmpty()) {
        Prompter::actual().alertInfo(caption(janela), porque, 2, QStringLiteral("&Ok"));
        return;
    }
    // Redraws the preview now, because the conversion then holds this thread and later paint
    // events would wait for it.
    if (janela)
        janela->repaint();
    QApplication::processEvents();
    std::unique_ptr<ExportaFolha> conversor = novoConversor();
    if (!conversor) {
        Ponteiro::normal();
        Prompter::actual().alertError(
            caption(janela),
            QStringLiteral("ExportExcel - O suporte de exportação para EXCEL não se encontra devidamente instalado!"), 0,
            0, QString());
        return;
    }
    QApplication::processEvents();
    Ponteiro::definir(Qt::WaitCursor);
    QApplication::processEvents();
    conversor->Converte(ficheiroItens, ficheiro);
    Ponteiro::normal();
    // Converte's outcome is read from the converter itself, so these calls must come before the
    // reset below.
    if (conversor->LastErrorNum() != 0) {
        Prompter::actual().alertInfo(caption(janela),
                                     QStringLiteral("Ocorreu um erro ao efetuar a conversão da listagem.") + u'\r'
                                         + QString::number(conversor->LastErrorNum()) + QStringLiteral(" - ")
                                         + conversor->LastErrorMessage(),
                                     3, QStringLiteral("&Ok"));
        return;
    }
    // Destroyed before the file is offered, so the converter holds nothing of it when another
    // program opens it.
    conversor.reset();
    Prompter::actual().alertInfo(caption(janela), QStringLiteral("Exportação terminada!"), 0, QStringLiteral("&Ok"));
    const QString tituloAbrir = QStringLiteral("Exportação de Listagem para Excel");
    // The default here is 1, so Enter opens the file; ExportExcelClean passes 2, so Enter there
    // declines.
    if (querAbrir(tituloAbrir, QStringLiteral("Pretende abrir o ficheiro exportado?"), QString(), 1))
        abre(ficheiro, janela, tituloAbrir);
}

void ExportaFolhaPrevisao::ExportExcelClean(QWidget *janela, const QString &ficheiroItens, const QString &titulo)
{
    std::unique_ptr<ExportaFolha> conversor = novoConversor();
    if (!conversor) {
        Ponteiro::normal();
        Prompter::actual().messageBox(
            QStringLiteral("O suporte de exportação para EXCEL não se encontra devidamente instalado!"),
            IconeCaixa::Critico);
        return;
    }
    QApplication::processEvents();
    QApplication::processEvents();
    const EstadoLogin &l = EstadoLogin::actual();
    const QString caminho = conversor->ConverteClean(ficheiroItens, l.ServidorActual, l.BaseDadosActual,
                                                     l.TipoAutenticacao, l.UtilizadorActual, l.PasswordActual, titulo,
                                                     l.UtilizadorActual);
    Ponteiro::normal();
    // No return here: after the error is shown, the path check below still decides whether there
    // is a file to offer.
    if (conversor->LastErrorNum() != 0)
        Prompter::actual().messageBox(QStringLiteral("Ocorreu um erro ao tentar converter a listagem!") + u'\r'
                                          + QString::number(conversor->LastErrorNum()) + QStringLiteral(" - ")
                                          + conversor->LastErrorMessage(),
                                      IconeCaixa::Critico);
    conversor.reset();
    // A blank path or one with no file behind it ends the export without a further message.
    if (caminho.trimmed().isEmpty() || !QFileInfo::exists(caminho))
        return;
    if (querAbrir(QString(), QString(), QStringLiteral("Pretende abrir o ficheiro exportado?"), 2))
        abre(caminho, janela, caption(janela));
}
