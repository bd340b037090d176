/*
 * Builds and runs the window that lists the entries of one document key and lets the user add,
 * change, reload and delete them. The constructor only lays out the widgets; prepara creates the
 * list manager, defines the columns, stores the key and loads the rows, so it must succeed before
 * the window is of use. Two columns show the entry, and three of width 0 carry the values that
 * identify it for changing and deleting. Errors from loading and deleting are caught here and
 * shown to the user. Closing and destruction both pass through descarrega, which removes the
 * editor before the list manager is released.
 */
#include "lists/historico_documentos.h"

#include "app/decora_form.h"
#include "app/registo_ecras.h"
#include "controls/controlo_base.h"
#include "lists/clistviewmanager.h"
#include "lists/grid_view.h"
#include "lists/historico_documentos_dados.h"
#include "lists/historico_documentos_entrada.h"
#include "services/leitura_limitada.h"
#include "services/ligacao.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/relatorio_erro.h"
#include "util/teclado.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// Called inside catch blocks, so that the exception ends in a message and does not leave the slot:
// Qt's event loop does not support exceptions passing through it.
void reporta(const QString &caption, const char *procedimento, const std::exception &e)
{
    const ErrorInfo erro = ErroDeExcepcao(e);
    Prompter::actual().alertError(caption, QString::fromLatin1(procedimento), 0, erro.number, erro.description,
                                  &erro);
}

} // namespace

frmHistDocBin::frmHistDocBin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHistDocBin"));
    setWindowTitle(QStringLiteral("Guardar Documentos na Base de Dados"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto px = [this](int twips) { return ControloBase::twipsParaPixels(this, twips); };
    setFixedSize(px(10815), px(5640));

    m_lvwTabela1 = new GridView(this);
    m_lvwTabela1->setObjectName(QStringLiteral("lvwTabela1"));
    m_lvwTabela1->setGeometry(px(120), px(120), px(10575), px(4575));
    // The filter sees the list's keys before the view does, which is what lets eventFilter hold
    // back Esc and Enter.
    m_lvwTabela1->installEventFilter(this);

    int x = 120;
    // Each call places one button and moves x on by 2100 twips, the width of 1935 plus a gap of
    // 165. The fifth starts at 120 + 4 * 2100 = 8520 and ends at 10455, inside the 10815 of the
    // window.
    auto botao = [&](const QString &nome, const QString &texto) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nome);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // click one of them.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setProperty("Tag", QStringLiteral("1"));
        b->setGeometry(px(x), px(4815), px(1935), px(615));
        x += 2100;
        return b;
    };
    m_cmdAdicionar = botao(QStringLiteral("cmdAdicionar"), QStringLiteral("&Adicionar"));
    m_cmdAlterar = botao(QStringLiteral("cmdAlterar"), QStringLiteral("A&lterar"));
    m_cmdRefresh = botao(QStringLiteral("cmdRefresh"), QStringLiteral("&Refresh"));
    m_cmdEliminar = botao(QStringLiteral("cmdEliminar"), QStringLiteral("&Eliminar"));
    m_cmdFechar = botao(QStringLiteral("cmdFechar"), QStringLiteral("&Fechar"));

    connect(m_cmdAdicionar, &QPushButton::clicked, this, &frmHistDocBin::cmdAdicionar_Click);
    connect(m_cmdAlterar, &QPushButton::clicked, this, &frmHistDocBin::cmdAlterar_Click);
    connect(m_cmdRefresh, &QPushButton::clicked, this, &frmHistDocBin::cmdRefresh_Click);
    connect(m_cmdEliminar, &QPushButton::clicked, this, &frmHistDocBin::cmdEliminar_Click);
    connect(m_cmdFechar, &QPushButton::clicked, this, &frmHistDocBin::cmdFechar_Click);
    connect(m_lvwTabela1, &QAbstractItemView::doubleClicked, this, &frmHistDocBin::cmdAlterar_Click);

    RegistoForms::registar(this);
}

