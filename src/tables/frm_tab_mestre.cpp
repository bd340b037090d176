/*
 * Runs a master-table screen from its description. The constructor only builds the controls;
 * Carrega must follow, setting field limits and grid columns before the first rows are read.
 * Choosing a row leads to Mostra, which rereads that record and keeps its number and version for
 * Eliminar and Gravar. Whether the code box is enabled is itself the add mode, with no separate
 * flag. A save or delete ends in CarregaGrelha, which refills the grid and shows a row again. The
 * list of field controls runs parallel to the described fields, so one index serves both.
 */
#include "tables/frm_tab_mestre.h"

#include "app/decora_form.h"
#include "app/frm_icons.h"
#include "app/registo_ecras.h"
#include "controls/controlo_base.h"
#include "controls/edatas.h"
#include "controls/encolhe_legenda.h"
#include "controls/inteiro.h"
#include "controls/valor.h"
#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "services/mervo_verificacoes.h"
#include "services/espera_excedida.h"
#include "services/pesquisa_tabelas.h"
#include "util/ediv.h"
#include "util/espera_visivel.h"
#include "util/ponteiro.h"
#include "util/prompter.h"
#include "util/registo_alterado.h"
#include "util/registo_forms.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSqlField>
#include <QSqlRecord>
#include <QTimer>

namespace {

void marca(QWidget *w) { w->setProperty("Tag", QStringLiteral("1")); }

QFont negrito(QFont f)
{
    f.setBold(true);
    return f;
}

// A column of the record by its canonical name; an invalid value when the row lacks it or holds Null.
QVariant valorDe(const QSqlRecord &r, const QString &coluna)
{
    const int i = r.indexOf(coluna.toLower());
    return i < 0 || r.isNull(i) ? QVariant() : r.value(i);
}

} // namespace

// Only a reference to the description is kept, so it must outlive the screen. The hooks for
// derived screens are not called from here, because their overrides cannot be reached during
// construction; they begin with Carrega.
frmTabMestre::frmTabMestre(const DescricaoMestre &descricao, QWidget *parent)
    : QWidget(parent), m_d(descricao), m_dados(descricao)
{
    setObjectName(m_d.form);
    setWindowTitle(m_d.caption);
    constroi();
}

frmTabMestre::~frmTabMestre() = default;

void frmTabMestre::poeNoLugar(QWidget *w, int x, int y, int largura, int altura)
{
    w->setGeometry(ControloBase::twipsParaPixels(this, x, Qt::Horizontal),
                   ControloBase::twipsParaPixels(this, y, Qt::Vertical),
                   ControloBase::twipsParaPixels(this, largura, Qt::Horizontal),
                   ControloBase::twipsParaPixels(this, altura, Qt::Vertical));
}

QPushButton *frmTabMestre::botao(const char *nome, const QString &texto, int x, int y, int largura, int altura)
{
    auto *b = new QPushButton(texto, this);
    b->setObjectName(QLatin1String(nome));
    // Enter moves between the fields here: no button answers it.
    b->setAutoDefault(false);
    marca(b);
    poeNoLugar(b, x, y, largura, altura);
    return b;
}

QLabel *frmTabMestre::rotulo(const QString &texto, int x, int y, int largura, int altura)
{
    auto *l = new QLabel(texto, this);
    poeNoLugar(l, x, y, largura, altura);
    // Its end would otherwise lie under the box beside it, which begins where the label ends: a
    // few pixels are kept clear.
    encolheLegenda(l, [l, t = QString(texto).remove(u'&')] { return l->fontMetrics().horizontalAdvance(t) + 3; });
    return l;
}

