/*
 * Builds the editor for one document-history entry and drives it from opening to save. Opening
 * fills the fields and the file list, either from the database or with defaults; the buttons then
 * change only the list and a set of pending removals. Viewing and exporting read a stored file's
 * bytes and write them to disk as a copy. Saving gathers fields, removals and unstored rows into
 * one `Gravacao`, has it written in a single call, refreshes the history and closes. A row number
 * of 0 marks a file that is listed but not yet stored, and every button that acts on a file
 * depends on it.
 */
#include "lists/historico_documentos_entrada.h"

#include "app/decora_form.h"
#include "controls/controlo_base.h"
#include "controls/edatas.h"
#include "lists/captura_documento.h"
#include "lists/clistviewmanager.h"
#include "lists/grid_view.h"
#include "lists/historico_documentos.h"
#include "lists/historico_documentos_dados.h"
#include "services/import_export_files_db.h"
#include "services/mervo.h"
#include "util/abridor.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/relatorio_erro.h"
#include "util/relogio.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

// The common end of the handlers' catch blocks: the pointer goes back to normal before the message
// shows, then the exception is turned into an `ErrorInfo` whose number and description are
// displayed under the caption and the procedure name given.
void reporta(const QString &caption, const char *procedimento, const std::exception &e)
{
    Ponteiro::normal();
    const ErrorInfo erro = ErroDeExcepcao(e);
    Prompter::actual().alertError(caption, QString::fromLatin1(procedimento), 0, erro.number, erro.description,
                                  &erro);
}

// A stored path's file name as a name to write on this workstation: one that stays inside the
// folder it is written to.
QString nomeParaDisco(const QString &nome)
{
    // The name comes from a stored path, so a name that `nomeSimples` refuses is replaced whole by
    // "Documento", without an extension, rather than repaired.
    return cImportExportFilesDB::nomeSimples(nome) ? nome : QStringLiteral("Documento");
}

// The folders of the copies handed to the desktop's viewer: the viewer reads them after this
// editor is gone, so they last until the program ends.
QList<std::shared_ptr<QTemporaryDir>> &pastasConsultadas()
{
    // `QTemporaryDir` cannot be copied, hence the shared pointers. Being static, the list is
    // destroyed at program exit, and each folder is removed with its last pointer.
    static QList<std::shared_ptr<QTemporaryDir>> pastas;
    return pastas;
}

// Writes all the bytes or throws. `QSaveFile` works on a temporary file and replaces the target
// only in `commit`, so a failure leaves an existing target as it was.
void escreve(QSaveFile &f, const QByteArray &bytes)
{
    // The order matters: `commit` is reached only after a complete write. A short write, or -1 on
    // error, differs from `bytes.size()` and ends in the throw.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw RuntimeError(ErroNumero::AcessoNegadoFicheiro, f.errorString());
}

} // namespace

