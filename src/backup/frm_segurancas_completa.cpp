// The full-database roads of frmSegurancas, taken only with the whole-company method selected.
#include "app/adatabase.h"
#include "app/loggeral.h"
#include "backup/frm_segurancas.h"
#include "backup/frm_segurancas_execucao.h"
#include "completa/empresa_completa.h"
#include "completa/reposicao_completa.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "services/zip_archive.h"
#include "transferencia/pasta_execucao.h"
#include "util/ediv.h"
#include "util/empresa.h"
#include "util/ligacao_perdida.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/relatorio_erro.h"
#include "util/sessao.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSqlDatabase>
#include <QTemporaryDir>


namespace {

const QString Ok = QStringLiteral("&Ok");
const QString TextoReposicaoSoAdministrador =
    QStringLiteral("A reposição da empresa completa só pode ser feita pelo administrador do servidor de base de dados.");

void reporta(const QString &opcao, const QString &procedimento, const QString &texto, qint32 numero)
{
    Prompter::actual().alertError(opcao, procedimento, 0, numero, texto);
}

// What a failed whole copy or restore tells: what was not done, why when the program knows it,
// and what was kept.
struct Frase {
    QString naoFeita, mantido;
};

// A server tool's failure is told in one sentence, what was not done and what was kept, with its
// cause in Portuguese where the tool's words give one the program knows; the tool's own words
// only after that. Any other failure is the run-time report.
void reportaFalha(const QString &opcao, const QString &procedimento, const Frase &frase,
                  const EmpresaCompleta::Resultado &r)
{
    if (r.ferramenta.isEmpty() && r.causa.isEmpty()) {
        reporta(opcao, procedimento, r.erro, r.numero);
        return;
    }
    const QString porque = r.causa.isEmpty() ? QString() : QStringLiteral(" porque ") + r.causa;
    QString texto = frase.naoFeita + porque + QStringLiteral("; ") + frase.mantido + u'.';
    if (!r.erro.isEmpty())
        texto += QStringLiteral("\r\r[ ") + r.erro + QStringLiteral(" ]");
    Prompter::actual().alertFalha(opcao, texto, 2, Ok);
}

const Frase CopiaNaoFeita{QStringLiteral("A cópia de segurança completa não foi feita"),
                          QStringLiteral("a cópia anterior no destino foi mantida")};
const Frase ReposicaoNaoFeita{QStringLiteral("A reposição da empresa completa não foi feita"),
                              QStringLiteral("a empresa actual e o arquivo foram mantidos")};

// A failure's log row: none while the reconnection has the shared connection, whose statement
// would only wait out the kernel's user timeout in a cut network before the user is told.
std::optional<bool> semLogSeEntregue()
{
    if (VigiaLigacaoPerdida::actual().pendente())
        return std::nullopt;
    return false;
}

} // namespace

std::optional<bool> frmSegurancas::copiaCompleta(Execucao &x)
{
    x.arquivo.clear();
    const EstadoLogin &l = EstadoLogin::actual();
    const QDir pasta(x.pasta->path());
    Ponteiro::Ocupado ocupado;
    Ligacao conn;
    if (!Mervo::Abre_Connexao_Login(conn, l, 0, 0)) {
        Mervo::MensagemFalhaLocal(conn.bd().lastError());
        return false;
    }
    Mervo::Fecha_Conneccao(conn);
    const QString relatorio = pasta.filePath(EmpresaCompleta::NomeDbReport);
    const QString nomeZip = QStringLiteral("ExportMDF") + l.BaseDadosActual + QStringLiteral(".zip");
    estado(QStringLiteral("Abrindo Empresa !"));
    estado(QStringLiteral("Criando Relatório !"));
    // A full work folder is told here as for the archive, the folder and its cause named.
    EmpresaCompleta::Resultado r =
        EmpresaCompleta::escreveDescricao(pasta.path(), l.BaseDadosActual, DadosEmpresa::actual().EmpresaNome);
    if (r.ok) {
        // The dump goes straight into the archive as pg_dump writes it.
        estado(QStringLiteral("Compactando Empresa ! (Zipando)"));
        r = EmpresaCompleta::exporta(l, pasta.path(), pasta.filePath(nomeZip), l.BaseDadosActual + QStringLiteral(".dump"),
                                     {relatorio});
    }
    estado(QString());
    if (r.ok) {
        estado(QStringLiteral("Verificando Empresa !"));
        const EmpresaCompleta::ArquivoCopia feita(pasta.filePath(nomeZip));
        r = EmpresaCompleta::verifica(l, pasta.path(), feita);
    }
    if (r.ok) {
        const QString copia = PastaExecucao::copiaCompleta(pasta.filePath(nomeZip), x.destino + nomeZip);
        if (!copia.isEmpty()) {
            // The destination refused the archive (full, read-only, no permission): the user's to
            // mend, told in plain words; the earlier archive there is untouched.
            estado(QString());
            Prompter::actual().alertInfo(windowTitle(),
                                         QStringLiteral("A cópia de segurança não terminou conforme esperado!\r") + copia,
                                         2, QStringLiteral("&Ok"));
            return false;
        }
    }
    estado(QString());
    if (!r.ok) {
        // The reconnection takes over at once and says so, instead of after the shared
        // connection's own question.
        if (r.semRede)
            EmpresaCompleta::entregaAoVigia(VigiaLigacaoPerdida::Momento::Comando, true);
        reportaFalha(windowTitle(), QStringLiteral("ExportMDFLDF"), CopiaNaoFeita, r);
        return semLogSeEntregue();
    }
    // The log's destination is the folder + the file the full copy made.
    x.arquivo = nomeZip;
    return true;
}

