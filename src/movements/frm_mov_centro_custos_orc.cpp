/*
 * Keeps monthly budgets per cost centre: a searchable grid on the left, the chosen row's fields on
 * the right. Data runs from the three search boxes through CarregaGrelha into the grid, then
 * through MostraRegisto, which reads the chosen row afresh and keeps it in m_mostrado. Saving
 * hands that copy to Orcamentos::Grava along with the edited fields, so a row changed in the
 * meantime can be noticed, and then reloads the grid. Whether the screen is adding or editing is
 * held in no variable: it is the enabled state of the key fields, set by bloqueiaChave and read by
 * modoAdicao. Carrega has to run after the constructor, since it supplies the limits, the month
 * list and the grid columns.
 */
#include "movements/frm_mov_centro_custos_orc.h"

#include "app/decora_form.h"
#include "app/registo_ecras.h"
#include "controls/controlo_base.h"
#include "controls/inteiro.h"
#include "controls/selopta.h"
#include "controls/valor.h"
#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "lists/par_codigo.h"
#include "lists/pesquisa_codigos.h"
#include "movements/campos_movimento.h"
#include "movements/grelha_movimentos.h"
#include "movements/orcamentos_dados.h"
#include "util/registo_alterado.h"
#include "services/espera_excedida.h"
#include "services/pesquisa_tabelas.h"
#include "util/ediv.h"
#include "util/espera_visivel.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/relogio.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QVBoxLayout>

const QString frmMovCentroCustosOrc::Caption = QStringLiteral("Definição do Orçamento nos Centros de Custo");

