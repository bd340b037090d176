// The run of frmSegurancas: confirmations, the folder, the table-level copy and restore, the
// log entry, and the unattended copy of the schedule.
#include "backup/cimport_export_xml.h"
#include "backup/frm_segurancas.h"
#include "backup/frm_segurancas_execucao.h"
#include "backup/info_empresa_xml.h"
#include "backup/log_segurancas_dados.h"
#include "lists/grid_model.h"
#include "lists/grid_view.h"
#include "services/zip_archive.h"
#include "transferencia/pasta_execucao.h"
#include "util/ediv.h"
#include "util/empresa.h"
#include "util/ficheiro_normal.h"
#include "util/ligacao_perdida.h"
#include "util/memoria_esgotada.h"
#include "util/pastas_utilizador.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/relatorio_erro.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <cerrno>

namespace {

const QString Ok = QStringLiteral("&Ok");
const QString Sim = QStringLiteral("&Sim");
const QString Nao = QStringLiteral("&Não");

// What a run that did not get done tells, its cause after it: "A cópia de segurança não foi
// feita porque <causa>."
QString naoFeita(bool copia, bool completa, const QString &causa)
{
    // Four openings, picked by copy or restore and by whole or table-level. The cause must come
    // without its full stop, because one is added at the end.
    const QString inicio = copia ? (completa ? QStringLiteral("A cópia de segurança completa não foi feita")
                                             : QStringLiteral("A cópia de segurança não foi feita"))
                                 : (completa ? QStringLiteral("A reposição da empresa completa não foi feita")
                                             : QStringLiteral("A reposição não foi feita"));
    return inicio + QStringLiteral(" porque ") + causa + u'.';
}

// A failed table road's log entry: none while the reconnection has the shared connection, whose
// statement would only wait out the kernel's user timeout in a cut network before the user is told.
std::optional<bool> falhouSemLogSeEntregue()
{
    // Without a value terminaExecucao writes no log entry; false makes it log a failed run.
    if (VigiaLigacaoPerdida::actual().pendente())
        return std::nullopt;
    return false;
}

} // namespace

// Fills lista with inicio followed by the name of each unticked table, each closed by a comma, and
// returns how many are ticked. With inicio "lock,", "clientes" ticked and "artigos" not, lista
// becomes "lock,artigos," and the result is 1. Callers take 0 as nothing to do.
int frmSegurancas::exclusoes(const QString &inicio, QString &lista) const
{
    lista = inicio;
    int marcadas = 0;
    const GridModel *m = m_lvwTabelas->modelo();
    for (int r = 0; r < m->linhas(); ++r) {
        if (m->marcada(r))
            ++marcadas;
        else
            lista += m->celula(r, 1) + u',';
    }
    return marcadas;
}

// Gives the table-level copy and the restore the same session, work folder and progress signals.
// It reads EstadoLogin at the time of the call, so in a restore it must come after the login has
// been replaced by the authorised one. x.pasta must already be valid, which cmdExecutar_Click
// checks.
void frmSegurancas::configuraTransferencia(CImportExportXML &xml, const Execucao &x, const QString &zip,
                                           const QString &excluir)
{
    const EstadoLogin &l = EstadoLogin::actual();
    xml.setZipFilename(zip);
    xml.setSQLServer(l.ServidorActual);
    xml.setSQLDataBase(l.BaseDadosActual);
    xml.setSQLCommandTimeout(0);
    xml.setSQLConnectionTimeout(0);
    xml.setStripExcludeTables(excluir);
    xml.setSQLPassword(l.PasswordActual);
    xml.setSQLuID(l.UtilizadorActual);
    // A session that names no authentication type is treated as an SQL login.
    xml.setSQLAuthType(l.TipoAutenticacao.isEmpty() ? QStringLiteral("SQL") : l.TipoAutenticacao);
    xml.setXMLPrefixFileName(QStringLiteral("Zelvani"));
    xml.setZipCompressionFactor(7);
    xml.setEventRespondOcur(10);
    xml.setPastaTrabalho(x.pasta->path());
    // Both connections end with xml, which is a local object of the calling method.
    connect(&xml, &CImportExportXML::AccaoActual, this, &frmSegurancas::XML_AccaoActual);
    connect(&xml, &CImportExportXML::progressoZip, this, &frmSegurancas::progresso);
}

