/*
 * Shows the activity log on a two-page window, with filters on one page and the matching entries
 * on the other. Carrega must run after construction, because it creates the list manager that
 * searching and opening an entry depend on. A search copies the filter fields into a
 * LogGeralDados::Filtro, counts the matches to size the progress bar, then adds one grid row per
 * entry as the query delivers it. Double-clicking a row reads its NumRegisto back from the grid
 * and fetches the change text for the detail dialog. Reducing the log asks for confirmation before
 * anything is deleted.
 */
#include "backup/frm_log_geral.h"

#include "app/decora_form.h"
#include "app/frm_icons.h"
#include "app/registo_ecras.h"
#include "backup/log_geral_dados.h"
#include "controls/controlo_base.h"
#include "controls/edatas.h"
#include "lists/clistviewmanager.h"
#include "lists/grid_model.h"
#include "lists/grid_view.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "services/pesquisa_tabelas.h"
#include "util/ediv.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/relogio.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTabBar>
#include <QTextEdit>

#include <limits>

namespace {

// The screen's caption before a search writes the totals into it.
const QString CaptionErros = QStringLiteral("Histórico de Utilizador");

// Looks the general connection up by name on each call. The false argument keeps Qt from opening
// it as a side effect when it is closed.
QSqlDatabase geral() { return QSqlDatabase::database(LigacaoGeral, false); }

} // namespace

