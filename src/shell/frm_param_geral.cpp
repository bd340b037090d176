/*
 * Edits the row of general parameters, with the company on the first page and e-mail and
 * certificate on the second. The constructor only builds the controls; `Carrega` sets the port's
 * limits and calls `mostraLinha`, which fills them from the row and keeps its version in
 * `m_versao`. `Gravar` copies the controls into a new `ParamGeral::Linha`, passes it on with that
 * version and then refreshes the session's `DadosEmpresa`. The columns are optionals: an empty one
 * leaves its control alone when read, and stands for a column this save does not change. Both
 * passwords are encrypted in the row and plain in their boxes.
 */
#include "shell/frm_param_geral.h"

#include "app/acessos_chaves.h"
#include "app/decora_form.h"
#include "app/gravacao_do_ecra.h"
#include "app/param_geral_dados.h"
#include "app/registo_ecras.h"
#include "controls/controlo_base.h"
#include "controls/inteiro.h"
#include "services/ligacao.h"
#include "services/pesquisa_tabelas.h"
#include "util/ediv.h"
#include "util/empresa.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/runtime_error.h"
#include "util/seletor_ficheiro.h"
#include "util/sessao.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString Caption = QStringLiteral("Parâmetros Gerais");

void marca(QWidget *w) { w->setProperty("Tag", QStringLiteral("1")); }

// The hint is optional; without one the label gets no tooltip.
QLabel *rotulo(const QString &texto, QWidget *pai, const QString &dica = QString())
{
    auto *l = new QLabel(texto, pai);
    if (!dica.isEmpty())
        l->setToolTip(dica);
    return l;
}

QCheckBox *caixaMarca(const char *nome, const QString &texto, QWidget *pai)
{
    auto *c = new QCheckBox(texto, pai);
    c->setObjectName(QLatin1String(nome));
    marca(c);
    return c;
}

QPushButton *botao(const char *nome, const QString &texto, QWidget *pai)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    // Enter moves between the fields here: no button answers it.
    b->setAutoDefault(false);
    return b;
}

QFont negrito(QFont f)
{
    f.setBold(true);
    return f;
}

} // namespace