// Creation order matters twice: Qt stacks later siblings above earlier ones, and by default Tab
// follows the order in which the controls were made. A control inserted here therefore also takes
// its place in the Tab sequence.
void frmTabMestre::constroi()
{
    const GeometriaMestre &g = m_d.geometria;
    setFixedSize(ControloBase::twipsParaPixels(this, m_d.largura, Qt::Horizontal),
                 ControloBase::twipsParaPixels(this, m_d.altura, Qt::Vertical));

    m_grelha = new GridView(this);
    m_grelha->setObjectName(QStringLiteral("lvwTabela"));
    marca(m_grelha);
    poeNoLugar(m_grelha, 120, 120, g.larguraGrelha, g.alturaGrelha);

    // Made before the controls that lie inside it, so that they are stacked above the frame.
    auto *moldura = new QFrame(this);
    moldura->setObjectName(QStringLiteral("Label2"));
    moldura->setFrameShape(QFrame::Box);
    poeNoLugar(moldura, g.xRotulo - 120, 120, 7695, g.alturaGrelha);

    rotulo(m_d.temDesignacao ? QStringLiteral("Código") : QStringLiteral("Utilizador"), g.xRotulo, 240);
    m_codigo = new QLineEdit(this);
    m_codigo->setObjectName(m_d.caixaCodigo);
    m_codigo->setMaxLength(m_d.maxCodigo);
    m_codigo->setFont(negrito(m_codigo->font()));
    if (m_d.temDesignacao)
        m_codigo->setAlignment(Qt::AlignCenter);
    // The screen starts outside add mode: the code can be typed only after Adicionar enables the
    // box.
    m_codigo->setEnabled(false);
    marca(m_codigo);
    poeNoLugar(m_codigo, g.xCaixa, 240, g.larguraCodigo, 285);
    m_codigo->installEventFilter(this);

    // Without the next-code button m_proximo stays null, and the methods that use it test for
    // that.
    if (m_d.proximoCodigo) {
        m_proximo = new QPushButton(QStringLiteral("&X"), this);
        m_proximo->setObjectName(QStringLiteral("botProximoCodigo"));
        m_proximo->setToolTip(QStringLiteral("Próximo Código"));
        m_proximo->setAutoDefault(false);
        // Starts 15 twips before the code box ends, so their borders overlap: with the default
        // geometry, 6120 + 975 - 15 = 7080.
        poeNoLugar(m_proximo, g.xCaixa + g.larguraCodigo - 15, 240, 375, 285);
        m_proximo->hide();
        connect(m_proximo, &QPushButton::clicked, this, &frmTabMestre::ProximoCodigo);
    }

    // Screens without a designation have neither this box nor the notes; both pointers stay null
    // and are tested wherever they are used.
    if (m_d.temDesignacao) {
        rotulo(QStringLiteral("Designação"), g.xRotulo, 600);
        m_designacao = new QLineEdit(this);
        m_designacao->setObjectName(QStringLiteral("txtDesignacao"));
        m_designacao->setMaxLength(100);
        m_designacao->setFont(negrito(m_designacao->font()));
        marca(m_designacao);
        poeNoLugar(m_designacao, g.xCaixa, 600, 5895, 285);
        m_designacao->installEventFilter(this);
    }

    for (const CampoMestre &c : m_d.campos)
        constroiCampo(c);

    if (m_d.temDesignacao) {
        rotulo(QStringLiteral("Observações"), g.xRotulo, m_d.yObservacoes);
        m_observacoes = new QPlainTextEdit(this);
        m_observacoes->setObjectName(QStringLiteral("txtObservacoes"));
        // Tab moves on to the next control instead of writing a tab character into the notes.
        m_observacoes->setTabChangesFocus(true);
        marca(m_observacoes);
        poeNoLugar(m_observacoes, g.xCaixa, m_d.yObservacoes, 5895, g.alturaObservacoes);
    }

    auto *linha = new QFrame(this);
    linha->setObjectName(QStringLiteral("Line1"));
    linha->setFrameShape(QFrame::HLine);
    linha->setFrameShadow(QFrame::Sunken);
    poeNoLugar(linha, g.xCaixa, m_d.yLinha, g.xFimLinha - g.xCaixa, 30);

    m_gravar = botao("cmdGravar", QStringLiteral("&Gravar"), g.xCaixa, m_d.yGravar);

    auto *rotuloPesquisa = rotulo(QStringLiteral("&Pesquisa nos registos"), 120, g.yPesquisa, g.larguraRotuloPesquisa);
    m_pesquisa = new QLineEdit(this);
    m_pesquisa->setObjectName(QStringLiteral("txtPesquisa"));
    marca(m_pesquisa);
    poeNoLugar(m_pesquisa, 120, g.yPesquisa + 330, g.larguraPesquisa, 285);
    // The buddy is what makes Alt+P, from the "&P" of the label, move the focus to the search box.
    rotuloPesquisa->setBuddy(m_pesquisa);
    m_pesquisa->installEventFilter(this);
    m_pesquisar = botao("cmdPesquisar", QStringLiteral("Pesquisar"), g.xPesquisar, g.yPesquisa);
    m_pesquisar->setToolTip(m_d.dicaPesquisa);
    m_adicionar = botao("cmdAdicionar", QStringLiteral("&Adicionar"), g.xAdicionar, g.yPesquisa);
    m_eliminar = botao("cmdEliminar", QStringLiteral("&Eliminar"), g.xEliminar, g.yPesquisa);
    m_fechar = botao("cmdFechar", QStringLiteral("&Fechar"), g.xFechar, g.yPesquisa, g.larguraFechar);

    connect(m_gravar, &QPushButton::clicked, this, &frmTabMestre::Gravar);
    connect(m_pesquisar, &QPushButton::clicked, this, &frmTabMestre::Pesquisar);
    connect(m_adicionar, &QPushButton::clicked, this, &frmTabMestre::Adicionar);
    connect(m_eliminar, &QPushButton::clicked, this, &frmTabMestre::Eliminar);
    connect(m_fechar, &QPushButton::clicked, this, [this] { RegistoForms::descarregar(this); });
    connect(m_grelha, &GridView::cabecalhoClicado, this, &frmTabMestre::OrdenaColuna);
    // CarregaGrelha raises m_aCarregar while it empties, fills and sorts the grid, so the row
    // changes it causes do not each read a record. It calls Mostra itself once the final row is
    // chosen.
    connect(m_grelha->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_aCarregar)
            Mostra();
    });
}