std::optional<bool> frmSegurancas::reposicaoCompleta(Execucao &x)
{
    Prompter &p = Prompter::actual();
    EstadoLogin &l = EstadoLogin::actual();
    x.arquivo = QStringLiteral("ExportMDF") + l.BaseDadosActual + QStringLiteral(".zip");
    estado(QStringLiteral("Descompactando Informação !"));
    // The archive is read where it lies: its dump goes straight through pg_restore, as data.
    std::unique_ptr<EmpresaCompleta::ArquivoCopia> arquivo;
    {
        Ponteiro::Ocupado ocupado;
        arquivo = std::make_unique<EmpresaCompleta::ArquivoCopia>(x.destino + x.arquivo);
    }
    if (!arquivo->temDescricao()) {
        p.alertInfo(windowTitle(),
                    QStringLiteral("Não existe ficheiro de controle ou a origem não contém ficheiros válidos para esta "
                                   "importação !\rNão vai ser possivel importar os dados!"),
                    0, Ok);
        return false;
    }
    EDiv::ControlEnabled(this, false);
    try {
        // Started: the run goes on from its end (reposicaoConcluida).
        if (comecaImportacao(x, arquivo))
            return std::nullopt;
    } catch (const std::exception &e) {
        const ErrorInfo erro = ErroDeExcepcao(e);
        p.alertError(windowTitle(), QStringLiteral("ImportMDFLDF"), 0, erro.number, erro.description, &erro);
    }
    EDiv::ControlEnabled(this, true);
    return semLogSeEntregue();
}

void frmSegurancas::reposicaoConcluida()
{
    Prompter &p = Prompter::actual();
    // Taken whole: the server's connection closes (and the run's lock goes with it) and the
    // cursor comes back before what follows is told.
    std::unique_ptr<ReposicaoEmCurso> emCurso = std::move(m_reposicao);
    Execucao x = std::move(emCurso->execucao);
    // Called from its own signal: it goes once the event loop has it back.
    EmpresaCompleta::ReposicaoCompleta &reposicao = *emCurso->reposicao.release();
    reposicao.deleteLater();
    std::optional<bool> sucesso = false;
    bool feita = false;
    QStringList avisos;
    try {
        const EmpresaCompleta::Reposicao r = reposicao.resultado();
        avisos = r.avisos;
        sucesso = importacaoFeita(r, feita);
    } catch (const std::exception &e) {
        const ErrorInfo erro = ErroDeExcepcao(e);
        p.alertError(windowTitle(), QStringLiteral("ImportMDFLDF"), 0, erro.number, erro.description, &erro);
    }
    emCurso.reset();
    if (sucesso == false)
        sucesso = semLogSeEntregue();
    EDiv::ControlEnabled(this, true);
    if (feita)
        p.alertInfo(QStringLiteral("Reposição da Informação"), QStringLiteral("Importação Completa!"), 0, Ok);
    // What did not follow the swap: the restore stands, the user checks what each says.
    if (feita && !avisos.isEmpty())
        p.alertInfo(windowTitle(), avisos.join(u'\r'), 2, Ok);
    terminaExecucao(x, sucesso, false);
    fimExecucao();
}