// Builds the widgets and their signal connections only; the columns, the combo contents and the
// starting date wait for Carrega.
frmLogGeral::frmLogGeral(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmLogGeral"));
    setWindowTitle(Caption);
    auto px = [this](int t) { return ControloBase::twipsParaPixels(this, t); };
    setFixedSize(px(13125), px(8175));
    m_tab = new QTabWidget(this);
    m_tab->setObjectName(QStringLiteral("tabPagina"));
    m_tab->setGeometry(0, 0, px(13095), px(8175));
    auto *lista = new QWidget;
    auto *filtros = new QWidget;
    m_tab->addTab(lista, QStringLiteral("Lista de Registos ( &1 )"));
    m_tab->addTab(filtros, QStringLiteral("Filtros ( &2 )"));
    // Vertical positions are measured from the window's top, but a tab page begins below the tab
    // bar, so y takes px(480) off and adds back the gap the bar leaves. If px(480) is 32, px(7320)
    // is 488 and the bar is 24 high, topo is 8, y(480) gives 8 and y(7320) gives 464. With a bar
    // taller than 32 topo is negative and qMax holds it at 0, so the grid never starts above its
    // page.
    const int topo = px(480) - m_tab->tabBar()->sizeHint().height();
    auto y = [&](int t) { return px(t) - px(480) + qMax(0, topo); };

    m_lvwLista1 = new GridView(lista);
    m_lvwLista1->setObjectName(QStringLiteral("lvwLista1"));
    m_lvwLista1->setGeometry(px(120), y(480), px(12855), px(6735));
    m_cmdFechar0 = new QPushButton(QStringLiteral("&Fechar"), lista);
    m_cmdFechar0->setObjectName(QStringLiteral("cmdFechar"));
    m_cmdFechar0->setGeometry(px(120), y(7320), px(2175), px(735));
    m_prgBar = new QProgressBar(lista);
    m_prgBar->setObjectName(QStringLiteral("prgBar"));
    m_prgBar->setGeometry(px(2400), y(7680), px(10575), px(375));
    m_prgBar->setVisible(false);

    auto etiqueta = [&](const QString &t, int top) {
        auto *l = new QLabel(t, filtros);
        l->setGeometry(px(240), y(top), px(2100), px(315));
    };
    auto combo = [&](const QString &nome, int top) {
        auto *c = new QComboBox(filtros);
        c->setObjectName(nome);
        // Editable, so a filter can be text that is not in the list; the search reads currentText
        // and not the index.
        c->setEditable(true);
        c->setGeometry(px(2400), y(top), px(10455), px(315));
        return c;
    };
    etiqueta(QStringLiteral("Utilizador"), 720);
    m_cmbUtilizador = combo(QStringLiteral("cmbUtilizador"), 720);
    etiqueta(QStringLiteral("Opção"), 1080);
    m_cmbOpcao = combo(QStringLiteral("cmbOpcao"), 1080);
    etiqueta(QStringLiteral("Acção"), 1440);
    m_cmbAccao = combo(QStringLiteral("cmbAccao"), 1440);
    etiqueta(QStringLiteral("Descrição"), 1800);
    m_txtDescricao = new QLineEdit(filtros);
    m_txtDescricao->setObjectName(QStringLiteral("txtDescricao"));
    m_txtDescricao->setGeometry(px(2400), y(1800), px(10455), px(285));
    etiqueta(QStringLiteral("Data Inicial / Final"), 2280);
    m_dataIni = new Edatas(filtros);
    m_dataIni->setObjectName(QStringLiteral("edatDataIni"));
    m_dataIni->setGeometry(px(2400), y(2280), px(1455), px(315));
    m_dataFim = new Edatas(filtros);
    m_dataFim->setObjectName(QStringLiteral("edatDataFim"));
    m_dataFim->setGeometry(px(3960), y(2280), px(1455), px(315));
    m_cmdPesquisar = new QPushButton(QStringLiteral("&Pesquisar"), filtros);
    m_cmdPesquisar->setObjectName(QStringLiteral("cmdPesquisar"));
    m_cmdPesquisar->setGeometry(px(120), y(7320), px(2175), px(735));
    m_cmdReduz = new QPushButton(QStringLiteral("&Reduzir Histórico"), filtros);
    m_cmdReduz->setObjectName(QStringLiteral("cmdReduz"));
    m_cmdReduz->setGeometry(px(2400), y(7320), px(2415), px(735));
    m_cmdFechar1 = new QPushButton(QStringLiteral("&Fechar"), filtros);
    m_cmdFechar1->setObjectName(QStringLiteral("cmdFechar"));
    m_cmdFechar1->setGeometry(px(4920), y(7320), px(2295), px(735));
    // The list page is in front at first and mudouPagina has not run, so its rule is applied by
    // hand: only the visible page's close button is enabled.
    m_cmdFechar1->setEnabled(false);

    for (QWidget *w : std::initializer_list<QWidget *>{m_lvwLista1, m_cmdFechar0, m_cmbUtilizador, m_cmbOpcao, m_cmbAccao,
                                                       m_txtDescricao, m_dataIni, m_dataFim, m_cmdPesquisar, m_cmdReduz,
                                                       m_cmdFechar1})
        w->setProperty("Tag", QStringLiteral("1"));
    for (QPushButton *b : {m_cmdFechar0, m_cmdPesquisar, m_cmdReduz, m_cmdFechar1})
        b->setAutoDefault(false);

    connect(m_cmdFechar0, &QPushButton::clicked, this, &frmLogGeral::cmdFechar_Click);
    connect(m_cmdFechar1, &QPushButton::clicked, this, &frmLogGeral::cmdFechar_Click);
    connect(m_cmdPesquisar, &QPushButton::clicked, this, &frmLogGeral::cmdPesquisar_Click);
    connect(m_cmdReduz, &QPushButton::clicked, this, &frmLogGeral::cmdReduz_Click);
    connect(m_lvwLista1, &QAbstractItemView::doubleClicked, this, &frmLogGeral::lvwLista1_DblClick);
    // Connected only after both pages and their widgets exist. Adding the first tab to an empty
    // QTabWidget already emits currentChanged, and mudouPagina would then use button pointers that
    // are not set yet.
    connect(m_tab, &QTabWidget::currentChanged, this, &frmLogGeral::mudouPagina);
    abreDetalhe = [](const QString &d) { frmLogGeral_Detalhe::Abrir(d); };
}