// Adds exactly one widget to m_campos for each described field, label-only ones included. The
// caption label beside a control is left out of the list, since one more entry would shift the
// indexes by which the other methods pair widgets with descriptions.
void frmTabMestre::constroiCampo(const CampoMestre &c)
{
    const GeometriaMestre &g = m_d.geometria;
    // Zero stands for the screen's own column, for example 6120 with the default geometry.
    const int x = c.x ? c.x : g.xCaixa;
    const int xRotulo = c.xRotulo ? c.xRotulo : g.xRotulo;
    if (c.tipo == TipoCampo::Rotulo) {
        QLabel *l = rotulo(c.rotulo, xRotulo, c.y, c.larguraRotulo);
        if (c.rotulo == u"/")
            l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_campos << l;
        return;
    }
    // A check box carries its caption itself, so it gets no label beside it.
    if (!c.rotulo.isEmpty() && c.tipo != TipoCampo::Marca) {
        QLabel *l = rotulo(c.rotulo, xRotulo, c.y, c.larguraRotulo);
        l->setToolTip(c.dicaRotulo);
    }
    QWidget *w = nullptr;
    switch (c.tipo) {
    case TipoCampo::Texto: {
        auto *e = new QLineEdit(this);
        e->setMaxLength(c.comprimento);
        // The event filter selects the text of whichever watched line edit gains the focus;
        // leaving a box unwatched is how a field opts out.
        if (c.seleccionaAoEntrar)
            e->installEventFilter(this);
        w = e;
        break;
    }
    case TipoCampo::Marca:
        w = new QCheckBox(c.rotulo, this);
        break;
    case TipoCampo::Inteiro:
        w = new Inteiro(this);
        break;
    case TipoCampo::Valor: {
        auto *v = new Valor(this);
        v->setComprimento(c.comprimento);
        w = v;
        break;
    }
    case TipoCampo::Data:
        w = new Edatas(this);
        break;
    case TipoCampo::Lista: {
        auto *cmb = new QComboBox(this);
        cmb->setEditable(true);
        cmb->setInsertPolicy(QComboBox::NoInsert);
        // The column holds 50 characters: the box takes no more.
        cmb->lineEdit()->setMaxLength(c.comprimento);
        w = cmb;
        break;
    }
    // Label-only fields have already returned above, so w is set by the time the switch ends.
    case TipoCampo::Rotulo:
        break;
    }
    w->setObjectName(c.controlo);
    if (!c.dica.isEmpty())
        w->setToolTip(c.dica);
    marca(w);
    if (auto *b = qobject_cast<ControloBase *>(w))
        b->setTag(QStringLiteral("1"));
    poeNoLugar(w, x, c.y, c.largura, c.altura);
    m_campos << w;
}

