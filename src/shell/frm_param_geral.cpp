#include "shell/frm_param_geral.h"

#include "app/acessos_chaves.h"
#include "app/decora_form.h"
#include "app/registo_ecras.h"
#include "controls/controlo_base.h"
#include "controls/inteiro.h"
#include "services/ligacao.h"
#include "services/pesquisa_tabelas.h"
#include "shell/param_geral.h"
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

QString texto(const QSqlRecord &r, const char *coluna, const QString &antes)
{
    const int i = r.indexOf(QLatin1String(coluna));
    return i < 0 || r.isNull(i) ? antes : r.value(i).toString();
}

std::optional<int> numero(const QSqlRecord &r, const char *coluna)
{
    const int i = r.indexOf(QLatin1String(coluna));
    if (i < 0 || r.isNull(i))
        return std::nullopt;
    bool ok = false;
    const int n = r.value(i).toString().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

frmParamGeral::frmParamGeral(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmParamGeral"));
    setWindowTitle(Caption);
    setFixedSize(ControloBase::twipsParaPixels(this, 10635, Qt::Horizontal),
                 ControloBase::twipsParaPixels(this, 7635, Qt::Vertical));

    auto *geral = new QVBoxLayout(this);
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

    m_designacao = caixa("txtEmpresa_Designacao", 100);
    m_morada = caixa("txtEmpresa_Morada", 100);
    m_localidade = caixa("txtEmpresa_Localidade", 100);
    m_codPostal = caixa("txtEmpresa_CodPostal", 10);
    m_contribuinte = caixa("txtEmpresa_Contribuinte", 20);
    m_contribuinte->setAlignment(Qt::AlignCenter);
    m_contactos = caixa("txtEmpresa_Contactos", 100);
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
    m_designacao->setEnabled(semRestricoes);
    m_contribuinte->setEnabled(semRestricoes);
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
    m_tab->addTab(pagina1, QStringLiteral("Definições Gerais ( &1 )"));

    // --- Page 2: e-mail and certificate ---
    auto *pagina2 = new QWidget(m_tab);
    auto *v2 = new QVBoxLayout(pagina2);
    auto *smtp = new QGroupBox(QStringLiteral("Protocolo de Mensagens Simples - SMTP"), pagina2);
    smtp->setObjectName(QStringLiteral("fraSMTP"));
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
    gs->addWidget(rotulo(QStringLiteral("Porto :"), smtp), linha, 0);
    m_porta = new Inteiro(smtp);
    m_porta->setObjectName(QStringLiteral("eintEmail_Port"));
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
    for (QWidget *w : {static_cast<QWidget *>(m_para), static_cast<QWidget *>(m_assunto), static_cast<QWidget *>(m_corpo)}) {
        w->setParent(pagina2);
        w->hide();
    }
    m_tab->addTab(pagina2, QStringLiteral("Dados para envio de email ( &2 )"));

    marca(m_tab);
    connect(m_tab, &QTabWidget::currentChanged, this, &frmParamGeral::focoDaPagina);
    connect(m_tab, &QTabWidget::tabBarClicked, this, &frmParamGeral::focoDaPagina);
    m_tab->tabBar()->installEventFilter(this);
    connect(m_gravar, &QPushButton::clicked, this, &frmParamGeral::Gravar);
    connect(m_fechar, &QPushButton::clicked, this, [this] { RegistoForms::descarregar(this); });
    connect(m_ficheiro, &QPushButton::clicked, this, &frmParamGeral::EscolheCertificado);
}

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
            QTimer::singleShot(0, this, [this] { focoDaPagina(m_tab->currentIndex()); });
        } else if (auto *campo = qobject_cast<QLineEdit *>(obj)) {
            // After the click that gave the focus, or it would undo the selection.
            QTimer::singleShot(0, campo, [campo] {
                if (campo->hasFocus())
                    campo->selectAll();
            });
        }
    }
    return QWidget::eventFilter(obj, event);
}

void frmParamGeral::focoDaPagina(int pagina)
{
    if (pagina == 0)
        m_morada->setFocus();
    else if (pagina == 1)
        m_servidor->setFocus();
}

void frmParamGeral::Carrega()
{
    if (CriandoAcessos)
        return;
    const Ponteiro::Ocupado ampulheta;
    setWindowIcon(IconeAplicacao());
    move(0, 0);
    m_porta->setMinimo(0);
    m_porta->setMaximo(32000);
    Prepara_Form(this);
    m_tab->setCurrentIndex(0);

    std::optional<QSqlRecord> linha;
    try {
        linha = ParamGeral::ler(Ligacao::geral().bd());
    } catch (const RuntimeError &) {
        return; // the screen stays empty
    }
    if (!linha)
        return;
    const QSqlRecord &r = *linha;
    const struct {
        const char *coluna;
        QLineEdit *campo;
        bool cifrada;
    } textos[] = {
        {"empresa_designacao", m_designacao, false},
        {"empresa_morada", m_morada, false},
        {"empresa_localidade", m_localidade, false},
        {"empresa_codpostal", m_codPostal, false},
        {"empresa_contribuinte", m_contribuinte, false},
        {"empresa_contactos", m_contactos, false},
        {"email_assunto", m_assunto, false},
        {"email_smtpserver", m_servidor, false},
        {"email_smtplogin", m_login, false},
        {"email_smtpfrom", m_de, false},
        {"email_smtpto", m_para, false},
        {"email_smtppassword", m_password, true},
        {"email_recibo", m_recibo, false},
        {"email_certificadopassword", m_certPassword, true},
        {"email_certificadorazao", m_certRazao, false},
        {"email_certificadolocalidade", m_certLocalidade, false},
    };
    for (const auto &t : textos) {
        const QString v = texto(r, t.coluna, t.campo->text());
        t.campo->setText(t.cifrada && v != t.campo->text() ? EDiv::Decrypt(v) : v);
    }
    m_corpo->setPlainText(texto(r, "email_corpomensagem", m_corpo->toPlainText()));
    const struct {
        const char *coluna;
        QCheckBox *caixa;
    } marcas[] = {
        {"email_receberecibo", m_recebeRecibo},
        {"email_certificapdf", m_certifica},
        {"email_ssl", m_ssl},
    };
    for (const auto &m : marcas)
        if (const auto n = numero(r, m.coluna))
            m.caixa->setChecked(*n == 1);
    if (const auto porta = numero(r, "email_port"))
        m_porta->setValor(*porta);
}

