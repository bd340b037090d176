/*
 * Edits a trip's costs, advance and advance mode, and gives them back through the caller's grid
 * and string. `Abrir` has `prepara` fill the fields, waits in `mostra`, and writes back only after
 * a confirmed exit. When an editable amount loses focus, `CalculaTotais` gathers the fields
 * through `custos`, refreshes total and balance, and notes in `m_estouro` whether the sums fitted.
 * `cmdGravar_Click` relies on that flag. Amounts are addressed by their grid row, 1 to 10, while
 * `m_campos` stores them from 0.
 */
#include "movements/frm_mov_viagens_despesas.h"

#include "controls/valor.h"
#include "lists/grid_view.h"
#include "movements/frm_mov_viagens_despesas_dados.h"
#include "services/leitura_limitada.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "util/prompter.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>

namespace {

// `nome` becomes the widget's object name and is plain Latin-1; `rotulo` is shown to the user and
// holds accents, so it is converted from UTF-8.
struct Campo {
    const char *nome;
    const char *rotulo;
};

// In the order of the cost grid's rows.
constexpr std::array<Campo, 10> Campos{{
    {"evalCusto_Aviao", "Custo com Avião"},
    {"evalCusto_Hotel", "Custos c/ Alojamento"},
    {"evalCusto_Viatura", "Custo com Viaturas"},
    {"evalCusto_Alimentacao", "Custos c/ Alimentação"},
    {"evalCusto_Transportes", "Custo com Transportes"},
    {"evalCusto_Seguros", "Custo com Seguros"},
    {"evalCusto_Outros", "Outros Custos"},
    {"evalCusto_Total", "Total de Custos"},
    {"evalAdiantamento", "Adiantamento"},
    {"evalSaldo", "SALDO"},
}};

// Row numbers, not array indexes: row 8 is `Campos[7]`. They must stay in step with `Campos`, with
// the literal rows in `custos` and with the order `emLinhas` delivers.
constexpr int Total = 8;
constexpr int Adiantamento = 9;
constexpr int Saldo = 10;

} // namespace

