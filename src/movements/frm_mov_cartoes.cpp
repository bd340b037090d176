/*
 * Runs the cards window: a searchable grid on the left and the fields of one card on the right.
 * The mode says whether no card, a new one or a stored one is shown, and decides what the buttons
 * may do. Choosing a row reads its card into the fields; saving gathers them, hands them to
 * Cartoes::Grava and fills the grid again with the saved card remembered. Flags hold back actions
 * while the grid fills, a card loads, a delete runs or a key is down. The constructor only builds
 * and connects, so Carrega must follow before the window is of use.
 */
#include "movements/frm_mov_cartoes.h"

#include "app/decora_form.h"
#include "app/registo_ecras.h"
#include "controls/controlo_base.h"
#include "controls/edatas.h"
#include "controls/valor.h"
#include "lists/grid_view.h"
#include "lists/historico_documentos.h"
#include "lists/historico_documentos_entrada.h"
#include "lists/mervo_listas.h"
#include "lists/par_codigo.h"
#include "lists/pesquisa_codigos.h"
#include "movements/campos_movimento.h"
#include "movements/grelha_movimentos.h"
#include "util/registo_alterado.h"
#include "services/espera_excedida.h"
#include "services/mervo.h"
#include "services/mervo_verificacoes.h"
#include "services/pesquisa_tabelas.h"
#include "util/ediv.h"
#include "util/espera_visivel.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/registo_forms.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QVBoxLayout>

const QString frmMovCartoes::Caption = QStringLiteral("Movimentos de Cartões");
const QString frmMovCartoes::NovoRegisto = QStringLiteral("NOVO REGISTO");