void frmParamGeral::EscolheCertificado()
{
    const QString escolhido = SeletorFicheiro::actual().escolherFicheiro(
        this, QString(), m_caminho->text(), QStringLiteral("Ficheiro do Certificado (*.pfx)"));
    m_caminho->setText(escolhido);
    m_caminho->setFocus();
}

bool frmParamGeral::recusaPassword(QLineEdit *campo)
{
    const QString recusado = EDiv::CaracterRecusadoEncrypt(campo->text());
    if (recusado.isEmpty())
        return false;
    Prompter::actual().alertInfo(Caption, QStringLiteral("A password não pode conter o carácter \"") + recusado +
                                              QStringLiteral("\"."),
                                 2, QStringLiteral("&Ok"));
    m_tab->setCurrentIndex(1); // both passwords are on the e-mail page
    EDiv::Sel(campo);
    return true;
}

void frmParamGeral::Gravar()
{
    const bool certifica = m_certifica->isChecked();
    if (recusaPassword(m_password) || (certifica && recusaPassword(m_certPassword)))
        return;

    using ParamGeral::Colunas;
    Colunas colunas;
    // An empty field is stored as an empty text, never as Null.
    const auto t = [&colunas](const char *coluna, const QString &valor) {
        colunas << qMakePair(QString::fromLatin1(coluna), QVariant(valor.isNull() ? QStringLiteral("") : valor));
    };
    const auto n = [&colunas](const char *coluna, int valor) {
        colunas << qMakePair(QString::fromLatin1(coluna), QVariant(valor));
    };

    try {
        // The file is read before anything is written: a certificate that cannot be read
        // leaves the row as it was.
        const QString caminho = EDiv::TrimBrancos(m_caminho->text());
        std::optional<QByteArray> bytes;
        QDateTime modificado;
        if (certifica && !caminho.isEmpty()) {
            bytes = ParamGeral::lerCertificado(caminho);
            modificado = QFileInfo(caminho).lastModified();
        }

        if (utilizadorSemRestricoes(EstadoLogin::actual().UtilizadorActual)) {
            t("Empresa_Designacao", m_designacao->text());
            t("Empresa_Contribuinte", m_contribuinte->text());
        }
        t("Empresa_Morada", m_morada->text());
        t("Empresa_Localidade", m_localidade->text());
        t("Empresa_CodPostal", m_codPostal->text());
        t("Empresa_Contactos", m_contactos->text());
        t("EMail_SMTPServer", m_servidor->text());
        t("EMail_SMTPLogin", m_login->text());
        t("EMail_SMTPPassword", EDiv::Encrypt(m_password->text()));
        t("EMail_SMTPFrom", m_de->text());
        t("EMail_SMTPTo", m_para->text());
        n("Email_Port", m_porta->valor());
        n("Email_SSL", m_ssl->isChecked() ? 1 : 0);
        t("EMail_Assunto", m_assunto->text());
        t("EMail_CorpoMensagem", m_corpo->toPlainText());
        n("EMail_RecebeRecibo", m_recebeRecibo->isChecked() ? 1 : 0);
        t("EMail_Recibo", m_recebeRecibo->isChecked() ? m_recibo->text() : QString());
        n("EMail_CertificaPDF", certifica ? 1 : 0);
        if (certifica) {
            t("EMail_CertificadoPassword", EDiv::Encrypt(m_certPassword->text()));
            t("EMail_CertificadoRazao", m_certRazao->text());
            t("EMail_CertificadoLocalidade", m_certLocalidade->text());
            if (bytes) {
                t("EMail_FicheiroCertificadoNome", ParamGeral::nomeCertificado(caminho, modificado));
                t("EMail_FicheiroCertificadoData", ParamGeral::dataCertificado(modificado));
                colunas << qMakePair(QStringLiteral("EMail_FicheiroCertificado"), QVariant(*bytes));
            }
        }
        const Ponteiro::Ocupado ampulheta;
        ParamGeral::gravar(Ligacao::geral().bd(), colunas);
    } catch (const RuntimeError &e) {
        Ponteiro::normal();
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, Caption, QStringLiteral("Gravar"));
        return;
    }

    // The next e-mail uses them at once.
    DadosEmpresa &d = DadosEmpresa::actual();
    d.EmailSSL = EDiv::IntToBool(m_ssl->isChecked() ? 1 : 0);
    d.EmailPorta = static_cast<qint16>(m_porta->valor());
    m_fechar->setFocus();
}