frmMovViagens_Despesas::frmMovViagens_Despesas(QWidget *parent)
    : frmMovViagensDialogo(parent, QStringLiteral("frmMovViagens_Despesas"),
                           QStringLiteral("Aplicação de Custos na Viagem"), 7950, 4455)
{
    QFont negrito = font();
    negrito.setBold(true);

    // Creates the label and amount field of row `n` and returns the label for styling. `campo(n)`
    // can be used only after this has run for that row.
    auto novoCampo = [&](int n, int xRotulo, int y) {
        QLabel *l = rotulo(QString::fromUtf8(Campos[n - 1].rotulo), xRotulo, y + 30, 2130, 255);
        auto *v = new Valor(this);
        v->setObjectName(QString::fromLatin1(Campos[n - 1].nome));
        v->setGeometry(px(xRotulo + 2160), px(y), px(1500), px(315));
        m_campos[n - 1] = v;
        return l;
    };
    // Costs in the first column, a line above their total.
    for (int n = 1; n <= 7; ++n)
        novoCampo(n, 120, 120 + (n - 1) * 360);
    linha(2280, 2670, 1500);
    QLabel *lblTotal = novoCampo(Total, 120, 2760);
    lblTotal->setFont(negrito);
    lblTotal->setToolTip(QStringLiteral("Total Custos"));

    // The advance, its mode, a line and the balance in the second column.
    QLabel *lblAdiantamento = novoCampo(Adiantamento, 4080, 120);
    QLabel *lblModo = rotulo(QStringLiteral("Modo de adiantamento"), 4080, 510, 2130, 255);
    for (QLabel *l : {lblAdiantamento, lblModo}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        l->setPalette(p);
    }
    m_cmbAdiantamentoModo = new QComboBox(this);
    m_cmbAdiantamentoModo->setObjectName(QStringLiteral("cmbAdiantamentoModo"));
    m_cmbAdiantamentoModo->setEditable(true);
    // The user may type a mode that is not listed; it is accepted as text without being added to
    // the list.
    m_cmbAdiantamentoModo->setInsertPolicy(QComboBox::NoInsert);
    // The trip keeps no more than 20 characters of it.
    m_cmbAdiantamentoModo->lineEdit()->setMaxLength(20);
    m_cmbAdiantamentoModo->setToolTip(QStringLiteral("(Máximo de 20 Caracteres)"));
    m_cmbAdiantamentoModo->setGeometry(px(6240), px(480), px(1500), px(315));
    linha(4080, 930, 3660);
    QLabel *lblSaldo = novoCampo(Saldo, 4080, 1020);
    lblSaldo->setFont(negrito);
    lblSaldo->setToolTip(QStringLiteral("Saldo = Adiantamento - (Custo Alimentação + Custo Transportes)"));

    m_lblCalcSeguro = rotulo(QStringLiteral("-> Valor estimado:"), 3870, 1950, 3870, 255);
    m_lblCalcSeguro->setObjectName(QStringLiteral("lblCalcSeguro"));
    // Keep the tab order of the layout: costs, advance, mode, balance.
    setTabOrder(campo(7), campo(Adiantamento));
    setTabOrder(campo(Adiantamento), m_cmbAdiantamentoModo);

    m_cmdGravar = botao(QStringLiteral("cmdGravar"), QStringLiteral("&Gravar"), 4740, 3300, 1455, 600, true);
    m_cmdFechar = botao(QStringLiteral("cmdFechar"), QStringLiteral("&Fechar"), 6300, 3300, 1455, 600, true);

    for (int n : {Total, Saldo}) {
        Valor *v = campo(n);
        v->setLocked(true);
        v->setFonte(negrito);
        v->setBackCor(palette().color(QPalette::Button));
        // Computed only: Enter and Tab pass them by.
        v->Hwnd()->setFocusPolicy(Qt::NoFocus);
    }
    // Total and balance are results of `CalculaTotais`, so they do not trigger it. The others
    // recalculate when left, not at each keystroke.
    for (int n = 1; n <= 10; ++n) {
        if (n == Total || n == Saldo)
            continue;
        campo(n)->setTag(QStringLiteral("1"));
        connect(campo(n), &Valor::evalLostFocus, this, &frmMovViagens_Despesas::CalculaTotais);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{m_cmbAdiantamentoModo, m_cmdGravar, m_cmdFechar})
        w->setProperty("Tag", QStringLiteral("1"));

    connect(m_cmdGravar, &QPushButton::clicked, this, &frmMovViagens_Despesas::cmdGravar_Click);
    connect(m_cmdFechar, &QPushButton::clicked, this, &frmMovViagens_Despesas::cmdFechar_Click);

    carrega();
    for (Valor *v : m_campos) {
        v->setDecimais(DecimaisMoeda);
        v->setComprimento(18);
    }
}

// `strAdiantamentoModo_RET` works both ways: it supplies the mode first shown and is overwritten
// only after "&Gravar".
void frmMovViagens_Despesas::Abrir(GridView *lvwMyLista, int intDiasViagem, const QString &strSeguradora,
                                   QString &strAdiantamentoModo_RET)
{
    frmMovViagens_Despesas f(lvwMyLista ? lvwMyLista->window() : nullptr);
    if (!AberturaLimitada::executa(QStringLiteral("A janela «") + f.windowTitle() + QStringLiteral("» não abriu"),
                                   [&] { f.prepara(lvwMyLista, intDiasViagem, strSeguradora, strAdiantamentoModo_RET); }))
        return;
    if (!f.mostra())
        return;
    Viagens::CarregaCustos(lvwMyLista, f.custos());
    strAdiantamentoModo_RET = f.adiantamentoModo();
}