namespace {

const QString NomeForm = QStringLiteral("frmMovCartoes");
// These two keys store the filter boxes for each user. Carrega reads them and closeEvent writes
// them, so a changed text would lose the choices already kept.
const QString ChaveFacturado = QStringLiteral("chkPesquisa_Facturado");
const QString ChaveConcluido = QStringLiteral("chkPesquisa_Concluido");
// One entry per column, ended by a slash, with the field name last. The names must agree with
// CamposGrelha, and CarregaCartao looks up NumRegisto by its name.
const QString EspecColunas =
    QStringLiteral("Nº Registo,0,,,NumRegisto/Cartão,1400,,,Cartao/Motivo,3000,,,Motivo/Valor,1000,D,,CartaoValor/");
// Same order as the cells that carregaGrelha puts in each row.
const QStringList CamposGrelha = {QStringLiteral("NumRegisto"), QStringLiteral("Cartao"), QStringLiteral("Motivo"),
                                  QStringLiteral("CartaoValor")};

using CamposMovimento::botao;
using CamposMovimento::bd;
using CamposMovimento::marca;

// QLineEdit applies the maximum to text set by the program too, so a stored text longer than
// maximo would be shown cut and saved cut.
QLineEdit *caixa(const char *nome, int maximo, QWidget *pai, bool negrito = false)
{
    auto *c = new QLineEdit(pai);
    c->setObjectName(QLatin1String(nome));
    c->setMaxLength(maximo);
    if (negrito) {
        QFont f = c->font();
        f.setBold(true);
        c->setFont(f);
    }
    return c;
}

QCheckBox *caixaMarca(const char *nome, const QString &texto, QWidget *pai)
{
    auto *c = new QCheckBox(texto, pai);
    c->setObjectName(QLatin1String(nome));
    return c;
}

// Sets the tag itself, which is why the date boxes are absent from the marca list in the
// constructor.
Edatas *caixaData(const char *nome, QWidget *pai)
{
    auto *d = new Edatas(pai);
    d->setObjectName(QLatin1String(nome));
    d->setTag(QStringLiteral("1"));
    return d;
}

QLabel *rotulo(const QString &texto, QWidget *pai)
{
    return new QLabel(texto, pai);
}

qint16 valorMarca(const QCheckBox *c)
{
    return c->isChecked() ? 1 : 0;
}

// A focus loss the user caused: a message box or a popup taking the keyboard is none.
bool perdaDeFoco(const QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    // The cast is valid only because the event type was checked first.
    const Qt::FocusReason r = static_cast<const QFocusEvent *>(event)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

// Keys that can move the grid to another row; only their release loads a card.
bool teclaDeNavegacao(int tecla)
{
    switch (tecla) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

} // namespace

// Builds the widgets and their connections and reads no card. Each widget ends up as a child of
// the window or of a frame in it, and Qt deletes them together with the window.
frmMovCartoes::frmMovCartoes(QWidget *parent) : QWidget(parent)
{
    setObjectName(NomeForm);
    setWindowTitle(Caption);
    // A twip is 1/1440 of an inch, so at 96 dots per inch 15 twips make a pixel and the window
    // measures 971 by 584.
    setFixedSize(ControloBase::twipsParaPixels(this, 14565, Qt::Horizontal),
                 ControloBase::twipsParaPixels(this, 8760, Qt::Vertical));
    auto *geral = new QGridLayout(this);

    // --- Left: the grid, the filter toggle, the search ---
    auto *esquerda = new QGridLayout;
    m_grelha = new GridView(this);
    m_grelha->setObjectName(QStringLiteral("lvwTabela"));
    esquerda->addWidget(m_grelha, 0, 0, 1, 3);
    // Laid over the grid: showing it hides the list.
    m_fraPesquisa = new QFrame(this);
    m_fraPesquisa->setObjectName(QStringLiteral("fraPesquisa"));
    m_fraPesquisa->setFrameShape(QFrame::NoFrame);
    // Without its own background the frame would let the grid below show through.
    m_fraPesquisa->setAutoFillBackground(true);
    auto *filtros = new QVBoxLayout(m_fraPesquisa);
    auto *titulo = new QLabel(QStringLiteral("Definição de Outros Filtros"), m_fraPesquisa);
    QFont negrito = titulo->font();
    negrito.setBold(true);
    titulo->setFont(negrito);
    m_semFacturados = caixaMarca("chkPesquisa_Facturado", QStringLiteral("Não Visualizar Cartões Facturados"), m_fraPesquisa);
    m_semConcluidos = caixaMarca("chkPesquisa_Concluido", QStringLiteral("Não Visualizar Cartões Concluídos"), m_fraPesquisa);
    filtros->addWidget(titulo);
    filtros->addWidget(m_semFacturados);
    filtros->addWidget(m_semConcluidos);
    filtros->addStretch(1);
    esquerda->addWidget(m_fraPesquisa, 0, 0, 1, 3);
    m_fraPesquisa->hide();
    m_chkPesquisa = botao("chkPesquisa", QStringLiteral("Definição de &Outros Filtros"), this);
    // Checkable makes it a toggle; its click handler reads the state to show or hide the filters.
    m_chkPesquisa->setCheckable(true);
    esquerda->addWidget(m_chkPesquisa, 1, 0, 1, 3);
    m_pesquisa = caixa("txtPesquisa", 32767, this);
    auto *lblPesquisa = rotulo(QStringLiteral("&Pesquisa nos registos"), this);
    // The buddy gives the label's Alt+P shortcut a field to move to.
    lblPesquisa->setBuddy(m_pesquisa);
    m_pesquisar = botao("cmdPesquisar", QStringLiteral("Pesquisar"), this);
    m_pesquisar->setToolTip(QStringLiteral(
        "Pesquisa por Nº de Cartão / Motivo / Centro de Custo / Código da Encomenda / Valor / A Entregar"));
    esquerda->addWidget(lblPesquisa, 2, 0);
    esquerda->addWidget(m_pesquisa, 2, 1);
    esquerda->addWidget(m_pesquisar, 2, 2);
    esquerda->setRowStretch(0, 1);
    geral->addLayout(esquerda, 0, 0);

    // --- Right: the card ---
    auto *direita = new QGridLayout;
    // Running row of the right-hand layout. Each block ends by adding one, so a row can be
    // inserted without renumbering those below it.
    int linha = 0;
    m_cartao = caixa("txtCartao", 20, this, true);
    m_idProcesso = new QLabel(this);
    m_idProcesso->setObjectName(QStringLiteral("lblIdProcesso"));
    m_idProcesso->setToolTip(QStringLiteral("Nº do Processo (Interno)"));
    m_idProcesso->setFrameShape(QFrame::Panel);
    m_idProcesso->setFrameShadow(QFrame::Sunken);
    m_idProcesso->setAlignment(Qt::AlignCenter);
    direita->addWidget(rotulo(QStringLiteral("Nº do Cartão"), this), linha, 0);
    direita->addWidget(m_cartao, linha, 1);
    direita->addWidget(m_idProcesso, linha, 2, 1, 2);
    ++linha;
    m_codigoEncomenda = caixa("txtCodigoEncomenda", 20, this, true);
    auto *lblEncomenda = rotulo(QStringLiteral("Código da Encom."), this);
    lblEncomenda->setToolTip(QStringLiteral("Código da Encomenda"));
    m_codigoEncomenda->setToolTip(QStringLiteral("Código da Encomenda"));
    direita->addWidget(lblEncomenda, linha, 0);
    direita->addWidget(m_codigoEncomenda, linha, 1);
    ++linha;
    m_valor = new Valor(this);
    m_valor->setObjectName(QStringLiteral("evalCartaoValor"));
    m_valor->setTag(QStringLiteral("1"));
    m_dataCarregamento = caixaData("edatDataCarregamento", this);
    direita->addWidget(rotulo(QStringLiteral("Valor"), this), linha, 0);
    direita->addWidget(m_valor, linha, 1);
    direita->addWidget(rotulo(QStringLiteral("Data Carregamento"), this), linha, 2);
    direita->addWidget(m_dataCarregamento, linha, 3);
    ++linha;
    m_motivo = new QPlainTextEdit(this);
    m_motivo->setObjectName(QStringLiteral("txtMotivo"));
    // Two text lines plus frame and document margin, above and below. With a line spacing of 16, a
    // frame of 1 and a margin of 4 this is 32 + 2 * 5 = 42 pixels.
    m_motivo->setFixedHeight(m_motivo->fontMetrics().lineSpacing() * 2 +
                             2 * (m_motivo->frameWidth() + int(m_motivo->document()->documentMargin())));
    direita->addWidget(rotulo(QStringLiteral("Motivo"), this), linha, 0, Qt::AlignTop);
    direita->addWidget(m_motivo, linha, 1, 1, 3);
    ++linha;
    m_email = caixa("txtEmail", 255, this);
    direita->addWidget(rotulo(QStringLiteral("Email"), this), linha, 0);
    direita->addWidget(m_email, linha, 1, 1, 3);
    ++linha;
    m_dataEntrega = caixaData("edatDataEntrega", this);
    direita->addWidget(rotulo(QStringLiteral("Data de Entrega"), this), linha, 0);
    direita->addWidget(m_dataEntrega, linha, 1);
    ++linha;
    m_entregarA = caixa("txtEntregarA", 255, this);
    direita->addWidget(rotulo(QStringLiteral("A Entregar"), this), linha, 0);
    direita->addWidget(m_entregarA, linha, 1, 1, 3);
    ++linha;
    m_centroCusto = caixa("txtCentroCusto", 32767, this, true);
    m_centroCusto->setAlignment(Qt::AlignCenter);
    m_centroCusto->setFixedWidth(ControloBase::twipsParaPixels(this, 900, Qt::Horizontal));
    m_cmdCentroCusto = botao("cmdCentroCusto", QStringLiteral("..."), this);
    m_cmdCentroCusto->setFixedWidth(ControloBase::twipsParaPixels(this, 350, Qt::Horizontal));
    m_designacao = new QLabel(this);
    m_designacao->setObjectName(QStringLiteral("lblCentroCusto"));
    m_designacao->setFrameShape(QFrame::Panel);
    m_designacao->setFrameShadow(QFrame::Sunken);
    auto *centro = new QHBoxLayout;
    centro->addWidget(m_centroCusto);
    centro->addWidget(m_cmdCentroCusto);
    centro->addWidget(m_designacao, 1);
    direita->addWidget(rotulo(QStringLiteral("Centro de Custo"), this), linha, 0);
    direita->addLayout(centro, linha, 1, 1, 3);
    ++linha;
    m_fatura = caixaMarca("chkFatura", QStringLiteral("Factura Emitida"), this);
    m_pagamento = caixaMarca("chkPagamento", QStringLiteral("Pagamento Efectuado"), this);
    direita->addWidget(m_fatura, linha, 1);
    direita->addWidget(m_pagamento, linha, 3);
    ++linha;
    m_faturaData = caixaData("edatFaturaData", this);
    m_pagamentoData = caixaData("edatPagamentoData", this);
    direita->addWidget(rotulo(QStringLiteral("Data da Fatura"), this), linha, 0);
    direita->addWidget(m_faturaData, linha, 1);
    direita->addWidget(rotulo(QStringLiteral("Data do Recibo"), this), linha, 2);
    direita->addWidget(m_pagamentoData, linha, 3);
    ++linha;
    m_faturaNumero = caixa("txtFaturaNumero", 20, this);
    m_pagamentoAlertData = caixaData("edatPagamentoAlertData", this);
    direita->addWidget(rotulo(QStringLiteral("Número da Fatura"), this), linha, 0);
    direita->addWidget(m_faturaNumero, linha, 1);
    direita->addWidget(rotulo(QStringLiteral("Data para Aviso"), this), linha, 2);
    direita->addWidget(m_pagamentoAlertData, linha, 3);
    ++linha;
    m_pagamentoAlertExecutado =
        caixaMarca("chkPagamentoAlertExecutado", QStringLiteral("Executado (de acordo com a data de aviso)"), this);
    direita->addWidget(m_pagamentoAlertExecutado, linha, 2, 1, 2);
    ++linha;
    m_facturado = caixaMarca("chkFacturado", QStringLiteral("Cartão Facturado"), this);
    m_concluido = caixaMarca("chkConcluido", QStringLiteral("Cartão Concluído"), this);
    m_ficheiros = botao("cmdFicheiros", QStringLiteral("&Doc. Anexos"), this);
    m_ficheiros->setToolTip(QStringLiteral("Documentos Anexos"));
    direita->addWidget(m_facturado, linha, 1);
    direita->addWidget(m_concluido, linha, 2);
    direita->addWidget(m_ficheiros, linha, 3);
    ++linha;
    // An empty row takes the spare height and pushes the save button, one row further, to the
    // bottom.
    direita->setRowStretch(linha, 1);
    m_gravar = botao("cmdGravar", QStringLiteral("&Gravar"), this);
    direita->addWidget(m_gravar, linha + 1, 3);
    direita->setColumnStretch(1, 1);
    direita->setColumnStretch(3, 1);
    geral->addLayout(direita, 0, 1);
    geral->setColumnStretch(0, 1);
    geral->setColumnStretch(1, 1);

    // --- Bottom ---
    m_adicionar = botao("cmdAdicionar", QStringLiteral("&Adicionar"), this);
    m_eliminar = botao("cmdEliminar", QStringLiteral("&Eliminar"), this);
    m_fechar = botao("cmdFechar", QStringLiteral("&Fechar"), this);
    auto *baixo = new QHBoxLayout;
    baixo->addWidget(m_adicionar);
    baixo->addWidget(m_eliminar);
    baixo->addStretch(1);
    baixo->addWidget(m_fechar);
    geral->addLayout(baixo, 1, 0, 1, 2);

    // The date boxes and the amount are missing because they got their tag when they were made.
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_grelha, m_cartao, m_codigoEncomenda, m_motivo, m_email, m_entregarA, m_centroCusto, m_concluido,
             m_facturado, m_fatura, m_faturaNumero, m_pagamento, m_pagamentoAlertExecutado, m_pesquisa,
             m_chkPesquisa, m_semFacturados, m_semConcluidos, m_pesquisar, m_gravar, m_adicionar, m_eliminar,
             m_fechar, m_ficheiros})
        marca(w);
    // The fields whose focus eventFilter follows. It handles line edits, so the multi-line reason
    // box is not among them.
    for (QWidget *w : std::initializer_list<QWidget *>{m_cartao, m_codigoEncomenda, m_entregarA, m_email,
                                                       m_faturaNumero, m_pesquisa, m_centroCusto})
        w->installEventFilter(this);