// Gives null when no field control has that object name, so the caller must test the result.
QWidget *frmTabMestre::campo(const QString &controlo) const
{
    for (QWidget *w : m_campos)
        if (w->objectName() == controlo)
            return w;
    return nullptr;
}

bool frmTabMestre::modoAdicao() const { return m_codigo->isEnabled(); }

// Disabling a box that has the focus makes Qt move the focus away, which queues ValidaCodigo; that
// check then finds the box disabled and does nothing.
void frmTabMestre::setModoAdicao(bool adicao)
{
    m_codigo->setEnabled(adicao);
    if (m_proximo)
        m_proximo->setVisible(adicao);
}

void frmTabMestre::Carrega()
{
    if (CriandoAcessos)
        return;
    setWindowIcon(IconeAplicacao());
    move(0, 0);
    // Limits and decimals have to be in place before CarregaGrelha puts values into the fields.
    // The casts hold because constroiCampo made the widget at this index from the same
    // description.
    for (qsizetype i = 0; i < m_d.campos.size(); ++i) {
        const CampoMestre &c = m_d.campos.at(i);
        if (c.tipo == TipoCampo::Inteiro) {
            auto *e = static_cast<Inteiro *>(m_campos.at(i));
            e->setMinimo(c.minimo);
            e->setMaximo(c.maximo);
        } else if (c.tipo == TipoCampo::Valor) {
            static_cast<Valor *>(m_campos.at(i))->setDecimais(DecimaisMoeda);
        }
    }
    // The order counts. The columns must exist before the rows are loaded, since colunaDe looks
    // them up in the grid, and depoisDeCarregar runs last so that a derived screen finds a filled
    // and decorated form.
    aoCarregar();
    MervoListas::Cria_lvwLISTA(m_grelha, m_d.especColunas);
    preencheListas();
    CarregaGrelha(QString(), QString());
    Prepara_Form(this);
    depoisDeCarregar();
}

// Runs at load and again on each Adicionar, so values stored since the load are offered for the
// new record.
void frmTabMestre::preencheListas()
{
    for (qsizetype i = 0; i < m_d.campos.size(); ++i) {
        const CampoMestre &c = m_d.campos.at(i);
        if (c.tipo != TipoCampo::Lista)
            continue;
        auto *cmb = static_cast<QComboBox *>(m_campos.at(i));
        // The text is kept aside and put back, so refilling the list does not change what the
        // field shows.
        const QString texto = cmb->currentText();
        Mervo::Carregar_CMB(cmb, c.coluna, m_d.tabela, Ligacao::geral());
        cmb->setEditText(texto);
    }
}