// Builds the controls and connects them, but loads nothing: the list manager `m_lista` does not
// exist until `prepara` runs, so the button handlers must not be used before it.
frmHistDocBinIns::frmHistDocBinIns(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHistDocBinIns"));
    setWindowTitle(QStringLiteral("Histórico de Documentos"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Positions and sizes are given in twips, 1440 to the inch. At 96 dpi 15 twips make a pixel,
    // so the window of 10245 by 5325 comes to 683 by 355 pixels.
    auto px = [this](int twips) { return ControloBase::twipsParaPixels(this, twips); };
    setFixedSize(px(10245), px(5325));

    // The labels of the one-line fields are placed 45 twips below the top of their field (165
    // against 120, 585 against 540) so that the texts line up.
    auto rotulo = [&](const QString &texto, int y) {
        auto *l = new QLabel(texto, this);
        l->setGeometry(px(120), px(y), px(1200), px(285));
        return l;
    };
    rotulo(QStringLiteral("Data"), 165);
    m_edatData = new Edatas(this);
    m_edatData->setObjectName(QStringLiteral("edatData"));
    m_edatData->setTag(QStringLiteral("1"));
    m_edatData->setGeometry(px(1440), px(120), px(1695), px(360));

    rotulo(QStringLiteral("Assunto"), 585);
    m_txtAssunto = new QLineEdit(this);
    m_txtAssunto->setObjectName(QStringLiteral("txtAssunto"));
    // `QLineEdit` applies this limit to text set by code as well as to typing, so a longer default
    // subject is cut to 70 characters too.
    m_txtAssunto->setMaxLength(70);
    m_txtAssunto->setProperty("Tag", QStringLiteral("1"));
    m_txtAssunto->setGeometry(px(1440), px(540), px(8640), px(360));
    // Lets `eventFilter` see the moment the subject receives the focus.
    m_txtAssunto->installEventFilter(this);

    rotulo(QStringLiteral("Observação"), 1005);
    m_txtObservacoes = new QPlainTextEdit(this);
    m_txtObservacoes->setObjectName(QStringLiteral("txtObservacoes"));
    m_txtObservacoes->setProperty("Tag", QStringLiteral("1"));
    m_txtObservacoes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the notes for the next control instead of inserting a tab character.
    m_txtObservacoes->setTabChangesFocus(true);
    m_txtObservacoes->setGeometry(px(1440), px(960), px(8640), px(960));

    rotulo(QStringLiteral("Documentos"), 2040);
    m_lvwDocumentos1 = new GridView(this);
    m_lvwDocumentos1->setObjectName(QStringLiteral("lvwDocumentos1"));
    m_lvwDocumentos1->setProperty("Tag", QStringLiteral("1"));
    m_lvwDocumentos1->setGeometry(px(1440), px(2040), px(8640), px(2040));

    auto botao = [&](const QString &nome, const QString &texto, int x, int y, int w) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nome);
        // Buttons in a `QDialog` are auto-default unless told otherwise, and Enter in a field
        // would then press one of them. With both settings off, Enter saves or cancels nothing by
        // accident.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setProperty("Tag", QStringLiteral("1"));
        b->setGeometry(px(x), px(y), px(w), px(405));
        return b;
    };
    auto *cmdAddDoc = botao(QStringLiteral("cmdAddDoc"), QStringLiteral("&Adicionar Documento"), 1440, 4170, 2070);
    auto *cmdSeeDoc = botao(QStringLiteral("cmdSeeDoc"), QStringLiteral("C&onsultar Documento"), 3630, 4170, 2070);
    auto *cmdDelDoc = botao(QStringLiteral("cmdDelDoc"), QStringLiteral("&Eliminar Documento"), 5820, 4170, 2070);
    auto *cmdExportDoc =
        botao(QStringLiteral("cmdExportDoc"), QStringLiteral("E&xportar Documento"), 8010, 4170, 2070);
    auto *cmdGravar = botao(QStringLiteral("cmdGravar"), QStringLiteral("&Gravar"), 6600, 4800, 1695);
    auto *cmdCancelar = botao(QStringLiteral("cmdCancelar"), QStringLiteral("&Cancelar"), 8385, 4800, 1695);

    connect(cmdAddDoc, &QPushButton::clicked, this, &frmHistDocBinIns::cmdAddDoc_Click);
    connect(cmdSeeDoc, &QPushButton::clicked, this, &frmHistDocBinIns::cmdSeeDoc_Click);
    connect(cmdDelDoc, &QPushButton::clicked, this, &frmHistDocBinIns::cmdDelDoc_Click);
    connect(cmdExportDoc, &QPushButton::clicked, this, &frmHistDocBinIns::cmdExportDoc_Click);
    connect(cmdGravar, &QPushButton::clicked, this, &frmHistDocBinIns::cmdGravar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmHistDocBinIns::cmdCancelar_Click);

    // `cmdAddDoc_Click` goes through this function object and never calls `frmDoc` directly, which
    // is what makes the dialog replaceable.
    m_pedeDocumento = [](QWidget *pai, QString &caminho, QString &data) {
        return frmDoc::ShowDoc(pai, caminho, data);
    };
    RegistoForms::registar(this);
}