// Runs one copy or restore: confirmation, folder checks, work folder, the chosen road, then the
// log entry through terminaExecucao. Each early return still passes through the guard below, so
// execucaoTerminada is emitted even when the user says no.
void frmSegurancas::cmdExecutar_Click()
{
    // The run handles pending events on its way, so a second click can arrive while the first is
    // still working; it is dropped here.
    if (m_emExecucao)
        return;
    m_emExecucao = true;
    // Ended here on every way out, unless a whole restore goes on (reposicaoConcluida ends it).
    const auto fim = qScopeGuard([this] {
        if (!m_reposicao)
            fimExecucao();
    });
    Prompter &p = Prompter::actual();
    const bool copia = m_optSeguranca->isChecked();
    Execucao x; // outside the work, so that running out of memory can name the archive
    try {
        // The copy started by ShowSegProposta skips the question, since nobody is expected to
        // answer it.
        if (!m_propostaAutomatica) {
            int r;
            if (copia) {
                r = p.alertYesNo(QStringLiteral("Seguranças da Informação"),
                                 QStringLiteral("Vai efetuar Seguranças dos dados existentes"),
                                 QStringLiteral("Confirma a execução?"), 1, Sim, Nao, 1);
            } else {
                p.opcoes().titleColor = CorReposicao;
                r = p.alertYesNo(QStringLiteral("Reposição"),
                                 QStringLiteral("Vai efetuar uma reposição dos dados existentes\rA sua informação será "
                                                "substituida pela informação que se encontra no ficheiro."),
                                 QStringLiteral("Confirma a execução?"), 1, Sim, Nao, 1);
            }
            if (r != 1)
                return;
            QCoreApplication::processEvents();
        }
        if (m_pasta.isEmpty() || !QFileInfo(m_pasta).isDir()) {
            p.alertInfo(windowTitle(), QStringLiteral("O caminho indicado é inválido!"), 2, Ok);
            return;
        }
        // Only a copy writes to the chosen folder; a restore reads from it, so it is not asked to
        // be writable.
        if (const QString porque = copia ? PastasUtilizador::porQueNaoGrava(m_pasta) : QString(); !porque.isEmpty()) {
            p.alertInfo(windowTitle(), porque, 2, Ok);
            return;
        }
        x.loginEntrada = EstadoLogin::actual().UtilizadorActual;
        x.destino = QDir(m_pasta).absolutePath();
        // Later code simply joins destino and the archive name, so the path must end in one slash:
        // "/dados/copias" becomes "/dados/copias/", while a root such as "/" already has it.
        if (!x.destino.endsWith(u'/'))
            x.destino += u'/';
        QString porque;
        x.pasta = PastaExecucao::nova(&porque);
        if (!x.pasta->isValid()) {
            // A full work folder, told as a full one met later in the run is.
            p.alertInfo(windowTitle(), naoFeita(copia, m_optCompleta->isChecked(), porque), 2, Ok);
            return;
        }
        {
            // Stored before the work starts, so the folder is remembered even if the run fails.
            // ShowSegProposta reads dirLocal to find where the unattended copy goes.
            QSettings s;
            s.beginGroup(QStringLiteral("frmSegurancas"));
            s.setValue(QStringLiteral("drvLocal"), QStorageInfo(m_pasta).rootPath());
            s.setValue(QStringLiteral("dirLocal"), m_pasta);
        }

        // Three outcomes: true for done, false for failed, and no value for a run given up, which
        // leaves no log entry.
        std::optional<bool> sucesso;
        if (copia) {
            if (m_optCompleta->isChecked())
                sucesso = copiaCompleta(x);
            if (m_optTabelas->isChecked())
                sucesso = copiaTabelas(x);
        } else {
            // The log is read before the restore touches the database, and terminaExecucao hands
            // these entries over when it writes the result.
            LogSegurancas::Le_LogSegurancas(x.guardados);
            const auto autorizacao = pedeAutorizacao(
                QStringLiteral("Indique o Utilizador / Password de um utilizador criado nesta base de dados\rO processo "
                               "de reposição de seguranças é IRREVERSÍVEL!"),
                CorReposicao);
            // Giving up here leaves the session's login as it was and the data untouched.
            if (!autorizacao)
                return;
            // From here on everything connects with the credential the dialog proved.
            EstadoLogin &l = EstadoLogin::actual();
            l.UtilizadorActual = autorizacao->utilizador;
            l.PasswordActual = autorizacao->password;
            l.TipoAutenticacao = QStringLiteral("SQL");
            if (m_optCompleta->isChecked())
                sucesso = reposicaoCompleta(x);
            if (m_optTabelas->isChecked())
                sucesso = reposicaoTabelas(x);
        }
        // While m_reposicao is set the whole restore is still going on, so there is no result to
        // log yet.
        if (!m_reposicao)
            terminaExecucao(x, sucesso, copia);
    } catch (const std::exception &) {
        // Passed on as a pointer so that one method can rethrow it and sort it by type, both for
        // this run and for terminaExecucao.
        reportaExcepcao(x, std::current_exception());
    }
}