    // The clicked row is not passed on: CarregaCartao works from the grid's current row.
    connect(m_grelha, &GridView::linhaClicada, this, [this](int) { CarregaCartao(); });
    // The signal's column index goes on one higher: column 0 is sent as 1.
    connect(m_grelha, &GridView::cabecalhoClicado, this,
            [this](int c) { MervoListas::partilhado().OrdenaLista(m_grelha, c + 1); });
    // While a key is down CarregaCartao returns at once, so running through the grid with an arrow
    // key does not read every card passed.
    connect(m_grelha, &GridView::teclaPremida, this, [this](QKeyEvent *) { m_teclaPremida = true; });
    connect(m_grelha, &GridView::teclaLargada, this,
            [this](QKeyEvent *e) { teclaLargada(e->key(), e->isAutoRepeat()); });
    connect(m_gravar, &QPushButton::clicked, this, &frmMovCartoes::cmdGravar_Click);
    connect(m_adicionar, &QPushButton::clicked, this, &frmMovCartoes::cmdAdicionar_Click);
    connect(m_eliminar, &QPushButton::clicked, this, &frmMovCartoes::cmdEliminar_Click);
    connect(m_pesquisar, &QPushButton::clicked, this, &frmMovCartoes::cmdPesquisar_Click);
    connect(m_fechar, &QPushButton::clicked, this, &frmMovCartoes::cmdFechar_Click);
    connect(m_ficheiros, &QPushButton::clicked, this, &frmMovCartoes::cmdFicheiros_Click);
    connect(m_cmdCentroCusto, &QPushButton::clicked, this, &frmMovCartoes::cmdCentroCusto_Click);
    connect(m_chkPesquisa, &QPushButton::clicked, this, &frmMovCartoes::chkPesquisa_Click);
}

