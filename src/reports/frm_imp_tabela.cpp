/*
 * Builds a small print screen from one listing description and starts the print run it describes.
 * The constructor places the widgets, Carrega then fills the order list and any region combo, and
 * the print slot passes the current choices to a new ListagemTabela, which correListagemTabela
 * runs with the stored output. Carrega has to come before printing, since until then no order has
 * been set. The description is kept by reference, so it must outlive the screen.
 */
#include "reports/frm_imp_tabela.h"

#include "app/decora_form.h"
#include "app/frm_icons.h"
#include "app/registo_ecras.h"
#include "controls/controlo_base.h"
#include "controls/encolhe_legenda.h"
#include "controls/selopta.h"
#include "reports/listagem_tabela.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "util/registo_forms.h"
#include "util/sessao.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

frmImpTabela::frmImpTabela(const ListagemTabelaDescricao &descricao, QWidget *parent) : QWidget(parent), m_d(descricao)
{
    setObjectName(m_d.form);
    setWindowTitle(m_d.caption);
    // Layout figures are in twips and are converted separately for each axis, so an x or a width
    // must be passed with Qt::Horizontal.
    auto px = [this](int t, Qt::Orientation o = Qt::Vertical) { return ControloBase::twipsParaPixels(this, t, o); };
    auto lugar = [&](QWidget *w, int x, int y, int largura, int altura) {
        w->setGeometry(px(x, Qt::Horizontal), px(y), px(largura, Qt::Horizontal), px(altura));
    };
    setFixedSize(px(8925, Qt::Horizontal), px(m_d.alturaTwips));
    auto rotulo = [&](const QString &texto, int y) {
        auto *l = new QLabel(texto, this);
        l->setObjectName(QStringLiteral("Label1"));
        lugar(l, 120, y, 1935, 255);
        // Its end would otherwise lie under the list beside it.
        encolheLegenda(l, [l, texto] { return l->fontMetrics().horizontalAdvance(texto); });
    };
    rotulo(QStringLiteral("Ordenação dos registos"), 240);
    m_ordem = new SelOpta(this);
    m_ordem->setObjectName(QStringLiteral("eselOrder"));
    lugar(m_ordem, 2040, 240, 6735, 315);
    m_ordem->setProperty("Tag", QStringLiteral("1"));
    // Without the region row everything below moves up by 480 twips.
    int desvio = -480;
    // m_regiao stays null when the description has no region row; Carrega and cmdImprimir_Click
    // both test for that.
    if (m_d.comRegiao) {
        desvio = 0;
        rotulo(QStringLiteral("Região"), 720);
        m_regiao = new QComboBox(this);
        m_regiao->setObjectName(QStringLiteral("cmbRegiao"));
        m_regiao->setEditable(false);
        lugar(m_regiao, 2040, 720, 6735, 315);
        m_regiao->setProperty("Tag", QStringLiteral("1"));
    }
    auto *linha = new QFrame(this);
    linha->setObjectName(QStringLiteral("Line1"));
    linha->setFrameShape(QFrame::HLine);
    linha->setFrameShadow(QFrame::Sunken);
    // The frame is 30 twips high, so taking 15 off centres the rule on 1800, or on 1320 without
    // the region row.
    lugar(linha, 120, 1800 + desvio - 15, 8640, 30);
    auto botao = [&](const QString &texto, const QString &nome, int x) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nome);
        b->setAutoDefault(false);
        b->setProperty("Tag", QStringLiteral("1"));
        lugar(b, x, 1920 + desvio, 1815, 615);
        return b;
    };
    m_imprimir = botao(QStringLiteral("&Imprimir"), QStringLiteral("cmdImprimir"), 120);
    m_fechar = botao(QStringLiteral("&Fechar"), QStringLiteral("cmdFechar"), 2040);
    connect(m_imprimir, &QPushButton::clicked, this, &frmImpTabela::cmdImprimir_Click);
    connect(m_fechar, &QPushButton::clicked, this, &frmImpTabela::cmdFechar_Click);
}

frmImpTabela::~frmImpTabela() = default;

void frmImpTabela::Carrega()
{
    // While CriandoAcessos is set the screen keeps its bare widgets: no lists are filled and
    // nothing is read from the database.
    if (CriandoAcessos)
        return;
    setWindowIcon(IconeAplicacao());
    move(0, 0);
    Prepara_Form(this);
    m_ordem->setLista(m_d.ordens);
    // The first key in the description becomes the starting order; value(0) gives an empty string
    // if there are no orders.
    m_ordem->setChave(m_d.chavesOrdem().value(0));
    if (m_regiao) {
        Mervo::Carregar_CMB(m_regiao, QStringLiteral("Regiao"), m_d.tabela, Ligacao::geral());
        m_regiao->addItem(ListagensTabelas::Todas);
        // Todas is added after the regions read from the table, so the last index selects it.
        m_regiao->setCurrentIndex(m_regiao->count() - 1);
    }
}

void frmImpTabela::cmdImprimir_Click()
{
    // The false argument fetches the connection without trying to open it here. A screen with no
    // region combo passes Todas, the same value the combo starts on.
    ListagemTabela listagem(QSqlDatabase::database(LigacaoGeral, false), m_d, m_ordem->chave(),
                            m_regiao ? m_regiao->currentText() : ListagensTabelas::Todas);
    correListagemTabela(listagem, m_saida);
}

// Its whole window goes, as a report's does: closing the form alone left an empty sub-window.
void frmImpTabela::cmdFechar_Click() { RegistoForms::descarregar(this); }
