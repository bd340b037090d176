/*
 * Builds the log dialog and moves the filter controls' values into a query, and the grid's rows
 * into a printout. The constructor creates and wires the controls without touching data; Carrega
 * then makes the list manager, sets the default dates and runs the first search. Until Carrega has
 * got that far m_lista is null, which the search, the row count, the close and the destructor test
 * for. A search opens a connection, loads the grid through m_lista and closes it again, while
 * printing reads back what the grid holds and needs no connection.
 */
#include "backup/frm_segurancas_ver_log.h"

#include "app/decora_form.h"
#include "app/registo_ecras.h"
#include "backup/impressao_log_segurancas.h"
#include "controls/controlo_base.h"
#include "controls/edatas.h"
#include "controls/selopta.h"
#include "lists/clistviewmanager.h"
#include "lists/grid_view.h"
#include "services/bloqueios.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "util/ediv.h"
#include "util/registo_forms.h"
#include "util/relogio.h"
#include "util/sessao.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmSegurancas_VerLog::frmSegurancas_VerLog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSegurancas_VerLog"));
    setWindowTitle(Caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Positions and sizes below are in twips, 1/1440 of an inch: at 96 dpi a width of 10890 twips
    // is 726 pixels.
    auto px = [this](int t) { return ControloBase::twipsParaPixels(this, t); };
    setFixedSize(px(10890), px(5100));
    auto etiqueta = [&](const QString &texto, int x, int y) {
        auto *l = new QLabel(texto, this);
        l->setObjectName(QStringLiteral("Label1"));
        l->setGeometry(px(x), px(y), px(1155), px(255));
    };
    etiqueta(QStringLiteral("Data Inicial"), 120, 120);
    etiqueta(QStringLiteral("Data Final"), 3360, 120);
    etiqueta(QStringLiteral("Ação"), 120, 600);
    etiqueta(QStringLiteral("Utilizador"), 120, 960);
    m_dataInicial = new Edatas(this);
    m_dataInicial->setObjectName(QStringLiteral("edatDataInicial"));
    m_dataInicial->setGeometry(px(1320), px(120), px(1695), px(315));
    m_dataFinal = new Edatas(this);
    m_dataFinal->setObjectName(QStringLiteral("edatDataFinal"));
    m_dataFinal->setGeometry(px(4560), px(120), px(1695), px(315));
    m_accao = new SelOpta(this);
    m_accao->setObjectName(QStringLiteral("eselAccao"));
    m_accao->setGeometry(px(1320), px(600), px(4935), px(315));
    m_utilizador = new QLineEdit(this);
    m_utilizador->setObjectName(QStringLiteral("txtUtilizador"));
    m_utilizador->setGeometry(px(1320), px(960), px(4935), px(285));
    // Focus events go to the line edit itself, not to the dialog, so eventFilter sees them only
    // through this filter.
    m_utilizador->installEventFilter(this);
    m_cmdProcurar = new QPushButton(QStringLiteral("&Procurar"), this);
    m_cmdProcurar->setObjectName(QStringLiteral("cmdProcurar"));
    m_cmdProcurar->setGeometry(px(6480), px(120), px(4215), px(1095));
    m_lvwLog = new GridView(this);
    m_lvwLog->setObjectName(QStringLiteral("lvwLog"));
    m_lvwLog->setGeometry(px(120), px(1440), px(10575), px(2655));
    m_cmdImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    m_cmdImprimir->setObjectName(QStringLiteral("cmdImprimir"));
    m_cmdImprimir->setGeometry(px(4560), px(4200), px(3015), px(735));
    m_cmdFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    m_cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    m_cmdFechar->setGeometry(px(7680), px(4200), px(3015), px(735));
    for (QWidget *w : std::initializer_list<QWidget *>{m_dataInicial, m_dataFinal, m_accao, m_utilizador, m_cmdProcurar,
                                                       m_lvwLog, m_cmdImprimir, m_cmdFechar})
        w->setProperty("Tag", QStringLiteral("1"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a filter
    // field would then press one of them.
    for (QPushButton *b : {m_cmdProcurar, m_cmdImprimir, m_cmdFechar})
        b->setAutoDefault(false);
    connect(m_cmdProcurar, &QPushButton::clicked, this, &frmSegurancas_VerLog::cmdProcurar_Click);
    connect(m_cmdImprimir, &QPushButton::clicked, this, &frmSegurancas_VerLog::cmdImprimir_Click);
    connect(m_cmdFechar, &QPushButton::clicked, this, &frmSegurancas_VerLog::cmdFechar_Click);
    RegistoForms::registar(this);
}

frmSegurancas_VerLog::~frmSegurancas_VerLog()
{
    // closeEvent may have called Liberta already, so this can be the second call on the same
    // manager. The grid is a child widget that the base destructor deletes later, so it still
    // exists here and when m_lista is destroyed.
    if (m_lista)
        m_lista->Liberta();
}

void frmSegurancas_VerLog::Carrega()
{
    // Leaving here keeps m_lista null: a later click on the search button returns at once and
    // printing finds zero rows.
    if (CriandoAcessos)
        return;
    EDiv::CenterForm(this);
    m_accao->setLista(LogSegurancas::ListaAccoes);
    m_lista = std::make_unique<CListViewManager>();
    m_lista->setParentForm(this);
    m_lista->setListView(m_lvwLog);
    m_lista->setSetBoldOnSelected(false);
    // The last argument of these calls matches the field names that imprimeLogSegurancas asks for,
    // such as "Accao" and "Destino"; a name changed here has to change there too.
    m_lista->AppendColumns(QStringLiteral("Data"), 1100, 0, 3, 0, QString(), QStringLiteral("Data"));
    m_lista->AppendColumns(QStringLiteral("Hora"), 900, 0, 6, 0, QString(), QStringLiteral("Hora"));
    m_lista->AppendColumns(QStringLiteral("Acção"), 1500, 0, 4, 0, LogSegurancas::ListaAccoes, QStringLiteral("Accao"));
    m_lista->AppendColumns(QStringLiteral("Utilizador"), 1500, 0, 0, 0, QString(), QStringLiteral("Utilizador"));
    m_lista->AppendColumns(QStringLiteral("Posto"), 2000, 0, 0, 0, QString(), QStringLiteral("Posto"));
    m_lista->AppendColumns(QStringLiteral("Pasta Destino"), 3500, 0, 0, 0, QString(), QStringLiteral("Destino"));
    m_lista->AppendColumns(QStringLiteral("Sucesso"), 1500, 0, 4, 0, LogSegurancas::ListaSucesso, QStringLiteral("Sucesso"));
    m_lista->setFirstSQL(LogSegurancas::pesquisa({}));
    // The date is read once so that both ends of the range come from the same day, even around
    // midnight. On 31 March the range runs from 1 March to 31 March.
    const QDate hoje = Relogio::actual().hoje();
    m_dataInicial->setConteudoAMD(hoje.addDays(-30).toString(QStringLiteral("yyyy-MM-dd")));
    m_dataFinal->setConteudoAMD(hoje.toString(QStringLiteral("yyyy-MM-dd")));
    Prepara_Form(this);
    // This comes last because the search needs m_lista with its columns, and filtro reads the
    // dates set above.
    cmdProcurar_Click();
}

LogSegurancas::Filtro frmSegurancas_VerLog::filtro() const
{
    // The values go into Filtro by position, so their order must follow its members. Dates are
    // taken in year-month-day form and the action as its key, unlike the printout, which takes the
    // texts the controls show.
    return {m_dataInicial->ConteudoAMD(), m_dataFinal->ConteudoAMD(), m_accao->chave(), m_utilizador->text()};
}

void frmSegurancas_VerLog::cmdProcurar_Click()
{
    if (!m_lista)
        return;
    Ligacao conn;
    if (!Mervo::Abre_Connexao_Login(conn, EstadoLogin::actual(), 120, 60))
        return; // the grid keeps what it showed
    // A table another session holds whole is waited for a bounded time; the load names who holds it.
    try {
        // The limit belongs to the session, so it has to be set on this connection and before the
        // load. A failure here does not stop the search.
        Bloqueios::limitaEsperaDaSessao(conn.bd());
    } catch (const RuntimeError &) {
        // the load then tells what failed
    }
    m_lista->Load(conn, LogSegurancas::pesquisa(filtro()), true);
    Mervo::Fecha_Conneccao(conn);
    m_lvwLog->setFocus();
}

void frmSegurancas_VerLog::cmdImprimir_Click()
{
    // The printed header wants what the user reads, hence the displayed date texts and the
    // action's caption instead of the keys used by filtro.
    const FiltrosImpressaoLog filtros{m_dataInicial->Conteudo(), m_dataFinal->Conteudo(), m_accao->Texto(),
                                      m_utilizador->text()};
    LinhasImpressaoLog linhas;
    // A null m_lista counts as zero rows. imprimeLogSegurancas then returns before it asks for a
    // text, which is why the text function below can use m_lista without a test.
    linhas.contagem = [this] { return m_lista ? qint32(m_lvwLog->linhas()) : 0; };
    linhas.texto = [this](const QString &campo, qint32 i) {
        return m_lista->GetColumnValue(campo, i, true).toString();
    };
    // A document that could not start leaves the focus where it was.
    if (imprimeLogSegurancas(Caption, filtros, linhas, m_saida) != FimImpressaoLog::InicioFalhou)
        m_lvwLog->setFocus();
}

void frmSegurancas_VerLog::cmdFechar_Click() { close(); }

void frmSegurancas_VerLog::closeEvent(QCloseEvent *e)
{
    // The manager is released but not destroyed, so m_lista stays non-null until the dialog itself
    // goes.
    if (m_lista)
        m_lista->Liberta();
    QDialog::closeEvent(e);
}

bool frmSegurancas_VerLog::eventFilter(QObject *obj, QEvent *e)
{
    // The event is passed on after the call, so the line edit still does its own focus handling.
    if (obj == m_utilizador && e->type() == QEvent::FocusIn)
        EDiv::SelAoEntrar(m_utilizador);
    return QDialog::eventFilter(obj, e);
}