frmLogGeral::~frmLogGeral()
{
    // The grid is a child widget and is destroyed later, by the QWidget destructor, so the manager
    // can still reach it here. closeEvent may have called Liberta before, so this can be a second
    // call.
    if (m_lista)
        m_lista->Liberta();
}

// Finishes the window before use. When CriandoAcessos is set it returns at once and m_lista stays
// null, which is why the other methods test m_lista before using it.
void frmLogGeral::Carrega()
{
    if (CriandoAcessos)
        return;
    setWindowIcon(IconeAplicacao());
    m_lista = std::make_unique<CListViewManager>();
    m_lista->setParentForm(this);
    m_lista->setListView(m_lvwLista1);
    m_lista->setSetBoldOnSelected(false);
    // The last argument is the key that SetColumnValue and GetColumnValue use, and it can differ
    // from the heading: "Posto" is filled under "MachineName". NumRegisto identifies the entry
    // when a row is double-clicked.
    m_lista->AppendColumns(QStringLiteral("NumRegisto"), 0, 0, 0, 0, QString(), QStringLiteral("NumRegisto"));
    m_lista->AppendColumns(QStringLiteral("Data"), 1100, 2, 3, 0, QString(), QStringLiteral("Data"));
    m_lista->AppendColumns(QStringLiteral("Hora"), 900, 2, 5, 0, QString(), QStringLiteral("Hora"));
    m_lista->AppendColumns(QStringLiteral("Utilizador"), 2000, 0, 0, 0, QString(), QStringLiteral("Utilizador"));
    m_lista->AppendColumns(QStringLiteral("Posto"), 2000, 0, 0, 0, QString(), QStringLiteral("MachineName"));
    m_lista->AppendColumns(QStringLiteral("Opção"), 2000, 0, 0, 0, QString(), QStringLiteral("Opcao"));
    m_lista->AppendColumns(QStringLiteral("Acção"), 1000, 0, 0, 0, QString(), QStringLiteral("Accao"));
    m_lista->AppendColumns(QStringLiteral("Descrição"), 3500, 0, 0, 0, QString(), QStringLiteral("Descricao"));
    m_dataIni->setConteudoAMD(Relogio::actual().hoje().toString(QStringLiteral("yyyy-MM-dd")));
    Prepara_Form(this);
    const Ligacao conn = Ligacao::geral();
    Mervo::Carregar_CMB(m_cmbUtilizador, QStringLiteral("Utilizador"), QStringLiteral("LogGeral"), conn);
    Mervo::Carregar_CMB(m_cmbOpcao, QStringLiteral("Opcao"), QStringLiteral("LogGeral"), conn);
    Mervo::Carregar_CMB(m_cmbAccao, QStringLiteral("Accao"), QStringLiteral("LogGeral"), conn);
    // Leaves no entry selected, so each combo's text is empty and adds nothing to the filter until
    // the user picks or types something.
    m_cmbUtilizador->setCurrentIndex(-1);
    m_cmbOpcao->setCurrentIndex(-1);
    m_cmbAccao->setCurrentIndex(-1);
}

void frmLogGeral::mudouPagina(int pagina)
{
    // The close buttons of both pages carry the same shortcut letter, so just the one on the page
    // in front is enabled.
    m_cmdFechar0->setEnabled(pagina == 0);
    m_cmdFechar1->setEnabled(pagina == 1);
    if (pagina == 0)
        m_lvwLista1->setFocus();
    else
        m_cmbUtilizador->setFocus();
}

