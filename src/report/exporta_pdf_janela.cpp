/*
 * Shows the dialog that turns a report document into a PDF, either saved to disk or mailed as an
 * attachment. ShowExport builds the window, prepara fills the subject, body and target path, and
 * exportar follows the destination button that is checked. Both routes write through
 * escreveDocumento, which returns an empty text on success and the message to show on failure. The
 * window borrows the document by pointer, so the document must outlive it. On closing, done stores
 * the folder that the next prepara starts from.
 */
#include "report/exporta_pdf_janela.h"

#include "app/decora_form.h"
#include "report/documento_relatorio.h"
#include "report/envio_email_dados.h"
#include "report/envio_email_janela.h"
#include "report/envio_listagem.h"
#include "report/saida_documento.h"
#include "services/leitura_limitada.h"
#include "services/mervo.h"
#include "util/ediv.h"
#include "util/memoria_esgotada.h"
#include "util/pastas_utilizador.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/runtime_error.h"
#include "util/seletor_ficheiro.h"
#include "util/sessao.h"
#include "util/twips.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <new>

namespace {

const QString Titulo = QStringLiteral("Selecione o Destino :");

// QSettings cannot be copied; returning the temporary directly relies on guaranteed elision. Each
// call makes a short-lived object, whose destructor writes pending changes to the file.
QSettings definicoes()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelvani"), QStringLiteral("Zelvani"));
}

void aviso(const QString &texto)
{
    Prompter::actual().alertInfo(Titulo, texto, 2, QStringLiteral("&Ok"));
}

} // namespace