// Covers an editor destroyed without a close event, as when `prepara` refuses. After a normal
// close the call does nothing, because `descarrega` runs once only.
frmHistDocBinIns::~frmHistDocBinIns() { descarrega(); }

// A refused editor was never shown, so no close would delete it and it is deleted here by hand.
// One that is shown belongs to itself: a caller must not use the returned pointer after the close.
frmHistDocBinIns *frmHistDocBinIns::ShowIns(frmHistDocBin *ParentForm, CListViewManager *clsListView,
                                            const QString &Modo, const QString &strIDProcesso, qint64 NumRegisto,
                                            const QString &Assunto)
{
    auto *editor = new frmHistDocBinIns(ParentForm);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    if (!editor->prepara(ParentForm, clsListView, Modo, strIDProcesso, NumRegisto, Assunto)) {
        delete editor;
        return nullptr;
    }
    // Set before `show`, since Qt does not apply a change of modality to a window already visible.
    editor->setWindowModality(Qt::WindowModal);
    editor->show();
    return editor;
}

// Resets the editing state, builds the list's columns and only then loads, because rows need the
// columns to be there. Mode "A" can return false, when the row is gone or a read fails; any other
// mode counts as a new entry and returns true.
bool frmHistDocBinIns::prepara(frmHistDocBin *ParentForm, CListViewManager *clsListView, const QString &Modo,
                               const QString &strIDProcesso, qint64 NumRegisto, const QString &Assunto)
{
    m_parentForm = ParentForm;
    m_listaHistorico = clsListView;
    // Upper case once here, so that the comparisons with "A" below also accept "a".
    m_modo = Modo.toUpper();
    m_numRegisto = NumRegisto;
    m_assunto = Assunto;
    m_chave = strIDProcesso;
    m_subProcesso.clear();
    m_subProcessoSorteado = false;

    setWindowTitle(m_modo == u"A" ? QStringLiteral("Histórico de Documentos - Alteração:")
                                  : QStringLiteral("Histórico de Documentos - Introdução:"));
    setWindowIcon(IconeAplicacao());
    EDiv::CenterForm(this, ParentForm);
    Prepara_Form(this);
    m_lista = std::make_unique<CListViewManager>();
    m_lista->setParentForm(this);
    m_lista->setListView(m_lvwDocumentos1);
    // The row number has no column of its own: it is kept as the list's id field and read back by
    // that name when a file is viewed, exported, removed or saved.
    m_lista->setIdField(QStringLiteral("NumRegisto"));
    m_lista->AppendColumns(QStringLiteral("Documento/Ficheiro"), 3000, 0, 0, 0, QString(), QStringLiteral("DocName"));
    m_lista->AppendColumns(QStringLiteral("Data"), 1000, 2, 3, 0, QString(), QStringLiteral("FileDate"));
    m_lista->AppendColumns(QStringLiteral("Hora"), 800, 2, 5, 0, QString(), QStringLiteral("FileTime"));
    m_lista->AppendColumns(QStringLiteral("Caminho do Ficheiro"), 3480, 0, 0, 0, QString(),
                           QStringLiteral("FilePath"));
    m_remocoes.clear();

    if (m_modo == u"A") {
        try {
            const auto entrada = HistoricoDocumentos::LeEntrada(NumRegisto);
            if (!entrada) {
                Prompter::actual().alertInfo(QStringLiteral("Atenção:"),
                                             QStringLiteral("O registo selecionado foi eliminado por outro utilizador!"),
                                             2, QStringLiteral("&Ok"));
                return false;
            }
            // The key and sub-process come from the row just read, replacing the caller's key, so
            // that the files listed and a later save belong to that same entry.
            m_chave = entrada->IDProcesso;
            m_subProcesso = entrada->SubProcesso;
            m_edatData->setConteudoAMD(entrada->Data);
            m_txtAssunto->setText(entrada->Assunto);
            m_txtObservacoes->setPlainText(entrada->Observacoes);
            for (const HistoricoDocumentos::Ficheiro &f :
                 HistoricoDocumentos::LeFicheiros(m_chave, m_subProcesso)) {
                // The `SetColumnValue` calls name no row, so each set must directly follow the
                // `AddNewItem` that made its row.
                m_lista->AddNewItem(0);
                m_lista->SetColumnValue(QStringLiteral("NumRegisto"), f.NumRegisto);
                m_lista->SetColumnValue(QStringLiteral("FilePath"), f.FilePath);
                m_lista->SetColumnValue(QStringLiteral("DocName"), Mervo::Nome_do_Ficheiro_str(f.FilePath));
                m_lista->SetColumnValue(QStringLiteral("FileDate"), f.FileDate);
                m_lista->SetColumnValue(QStringLiteral("FileTime"), f.FileTime);
            }
        } catch (const std::exception &e) {
            // An entry that cannot be read is not edited: its save would make a second one.
            reporta(windowTitle(), "ShowIns", e);
            return false;
        }
    } else {
        // A new entry starts with the program clock's current day, in the year-month-day form that
        // the date control takes here and gives back on saving.
        m_edatData->setConteudoAMD(Relogio::actual().hoje().toString(QStringLiteral("yyyy-MM-dd")));
        m_txtAssunto->setText(Assunto);
    }
    return true;
}