namespace {

// The last item of each column is its field name, by which MostraRegisto and cmdEliminar_Click
// address cells, so these names have to agree with CamposGrelha. The row number has width 0 but
// must stay: it identifies the record to read or remove.
const QString EspecColunas = QStringLiteral("Nº Registo,0,,,NumRegisto/C.Custo,700,,,CentroCusto/Designação,2000,,,"
                                            "CentroCustoDesignacao/Ano,600,C,,Ano/Mês,600,C,,Mes/Orçamento,1050,D,,"
                                            "Orcamento/");
// The keys are two-digit texts, the same form the month search and the yearly copy produce. The
// empty key is the "not defined" choice: LimpaCampos selects it and cmdGravar_Click refuses it.
const QString ListaMeses = QStringLiteral(":Não definido;01:Janeiro;02:Fevereiro;03:Março;04:Abril;05:Maio;06:Junho;"
                                          "07:Julho;08:Agosto;09:Setembro;10:Outubro;11:Novembro;12:Dezembro;");
// CarregaGrelha builds its cells in exactly this order; a field added or moved here has to be
// added or moved there too.
const QStringList CamposGrelha = {QStringLiteral("NumRegisto"), QStringLiteral("CentroCusto"),
                                  QStringLiteral("CentroCustoDesignacao"), QStringLiteral("Ano"),
                                  QStringLiteral("Mes"), QStringLiteral("Orcamento")};

// What is told when a row whose budget lies beyond the program's amounts is chosen.
QString alemDaMoeda(const OrcamentoGrelha &l)
{
    return QStringLiteral("O orçamento do centro de custo %1, ano %2, mês %3, excede o maior valor que este ecrã "
                          "mostra: está na lista, mas não pode ser mostrado nem alterado aqui.")
        .arg(l.CentroCusto, l.Ano, l.Mes);
}

using CamposMovimento::botao;
using CamposMovimento::bd;
using CamposMovimento::marca;

QLabel *rotulo(const QString &texto, QWidget *pai, const QString &dica = QString())
{
    auto *l = new QLabel(texto, pai);
    if (!dica.isEmpty())
        l->setToolTip(dica);
    return l;
}

Valor *valor(const char *nome, QWidget *pai)
{
    auto *v = new Valor(pai);
    v->setObjectName(QLatin1String(nome));
    v->setTag(QStringLiteral("1"));
    return v;
}

// The year comes from Relogio, which also dates the choices in cmdCopiaRegistos_Click, so the
// default year and the copy's target years follow one clock.
int anoActual()
{
    return Relogio::actual().hoje().year();
}

// A focus loss the user caused: a message box or a popup taking the keyboard is none.
bool perdaDeFoco(const QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    // The cast holds because the event type was checked just before. Without the two exclusions, a
    // message box opening over the screen would run the cost centre lookup or the percentage
    // proposal although the user had not left the field.
    const Qt::FocusReason r = static_cast<const QFocusEvent *>(event)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

} // namespace

// Creates and wires the widgets without reading a budget; the first read comes from Carrega.
frmMovCentroCustosOrc::frmMovCentroCustosOrc(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMovCentroCustosOrc"));
    setWindowTitle(Caption);
    // Sizes are given in twips, 1440 to the inch: at 96 dpi, 12930 by 7260 twips are 862 by 484
    // pixels.
    setFixedSize(ControloBase::twipsParaPixels(this, 12930, Qt::Horizontal),
                 ControloBase::twipsParaPixels(this, 7260, Qt::Vertical));

    auto *geral = new QGridLayout(this);

    // --- Grid and search ---
    auto *esquerda = new QVBoxLayout;
    m_grelha = new GridView(this);
    m_grelha->setObjectName(QStringLiteral("lvwTabela"));
    marca(m_grelha);
    esquerda->addWidget(m_grelha, 1);
    auto *pesquisa = new QHBoxLayout;
    m_pesquisa = new QLineEdit(this);
    m_pesquisa->setObjectName(QStringLiteral("txtPesquisa"));
    auto *lblPesquisa = rotulo(QStringLiteral("&Pesquisa C.Custo"), this, QStringLiteral("Pesquisa nos registos"));
    // The buddy makes the label's "&P" shortcut move the focus to the search box; a label cannot
    // take it itself.
    lblPesquisa->setBuddy(m_pesquisa);
    m_pesquisa->setToolTip(QStringLiteral("Pesquisa nos registos"));
    m_pesquisaAno = new QLineEdit(this);
    m_pesquisaAno->setObjectName(QStringLiteral("txtPesquisa_Ano"));
    m_pesquisaAno->setFixedWidth(ControloBase::twipsParaPixels(this, 700, Qt::Horizontal));
    m_pesquisaMes = new QLineEdit(this);
    m_pesquisaMes->setObjectName(QStringLiteral("txtPesquisa_Mes"));
    m_pesquisaMes->setFixedWidth(ControloBase::twipsParaPixels(this, 500, Qt::Horizontal));
    m_pesquisar = botao("cmdPesquisar", QStringLiteral("Pesquisar"), this);
    m_pesquisar->setToolTip(QStringLiteral("Pesquisa por Centro de Custo / Ano / Mês "));
    pesquisa->addWidget(lblPesquisa);
    pesquisa->addWidget(m_pesquisa, 1);
    pesquisa->addWidget(rotulo(QStringLiteral("Ano"), this));
    pesquisa->addWidget(m_pesquisaAno);
    pesquisa->addWidget(rotulo(QStringLiteral("Mês"), this));
    pesquisa->addWidget(m_pesquisaMes);
    pesquisa->addWidget(m_pesquisar);
    esquerda->addLayout(pesquisa);
    geral->addLayout(esquerda, 0, 0);

    // --- Record area ---
    auto *registo = new QGridLayout;
    m_centroCusto = new QLineEdit(this);
    m_centroCusto->setObjectName(QStringLiteral("txtCentroCusto"));
    m_centroCusto->setAlignment(Qt::AlignCenter);
    QFont negrito = m_centroCusto->font();
    negrito.setBold(true);
    m_centroCusto->setFont(negrito);
    m_centroCusto->setFixedWidth(ControloBase::twipsParaPixels(this, 900, Qt::Horizontal));
    m_cmdCentroCusto = botao("cmdCentroCusto", QStringLiteral("..."), this);
    m_cmdCentroCusto->setFixedWidth(ControloBase::twipsParaPixels(this, 350, Qt::Horizontal));
    m_designacao = new QLabel(this);
    m_designacao->setObjectName(QStringLiteral("lblCentroCusto"));
    m_designacao->setFrameShape(QFrame::Panel);
    m_designacao->setFrameShadow(QFrame::Sunken);
    auto *linhaCentro = new QHBoxLayout;
    linhaCentro->addWidget(m_centroCusto);
    linhaCentro->addWidget(m_cmdCentroCusto);
    linhaCentro->addWidget(m_designacao, 1);
    registo->addWidget(rotulo(QStringLiteral("Centro de Custo"), this), 0, 0);
    registo->addLayout(linhaCentro, 0, 1, 1, 2);

    m_ano = new Inteiro(this);
    m_ano->setObjectName(QStringLiteral("eintAno"));
    m_ano->setTag(QStringLiteral("1"));
    m_ano->setFixedWidth(ControloBase::twipsParaPixels(this, 900, Qt::Horizontal));
    m_mes = new SelOpta(this);
    m_mes->setObjectName(QStringLiteral("eselMes"));
    m_mes->setTag(QStringLiteral("1"));
    m_mes->setFixedWidth(ControloBase::twipsParaPixels(this, 1800, Qt::Horizontal));
    auto *linhaAno = new QHBoxLayout;
    linhaAno->addWidget(m_ano);
    linhaAno->addWidget(rotulo(QStringLiteral("/"), this));
    linhaAno->addWidget(m_mes);
    linhaAno->addStretch(1);
    registo->addWidget(rotulo(QStringLiteral("Ano / Mês"), this), 1, 0);
    registo->addLayout(linhaAno, 1, 1, 1, 2);

    m_orcamento = valor("evalOrcamento", this);
    m_percentMensal = valor("evalAlertPercentMensal", this);
    m_percentAnual = valor("evalAlertPercentAnual", this);
    const struct {
        QString texto;
        QString dica;
        Valor *campo;
        bool percentagem;
    } valores[] = {
        {QStringLiteral("Orçamento"), {}, m_orcamento, false},
        {QStringLiteral("Perc. Aviso Mensal"), QStringLiteral("Percentagem para Aviso Mensal"), m_percentMensal, true},
        {QStringLiteral("Perc. Aviso Anual"), QStringLiteral("Percentagem para Aviso Anual"), m_percentAnual, true},
    };
    // Rows 0 and 1 hold the cost centre and the year with month. The three amounts take rows 2 to
    // 4, so after the loop linha is 5, the row of the notes, and the save button goes to row 6.
    // Another entry in valores shifts both down by itself.
    int linha = 2;
    for (const auto &v : valores) {
        registo->addWidget(rotulo(v.texto, this, v.dica), linha, 0);
        v.campo->setFixedWidth(ControloBase::twipsParaPixels(this, 1800, Qt::Horizontal));
        auto *h = new QHBoxLayout;
        h->addWidget(v.campo);
        if (v.percentagem)
            h->addWidget(rotulo(QStringLiteral("%"), this));
        h->addStretch(1);
        registo->addLayout(h, linha, 1, 1, 2);
        ++linha;
    }
    m_observacoes = new QPlainTextEdit(this);
    m_observacoes->setObjectName(QStringLiteral("txtObservacoes"));
    registo->addWidget(rotulo(QStringLiteral("Observações"), this), linha, 0, Qt::AlignTop);
    registo->addWidget(m_observacoes, linha, 1, 1, 2);
    // The notes row takes the spare height, which keeps the rows above it compact.
    registo->setRowStretch(linha, 1);
    m_gravar = botao("cmdGravar", QStringLiteral("&Gravar"), this);
    registo->addWidget(m_gravar, linha + 1, 2, Qt::AlignRight);
    registo->setColumnStretch(2, 1);
    geral->addLayout(registo, 0, 1);
    geral->setColumnStretch(0, 5);
    geral->setColumnStretch(1, 4);

    // --- Bottom buttons ---
    m_adicionar = botao("cmdAdicionar", QStringLiteral("&Adicionar"), this);
    m_copia = botao("cmdCopiaRegistos", QStringLiteral("Cópia &Registos"), this);
    m_eliminar = botao("cmdEliminar", QStringLiteral("&Eliminar"), this);
    m_fechar = botao("cmdFechar", QStringLiteral("&Fechar"), this);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(m_adicionar);
    botoes->addWidget(m_copia);
    botoes->addWidget(m_eliminar);
    botoes->addStretch(1);
    botoes->addWidget(m_fechar);
    geral->addLayout(botoes, 1, 0, 1, 2);

    for (QWidget *w : std::initializer_list<QWidget *>{m_centroCusto, m_observacoes, m_pesquisa, m_pesquisaAno,
                                                       m_pesquisaMes, m_pesquisar, m_gravar, m_adicionar, m_copia,
                                                       m_eliminar, m_fechar})
        marca(w);
    // These boxes share the eventFilter, which selects their text on entry; for the cost centre
    // and the month search it also acts when they are left.
    for (QWidget *w : std::initializer_list<QWidget *>{m_centroCusto, m_pesquisa, m_pesquisaAno, m_pesquisaMes})
        w->installEventFilter(this);
    // Inteiro is watched through its focus proxy, because Qt sends the focus events to the proxy
    // and not to the outer control.
    if (QWidget *caixaAno = m_ano->focusProxy())
        caixaAno->installEventFilter(this);

    // The row passed by the signal is ignored: MostraRegisto works from the grid's current row, so
    // it can equally serve as the callback at the end of a load.
    connect(m_grelha, &GridView::linhaClicada, this, [this](int) { MostraRegisto(); });
    connect(m_grelha, &GridView::cabecalhoClicado, this,
            [this](int c) { MervoListas::partilhado().OrdenaLista(m_grelha, c + 1); });
    // Choosing a month is one more occasion to propose the annual percentage. The month itself
    // plays no part in the proposal, which goes by cost centre and year.
    connect(m_mes, &SelOpta::SelClick, this, &frmMovCentroCustosOrc::PropoeDados);
    connect(m_gravar, &QPushButton::clicked, this, &frmMovCentroCustosOrc::cmdGravar_Click);
    connect(m_adicionar, &QPushButton::clicked, this, &frmMovCentroCustosOrc::cmdAdicionar_Click);
    connect(m_eliminar, &QPushButton::clicked, this, &frmMovCentroCustosOrc::cmdEliminar_Click);
    connect(m_copia, &QPushButton::clicked, this, &frmMovCentroCustosOrc::cmdCopiaRegistos_Click);
    connect(m_pesquisar, &QPushButton::clicked, this, &frmMovCentroCustosOrc::cmdPesquisar_Click);
    connect(m_fechar, &QPushButton::clicked, this, &frmMovCentroCustosOrc::cmdFechar_Click);
    connect(m_cmdCentroCusto, &QPushButton::clicked, this, &frmMovCentroCustosOrc::cmdCentroCusto_Click);
}

// Watches focus without consuming it: the base class result is returned, so the boxes still
// receive their own focus events.
bool frmMovCentroCustosOrc::eventFilter(QObject *obj, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // The year's inner box is left out of the select-on-entry step, though it passes through
        // this filter for its focus loss.
        if (auto *caixa = qobject_cast<QLineEdit *>(obj); caixa && caixa != m_ano->focusProxy())
            EDiv::SelAoEntrar(caixa);
    } else if (perdaDeFoco(event)) {
        if (obj == m_centroCusto)
            txtCentroCusto_LostFocus();
        else if (obj == m_pesquisaMes)
            txtPesquisa_Mes_LostFocus();
        else if (obj == m_ano->focusProxy())
            PropoeDados();
    }
    return QWidget::eventFilter(obj, event);
}

