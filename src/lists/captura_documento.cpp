/*
 * Runs a modal dialog that collects a document's path and entry date and hands them back only on
 * acceptance. ShowDoc builds the dialog, prepares it, runs its event loop and then reads
 * m_cancelado to decide whether the outputs are written. The path box is read-only to the user, so
 * its text comes from the file chooser or a scan, and the file is checked when focus leaves the
 * box. The destructor stores the path in the settings, where the chooser finds its starting point
 * when the box is empty.
 */
#include "lists/captura_documento.h"

#include "app/decora_form.h"
#include "controls/edatas.h"
#include "controls/controlo_base.h"
#include "lists/scanner.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/relogio.h"
#include "util/seletor_ficheiro.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// The destructor and caminhoGuardado both open the settings through here, so the path is written
// to and read from the same INI file.
QSettings definicoes()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelvani"),
                     QStringLiteral("Zelvani"));
}

// Scans wait in one private folder for the whole run: the history editor reads the file at
// its save, after this dialog has closed.
const QTemporaryDir &pastaDigitalizacoes()
{
    // Created at the first call and deleted with its contents by QTemporaryDir at normal program
    // end, so a scan to be kept must be copied elsewhere before then.
    static const QTemporaryDir pasta;
    return pasta;
}

} // namespace