// Logs the result and, for a run from the schedule, closes the dialog. It has its own catch, so a
// failure to write the log is reported to the user instead of leaving the method.
void frmSegurancas::terminaExecucao(Execucao &x, std::optional<bool> sucesso, bool copia)
{
    try {
        if (!sucesso)
            return;
        // The kind is 1 for a copy and 2 for a restore; ShowSegProposta writes 0 for a proposal. A
        // table copy of a database VENDAS into "/dados/" that went well is logged as 1,
        // "/dados/ExportaVENDAS.zip", 1.
        LogSegurancas::Regista_LogSegurancas(EstadoLogin::actual().UtilizadorActual, copia ? 1 : 2,
                                             x.destino + x.arquivo, *sucesso ? 1 : 0, x.guardados);
        estado(QString());
        // After a failure the scheduled dialog stays open with the table choices disabled; only a
        // success closes it.
        if (m_daAgenda) {
            m_optCompleta->setEnabled(false);
            m_lvwTabelas->setEnabled(false);
            if (*sucesso) {
                // Cleared here because done() ends the dialog before the guard in
                // cmdExecutar_Click gets its turn.
                m_emExecucao = false;
                done(Accepted);
            }
        }
    } catch (const std::exception &) {
        reportaExcepcao(x, std::current_exception());
    }
}

// Rethrows the exception to choose the message by its type. std::bad_alloc derives from
// std::exception, so its handler has to come first.
void frmSegurancas::reportaExcepcao(const Execucao &x, const std::exception_ptr &e)
{
    Prompter &p = Prompter::actual();
    try {
        std::rethrow_exception(e);
    } catch (const std::bad_alloc &) {
        // What the copy held is gone with the frames that held it; the program goes on.
        const ErrorInfo erro{7, QStringLiteral("Zelvani"),
                             MemoriaEsgotada::ficheiro(x.arquivo.isEmpty() ? x.destino : x.arquivo)};
        // The exception may have come between the two ControlEnabled calls around an export or
        // import, which would leave the screen disabled.
        EDiv::ControlEnabled(this, true);
        p.alertError(windowTitle(), QStringLiteral("cmdExecutar_Click"), 0, erro.number, erro.description, &erro);
    } catch (const std::exception &ex) {
        const ErrorInfo erro = ErroDeExcepcao(ex);
        EDiv::ControlEnabled(this, true);
        p.alertError(windowTitle(), QStringLiteral("cmdExecutar_Click"), 0, erro.number, erro.description, &erro);
    }
}

void frmSegurancas::fimExecucao()
{
    // Cleared before the signal, so whoever listens finds the dialog free for another run.
    m_emExecucao = false;
    emit execucaoTerminada();
}

