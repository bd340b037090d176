/*
 * Builds the search dialog, loads it and turns the user's choice into the caller's return list.
 * Pesquisa creates the window, prepara puts the request into the controls, CarregaGrelha reads
 * those controls to build and run the query, and escreveRetorno reads the grid after the window
 * has closed. The grid is therefore the only carrier of the answer: accepting leaves its rows in
 * place, while every way of cancelling empties it, and no dialog result code is looked at. Grid
 * rows are numbered from 1 in the view and from 0 in the model.
 */
#include "lists/wpesquisa_nova.h"

#include "app/decora_form.h"
#include "app/registo_ecras.h"
#include "controls/controlo_base.h"
#include "lists/carga_sql.h"
#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "services/leitura_limitada.h"
#include "services/mervo.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/relatorio_erro.h"
#include "util/sessao.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>

namespace {

// Joins the replaceable interface to the static function that opens the real window. It holds no
// state, so one global instance serves every call.
class JanelaReal final : public JanelaPesquisa {
public:
    void Pesquisa(const PedidoPesquisa &pedido, QVariantList &varRetorno) override
    {
        WPesquisaNOVA::Pesquisa(pedido, varRetorno);
    }
};

JanelaReal g_janela;
// Never null: it starts at the real window, and instalar puts that back when given nullptr.
JanelaPesquisa *g_actual = &g_janela;

// True for a press of either Enter key, the main one (Key_Return) or the one on the keypad
// (Key_Enter). The type is tested first because the cast to QKeyEvent is valid only for key
// events.
bool eEnter(const QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    const int k = static_cast<const QKeyEvent *>(e)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

} // namespace

JanelaPesquisa &JanelaPesquisa::actual() { return *g_actual; }

// The pointer returned is never null and can be passed back later to undo the installation. The
// object installed must outlive its use here, since only its address is kept.
JanelaPesquisa *JanelaPesquisa::instalar(JanelaPesquisa *j)
{
    JanelaPesquisa *antigo = g_actual;
    g_actual = j ? j : &g_janela;
    return antigo;
}

WPesquisaNOVA::WPesquisaNOVA(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WPesquisaNOVA"));
    setWindowTitle(QStringLiteral("Pesquisa de Registos"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Positions and sizes below are in twips, 1440 to the inch, so the width of 10335 is about 7.2
    // inches. Every one goes through this conversion to pixels.
    auto px = [this](int twips) { return ControloBase::twipsParaPixels(this, twips); };
    setFixedSize(px(10335), px(6135));

    auto rotulo = [&](const QString &texto, QWidget *pai, int x, int y, int w, int h) {
        auto *l = new QLabel(texto, pai);
        l->setGeometry(px(x), px(y), px(w), px(h));
        return l;
    };
    auto botao = [&](const QString &nome, const QString &texto, QWidget *pai, int x, int y, int w, int h) {
        auto *b = new QPushButton(texto, pai);
        b->setObjectName(nome);
        // Without this QDialog would let a button answer Enter pressed in another control. Here
        // Enter has its own route through eventFilter, which is why each button also gets the
        // filter.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setGeometry(px(x), px(y), px(w), px(h));
        b->installEventFilter(this);
        return b;
    };

    rotulo(QStringLiteral("Foram Encontrados"), this, 120, 120, 2055, 360);
    m_TotReg = rotulo(QString(), this, 2040, 120, 1215, 360);
    m_TotReg->setObjectName(QStringLiteral("TotReg"));
    m_TotReg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    rotulo(QStringLiteral("Registos"), this, 3360, 120, 855, 360);
    QLabel *rotuloContagem = rotulo(QStringLiteral("&Registos a Visualizar"), this, 7440, 120, 1935, 285);
    m_txtRegVer = new QLineEdit(this);
    m_txtRegVer->setObjectName(QStringLiteral("txtRegVer"));
    m_txtRegVer->setAlignment(Qt::AlignHCenter);
    m_txtRegVer->setGeometry(px(9360), px(120), px(840), px(285));
    m_txtRegVer->installEventFilter(this);
    // The buddy makes the label's "&" letter move the focus to the box.
    rotuloContagem->setBuddy(m_txtRegVer);

    m_lvwTabela = new GridView(this);
    m_lvwTabela->setObjectName(QStringLiteral("lvwTabela"));
    m_lvwTabela->setGeometry(px(120), px(480), px(10095), px(4215));

    m_fraCamposPesca = new QWidget(this);
    m_fraCamposPesca->setObjectName(QStringLiteral("fraCamposPesca"));
    m_fraCamposPesca->setGeometry(px(120), px(4800), px(10095), px(465));
    QLabel *rotuloChave = rotulo(QStringLiteral("&Chave de Pesquisa"), m_fraCamposPesca, 0, 0, 2295, 360);
    m_cmbCampos = new QComboBox(m_fraCamposPesca);
    m_cmbCampos->setObjectName(QStringLiteral("cmbCampos"));
    m_cmbCampos->setEditable(false);
    m_cmbCampos->setGeometry(px(2400), 0, px(3495), px(315));
    m_cmbCampos->installEventFilter(this);
    rotuloChave->setBuddy(m_cmbCampos);
    m_txtChave = new QLineEdit(m_fraCamposPesca);
    m_txtChave->setObjectName(QStringLiteral("txtChave"));
    m_txtChave->setGeometry(px(6000), 0, px(3735), px(285));
    m_txtChave->installEventFilter(this);
    m_cmdProcura = botao(QStringLiteral("cmdProcura"), QStringLiteral("&P"), m_fraCamposPesca, 9720, 0, 375, 285);
    m_cmdProcura->setToolTip(QStringLiteral("Procurar Registos com nova pesquisa"));

    m_Selecionar = botao(QStringLiteral("Selecionar"), QStringLiteral("&Selecionar"), this, 120, 5400, 2295, 615);
    m_Cancelar = botao(QStringLiteral("Cancelar"), QStringLiteral("&Fechar"), this, 2520, 5400, 2175, 615);
    m_Selecionar->setProperty(PropriedadeGraphical, true);
    m_Cancelar->setProperty(PropriedadeGraphical, true);
    m_prgBarra = new QProgressBar(this);
    m_prgBarra->setObjectName(QStringLiteral("prgBarra"));
    m_prgBarra->setGeometry(px(4920), px(5400), px(5355), px(615));
    m_prgBarra->setVisible(false);

    connect(m_Selecionar, &QPushButton::clicked, this, &WPesquisaNOVA::Selecionar_Click);
    connect(m_Cancelar, &QPushButton::clicked, this, &WPesquisaNOVA::Cancelar_Click);
    connect(m_cmdProcura, &QPushButton::clicked, this, &WPesquisaNOVA::cmdProcura_Click);
    connect(m_lvwTabela, &QAbstractItemView::doubleClicked, this, &WPesquisaNOVA::Selecionar_Click);
    connect(m_lvwTabela, &GridView::teclaPremida, this, [this](QKeyEvent *e) {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            Selecionar_Click();
    });
    connect(m_lvwTabela, &GridView::cabecalhoClicado, this,
            [this](int coluna) { MervoListas::partilhado().OrdenaLista(m_lvwTabela, coluna + 1); });

    // Registration comes before the early return, so a window built while CriandoAcessos is set is
    // registered too; it only goes without the icon, the centring and Prepara_Form.
    RegistoForms::registar(this);
    if (CriandoAcessos)
        return;
    setWindowIcon(IconeAplicacao());
    EDiv::CenterForm(this);
    Prepara_Form(this);
}

WPesquisaNOVA::~WPesquisaNOVA() = default;

void WPesquisaNOVA::Pesquisa(const PedidoPesquisa &pedido, QVariantList &varRetorno)
{
    WPesquisaNOVA janela(QApplication::activeWindow());
    // A table held whole elsewhere is waited for one bound; past it the window is not shown and
    // the search ends as a cancel does.
    const QString titulo = pedido.caption.isEmpty() ? janela.windowTitle() : pedido.caption;
    // The window is filled and loaded before it is shown, so exec opens on a list that is already
    // there.
    if (!AberturaLimitada::executa(QStringLiteral("A pesquisa «") + titulo + QStringLiteral("» não abriu"),
                                   [&] { janela.prepara(pedido); })) {
        // Our reject empties the grid, so escreveRetorno finds no rows and only clears the
        // caller's elements, just as after a cancel.
        janela.reject();
        janela.escreveRetorno(varRetorno);
        return;
    }
    janela.exec();
    janela.escreveRetorno(varRetorno);
}

void WPesquisaNOVA::prepara(const PedidoPesquisa &pedido)
{
    m_pedido = pedido;
    if (m_pedido.ligacao.vazia())
        m_pedido.ligacao = Ligacao::geral();

    // The count is shared by all openings: the first one sets it, and later ones keep whatever
    // value it has by then.
    if (RegistosPesquisa == 0)
        RegistosPesquisa = RegrasPesquisa::RegistosIniciais;
    m_txtRegVer->setText(QString::number(RegistosPesquisa));
    m_txtChave->setText(pedido.chavePesquisa);

    if (pedido.multiSeleccao) {
        m_lvwTabela->setMultiSeleccao(true);
        QPalette cores = m_lvwTabela->palette();
        cores.setColor(QPalette::Text, Qt::blue);
        m_lvwTabela->setPalette(cores);
        m_lvwTabela->setToolTip(QStringLiteral("Permite Multi-Seleção"));
    }

    MervoListas::Cria_lvwLISTA(m_lvwTabela, pedido.especColunas);

    m_cmbCampos->clear();
    for (const CampoPesquisa &c : pedido.campos)
        if (!EDiv::TrimBrancos(c.caption).isEmpty())
            m_cmbCampos->addItem(c.caption);
    const int escolha = RegrasPesquisa::escolhaInicial(pedido.campos, pedido.campoPesquisa, pedido.tabelaBase);
    m_cmbCampos->setCurrentIndex(escolha < m_cmbCampos->count() ? escolha : -1);
    m_fraCamposPesca->setVisible(m_cmbCampos->count() > 0);

    if (!pedido.caption.isEmpty())
        setWindowTitle(pedido.caption);

    // With Selecionar hidden, Cancelar takes over its left edge. Otherwise it goes to the button's
    // width plus 240 twips: 2295 + 240 = 2535, which is 120 past the right edge of Selecionar at
    // 120 + 2295 = 2415.
    const int x0 = m_Selecionar->x();
    if (pedido.hideSeleccionar) {
        m_Selecionar->setVisible(false);
        m_Cancelar->move(x0, m_Cancelar->y());
    } else {
        m_Selecionar->setVisible(true);
        m_Cancelar->move(m_Selecionar->width() + ControloBase::twipsParaPixels(this, 240), m_Cancelar->y());
    }

    // Must come last: the load reads the count, key, field choice and grid columns set above.
    CarregaGrelha();
}

// Replaces the grid's rows with a fresh query, formatting each cell by the key of its grid column.
// A failure while the query runs or is read is shown to the user here and does not reach the
// caller.
void WPesquisaNOVA::CarregaGrelha()
{
    // Goes through the same rule as leaving the box, so text not yet tidied still gives a number:
    // "abc" counts as RegistosPesquisa.
    const qint64 n = RegrasPesquisa::limite(m_txtRegVer->text(), RegistosPesquisa);

    QString chave;
    QString campo;
    if (!EDiv::TrimBrancos(m_txtChave->text()).isEmpty()) {
        chave = Mervo::Tirar_Letras_e_Substituir_str(m_txtChave->text(), QStringLiteral("*"), QStringLiteral("%"));
        // Written back so that the box shows the key actually searched for.
        m_txtChave->setText(chave);
        // A key with no field chosen has nothing to filter on: it is left out.
        const int p = m_cmbCampos->currentIndex();
        if (p >= 0 && p < m_pedido.campos.size())
            campo = m_pedido.campos.at(p).nome;
    }
    const FragmentoSql sql = RegrasPesquisa::instrucao(m_pedido, campo, chave, n);

    GridModel *modelo = m_lvwTabela->modelo();
    modelo->limpaLinhas();
    // The bar's end is one more than the rows expected, the smaller of the limit and the table's
    // count. With n = 500, a table of 120 rows gives 121 and one of 10000 gives 501. The count
    // uses the base filter but not the key, so a narrowed search can finish well short of the end.
    qint64 maximo = n + 1;
    if (!EDiv::TrimBrancos(m_pedido.tabelaBase).isEmpty()) {
        QString contado = QStringLiteral("NumRegisto");
        maximo = qint64(Mervo::ContaRegistos_lng(m_pedido.tabelaBase, contado, m_pedido.whereBase, m_pedido.ligacao))
                 + 1;
        if (n < maximo)
            maximo = n + 1;
    }
    m_prgBarra->setRange(0, static_cast<int>(std::min<qint64>(maximo, std::numeric_limits<int>::max())));
    m_prgBarra->setValue(0);
    m_prgBarra->setVisible(true);
    // Paints at once, because the load below occupies this thread and a merely queued paint could
    // wait until it is over.
    repaint();

    const int colunasGrelha = modelo->colunas();
    auto chaveComeca = [modelo](int c, QStringView prefixo) {
        return c < modelo->colunas() && modelo->coluna(c).chave.startsWith(prefixo);
    };
    EDiv &ediv = EDiv::partilhado();
    qint64 contagem = 0;
    // Declared outside the try because the catch needs it too: rows still held must be delivered
    // before the grid is cleared, not after.
    CargaSql::Lotes lotes(m_lvwTabela);
    try {
        Ponteiro::Ocupado ocupado;
        QSqlQuery q = Consulta::executa(m_pedido.ligacao.bd(), sql);
        QList<CargaSql::Campo> campos;
        // One entry is added for every requested field, even a nameless one, so that index k means
        // the same in campos, in the request and in the grid. The result column carries no table
        // name: "Clientes.Nome" is looked up as "Nome".
        for (const CampoPesquisa &c : std::as_const(m_pedido.campos))
            campos << CargaSql::campo(q, EDiv::TrimBrancos(c.nome).isEmpty()
                                             ? QString()
                                             : RegrasPesquisa::colunaResultado(c.nome));
        while (Consulta::proxima(q)) {
            ++contagem;
            if (contagem < m_prgBarra->maximum())
                m_prgBarra->setValue(static_cast<int>(contagem));
            LinhaGrelha linha;
            linha.celulas.resize(colunasGrelha);
            for (int k = 0; k < campos.size() && k < colunasGrelha; ++k) {
                // A nameless field leaves its cell empty, but only after the first column; entry 0
                // always goes on to the checks below.
                if (k > 0 && EDiv::TrimBrancos(m_pedido.campos.at(k).nome).isEmpty())
                    continue;
                const CargaSql::Campo &f = campos.at(k);
                if (!f.existe())
                    CargaSql::campoInexistente(m_pedido.campos.at(k).nome);
                if (CargaSql::nulo(q, f))
                    continue; // Null shows as an empty cell in every column
                // The prefix of the grid column's key picks the format. Dates are recognised in
                // every column, amounts only from the second on: a first column keyed
                // "Valor_Total" is shown as plain text.
                if (chaveComeca(k, u"Data_"))
                    linha.celulas[k] = ediv.GData(CargaSql::textoGuardado(q, f));
                else if (k > 0 && chaveComeca(k, u"Valor_"))
                    linha.celulas[k] = EDiv::TrimBrancos(EDiv::FDNum(CargaSql::valor(q, f), DecimaisMoeda));
                else
                    linha.celulas[k] = CargaSql::texto(q, f);
            }
            lotes.acrescenta(std::move(linha));
        }
        lotes.descarrega(false);
        MervoListas::Carrega_Lista_CamposESPCIAL(m_lvwTabela, 0);
    } catch (const std::exception &e) {
        // The rows read before the failure are not the answer: the list shows none.
        lotes.descarrega(false);
        modelo->limpaLinhas();
        Ponteiro::normal();
        const ErrorInfo erro = ErroDeExcepcao(e);
        Prompter::actual().alertError(windowTitle(), QStringLiteral("CarregaGrelha"), 0, 0, QString(), &erro);
        return;
    }
    // Preselects the first row, so that Enter in the list can take it straight away.
    if (m_lvwTabela->linhas() > 0)
        m_lvwTabela->seleccionaLinha(1);
    // This is the number of rows read, which the limit caps at n, not the number of rows that
    // match.
    m_TotReg->setText(QString::number(contagem));
    m_prgBarra->setVisible(false);
}

// Works from what the grid holds, so it must run while the window object still exists. With no
// rows, or no current row in single selection, the caller gets only emptied elements.
void WPesquisaNOVA::escreveRetorno(QVariantList &varRetorno) const
{
    for (qsizetype i = 1; i < varRetorno.size(); ++i)
        varRetorno[i] = QVariant();
    const GridModel *modelo = m_lvwTabela->modelo();
    if (modelo->linhas() == 0)
        return;
    // Column k goes to element k, up to 8 or the list's last index: a list of 5 elements takes 4
    // columns. An empty list gives -1, and the loops below do not run.
    const int maximo = static_cast<int>(std::min<qsizetype>(8, varRetorno.size() - 1));
    if (!m_lvwTabela->multiSeleccao()) {
        const int r = m_lvwTabela->linhaActual();
        if (r < 1)
            return;
        for (int k = 1; k <= maximo; ++k)
            if (k <= modelo->colunas())
                varRetorno[k] = modelo->celula(r - 1, k - 1);
        return;
    }
    // Each selected row adds its text and a ";" to the elements emptied above. Rows A and B give
    // "A;B;", with the closing ";" kept; a single row gives "A;", which the last step cuts to "A",
    // the same form as single selection.
    int seleccionadas = 0;
    for (int r = 1; r <= modelo->linhas(); ++r) {
        if (!m_lvwTabela->linhaSeleccionada(r))
            continue;
        ++seleccionadas;
        for (int k = 1; k <= maximo; ++k)
            if (k <= modelo->colunas())
                varRetorno[k] = varRetorno[k].toString() + modelo->celula(r - 1, k - 1) + u';';
    }
    if (seleccionadas == 1)
        for (int k = 1; k <= maximo; ++k)
            if (k <= modelo->colunas())
                varRetorno[k] = varRetorno[k].toString().chopped(1);
}

// Reached from the button, a double click and Enter in the list. With an empty grid the window
// simply stays open.
void WPesquisaNOVA::Selecionar_Click()
{
    if (m_lvwTabela->linhas() >= 1)
        accept();
}

void WPesquisaNOVA::Cancelar_Click() { reject(); }

// Overridden because Esc and the close box also end in QDialog's virtual reject. Clearing the rows
// here is what makes escreveRetorno hand back nothing on each of these ways out.
void WPesquisaNOVA::reject()
{
    m_lvwTabela->modelo()->limpaLinhas();
    QDialog::reject();
}

void WPesquisaNOVA::cmdProcura_Click()
{
    CarregaGrelha();
    m_lvwTabela->setFocus(Qt::OtherFocusReason);
}

void WPesquisaNOVA::txtRegVer_LostFocus()
{
    m_txtRegVer->setText(RegrasPesquisa::normalizaContagem(m_txtRegVer->text(), RegistosPesquisa));
}

// Leads Enter through a search: from the field choice to the key, from the key to the search
// button, whose click loads and moves to the list. Handled presses return true so the dialog does
// not see them as well, whereas the focus events are passed on because the count box still needs
// them.
bool WPesquisaNOVA::eventFilter(QObject *obj, QEvent *e)
{
    if (obj == m_txtRegVer) {
        if (e->type() == QEvent::FocusIn)
            EDiv::SelAoEntrar(m_txtRegVer);
        else if (e->type() == QEvent::FocusOut)
            txtRegVer_LostFocus();
    } else if (obj == m_cmbCampos && eEnter(e)) {
        m_txtChave->setFocus(Qt::OtherFocusReason);
        return true;
    } else if (obj == m_txtChave && eEnter(e)) {
        m_cmdProcura->setFocus(Qt::OtherFocusReason);
        return true;
    } else if (auto *b = qobject_cast<QPushButton *>(obj); b && eEnter(e)) {
        b->click(); // a focused button takes Enter as its press
        return true;
    }
    return QDialog::eventFilter(obj, e);
}