// Only the path and the modification time are taken now; the contents are read from the path when
// the entry is saved. The time is cut to minutes, so 14:07:59 is listed as "14:07". The same path
// added twice gives two rows.
void frmHistDocBinIns::acrescentaFicheiro(const QString &caminho)
{
    const QDateTime modificado = QFileInfo(caminho).lastModified();
    m_lista->AddNewItem(0);
    // Marks the row as not stored: saving picks it up as new, while viewing and exporting refuse
    // it.
    m_lista->SetColumnValue(QStringLiteral("NumRegisto"), qint64(0));
    m_lista->SetColumnValue(QStringLiteral("FilePath"), caminho);
    m_lista->SetColumnValue(QStringLiteral("DocName"), Mervo::Nome_do_Ficheiro_str(caminho));
    m_lista->SetColumnValue(QStringLiteral("FileDate"), modificado.toString(QStringLiteral("yyyy-MM-dd")));
    m_lista->SetColumnValue(QStringLiteral("FileTime"), modificado.toString(QStringLiteral("HH:mm")));
}

// 0 means the selected file is not stored yet; `toLongLong` also gives 0 for a value that is not a
// number.
qint64 frmHistDocBinIns::numRegistoSeleccionado() const
{
    return m_lista->GetColumnValue(QStringLiteral("NumRegisto")).toLongLong();
}

QString frmHistDocBinIns::nomeSeleccionado() const
{
    return m_lista->GetColumnValue(QStringLiteral("DocName")).toString();
}

// A cancelled dialog, or no dialog set at all, leaves the list as it was and puts the focus back
// on it.
void frmHistDocBinIns::cmdAddDoc_Click()
{
    QString caminho;
    QString data;
    if (!m_pedeDocumento || !m_pedeDocumento(this, caminho, data)) {
        m_lvwDocumentos1->setFocus(Qt::OtherFocusReason);
        return;
    }
    acrescentaFicheiro(caminho);
}