// Members are initialised in the order the class declares them, not the order written here, so
// m_fraDisco and m_fraMail must be declared before the widgets that take them as parent.
WVSExportPDF::WVSExportPDF(QWidget *pai)
    : QDialog(pai, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_optDisco(new QPushButton(QStringLiteral("&Localização em Disco"), this))
    , m_optMail(new QPushButton(QStringLiteral("E-&mail"), this))
    , m_fraDisco(new QWidget(this))
    , m_lblPath(new QLabel(m_fraDisco))
    , m_cmdPath(new QPushButton(QStringLiteral("..."), m_fraDisco))
    , m_fraMail(new QWidget(this))
    , m_txtMail(new QLineEdit(m_fraMail))
    , m_cmdPM(new QPushButton(QStringLiteral("..."), m_fraMail))
    , m_cmdMailTabelas(new QPushButton(QStringLiteral("&X"), m_fraMail))
    , m_txtAssunto(new QLineEdit(m_fraMail))
    , m_txtCorpoMensagem(new QPlainTextEdit(m_fraMail))
    , m_cmdExportar(new QPushButton(QStringLiteral("&Exportar"), this))
    , m_cmdCancelar(new QPushButton(QStringLiteral("&Cancelar"), this))
{
    setObjectName(QStringLiteral("WVSExportPDF"));
    setWindowTitle(Titulo);
    // Positions are given in twips, 1440 to the inch, as left, top, width and height: the window's
    // 7560 is 5.25 inches.
    const auto px = [this](int l, int t, int w, int h) { return Twips::paraPixels(this, QRect(l, t, w, h)); };
    setFixedSize(px(0, 0, 7560, 5700).size());

    m_optDisco->setObjectName(QStringLiteral("optDisco"));
    m_optMail->setObjectName(QStringLiteral("optMail"));
    m_optDisco->setGeometry(px(120, 120, 3600, 735));
    m_optMail->setGeometry(px(3840, 120, 3600, 735));
    // A button group is exclusive by default, so checking one destination releases the other and
    // the pair behaves like radio buttons.
    auto *grupo = new QButtonGroup(this);
    for (QPushButton *b : {m_optDisco, m_optMail}) {
        b->setCheckable(true);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text
        // field would press one. It is turned off for all seven buttons here, so Enter does not
        // start an export.
        b->setAutoDefault(false);
        grupo->addButton(b);
    }

    // Both panels take the same place; only the chosen one is shown and enabled.
    const QRect painel = px(120, 1080, 7320, 3600);
    m_fraDisco->setObjectName(QStringLiteral("fraDisco"));
    m_fraDisco->setGeometry(painel);
    auto *rotuloDisco = new QLabel(QStringLiteral("Indique a localização em disco"), m_fraDisco);
    rotuloDisco->setGeometry(px(0, 0, 7320, 300));
    m_lblPath->setObjectName(QStringLiteral("lblPath"));
    m_lblPath->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_lblPath->setGeometry(px(0, 360, 6720, 360));
    m_cmdPath->setObjectName(QStringLiteral("cmdPath"));
    m_cmdPath->setGeometry(px(6840, 360, 480, 360));
    m_cmdPath->setAutoDefault(false);

    m_fraMail->setObjectName(QStringLiteral("fraMail"));
    m_fraMail->setGeometry(painel);
    (new QLabel(QStringLiteral("Email"), m_fraMail))->setGeometry(px(0, 0, 7320, 240));
    m_txtMail->setObjectName(QStringLiteral("txtMail"));
    m_txtMail->setGeometry(px(0, 240, 6240, 330));
    m_cmdPM->setObjectName(QStringLiteral("cmdPM"));
    m_cmdPM->setToolTip(QStringLiteral("Mails definidos nos contactos do OutLook"));
    m_cmdPM->setGeometry(px(6300, 240, 480, 330));
    m_cmdMailTabelas->setObjectName(QStringLiteral("cmdMailTabelas"));
    m_cmdMailTabelas->setToolTip(QStringLiteral("Emails definidos nas tabelas"));
    m_cmdMailTabelas->setGeometry(px(6840, 240, 480, 330));
    (new QLabel(QStringLiteral("Assunto"), m_fraMail))->setGeometry(px(0, 660, 7320, 240));
    m_txtAssunto->setObjectName(QStringLiteral("txtAssunto"));
    m_txtAssunto->setGeometry(px(0, 900, 7320, 330));
    (new QLabel(QStringLiteral("Corpo da Mensagem"), m_fraMail))->setGeometry(px(0, 1320, 7320, 240));
    m_txtCorpoMensagem->setObjectName(QStringLiteral("txtCorpoMensagem"));
    m_txtCorpoMensagem->setGeometry(px(0, 1560, 7320, 2040));
    m_txtCorpoMensagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control instead of putting a tab character in the message.
    m_txtCorpoMensagem->setTabChangesFocus(true);
    for (QPushButton *b : {m_cmdPM, m_cmdMailTabelas})
        b->setAutoDefault(false);

    m_cmdExportar->setObjectName(QStringLiteral("cmdExportar"));
    m_cmdExportar->setGeometry(px(3840, 4800, 1800, 600));
    m_cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    m_cmdCancelar->setGeometry(px(5640, 4800, 1800, 600));
    for (QPushButton *b : {m_cmdExportar, m_cmdCancelar})
        b->setAutoDefault(false);

    for (QWidget *w : std::initializer_list<QWidget *>{m_optDisco, m_optMail, m_txtMail, m_txtAssunto,
                                                       m_txtCorpoMensagem, m_cmdExportar, m_cmdCancelar})
        w->setProperty("Tag", QStringLiteral("1"));
    // These two filters feed eventFilter, which selects the field's text when it gains focus.
    m_txtMail->installEventFilter(this);
    m_txtAssunto->installEventFilter(this);

    connect(m_optDisco, &QPushButton::clicked, this, [this] { escolheDestino(false); });
    connect(m_optMail, &QPushButton::clicked, this, [this] { escolheDestino(true); });
    connect(m_cmdPath, &QPushButton::clicked, this, &WVSExportPDF::escolheFicheiro);
    connect(m_cmdMailTabelas, &QPushButton::clicked, this, [this] { escolheEnderecos(true); });
    connect(m_cmdPM, &QPushButton::clicked, this, [this] { escolheEnderecos(false); });
    connect(m_cmdExportar, &QPushButton::clicked, this, &WVSExportPDF::exportar);
    connect(m_cmdCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // setChecked does not emit clicked, so the connection above stays silent and escolheDestino
    // has to be called by hand to show the right panel.
    m_optDisco->setChecked(true);
    escolheDestino(false);
    EDiv::CenterForm(this);
    Prepara_Form(this);
    RegistoForms::registar(this);
}

WVSExportPDF::~WVSExportPDF() = default;

QString WVSExportPDF::nomeDisco(const QString &titulo)
{
    return EDiv::CheckFileName(titulo);
}

QString WVSExportPDF::nomeAnexo(const QString &titulo)
{
    return Mervo::TiraAcentos(titulo);
}

// The window lives on the stack and exec blocks until it closes, so the pointer to `documento`
// stays valid for as long as the window uses it.
void WVSExportPDF::ShowExport(QWidget *previsao, const ReportDocument &documento)
{
    WVSExportPDF janela(previsao);
    // Tells done to store the folder. When prepara does not complete in time the function returns
    // without exec, done does not run and the stored folder stays as it was.
    janela.m_viaShowExport = true;
    // The mail settings held whole elsewhere are waited for one bound; past it the window is not shown.
    if (!AberturaLimitada::executa(QStringLiteral("A janela «") + janela.windowTitle() + QStringLiteral("» não abriu"),
                                   [&] { janela.prepara(previsao ? previsao->windowTitle() : QString(), &documento); }))
        return;
    janela.exec();
}

void WVSExportPDF::prepara(const QString &titulo, const ReportDocument *documento)
{
    m_titulo = titulo;
    m_documento = documento;
    // The false asks for the connection as it stands, without trying to open it.
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral, false);
    const EnvioListagem::Parametros p = EnvioListagem::ler(db);
    m_txtAssunto->setText(titulo.trimmed().isEmpty() ? p.assunto : titulo);

    QString corpo;
    // A failed read of the user's record is not shown: `corpo` stays empty and the general text
    // takes its place below.
    try {
        // Each line ends in CR LF and a missing one still counts as an empty line: "A", none, "B"
        // give "A", a blank line and "B".
        if (const auto u = EnvioEmailDados::lerUtilizador(db, EstadoLogin::actual().UtilizadorActual))
            for (const std::optional<QString> &linha : u->linhas)
                corpo += linha.value_or(QString()) + QStringLiteral("\r\n");
    } catch (const RuntimeError &) {
    }
    // A record whose lines are all empty yields nothing but line ends, which counts as no text, so
    // the general body is used.
    if (Mervo::Tira_Enter_Texto_str(corpo).trimmed().isEmpty())
        corpo = p.corpo;
    m_txtCorpoMensagem->setPlainText(corpo);

    // The stored folder already ends in a slash, because done cuts the path just after its last
    // one; the file name is therefore appended directly. A blank value, which done stores for a
    // path without a slash, leads to the documents folder.
    const QString pasta = definicoes().value(QStringLiteral("Exporta/ExportaPDF")).toString();
    if (!pasta.trimmed().isEmpty()) {
        m_pastaInicial = pasta;
        m_lblPath->setText(pasta + nomeDisco(titulo) + QStringLiteral(".pdf"));
    } else {
        // The program's folder is not writable on Linux: the user's documents folder instead,
        // made when this account has none yet.
        m_pastaInicial = PastasUtilizador::documentos();
        // Gives this folder the same form as the stored one, since the name is joined to it
        // without a separator.
        if (!m_pastaInicial.endsWith(u'/'))
            m_pastaInicial += u'/';
        m_lblPath->setText(m_pastaInicial + nomeDisco(titulo) + QStringLiteral(".pdf"));
    }
}

// Switches the panels and the caption of the action button but does not touch the checked state,
// which exportar reads; a caller from code must keep the two in step.
void WVSExportPDF::escolheDestino(bool mail)
{
    EDiv::EnableFrame(this, m_fraDisco, !mail, false);
    EDiv::EnableFrame(this, m_fraMail, mail, false);
    m_fraDisco->setEnabled(!mail);
    m_fraMail->setEnabled(mail);
    m_fraDisco->setVisible(!mail);
    m_fraMail->setVisible(mail);
    m_cmdExportar->setText(mail ? QStringLiteral("&Enviar") : QStringLiteral("&Exportar"));
    if (mail)
        m_txtMail->setFocus();
}

// Cancelling leaves the path as it was. m_pastaInicial is not changed by a choice, so the chooser
// starts from the same folder each time while the window is open.
void WVSExportPDF::escolheFicheiro()
{
    PedidoGravacao pedido;
    pedido.titulo = QStringLiteral("Indique o Ficheiro a Exportar:");
    pedido.nome = nomeDisco(m_titulo) + QStringLiteral(".pdf");
    pedido.pasta = m_pastaInicial;
    pedido.filtro = QStringLiteral("Adobe Acrobat (*.pdf)");
    const QString escolhido = SeletorFicheiro::actual().escolherGravacao(this, pedido);
    if (!escolhido.isEmpty())
        m_lblPath->setText(escolhido);
    m_cmdExportar->setFocus();
}

void WVSExportPDF::escolheEnderecos(bool tabelas)
{
    // The result replaces the whole field; addresses typed before are not kept.
    m_txtMail->setText(EDiv::BrowseForOutLookContacts(tabelas));
    m_txtMail->setFocus();
}

bool WVSExportPDF::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::FocusIn && (o == m_txtMail || o == m_txtAssunto))
        EDiv::SelAoEntrar(static_cast<QWidget *>(o));
    // The event is passed on after the selection, so the field still handles its own focus change.
    return QDialog::eventFilter(o, e);
}