frmParamGeral::frmParamGeral(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmParamGeral"));
    setWindowTitle(Caption);
    // At 96 dpi, where 15 twips make a pixel, this is 709 by 509 pixels.
    setFixedSize(ControloBase::twipsParaPixels(this, 10635, Qt::Horizontal),
                 ControloBase::twipsParaPixels(this, 7635, Qt::Vertical));

    auto *geral = new QVBoxLayout(this);
    // Made before any call to `caixa`: the event filter installed there reads `m_tab` on a focus
    // event.
    m_tab = new QTabWidget(this);
    m_tab->setObjectName(QStringLiteral("tabPagina"));
    geral->addWidget(m_tab);

    // --- Page 1: the company ---
    auto *pagina1 = new QWidget(m_tab);
    auto *g1 = new QGridLayout(pagina1);
    auto *titulo = new QLabel(QStringLiteral("Dados da Empresa"), pagina1);
    titulo->setObjectName(QStringLiteral("lblDadosEmpresa"));
    titulo->setFont(negrito(titulo->font()));
    g1->addWidget(titulo, 0, 0, 1, 3);

    // `caixa` gives each box the window as parent; the loop below moves it to its page. A new box
    // left out of such a loop would lie loose over the tabs.
    m_designacao = caixa("txtEmpresa_Designacao", 100);
    m_morada = caixa("txtEmpresa_Morada", 100);
    m_localidade = caixa("txtEmpresa_Localidade", 100);
    m_codPostal = caixa("txtEmpresa_CodPostal", 10);
    m_contribuinte = caixa("txtEmpresa_Contribuinte", 20);
    m_contribuinte->setAlignment(Qt::AlignCenter);
    m_contactos = caixa("txtEmpresa_Contactos", 100);
    // One entry per row, in the order shown. `curto` gives a fixed width of 1800 twips (120 pixels
    // at 96 dpi) aligned left, instead of a box across the two remaining columns.
    const struct {
        QString rotulo;
        QString dica;
        QLineEdit *campo;
        bool curto;
    } empresa[] = {
        {QStringLiteral("Designação da Empresa"), {}, m_designacao, false},
        {QStringLiteral("Morada"), {}, m_morada, false},
        {QStringLiteral("Localidade"), {}, m_localidade, false},
        {QStringLiteral("Código Postal"), QStringLiteral("O Código Postal tem que obedecer à regra [0000]-[000]"),
         m_codPostal, true},
        {QStringLiteral("Contribuinte"), {}, m_contribuinte, true},
        {QStringLiteral("Contactos"), {}, m_contactos, false},
    };
    int linha = 1;
    for (const auto &c : empresa) {
        c.campo->setParent(pagina1);
        g1->addWidget(rotulo(c.rotulo, pagina1, c.dica), linha, 0);
        if (c.curto) {
            c.campo->setFixedWidth(ControloBase::twipsParaPixels(this, 1800, Qt::Horizontal));
            g1->addWidget(c.campo, linha, 1, Qt::AlignLeft);
        } else {
            g1->addWidget(c.campo, linha, 1, 1, 2);
        }
        ++linha;
    }
    // Only the unrestricted logins change the company's name and taxpayer number.
    const bool semRestricoes = utilizadorSemRestricoes(EstadoLogin::actual().UtilizadorActual);
    // `Gravar` asks the same question again and leaves these two columns unset for a restricted
    // login. The two tests must stay in step, or a field could be edited and not saved.
    m_designacao->setEnabled(semRestricoes);
    m_contribuinte->setEnabled(semRestricoes);
    // The six fields took rows 1 to 6, so `linha` is 7 here: that empty row absorbs the spare
    // height and pushes the buttons, in row 8, to the bottom.
    g1->setRowStretch(linha, 1);
    g1->setColumnStretch(2, 1);
    m_gravar = botao("cmdGravar", QStringLiteral("&Gravar"), pagina1);
    m_fechar = botao("cmdFechar", QStringLiteral("&Fechar"), pagina1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    for (QPushButton *b : {m_gravar, m_fechar}) {
        b->setMinimumSize(ControloBase::twipsParaPixels(this, 1665, Qt::Horizontal),
                          ControloBase::twipsParaPixels(this, 615, Qt::Vertical));
        marca(b);
        botoes->addWidget(b);
    }
    g1->addLayout(botoes, linha + 1, 0, 1, 3);
    // The ampersand makes Alt+1 open this page, as Alt+2 does the other.
    m_tab->addTab(pagina1, QStringLiteral("Definições Gerais ( &1 )"));

    // --- Page 2: e-mail and certificate ---
    auto *pagina2 = new QWidget(m_tab);
    auto *v2 = new QVBoxLayout(pagina2);
    auto *smtp = new QGroupBox(QStringLiteral("Protocolo de Mensagens Simples - SMTP"), pagina2);
    smtp->setObjectName(QStringLiteral("fraSMTP"));
    // The second rule undoes the bold for the children of the group, so that only its title keeps
    // it.
    smtp->setStyleSheet(QStringLiteral("QGroupBox#fraSMTP { font-weight: bold; } "
                                       "QGroupBox#fraSMTP > * { font-weight: normal; }"));
    auto *gs = new QGridLayout(smtp);
    m_servidor = caixa("txtEMail_SMTPServer", 100);
    m_login = caixa("txtEMail_SMTPLogin", 100);
    m_password = caixa("txtEMail_SMTPPassword", 100);
    m_de = caixa("txtEMail_From", 100);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    const struct {
        QString rotulo;
        QLineEdit *campo;
    } correio[] = {
        {QStringLiteral("Servidor"), m_servidor},
        {QStringLiteral("Utilizador (Login)"), m_login},
        {QStringLiteral("Password"), m_password},
        {QStringLiteral("Email do Emissor"), m_de},
    };
    linha = 0;
    for (const auto &c : correio) {
        c.campo->setParent(smtp);
        gs->addWidget(rotulo(c.rotulo, smtp), linha, 0);
        gs->addWidget(c.campo, linha, 1, 1, 3);
        ++linha;
    }
    // The four fields filled rows 0 to 3, so the port and the SSL box share row 4.
    gs->addWidget(rotulo(QStringLiteral("Porto :"), smtp), linha, 0);
    m_porta = new Inteiro(smtp);
    m_porta->setObjectName(QStringLiteral("eintEmail_Port"));
    // This control takes the "1" mark through its own `setTag` instead of `marca`.
    m_porta->setTag(QStringLiteral("1"));
    m_porta->setFixedWidth(ControloBase::twipsParaPixels(this, 1200, Qt::Horizontal));
    gs->addWidget(m_porta, linha, 1);
    m_ssl = caixaMarca("chkEmail_SSL", QStringLiteral("Utilizar SSL para Envio de E-Mail"), smtp);
    gs->addWidget(m_ssl, linha, 2, 1, 2);
    gs->setColumnStretch(3, 1);
    v2->addWidget(smtp);

    auto *g2 = new QGridLayout;
    m_recebeRecibo = caixaMarca("chkEMail_RecebeRecibo", QStringLiteral("Receber Recibo da Mensagem enviada"), pagina2);
    g2->addWidget(m_recebeRecibo, 0, 0, 1, 3);
    m_recibo = caixa("txtEMail_Recibo", 100);
    m_recibo->setParent(pagina2);
    g2->addWidget(rotulo(QStringLiteral("Email para Recibo"), pagina2), 1, 0);
    g2->addWidget(m_recibo, 1, 1, 1, 2);
    auto *nota = new QLabel(QStringLiteral("Nota Importante : Existem aplicações que não enviam recibo de mail"), pagina2);
    nota->setObjectName(QStringLiteral("lblNota"));
    QPalette vermelho = nota->palette();
    vermelho.setColor(QPalette::WindowText, Qt::red);
    nota->setPalette(vermelho);
    g2->addWidget(nota, 2, 1, 1, 2);

    m_certifica = caixaMarca("chkEMail_CertificaPDF", QStringLiteral("Utiliza Certificado de PDF"), pagina2);
    g2->addWidget(m_certifica, 3, 0, 1, 3);
    g2->addWidget(rotulo(QStringLiteral("Caminho do Certificado"), pagina2, QStringLiteral("Caminho do Ficheiro do Certificado")),
                  4, 0);
    m_caminho = caixa("txtEMail_CaminhoCertificado", 32767);
    m_caminho->setParent(pagina2);
    // The path comes from the file chooser only. The window's colour as background shows that the
    // box cannot be typed in.
    m_caminho->setReadOnly(true);
    QPalette cinza = m_caminho->palette();
    cinza.setColor(QPalette::Base, cinza.color(QPalette::Window));
    m_caminho->setPalette(cinza);
    g2->addWidget(m_caminho, 4, 1);
    m_ficheiro = botao("cmdFicheiroTXT", QStringLiteral("&P"), pagina2);
    m_ficheiro->setFixedWidth(ControloBase::twipsParaPixels(this, 450, Qt::Horizontal));
    g2->addWidget(m_ficheiro, 4, 2);
    m_certPassword = caixa("txtEMail_CertificadoPassword", 100);
    m_certPassword->setEchoMode(QLineEdit::Password);
    m_certPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    m_certRazao = caixa("txtEMail_CertificadoRazao", 100);
    m_certLocalidade = caixa("txtEMail_CertificadoLocalidade", 100);
    const struct {
        QString rotulo;
        QLineEdit *campo;
    } certificado[] = {
        {QStringLiteral("Password Certificado"), m_certPassword},
        {QStringLiteral("Razão de Envio"), m_certRazao},
        {QStringLiteral("Localidade de Envio"), m_certLocalidade},
    };
    // Rows 0 to 4 are already taken: receipt tick, receipt address, note, certificate tick and
    // path.
    linha = 5;
    for (const auto &c : certificado) {
        c.campo->setParent(pagina2);
        g2->addWidget(rotulo(c.rotulo, pagina2), linha, 0);
        g2->addWidget(c.campo, linha, 1, 1, 2);
        ++linha;
    }
    g2->setColumnStretch(1, 1);
    v2->addLayout(g2);
    v2->addStretch(1);

    // Not shown: kept from the row and written back.
    m_para = caixa("txtEMail_To", 100);
    m_assunto = caixa("txtEMail_Assunto", 50);
    m_corpo = new QPlainTextEdit(pagina2);
    m_corpo->setObjectName(QStringLiteral("txtEMail_CorpoMensagem"));
    marca(m_corpo);
    // They still need the page as parent, which destroys them with it, and must be hidden because
    // no layout places them.
    for (QWidget *w : {static_cast<QWidget *>(m_para), static_cast<QWidget *>(m_assunto), static_cast<QWidget *>(m_corpo)}) {
        w->setParent(pagina2);
        w->hide();
    }
    m_tab->addTab(pagina2, QStringLiteral("Dados para envio de email ( &2 )"));

    marca(m_tab);
    // `currentChanged` is silent when the open tab is clicked again, so `tabBarClicked` is
    // connected as well. The latter gives -1 for a click beside the tabs, which `focoDaPagina`
    // ignores.
    connect(m_tab, &QTabWidget::currentChanged, this, &frmParamGeral::focoDaPagina);
    connect(m_tab, &QTabWidget::tabBarClicked, this, &frmParamGeral::focoDaPagina);
    // Catches the focus when it lands on the tab bar itself, so that the filter can pass it on to
    // a field.
    m_tab->tabBar()->installEventFilter(this);
    connect(m_gravar, &QPushButton::clicked, this, &frmParamGeral::Gravar);
    connect(m_fechar, &QPushButton::clicked, this, [this] { RegistoForms::descarregar(this); });
    connect(m_ficheiro, &QPushButton::clicked, this, &frmParamGeral::EscolheCertificado);
}

// Makes a box with its object name, length limit and mark. The filter installed here is what
// selects its text on entry, so boxes of this screen should be made through it.
QLineEdit *frmParamGeral::caixa(const char *nome, int largura)
{
    auto *c = new QLineEdit(this);
    c->setObjectName(QLatin1String(nome));
    c->setMaxLength(largura);
    marca(c);
    c->installEventFilter(this);
    return c;
}

bool frmParamGeral::eventFilter(QObject *obj, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (obj == m_tab->tabBar()) {
            // Moving the focus inside a focus event would disturb the change under way; the zero
            // timer waits for the event loop, and the page is read then, not now.
            QTimer::singleShot(0, this, [this] { focoDaPagina(m_tab->currentIndex()); });
        } else if (auto *campo = qobject_cast<QLineEdit *>(obj)) {
            EDiv::SelAoEntrar(campo);
        }
    }
    return QWidget::eventFilter(obj, event);
}