void frmMovViagens_Despesas::prepara(GridView *lvwMyLista, int intDiasViagem, const QString &strSeguradora,
                                     const QString &strAdiantamentoModo)
{
    // An empty grid (a trip without costs) leaves every amount at 0.
    try {
        if (lvwMyLista) {
            // The whole grid is read before any field is set, so a cell that raises an error
            // cannot leave the fields half filled.
            const std::array<Moeda, 10> montantes = Viagens::LeCustos(lvwMyLista).emLinhas();
            for (int n = 1; n <= 10; ++n)
                campo(n)->setValor(montantes[std::size_t(n - 1)]);
        }
    } catch (const RuntimeError &) {
    }
    // Total and balance are worked out again from the amounts just loaded, rather than trusted as
    // they stood in the grid.
    CalculaTotais();
    m_lblCalcSeguro->clear();
    // The insurance estimate is only a hint. With no days, no factors for the insurer or a
    // `RuntimeError` while reading them, its label stays blank and the dialog opens all the same.
    if (intDiasViagem > 0) {
        try {
            if (const auto f = LeFactoresSeguro(QSqlDatabase::database(LigacaoGeral, false), strSeguradora))
                m_lblCalcSeguro->setText(TextoEstimativaSeguro(intDiasViagem, f->Factor_Dias, f->Factor_Valor));
        } catch (const RuntimeError &) {
        }
    }
    Mervo::Carregar_CMB(m_cmbAdiantamentoModo, QStringLiteral("AdiantamentoModo"), QStringLiteral("MovViagens"),
                        Ligacao::geral());
    // Set after the list is filled, because adding items to an empty combo box can select one and
    // replace the edit text.
    m_cmbAdiantamentoModo->setEditText(strAdiantamentoModo);
}

Viagens::CustosViagem frmMovViagens_Despesas::custos() const
{
    // Total and Saldo are what `CalculaTotais` last wrote; when that method itself calls this one,
    // they are still the previous figures.
    Viagens::CustosViagem c;
    c.Aviao = campo(1)->valor();
    c.Hotel = campo(2)->valor();
    c.Viatura = campo(3)->valor();
    c.Alimentacao = campo(4)->valor();
    c.Transportes = campo(5)->valor();
    c.Seguros = campo(6)->valor();
    c.Outros = campo(7)->valor();
    c.Total = campo(Total)->valor();
    c.Adiantamento = campo(Adiantamento)->valor();
    c.Saldo = campo(Saldo)->valor();
    return c;
}

// For an editable combo box this is the text in the edit line, so a mode typed by hand is returned
// too.
QString frmMovViagens_Despesas::adiantamentoModo() const { return m_cmbAdiantamentoModo->currentText(); }

void frmMovViagens_Despesas::CalculaTotais()
{
    const std::optional<TotaisCustos> t = CalculaTotaisCustos(custos());
    // The flag is set anew on each run, so correcting the amount that overflowed lifts the refusal
    // in `cmdGravar_Click`.
    m_estouro = !t;
    if (!t) {
        // Total and balance keep what they showed; "&Gravar" refuses until a sum fits again.
        Prompter::actual().alertError(windowTitle(), QStringLiteral("CalculaTotais"), 0, ErroNumero::Overflow,
                                      QStringLiteral("Overflow"));
        return;
    }
    campo(Total)->setValor(t->Total);
    campo(Saldo)->setValor(t->Saldo);
}

void frmMovViagens_Despesas::cmdGravar_Click()
{
    // Stops at the first negative amount and moves the focus there. The balance is not checked, as
    // it may well be below 0: by its tooltip's formula, an advance of 100 against 80 for meals and
    // 50 for transport leaves -30.
    for (int n : {1, 2, 3, 4, 5, 6, 7, Adiantamento}) {
        if (campo(n)->valor() < Moeda()) {
            Prompter::actual().alertInfo(QString(), QStringLiteral("O valor não pode ser negativo!"), 0,
                                         QStringLiteral("&Ok"));
            focaSePossivel(campo(n));
            return;
        }
    }
    // After an overflow, Total and Saldo still belong to earlier amounts, and `custos` would hand
    // them to the trip beside the new ones.
    if (m_estouro) {
        Prompter::actual().alertError(windowTitle(), QStringLiteral("CalculaTotais"), 0, ErroNumero::Overflow,
                                      QStringLiteral("Overflow"));
        return;
    }
    confirma();
}
