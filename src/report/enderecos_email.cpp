/*
 * Runs a modal list of e-mail addresses with tick boxes and turns the ticked rows into one text
 * joined by ", ". The rows come from a database read or from a vCard file whose path is remembered
 * in the settings. One flag, set before the list is filled, records the source and later decides
 * how a header click sorts and how a row's address is read. Filling comes first, then the modal
 * loop, which ends when the window hides; cancelling leaves the result text untouched.
 */
#include "report/enderecos_email.h"

#include "app/decora_form.h"
#include "app/frm_icons.h"
#include "lists/clistviewmanager.h"
#include "lists/grid_model.h"
#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "report/contactos_vcard.h"
#include "report/enderecos_email_dados.h"
#include "services/espera_excedida.h"
#include "services/leitura_limitada.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "util/ediv.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/seletor_ficheiro.h"
#include "util/twips.h"

#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QSettings>

namespace {

const QString CaptionTabelas = QStringLiteral("Emails definidos nas tabelas");
const QString CaptionContactos = QStringLiteral("Contactos OutLook");
const QString MensagemFalha = QStringLiteral("Não foi possível ler os contactos!");

} // namespace

WBrowseForOutLookContacts::WBrowseForOutLookContacts(QWidget *pai)
    : QDialog(pai, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_lvwContacts(new GridView(this))
    , m_fraBotoes(new QFrame(this))
    , m_cmdSelecionar(new QPushButton(QStringLiteral("&Selecionar"), m_fraBotoes))
    , m_cmdCancelar(new QPushButton(QStringLiteral("&Cancelar"), m_fraBotoes))
    , m_gestor(std::make_unique<CListViewManager>())
{
    setObjectName(QStringLiteral("WBrowseForOutLookContacts"));
    const auto px = [this](int l, int t, int w, int h) { return Twips::paraPixels(this, QRect(l, t, w, h)); };
    resize(px(0, 0, 11925, 7050).size());
    setMinimumSize(px(0, 0, 6480, 4380).size());
    m_lvwContacts->setObjectName(QStringLiteral("lvwContacts"));
    m_lvwContacts->setProperty("Tag", QStringLiteral("1"));
    m_lvwContacts->setCaixas(true);
    m_fraBotoes->setObjectName(QStringLiteral("fraBotoes"));
    m_fraBotoes->setFrameShape(QFrame::NoFrame);
    m_fraBotoes->resize(px(0, 0, 3615, 735).size());
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(9.75);
    for (QPushButton *b : {m_cmdSelecionar, m_cmdCancelar}) {
        b->setProperty("Tag", QStringLiteral("1"));
        b->setFont(f);
        // QDialog presses an auto-default button when Enter is typed on another child; with this
        // off, Enter on the list triggers neither button.
        b->setAutoDefault(false);
    }
    m_cmdSelecionar->setObjectName(QStringLiteral("cmdSelecionar"));
    m_cmdSelecionar->setGeometry(px(0, 0, 1815, 735));
    m_cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    m_cmdCancelar->setGeometry(px(1920, 0, 1695, 735));
    connect(m_cmdSelecionar, &QPushButton::clicked, this, &WBrowseForOutLookContacts::selecionar);
    connect(m_cmdCancelar, &QPushButton::clicked, this, &QWidget::hide);
    // A double click does what Selecionar does: it takes the ticked rows, not the row under the
    // pointer, so with nothing ticked it only brings up the message.
    connect(m_lvwContacts, &QAbstractItemView::doubleClicked, this, &WBrowseForOutLookContacts::selecionar);
    // One sort per header click, this one: the manager bound to the list sorts on no click of
    // its own (two sorts of one click undo each other's direction).
    m_gestor->setAllowSorting(false);
    connect(m_lvwContacts, &GridView::cabecalhoClicado, this, [this](int coluna) {
        // The table list gets its columns straight on the grid, not through the manager, so it is
        // sorted by MervoListas, which is given the column number plus one: a click on column 2
        // passes 3.
        if (m_tabelas)
            MervoListas::partilhado().OrdenaLista(m_lvwContacts, coluna + 1);
        else
            m_gestor->lvwColumnClick(coluna, true, 0);
    });
    connect(m_lvwContacts, &GridView::ratoLargado, this, [this](Qt::MouseButton b) {
        if (b == Qt::RightButton)
            MervoListas::LVW_LISTA_Inverte_Check(m_lvwContacts, true);
    });
    m_lvwContacts->installEventFilter(this);

    setWindowIcon(IconeAplicacao());
    EDiv::CenterForm(this);
    Prepara_Form(this);
    RegistoForms::registar(this);
}

WBrowseForOutLookContacts::~WBrowseForOutLookContacts()
{
    // Runs while the list still exists: Qt deletes the child widgets in the base destructor, after
    // this body and after the members are gone.
    m_gestor->Liberta();
}

bool WBrowseForOutLookContacts::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_lvwContacts) {
        // k is null for events that are not key events, so both conditions test the type before
        // they touch it.
        auto *k = dynamic_cast<QKeyEvent *>(e);
        // An Esc left unhandled would travel up to QDialog and close the window.
        if (e->type() == QEvent::KeyPress && k->key() == Qt::Key_Escape)
            return true; // Esc on the list is swallowed
        // The Menu key is the keyboard's counterpart of the right mouse button and makes the same
        // call.
        if (e->type() == QEvent::KeyRelease && k->key() == Qt::Key_Menu) {
            MervoListas::LVW_LISTA_Inverte_Check(m_lvwContacts, true);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void WBrowseForOutLookContacts::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    const int margem = Twips::paraPixels(this, 360, Qt::Horizontal);
    const int baixo = Twips::paraPixels(this, 720, Qt::Vertical);
    const int folga = Twips::paraPixels(this, 60, Qt::Vertical);
    // In twips, at the initial 11925 x 7050: the list is 11565 wide and 7050 - 735 - 720 = 5595
    // high. The button frame starts at 11925 - 3615 - 360 = 7950 and at 5595 + 60 = 5655, so its
    // right edge lines up with the list's. The qMax keeps the size from going negative in a tiny
    // window.
    m_lvwContacts->setGeometry(0, 0, qMax(0, width() - margem), qMax(0, height() - m_fraBotoes->height() - baixo));
    m_fraBotoes->move(width() - m_fraBotoes->width() - margem, m_lvwContacts->height() + folga);
}

QString WBrowseForOutLookContacts::ShowForm(bool blnTabelaCliFor)
{
    if (!prepara(blnTabelaCliFor))
        return {};
    // Ends on the hide() of either button. The return code is ignored; what counts is whether
    // selecionar filled m_resultado.
    exec();
    return m_resultado;
}

bool WBrowseForOutLookContacts::prepara(bool blnTabelaCliFor)
{
    // Set before anything else because the header handler and selecionar choose their branch by
    // it.
    m_tabelas = blnTabelaCliFor;
    if (m_tabelas) {
        setWindowTitle(CaptionTabelas);
        m_gestor->setListView(m_lvwContacts);
        carregaTabelas();
        return true;
    }
    setWindowTitle(CaptionContactos);
    m_gestor->setListView(m_lvwContacts);
    // GetContacts fills the cells by these keys, so the columns must exist before it runs. The
    // widths match the table list: 5880 is its 330 + 5550, which puts Email at the same place in
    // both.
    m_gestor->AppendColumns(QStringLiteral("Nome"), 5880, 0, 0, 0, {}, QStringLiteral("Nome"));
    m_gestor->AppendColumns(QStringLiteral("Email"), 5550, 0, 0, 0, {}, QStringLiteral("Email"));
    return GetContacts();
}

void WBrowseForOutLookContacts::carregaTabelas()
{
    GridModel *m = m_lvwContacts->modelo();
    m->limpaColunas();
    // This column stays blank in each row, which puts the designation in column 1 and the address
    // in column 2, where selecionar reads it by number.
    m_lvwContacts->acrescentaColuna(ColunaGrelha{QString(), 0, {}, {}}, 330);
    m_lvwContacts->acrescentaColuna(ColunaGrelha{QStringLiteral("Entidade"), 0, {}, {}}, 5550);
    m_lvwContacts->acrescentaColuna(ColunaGrelha{QStringLiteral("Email"), 0, {}, {}}, 5550);
    // Emptied before connecting, so a failed connection leaves no rows of an earlier fill.
    m->limpaLinhas();
    Ligacao conn;
    if (!Mervo::Abre_Connexao_Local(conn, 600, 60))
        return; // its own message was shown; the list stays empty
    QString erro;
    QList<EnderecosEmailDados::Endereco> enderecos;
    try {
        // A table another session holds whole: a bounded wait, then who holds it; the list stays empty.
        LeituraLimitada(conn.bd()).executa([&] { enderecos = EnderecosEmailDados::ler(conn.bd(), erro); },
                                           QStringLiteral("Os endereços não foram lidos: uma tabela está bloqueada"),
                                           {QStringLiteral("tabpassageiros"), QStringLiteral("tabagencias")});
    } catch (const EsperaExcedida &e) {
        e.avisa();
    } catch (const RuntimeError &) {
        // the list stays empty, as for any other failure of the read
    }
    std::vector<LinhaGrelha> linhas;
    for (const EnderecosEmailDados::Endereco &e : enderecos) {
        LinhaGrelha l;
        l.celulas = {QString(), e.entidade, e.email};
        linhas.push_back(std::move(l));
    }
    m->acrescentaLinhas(std::move(linhas));
    // Both handlers above fall through to here, so the connection is closed after a lock or a read
    // error too.
    Mervo::Fecha_Conneccao(conn);
}

bool WBrowseForOutLookContacts::GetContacts()
{
    const QString caption = windowTitle();
    Ponteiro::definir(Qt::WaitCursor);
    QSettings definicoes(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelvani"), QStringLiteral("Zelvani"));
    definicoes.beginGroup(QStringLiteral("WBrowseForOutLookContacts"));
    QString caminho = definicoes.value(QStringLiteral("FicheiroContactos")).toString();
    // A remembered path that is no longer a file counts as none: the user chooses again, with the
    // old path handed to the chooser, and the new choice replaces it in the settings.
    if (caminho.isEmpty() || !QFileInfo(caminho).isFile()) {
        // The pointer goes back to normal before each dialog, and the hourglass returns once
        // reading resumes.
        Ponteiro::normal();
        caminho = SeletorFicheiro::actual().escolherFicheiro(this, caption, caminho,
                                                              QStringLiteral("Contactos vCard (*.vcf)"));
        if (caminho.isEmpty()) {
            Prompter::actual().alertInfo(caption, MensagemFalha, 2, QStringLiteral("&Ok"));
            return false;
        }
        definicoes.setValue(QStringLiteral("FicheiroContactos"), caminho);
        Ponteiro::definir(Qt::WaitCursor);
    }
    QString erro;
    const std::optional<QList<ContactoVcard>> contactos = leLivroVcard(caminho, erro);
    // Only a missing value is a failure. A book that was read but holds no contacts passes, and
    // the window opens with an empty list.
    if (!contactos) {
        Ponteiro::normal();
        Prompter::actual().alertError(caption, QStringLiteral("GetContacts"), 0, 0, erro);
        Prompter::actual().alertInfo(caption, MensagemFalha, 2, QStringLiteral("&Ok"));
        return false;
    }
    GridModel *m = m_lvwContacts->modelo();
    m->limpaLinhas();
    for (const ContactoVcard &c : *contactos) {
        const qint32 linha = m_gestor->AddNewItem();
        m_gestor->SetColumnValue(QStringLiteral("Nome"), c.nome, linha);
        m_gestor->SetColumnValue(QStringLiteral("Email"), c.email, linha);
        // A contact whose address is empty or only blanks is tagged and removed at once, so three
        // contacts with the second lacking an address leave two rows. The manager counts rows from
        // 1 and the grid from 0, hence linha - 1.
        if (c.email.trimmed().isEmpty()) {
            m->setEtiquetaLinha(linha - 1, QStringLiteral("X"));
            m_gestor->RemoveMarkedItems(QStringLiteral("X"));
        }
    }
    // Sorting and selecting row 1 are skipped when no contact had an address.
    if (m->linhas() > 0) {
        m_gestor->OrderByField(QStringLiteral("Nome"), 0);
        m_gestor->SetSelectedItem(1);
    }
    Ponteiro::normal();
    // Comes after the sort and the selection, so each row starts unticked whatever those calls did
    // to the boxes.
    for (int r = 0; r < m->linhas(); ++r)
        m->setMarcada(r, false);
    return true;
}

void WBrowseForOutLookContacts::selecionar()
{
    GridModel *m = m_lvwContacts->modelo();
    // With nothing ticked the window stays open and the result is not touched.
    if (m_gestor->GetCheckedCount() == 0) {
        Prompter::actual().alertInfo(windowTitle(), QStringLiteral("Não selecionou nenhum contacto!"), 2,
                                     QStringLiteral("&Ok"));
        m_lvwContacts->setFocus();
        return;
    }
    QString texto;
    for (int r = 0; r < m->linhas(); ++r) {
        if (!m->marcada(r))
            continue;
        // Tests the text, not the row number, so no separator leads when the first rows are
        // unticked: ticks on rows 1 and 3 give address 1, ", ", address 3.
        if (!texto.isEmpty())
            texto += QStringLiteral(", ");
        // The manager's rows count from 1, hence r + 1; the grid's own cells are read with r.
        texto += m_tabelas ? m->celula(r, 2) : m_gestor->GetColumnValue(QStringLiteral("email"), r + 1).toString();
    }
    m_resultado = texto;
    hide();
}

QString WBrowseForOutLookContacts::Seletor::escolherContactos(bool tabelaCliFor)
{
    // A new window for each call starts with an empty result, so a cancelled pick cannot return an
    // earlier one's addresses.
    WBrowseForOutLookContacts janela;
    return janela.ShowForm(tabelaCliFor);
}

void WBrowseForOutLookContacts::instalar()
{
    // The installer receives a pointer, so the object must outlive this function; static storage
    // keeps it until the program ends.
    static Seletor seletor; // stateless: one window per call
    SeletorContactos::instalar(&seletor);
}