// Watches without consuming: the base class returns false, so the field still handles the event
// itself. Entering a field runs SelAoEntrar on it; leaving the card number or the cost centre
// starts that field's check.
bool frmMovCartoes::eventFilter(QObject *obj, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto *c = qobject_cast<QLineEdit *>(obj))
            EDiv::SelAoEntrar(c);
    } else if (perdaDeFoco(event)) {
        if (obj == m_cartao)
            txtCartao_LostFocus();
        else if (obj == m_centroCusto)
            txtCentroCusto_LostFocus();
    }
    return QWidget::eventFilter(obj, event);
}

// Second step after construction. The order matters: the columns must exist before rows arrive,
// and the filter boxes must hold the user's stored choice before the first load reads them. While
// CriandoAcessos is set nothing is loaded and m_carregado stays false.
void frmMovCartoes::Carrega()
{
    if (CriandoAcessos)
        return;
    setWindowIcon(IconeAplicacao());
    move(0, 0);
    m_valor->setDecimais(DecimaisMoeda);
    m_valor->setComprimento(18);
    MervoListas::Cria_lvwLISTA(m_grelha, EspecColunas);
    const QString utilizador = EstadoLogin::actual().UtilizadorActual;
    // Each box is read in its own try, so a failure on one does not cost the other its value.
    // Nothing stored reads as the default 0, a clear box.
    for (const auto &[caixaFiltro, chave] : {std::pair{m_semFacturados, ChaveFacturado}, {m_semConcluidos, ChaveConcluido}}) {
        try {
            const QVariant v = Mervo::UtilConfig_Div_Retorna_var(utilizador, NomeForm, chave, 0);
            caixaFiltro->setChecked(v.toInt() != 0);
        } catch (const RuntimeError &) {
            // Unreadable: the box stays clear.
        }
    }
    // closeEvent stores the filters only once this is set, so a window closed before loading does
    // not replace the user's choices with clear boxes.
    m_carregado = true;
    CarregaGrelha(QString());
    Prepara_Form(this);
}