// Searches the column tags, ignoring case, and gives a position counted from 0, or -1 when the
// grid has no such column.
int frmTabMestre::colunaDe(const QString &campo) const
{
    const GridModel *m = m_grelha->modelo();
    for (int c = 0; c < m->colunas(); ++c)
        if (m->coluna(c).etiqueta.compare(campo, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void frmTabMestre::CarregaGrelha(const QString &pesquisa, const QString &codigo)
{
    GridModel *m = m_grelha->modelo();
    // Stays raised until the method returns, by whichever path, and so also covers the
    // processEvents call further down.
    const QScopedValueRollback<bool> guarda(m_aCarregar, true);
    m_grelha->limpaSeleccao();
    m->limpaLinhas();
    // Cleared before the query, so a failed read or an empty result leaves no old record on the
    // right.
    LimpaCampos();

    QList<LinhaMestre> linhas;
    {
        const Ponteiro::Ocupado ampulheta;
        try {
            linhas = m_dados.carregaLinhas(pesquisa);
        } catch (const RuntimeError &e) {
            // The grid stays empty and the fields cleared, and the user is told why: an empty
            // grid alone would read as a table without records.
            m_numRegisto = 0;
            PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, m_d.caption,
                                                QStringLiteral("CarregaGrelha"));
            return;
        }
    }
    const int cNum = colunaDe(QStringLiteral("NumRegisto"));
    const int cCodigo = colunaDe(m_d.colunaCodigo);
    const int cDesignacao = m_d.temDesignacao ? colunaDe(QStringLiteral("Designacao")) : -1;
    const int nColunas = m->colunas();
    std::vector<LinhaGrelha> lote;
    lote.reserve(static_cast<size_t>(linhas.size()));
    for (const LinhaMestre &l : linhas) {
        LinhaGrelha g;
        // Each row gets a cell for every column; those other than the number, code and designation
        // stay empty, as do these when their column is absent.
        g.celulas.resize(nColunas);
        if (cNum >= 0)
            g.celulas[cNum] = QString::number(l.numRegisto);
        if (cCodigo >= 0)
            g.celulas[cCodigo] = l.codigo;
        if (cDesignacao >= 0)
            g.celulas[cDesignacao] = l.designacao;
        lote.push_back(std::move(g));
    }
    m->acrescentaLinhas(std::move(lote));

    // The code column sorts until a header click chooses another, which reloads keep.
    int celula = m->celulaOrdem();
    Qt::SortOrder sentido = m->sentidoOrdem();
    ModoOrdem modo = m->modoOrdem();
    // A position of 0 counts as no choice, just like a negative one, and the code column is used.
    if (celula <= 0) {
        celula = cCodigo;
        sentido = Qt::AscendingOrder;
        modo = ModoOrdem::Texto;
    }
    m->ordena(celula, modo, sentido);

    if (m->linhas() == 0) {
        // With no record shown, Eliminar must find no number to act on.
        m_numRegisto = 0;
        return;
    }
    // Grid rows are counted from 1 and model rows from 0. With five rows, a code found at model
    // row 2 gives 3; a code not found, or none asked for, leaves 5, the last row. The search comes
    // after the sort because sorting changes the positions.
    int alvo = m->linhas();
    if (!codigo.isEmpty() && cCodigo >= 0) {
        for (int r = 0; r < m->linhas(); ++r) {
            if (m->celula(r, cCodigo) == codigo) {
                alvo = r + 1;
                break;
            }
        }
    }
    m_grelha->seleccionaLinha(alvo);
    QCoreApplication::processEvents();
    // Called directly, because the row-change handler is silenced while m_aCarregar is raised.
    Mostra();
    m_grelha->mostraLinha(alvo);
}

// The record number and version are not touched here; Adicionar, which leaves the shown record for
// a new one, resets both itself.
void frmTabMestre::LimpaCampos()
{
    m_codigo->clear();
    if (m_designacao)
        m_designacao->clear();
    for (qsizetype i = 0; i < m_d.campos.size(); ++i)
        limpaCampo(m_d.campos.at(i), m_campos.at(i));
    if (m_observacoes)
        m_observacoes->clear();
    aoLimpar();
}

// The casts rely on constroiCampo making one fixed class per field type; a new type needs a case
// there, here, in mostraCampos and in valoresDosCampos.
void frmTabMestre::limpaCampo(const CampoMestre &c, QWidget *w)
{
    switch (c.tipo) {
    case TipoCampo::Texto: static_cast<QLineEdit *>(w)->clear(); break;
    case TipoCampo::Marca: static_cast<QCheckBox *>(w)->setChecked(c.marcadaAoLimpar); break;
    case TipoCampo::Inteiro: static_cast<Inteiro *>(w)->setValor(0); break;
    case TipoCampo::Valor: static_cast<Valor *>(w)->setValor(Moeda()); break;
    case TipoCampo::Data: static_cast<Edatas *>(w)->setConteudoAMD(QString()); break;
    case TipoCampo::Lista: static_cast<QComboBox *>(w)->setEditText(QString()); break;
    case TipoCampo::Rotulo: break;
    }
}

// Shows the record of the grid's current row, read afresh from the database, since the grid holds
// only a few of its columns.
void frmTabMestre::Mostra()
{
    const int linha = m_grelha->linhaActual();
    if (m_grelha->linhas() == 0 || linha <= 0)
        return;
    // Clearing comes first because mostraCampos skips Null columns, which would otherwise keep the
    // previous record's values.
    LimpaCampos();
    const int cNum = colunaDe(QStringLiteral("NumRegisto"));
    // The current row is counted from 1 and the model from 0, so row 3 is read at index 2.
    const qint64 n = m_grelha->modelo()->celula(linha - 1, cNum).toLongLong();
    const int cCodigo = colunaDe(m_d.colunaCodigo);
    const QString codigo = cCodigo >= 0 ? m_grelha->modelo()->celula(linha - 1, cCodigo) : QString();
    std::optional<QSqlRecord> r;
    try {
        r = m_dados.leRegisto(n, codigo);
    } catch (const RuntimeError &e) {
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, m_d.caption, QStringLiteral("Mostra"));
        return;
    }
    if (!r)
        return;
    // Number and version are taken together, only once the record has been read, so the version
    // that Gravar sends belongs to the values on screen.
    m_numRegisto = n;
    m_versao = DadosMestre::versao(*r);
    m_codigo->setText(valorDe(*r, m_d.colunaCodigo).toString());
    // Choosing a row while adding therefore drops the new record and returns to changing a stored
    // one.
    setModoAdicao(false);
    if (m_designacao)
        m_designacao->setText(valorDe(*r, QStringLiteral("Designacao")).toString());
    mostraCampos(*r);
    if (m_observacoes)
        m_observacoes->setPlainText(valorDe(*r, QStringLiteral("Observacoes")).toString());
    // Comes last, so a derived screen can build on fields that are already filled.
    aoMostrar(*r);
}

void frmTabMestre::mostraCampos(const QSqlRecord &r)
{
    for (qsizetype i = 0; i < m_d.campos.size(); ++i) {
        const CampoMestre &c = m_d.campos.at(i);
        if (c.tipo == TipoCampo::Rotulo)
            continue;
        const QVariant v = valorDe(r, c.coluna);
        // A Null column leaves its field as clearing left it.
        if (!v.isValid())
            continue;
        QWidget *w = m_campos.at(i);
        switch (c.tipo) {
        case TipoCampo::Texto: static_cast<QLineEdit *>(w)->setText(v.toString()); break;
        // Only a stored 1 ticks the box; any other value, text included, leaves it unticked.
        case TipoCampo::Marca: static_cast<QCheckBox *>(w)->setChecked(v.toString().toInt() == 1); break;
        case TipoCampo::Inteiro: static_cast<Inteiro *>(w)->setValor(v.toString().toInt()); break;
        case TipoCampo::Valor:
            // Text that does not parse as an exact amount leaves the field at its cleared value.
            if (const auto m = Moeda::deTextoExacto(v.toString()))
                static_cast<Valor *>(w)->setValor(*m);
            break;
        case TipoCampo::Data: static_cast<Edatas *>(w)->setConteudoAMD(v.toString()); break;
        case TipoCampo::Lista: static_cast<QComboBox *>(w)->setEditText(v.toString()); break;
        case TipoCampo::Rotulo: break;
        }
    }
}

// Collects the columns to write: designation, described fields, the derived screen's extras, then
// notes. Null texts are turned into empty ones because Qt would bind a null QString as a database
// Null.
QList<ValorCampo> frmTabMestre::valoresDosCampos() const
{
    // Texts as typed: an empty box stores an empty text, never Null.
    auto texto = [](const QString &t) { return QVariant(t.isNull() ? QStringLiteral("") : t); };
    QList<ValorCampo> r;
    if (m_designacao)
        r << ValorCampo{QStringLiteral("Designacao"), texto(m_designacao->text())};
    for (qsizetype i = 0; i < m_d.campos.size(); ++i) {
        const CampoMestre &c = m_d.campos.at(i);
        QWidget *w = m_campos.at(i);
        QVariant v;
        switch (c.tipo) {
        case TipoCampo::Texto: v = texto(static_cast<QLineEdit *>(w)->text()); break;
        case TipoCampo::Marca: v = static_cast<QCheckBox *>(w)->isChecked() ? 1 : 0; break;
        case TipoCampo::Inteiro: v = static_cast<Inteiro *>(w)->valor(); break;
        case TipoCampo::Valor: v = static_cast<Valor *>(w)->valor().textoPonto(); break;
        case TipoCampo::Data: v = texto(static_cast<Edatas *>(w)->ConteudoAMD()); break;
        case TipoCampo::Lista: v = texto(static_cast<QComboBox *>(w)->currentText()); break;
        // This continues the loop over the fields, not the switch, so a label adds no column.
        case TipoCampo::Rotulo: continue;
        }
        r << ValorCampo{c.coluna, v};
    }
    r += valoresExtra();
    if (m_observacoes)
        r << ValorCampo{QStringLiteral("Observacoes"), texto(m_observacoes->toPlainText())};
    return r;
}

// Prepares an empty record without writing anything; the row comes into being only when Gravar
// succeeds.
void frmTabMestre::Adicionar()
{
    setModoAdicao(true);
    QCoreApplication::processEvents();
    LimpaCampos();
    // Number 0 and an empty version say that no stored record is behind the fields.
    m_numRegisto = 0;
    m_versao.clear();
    preencheListas();
    aoAdicionar();
    if (m_proximo)
        ProximoCodigo();
    QCoreApplication::processEvents();
    // ProximoCodigo leaves the focus on the code box. Moving it on to the designation counts as
    // leaving that box, so in an active window the proposed code goes through ValidaCodigo as a
    // typed one would.
    if (m_designacao)
        m_designacao->setFocus();
    else
        m_codigo->setFocus();
}

void frmTabMestre::ProximoCodigo()
{
    try {
        m_codigo->setText(m_dados.proximoCodigo());
    } catch (const RuntimeError &e) {
        // No proposal rather than one that may already be taken.
        m_codigo->clear();
        Prompter::actual().alertError(m_d.caption, QStringLiteral("botProximoCodigo"), 0, e.number(),
                                      e.info().description);
    }
    QCoreApplication::processEvents();
    m_codigo->setFocus();
}

QString frmTabMestre::codigoNormalizado() const { return m_d.normalizaCodigo(m_codigo->text()); }

// Brings the typed code to its stored form and refuses one already in use. With the zero-padded
// form, "7" becomes "00007" before the lookup.
void frmTabMestre::ValidaCodigo()
{
    // A disabled box holds the code of a stored record, which would of course be found as
    // existing. The other two flags keep the check from running inside itself, as when its message
    // moves the focus, and while the window closes.
    if (m_aValidar || m_aFechar || !m_codigo->isEnabled())
        return;
    const QScopedValueRollback<bool> guarda(m_aValidar, true);
    const QString codigo = codigoNormalizado();
    if (codigo != m_codigo->text())
        m_codigo->setText(codigo);
    if (Codigo_JaExiste(m_d.tabela, codigo)) {
        m_codigo->clear();
        m_codigo->setFocus();
    }
}

void frmTabMestre::codigoEmFalta()
{
    Prompter::actual().alertInfo(QString(), QStringLiteral("Não definiu o Código!"), 0);
    if (m_codigo->isEnabled())
        m_codigo->setFocus();
}

// Code 00007 with designation Centro gives "00007/Centro"; a screen without a designation box ends
// the text at the slash.
QString frmTabMestre::descricaoLog() const
{
    return codigoNormalizado() + u'/' + (m_designacao ? m_designacao->text() : QString());
}

void frmTabMestre::Gravar()
{
    // Tested on the text as typed, before normalizing can pad it with zeros.
    if (m_codigo->text().trimmed().isEmpty()) {
        codigoEmFalta();
        return;
    }
    if (m_designacao && m_designacao->text().trimmed().isEmpty()) {
        Prompter::actual().alertInfo(QString(), QStringLiteral("Não definiu a designação!"), 0);
        if (m_designacao->isEnabled())
            m_designacao->setFocus();
        return;
    }
    if (!validaGravar())
        return;
    // One normalized code serves the save, the hook after it and the search for the row to select.
    const QString codigo = codigoNormalizado();
    DadosMestre::Gravacao r;
    try {
        const EsperaVisivel espera;
        // When adding there is no earlier version to compare, so an empty one is sent; when
        // changing, it is the one Mostra kept. The derived screen's columns come in through
        // valoresDosCampos and its additional step through passoGravar.
        r = m_dados.grava(modoAdicao(), codigo, valoresDosCampos(), descricaoLog(), passoGravar(), nullptr,
                          modoAdicao() ? QString() : m_versao);
    } catch (const RegistoAlterado &e) {
        // Nothing written: what the user typed gives way to the record as now stored.
        e.avisa();
        CarregaGrelha(QString(), codigo);
        QCoreApplication::processEvents();
        m_grelha->setFocus();
        return;
    } catch (const EsperaExcedida &e) {
        // Returns with the fields and the mode untouched, so the user can press Gravar again
        // without retyping.
        e.avisa();
        return;
    } catch (const RuntimeError &e) {
        PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, m_d.caption, QStringLiteral("Gravar"));
        return;
    }
    // A code taken in the meantime comes back as a result, not as an exception. Only the code is
    // cleared; the other fields and the add mode stay for another try.
    if (r == DadosMestre::Gravacao::Duplicado) {
        Prompter::actual().alertInfo(VerificacoesRegisto::tituloDuplicado(m_d.tabela), QString(), 0);
        m_codigo->clear();
        m_codigo->setFocus();
        return;
    }
    // Left before the reload, which processes events: a code check still waiting in the queue then
    // finds the box disabled instead of reporting the code just saved as taken.
    setModoAdicao(false);
    depoisDeGravar(codigo);
    // Reloads without a search text, so the saved row is in the grid even if it would not match
    // the last search.
    CarregaGrelha(QString(), codigo);
    QCoreApplication::processEvents();
    m_grelha->setFocus();
}

