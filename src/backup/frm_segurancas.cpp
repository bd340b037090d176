/*
 * Lays out the backup and restore dialog, fills it with the database's tables and their record
 * counts, and presets it for a copy or a restore. The constructor only builds widgets and the two
 * default confirmation dialogs; Carrega must follow to give the grid its columns, choose a folder
 * and load the list. preparaFormSeg comes after Carrega, which would otherwise wipe its message.
 * The chosen folder lives in m_pasta, with the path box and the folder tree kept in step with it.
 * While m_emExecucao is set, neither closing the window nor Esc ends the dialog.
 */
#include "backup/frm_segurancas.h"

#include "app/decora_form.h"
#include "app/frm_icons.h"
#include "app/registo_ecras.h"
#include "backup/frm_seguranca_show_info.h"
#include "backup/frm_segurancas_configura.h"
#include "backup/frm_segurancas_execucao.h"
#include "backup/frm_segurancas_ver_log.h"
#include "backup/log_segurancas_dados.h"
#include "controls/controlo_base.h"
#include "lists/grid_model.h"
#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "services/espera_excedida.h"
#include "services/leitura_limitada.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "transferencia/transferencia_dados.h"
#include "util/ediv.h"
#include "util/pastas_utilizador.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStorageInfo>
#include <QTreeView>

namespace {

// A label shows the lines of a text joined by CR each on a line of its own.
QString linhas(const QString &texto) { return QString(texto).replace(u'\r', u'\n'); }

// Both text roles are set because the widget and the style decide which one draws the caption.
// setColor without a colour group covers the disabled state too, so "Efetuar Reposição" stays red
// when preparaFormSeg disables it.
void pinta(QWidget *w, const QColor &cor)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, cor);
    p.setColor(QPalette::ButtonText, cor);
    w->setPalette(p);
}

} // namespace

frmSegurancas::frmSegurancas(QWidget *parent) : QDialog(parent)
{
    constroi();
    // The defaults open the real dialogs. Both are public std::function members, so a caller can
    // replace them after construction and answer without a window.
    pedeAutorizacao = [](const QString &msg, const QColor &cor) {
        return frmPedeUtilPassword::ShowPedeUtilPassword(msg, cor);
    };
    confirmaEmpresa = [](const QString &codigo, const QString &nome) { return frmSegurancaShowInfo::ShowForm(codigo, nome); };
}

// Defined here and not in the header: m_reposicao is a unique_ptr to a type the header only
// declares, and deleting it needs the complete type.
frmSegurancas::~frmSegurancas() = default;

