/*
 * Copies a database's tables into a zip with one file per table, and puts such a zip back, in a
 * .dat format and in an XML one. The rows of one copy or restore are read or replaced inside a
 * single transaction, with the files held in a work folder. A restore checks the headers of its
 * files and locks its tables before it deletes the first row. The name of the table in progress is
 * kept outside the try block, so that the catch can hand it to falha, which fills the result and
 * chooses how the failure is told.
 */
#include "backup/cimport_export_xml.h"

#include "backup/ficheiro_tabela_cabecalho.h"
#include "backup/ficheiro_tabela_xml.h"
#include "services/base_servidor_fechada.h"
#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "services/falha_ligacao.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "services/nomes_transferencia.h"
#include "services/zip_archive.h"
#include "transferencia/falha_escrita.h"
#include "transferencia/ficheiro_tabela_dat.h"
#include "transferencia/pasta_execucao.h"
#include "transferencia/transferencia_dados.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/ligacao_perdida.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/transaccao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QTemporaryDir>

#include <optional>

namespace {

using namespace TransferenciaDados;
using FicheiroTabelaDat::Genero;

const QString OpcaoErro = QStringLiteral("CImportExportXML");
const QString TituloExportacao = QStringLiteral("Exportação de dados");
const QString TituloImportacao = QStringLiteral("Importação de dados");
const QString TituloExportacaoXml = QStringLiteral("Exportação de Informação (XML)");
const QString TituloImportacaoXml = QStringLiteral("Importação de Informação (XML)");
const QString LigacaoPerdida = QStringLiteral("A ligação ao servidor perdeu-se.");

FicheiroTabelaDat::Coluna colunaFicheiro(const ColunaBd &c)
{
    return FicheiroTabelaDat::Coluna::de(c.nome, c.genero, c.tamanho);
}

// The data file of `tabela` among the extracted files, found by name without regard to case.
QString ficheiroDe(const QStringList &ficheiros, const QString &nome)
{
    // Only the file name is compared, not the folder it was extracted into. An empty answer means
    // that the archive brought no file for the table, and both restores then leave that table's
    // rows alone.
    for (const QString &f : ficheiros)
        if (QFileInfo(f).fileName().compare(nome, Qt::CaseInsensitive) == 0)
            return f;
    return QString();
}

// The data files a restore takes from an archive: one per table the catalogue knows, none else.
ZipArchive::LimitesExtraccao soFicheirosDasTabelas(const QString &prefixo, const QString &extensao)
{
    // The names are built as prefix, catalogue name and extension: with prefix "A_" the table
    // Clientes allows "A_Clientes.dat". A catalogue table missing from this list could not be
    // restored from any archive.
    ZipArchive::LimitesExtraccao l;
    for (const TabelaEsquema &t : Esquema::tabelas())
        l.membros << prefixo + t.nome + extensao;
    return l;
}

void relataErro(const QString &procedimento, const RuntimeError &e)
{
    // Copied because the report takes the ErrorInfo by pointer, while the exception is const here.
    ErrorInfo info = e.info();
    Prompter::actual().alertError(OpcaoErro, procedimento, 0, 0, QString(), &info);
}

// A lock on `tabela` not granted in time: the failure naming the table and who holds it, asked
// on `conn` after the rollback. Nothing for any other failure.
std::optional<EsperaExcedida> esperaPelaTabela(const Ligacao &conn, const RuntimeError &e, const QString &tabela,
                                               bool reposicao)
{
    // An empty table name means that the failure came outside the work on one table, so there is
    // no lock to ask about.
    if (tabela.isEmpty() || !EsperaExcedida::causa(e))
        return std::nullopt;
    const QString inicio = (reposicao ? QStringLiteral("A reposição esperou demasiado e nada foi alterado")
                                      : QStringLiteral("A cópia esperou demasiado e não foi feita"))
                           + QStringLiteral(": a tabela ") + tabela + QStringLiteral(" está bloqueada");
    return Bloqueios::pelos(conn.bd(), Bloqueios::tabelaBloqueada(tabela, !reposicao), inicio);
}

// Why a copy or a restore did not finish, into `r`, as the user reads it (when `mostra`, under
// `titulo`): a file the work folder could not take is left to the caller (causaPasta); a
// connection gone is said so in Portuguese, never in libpq's words or by an error number; a lock
// not granted names the table and who holds it; anything else goes to the error report under
// `procedimento` and the table.
void falha(CImportExportXML::Resultado &r, const Ligacao &conn, const RuntimeError &e, const QString &tabela,
           bool reposicao, const QString &procedimento, const QString &titulo, bool mostra)
{
    // The plain description is the default; the more specific cases below replace it. It stays in
    // the result even when nothing is shown.
    r.erro = e.info().description;
    if (const auto *escrita = dynamic_cast<const FalhaEscrita *>(&e)) {
        // The folder is taken from the path of the file that failed, so a failure to write the
        // archive is explained by the archive's folder and not by the work folder. Nothing is
        // shown here, whatever `mostra` says.
        r.causaPasta = PastaExecucao::causaFalha(QFileInfo(escrita->caminho()).absolutePath(), escrita->erroSistema());
        return;
    }
    // Asked before anything else is sent on it: a connection gone answers nothing.
    if (ligacaoPerdida(conn.bd().driver(), QSqlError())) {
        r.ligacaoPerdida = true;
        r.erro = LigacaoPerdida;
        if (mostra)
            Prompter::actual().alertFalha(titulo, r.erro, 2, QStringLiteral("&Ok"));
        return;
    }
    // A wait that already named who it waited for (the trip savers' locks of a restore).
    if (const auto *espera = dynamic_cast<const EsperaExcedida *>(&e)) {
        // Handled before the lock query below, because this exception already carries its own text
        // and a new query could name another table or holder.
        if (mostra)
            espera->avisa();
        r.erro = espera->info().description;
        return;
    }
    // By now the exception has left the block that held the Transaccao. That order matters, since
    // PostgreSQL refuses further queries in a transaction that has failed until it is rolled back.
    if (const auto espera = esperaPelaTabela(conn, e, tabela, reposicao)) {
        if (mostra)
            espera->avisa();
        r.erro = espera->info().description;
        return;
    }
    if (mostra)
        relataErro(procedimento + tabela, e);
}

// An extraction into the work folder `pasta` that failed: one the folder could not take is the
// folder's cause (causaPasta), told by the caller; any other is the archive's.
void falhaExtraccao(CImportExportXML::Resultado &r, const ZipArchive::Resultado &extraccao, const QString &pasta)
{
    // Without a system error the failure is thrown, so the restore's own catch reports it through
    // falha. With one, the function returns normally with the cause filled in, and the restore
    // must return the result at once.
    if (extraccao.erroSistema == 0)
        throw RuntimeError(ErroNumero::FicheiroNaoEncontrado, extraccao.erro, QStringLiteral("ZipArchive"));
    r.erro = extraccao.erro;
    r.causaPasta = PastaExecucao::causaFalha(pasta, extraccao.erroSistema);
}

} // namespace