void frmParamGeral::focoDaPagina(int pagina)
{
    // The address takes the focus because the company name above it may be disabled, and a
    // disabled box cannot receive it.
    if (pagina == 0)
        m_morada->setFocus();
    else if (pagina == 1)
        m_servidor->setFocus();
}

void frmParamGeral::Carrega()
{
    if (CriandoAcessos)
        return;
    // Must have a name: it lasts until the function returns, reading included, while an unnamed
    // temporary would end on this line.
    const Ponteiro::Ocupado ampulheta;
    setWindowIcon(IconeAplicacao());
    move(0, 0);
    m_porta->setMinimo(0);
    // Stays below 32767, the top of a `qint16`, so a port within these limits survives the
    // narrowing casts in `Gravar`.
    m_porta->setMaximo(32000);
    Prepara_Form(this);
    m_tab->setCurrentIndex(0);
    // Comes last, once the port's limits are in place for the value read.
    mostraLinha();
}

void frmParamGeral::mostraLinha()
{
    std::optional<ParamGeral::Linha> linha;
    // Emptied before the read, so that after a failure or with no row stored no version of an
    // earlier read remains to be passed to a save.
    m_versao.clear();
    try {
        linha = ParamGeral::ler(Ligacao::geral().bd());
    } catch (const RuntimeError &) {
        return; // the screen stays empty, and a save over a stored row is refused
    }
    if (!linha)
        return;
    m_versao = linha->versao;
    const ParamGeral::Linha &l = *linha;
    // A Null column leaves its field as it is.
    const struct {
        // These are references into `linha`, which therefore has to live as long as the table;
        // both end with the function.
        const std::optional<QString> &valor;
        QLineEdit *campo;
        bool cifrada;
    } textos[] = {
        {l.EmpresaDesignacao, m_designacao, false},
        {l.EmpresaMorada, m_morada, false},
        {l.EmpresaLocalidade, m_localidade, false},
        {l.EmpresaCodPostal, m_codPostal, false},
        {l.EmpresaContribuinte, m_contribuinte, false},
        {l.EmpresaContactos, m_contactos, false},
        {l.EmailAssunto, m_assunto, false},
        {l.EmailSMTPServer, m_servidor, false},
        {l.EmailSMTPLogin, m_login, false},
        {l.EmailSMTPFrom, m_de, false},
        {l.EmailSMTPTo, m_para, false},
        {l.EmailSMTPPassword, m_password, true},
        {l.EmailRecibo, m_recibo, false},
        {l.EmailCertificadoPassword, m_certPassword, true},
        {l.EmailCertificadoRazao, m_certRazao, false},
        {l.EmailCertificadoLocalidade, m_certLocalidade, false},
    };
    // `cifrada` marks the two passwords that `Gravar` encrypts. The flags must match the calls
    // there, or a box would show encrypted text or a plain value would be decrypted.
    for (const auto &t : textos)
        if (t.valor)
            t.campo->setText(t.cifrada ? EDiv::Decrypt(*t.valor) : *t.valor);
    if (l.EmailCorpoMensagem)
        m_corpo->setPlainText(*l.EmailCorpoMensagem);
    const struct {
        const std::optional<qint16> &valor;
        QCheckBox *caixa;
    } marcas[] = {
        {l.EmailRecebeRecibo, m_recebeRecibo},
        {l.EmailCertificaPDF, m_certifica},
        {l.EmailSSL, m_ssl},
    };
    for (const auto &m : marcas)
        if (m.valor)
            m.caixa->setChecked(*m.valor == 1);
    if (l.EmailPort)
        m_porta->setValor(int(*l.EmailPort));
}