// Removes the file from the list only; the database is untouched until the entry is saved, so
// cancelling the editor keeps the stored file.
void frmHistDocBinIns::cmdDelDoc_Click()
{
    if (m_lvwDocumentos1->linhas() == 0) {
        m_lvwDocumentos1->setFocus(Qt::OtherFocusReason);
        return;
    }
    try {
        if (Prompter::actual().alertDelete(QStringLiteral("Eliminação de documento:"),
                                           QStringLiteral("Confirma a eliminação do documento selecionado?"),
                                           QStringLiteral("Confirma a eliminação?"))
            == 1) {
            // Read before the row leaves the list, as the number goes with it. A file with number
            // 0 has nothing stored to delete, so it is not noted among the removals.
            if (const qint64 n = numRegistoSeleccionado(); n != 0)
                m_remocoes.append(n);
            m_lista->RemoveItemIndex(0);
        }
    } catch (const std::exception &e) {
        reporta(windowTitle(), "cmdDelDoc", e);
    }
    m_lvwDocumentos1->setFocus(Qt::OtherFocusReason);
}

// Shows a stored file through a read-only copy in a temporary folder. A file just added has no
// bytes in the database yet and gets a message instead.
void frmHistDocBinIns::cmdSeeDoc_Click()
{
    m_lvwDocumentos1->setFocus(Qt::OtherFocusReason);
    if (m_lvwDocumentos1->linhas() == 0)
        return;
    const qint64 numRegisto = numRegistoSeleccionado();
    if (numRegisto == 0) {
        Prompter::actual().alertInfo(QStringLiteral("Não é possível exportar o documento"),
                                     QStringLiteral("O documento selecionado não se encontra gravado na base de dados!"),
                                     0, QStringLiteral("&Ok"));
        m_lvwDocumentos1->setFocus(Qt::OtherFocusReason);
        return;
    }
    try {
        QString copia;
        // An empty optional means the row is gone, and `copia` then stays empty for the test
        // below. A stored file of zero bytes still counts as found. Read errors go to the catch.
        if (const auto documento = HistoricoDocumentos::LeDocumento(numRegisto)) {
            // A folder of its own for each view: an older copy of the same name never shows instead.
            auto pasta = std::make_shared<QTemporaryDir>();
            if (!pasta->isValid())
                throw RuntimeError(ErroNumero::CaminhoInvalido, pasta->errorString());
            copia = pasta->filePath(nomeParaDisco(nomeSeleccionado()));
            QSaveFile f(copia);
            escreve(f, *documento);
            // The viewer works on a copy and nothing reads it back, so changes made there would
            // never reach the database; hence no write permission.
            QFile::setPermissions(copia, QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup
                                             | QFileDevice::ReadOther);
            // Kept only once the copy is complete. If something throws earlier, the local pointer
            // is the last one and the folder disappears with it.
            pastasConsultadas().append(std::move(pasta));
        }
        if (copia.isEmpty()) {
            Prompter::actual().alertInfo(QStringLiteral("Consulta de documento"),
                                         QStringLiteral("O documento não foi encontrado."), 2, QStringLiteral("&Ok"));
            return;
        }
        Abridor::actual().abrirFicheiro(copia, this);
    } catch (const std::exception &e) {
        reporta(windowTitle(), "cmdSeeDoc", e);
    }
}