bool frmSegurancas::comecaImportacao(Execucao &x, std::unique_ptr<EmpresaCompleta::ArquivoCopia> &arquivo)
{
    Prompter &p = Prompter::actual();
    EstadoLogin &l = EstadoLogin::actual();
    const QString pasta = x.pasta->path();
    Ponteiro::definir(Qt::ArrowCursor);
    // The whole company is restored as the owner role: only the server's administrator may.
    if (!ADataBase::PodeAlterarEstrutura(Ligacao::geral())) {
        p.alertInfo(QStringLiteral("Importação de Empresa completa"), TextoReposicaoSoAdministrador, 2, Ok);
        return false;
    }
    p.opcoes().titleColor = CorReposicao;
    if (p.alertYesNo(QStringLiteral("Importação de Empresa completa"),
                     QStringLiteral("Tenha em atenção que, ao importar a empresa, toda a informação existente é sobreposta!"),
                     QStringLiteral("Confirma a importação"), 1, QStringLiteral("&Sim"), QStringLiteral("&Não"), 1)
        != 1)
        return false;
    if (arquivo->dump().isEmpty()) {
        p.alertInfo(windowTitle(), QStringLiteral("O ficheiro selecionado não contém um dos ficheiros da base de dados (MDF)!"),
                    2, Ok);
        return false;
    }
    if (!arquivo->dumpValido()) {
        p.alertInfo(windowTitle(), QStringLiteral("Os ficheiros encontrados dentro do Zip são inválidos!"), 2, Ok);
        return false;
    }
    estado(QStringLiteral("Abrindo Empresa !"));
    auto emCurso = std::make_unique<ReposicaoEmCurso>();
    QString password = l.PasswordActual;
    QString tipo = QStringLiteral("SQL");
    if (!Mervo::Abre_Connexao(emCurso->servidor, l.ServidorActual, QStringLiteral("master"), l.UtilizadorActual, password,
                              QString(), tipo, 0, 60, false))
        return false;
    emCurso->aberta = true;
    const auto lista = EmpresaCompleta::verifica(l, pasta, *arquivo);
    if (!lista.ok) {
        reportaFalha(windowTitle(), QStringLiteral("ImportMDFLDF"), ReposicaoNaoFeita, lista);
        return false;
    }
    const EmpresaCompleta::DbReport &d = arquivo->descricao();
    if (!confirmaEmpresa(d.baseDados, d.empresa))
        return false;
    estado(QStringLiteral("Comparando Origem e Destino !"));
    if (d.empresa != DadosEmpresa::actual().EmpresaNome) {
        p.opcoes().titleColor = CorReposicao;
        if (p.alertYesNo(QStringLiteral("Importação de empresa completa"),
                         QStringLiteral("Os parâmetros da empresa selecionada para sobreposição não correspondem aos da "
                                        "empresa a importar!"),
                         QStringLiteral("Tem a certeza que quer continuar?"), 2, QStringLiteral("&Sim"),
                         QStringLiteral("&Não"), 1)
                != 1
            || p.alertYesNo(QStringLiteral("Importação de empresa completa"), QStringLiteral("Por favor confirme de novo"),
                            QString(), 1, QStringLiteral("&Sim"), QStringLiteral("&Não"), 1)
                   != 1) {
            return false;
        }
    } else {
        p.opcoes().titleColor = CorReposicao;
        if (p.alertYesNo(QStringLiteral("Importação da empresa completa"),
                         QStringLiteral("Os dados que está a repor vão sobrepor todos os dados existentes!\rEste processo "
                                        "é irreversível!"),
                         QStringLiteral("Pretende Continuar?"), 1, QStringLiteral("&Sim"), QStringLiteral("&Não"), 1)
            != 1) {
            return false;
        }
    }
    emCurso->ocupado.emplace();
    emCurso->reposicao = std::make_unique<EmpresaCompleta::ReposicaoCompleta>(emCurso->servidor.bd(), l, pasta,
                                                                             *arquivo, x.loginEntrada);
    connect(emCurso->reposicao.get(), &EmpresaCompleta::ReposicaoCompleta::passo, this, [this](EmpresaCompleta::Passo passo) {
        switch (passo) {
        case EmpresaCompleta::Passo::Cria: estado(QStringLiteral("Sobrepondo Empresa !")); break;
        case EmpresaCompleta::Passo::Troca: estado(QStringLiteral("Efetuando segurança da empresa a sobrepor !")); break;
        case EmpresaCompleta::Passo::Estrutura: estado(QStringLiteral("Verificando Empresa ! (Act. Stats.)")); break;
        case EmpresaCompleta::Passo::Carga:
        case EmpresaCompleta::Passo::Linhas:
        case EmpresaCompleta::Passo::Estatisticas: break;
        }
    });
    // Direct: told before anything the restore left queued (the reconnection's own words).
    connect(emCurso->reposicao.get(), &EmpresaCompleta::ReposicaoCompleta::concluida, this,
            &frmSegurancas::reposicaoConcluida);
    emCurso->arquivo = std::move(arquivo);
    emCurso->execucao = std::move(x);
    m_reposicao = std::move(emCurso);
    m_reposicao->reposicao->comeca();
    return true;
}

std::optional<bool> frmSegurancas::importacaoFeita(const EmpresaCompleta::Reposicao &r, bool &feita)
{
    Prompter &p = Prompter::actual();
    switch (r.fim) {
    case EmpresaCompleta::Reposicao::Fim::EmCurso:
    case EmpresaCompleta::Reposicao::Fim::EmUso:
        p.alertInfo(windowTitle(), r.texto, 2, Ok);
        return false;
    case EmpresaCompleta::Reposicao::Fim::Falhou:
        reportaFalha(windowTitle(), QStringLiteral("ImportMDFLDF"), ReposicaoNaoFeita, r.falha);
        return false;
    case EmpresaCompleta::Reposicao::Fim::Entregue:
        // The reconnection tells what became of it.
        return std::nullopt;
    case EmpresaCompleta::Reposicao::Fim::Feita:
        break;
    }
    feita = true;
    // The server went right after the swap: the reconnection says the operation may have been
    // made, and its log rows are not written into a connection being mended.
    if (r.entregueDepois)
        return std::nullopt;
    Ligacao geral = Ligacao::geral();
    if (geral.aberta())
        Grava_LogGeral(geral, windowTitle(), QStringLiteral("Executou"), QStringLiteral("Reposição de Segurança"), QString());
    return true;
}