// Positions and sizes are written in twips and turned into pixels by px. The widgets have the
// dialog or one of its frames as parent, so Qt deletes them with it.
void frmSegurancas::constroi()
{
    setObjectName(QStringLiteral("frmSegurancas"));
    setWindowTitle(Caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto px = [this](int t) { return ControloBase::twipsParaPixels(this, t); };
    setFixedSize(px(13935), px(8265));

    m_lblNomeEmpresa = new QLabel(QStringLiteral("Nome da Empresa a Repor / Segurar"), this);
    m_lblNomeEmpresa->setObjectName(QStringLiteral("lblNomeEmpresa"));
    m_lblNomeEmpresa->setAlignment(Qt::AlignCenter);
    QFont titulo = m_lblNomeEmpresa->font();
    titulo.setPointSize(12);
    titulo.setBold(true);
    m_lblNomeEmpresa->setFont(titulo);
    m_lblNomeEmpresa->setGeometry(px(120), px(120), px(13695), px(375));
    m_lblStatus = new QLabel(this);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    m_lblStatus->setGeometry(px(120), px(600), px(13575), px(255));

    auto *fraTipo = new QGroupBox(QStringLiteral("Tipo de Processo"), this);
    QFont moldura = fraTipo->font();
    moldura.setBold(true);
    fraTipo->setFont(moldura);
    fraTipo->setGeometry(px(120), px(960), px(5655), px(1215));
    m_optSeguranca = new QRadioButton(QStringLiteral("Efetuar Segurança"), fraTipo);
    m_optSeguranca->setObjectName(QStringLiteral("optSeguranca"));
    m_optSeguranca->setGeometry(px(240), px(360), px(5175), px(315));
    m_optSeguranca->setChecked(true);
    m_optReposicao = new QRadioButton(QStringLiteral("Efetuar Reposição (!)"), fraTipo);
    m_optReposicao->setObjectName(QStringLiteral("optReposicao"));
    m_optReposicao->setGeometry(px(240), px(720), px(5175), px(315));
    pinta(m_optReposicao, CorReposicao);

    // The method frame lies beyond the screen's right edge: the table method is the one offered.
    auto *fraMetodo = new QGroupBox(QStringLiteral("Método"), this);
    // The dialog is fixed at 13935 twips wide, so a frame starting at 17280 is never seen, though
    // its radio buttons still hold the method.
    fraMetodo->setGeometry(px(17280), px(1320), px(5655), px(1335));
    m_optCompleta = new QRadioButton(QStringLiteral("Empresa Completa (Apenas pode ser executada no servidor de SQL."), fraMetodo);
    m_optCompleta->setObjectName(QStringLiteral("optCompleta"));
    m_optCompleta->setGeometry(px(240), px(360), px(5175), px(315));
    m_optCompleta->setEnabled(false);
    m_optTabelas = new QRadioButton(QStringLiteral("Apenas Tabelas"), fraMetodo);
    m_optTabelas->setObjectName(QStringLiteral("optTabelas"));
    m_optTabelas->setGeometry(px(240), px(720), px(5175), px(315));
    m_optTabelas->setChecked(true);

    m_lvwTabelas = new GridView(this);
    m_lvwTabelas->setObjectName(QStringLiteral("lvwTabelas"));
    m_lvwTabelas->setGeometry(px(120), px(2280), px(5655), px(5055));
    m_lvwTabelas->setVisible(false);
    m_lvwTabelas->installEventFilter(this);

    auto *fraInfo = new QGroupBox(QStringLiteral("Informações e Agendamento :"), this);
    fraInfo->setGeometry(px(5880), px(960), px(7935), px(2535));
    m_lblMsg = new QLabel(QStringLiteral("lblMsg"), fraInfo);
    m_lblMsg->setObjectName(QStringLiteral("lblMsg"));
    m_lblMsg->setWordWrap(true);
    m_lblMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblMsg->setGeometry(px(120), px(360), px(7695), px(1095));
    m_cmdLog = new QPushButton(QStringLiteral("&Ver Registo de Cópias de Segurança"), fraInfo);
    m_cmdLog->setObjectName(QStringLiteral("cmdLog"));
    m_cmdLog->setGeometry(px(120), px(1560), px(3615), px(855));
    m_cmdAlterarAgenda = new QPushButton(QStringLiteral("&Alterar definições de Agendamento"), fraInfo);
    m_cmdAlterarAgenda->setObjectName(QStringLiteral("cmdAlterarAgenda"));
    m_cmdAlterarAgenda->setGeometry(px(4200), px(1560), px(3615), px(855));

    auto *fraLocal = new QGroupBox(QStringLiteral("Localização do Ficheiro"), this);
    fraLocal->setObjectName(QStringLiteral("fra1Local"));
    fraLocal->setGeometry(px(5880), px(3600), px(7935), px(3735));
    m_txtCaminho = new QLineEdit(fraLocal);
    m_txtCaminho->setObjectName(QStringLiteral("drvLocal"));
    m_txtCaminho->setReadOnly(true);
    m_txtCaminho->setGeometry(px(120), px(360), px(7695), px(315));
    m_pastas = new QFileSystemModel(this);
    m_pastas->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_pastas->setRootPath(QStringLiteral("/"));
    m_dirLocal = new QTreeView(fraLocal);
    m_dirLocal->setObjectName(QStringLiteral("dirLocal"));
    m_dirLocal->setModel(m_pastas);
    // Column 0 is the folder's name; the model's other columns are hidden to leave a plain tree.
    for (int c = 1; c < m_pastas->columnCount(); ++c)
        m_dirLocal->hideColumn(c);
    m_dirLocal->setHeaderHidden(true);
    m_dirLocal->setGeometry(px(120), px(780), px(7695), px(2820));
    // Must come after setModel, which creates the selection model connected here. A later setModel
    // would bring a new selection model, and the tree would stop updating m_pasta.
    connect(m_dirLocal->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &i) {
                if (i.isValid()) {
                    m_pasta = m_pastas->filePath(i);
                    m_txtCaminho->setText(m_pasta);
                }
            });

    m_cmdExecutar = new QPushButton(QStringLiteral("&Executar"), this);
    m_cmdExecutar->setObjectName(QStringLiteral("cmdExecutar"));
    m_cmdExecutar->setGeometry(px(120), px(7440), px(5655), px(735));
    m_cmdFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    m_cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    m_cmdFechar->setGeometry(px(5880), px(7440), px(7935), px(735));

    for (QWidget *w : std::initializer_list<QWidget *>{m_optSeguranca, m_optReposicao, m_optCompleta, m_optTabelas,
                                                       m_lvwTabelas, m_cmdLog, m_cmdAlterarAgenda, m_cmdExecutar,
                                                       m_cmdFechar})
        w->setProperty("Tag", QStringLiteral("1"));
    // Buttons in a QDialog are auto-default, so Enter pressed elsewhere in the dialog could press
    // one of them, "Executar" included. Switching that off leaves a run to a deliberate press.
    for (QPushButton *b : {m_cmdLog, m_cmdAlterarAgenda, m_cmdExecutar, m_cmdFechar})
        b->setAutoDefault(false);

    connect(m_cmdExecutar, &QPushButton::clicked, this, &frmSegurancas::cmdExecutar_Click);
    connect(m_cmdFechar, &QPushButton::clicked, this, &frmSegurancas::cmdFechar_Click);
    connect(m_cmdLog, &QPushButton::clicked, this, &frmSegurancas::cmdLog_Click);
    connect(m_cmdAlterarAgenda, &QPushButton::clicked, this, &frmSegurancas::cmdAlterarAgenda_Click);
    // clicked comes from a press and not from setChecked, so the setChecked calls in Carrega and
    // preparaFormSeg do not load the list a second time.
    connect(m_optTabelas, &QRadioButton::clicked, this, [this] {
        if (m_optTabelas->isChecked()) {
            m_lvwTabelas->setVisible(true);
            CarregaTabelas();
        }
    });
    connect(m_optCompleta, &QRadioButton::clicked, this, [this] {
        if (m_optCompleta->isChecked())
            m_lvwTabelas->setVisible(false);
    });
    RegistoForms::registar(this);
}