// Covers a window that is destroyed without having been closed, such as one whose prepara returned
// false. After a normal close the call does nothing.
frmHistDocBin::~frmHistDocBin() { descarrega(); }

void frmHistDocBin::ShowDocumentos(const QString &strIDProcesso, const QString &strCaption, const QString &Assunto)
{
    frmHistDocBin janela(QApplication::activeWindow());
    // A table held whole elsewhere is waited for one bound; past it the window is not shown.
    bool preparada = false;
    // Two separate answers are needed: executa tells whether the opening went through, preparada
    // whether there was something to show. The window is run only when both are true.
    if (AberturaLimitada::executa(QStringLiteral("A janela «") + strCaption + QStringLiteral("» não abriu"),
                                  [&] { preparada = janela.prepara(strIDProcesso, strCaption, Assunto); })
        && preparada)
        janela.exec();
}

bool frmHistDocBin::prepara(const QString &strIDProcesso, const QString &strCaption, const QString &Assunto)
{
    if (CriandoAcessos)
        return false;
    // Documents must belong to a record: a key whose record part is empty belongs to none.
    const qsizetype separador = strIDProcesso.indexOf(u'_');
    // Only the first "_" separates: "X_12" tests "12", "X_" tests an empty text and is refused,
    // and a key without "_" is tested whole.
    if (EDiv::TrimBrancos(separador < 0 ? strIDProcesso : strIDProcesso.mid(separador + 1)).isEmpty())
        return false;

    EDiv::CenterForm(this);
    m_lista = std::make_unique<CListViewManager>();
    m_lista->setParentForm(this);
    m_lista->setListView(m_lvwTabela1);
    m_lista->AppendColumns(QStringLiteral("Data"), 1500, 0, 3, 0, QString(), QStringLiteral("Data"));
    m_lista->AppendColumns(QStringLiteral("Assunto"), 8714, 0, 0, 0, QString(), QStringLiteral("Assunto"));
    // This column and the next two have width 0: cmdAlterar_Click reads NumRegisto from them, and
    // cmdEliminar_Click reads all three.
    m_lista->AppendColumns(QStringLiteral("Nº Movimento"), 0, 0, 0, 0, QString(), QStringLiteral("IDProcesso"));
    m_lista->AppendColumns(QStringLiteral("Sub.Processo"), 0, 0, 0, 0, QString(), QStringLiteral("SubProcesso"));
    m_lista->AppendColumns(QStringLiteral("NumRegisto"), 0, 0, 0, 0, QString(), QStringLiteral("NumRegisto"));
    Prepara_Form(this);

    setWindowTitle(strCaption);
    setWindowIcon(IconeAplicacao());
    m_chave = strIDProcesso;
    m_assunto = Assunto;
    // Comes after m_chave is set, because the query uses it. A failed read is reported inside, and
    // prepara still returns true.
    CarregarRegistos();
    return true;
}

void frmHistDocBin::CarregarRegistos()
{
    if (!m_lista)
        return;
    // Cleared before the read: if the query fails, the list stays empty and does not show rows of
    // an earlier load.
    m_lvwTabela1->modelo()->limpaLinhas();
    try {
        for (const HistoricoDocumentos::Entrada &e : HistoricoDocumentos::LeEntradas(m_chave)) {
            // SetColumnValue is given no row, so the row has to be added before its values are
            // set.
            m_lista->AddNewItem(0);
            m_lista->SetColumnValue(QStringLiteral("NumRegisto"), e.NumRegisto);
            m_lista->SetColumnValue(QStringLiteral("Data"), e.Data);
            m_lista->SetColumnValue(QStringLiteral("Assunto"), e.Assunto);
            m_lista->SetColumnValue(QStringLiteral("IDProcesso"), e.IDProcesso);
            m_lista->SetColumnValue(QStringLiteral("SubProcesso"), e.SubProcesso);
        }
    } catch (const std::exception &e) {
        reporta(windowTitle(), "CarregarRegistos", e);
    }
}