// Exports the ticked tables to an archive in the work folder and then copies it to the chosen
// folder. An export that fails therefore leaves any earlier archive there as it was.
std::optional<bool> frmSegurancas::copiaTabelas(Execucao &x)
{
    Prompter &p = Prompter::actual();
    const EstadoLogin &l = EstadoLogin::actual();
    // The name depends only on the database, so each copy into the same folder aims at the same
    // file. reposicaoTabelas builds the same name to find it.
    x.arquivo = QStringLiteral("Exporta") + l.BaseDadosActual + QStringLiteral(".zip");
    QCoreApplication::processEvents();
    QString excluir;
    if (exclusoes(QStringLiteral("lock,"), excluir) == 0) {
        p.alertInfo(windowTitle(), QStringLiteral("Não indicou nenhuma tabela para exportar!"), 2, Ok);
        return std::nullopt;
    }
    const QDir pasta(x.pasta->path());
    const QString controlo = pasta.filePath(InfoEmpresaXML::NomeFicheiro);
    // Cleared before the call and read straight after it, since any later call may change errno.
    // The cause told then belongs to this write.
    errno = 0;
    if (!InfoEmpresaXML::escreve(controlo, {l.BaseDadosActual, DadosEmpresa::actual().EmpresaNome})) {
        const int erroSistema = errno;
        p.alertInfo(windowTitle(), naoFeita(true, false, PastaExecucao::causaFalha(pasta.path(), erroSistema)), 2, Ok);
        return false;
    }
    CImportExportXML xml;
    configuraTransferencia(xml, x, pasta.filePath(x.arquivo), excluir);
    // The control file travels inside the archive; reposicaoTabelas extracts it first to learn
    // which company the data came from.
    xml.setAddFiles(controlo);
    EDiv::ControlEnabled(this, false);
    const auto r = xml.ExportDataBin(false);
    EDiv::ControlEnabled(this, true);
    if (!r.causaPasta.isEmpty()) {
        p.alertInfo(windowTitle(), naoFeita(true, false, r.causaPasta), 2, Ok);
        return false;
    }
    // The archive leaves the work folder only when the export reports it done. This copiaCompleta
    // belongs to PastaExecucao and copies one file; it is not the method that makes the
    // whole-company copy.
    const QString erro = r.feito ? PastaExecucao::copiaCompleta(pasta.filePath(x.arquivo), x.destino + x.arquivo) : r.erro;
    if (!erro.isEmpty()) {
        // Not shown when the shared connection went with the copy's (a cut network): the
        // reconnection tells it.
        p.alertFalha(QStringLiteral("Seguranças da Empresa"),
                     QStringLiteral("A cópia de segurança não terminou conforme esperado!\r") + erro, 2, Ok);
        return falhouSemLogSeEntregue();
    }
    p.alertInfo(QStringLiteral("Seguranças da Empresa"), QStringLiteral("Exportação terminada!"), 0, Ok);
    return true;
}