void frmParamGeral::EscolheCertificado()
{
    // Just the path is taken here, with the current one passed to the chooser; the file is read
    // when `Gravar` runs.
    const QString escolhido = SeletorFicheiro::actual().escolherFicheiro(
        this, QString(), m_caminho->text(), QStringLiteral("Ficheiro do Certificado (*.pfx)"));
    m_caminho->setText(escolhido);
    m_caminho->setFocus();
}

// True means refused, with the message already shown, so the caller only has to stop. An empty
// message from `PasswordRecusada` is acceptance.
bool frmParamGeral::recusaPassword(QLineEdit *campo)
{
    const QString mensagem = EDiv::PasswordRecusada(campo->text());
    if (mensagem.isEmpty())
        return false;
    Prompter::actual().alertInfo(Caption, mensagem, 2, QStringLiteral("&Ok"));
    // The page is changed before the box is selected: the change fires `focoDaPagina`, which sends
    // the focus to the server, and a box on a hidden page could not take it.
    m_tab->setCurrentIndex(1); // both passwords are on the e-mail page
    EDiv::Sel(campo);
    return true;
}

void frmParamGeral::Gravar()
{
    const bool certifica = m_certifica->isChecked();
    // The certificate's password is tested only when the certificate is in use and the first
    // password passed, so one attempt shows at most one refusal.
    if (recusaPassword(m_password) || (certifica && recusaPassword(m_certPassword)))
        return;

    const auto marca = [](bool sim) { return qint16(sim ? 1 : 0); };
    // Starts with its columns unset and lives outside the lambda, because the session's data are
    // updated from it after the save.
    ParamGeral::Linha l;
    // The reload through `mostraLinha` also renews `m_versao`, so a later save goes out with the
    // version of the row then on screen.
    const GravacaoDoEcra gravacao{
        // What the user typed gives way to the row as now stored.
        .mostraGuardado = [this] { mostraLinha(); },
        .relataErro =
            [](const ErrorInfo &e) {
                PesquisaTabelas::partilhado().Erros(e.number, e.description, Caption, QStringLiteral("Gravar"));
            },
    };
    const bool gravado = gravacao.executa([&] {
        // The file is read before anything is written: a certificate that cannot be read
        // leaves the row as it was.
        const QString caminho = EDiv::TrimBrancos(m_caminho->text());
        // Stays empty unless a file was read, which is how the code below tells a new certificate
        // from one already stored.
        std::optional<QByteArray> bytes;
        QDateTime modificado;
        if (certifica && !caminho.isEmpty()) {
            bytes = ParamGeral::lerCertificado(caminho);
            modificado = QFileInfo(caminho).lastModified();
        }

        // For a restricted login both columns stay unset, here and in the update of the session
        // below.
        if (utilizadorSemRestricoes(EstadoLogin::actual().UtilizadorActual)) {
            l.EmpresaDesignacao = m_designacao->text();
            l.EmpresaContribuinte = m_contribuinte->text();
        }
        l.EmpresaMorada = m_morada->text();
        l.EmpresaLocalidade = m_localidade->text();
        l.EmpresaCodPostal = m_codPostal->text();
        l.EmpresaContactos = m_contactos->text();
        l.EmailSMTPServer = m_servidor->text();
        l.EmailSMTPLogin = m_login->text();
        l.EmailSMTPPassword = EDiv::Encrypt(m_password->text());
        l.EmailSMTPFrom = m_de->text();
        l.EmailSMTPTo = m_para->text();
        // The cast narrows an `int`; the limits set in `Carrega` keep the value in range.
        l.EmailPort = qint16(m_porta->valor());
        l.EmailSSL = marca(m_ssl->isChecked());
        l.EmailAssunto = m_assunto->text();
        l.EmailCorpoMensagem = m_corpo->toPlainText();
        l.EmailRecebeRecibo = marca(m_recebeRecibo->isChecked());
        // Unticked, the column gets an empty text and is not left unset, so an address stored
        // before is cleared; the box keeps what was typed.
        l.EmailRecibo = m_recebeRecibo->isChecked() ? m_recibo->text() : QString();
        l.EmailCertificaPDF = marca(certifica);
        // Unticked, the certificate stays stored as it was.
        if (certifica) {
            l.EmailCertificadoPassword = EDiv::Encrypt(m_certPassword->text());
            l.EmailCertificadoRazao = m_certRazao->text();
            l.EmailCertificadoLocalidade = m_certLocalidade->text();
            // `mostraLinha` does not fill the path, so it is blank until a file is chosen. Ticked
            // with a blank path, the save carries the password, reason and place but leaves the
            // file's name, date and contents unset.
            if (bytes) {
                l.EmailFicheiroCertificadoNome = ParamGeral::nomeCertificado(caminho, modificado);
                l.EmailFicheiroCertificadoData = ParamGeral::dataCertificado(modificado);
                l.EmailFicheiroCertificado = *bytes;
            }
        }
        // The version returned replaces the old one, so a second save without a reload goes out
        // with the row's current version.
        m_versao = ParamGeral::gravar(Ligacao::geral().bd(), l, m_versao);
    });
    // After a failed save the session keeps the values it had.
    if (!gravado)
        return;

    // The rest of the session uses them at once: the next e-mail, and the company's name and
    // taxpayer number in the status bar, the report headings and the backups' descriptions.
    DadosEmpresa &d = DadosEmpresa::actual();
    // Unset for a restricted login, in which case the session's name stays as it was.
    if (l.EmpresaDesignacao)
        d.EmpresaNome = *l.EmpresaDesignacao;
    if (l.EmpresaContribuinte)
        d.EmpresaContribuinte = *l.EmpresaContribuinte;
    d.EmailSSL = EDiv::IntToBool(m_ssl->isChecked() ? 1 : 0);
    d.EmailPorta = static_cast<qint16>(m_porta->valor());
    // Sent after the fields above are all assigned, so a listener reads the new values together.
    emit AvisoEmpresa::actual().mudou();
    m_fechar->setFocus();
}