// Completes the set-up and ends with the first search. The grid's columns have to exist before
// that search, as rows are added by field name.
void frmMovCentroCustosOrc::Carrega()
{
    // While CriandoAcessos holds, the screen stays as constructed: no limits, no columns and no
    // database read.
    if (CriandoAcessos)
        return;
    setWindowIcon(IconeAplicacao());
    move(0, 0);
    Prepara_Form(this);
    // The range 2000 to 2100 is in place before the current year is set.
    m_ano->setMinimo(2000);
    m_ano->setMaximo(2100);
    m_ano->setValor(anoActual());
    m_mes->setLista(ListaMeses);
    for (Valor *v : {m_orcamento, m_percentMensal, m_percentAnual}) {
        v->setDecimais(DecimaisMoeda);
        v->setComprimento(18);
    }
    // The first list is asked for with the current year and month "01" in the search boxes,
    // whatever the current month is.
    m_pesquisaAno->setText(QString::number(anoActual()));
    m_pesquisaMes->setText(QStringLiteral("01"));
    MervoListas::Cria_lvwLISTA(m_grelha, EspecColunas);
    cmdPesquisar_Click();
}

// Empties the record area and forgets which row was shown, so a delete finds no target and a save
// has no earlier copy to pass. It leaves the key fields locked or unlocked as they were; a caller
// that changes mode has to call bloqueiaChave as well.
void frmMovCentroCustosOrc::LimpaCampos()
{
    m_numMostrado = 0;
    m_mostrado.reset();
    m_centroCusto->clear();
    m_designacao->clear();
    // A cleared screen offers the current year, not zero, ready for a new entry.
    m_ano->setValor(anoActual());
    m_mes->setChave(QString());
    m_orcamento->setValor(Moeda());
    m_percentMensal->setValor(Moeda());
    m_percentAnual->setValor(Moeda());
    m_observacoes->clear();
}