// Checks step by step before anything is replaced: the archive, its control file, the company, the
// ticked tables and the login's rights. The data is first touched by ImportDataBin. A bad archive
// returns false and is logged as a failure; a user who says no returns no value.
std::optional<bool> frmSegurancas::reposicaoTabelas(Execucao &x)
{
    Prompter &p = Prompter::actual();
    const EstadoLogin &l = EstadoLogin::actual();
    x.arquivo = QStringLiteral("Exporta") + l.BaseDadosActual + QStringLiteral(".zip");
    estado(QStringLiteral("Abrindo ficheiro !"));
    const QDir pasta(x.pasta->path());
    const QString zip = x.destino + x.arquivo;
    if (const QString recusa = FicheiroNormal::recusa(zip); !recusa.isEmpty()) {
        p.alertInfo(windowTitle(), recusa + QStringLiteral("\rNão vai ser possivel importar os dados!"), 2, Ok);
        return false;
    }
    // Only the control file is extracted, up to its maximum size. A missing archive gives an empty
    // Resultado, and with no extracted file leitura below becomes Invalida.
    const auto extraccao = QFileInfo(zip).isFile()
                               ? ZipArchive::extract(zip, InfoEmpresaXML::NomeFicheiro, pasta.path(),
                                                     [this](const QString &i, int pc) { progresso(i, pc); },
                                                     {{InfoEmpresaXML::NomeFicheiro}, InfoEmpresaXML::TamanhoMaximo})
                               : ZipArchive::Resultado{};
    if (!extraccao.ok && extraccao.erroSistema != 0) {
        // The work folder could not take the control file: the archive is not judged by it.
        p.alertInfo(windowTitle(),
                    naoFeita(false, false, PastaExecucao::causaFalha(pasta.path(), extraccao.erroSistema)), 2, Ok);
        return false;
    }
    InfoEmpresaXML::Empresa empresa;
    QString recusa;
    const auto leitura = extraccao.ok && !extraccao.ficheiros.isEmpty()
                             ? InfoEmpresaXML::le(extraccao.ficheiros.first(), empresa, &recusa)
                             : InfoEmpresaXML::Leitura::Invalida;
    // A reason given by le is more exact than the general message about an invalid archive, so it
    // is told first.
    if (!recusa.isEmpty()) {
        p.alertInfo(windowTitle(), recusa + QStringLiteral("\rNão vai ser possivel importar os dados!"), 2, Ok);
        return false;
    }
    if (leitura == InfoEmpresaXML::Leitura::Invalida) {
        p.alertInfo(windowTitle(),
                    QStringLiteral("Não existe ficheiro de controle ou a origem não contém ficheiros válidos para esta "
                                   "importação !\rNão vai ser possivel importar os dados!\rVerifique o diretório "
                                   "temporário: ")
                        + pasta.path() + u'/',
                    2, Ok);
        return false;
    }
    if (leitura == InfoEmpresaXML::Leitura::SemLinhas) {
        p.alertInfo(windowTitle(), QStringLiteral("O ficheiro de controle está vazio!\rNão vai ser possivel importar os dados!"),
                    0, Ok);
        return std::nullopt;
    }
    Ponteiro::definir(Qt::ArrowCursor);
    if (!confirmaEmpresa(empresa.codigo, empresa.nome))
        return std::nullopt;
    QCoreApplication::processEvents();
    QString diferencas;
    // Differences do not stop the restore, they change the question. The same code with another
    // name gives only the line about names; when both differ, the two lines are joined by a
    // carriage return.
    if (empresa.codigo != l.BaseDadosActual)
        diferencas = QStringLiteral("Os codigos são diferentes.");
    if (empresa.nome != DadosEmpresa::actual().EmpresaNome)
        diferencas += (diferencas.isEmpty() ? QString() : QStringLiteral("\r")) + QStringLiteral("Os nomes são diferentes.");
    const QString mensagem = diferencas.isEmpty()
                                 ? QStringLiteral("Vai sobrepor a informação existente\rConfirme a reposição novamente, "
                                                  "por favor.")
                                 : QStringLiteral("Foram detetadas diferenças nos dados a importar:") + diferencas;
    if (p.alertYesNo(windowTitle(), mensagem, QStringLiteral("Deseja Continuar?"), 1, Sim, Nao, 2) != 1)
        return std::nullopt;
    Ponteiro::Ocupado ocupado;
    estado(QStringLiteral("Abrindo a Empresa para onde vão os dados!"));
    QString excluir;
    // The count is kept because it is compared below with the number of refused tables.
    const int marcadas = exclusoes(QStringLiteral("Lock,"), excluir);
    if (marcadas == 0) {
        p.alertInfo(windowTitle(), QStringLiteral("Não foram selecionadas quaisquer tabelas!"), 2, Ok);
        return std::nullopt;
    }
    CImportExportXML xml;
    // The import reads the archive straight from the chosen folder, unlike the copy, which works
    // on one in the work folder.
    configuraTransferencia(xml, x, zip, excluir);
    // Tables the login may not replace are named before anything runs: the restore goes on
    // without them or not at all.
    if (const auto recusadas = xml.TabelasRecusadas(); !recusadas.isEmpty()) {
        QString lista;
        for (const TransferenciaDados::TabelaRecusada &t : recusadas) {
            lista += QStringLiteral("\r- %1: só %2 a pode repor.").arg(t.tabela, t.quem);
            // Adds the refused table to the local list only; xml still holds the earlier one until
            // it is set again below.
            excluir += t.tabela + u',';
        }
        const QString aviso = QStringLiteral("O utilizador %1 não pode repor estas tabelas:").arg(l.UtilizadorActual) + lista;
        // With 3 tables ticked and 3 refused nothing is left to restore, so it stops here; with 1
        // refused the user may go on with the other 2.
        if (recusadas.size() >= marcadas) {
            p.alertInfo(windowTitle(), aviso + QStringLiteral("\rNão foi reposta nenhuma tabela."), 2, Ok);
            return std::nullopt;
        }
        if (p.alertYesNo(windowTitle(), aviso, QStringLiteral("Deseja continuar a reposição sem estas tabelas?"), 1, Sim,
                         Nao, 2, 2)
            != 1)
            return std::nullopt;
        // Needed because configuraTransferencia passed the list before the refused tables were
        // added to it.
        xml.setStripExcludeTables(excluir);
    }
    EDiv::ControlEnabled(this, false);
    const auto r = xml.ImportDataBin(true, false);
    EDiv::ControlEnabled(this, true);
    estado(QString());
    // When the import had already changed data and the work folder was not the cause, no message
    // is added here; the result still goes to the log unless a reconnection is pending.
    if (!r.feito) {
        // The import's own report may carry only the server's words: say what became of the data,
        // unless the shared connection went with the import's (the reconnection tells it).
        if (!r.causaPasta.isEmpty())
            p.alertInfo(windowTitle(), naoFeita(false, false, r.causaPasta), 2, Ok);
        else if (!r.alterou)
            p.alertFalha(windowTitle(),
                         QStringLiteral("A reposição não se efectuou: nenhuma tabela foi reposta e os dados ficaram "
                                        "como estavam."),
                         2, Ok);
        return falhouSemLogSeEntregue();
    }
    p.alertInfo(windowTitle(), QStringLiteral("Importação Terminada!"), 0, Ok);
    return true;
}