void frmSegurancas::Carrega()
{
    // With CriandoAcessos set, the form is left as built: no columns, no folder and no database
    // connection.
    if (CriandoAcessos)
        return;
    m_emExecucao = false;
    setWindowIcon(IconeAplicacao());
    EDiv::CenterForm(this);
    // The three columns match the three cells CarregaTabelas puts in each row: an empty one, the
    // table's name and its count. They must exist before the list is loaded.
    MervoListas::Cria_lvwLISTA(m_lvwTabelas, QStringLiteral(",350/Tabelas a Transitar,3800/Nº Registos,1100,D/"));
    m_lvwTabelas->setCaixas(true);
    Prepara_Form(this);
    // A remembered folder that is gone leaves the tree where it was. With nothing remembered the
    // copies get a folder of their own among the user's documents, never the program's folder.
    QSettings s;
    s.beginGroup(QStringLiteral("frmSegurancas"));
    const QString dir = s.value(QStringLiteral("dirLocal")).toString();
    const QString drv = s.value(QStringLiteral("drvLocal")).toString();
    // Tried in order: the remembered folder, then the remembered drive, then the user's own copies
    // folder. isDir also turns down a path that now names a file.
    if (!dir.isEmpty() && QFileInfo(dir).isDir())
        setPasta(dir);
    else if (!drv.isEmpty() && QFileInfo(drv).isDir())
        setPasta(drv);
    else
        setPasta(PastasUtilizador::copiasSeguranca());
    QFont f = m_lblNomeEmpresa->font();
    f.setPointSize(14);
    m_lblNomeEmpresa->setFont(f);
    m_lblMsg->clear();
    QFont negrito = m_lblMsg->font();
    negrito.setBold(true);
    m_lblMsg->setFont(negrito);
    m_optTabelas->setChecked(true);
    // setChecked above emits no clicked signal, so the grid, hidden since constroi, is shown and
    // loaded explicitly.
    m_lvwTabelas->setVisible(true);
    CarregaTabelas();
}