// Refills the grid under the search boxes and looks for the row with the given key. The search
// still applies, so a row just saved may not be in the new list. With three empty texts, as
// cmdPesquisar_Click passes, no row with a filled key matches and lembrada stays -1.
void frmMovCentroCustosOrc::CarregaGrelha(const QString &centroCusto, const QString &ano, const QString &mes)
{
    // While this is set the button handlers return at once, so a click handled during the load
    // cannot start a second load, a save or a delete.
    m_carregandoGrelha = true;
    GrelhaMovimentos::limpa(m_grelha);
    LimpaCampos();
    // Declared outside the try so that a failed read carries on with no rows: the grid ends up
    // empty and the flag is still lowered at the end.
    QList<OrcamentoGrelha> linhas;
    try {
        linhas = Orcamentos::CarregaGrelha(bd(), m_pesquisa->text(), m_pesquisaAno->text(), m_pesquisaMes->text());
    } catch (const RuntimeError &e) {
        // An empty grid would read as "no budgets": the failure is told.
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, Caption, QStringLiteral("CarregaGrelha"));
    }
    // The sentences are keyed by row number and belong to one list, so those of the previous load
    // go before the new rows are examined.
    m_alemDaMoeda.clear();
    int lembrada = -1;
    {
        // Lives only in this block, so the busy pointer is gone before termina, whose callback may
        // open a message box.
        const Ponteiro::Ocupado ampulheta;
        m_grelha->hide();
        QList<QStringList> celulas;
        celulas.reserve(linhas.size());
        for (const OrcamentoGrelha &l : std::as_const(linhas)) {
            // The size is read before this row is appended, so it is the row's index from 0: with
            // two rows already gathered, a match on the third gives 2. If several rows share the
            // key, the last one wins.
            if (l.CentroCusto == centroCusto && l.Ano == ano && l.Mes == mes)
                lembrada = int(celulas.size());
            // An amount that does not fit Moeda yields nothing here. The row is still listed, with
            // its amount as text from the wider type, and its sentence is kept for MostraRegisto
            // to show instead of the fields.
            const auto moeda = l.Orcamento.paraMoeda();
            if (!moeda)
                m_alemDaMoeda.insert(l.NumRegisto, alemDaMoeda(l));
            celulas << QStringList{QString::number(l.NumRegisto), l.CentroCusto, l.CentroCustoDesignacao, l.Ano, l.Mes,
                                   EDiv::TrimBrancos(moeda ? EDiv::FDNum(*moeda, DecimaisMoeda)
                                                           : l.Orcamento.textoRegional(DecimaisMoeda))};
        }
        GrelhaMovimentos::acrescenta(m_grelha, CamposGrelha, celulas);
        m_grelha->show();
    }
    // The callback is handed over while m_carregandoGrelha is still set. MostraRegisto does not
    // test that flag, so the row can be shown as part of the load.
    GrelhaMovimentos::termina(m_grelha, lembrada, [this] { MostraRegisto(); });
    m_carregandoGrelha = false;
}

