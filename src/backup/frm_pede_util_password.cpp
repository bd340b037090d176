/*
 * Asks for a login and password and accepts them only after two checks: a connection to the
 * current database opened with them, then a lookup of the login among that database's users.
 * ShowPedeUtilPassword runs the whole course: prepara resets the dialog, exec waits for a button,
 * and resultado turns the outcome into a value or nothing. m_cancelado carries the decision; it
 * starts true and only a fully successful cmdOK_Click clears it. The last accepted login is
 * remembered per database, the password is not.
 */
#include "backup/frm_pede_util_password.h"

#include "app/decora_form.h"
#include "backup/autorizacao_dados.h"
#include "controls/controlo_base.h"
#include "lists/pesquisa_codigos.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/sessao.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

namespace {

const QString Titulo = QStringLiteral("Validação de Utilizadores");

void aviso(const QString &texto) { Prompter::actual().alertInfo(Titulo, texto, 2, QStringLiteral("&Ok")); }

} // namespace

frmPedeUtilPassword::frmPedeUtilPassword(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPedeUtilPassword"));
    setWindowTitle(QStringLiteral("Selecione o Utilizador a Autorizar a Operação :"));
    // No close box: "&Fechar" is the way out.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto px = [this](int t) { return ControloBase::twipsParaPixels(this, t); };
    setFixedSize(px(7080), px(3660));
    m_lblMsg = new QLabel(this);
    m_lblMsg->setObjectName(QStringLiteral("lblMsg"));
    m_lblMsg->setWordWrap(true);
    m_lblMsg->setGeometry(px(240), px(240), px(6615), px(1095));
    auto *l0 = new QLabel(QStringLiteral("Utilizador"), this);
    l0->setGeometry(px(240), px(1560), px(1320), px(360));
    m_txtLogin = new QLineEdit(this);
    m_txtLogin->setObjectName(QStringLiteral("txtLogin"));
    m_txtLogin->setMaxLength(128);
    m_txtLogin->setProperty("Tag", QStringLiteral("1"));
    m_txtLogin->setGeometry(px(1695), px(1560), px(4635), px(360));
    // Lets eventFilter watch the login field for focus changes.
    m_txtLogin->installEventFilter(this);
    m_cmdLogin = new QPushButton(QStringLiteral("..."), this);
    m_cmdLogin->setObjectName(QStringLiteral("cmdLogin"));
    m_cmdLogin->setToolTip(QStringLiteral("Pesquisar Utilizadores"));
    // None of the three buttons is autoDefault, so Enter in a field does not press one of them.
    m_cmdLogin->setAutoDefault(false);
    m_cmdLogin->setGeometry(px(6375), px(1560), px(480), px(360));
    auto *l1 = new QLabel(QStringLiteral("Password"), this);
    l1->setGeometry(px(240), px(2085), px(1320), px(360));
    m_txtPassword = new QLineEdit(this);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_txtPassword->setMaxLength(20);
    m_txtPassword->setProperty("Tag", QStringLiteral("1"));
    m_txtPassword->setGeometry(px(1695), px(2085), px(5205), px(360));
    m_cmdOK = new QPushButton(QStringLiteral("O&K"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setProperty("Tag", QStringLiteral("1"));
    m_cmdOK->setAutoDefault(false);
    m_cmdOK->setGeometry(px(1695), px(2640), px(2580), px(855));
    m_cmdFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    m_cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    m_cmdFechar->setProperty("Tag", QStringLiteral("1"));
    m_cmdFechar->setAutoDefault(false);
    m_cmdFechar->setGeometry(px(4335), px(2640), px(2580), px(855));
    connect(m_cmdOK, &QPushButton::clicked, this, &frmPedeUtilPassword::cmdOK_Click);
    connect(m_cmdFechar, &QPushButton::clicked, this, &frmPedeUtilPassword::cmdFechar_Click);
    connect(m_cmdLogin, &QPushButton::clicked, this, &frmPedeUtilPassword::cmdLogin_Click);
    RegistoForms::registar(this);
}

// The database name is part of the key, so each database remembers its own login: for "EMP1" the
// key is "frmPedeUtilPasswordEMP1/User".
QString frmPedeUtilPassword::chaveDefinicoes() const
{
    return QStringLiteral("frmPedeUtilPassword") + EstadoLogin::actual().BaseDadosActual + QStringLiteral("/User");
}

void frmPedeUtilPassword::prepara(const QString &LabelMsg, const QColor &LabelForeColor)
{
    m_lblMsg->setText(QString(LabelMsg).replace(u'\r', u'\n')); // each line of its own
    QPalette p = m_lblMsg->palette();
    p.setColor(QPalette::WindowText, LabelForeColor);
    m_lblMsg->setPalette(p);
    QFont f = m_lblMsg->font();
    f.setBold(true);
    m_lblMsg->setFont(f);
    // Set before the dialog is shown, so any way out other than a successful OK counts as
    // cancelled.
    m_cancelado = true;
    EDiv::CenterForm(this);
    Prepara_Form(this);
    m_txtLogin->setText(QSettings().value(chaveDefinicoes()).toString());
}

std::optional<AutorizacaoRestauro> frmPedeUtilPassword::ShowPedeUtilPassword(const QString &LabelMsg,
                                                                              const QColor &LabelForeColor)
{
    frmPedeUtilPassword janela(QApplication::activeWindow());
    janela.prepara(LabelMsg, LabelForeColor);
    janela.exec();
    return janela.resultado();
}

std::optional<AutorizacaoRestauro> frmPedeUtilPassword::resultado() const
{
    if (m_cancelado)
        return std::nullopt;
    // utilizador is the name the lookup returned, while login is the text as typed; the two may
    // differ.
    return AutorizacaoRestauro{m_utilizadorValidado, m_txtLogin->text(), m_passwordValidada};
}

void frmPedeUtilPassword::cmdOK_Click()
{
    const QString login = m_txtLogin->text();
    // Trimming serves only this test; the login goes to the server exactly as typed.
    if (EDiv::TrimBrancos(login).isEmpty()) {
        aviso(QStringLiteral("Tem que indicar o Login"));
        m_txtLogin->setFocus();
        return;
    }
    const EstadoLogin &estado = EstadoLogin::actual();
    Ligacao conn;
    QString password = m_txtPassword->text();
    // Fixed to "SQL" and not taken from the session's TipoAutenticacao, so that it is the typed
    // login and password that the connection tests.
    QString tipo = QStringLiteral("SQL");
    if (!Mervo::Abre_Connexao(conn, estado.ServidorActual, estado.BaseDadosActual, login, password, QString(), tipo,
                              5, 60, true)) {
        Mervo::Fecha_Conneccao(conn);
        aviso(QStringLiteral("Verifique o Utilizador / Password Introduzidos"));
        m_txtLogin->setFocus();
        return;
    }
    // Stays empty both when the login is no user of the database and when the query fails, so
    // either case refuses the authorisation.
    std::optional<QString> utilizador;
    try {
        utilizador = AutorizacaoDados::utilizador(conn.bd(), login);
    } catch (const std::exception &) {
        // a broken connection reads as no user
    }
    // Closed before any message, so the connection is not held open while the user reads it.
    Mervo::Fecha_Conneccao(conn);
    if (!utilizador) {
        aviso(QStringLiteral("O utilizador selecionado não está criado na empresa que está a tentar repor!"));
        m_txtLogin->setFocus();
        return;
    }
    m_utilizadorValidado = *utilizador;
    m_passwordValidada = m_txtPassword->text();
    // Reached only after both checks, so a mistyped login never replaces the remembered one.
    QSettings().setValue(chaveDefinicoes(), login);
    m_cancelado = false;
    hide();
    done(Accepted);
}

void frmPedeUtilPassword::cmdFechar_Click()
{
    m_cancelado = true;
    hide();
    done(Rejected);
}

// QDialog calls reject for Esc and for a close request, so both end like the button.
// cmdFechar_Click finishes with done and not reject, which would call back into this method.
void frmPedeUtilPassword::reject() { cmdFechar_Click(); }

// Offers a list of logins, using the session's own credentials and not the typed ones. If that
// connection fails both fields are cleared; if nothing is chosen the typed login stays.
void frmPedeUtilPassword::cmdLogin_Click()
{
    const EstadoLogin &estado = EstadoLogin::actual();
    Ligacao conn;
    QString password = estado.PasswordActual;
    QString tipo = estado.TipoAutenticacao;
    if (!Mervo::Abre_Connexao(conn, estado.ServidorActual, estado.BaseDadosActual, estado.UtilizadorActual, password,
                              QString(), tipo, 0, 60, false)) {
        m_txtLogin->clear();
        m_txtPassword->clear();
        return;
    }
    const QString escolhido = PesquisaCodigos::partilhado().Utilizadores_SQL(estado.ServidorActual);
    Mervo::Fecha_Conneccao(conn);
    if (!escolhido.isEmpty())
        m_txtLogin->setText(escolhido);
}

bool frmPedeUtilPassword::eventFilter(QObject *obj, QEvent *e)
{
    if (obj == m_txtLogin) {
        if (e->type() == QEvent::FocusIn) {
            EDiv::SelAoEntrar(m_txtLogin);
        } else if (e->type() == QEvent::FocusOut) {
            const QString t = m_txtLogin->text().trimmed();
            // Leaving the field with text such as "/" or " \ana" opens the login list. The call is
            // queued because the focus change is still in progress, and a window opened inside it
            // would disturb it. The event itself is passed on as usual.
            if (t.startsWith(u'\\') || t.startsWith(u'/'))
                QMetaObject::invokeMethod(this, &frmPedeUtilPassword::cmdLogin_Click, Qt::QueuedConnection);
        }
    }
    return QDialog::eventFilter(obj, e);
}