QString frmSegurancas::pasta() const { return m_pasta; }

// Takes the path even when the tree has no entry for it; in that case only the tree stays where it
// was.
void frmSegurancas::setPasta(const QString &caminho)
{
    m_pasta = caminho;
    m_txtCaminho->setText(caminho);
    const QModelIndex i = m_pastas->index(caminho);
    if (i.isValid()) {
        m_dirLocal->setCurrentIndex(i);
        m_dirLocal->scrollTo(i);
    }
    // Set again because setCurrentIndex fires the tree's handler, which puts the model's own
    // spelling of the path in both places. The caller's spelling is the one kept.
    m_pasta = caminho;
    m_txtCaminho->setText(caminho);
}

// Rebuilds the whole list, so ticks the user changed are lost on a reload.
void frmSegurancas::CarregaTabelas()
{
    Ligacao conn;
    // A failed connection returns before the rows are cleared, so an earlier list stays on screen.
    if (!Mervo::Abre_Connexao_Local(conn, 600, 60, false, false, true))
        return;
    Ponteiro::Ocupado ocupado;
    GridModel *m = m_lvwTabelas->modelo();
    m->limpaLinhas();
    QList<TransferenciaDados::TabelaBd> tabelas;
    // The RuntimeError handler comes first so that its own number is reported; other exceptions
    // are reported with 0. Either way the code goes on with an empty list and still closes the
    // connection.
    try {
        tabelas = TransferenciaDados::tabelas(conn.bd());
    } catch (const RuntimeError &e) {
        // The list stays empty (the run then refuses), and the user is told why.
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, windowTitle(),
                                            QStringLiteral("CarregaTabelas"));
    } catch (const std::exception &e) {
        PesquisaTabelas::partilhado().Erros(0, QString::fromLocal8Bit(e.what()), windowTitle(),
                                            QStringLiteral("CarregaTabelas"));
    }
    // A table another session holds whole is not waited for past one bound for the whole list: its
    // count shows as unknown and the user is told who holds it.
    QStringList bloqueadas;
    // Let go of the connection before it is closed.
    for (LeituraLimitada leitura(conn.bd()); const auto &t : tabelas) {
        // Compares the first four letters whatever their case, so a table named "lock_x" or
        // "Locked" is not listed.
        if (t.nome.left(4).toUpper() == u"LOCK")
            continue;
        const TransferenciaDados::ContagemRegistos conta = TransferenciaDados::contaRegistos(leitura, t);
        if (!conta.bloqueio.isEmpty())
            bloqueadas << conta.bloqueio;
        LinhaGrelha l;
        l.celulas = {QString(), t.nome, conta.registos ? QString::number(*conta.registos) : QStringLiteral("?")};
        // Rows start ticked, except tabpostal in a copy when it has more than 10000 records: 10000
        // leaves it ticked, 10001 unticks it. An unknown count is taken as 0, so it stays ticked.
        l.marcada = !(m_optSeguranca->isChecked() && t.nome.toLower() == u"tabpostal" && conta.registos.value_or(0) > 10000);
        const int r = m->acrescentaLinha(l);
        // Lets the window repaint after each row, so the list is seen to grow while the counts are
        // read.
        QCoreApplication::processEvents();
        // The grid's selection counts from 1 and the model's rows from 0, hence r + 1. Selecting
        // each new row follows the loading; afterwards the first row is selected again.
        m_lvwTabelas->seleccionaLinha(r + 1);
    }
    Mervo::Fecha_Conneccao(conn);
    if (m->linhas() > 0)
        m_lvwTabelas->seleccionaLinha(1);
    if (!bloqueadas.isEmpty()) {
        // ocupado is still in scope here, so the normal cursor is restored by hand before the
        // message waits for the user.
        Ponteiro::normal();
        Prompter::actual().alertInfo(EsperaExcedida::Titulo, bloqueadas.join(u'\r'), 2, QStringLiteral("&Ok"));
    }
}