// Keeps the card's identity in step with the mode: outside Cartao there is no process number, row
// number or version. For a stored card the caller sets the row number and the version itself. The
// label shows the process number, NOVO REGISTO for a new card, or nothing.
void frmMovCartoes::defineModo(Modo modo, const QString &processo)
{
    m_modo = modo;
    m_processo = modo == Modo::Cartao ? processo : QString();
    if (modo != Modo::Cartao) {
        m_numRegisto = 0;
        m_versao.clear();
    }
    m_idProcesso->setText(modo == Modo::Novo ? NovoRegisto : m_processo);
}

// Leaves the form with no card, so a save is refused until a row is chosen or a new card started.
// Callers that want another mode must set it after this call. The search text and the filter boxes
// are not touched.
void frmMovCartoes::LimpaCampos()
{
    defineModo(Modo::Nenhum);
    for (QLineEdit *c : {m_cartao, m_codigoEncomenda, m_email, m_entregarA, m_faturaNumero})
        c->clear();
    m_motivo->clear();
    m_valor->setValor(Moeda());
    for (Edatas *d : {m_dataCarregamento, m_dataEntrega, m_faturaData, m_pagamentoData, m_pagamentoAlertData})
        d->setConteudoAMD(QString());
    m_centroCusto->clear();
    m_designacao->clear();
    for (QCheckBox *c : {m_concluido, m_facturado, m_fatura, m_pagamento, m_pagamentoAlertExecutado})
        c->setChecked(false);
}

// Several cards may share a number, and then the last of them in the grid is remembered. Qt treats
// null and empty texts as equal, so QString() can match only a row without a card number.
void frmMovCartoes::CarregaGrelha(const QString &cartao)
{
    carregaGrelha([&cartao](const CartaoGrelha &l) { return l.Cartao == cartao; });
}

void frmMovCartoes::carregaGrelha(const std::function<bool(const CartaoGrelha &)> &lembrar)
{
    // The buttons and closeEvent do nothing while this is set. It is cleared last, after the card
    // of the remembered row has had its chance to load.
    m_carregandoGrelha = true;
    GrelhaMovimentos::limpa(m_grelha);
    // The rows have just gone, so the card on the right must go too, or it could be saved with no
    // row behind it.
    LimpaCampos();
    FiltroCartoes filtro;
    filtro.pesquisa = m_pesquisa->text();
    filtro.semFacturados = m_semFacturados->isChecked();
    filtro.semConcluidos = m_semConcluidos->isChecked();
    QList<CartaoGrelha> linhas;
    int lembrada = -1;
    {
        // Tied to this block, so it ends before termina is called.
        const Ponteiro::Ocupado ampulheta;
        try {
            // After a failure linhas stays empty and the method runs on, leaving an empty grid and
            // clear fields.
            linhas = Cartoes::CarregaGrelha(bd(), filtro);
        } catch (const RuntimeError &e) {
            // An empty grid would read as "no cards": the failure is told.
            PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, Caption,
                                                QStringLiteral("CarregaGrelha"));
        }
        // Hidden while the rows go in and shown again once they are all there, which avoids
        // painting a half-filled list.
        m_grelha->hide();
        QList<QStringList> celulas;
        celulas.reserve(linhas.size());
        for (const CartaoGrelha &l : std::as_const(linhas)) {
            // The size before the row is added is that row's index. If rows 2 and 5 both match, 5
            // stays; with no match it remains -1.
            if (lembrar(l))
                lembrada = int(celulas.size());
            celulas << QStringList{QString::number(l.NumRegisto), l.Cartao, l.Motivo,
                                   Cartoes::TextoValorGrelha(l.CartaoValor)};
        }
        GrelhaMovimentos::acrescenta(m_grelha, CamposGrelha, celulas);
        m_grelha->show();
    }
    GrelhaMovimentos::termina(m_grelha, lembrada, [this] { CarregaCartao(); });
    m_carregandoGrelha = false;
}