// Writes to a provisional file and renames it over the target at the end, so a failed conversion
// leaves an earlier PDF of that name intact.
QString WVSExportPDF::escreveDocumento(const QString &caminho) const
{
    if (!m_documento)
        return QStringLiteral("Não há documento para exportar.");
    const QFileInfo destino(caminho);
    // Placed in the target's own folder because rename cannot move a file between file systems. Qt
    // replaces the XXXXXX with a unique part.
    QTemporaryFile provisorio(destino.absolutePath() + QStringLiteral("/.XXXXXX.pdf"));
    if (!provisorio.open())
        return PastasUtilizador::falhaEscrita(caminho, errno);
    // Closing keeps the file and its name, which the PDF writer then opens by itself; the object
    // still removes it on the early returns below.
    provisorio.close();
    bool escrito = false;
    try {
        escrito = relatorio::escrevePdf(*m_documento, provisorio.fileName());
    } catch (const std::bad_alloc &) {
        // Running out of memory becomes a message naming the document, so the caller handles it
        // like the other failures.
        return MemoriaEsgotada::relatorio(m_documento->nomeDocumento());
    }
    // An empty file counts as a failure even when the writer reports success, so it never replaces
    // the target.
    if (!escrito || QFileInfo(provisorio.fileName()).size() == 0) {
        // The PDF writer gives no cause: a full or read-only disk is named from the disk itself.
        if (const QString disco = PastasUtilizador::causaDoDisco(provisorio.fileName()); !disco.isEmpty())
            return PastasUtilizador::falhaEscrita(caminho, 0);
        return QStringLiteral("Não foi possível converter o documento em PDF (%1).").arg(caminho);
    }
    // rename replaces an existing target in one step, and errno is read at once, before another
    // call can change it.
    if (std::rename(QFile::encodeName(provisorio.fileName()).constData(), QFile::encodeName(caminho).constData()) != 0)
        return PastasUtilizador::falhaEscrita(caminho, errno);
    // The provisional name no longer exists after the rename, so the destructor must not try to
    // remove it.
    provisorio.setAutoRemove(false);
    return {};
}