// Both process options are disabled, so the user cannot switch between copy and restore on a
// preset form. The restore branch returns early, which keeps the schedule's settings and its log
// call to copies.
void frmSegurancas::preparaFormSeg(const QString &EmpresaName, bool Repoe, bool DaAgenda)
{
    m_lblNomeEmpresa->setText(EmpresaName);
    m_optSeguranca->setEnabled(false);
    m_optReposicao->setEnabled(false);
    m_daAgenda = DaAgenda;
    m_cmdAlterarAgenda->setVisible(false);
    m_cmdLog->setVisible(false);
    if (Repoe) {
        pinta(m_lblNomeEmpresa, CorReposicao);
        m_optSeguranca->setVisible(false);
        m_optReposicao->setVisible(true);
        m_optReposicao->setChecked(true);
        setWindowTitle(QStringLiteral("REPOSIÇÃO DE SEGURANÇAS"));
        pinta(m_lblMsg, CorReposicao);
        m_lblMsg->setText(linhas(QStringLiteral("Vai iniciar o processo de reposição de seguranças. A informação existente na base "
                                         "de dados será sobreposta.\rVerifique cuidadosamente a origem dos dados.\rESTE "
                                         "PROCESSO NÃO PODE SER REVERTIDO!")));
        return;
    }
    // The name may still be red from an earlier restore. The normal colour is taken from
    // optSeguranca, which pinta is not used on here.
    pinta(m_lblNomeEmpresa, m_optSeguranca->palette().color(QPalette::Active, QPalette::WindowText));
    m_optSeguranca->setVisible(true);
    m_optSeguranca->setChecked(true);
    m_optReposicao->setVisible(false);
    setWindowTitle(QStringLiteral("CRIAÇÃO DE CÓPIA DE SEGURANÇA"));
    if (DaAgenda) {
        m_optTabelas->setChecked(true);
        m_optCompleta->setEnabled(false);
        // The disabled grid fixes a scheduled copy to the ticks CarregaTabelas gave; the user can
        // neither add nor drop a table.
        m_lvwTabelas->setEnabled(false);
        m_lblMsg->setText(linhas(QStringLiteral("Foi agendada uma cópia de segurança a efectuar pelo seu utilizador.\rDeve fazer "
                                         "cópias de segurança regularmente para garantir o mínimo de perda de informação "
                                         "em caso de falha da base de dados de trabalho.")));
        m_cmdAlterarAgenda->setVisible(true);
        m_cmdLog->setVisible(true);
        // Called as soon as the scheduled form is prepared, before the user has pressed "Executar"
        // or closed it.
        LogSegurancas::Regista_LogSegurancas(EstadoLogin::actual().UtilizadorActual, 0, QString(), 0);
    } else {
        m_lblMsg->setText(linhas(QStringLiteral("Vai criar uma cópia de segurança da base de dados.\rCaso selecione a opção "
                                         "'Empresa Completa', esta só pode ser feita no servidor e não podem estar a "
                                         "operar outros utilizadores enquando o processo não for terminado.")));
    }
}

// Carrega clears lblMsg and preparaFormSeg writes it, so the reverse order would show an empty
// message. exec returns once the dialog is closed.
void frmSegurancas::ShowFormSeg(const QString &EmpresaName, bool Repoe, bool DaAgenda)
{
    Carrega();
    preparaFormSeg(EmpresaName, Repoe, DaAgenda);
    exec();
}