void frmLogGeral::cmdPesquisar_Click()
{
    if (!m_lista)
        return;
    // A blank start date is replaced by today, in the field itself, so the user sees which date
    // the search used. The end date may stay blank.
    if (m_dataIni->Conteudo().trimmed().isEmpty())
        m_dataIni->setConteudoAMD(Relogio::actual().hoje().toString(QStringLiteral("yyyy-MM-dd")));
    // The filter is copied before processEvents runs below, so input handled there cannot change a
    // search already under way.
    const LogGeralDados::Filtro f{m_cmbUtilizador->currentText(), m_cmbOpcao->currentText(), m_cmbAccao->currentText(),
                                  m_txtDescricao->text(),        m_dataIni->ConteudoAMD(),  m_dataFim->ConteudoAMD()};
    // The maximum is 1 until the count is known, because a QProgressBar whose minimum and maximum
    // are both 0 shows a busy animation.
    m_prgBar->setMaximum(1);
    m_prgBar->setValue(0);
    m_tab->setCurrentIndex(0);
    // The queries below block the event loop, so the switch to the list page has to be painted
    // now.
    QCoreApplication::processEvents();
    Ponteiro::Ocupado ocupado;
    GridModel *m = m_lvwLista1->modelo();
    m->limpaLinhas();
    const QSqlDatabase db = geral();
    qint64 filtrados = 0;
    // The total only decorates the title. If it fails, the old title stays and the search goes on.
    try {
        setWindowTitle(QStringLiteral("Histórico de Trabalho   ( Total de Registos -> %1 )").arg(LogGeralDados::total(db)));
    } catch (const std::exception &) {
    }
    try {
        filtrados = LogGeralDados::conta(db, f);
        // QProgressBar counts in int, so a count of 3000000000 is cut to 2147483647. If conta
        // throws, the bar is never shown and the rows are still loaded.
        m_prgBar->setMaximum(static_cast<int>(qMin<qint64>(filtrados, std::numeric_limits<int>::max())));
        m_prgBar->setVisible(true);
    } catch (const std::exception &) {
    }
    try {
        // Runs once per entry, so rows go straight into the grid without an intermediate list. An
        // error midway leaves the rows already added in place and is then reported.
        LogGeralDados::lista(db, f, [&](const LogGeralDados::Linha &l) {
            m_prgBar->setValue(m_prgBar->value() + 1);
            // The item has to be added first: SetColumnValue takes a column key but no row.
            m_lista->AddNewItem(0);
            m_lista->SetColumnValue(QStringLiteral("NumRegisto"), l.NumRegisto);
            m_lista->SetColumnValue(QStringLiteral("Data"), l.Data);
            m_lista->SetColumnValue(QStringLiteral("Hora"), l.Hora);
            m_lista->SetColumnValue(QStringLiteral("Utilizador"), l.Utilizador);
            m_lista->SetColumnValue(QStringLiteral("MachineName"), l.MachineName);
            m_lista->SetColumnValue(QStringLiteral("Opcao"), l.Opcao);
            m_lista->SetColumnValue(QStringLiteral("Accao"), l.Accao);
            m_lista->SetColumnValue(QStringLiteral("Descricao"), l.Descricao);
        });
    } catch (const RuntimeError &e) {
        // Rows missing from the list would pass for work nobody did.
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, CaptionErros,
                                            QStringLiteral("CarregaLista"));
    }
    // No rows, whether nothing matched or the query failed before its first one, leads back to the
    // filters so the search can be changed.
    if (m->linhas() == 0) {
        m_tab->setCurrentIndex(1);
        QCoreApplication::processEvents();
        m_cmbUtilizador->setFocus();
    } else {
        m_lvwLista1->setFocus();
    }
    m_lvwLista1->setToolTip(QString::number(filtrados) + QStringLiteral(" Registos"));
    if (m->linhas() > 0)
        m_lvwLista1->seleccionaLinha(1);
    m_prgBar->setVisible(false);
}

void frmLogGeral::lvwLista1_DblClick()
{
    if (!m_lista)
        return;
    // Text that is not a number converts to 0, and the lookup then runs with 0.
    const qint64 num = m_lista->GetColumnValue(QStringLiteral("NumRegisto")).toString().toLongLong();
    QString detalhe;
    try {
        detalhe = LogGeralDados::detalhe(geral(), num);
    } catch (const RuntimeError &e) {
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, CaptionErros, QStringLiteral("Detalhe"));
    }
    // After an error detalhe is still empty, so no window follows the message; an entry with blank
    // text opens none either. abreDetalhe is tested because calling an empty std::function throws.
    if (!detalhe.trimmed().isEmpty() && abreDetalhe)
        abreDetalhe(detalhe);
}