// A missing path, an unusable folder or a missing recipient keeps the window open for correction.
// Once the conversion has been tried, the window closes whether it worked or not, after the error
// is shown.
void WVSExportPDF::exportar()
{
    definicoes().setValue(QStringLiteral("WVSExportPDF/Mail"), m_txtMail->text());
    const bool mail = m_optMail->isChecked();
    if (!mail) {
        const QString alvo = m_lblPath->text().trimmed();
        if (alvo.isEmpty()) {
            aviso(QStringLiteral("Não pode exportar o documento sem indicar a localização do ficheiro!"));
            return;
        }
        // A folder that is gone or closed to this user is said plainly; the window stays for
        // another choice.
        if (const QString porque = PastasUtilizador::porQueNaoGrava(QFileInfo(alvo).absolutePath());
            !porque.isEmpty()) {
            aviso(porque);
            return;
        }
        // The cursor goes back to normal before the error is looked at, so a message does not
        // appear under the wait cursor.
        Ponteiro::definir(Qt::WaitCursor);
        const QString erro = escreveDocumento(alvo);
        Ponteiro::normal();
        if (!erro.isEmpty())
            Prompter::actual().alertError(Titulo, QStringLiteral("Exportar"), 0, 0, erro);
        accept();
        return;
    }
    const QString destinatario = m_txtMail->text().trimmed();
    if (destinatario.isEmpty()) {
        Ponteiro::normal();
        aviso(QStringLiteral("Não pode enviar a listagem por Email sem indicar o destinatário!"));
        m_txtMail->setFocus();
        return;
    }
    // A fresh private folder per mailing: nothing of an earlier one can travel, and it goes
    // when the mailing ends.
    QTemporaryDir pasta;
    // The recipient sees this name, so it comes from nomeAnexo rather than from the path shown in
    // the disk panel.
    const QString anexo = nomeAnexo(m_titulo) + QStringLiteral(".pdf");
    const QString alvo = QDir(pasta.path()).filePath(anexo);
    // Each return below has to restore the cursor itself.
    Ponteiro::definir(Qt::WaitCursor);
    // If the temporary folder could not be made, `alvo` is not used and the folder's own error
    // text is shown instead.
    const QString erro = pasta.isValid() ? escreveDocumento(alvo) : pasta.errorString();
    if (!erro.isEmpty()) {
        Prompter::actual().alertError(Titulo, QStringLiteral("Exportar"), 0, 0, erro);
        Ponteiro::normal();
        accept();
        return;
    }
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral, false);
    const EnvioListagem::Parametros p = EnvioListagem::ler(db);
    QString remetente;
    // The user's own account is the preferred sender; when it is blank or its record cannot be
    // read, the general sender is used.
    try {
        if (const auto u = EnvioEmailDados::lerUtilizador(db, EstadoLogin::actual().UtilizadorActual))
            remetente = u->emailConta;
    } catch (const RuntimeError &) {
    }
    if (remetente.trimmed().isEmpty())
        remetente = p.remetente;
    // Both a server and a sender are required. The PDF made above is dropped with the temporary
    // folder on return.
    if (p.servidor.trimmed().isEmpty() || remetente.trimmed().isEmpty()) {
        aviso(QStringLiteral("Para poder exportar, tem que indicar o Servidor SMTP (Parâmetros Gerais)."));
        Ponteiro::normal();
        accept();
        return;
    }
    // Signing has to wait until the PDF exists and must finish before SendMail, which is given the
    // attachment by folder and name. A failed signature stops the mailing, so an unsigned listing
    // is not sent in its place.
    if (EnvioListagem::pedeAssinatura(p)) {
        QString erroAssinatura;
        if (!EnvioListagem::assina(p, alvo, erroAssinatura)) {
            Prompter::actual().alertError(Titulo, QStringLiteral("Assinatura"), 0, 0, erroAssinatura);
            Ponteiro::normal();
            accept();
            return;
        }
    }
    // `pasta` stays in scope until the end of the function, so the attachment exists throughout
    // the call. The receipt address is passed only when a receipt is wanted, and is empty
    // otherwise.
    frmSendMail::SendMail(p.servidor, destinatario, remetente, m_txtAssunto->text(),
                          m_txtCorpoMensagem->toPlainText(), QString(), pasta.path(), anexo, p.login, p.password,
                          p.recebeRecibo, p.recebeRecibo ? p.recibo : QString());
    frmSendMail::descarrega();
    Ponteiro::normal();
    accept();
}

// accept and reject both end here, so the folder is stored even when the user cancels or sends by
// mail.
void WVSExportPDF::done(int r)
{
    if (m_viaShowExport) {
        const QString caminho = m_lblPath->text();
        // The last slash is kept: in "/dados/pdf/Lista.pdf" it is at index 10, and left(11) gives
        // "/dados/pdf/". Without a slash the index is -1 and an empty text is stored.
        const qsizetype barra = caminho.lastIndexOf(u'/');
        definicoes().setValue(QStringLiteral("Exporta/ExportaPDF"), barra >= 0 ? caminho.left(barra + 1) : QString());
    }
    QDialog::done(r);
}