// Loads the card of the current row. It does nothing on an empty grid, while a key is held, during
// another load or when no row is current. m_carregandoGrelha is not tested, because carregaGrelha
// hands this method to termina while that flag is still set.
void frmMovCartoes::CarregaCartao()
{
    if (m_grelha->linhas() == 0 || m_teclaPremida || m_carregandoCartao || m_grelha->linhaActual() == 0)
        return;
    m_carregandoCartao = true;
    // Clearing comes before the read, so a card deleted meanwhile or one that cannot be read
    // leaves an empty form rather than the previous card.
    LimpaCampos();
    const qint64 n = MervoListas::lvw_GetValue(m_grelha, 0, QStringLiteral("NumRegisto")).toLongLong();
    std::optional<CartaoLido> lido;
    try {
        lido = Cartoes::Le(bd(), n);
    } catch (const RuntimeError &e) {
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, Caption, QStringLiteral("CarregaCartao"));
    }
    if (lido) {
        const CartaoRegisto &c = lido->campos;
        m_numRegisto = lido->NumRegisto;
        defineModo(Modo::Cartao, lido->IDProcesso);
        // Read in the same query as the fields below; the save sends it back to find out whether
        // someone changed the card in between.
        m_versao = lido->Versao;
        m_cartao->setText(c.Cartao);
        m_codigoEncomenda->setText(c.CodigoEncomenda);
        m_valor->setValor(c.CartaoValor);
        m_dataCarregamento->setConteudoAMD(c.DataCarregamento);
        m_motivo->setPlainText(c.Motivo);
        m_email->setText(c.Email);
        m_dataEntrega->setConteudoAMD(c.DataEntrega);
        m_entregarA->setText(c.EntregarA);
        m_centroCusto->setText(c.CentroCusto);
        // Called by hand because setting the text causes no focus loss, and the designation beside
        // the code would stay empty.
        txtCentroCusto_LostFocus();
        // Only 1 ticks a box. A mark stored with another value shows clear and is written as 0 by
        // the next save.
        m_concluido->setChecked(c.Concluido == 1);
        m_facturado->setChecked(c.Facturado == 1);
        m_fatura->setChecked(c.Fatura == 1);
        m_pagamento->setChecked(c.Pagamento == 1);
        m_faturaData->setConteudoAMD(c.FaturaData);
        m_faturaNumero->setText(c.FaturaNumero);
        m_pagamentoData->setConteudoAMD(c.PagamentoData);
        m_pagamentoAlertData->setConteudoAMD(c.PagamentoAlertData);
        m_pagamentoAlertExecutado->setChecked(c.PagamentoAlertExecutado == 1);
        // cmdAdicionar_Click hides this button, so a stored card has to bring it back.
        m_ficheiros->show();
    }
    m_carregandoCartao = false;
}

void frmMovCartoes::teclaLargada(int tecla, bool repeticao)
{
    // A key held down repeats its release: the card loads only once the key is really up.
    if (repeticao)
        return;
    // The release of any key ends the hold, but only a navigation key loads. Holding Down over
    // five rows thus reads one card, the one where the key came up.
    m_teclaPremida = false;
    if (teclaDeNavegacao(tecla))
        CarregaCartao();
}

// The reverse of CarregaCartao: a field added to the card belongs in both, and in LimpaCampos.
// Texts are taken as typed, with outer blanks, although the checks before saving ignore them.
CartaoRegisto frmMovCartoes::campos() const
{
    CartaoRegisto c;
    c.Cartao = m_cartao->text();
    c.CodigoEncomenda = m_codigoEncomenda->text();
    c.CartaoValor = m_valor->valor();
    c.DataCarregamento = m_dataCarregamento->ConteudoAMD();
    c.Motivo = m_motivo->toPlainText();
    c.Email = m_email->text();
    c.DataEntrega = m_dataEntrega->ConteudoAMD();
    c.EntregarA = m_entregarA->text();
    c.CentroCusto = m_centroCusto->text();
    c.Concluido = valorMarca(m_concluido);
    c.Facturado = valorMarca(m_facturado);
    c.Fatura = valorMarca(m_fatura);
    c.Pagamento = valorMarca(m_pagamento);
    c.FaturaData = m_faturaData->ConteudoAMD();
    c.FaturaNumero = m_faturaNumero->text();
    c.PagamentoData = m_pagamentoData->ConteudoAMD();
    c.PagamentoAlertData = m_pagamentoAlertData->ConteudoAMD();
    c.PagamentoAlertExecutado = valorMarca(m_pagamentoAlertExecutado);
    return c;
}