void frmHistDocBin::cmdAdicionar_Click() { abreEditor(QStringLiteral("N"), 0, m_assunto); }

void frmHistDocBin::cmdAlterar_Click()
{
    if (!m_lista || m_lvwTabela1->linhas() == 0)
        return;
    // The stored number tells the editor which entry to change; the subject goes empty because
    // m_assunto is only for new entries.
    abreEditor(QStringLiteral("A"), m_lista->GetColumnValue(QStringLiteral("NumRegisto")).toString().toLongLong(),
               QString());
}

void frmHistDocBin::cmdRefresh_Click() { CarregarRegistos(); }

void frmHistDocBin::cmdEliminar_Click()
{
    if (!m_lista || m_lvwTabela1->linhas() == 0) {
        m_lvwTabela1->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Read before the question is asked, so the values to delete are already fixed when the user
    // answers.
    const qint64 numRegisto = m_lista->GetColumnValue(QStringLiteral("NumRegisto")).toString().toLongLong();
    const QString idProcesso = m_lista->GetColumnValue(QStringLiteral("IDProcesso")).toString();
    const QString subProcesso = m_lista->GetColumnValue(QStringLiteral("SubProcesso")).toString();
    if (Prompter::actual().alertDelete(windowTitle(),
                                       QStringLiteral("Tenha em atenção que a eliminação é irreversível!"),
                                       QStringLiteral("Confirma a eliminação?"))
        == 1) {
        try {
            HistoricoDocumentos::EliminaEntrada(numRegisto, idProcesso, subProcesso);
            // Reached only when EliminaEntrada returned without an exception; otherwise the row
            // stays in the list.
            m_lista->RemoveItemIndex(0);
        } catch (const std::exception &e) {
            reporta(windowTitle(), "cmdEliminar", e);
        }
    }
    QCoreApplication::processEvents();
    m_lvwTabela1->setFocus(Qt::OtherFocusReason);
}

void frmHistDocBin::cmdFechar_Click() { close(); }

void frmHistDocBin::abreEditor(const QString &modo, qint64 numRegisto, const QString &assunto)
{
    // One editor at a time: while it exists, a further request only brings it forward and its mode
    // and number are dropped. The QPointer turns null by itself when the editor is destroyed.
    if (m_editor) {
        m_editor->raise();
        m_editor->activateWindow();
        return;
    }
    // The editor gets a plain pointer to the list manager, which this window goes on owning.
    m_editor = frmHistDocBinIns::ShowIns(this, m_lista.get(), modo, m_chave, numRegisto, assunto);
}

// Runs once, whether closeEvent or the destructor comes first. The editor holds a pointer to the
// list manager, so it must be gone before Liberta is called.
void frmHistDocBin::descarrega()
{
    if (m_descarregada)
        return;
    m_descarregada = true;
    if (m_editor)
        delete m_editor.data(); // the editor goes first, as when it is closed
    if (m_lista)
        m_lista->Liberta();
}

void frmHistDocBin::closeEvent(QCloseEvent *e)
{
    descarrega();
    QDialog::closeEvent(e);
}

void frmHistDocBin::keyPressEvent(QKeyEvent *e)
{
    // Esc does not close the history: only "&Fechar" and the close box do.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Returning true keeps the key from the list. Esc is simply swallowed there, and Enter moves the
// focus on; other keys reach the view as usual.
bool frmHistDocBin::eventFilter(QObject *obj, QEvent *e)
{
    if (obj == m_lvwTabela1 && e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(e)->key();
        if (tecla == Qt::Key_Escape)
            return true;
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            Teclado::moveFoco(true);
            return true;
        }
    }
    return QDialog::eventFilter(obj, e);
}