// Shows the current grid row by reading it again from the database, not by copying its cells. With
// an empty grid or no current row it returns before clearing, leaving the fields as they are.
void frmMovCentroCustosOrc::MostraRegisto()
{
    if (m_grelha->linhas() == 0 || m_grelha->linhaActual() == 0)
        return;
    LimpaCampos();
    const qint64 n = MervoListas::lvw_GetValue(m_grelha, 0, QStringLiteral("NumRegisto")).toLongLong();
    // The grid lists it; the record area cannot hold it, and a save would write over it: the
    // screen stays in add mode.
    if (const auto frase = m_alemDaMoeda.constFind(n); frase != m_alemDaMoeda.constEnd()) {
        bloqueiaChave(false);
        Prompter::actual().alertInfo(QString(), *frase, 0, QStringLiteral("&Ok"));
        return;
    }
    std::optional<OrcamentoRegisto> r;
    try {
        // The row is asked for by its number together with the key the grid shows.
        r = Orcamentos::Le(bd(), n, MervoListas::lvw_GetValue(m_grelha, 0, QStringLiteral("CentroCusto")),
                           MervoListas::lvw_GetValue(m_grelha, 0, QStringLiteral("Ano")),
                           MervoListas::lvw_GetValue(m_grelha, 0, QStringLiteral("Mes")));
    } catch (const RuntimeError &e) {
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, Caption, QStringLiteral("MostraRegisto"));
    }
    // The fields were already cleared and m_mostrado is empty, so after a failed or fruitless read
    // a delete has no target and a save stops at the empty cost centre.
    if (!r)
        return;
    m_centroCusto->setText(r->CentroCusto);
    // Fills the designation, but also reaches PropoeDados, which in add mode may put a proposed
    // annual percentage in the field. The stored percentage therefore has to be set after this
    // call, as it is below.
    txtCentroCusto_LostFocus();
    // Locked before the year and month are filled in, so that from here on PropoeDados returns at
    // once and cannot touch an existing record.
    bloqueiaChave(true);
    if (!r->Ano.isEmpty())
        m_ano->setValor(r->Ano.toInt());
    m_mes->setChave(r->Mes);
    m_orcamento->setValor(r->Orcamento);
    m_percentMensal->setValor(r->AlertPercentMensal);
    m_percentAnual->setValor(r->AlertPercentAnual);
    m_observacoes->setPlainText(r->Observacoes);
    // Number and copy are set last and together, once the fields hold the record;
    // cmdEliminar_Click needs both and cmdGravar_Click passes the copy on.
    m_numMostrado = n;
    m_mostrado = r;
}