// Goes through closeEvent, so the button is refused during a run like the window's own close.
void frmSegurancas::cmdFechar_Click() { close(); }

void frmSegurancas::cmdLog_Click()
{
    frmSegurancas_VerLog viewer(this);
    viewer.Carrega();
    viewer.exec();
}

void frmSegurancas::cmdAlterarAgenda_Click()
{
    Ligacao conn;
    if (!Mervo::Abre_Connexao_Local(conn, 600, 60, false, false, true))
        return;
    // The connection only proves that the database can be reached; it is closed before the
    // settings dialog opens.
    Mervo::Fecha_Conneccao(conn);
    frmSegurancasConfigura configura(this);
    configura.Carrega();
    configura.exec();
}

// Flips each row by itself: with 3 of 10 ticked, 7 are ticked afterwards. An empty list is left as
// it is.
void frmSegurancas::mnuInverteSel_Click()
{
    GridModel *m = m_lvwTabelas->modelo();
    for (int r = 0; r < m->linhas(); ++r)
        m->setMarcada(r, !m->marcada(r));
}

void frmSegurancas::mnuLigarTodos_Click()
{
    GridModel *m = m_lvwTabelas->modelo();
    for (int r = 0; r < m->linhas(); ++r)
        m->setMarcada(r, true);
}

void frmSegurancas::mnuDesligaTodos_Click()
{
    GridModel *m = m_lvwTabelas->modelo();
    for (int r = 0; r < m->linhas(); ++r)
        m->setMarcada(r, false);
}

void frmSegurancas::mostraMenu(const QPoint &global)
{
    // The menu can live on the stack because exec blocks until a choice is made or the menu is
    // dismissed.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mnuInverte"));
    connect(menu.addAction(QStringLiteral("Inverter Selecção")), &QAction::triggered, this, &frmSegurancas::mnuInverteSel_Click);
    connect(menu.addAction(QStringLiteral("Ligar Todos")), &QAction::triggered, this, &frmSegurancas::mnuLigarTodos_Click);
    connect(menu.addAction(QStringLiteral("Desligar Todos")), &QAction::triggered, this, &frmSegurancas::mnuDesligaTodos_Click);
    menu.exec(global);
}

bool frmSegurancas::eventFilter(QObject *obj, QEvent *e)
{
    if (obj == m_lvwTabelas && e->type() == QEvent::ContextMenu) {
        auto *c = static_cast<QContextMenuEvent *>(e);
        // A menu asked for by keyboard has no useful mouse position, so it opens at the grid's top
        // left corner.
        mostraMenu(c->reason() == QContextMenuEvent::Keyboard ? m_lvwTabelas->mapToGlobal(QPoint(0, 0)) : c->globalPos());
        return true;
    }
    return QDialog::eventFilter(obj, e);
}

void frmSegurancas::progresso(const QString &, int percentagem)
{
    // Repeats are dropped to save repaints: 12, 12, 13 writes the label twice. The last value
    // starts at 0, so a first 0 is not shown.
    if (percentagem == m_ultimaPercentagem)
        return;
    m_lblStatus->setText(QStringLiteral(" ") + QString::number(percentagem) + QStringLiteral(" %"));
    m_lblStatus->repaint();
    m_ultimaPercentagem = percentagem;
}

void frmSegurancas::XML_AccaoActual(const QString &strMsg) { estado(strMsg); }

void frmSegurancas::estado(const QString &texto)
{
    m_lblStatus->setText(texto);
    // repaint draws at once, where update would wait for the event loop, which a run on this
    // thread may not reach for a while. m_ultimaPercentagem is untouched, so the same percentage
    // arriving next does not replace this text.
    m_lblStatus->repaint();
}

void frmSegurancas::closeEvent(QCloseEvent *e)
{
    if (m_emExecucao) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Esc calls reject without a close event, so closeEvent alone would not keep the dialog open
// during a run.
void frmSegurancas::reject()
{
    if (!m_emExecucao)
        QDialog::reject();
}