// A table of the destination in a table restore, with its data file and what the file's header
// asks of it.
struct CImportExportXML::Alvo {
    TabelaBd tabela;
    QString sqlNome; // the catalogue's name
    // Empty when the archive has no file for this table; sqlNome and plano are then left unfilled
    // and must not be used.
    QString ficheiro;
    FicheiroTabelaCabecalho::Plano plano;
};

CImportExportXML::CImportExportXML(QObject *parent) : QObject(parent) {}
CImportExportXML::~CImportExportXML() = default;

// Replaces the earlier list instead of adding to it. Names are separated by blanks, so a path that
// contains one cannot be given here; an empty text clears the list.
void CImportExportXML::setAddFiles(const QString &v)
{
    m_addFiles.clear();
    for (const QString &f : v.split(u' ', Qt::SkipEmptyParts))
        m_addFiles << f;
}

// Empty parts are kept: "Log, ,Tmp" gives "Log", "" and "Tmp". The functions that search the
// resulting list skip empty entries themselves, so that contract has to hold for a new user of the
// list too.
QStringList CImportExportXML::SplitList(const QString &texto, QChar separador)
{
    QStringList r;
    for (const QString &p : texto.split(separador))
        r << p.trimmed();
    return r;
}

// Tables whose name starts with LOCK, in any case, stay out whatever the list says. The commas put
// around the name keep it from matching part of a longer one: ",Log," is not found in
// ",LogAcesso,".
bool CImportExportXML::excluidaNaCopia(const QString &lista, const QString &tabela)
{
    if (tabela.left(4).compare(QStringLiteral("LOCK"), Qt::CaseInsensitive) == 0)
        return true;
    return (u',' + lista).contains(u',' + tabela + u',', Qt::CaseInsensitive);
}

