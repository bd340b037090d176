/*
 * Lets a login change its password in a modal dialog laid over an `AlteracaoPassword`, which does
 * the checking and saving. `ShowAlteraPwd` opens the look-up first, builds the dialog only if that
 * succeeds, and turns `m_cancelado` into its answer. That flag starts true and becomes false only
 * in `cmdGravar_Click` after a save, so every other way out, the close box included, counts as
 * cancelled.
 */
#include "shell/frm_login_altera_pwd.h"

#include "app/decora_form.h"
#include "controls/controlo_base.h"
#include "util/ediv.h"
#include "util/registo_forms.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Converts twips to pixels, each direction with its own scale: at 96 dpi the dialog's 7305 by 4140
// become 487 by 276.
QRect rectTwips(const QWidget *w, int x, int y, int largura, int altura)
{
    const auto h = [w](int t) { return ControloBase::twipsParaPixels(w, t, Qt::Horizontal); };
    const auto v = [w](int t) { return ControloBase::twipsParaPixels(w, t, Qt::Vertical); };
    return {h(x), v(y), h(largura), v(altura)};
}

void marca(QWidget *w) { w->setProperty("Tag", QStringLiteral("1")); }

} // namespace

bool frmLogin_AlteraPwd::ShowAlteraPwd(const QString &Utilizador)
{
    // The dialog keeps a reference to this object, not a copy. Declared first, it is destroyed
    // last and so outlives the dialog.
    AlteracaoPassword alteracao;
    if (!alteracao.abre(Utilizador))
        return false;
    // A fresh window on every call.
    frmLogin_AlteraPwd dialogo(alteracao);
    // The code returned by `exec` is not used; `m_cancelado` alone tells how the dialog ended.
    dialogo.exec();
    return !dialogo.cancelado();
}

frmLogin_AlteraPwd::frmLogin_AlteraPwd(const AlteracaoPassword &alteracao, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_alteracao(alteracao)
{
    setObjectName(QStringLiteral("frmLogin_AlteraPwd"));
    setWindowTitle(AlteracaoPassword::titulo());
    setModal(true);
    QFont letra = font();
    letra.setPointSizeF(9.75);
    setFont(letra);
    setFixedSize(rectTwips(this, 0, 0, 7305, 4140).size());

    auto *cabecalho = new QLabel(QStringLiteral("Por favor altere a sua password"), this);
    cabecalho->setObjectName(QStringLiteral("Label1_1"));
    cabecalho->setGeometry(rectTwips(this, 120, 120, 6975, 495));
    cabecalho->setAlignment(Qt::AlignCenter);
    QFont grande = letra;
    grande.setPointSizeF(13.5);
    grande.setBold(true);
    cabecalho->setFont(grande);

    // Makes one row: a label at the left, its box at 2280 and the tie between them. `rotulo` is
    // the label's object name, `texto` what it shows.
    const auto caixa = [this](const char *nome, const char *rotulo, const QString &texto, int topo, int larguraRotulo) {
        auto *l = new QLabel(texto, this);
        l->setObjectName(QString::fromLatin1(rotulo));
        l->setGeometry(rectTwips(this, 120, topo, larguraRotulo, 255));
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setGeometry(rectTwips(this, 2280, topo, 4815, 375));
        e->setMaxLength(128);
        marca(e);
        l->setBuddy(e);
        return e;
    };
    // The rows are 600 twips apart: 720 for the login made further down, then 1320, 1920 and 2520.
    m_actual = caixa("txtPwdAct", "Label2", QStringLiteral("Password Atual"), 1320, 1575);
    m_nova = caixa("txtPwdNew", "Label3", QStringLiteral("Nova Password "), 1920, 1575);
    m_confirmacao = caixa("txtPwdConf", "Label4", QStringLiteral("Confirmação"), 2520, 1575);
    for (QLineEdit *e : {m_actual, m_nova, m_confirmacao}) {
        // The three passwords are masked with character 42, the asterisk; the login made later
        // stays readable.
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    }

    const auto botao = [this](const char *nome, const QString &texto, int esquerda) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setGeometry(rectTwips(this, esquerda, 3120, 1575, 855));
        // Neither is the default: Enter moves between the fields.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setProperty(PropriedadeGraphical, true);
        marca(b);
        return b;
    };
    m_gravar = botao("cmdGravar", QStringLiteral("&Gravar"), 3720);
    m_cancelar = botao("cmdCancelar", QStringLiteral("&Cancelar"), 5520);
    // Made last: the focus chain, and so the first control of the tab order, follows creation.
    m_login = caixa("txtLogin", "Label1_0", QStringLiteral("Utilizador"), 720, 1095);
    // Shown for information only: `cmdGravar_Click` does not read this box, since the look-up
    // already knows the login.
    m_login->setReadOnly(true);
    m_login->setText(alteracao.login());

    // Each call continues from the control that ended the one before, which puts the read-only
    // login last.
    setTabOrder(m_actual, m_nova);
    setTabOrder(m_nova, m_confirmacao);
    setTabOrder(m_confirmacao, m_gravar);
    setTabOrder(m_gravar, m_cancelar);
    setTabOrder(m_cancelar, m_login);

    connect(m_gravar, &QPushButton::clicked, this, &frmLogin_AlteraPwd::cmdGravar_Click);
    connect(m_cancelar, &QPushButton::clicked, this, &frmLogin_AlteraPwd::cmdCancelar_Click);
    for (QLineEdit *e : {m_login, m_actual, m_nova, m_confirmacao})
        e->installEventFilter(this);

    RegistoForms::registar(this);
    Form_Load();
    m_actual->setFocus();
}

void frmLogin_AlteraPwd::Form_Load()
{
    // The dialog is centred with the visible login window as reference; with none visible, `login`
    // stays null and is passed on as such.
    QWidget *login = nullptr;
    for (QWidget *f : RegistoForms::formas())
        if (f->objectName() == u"frmLogin" && f->isVisible())
            login = f;
    EDiv::CenterForm(this, login);
    Decora_Form(this, true, true);
}

void frmLogin_AlteraPwd::cmdGravar_Click()
{
    // The two parts of the result are handled separately: `foco` may ask for the new password to
    // be selected, and without a save the dialog stays open with what was typed.
    const AlteracaoPassword::Resultado r = m_alteracao.grava(m_actual->text(), m_nova->text(), m_confirmacao->text());
    if (r.foco == AlteracaoPassword::Foco::NovaPassword)
        EDiv::Sel(m_nova);
    if (!r.gravado)
        return;
    // Set before `accept` ends the `exec` loop, because `ShowAlteraPwd` reads it right afterwards.
    m_cancelado = false;
    accept();
}

void frmLogin_AlteraPwd::cmdCancelar_Click()
{
    m_cancelado = true;
    reject();
}

void frmLogin_AlteraPwd::keyPressEvent(QKeyEvent *e)
{
    // Esc never closes the dialog (the keyboard routine has already moved the focus).
    if (e->key() == Qt::Key_Escape) {
        // Taken here, the key does not reach `QDialog::keyPressEvent`, which would reject the
        // dialog.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool frmLogin_AlteraPwd::eventFilter(QObject *obj, QEvent *e)
{
    // The cast holds because the filter is installed on the four line edits and nothing else;
    // another kind of widget would need a type check first.
    if (e->type() == QEvent::FocusIn)
        EDiv::SelAoEntrar(static_cast<QLineEdit *>(obj));
    return QDialog::eventFilter(obj, e);
}