void frmTabMestre::Eliminar()
{
    if (modoAdicao()) {
        Prompter::actual().alertInfo(QString(), QStringLiteral("Está em modo de Adição!\r\nNão pode Eliminar"), 0);
        m_codigo->setFocus();
        return;
    }
    // Copied once, so the history check, the question and the delete all refer to the same record
    // even if the shown one changes meanwhile.
    const qint64 n = m_numRegisto;
    if (n <= 0)
        return;
    // Any outcome but Livre ends the delete; the hook is called only when the record is really in
    // use.
    if (const auto uso = Registo_ComHistorico(m_d.tabela, n, m_d.caption); uso != VerificacoesRegisto::Uso::Livre) {
        if (uso == VerificacoesRegisto::Uso::EmUso)
            eliminacaoRecusada(n);
        return;
    }
    // Esc answers "&Não": a delete is never confirmed by a key that means "leave".
    const int resposta = Prompter::actual().alertYesNo(
        QStringLiteral("Eliminação de Registos"), QString(),
        QStringLiteral("Confirma a Eliminação do Registo Seleccionado?"), 1, QStringLiteral("&Sim"),
        QStringLiteral("&Não"), 1, 2);
    if (resposta == 1) {
        try {
            const EsperaVisivel espera;
            m_dados.elimina(n, codigoNormalizado(), descricaoLog(), passoEliminar());
        } catch (const EsperaExcedida &e) {
            e.avisa();
            return;
        } catch (const RuntimeError &e) {
            PesquisaTabelas::partilhado().Erros(e.number(), e.info().description, m_d.caption,
                                                QStringLiteral("Eliminar"));
            return;
        }
        // The code is read back from its box, so this must come before LimpaCampos empties it.
        depoisDeEliminar(codigoNormalizado());
        LimpaCampos();
        CarregaGrelha(QString(), QString());
    }
    QCoreApplication::processEvents();
    m_grelha->setFocus();
}