// Checks the form, saves, and reloads the grid on success. The first failed check stops the save
// and puts the focus on its field. The order of the handlers matters: EsperaExcedida is itself a
// RuntimeError and would end in the general one if that came first.
void frmMovCartoes::cmdGravar_Click()
{
    if (m_carregandoGrelha)
        return;
    // Returns nothing, so each check can warn and leave in a single return statement.
    const auto recusa = [](const QString &texto, QWidget *foco) {
        Prompter::actual().alertInfo(QString(), texto, 0, QStringLiteral("&Ok"));
        if (foco && foco->isEnabled())
            foco->setFocus();
    };
    if (m_modo == Modo::Nenhum)
        return recusa(QStringLiteral("Registo sem ID de processo!"), nullptr);
    if (EDiv::TrimBrancos(m_cartao->text()).isEmpty())
        return recusa(QStringLiteral("Não definiu o Nº de Cartão!"), m_cartao);
    // Zero is refused as well as a negative amount.
    if (m_valor->valor() <= Moeda())
        return recusa(QStringLiteral("Não definiu o Valor do Cartão!"), m_valor);
    if (EDiv::TrimBrancos(m_centroCusto->text()).isEmpty())
        return recusa(QStringLiteral("Não definiu o Centro de Custo!"), m_centroCusto);

    // Copied before the save because the reload clears the field, and this text is what finds the
    // row again.
    const QString cartao = m_cartao->text();
    try {
        // Destroyed before any handler below runs, so it does not last into the messages.
        const EsperaVisivel espera;
        // A new card is always inserted: its number is drawn inside the save's transaction.
        if (m_modo == Modo::Novo)
            Cartoes::Grava(bd(), Caption, QString(), campos(), m_fonte);
        else
            Cartoes::Grava(bd(), Caption, m_processo, campos(), m_fonte, m_versao);
    } catch (const RegistoAlterado &e) {
        // Nothing written: the card of that process number shown again as now stored (its card
        // number, even its row, perhaps changed too).
        e.avisa();
        // The grid holds only rows with a number above 0, so 0 matches none if the lookup fails or
        // the card has gone.
        qint64 n = 0;
        try {
            n = Cartoes::NumRegistoDoProcesso(bd(), m_processo);
        } catch (const RuntimeError &) {
            // The grid's last card, as after any load that finds none.
        }
        // Matched by row number, since the card number may have changed or be shared with another
        // card.
        carregaGrelha([n](const CartaoGrelha &l) { return l.NumRegisto == n; });
        QCoreApplication::processEvents();
        m_grelha->setFocus();
        return;
    } catch (const EsperaExcedida &e) {
        // Rolled back after a bounded wait: the fields stay for a later save.
        e.avisa();
        return;
    } catch (const RuntimeError &e) {
        // The fields and the mode stay as they were: a new card draws afresh next time.
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, Caption, QStringLiteral("Gravar"));
        return;
    }
    // If the search or the filters leave out the card just saved, no row matches and there is none
    // to remember.
    CarregaGrelha(cartao);
    QCoreApplication::processEvents();
    m_grelha->setFocus();
}

void frmMovCartoes::cmdAdicionar_Click()
{
    if (m_carregandoGrelha)
        return;
    QCoreApplication::processEvents();
    // Has to come before defineModo, because clearing sets the mode back to Nenhum. Nothing is
    // stored and no number is drawn until the save.
    LimpaCampos();
    defineModo(Modo::Novo);
    // Documents attach to a saved card only.
    m_ficheiros->hide();
    QCoreApplication::processEvents();
    m_cartao->setFocus();
}