frmDoc::frmDoc(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDoc"));
    setWindowTitle(QStringLiteral("Adicionar Documento :"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto px = [this](int twips) { return ControloBase::twipsParaPixels(this, twips); };
    // The client area of the original's 9690 x 2625 twips window.
    setFixedSize(px(9600), px(2535));

    auto rotulo = [&](const QString &texto, int x, int y, int w, int h) {
        auto *l = new QLabel(texto, this);
        l->setGeometry(px(x), px(y), px(w), px(h));
        return l;
    };
    auto botao = [&](const QString &nome, const QString &texto, QWidget *pai, int x, int y, int w, int h) {
        auto *b = new QPushButton(texto, pai);
        b->setObjectName(nome);
        // QDialog gives Enter to a default or auto-default button; with both flags off, Enter in a
        // field does not press one of these by that route.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setGeometry(px(x), px(y), px(w), px(h));
        return b;
    };

    rotulo(QStringLiteral("Caminho :"), 120, 240, 1500, 255);
    m_txtPath = new QLineEdit(this);
    m_txtPath->setObjectName(QStringLiteral("txtPath"));
    m_txtPath->setReadOnly(true);
    m_txtPath->setProperty("Tag", QStringLiteral("1"));
    m_txtPath->setGeometry(px(1680), px(240), px(6495), px(360));
    // Focus events go to the box itself and not to the dialog; without this filter
    // txtPath_LostFocus would not be called.
    m_txtPath->installEventFilter(this);
    m_cmdPesqPath = botao(QStringLiteral("cmdPesqPath"), QStringLiteral("..."), this, 8160, 240, 450, 360);
    m_cmdScan = botao(QStringLiteral("cmdScan"), QStringLiteral("&Scan"), this, 8760, 240, 735, 360);

    rotulo(QStringLiteral("Data Entrada :"), 120, 720, 1500, 255);
    m_edatDataEntrada = new Edatas(this);
    m_edatDataEntrada->setObjectName(QStringLiteral("edatDataEntrada"));
    m_edatDataEntrada->setTag(QStringLiteral("1"));
    m_edatDataEntrada->setGeometry(px(1680), px(720), px(1695), px(360));

    auto *fraBotoes = new QWidget(this);
    fraBotoes->setObjectName(QStringLiteral("fraBotoes"));
    // The panel reaches past the window's right edge (6000 + 3735 = 9735 of 9600), but its last
    // button ends inside, at 6000 + 1800 + 1695 = 9495.
    fraBotoes->setGeometry(px(6000), px(1680), px(3735), px(1005));
    m_cmdAdicionar = botao(QStringLiteral("cmdAdicionar"), QStringLiteral("&Adicionar"), fraBotoes, 0, 0, 1695, 735);
    m_cmdCancelar = botao(QStringLiteral("cmdCancelar"), QStringLiteral("&Cancelar"), fraBotoes, 1800, 0, 1695, 735);
    for (QPushButton *b : {m_cmdAdicionar, m_cmdCancelar}) {
        b->setProperty("Tag", QStringLiteral("1"));
        b->setProperty(PropriedadeGraphical, true);
    }

    connect(m_cmdAdicionar, &QPushButton::clicked, this, &frmDoc::cmdAdicionar_Click);
    connect(m_cmdCancelar, &QPushButton::clicked, this, &frmDoc::cmdCancelar_Click);
    connect(m_cmdPesqPath, &QPushButton::clicked, this, &frmDoc::cmdPesqPath_Click);
    connect(m_cmdScan, &QPushButton::clicked, this, &frmDoc::cmdScan_Click);

    RegistoForms::registar(this);
    Prepara_Form(this);
}

// ShowDoc's dialog is a local, so this runs after a cancel as well as after an acceptance.
frmDoc::~frmDoc()
{
    QSettings s = definicoes();
    s.setValue(QStringLiteral("frmDoc/Caminho"), m_txtPath->text());
}

bool frmDoc::ShowDoc(QWidget *ParentForm, QString &ByRefPath, QString &ByRefDataEntrada)
{
    frmDoc dialogo(ParentForm);
    dialogo.prepara(ParentForm);
    dialogo.exec();
    // Closing by the title bar runs neither button's slot, so the flag is still true from prepara
    // and counts as a cancel.
    if (dialogo.cancelado())
        return false;
    ByRefPath = dialogo.caminho();
    ByRefDataEntrada = dialogo.dataEntrada();
    return true;
}

void frmDoc::prepara(QWidget *ParentForm)
{
    m_cancelado = true;
    setWindowTitle(QStringLiteral("Indique o Ficheiro a Importar:"));
    m_edatDataEntrada->setConteudoAMD(Relogio::actual().hoje().toString(QStringLiteral("yyyy-MM-dd")));
    m_txtPath->clear();
    EDiv::CenterForm(this, ParentForm);
}

QString frmDoc::caminho() const { return m_txtPath->text(); }

QString frmDoc::dataEntrada() const { return m_edatDataEntrada->ConteudoAMD(); }

QString frmDoc::caminhoGuardado()
{
    return definicoes().value(QStringLiteral("frmDoc/Caminho")).toString();
}

QString frmDoc::nomeDigitalizacao()
{
    // Date and time come from one clock reading: two readings around midnight could join one day's
    // date to the next day's 0000.
    const QDateTime agora = Relogio::actual().agora();
    EDiv &e = EDiv::partilhado();
    const QString base = pastaDigitalizacoes().path() + QStringLiteral("/DocGestao")
                         + e.DtFormat(agora, QStringLiteral("yyyyMMdd")).toString() + u'-'
                         + e.DtFormat(agora, QStringLiteral("HHmm")).toString();
    QString nome = base + QStringLiteral(".jpg");
    // A scan of the same minute must not replace one the editor has not stored yet.
    for (int n = 2; QFileInfo::exists(nome); ++n)
        nome = base + u'-' + QString::number(n) + QStringLiteral(".jpg");
    // Only a name is chosen and no file is created, so two calls with no scan written between them
    // in the same minute return the same name.
    return nome;
}

void frmDoc::cmdAdicionar_Click()
{
    // Only emptiness is tested here; whether the file exists is the concern of txtPath_LostFocus,
    // which empties a refused path. Either failed test leaves the dialog open, with focus on the
    // field to fill.
    if (EDiv::TrimBrancos(m_txtPath->text()).isEmpty()) {
        Prompter::actual().alertInfo(QStringLiteral("Introdução de documentos"),
                                     QStringLiteral("Não pode adicionar documentos sem indicar o seu caminho (localização)!"),
                                     2, QStringLiteral("&Ok"));
        m_txtPath->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (EDiv::TrimBrancos(m_edatDataEntrada->ConteudoAMD()).isEmpty()) {
        Prompter::actual().alertInfo(
            QStringLiteral("Introdução de documentos"),
            QStringLiteral("Não pode adicionar documentos sem indicar a data de entrada no sistema!"), 2,
            QStringLiteral("&Ok"));
        m_edatDataEntrada->setFocus(Qt::OtherFocusReason);
        return;
    }
    // ShowDoc judges by this flag and not by the result of exec(), so accept() alone would count
    // as a cancel.
    m_cancelado = false;
    accept();
}

void frmDoc::cmdCancelar_Click()
{
    m_cancelado = true;
    reject();
}

void frmDoc::cmdPesqPath_Click()
{
    const QString inicial =
        EDiv::TrimBrancos(m_txtPath->text()).isEmpty() ? caminhoGuardado() : m_txtPath->text();
    const QString escolhido = SeletorFicheiro::actual().escolherFicheiro(
        this, windowTitle(), inicial, QStringLiteral("Todas os Tipos(*.*) (*)"));
    // Dismissing the chooser puts the starting path in the box: with an empty box, that is the
    // path saved by an earlier dialog.
    m_txtPath->setText(escolhido.isEmpty() ? inicial : escolhido);
    // The new path is not checked yet; with focus in the box, leaving it runs the check.
    m_txtPath->setFocus(Qt::OtherFocusReason);
}

void frmDoc::cmdScan_Click()
{
    Scanner &scanner = Scanner::actual();
    if (!scanner.isAvailable()) {
        Prompter::actual().alertInfo(
            QStringLiteral("Digitalização de documentos"),
            QStringLiteral("Não foram detetados dispositivos de scanner (Twain) instalados no sistema."), 3,
            QStringLiteral("&Ok"));
    } else {
        QString nome = nomeDigitalizacao();
        // When the scan does not succeed, the box keeps the path it had.
        if (scanner.acquire(nome))
            m_txtPath->setText(nome);
    }
    m_txtPath->setFocus(Qt::OtherFocusReason);
}

void frmDoc::txtPath_LostFocus()
{
    // The message and the setFocus below can move focus while this call is still running; the flag
    // keeps that from raising a second message. An empty box passes, so the user can leave it to
    // browse, scan or cancel.
    if (m_validando || EDiv::TrimBrancos(m_txtPath->text()).isEmpty())
        return;
    const QFileInfo info(m_txtPath->text());
    // isFile() is false for a folder as well as for a missing path, so both are refused.
    if (info.isFile() && !info.isHidden())
        return;
    m_validando = true;
    Prompter::actual().alertInfo(
        QStringLiteral("Introdução de ficheiros no histórico de documentos"),
        QStringLiteral("O ficheiro indicado é inválido ou já não se encontra presente no sistema."), 3,
        QStringLiteral("&Ok"));
    m_txtPath->clear();
    m_txtPath->setFocus(Qt::OtherFocusReason);
    m_validando = false;
}

void frmDoc::keyPressEvent(QKeyEvent *e)
{
    // No cancel button here: Esc is not a way out.
    if (e->key() == Qt::Key_Escape) {
        // QDialog's own handler would call reject() on Esc, so the key must stop here.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool frmDoc::eventFilter(QObject *obj, QEvent *e)
{
    // Opening a popup such as the box's context menu, or switching to another window, also sends
    // FocusOut, but the user has not left the field then, so those two reasons skip the check.
    if (obj == m_txtPath) {
        if (e->type() == QEvent::FocusIn)
            EDiv::SelAoEntrar(m_txtPath);
        else if (e->type() == QEvent::FocusOut
                 && static_cast<QFocusEvent *>(e)->reason() != Qt::PopupFocusReason
                 && static_cast<QFocusEvent *>(e)->reason() != Qt::ActiveWindowFocusReason)
            txtPath_LostFocus();
    }
    // The event is passed on and not consumed here, so the box still does its own focus handling.
    return QDialog::eventFilter(obj, e);
}