// Switches between editing (locked) and adding (unlocked). Locking the whole key means a save in
// edit mode goes to the row that was loaded, as the user cannot turn it into another cost centre,
// year or month.
void frmMovCentroCustosOrc::bloqueiaChave(bool bloqueia)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_centroCusto, m_cmdCentroCusto, m_ano, m_mes})
        w->setEnabled(!bloqueia);
}

bool frmMovCentroCustosOrc::modoAdicao() const
{
    // Qt reports a child of a disabled widget as disabled, so disabling the whole screen would
    // also read as edit mode.
    return m_centroCusto->isEnabled();
}

// Proposes the annual warning percentage for a new record, from its cost centre and year. Called
// when either box is left and when a month is chosen.
void frmMovCentroCustosOrc::PropoeDados()
{
    if (!modoAdicao())
        return;
    // A percentage other than zero is kept, whether typed or proposed earlier: once 80 is in the
    // field, changing the year does not replace it. A typed 0 counts as not filled in.
    if (m_percentAnual->valor() != Moeda() || EDiv::TrimBrancos(m_centroCusto->text()).isEmpty())
        return;
    if (const auto p = Orcamentos::PropoePercentAnual(bd(), m_centroCusto->text(), QString::number(m_ano->valor())))
        m_percentAnual->setValor(*p);
}

// Runs when the user leaves the box and also from MostraRegisto, to show the designation of a
// loaded code.
void frmMovCentroCustosOrc::txtCentroCusto_LostFocus()
{
    ParCodigoWidgets par(m_centroCusto, m_designacao);
    PesquisaCodigos::partilhado().CentrosCusto(par, false);
    PropoeDados();
}

// The same lookup from the "..." button, passing true where leaving the box passes false. It makes
// no percentage proposal itself; that comes when the year box is left or a month is chosen.
void frmMovCentroCustosOrc::cmdCentroCusto_Click()
{
    ParCodigoWidgets par(m_centroCusto, m_designacao);
    PesquisaCodigos::partilhado().CentrosCusto(par, true);
}

void frmMovCentroCustosOrc::txtPesquisa_Mes_LostFocus()
{
    // Pads to two digits, so "3" becomes "03" like the month keys. A blank box is skipped and
    // stays blank instead of turning into zeros.
    if (!EDiv::TrimBrancos(m_pesquisaMes->text()).isEmpty())
        m_pesquisaMes->setText(EDiv::Zerar(m_pesquisaMes->text(), 2, u'0', true));
}