// Deletes the stored card on screen after a confirmation. A new card gets a message, since it has
// no row yet; with no card shown the click is ignored.
void frmMovCartoes::cmdEliminar_Click()
{
    if (m_carregandoGrelha)
        return;
    if (m_modo == Modo::Novo) {
        Prompter::actual().alertInfo(QString(), QStringLiteral("Está em modo de Adição!\r\nNão pode Eliminar"), 0,
                                     QStringLiteral("&Ok"));
        m_cartao->setFocus();
        return;
    }
    // m_eliminando stops a second click that arrives while the question is open or the delete is
    // running.
    if (m_modo != Modo::Cartao || m_numRegisto <= 0 || m_eliminando)
        return;
    m_eliminando = true;
    // Esc answers "&Não": only a deliberate "&Sim" deletes.
    const int resposta = Prompter::actual().alertYesNo(
        QStringLiteral("Eliminação de Registos"), QString(), QStringLiteral("Confirma a Eliminação do Registo Seleccionado?"),
        1, QStringLiteral("&Sim"), QStringLiteral("&Não"), 1, 2);
    // 1 stands for the first button, "&Sim"; any other answer deletes nothing.
    if (resposta == 1) {
        try {
            {
                // The inner block ends this before the grid is loaded again.
                const EsperaVisivel espera;
                // The row and process numbers choose what is deleted. The card text is used only
                // in the log entry, and is the one on screen, even if edited and not saved.
                Cartoes::Elimina(bd(), Caption, m_numRegisto, m_processo, m_cartao->text());
            }
            // Reached only when the delete succeeded; after an error the fields keep the card.
            LimpaCampos();
            CarregaGrelha(QString());
        } catch (const RuntimeError &e) {
            PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, Caption,
                                                QStringLiteral("Eliminar"));
        }
    }
    QCoreApplication::processEvents();
    m_grelha->setFocus();
    // Lowered after processEvents, so clicks queued during the delete are handled and dropped
    // while it is still set.
    m_eliminando = false;
}

void frmMovCartoes::cmdPesquisar_Click()
{
    if (m_carregandoGrelha)
        return;
    QCoreApplication::processEvents();
    m_grelha->setFocus();
    // setChecked does not emit clicked, so chkPesquisa_Click does not run and the frame must be
    // hidden here. The boxes in it still count for the load below.
    m_chkPesquisa->setChecked(false);
    m_fraPesquisa->hide();
    CarregaGrelha(QString());
    QCoreApplication::processEvents();
    m_grelha->setFocus();
}

// The button has already changed state when clicked arrives, so isChecked tells what the user now
// wants. Ticking a filter reloads nothing by itself: the grid follows at the next load, such as
// with cmdPesquisar.
void frmMovCartoes::chkPesquisa_Click()
{
    if (m_carregandoGrelha)
        return;
    if (m_chkPesquisa->isChecked()) {
        m_fraPesquisa->show();
        // The frame shares its layout cell with the grid and has to be brought in front of it.
        m_fraPesquisa->raise();
        QCoreApplication::processEvents();
        m_semFacturados->setFocus();
    } else {
        m_fraPesquisa->hide();
    }
}

void frmMovCartoes::cmdFicheiros_Click()
{
    // The document key is made from the process number, which only a stored card has.
    if (m_carregandoGrelha || m_modo != Modo::Cartao)
        return;
    frmHistDocBin::ShowDocumentos(Cartoes::ChaveDocumentos(m_processo), QStringLiteral("Histórico de Documentos de cartões"),
                                  QStringLiteral("Assunto..."));
}

// Stored cards are not checked, because each would find its own number.
void frmMovCartoes::txtCartao_LostFocus()
{
    // Only a warning: a second card with the same number may still be saved.
    if (m_modo == Modo::Novo)
        Codigo_JaExiste(QStringLiteral("MovCartoes"), m_cartao->text());
}

void frmMovCartoes::txtCentroCusto_LostFocus()
{
    // The pair joins the code field and the label for its designation. CarregaCartao uses this
    // method too, to fill the label for a card just read.
    ParCodigoWidgets par(m_centroCusto, m_designacao);
    PesquisaCodigos::partilhado().CentrosCusto(par, false);
}

// Same search and same pair as when the focus leaves the field, but with the last argument set.
void frmMovCartoes::cmdCentroCusto_Click()
{
    ParCodigoWidgets par(m_centroCusto, m_designacao);
    PesquisaCodigos::partilhado().CentrosCusto(par, true);
}

void frmMovCartoes::cmdFechar_Click()
{
    if (m_carregandoGrelha)
        return;
    RegistoForms::descarregar(this);
}

// Repeats the test of cmdFechar_Click because the window can also be closed from its title bar.
// Ignoring the event keeps it open until the grid has finished loading.
void frmMovCartoes::closeEvent(QCloseEvent *event)
{
    if (m_carregandoGrelha) {
        event->ignore();
        return;
    }
    // The filters as the user leaves them, for his next opening.
    if (m_carregado) {
        // Kept for the current user as 0 or 1, under the same form name and keys that Carrega
        // reads.
        const QString utilizador = EstadoLogin::actual().UtilizadorActual;
        Mervo::UtilConfig_Div_Guarda_bln(utilizador, NomeForm, ChaveFacturado,
                                         QVariant::fromValue<qint16>(valorMarca(m_semFacturados)));
        Mervo::UtilConfig_Div_Guarda_bln(utilizador, NomeForm, ChaveConcluido,
                                         QVariant::fromValue<qint16>(valorMarca(m_semConcluidos)));
    }
    QWidget::closeEvent(event);
}