// Works on the list already split, comparing whole names without regard to case. LOCK tables and
// dtproperties are refused before the list is looked at, so they are skipped even when it is
// empty.
bool CImportExportXML::excluidaNaReposicao(const QStringList &lista, const QString &tabela)
{
    if (tabela.left(4).compare(QStringLiteral("LOCK"), Qt::CaseInsensitive) == 0
        || tabela.compare(QStringLiteral("dtproperties"), Qt::CaseInsensitive) == 0)
        return true;
    for (const QString &e : lista)
        if (!e.isEmpty() && e.compare(tabela, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void CImportExportXML::accao(const QString &texto) { emit AccaoActual(texto); }

// Pending events run in the middle of a copy, while its transaction is open, so a slot can be
// entered before the operation has returned. The status is emitted on each call, but events are
// handled at most once per 40 ms, about 25 times a second. The clock restarts after the events, so
// the time they took does not count towards the next interval.
void CImportExportXML::progresso(const QString &texto, qint64 conta)
{
    accao(texto + QString::number(conta));
    // The window repaints a few dozen times a second, not at every status.
    if (!m_relogioEventos.isValid() || m_relogioEventos.elapsed() >= 40) {
        QCoreApplication::processEvents();
        m_relogioEventos.start();
    }
}

// Both exports call this after their transaction block has ended, so compression does not keep the
// database snapshot open.
void CImportExportXML::compacta(const QStringList &ficheiros, bool blnShowMSG, const QString &titulo)
{
    accao(QStringLiteral("Compactando Dados !"));
    // The old archive goes first, so a packing that fails does not leave the earlier copy to be
    // taken for the new one.
    QFile::remove(m_zip);
    const auto pack = ZipArchive::pack(m_zip, ficheiros, m_zipCompressionFactor,
                                       [this](const QString &item, int p) { emit progressoZip(item, p); });
    // A failure with a system error becomes a FalhaEscrita, which falha turns into causaPasta for
    // the caller. Any other packing failure is an ordinary error and is reported there.
    if (!pack.ok && pack.erroSistema != 0)
        throw FalhaEscrita(m_zip, pack.erroSistema, QStringLiteral("ZipArchive"));
    if (!pack.ok)
        throw RuntimeError(ErroNumero::CaminhoInvalido, pack.erro, QStringLiteral("ZipArchive"));
    accao(QStringLiteral("Exportação Terminada !"));
    if (blnShowMSG)
        Prompter::actual().alertInfo(titulo, QStringLiteral("Exportação terminada!"), 0, QStringLiteral("&Ok"));
}

// A folder set by the caller is used as it is and `propria` stays null. Otherwise the new
// temporary folder belongs to `propria`, which the operations declare before their try block so
// that the path stays valid until they return.
QString CImportExportXML::pastaDaOperacao(std::unique_ptr<QTemporaryDir> &propria) const
{
    if (!m_pasta.isEmpty())
        return m_pasta;
    propria = PastaExecucao::nova();
    if (!propria->isValid())
        throw RuntimeError(ErroNumero::CaminhoInvalido, propria->errorString());
    return propria->path();
}

// The wrapper for operations that return a Resultado: a failed opening is written into `r` and
// shown here, not thrown. The caller therefore only has to return `r`, after closing whatever
// connection it had opened before.
bool CImportExportXML::abreLigacao(Ligacao &conn, const QString &baseDados, Resultado &r, const QString &inicio,
                                   bool mostra, const QString &titulo)
{
    QSqlError erro;
    if (abreLigacao(conn, baseDados, &erro))
        return true;
    r.erro = inicio + u'\r' + DescricaoFalhaLigacao(erro);
    // Only a server that did not answer counts as a lost connection; another cause, such as a
    // refused login, leaves the flag false.
    r.ligacaoPerdida = CausaDaFalhaLigacao(erro) == CausaFalhaLigacao::SemServidor;
    if (mostra)
        Prompter::actual().alertFalha(titulo, r.erro, 3, QStringLiteral("&Ok"));
    return false;
}

bool CImportExportXML::abreLigacao(Ligacao &conn, const QString &baseDados, QSqlError *falha)
{
    // Local copies keep the members unchanged whatever the call does with its arguments. When the
    // requested database is closed to this login, the second attempt opens m_baseDados on the same
    // connection object: asking for "master" can therefore succeed with a connection to the
    // company's database, and code using it must not assume which of the two it got.
    QString password = m_password;
    QString tipo = m_tipo;
    QSqlError erro;
    bool ok = Mervo::Abre_Connexao(conn, m_servidor, baseDados, m_login, password, QString(), tipo, m_tempoComando,
                                   m_tempoLigacao, true, &erro);
    // The server answers just as well through the company's database to a program login, which
    // may not enter the server's own.
    if (!ok && BaseDoServidorFechada(erro))
        ok = Mervo::Abre_Connexao(conn, m_servidor, m_baseDados, m_login, password, QString(), tipo, m_tempoComando,
                                  m_tempoLigacao, true, &erro);
    if (!ok) {
        // These are written only on failure and describe the last attempt made; a later success
        // does not clear them.
        errC = NumeroErroSqlState(erro.nativeErrorCode());
        errD = DescricaoFalhaLigacao(erro);
        if (falha)
            *falha = erro;
    }
    return ok;
}

CImportExportXML::Resultado CImportExportXML::ExportDataBin(bool blnShowMSG)
{
    Resultado r;
    Ponteiro::Ocupado ocupado;
    std::unique_ptr<QTemporaryDir> propria;
    QString tabelaEmCurso;
    Ligacao servidor;
    Ligacao origem;
    try {
        QDir pasta(pastaDaOperacao(propria));
        // A folder set by the caller may still hold files of an earlier run with the same prefix,
        // so they are removed before the new ones are written.
        for (const QString &f : pasta.entryList({m_prefixo + QStringLiteral("*.dat")}, QDir::Files))
            pasta.remove(f);

        accao(QStringLiteral("Abrindo Conecção com o Servidor!"));
        // No table is read through this connection. Opening it first lets a server that does not
        // answer be reported as such, before the source database is tried.
        if (!abreLigacao(servidor, QStringLiteral("master"), r, QStringLiteral("Falha na ligação ao servidor."),
                         blnShowMSG, TituloExportacao))
            return r;
        if (!abreLigacao(origem, m_baseDados, r, QStringLiteral("Erro ao tentar abrir a base de dados origem."), blnShowMSG,
                         TituloExportacao)) {
            // This return skips the closing calls at the end of the method, so the connection
            // already open has to be closed here.
            Mervo::Fecha_Conneccao(servidor);
            return r;
        }
        const QSqlDatabase db = origem.bd();
        accao(QStringLiteral("Abrindo as Tabelas Existentes!"));
        QStringList ficheiros;
        {
            // One transaction spans the reading of the table list and of all the rows. The
            // snapshot and the lock limit are set before the first read, and need to stay ahead of
            // it.
            Transaccao t(db);
            iniciaInstantaneo(db);
            // A table another session keeps locked makes the copy give up, not hang.
            limitaEsperaBloqueio(db);
            for (const TabelaBd &tabela : tabelas(db)) {
                // Tables without an identity column are left out of the .dat copy, whereas the XML
                // export includes them.
                if (excluidaNaCopia(m_excluir, tabela.nome) || tabela.identidade.isEmpty())
                    continue;
                tabelaEmCurso = tabela.nome;
                accao(QStringLiteral("Abrindo as Tabelas Existentes!"));
                QList<FicheiroTabelaDat::Coluna> colunas;
                for (const ColunaBd &c : tabela.colunas)
                    colunas << colunaFicheiro(c);
                const QString caminho = pasta.filePath(m_prefixo + tabela.nome + QStringLiteral(".dat"));
                FicheiroTabelaDat::Escritor escritor(caminho);
                // The header goes before the first value, because a restore reads the columns from
                // it and checks them before touching the database.
                escritor.cabecalho(colunas);
                qint64 conta = 0;
                const QString texto = QStringLiteral("Copiando Tabela (") + tabela.nome + QStringLiteral(") registo ");
                exportaLinhas(db, tabela, [&](const LinhaTexto &l) {
                    // The three lists run in parallel: position i of the row is column i of the
                    // header, since both come from tabela.colunas. A column added to one and not
                    // to the other would shift the values that follow.
                    for (qsizetype i = 0; i < colunas.size(); ++i)
                        escritor.valor(colunas[i], l.valores[i], l.nulos[i]);
                    // m_eventRespondOcur must not be zero, as it divides the count. With 100 and a
                    // table of 250 rows, progress is reported at 100 and 200, and the total of 250
                    // after the loop.
                    if (++conta % m_eventRespondOcur == 0)
                        progresso(texto, conta);
                });
                escritor.fecha();
                accao(texto + QString::number(conta));
                ficheiros << caminho;
            }
            t.confirmar();
        }
        // The tables are done, so a failure from here on belongs to the archive; an empty name
        // keeps falha from blaming a lock on the last table.
        tabelaEmCurso.clear();
        compacta(ficheiros + m_addFiles, blnShowMSG, TituloExportacao);
        r.feito = true;
    } catch (const RuntimeError &e) {
        falha(r, origem, e, tabelaEmCurso, false, QStringLiteral("ExportDataBin_"), TituloExportacao, blnShowMSG);
    }
    // Reached after success and after a caught failure alike. The source is closed only now
    // because falha may still query it to find out who holds a lock.
    Mervo::Fecha_Conneccao(origem);
    Mervo::Fecha_Conneccao(servidor);
    return r;
}

// Runs inside the restore's transaction, so a later failure undoes these changes too. The table
// name is written through the reference before each change, which lets the caller's catch say
// where it stopped. Tables without a file are passed over, as they have no plan.
void CImportExportXML::ajustaEstrutura(const QSqlDatabase &db, const QList<Alvo> &alvos, QString &tabelaEmCurso)
{
    for (const Alvo &a : alvos) {
        if (a.ficheiro.isEmpty())
            continue;
        tabelaEmCurso = a.tabela.nome;
        accao(QStringLiteral("Verificando Estrutura da Tabela (") + a.tabela.nome + u')');
        mudaEstrutura(db, a.sqlNome, a.plano.estrutura);
    }
}

CImportExportXML::Resultado CImportExportXML::ImportDataBin(bool blnShowMSG, bool)
{
    Resultado r;
    Ponteiro::Ocupado ocupado;
    std::unique_ptr<QTemporaryDir> propria;
    QString tabelaEmCurso;
    Ligacao destino;
    QString faltam;
    // A blank m_excluir does not empty m_listaExclusao; the list already there stays in force.
    if (!m_excluir.trimmed().isEmpty())
        m_listaExclusao = SplitList(m_excluir);
    try {
        QDir pasta(pastaDaOperacao(propria));
        accao(QStringLiteral("Descompactando Informação"));
        for (const QString &f : pasta.entryList({m_prefixo + QStringLiteral("*.dat")}, QDir::Files))
            pasta.remove(f);
        // Extraction comes before the destination is opened, so an archive that cannot be read or
        // unpacked ends the restore without touching the database.
        const auto extraccao = ZipArchive::extract(m_zip, QStringLiteral("*.dat"), pasta.path(),
                                                   [this](const QString &item, int p) { emit progressoZip(item, p); },
                                                   soFicheirosDasTabelas(m_prefixo, QStringLiteral(".dat")));
        if (!extraccao.ok) {
            falhaExtraccao(r, extraccao, pasta.path());
            return r;
        }

        accao(QStringLiteral("Abrindo Conecções no Destino"));
        if (!abreLigacao(destino, m_baseDados, r, QStringLiteral("Falha na ligação ao servidor (base de dados destino)."),
                         blnShowMSG, TituloImportacao))
            return r;
        const QSqlDatabase db = destino.bd();
        QList<Alvo> alvos;
        QStringList tratadas;
        {
            Transaccao t(db);
            // The destination's tables lead and the files follow: a file whose table does not
            // exist in the destination is not restored, and a table without a file still gets an
            // entry so that it can be reported as missing.
            for (const TabelaBd &tabela : tabelas(db)) {
                if (excluidaNaReposicao(m_listaExclusao, tabela.nome))
                    continue;
                alvos << Alvo{tabela, QString(),
                              ficheiroDe(extraccao.ficheiros, m_prefixo + tabela.nome + QStringLiteral(".dat")), {}};
            }
            // Every data file's header is checked before any statement changes a thing.
            for (Alvo &a : alvos) {
                if (a.ficheiro.isEmpty())
                    continue;
                tabelaEmCurso = a.tabela.nome;
                const TabelaEsquema &te = NomesTransferencia::tabela(a.tabela.nome);
                a.sqlNome = te.nome;
                // This reader serves only to get the header's columns and ends with the statement;
                // the rows are read later by a new one. The plan built here decides both the
                // structure changes and the columns loaded.
                a.plano = FicheiroTabelaCabecalho::daReposicao(QFileInfo(a.ficheiro).fileName(),
                                                               FicheiroTabelaDat::Leitor(a.ficheiro).colunas(), te, a.tabela);
            }
            limitaEsperaBloqueio(db);
            QStringList repostas;
            for (const Alvo &a : std::as_const(alvos))
                if (!a.ficheiro.isEmpty())
                    repostas << a.sqlNome;
            tabelaEmCurso.clear(); // a refusal names its own table
            // Named so that it lives until the end of the block, over the structure changes, the
            // locks and the load; as an unnamed temporary it would end at once.
            const DonoDasTabelasGuardadas dono(db, repostas);
            // The structure comes before the rows because the load uses the columns of the plan,
            // which may not exist in the destination until this has run.
            ajustaEstrutura(db, alvos, tabelaEmCurso);
            // The locks on all the tables to be restored are requested before the first deletion.
            // The pointer lets a wait that fails be blamed on the right table.
            bloqueiaTodas(db, repostas, &tabelaEmCurso);
            // Rows.
            for (const Alvo &a : alvos) {
                tabelaEmCurso = a.tabela.nome;
                accao(QStringLiteral("Abrindo Tabela (") + a.tabela.nome + u')');
                if (a.ficheiro.isEmpty()) {
                    // Missing tables are collected and shown after the connection is closed, so
                    // that no dialog keeps the locks waiting for an answer.
                    if (blnShowMSG)
                        faltam += QStringLiteral("\rNos dados importados não consta a tabela ") + a.tabela.nome;
                    continue;
                }
                accao(QStringLiteral("Limpando Tabela Destino (") + a.tabela.nome + u')');
                // A restore replaces the table's rows, it does not merge them. The deletion is in
                // the same transaction as the load, so a failure brings the old rows back.
                apaga(db, a.sqlNome);
                accao(QStringLiteral("Copiando Tabela (") + a.tabela.nome + u')');
                FicheiroTabelaDat::Leitor leitor(a.ficheiro);
                Carga carga(db, a.sqlNome, a.plano.colunas);
                QList<FicheiroTabelaDat::Campo> campos;
                QByteArray valor;
                qint64 conta = 0;
                const QString texto = QStringLiteral("Copiando Tabela (") + a.tabela.nome + QStringLiteral(") registo ");
                while (leitor.linhaBruta(campos)) {
                    for (qsizetype i = 0; i < campos.size(); ++i) {
                        const FicheiroTabelaDat::Campo &c = campos[i];
                        // Values are sent to the load by position, so a field out of place would
                        // land in another column. The raw names are compared first and decoded
                        // only when they differ: "NOME" under a header "Nome" is accepted, a blank
                        // name too, but "Morada" there stops the restore.
                        if (c.nome != leitor.nomeBruto(i)) {
                            const QString nome = FicheiroTabelaDat::Leitor::nome(c);
                            if (!nome.trimmed().isEmpty()
                                && nome.compare(leitor.colunas()[i].nome, Qt::CaseInsensitive) != 0)
                                throw RuntimeError(ErroNumero::ConteudoNaoSuportado,
                                                   QStringLiteral("%1: a coluna %2 não está no lugar de %3.")
                                                       .arg(a.tabela.nome, nome, leitor.colunas()[i].nome));
                        }
                        // The reader says which form the value has, so that a Null and an empty
                        // text reach the load as different things. The buffer is reused from field
                        // to field and holds only the latest value.
                        switch (leitor.valor(c, valor)) {
                        case FicheiroTabelaDat::Forma::Nulo: carga.nulo(); break;
                        case FicheiroTabelaDat::Forma::Texto: carga.texto(valor); break;
                        case FicheiroTabelaDat::Forma::Bytes: carga.bytes(valor); break;
                        }
                    }
                    carga.fimLinha();
                    if (++conta % m_eventRespondOcur == 0)
                        progresso(texto, conta);
                }
                carga.termina();
                accao(texto + QString::number(conta));
            }
            tabelaEmCurso.clear();
            t.confirmar();
            // Set only once the commit has gone through. If the steps after it fail, the result
            // says alterou without feito: the data was replaced although the operation did not
            // finish.
            r.alterou = true;
        }
        tratadas.clear();
        accao(QStringLiteral("Verificando os Dados Copiados! (ChkPnt)"));
        // Outside the transaction, so a failure here is reported but no longer undoes the restored
        // rows.
        for (const Alvo &a : alvos)
            if (!a.ficheiro.isEmpty())
                analisa(db, a.sqlNome);
        for (const QString &f : extraccao.ficheiros)
            QFile::remove(f);
        accao(QStringLiteral("Verificando os Dados Copiados! (Shrk)"));
        accao(QStringLiteral("Verificando os Dados Copiados! (Shrk)"));
        r.feito = true;
    } catch (const RuntimeError &e) {
        // After a failure only the failure is told, not the list of missing tables.
        faltam.clear();
        falha(r, destino, e, tabelaEmCurso, true, QStringLiteral("ImportDataBin_"), TituloImportacao, blnShowMSG);
    }
    Mervo::Fecha_Conneccao(destino);
    if (!faltam.trimmed().isEmpty())
        Prompter::actual().alertInfo(TituloImportacao, faltam, 0, QStringLiteral("&Ok"));
    return r;
}

// A question asked ahead of a restore, without any dialog. An empty list has two meanings: no
// table would be refused, or the archive or the database could not be read. The caller cannot tell
// them apart, so it must not take an empty list as a promise that the restore will succeed.
QList<TabelaRecusada> CImportExportXML::TabelasRecusadas()
{
    if (!m_excluir.trimmed().isEmpty())
        m_listaExclusao = SplitList(m_excluir);
    QStringList membros;
    {
        // The inner block closes the archive as soon as its names are read, before the connection
        // is opened.
        const ZipArchive::Leitura arquivo(m_zip);
        if (!arquivo.aberta())
            return {};
        membros = arquivo.nomes();
    }
    Ligacao destino;
    if (!abreLigacao(destino, m_baseDados))
        return {};
    QList<TabelaRecusada> r;
    try {
        const QSqlDatabase db = destino.bd();
        QList<TabelaBd> repostas;
        // Applies the same exclusions as ImportDataBin and requires a matching .dat member, so
        // that it asks only about tables which that restore would replace.
        for (const TabelaBd &t : tabelas(db))
            if (!excluidaNaReposicao(m_listaExclusao, t.nome)
                && membros.contains(m_prefixo + t.nome + QStringLiteral(".dat"), Qt::CaseInsensitive))
                repostas << t;
        r = tabelasRecusadas(db, repostas);
    } catch (const RuntimeError &) {
        r.clear(); // the restore meets the same failure and reports it
    }
    Mervo::Fecha_Conneccao(destino);
    return r;
}

namespace {

// Only the list counts here: unlike the .dat rules, LOCK tables and dtproperties get no special
// treatment.
bool excluidaXml(const QStringList &lista, const QString &tabela)
{
    for (const QString &e : lista)
        if (!e.isEmpty() && e.compare(tabela, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

CImportExportXML::Resultado CImportExportXML::ExportDataXML(bool blnShowMSG, const QString &)
{
    Resultado r;
    Ponteiro::Ocupado ocupado;
    std::unique_ptr<QTemporaryDir> propria;
    QString tabelaEmCurso;
    Ligacao servidor;
    Ligacao origem;
    if (!m_excluir.trimmed().isEmpty())
        m_listaExclusao = SplitList(m_excluir);
    try {
        QDir pasta(pastaDaOperacao(propria));
        for (const QString &f : pasta.entryList({m_prefixo + QStringLiteral("*.xml")}, QDir::Files))
            pasta.remove(f);
        accao(QStringLiteral("Abrindo Conecção com o Servidor!"));
        if (!abreLigacao(servidor, QStringLiteral("master"), r, QStringLiteral("Erro ao efetuar ligação com o Servidor"),
                         blnShowMSG, TituloExportacaoXml))
            return r;
        if (!abreLigacao(origem, m_baseDados, r,
                         QStringLiteral("Erro ao tentar abrir a base de dados origem (%1)").arg(m_baseDados), blnShowMSG,
                         TituloExportacaoXml)) {
            Mervo::Fecha_Conneccao(servidor);
            return r;
        }
        QStringList ficheiros;
        {
            const QSqlDatabase db = origem.bd();
            accao(QStringLiteral("Abrindo as Tabelas Existentes!"));
            Transaccao t(db);
            iniciaInstantaneo(db);
            // A table another session keeps locked makes the copy give up, not hang.
            limitaEsperaBloqueio(db);
            // Taken by value because the identity column may be added to it below.
            for (TabelaBd tabela : tabelas(db)) {
                if (excluidaXml(m_listaExclusao, tabela.nome))
                    continue;
                tabelaEmCurso = tabela.nome;
                accao(QStringLiteral("Exportando Tabela (") + tabela.nome + u')');
                // The identity is placed first among the columns, and exportaLinhas receives the
                // same extended list. For a table with Nome and Morada the file gets the identity,
                // Nome and Morada, in that order, with the values lined up.
                if (!tabela.identidade.isEmpty()) {
                    ColunaBd id;
                    id.nomePg = tabela.identidade;
                    id.nome = Esquema::nomeColuna(tabela.nome, tabela.identidade);
                    id.genero = Genero::Numerico;
                    tabela.colunas.prepend(id);
                }
                QList<FicheiroTabelaXml::Coluna> colunas;
                for (const ColunaBd &c : tabela.colunas)
                    colunas << FicheiroTabelaXml::Coluna{c.nome, c.genero, c.tamanho};
                const QString caminho = pasta.filePath(m_prefixo + tabela.nome + QStringLiteral(".xml"));
                FicheiroTabelaXml::Escritor escritor(caminho, colunas);
                exportaLinhas(db, tabela, [&](const LinhaTexto &l) { escritor.linha(l.valores, l.nulos); });
                escritor.fecha();
                ficheiros << caminho;
            }
            t.confirmar();
        }
        tabelaEmCurso.clear();
        // The additional files set with setAddFiles are not packed here; they go only into the
        // .dat archive.
        compacta(ficheiros, blnShowMSG, TituloExportacaoXml);
        r.feito = true;
    } catch (const RuntimeError &e) {
        falha(r, origem, e, tabelaEmCurso, false, QStringLiteral("ExportDataXML_"), TituloExportacaoXml, blnShowMSG);
    }
    Mervo::Fecha_Conneccao(origem);
    Mervo::Fecha_Conneccao(servidor);
    return r;
}

CImportExportXML::Resultado CImportExportXML::ImportDataXML(bool blnShowMSG)
{
    Resultado r;
    Ponteiro::Ocupado ocupado;
    std::unique_ptr<QTemporaryDir> propria;
    QString tabelaEmCurso;
    Ligacao destino;
    if (!m_excluir.trimmed().isEmpty())
        m_listaExclusao = SplitList(m_excluir);
    try {
        const QDir pasta(pastaDaOperacao(propria));
        accao(QStringLiteral("Descompactando Informação"));
        const auto extraccao = ZipArchive::extract(m_zip, QStringLiteral("*.xml"), pasta.path(),
                                                   [this](const QString &item, int p) { emit progressoZip(item, p); },
                                                   soFicheirosDasTabelas(m_prefixo, QStringLiteral(".xml")));
        if (!extraccao.ok) {
            falhaExtraccao(r, extraccao, pasta.path());
            return r;
        }
        accao(QStringLiteral("Abrindo Conecções no Destino"));
        if (!abreLigacao(destino, m_baseDados, r,
                         QStringLiteral("Erro ao tentar abrir a a base de dados destino (%1) ").arg(m_baseDados),
                         blnShowMSG, TituloImportacaoXml))
            return r;
        {
            const QSqlDatabase db = destino.bd();
            Transaccao t(db);
            QList<TabelaBd> lista;
            for (const TabelaBd &tabela : tabelas(db))
                if (!excluidaXml(m_listaExclusao, tabela.nome))
                    lista << tabela;
            const auto ficheiroXml = [&](const TabelaBd &tabela) {
                return ficheiroDe(extraccao.ficheiros, m_prefixo + tabela.nome + QStringLiteral(".xml"));
            };
            // Every file's columns are checked before any statement changes a thing.
            QList<FicheiroTabelaCabecalho::PlanoXml> planos;
            for (const TabelaBd &tabela : std::as_const(lista)) {
                const QString ficheiro = ficheiroXml(tabela);
                if (ficheiro.isEmpty()) {
                    // An empty plan holds the place of a table without a file, so that planos[n]
                    // still belongs to lista[n]. With tables A, B and C and no file for B, C keeps
                    // index 2; skipping B would give C's plan to B.
                    planos.append(FicheiroTabelaCabecalho::PlanoXml{});
                    continue;
                }
                tabelaEmCurso = tabela.nome;
                // The reader gets limits derived from the destination table, and the same limits
                // are used again when the rows are read. No structure is adjusted in this restore:
                // the plan only says which columns of the file are loaded.
                planos.append(FicheiroTabelaCabecalho::daReposicaoXml(QFileInfo(ficheiro).fileName(),
                                                                      FicheiroTabelaXml::Leitor(
                                                                          ficheiro, FicheiroTabelaCabecalho::limitesXml(tabela))
                                                                          .colunas(),
                                                                      NomesTransferencia::tabela(tabela.nome), tabela));
            }
            limitaEsperaBloqueio(db);
            QStringList repostas;
            for (const TabelaBd &tabela : std::as_const(lista))
                if (!ficheiroXml(tabela).isEmpty())
                    repostas << NomesTransferencia::tabela(tabela.nome).nome;
            tabelaEmCurso.clear(); // a refusal names its own table
            const DonoDasTabelasGuardadas dono(db, repostas);
            // All of them before any row changes, in the order the program's writers take them.
            bloqueiaTodas(db, repostas, &tabelaEmCurso);
            for (qsizetype n = 0; n < lista.size(); ++n) {
                const TabelaBd &tabela = lista[n];
                // Set again for each table, since the lock step may have left another name in it.
                tabelaEmCurso = tabela.nome;
                accao(QStringLiteral("Abrindo Tabela (") + tabela.nome + u')');
                const QString ficheiro = ficheiroXml(tabela);
                if (ficheiro.isEmpty()) {
                    if (blnShowMSG)
                        Prompter::actual().alertInfo(QStringLiteral("Importação de dados (XML)"),
                                                     QStringLiteral("Dos dados importados não consta a tabela ") + tabela.nome
                                                         + u'!',
                                                     0, QStringLiteral("&Ok"));
                    continue;
                }
                const TabelaEsquema &te = NomesTransferencia::tabela(tabela.nome);
                accao(QStringLiteral("Limpando Tabela Destino (") + tabela.nome + u')');
                apaga(db, te.nome);
                FicheiroTabelaXml::Leitor leitor(ficheiro, FicheiroTabelaCabecalho::limitesXml(tabela));
                // The identity is left to the server; every other column keeps its value or NULL.
                const QStringList &colunas = planos[n].colunas;
                // Holds, for each column loaded, its position in the file. For a file with the
                // identity, Nome and Morada, the columns are Nome and Morada and the indices 1 and
                // 2, so the row sent is valores[1], valores[2].
                const QList<qsizetype> &indices = planos[n].indices;
                accao(QStringLiteral("Copiando Tabela (") + tabela.nome + u')');
                const QString texto = QStringLiteral("Copiando Tabela (") + tabela.nome + QStringLiteral(") registo ");
                qint64 conta = 0;
                // Without columns to load no Carga is made and no row is read, so the count shown
                // is 0.
                if (!colunas.isEmpty()) {
                    Carga carga(db, te.nome, colunas);
                    QList<QVariant> valores;
                    // One row buffer serves the whole table; all its positions are overwritten for
                    // each row, so nothing carries over from the previous one.
                    QList<QVariant> linha(indices.size());
                    while (leitor.linha(valores)) {
                        for (qsizetype j = 0; j < indices.size(); ++j)
                            linha[j] = valores[indices[j]];
                        carga.linha(linha);
                        if (++conta % m_eventRespondOcur == 0)
                            accao(texto + QString::number(conta));
                    }
                    carga.termina();
                }
                accao(texto + QString::number(conta));
            }
            tabelaEmCurso.clear();
            // Up to this commit an exception undoes the deletions and loads of all the tables
            // together, so the destination is never left with only some of them replaced.
            t.confirmar();
        }
        // Reached only after the commit; when the restore fails, the extracted files are not
        // removed by this loop.
        for (const QString &f : extraccao.ficheiros)
            QFile::remove(f);
        accao(QStringLiteral("Verificando os Dados Copiados!"));
        accao(QStringLiteral("Transferência Terminada!"));
        r.feito = true;
    } catch (const RuntimeError &e) {
        falha(r, destino, e, tabelaEmCurso, true, QStringLiteral("ImportDataXML_"), TituloImportacaoXml, blnShowMSG);
    }
    Mervo::Fecha_Conneccao(destino);
    return r;
}