void frmMovCentroCustosOrc::cmdPesquisar_Click()
{
    if (m_carregandoGrelha)
        return;
    CarregaGrelha(QString(), QString(), QString());
    // Pending events are handled before the grid takes the focus. The loading flag is already
    // down, so a click queued during the load is acted on here.
    QCoreApplication::processEvents();
    m_grelha->setFocus();
}

void frmMovCentroCustosOrc::cmdAdicionar_Click()
{
    if (m_carregandoGrelha)
        return;
    LimpaCampos();
    // Unlocking has to come before setFocus, because a disabled box cannot take the focus.
    bloqueiaChave(false);
    m_centroCusto->setFocus();
}

// Checks the fields one by one, stopping at the first refusal, then saves and reloads the grid at
// the saved key. After an expired wait or a database error it returns without reloading, so what
// was typed stays on screen.
void frmMovCentroCustosOrc::cmdGravar_Click()
{
    if (m_carregandoGrelha)
        return;
    const auto recusa = [](const QString &texto, QWidget *foco) {
        Prompter::actual().alertInfo(QString(), texto, 0, QStringLiteral("&Ok"));
        // In edit mode the key fields are disabled and cannot take the focus, so it stays where it
        // was.
        if (foco->isEnabled())
            foco->setFocus();
    };
    if (EDiv::TrimBrancos(m_centroCusto->text()).isEmpty())
        return recusa(QStringLiteral("Não definiu o Centro de Custo!"), m_centroCusto);
    if (m_ano->valor() <= 0)
        return recusa(QStringLiteral("Não definiu o Ano!"), m_ano);
    if (m_mes->chave().isEmpty())
        return recusa(QStringLiteral("Não definiu o Mês!"), m_mes);
    // A budget of zero is accepted; only negative amounts are refused.
    if (m_orcamento->valor() < Moeda())
        return recusa(QStringLiteral("O valor do orçamento não pode ser negativo!"), m_orcamento);

    // Gathered before any reload: CarregaGrelha clears the fields, and r is then the one place
    // that still has the key to look for.
    OrcamentoRegisto r;
    r.CentroCusto = m_centroCusto->text();
    r.Ano = QString::number(m_ano->valor());
    r.Mes = m_mes->chave();
    r.Orcamento = m_orcamento->valor();
    r.AlertPercentMensal = m_percentMensal->valor();
    r.AlertPercentAnual = m_percentAnual->valor();
    r.Observacoes = m_observacoes->toPlainText();
    try {
        const EsperaVisivel espera;
        // Add mode shows no stored row: its key's row, if any, is written over as it stands.
        Orcamentos::Grava(bd(), Caption, r, modoAdicao() ? std::nullopt : m_mostrado);
    } catch (const RegistoAlterado &e) {
        // Nothing written: the row shown again as now stored (its key cannot have changed).
        e.avisa();
        CarregaGrelha(r.CentroCusto, r.Ano, r.Mes);
        QCoreApplication::processEvents();
        m_grelha->setFocus();
        return;
    } catch (const EsperaExcedida &e) {
        // Rolled back after a bounded wait: the fields stay for a later save.
        e.avisa();
        return;
    } catch (const RuntimeError &e) {
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, Caption, QStringLiteral("Gravar"));
        return;
    }
    // Leaves add mode before the reload, so the screen ends up locked even if the reload finds no
    // row to show.
    bloqueiaChave(true);
    CarregaGrelha(r.CentroCusto, r.Ano, r.Mes);
    QCoreApplication::processEvents();
    m_grelha->setFocus();
}