void frmLogGeral::cmdReduz_Click()
{
    const QString hoje = Relogio::actual().hoje().toString(QStringLiteral("yyyy-MM-dd"));
    // The cutoff is 180 days before today: on 2024-12-31 it is 2024-07-04. The same value goes
    // into the warning and into the deletion, so the user confirms the date that is really used.
    const QString corte = EDiv::partilhado().PData_DateAdd(QStringLiteral("d"), -180, hoje);
    const QString mensagem =
        QStringLiteral("Ninguém deverá estar a trabalhar na empresa enquanto este processo estiver a ser executado.\r"
                       "Tem a certeza que quer reduzir o histórico de trabalho dos utilizadores?\r"
                       "Serão eliminados todos os registos até ")
        + EDiv::partilhado().GData(corte) + QStringLiteral(".\rEste processo é irreversível!");
    // Only an answer of 1 goes on; any other leaves the log untouched.
    if (Prompter::actual().alertDelete(QStringLiteral("Redução do Histórico de Trabalho"), mensagem,
                                       QStringLiteral("Confirma a eliminação?"))
        != 1)
        return;
    Ponteiro::Ocupado ocupado;
    m_prgBar->setValue(0);
    m_tab->setCurrentIndex(0);
    // Lets the page change be painted before the deletion blocks the event loop.
    QCoreApplication::processEvents();
    try {
        LogGeralDados::reduz(geral(), corte);
    } catch (const RuntimeError &e) {
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, CaptionErros, QStringLiteral("Reduzir"));
    }
}

void frmLogGeral::cmdFechar_Click() { close(); }

void frmLogGeral::closeEvent(QCloseEvent *e)
{
    // Releases the manager while the window and its grid still exist. m_lista itself is kept, so
    // the destructor calls Liberta again.
    if (m_lista)
        m_lista->Liberta();
    QWidget::closeEvent(e);
}

frmLogGeral_Detalhe::frmLogGeral_Detalhe(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogGeral_Detalhe"));
    setWindowTitle(QStringLiteral("Detalhe do Registo"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto px = [this](int t) { return ControloBase::twipsParaPixels(this, t); };
    setFixedSize(px(10230), px(5760));
    m_txtDetalhe = new QTextEdit(this);
    m_txtDetalhe->setObjectName(QStringLiteral("txtDetalhe"));
    m_txtDetalhe->setReadOnly(true);
    m_txtDetalhe->setAcceptRichText(false);
    m_txtDetalhe->setGeometry(px(120), px(120), px(9975), px(4815));
    auto *fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    fechar->setObjectName(QStringLiteral("cmdFechar"));
    fechar->setProperty("Tag", QStringLiteral("1"));
    // Push buttons in a QDialog are autoDefault unless told otherwise, and Enter could then press
    // this one.
    fechar->setAutoDefault(false);
    fechar->setGeometry(px(120), px(5040), px(9975), px(615));
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
    RegistoForms::registar(this);
}

void frmLogGeral_Detalhe::prepara(const QString &strDetalhe)
{
    setWindowIcon(IconeAplicacao());
    EDiv::CenterForm(this);
    Prepara_Form(this);
    // Set as plain text, so anything in an entry that looks like markup is shown literally.
    m_txtDetalhe->setPlainText(QStringLiteral("Campos Alterados:\r\n") + strDetalhe);
}

void frmLogGeral_Detalhe::Abrir(const QString &strDetalhe)
{
    // Lives on the stack, which works because exec returns only once the dialog is closed. With no
    // active window the parent is null and the dialog stands alone.
    frmLogGeral_Detalhe janela(QApplication::activeWindow());
    janela.prepara(strDetalhe);
    janela.exec();
}