// Makes the scheduled copy without questions when the remembered folder is still there; otherwise
// it opens the dialog for the user to choose one and start the copy by hand.
void frmSegurancas::ShowSegProposta(const QString &EmpresaName)
{
    m_propostaAutomatica = true;
    QSettings s;
    s.beginGroup(QStringLiteral("frmSegurancas"));
    const QString dir = s.value(QStringLiteral("dirLocal")).toString();
    Carrega();
    const bool usavel = !dir.isEmpty() && QFileInfo(dir).isDir();
    Q_UNUSED(EmpresaName); // the screen shows the company of the session
    m_lblNomeEmpresa->setText(DadosEmpresa::actual().EmpresaNome);
    m_optSeguranca->setVisible(true);
    // cmdExecutar_Click reads this button to decide between copy and restore, so it must be set
    // before the run.
    m_optSeguranca->setChecked(true);
    m_optReposicao->setVisible(false);
    setWindowTitle(QStringLiteral("CRIAÇÃO DE CÓPIA DE SEGURANÇA"));
    // The proposal is logged before anything runs, whether or not a copy follows.
    LogSegurancas::Regista_LogSegurancas(EstadoLogin::actual().UtilizadorActual, 0, QString(), 0);
    if (usavel) {
        show();
        // Runs to its end before returning, so close() comes after the copy and not during it.
        cmdExecutar_Click();
        close();
    } else {
        // From here the user starts the copy, so the usual confirmation applies again. Restore and
        // the table-level choice are disabled, as this dialog was opened to make a copy.
        m_propostaAutomatica = false;
        m_optReposicao->setEnabled(false);
        m_optTabelas->setEnabled(false);
        Prompter::actual().alertInfo(windowTitle(),
                                     QStringLiteral("Ainda não foi definida a localização por defeito para as seguranças ou "
                                                    "esta definição aponta para uma localização indisponível.\rPor favor "
                                                    "defina a localização das seguranças a efectuar e depois carregue no "
                                                    "botão Executar!"),
                                     0, Ok);
        exec();
    }
    m_propostaAutomatica = false;
}