// Deletes the shown record after confirmation. A refusal or a failure leaves the fields and the
// grid row as they were.
void frmMovCentroCustosOrc::cmdEliminar_Click()
{
    if (m_carregandoGrelha)
        return;
    if (modoAdicao()) {
        Prompter::actual().alertInfo(QString(), QStringLiteral("Está em modo de Adição!\r\nNão pode Eliminar"), 0,
                                     QStringLiteral("&Ok"));
        m_centroCusto->setFocus();
        return;
    }
    // Copied because LimpaCampos sets m_numMostrado to 0 before the grid row is removed by this
    // number.
    const qint64 n = m_numMostrado;
    if (n < 1 || !m_mostrado)
        return;
    // Esc answers "&Não": only a deliberate "&Sim" deletes.
    const int resposta = Prompter::actual().alertYesNo(
        QStringLiteral("Eliminação de Registos"), QString(), QStringLiteral("Confirma a Eliminação do Registo Seleccionado?"),
        1, QStringLiteral("&Sim"), QStringLiteral("&Não"), 1, 2);
    if (resposta == 1) {
        // Composed while the fields still hold the record; they are cleared after the delete.
        const QString descricao =
            Orcamentos::Descricao(m_centroCusto->text(), QString::number(m_ano->valor()), m_mes->chave());
        try {
            {
                // The inner block ends the wait display before the screen is updated.
                const EsperaVisivel espera;
                // The key comes from the copy read with the record, not from the grid, so the row
                // deleted is the one on screen.
                Orcamentos::Elimina(bd(), Caption, n, m_mostrado->CentroCusto, m_mostrado->Ano, m_mostrado->Mes,
                                    descricao);
            }
            LimpaCampos();
            // The row is taken out of the grid in place; the list is not read again.
            GrelhaMovimentos::removeLinha(m_grelha, QStringLiteral("NumRegisto"), QString::number(n));
            qint32 actual = 0;
            MervoListas::lvw_SelectLinha(m_grelha, actual);
        } catch (const EsperaExcedida &e) {
            e.avisa();
        } catch (const RuntimeError &e) {
            PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, Caption, QStringLiteral("Eliminar"));
        }
    }
    QCoreApplication::processEvents();
    m_grelha->setFocus();
}

// Asks for a target period and has Orcamentos::CopiaRegistos make the copies for that year and
// list of months, then repeats the search so the grid reflects the result.
void frmMovCentroCustosOrc::cmdCopiaRegistos_Click()
{
    if (m_carregandoGrelha)
        return;
    const QDate hoje = Relogio::actual().hoje();
    // The order matters: the answer is the position from 1, and the code below takes 1 as this
    // month, 2 as this year and 3 as next year.
    const QVariantList entradas = {
        QStringLiteral("o mês actual (") + EDiv::Meses(hoje.month(), true) + u')',
        QStringLiteral("o ano actual (") + QString::number(hoje.year()) + u')',
        QStringLiteral("o próximo ano (") + QString::number(hoje.year() + 1) + u')',
    };
    QString capSeleccionar, capCancelar;
    const int escolha = Prompter::actual().alertList(
        QStringLiteral("Esta opção permite efectuar uma cópia de todos os Centros de Custos. "),
        QStringLiteral("Nota: Deve existir pelo menos um registo para cada Centro de Custo."),
        QStringLiteral("Confirma a cópia para:"), 1, capSeleccionar, capCancelar, 1, entradas);
    // An answer outside the three entries copies nothing.
    if (escolha < 1 || escolha > 3)
        return;
    // On 15 March 2025, choice 1 gives "2025" with "03", choice 2 gives "2025" with "01" to "12",
    // and choice 3 gives "2026" with "01" to "12". Choice 2 thus includes the months already past.
    const QString ano = QString::number(escolha == 3 ? hoje.year() + 1 : hoje.year());
    QStringList meses;
    if (escolha == 1)
        meses << EDiv::Zerar(QString::number(hoje.month()), 2, u'0', true);
    else
        for (int m = 1; m <= 12; ++m)
            meses << EDiv::Zerar(QString::number(m), 2, u'0', true);
    int feitas = 0;
    try {
        const EsperaVisivel espera;
        feitas = Orcamentos::CopiaRegistos(bd(), ano, meses);
    } catch (const EsperaExcedida &e) {
        e.avisa();
        return;
    } catch (const RuntimeError &e) {
        Prompter::actual().alertError(Caption, QStringLiteral("cmdCopiaRegistos"), 0, e.number(), e.info().description);
        return;
    }
    // A count of zero is no error: the user is told that no copy was made, and the search is
    // repeated all the same.
    Prompter::actual().alertInfo(QString(),
                                 feitas > 0 ? QStringLiteral("Cópia efectuada.")
                                            : QStringLiteral("Não foi efectuada qualquer Cópia."),
                                 0, QStringLiteral("&Ok"));
    cmdPesquisar_Click();
}

void frmMovCentroCustosOrc::cmdFechar_Click()
{
    // Closing is ignored during a load, so the screen is not unloaded while CarregaGrelha is still
    // using its grid.
    if (m_carregandoGrelha)
        return;
    RegistoForms::descarregar(this);
}