// Writes a stored file into a folder the user picks. Every check and question comes before the
// write, so giving up at any of them leaves the disk unchanged.
void frmHistDocBinIns::cmdExportDoc_Click()
{
    if (m_lvwDocumentos1->linhas() == 0) {
        m_lvwDocumentos1->setFocus(Qt::OtherFocusReason);
        return;
    }
    try {
        // An empty result means no folder was chosen.
        const QString pasta = EDiv::BrowseForFolder(this, QStringLiteral("Indique o Destino do Ficheiro:"));
        if (pasta.isEmpty()) {
            m_lvwDocumentos1->setFocus(Qt::OtherFocusReason);
            return;
        }
        const qint64 numRegisto = numRegistoSeleccionado();
        if (numRegisto == 0) {
            Prompter::actual().alertInfo(
                QStringLiteral("Não é possível exportar o documento"),
                QStringLiteral("O documento selecionado não se encontra gravado na base de dados!"), 0,
                QStringLiteral("&Ok"));
            m_lvwDocumentos1->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (!QFileInfo(pasta).isDir())
            return;
        const QString alvo = QDir(pasta).filePath(nomeParaDisco(nomeSeleccionado()));
        const QFileInfo existente(alvo);
        // When the name is taken, the user sees both modification times, the disk file's and the
        // one listed for the stored file, and only answer 1 (Sim) goes on to overwrite.
        if (existente.exists()) {
            EDiv &ediv = EDiv::partilhado();
            const QDateTime modificado = existente.lastModified();
            const QString mensagem =
                QStringLiteral("O Ficheiro Actualmente no Sistema Foi Modificado pela última vez em:\r")
                + ediv.GData(modificado.toString(QStringLiteral("yyyy-MM-dd"))) + u' '
                + ediv.GHora(modificado.toString(QStringLiteral("HH:mm:ss")), false, false) + QStringLiteral("\r\r")
                + QStringLiteral("O Ficheiro Existente na Base de Dados Foi Modificado pela última vez em:\r")
                + ediv.GData(m_lista->GetColumnValue(QStringLiteral("FileDate")).toString()) + u' '
                + ediv.GHora(m_lista->GetColumnValue(QStringLiteral("FileTime")).toString(), false, false) + u'.';
            if (Prompter::actual().alertYesNo(QStringLiteral("Exportar Documento para Disco"), mensagem,
                                              QStringLiteral("Sobrepor o ficheiro existente no sistema?"), 1,
                                              QStringLiteral("&Sim"), QStringLiteral("&Não"), 2)
                != 1) {
                m_lvwDocumentos1->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        // Declared outside the block so that it outlives `ocupado`: the busy pointer ends with the
        // block, before either message below is shown.
        std::optional<QByteArray> documento;
        {
            Ponteiro::Ocupado ocupado;
            // The row is read before the user's file is touched.
            documento = HistoricoDocumentos::LeDocumento(numRegisto);
            if (documento) {
                // `QSaveFile` refuses to open over a file that is not writable, so the owner's
                // write permission is added first. This happens only after the user agreed to
                // overwrite and the row was found.
                if (existente.exists() && !existente.isWritable())
                    QFile::setPermissions(alvo, existente.permissions() | QFileDevice::WriteOwner);
                QSaveFile f(alvo);
                escreve(f, *documento);
            }
        }
        if (!documento) {
            Prompter::actual().alertInfo(QStringLiteral("Exportação de documentos"),
                                         QStringLiteral("O documento não foi encontrado."), 2, QStringLiteral("&Ok"));
            return;
        }
        Prompter::actual().alertInfo(QStringLiteral("Exportação de documentos"), QStringLiteral("Exportação terminada!"),
                                     0, QStringLiteral("&Ok"));
    } catch (const std::exception &e) {
        reporta(windowTitle(), "cmdExportDoc", e);
    }
}

// Checks the fields, collects the editing into one `Gravacao` and hands it to `Grava`. A blank
// date stops the save; a blank subject only asks for confirmation. The editor closes on success
// alone.
void frmHistDocBinIns::cmdGravar_Click()
{
    const QString data = m_edatData->ConteudoAMD();
    const QString assunto = m_txtAssunto->text();
    const QString observacoes = m_txtObservacoes->toPlainText();
    if (EDiv::TrimBrancos(data).isEmpty()) {
        Prompter::actual().alertInfo(QStringLiteral("Histórico de documentos"),
                                     QStringLiteral("Não pode gravar sem indicar a data!"), 2, QStringLiteral("&Ok"));
        m_edatData->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (EDiv::TrimBrancos(assunto).isEmpty()
        && Prompter::actual().alertYesNo(QStringLiteral("Histórico de Documentos:"), QStringLiteral("Registo sem Assunto"),
                                         QString(), 1, QStringLiteral("C&ontinuar"), QStringLiteral("&Voltar"), 2)
               != 1) {
        m_txtAssunto->setFocus(Qt::OtherFocusReason);
        return;
    }

    HistoricoDocumentos::Gravacao g;
    // The history window is held by a `QPointer`, which becomes null if that window is destroyed;
    // the caption is then empty.
    g.opcao = m_parentForm ? m_parentForm->windowTitle() : QString();
    g.idProcesso = m_chave;
    g.subProcesso = m_subProcesso;
    g.subProcessoSorteado = m_subProcessoSorteado;
    g.data = data;
    g.assunto = assunto;
    g.observacoes = observacoes;
    g.remocoes = m_remocoes;
    // Rows count from 1, and only those with number 0 are sent as new. With rows numbered 12, 0,
    // 0, the second and third go to `novos`, while file 12 is not mentioned and so stays as
    // stored.
    for (int r = 1; r <= m_lvwDocumentos1->linhas(); ++r)
        if (m_lista->GetColumnValue(QStringLiteral("NumRegisto"), r).toLongLong() == 0)
            g.novos.append({m_lista->GetColumnValue(QStringLiteral("FilePath"), r).toString(),
                            m_lista->GetColumnValue(QStringLiteral("FileDate"), r).toString(),
                            m_lista->GetColumnValue(QStringLiteral("FileTime"), r).toString()});
    try {
        Ponteiro::Ocupado ocupado;
        HistoricoDocumentos::Grava(g);
    } catch (const std::exception &e) {
        // Nothing of the attempt stays; the editor keeps the user's choices for another try.
        m_subProcesso = g.subProcesso;
        // The sub-process and its flag go back together: the flag tells the next try that the
        // value was drawn in this editing and may be drawn again if taken.
        m_subProcessoSorteado = g.subProcessoSorteado;
        reporta(windowTitle(), "cmdGravar", e);
        return;
    }
    m_subProcesso = g.subProcesso;
    m_subProcessoSorteado = g.subProcessoSorteado;
    // Cleared only after `Grava` returned; on a failure the list is still complete for the next
    // try.
    m_remocoes.clear();
    if (m_parentForm)
        m_parentForm->cmdRefresh_Click();
    close();
}

void frmHistDocBinIns::cmdCancelar_Click() { close(); }

// Winds the editor down once, whether reached from the close event or from the destructor: focus
// back to the history list, then the editor's own list released.
void frmHistDocBinIns::descarrega()
{
    if (m_descarregado)
        return;
    // Set before `processEvents`, which can deliver events that lead back here; the second call
    // then returns at once.
    m_descarregado = true;
    QCoreApplication::processEvents();
    // The history's list manager may already be gone, in which case its `QPointer` is null and the
    // focus is left alone.
    if (m_listaHistorico && m_listaHistorico->ListView())
        m_listaHistorico->ListView()->setFocus(Qt::OtherFocusReason);
    // Null when the editor was built but `prepara` never ran.
    if (m_lista)
        m_lista->Liberta();
}

// "&Cancelar", a successful save and the title bar's button all arrive here, so the winding down
// is done in one place.
void frmHistDocBinIns::closeEvent(QCloseEvent *e)
{
    descarrega();
    QDialog::closeEvent(e);
}

// `QDialog` answers Esc with `reject`, which would dismiss the editor and lose the unsaved
// changes. Accepting the event also keeps it from travelling on to the parent.
void frmHistDocBinIns::keyPressEvent(QKeyEvent *e)
{
    // Esc moves between fields (the keyboard routine); it never closes the editor.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Acts on the subject's focus-in and then passes the event on, so the field still does its own
// focus handling.
bool frmHistDocBinIns::eventFilter(QObject *obj, QEvent *e)
{
    if (obj == m_txtAssunto && e->type() == QEvent::FocusIn)
        EDiv::SelAoEntrar(m_txtAssunto);
    return QDialog::eventFilter(obj, e);
}