void frmTabMestre::Pesquisar()
{
    const QString t = m_pesquisa->text();
    // A search of blanks alone lists the whole table; any other text is passed on as typed, with
    // its outer blanks. No code is asked for, so the last row found is the one shown.
    CarregaGrelha(t.trimmed().isEmpty() ? QString() : t, QString());
    QCoreApplication::processEvents();
    m_grelha->setFocus();
}

// The header click counts columns from 0 and OrdenaLista from 1: a click on column 0 passes 1.
void frmTabMestre::OrdenaColuna(int coluna) { MervoListas::partilhado().OrdenaLista(m_grelha, coluna + 1); }

bool frmTabMestre::eventFilter(QObject *obj, QEvent *event)
{
    // The check is queued, not run here, so the focus change finishes first. By then the box may
    // have been disabled or the window may be closing, and ValidaCodigo tests for both.
    if (event->type() == QEvent::FocusOut && obj == m_codigo) {
        const auto razao = static_cast<QFocusEvent *>(event)->reason();
        // A message's own window takes the focus while it checks: that is no leaving.
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason)
            QTimer::singleShot(0, this, &frmTabMestre::ValidaCodigo);
    } else if (event->type() == QEvent::FocusIn) {
        if (auto *e = qobject_cast<QLineEdit *>(obj))
            EDiv::SelAoEntrar(e);
    }
    return QWidget::eventFilter(obj, event);
}

void frmTabMestre::closeEvent(QCloseEvent *event)
{
    // Raised before the base class handles the event, so the focus lost in closing does not start
    // a code check and its message.
    m_aFechar = true;
    QWidget::closeEvent(event);
}
