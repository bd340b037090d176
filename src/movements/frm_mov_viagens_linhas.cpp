/*
 * Lets the user add or change one itinerary leg in a small dialog and copies the result into the
 * caller's grid. Abrir drives everything: prepara fills the controls, the dialog is shown,
 * cmdGravar_Click checks the input, and escreveLinha writes the grid row only after the dialog has
 * been confirmed. When the grid then holds a single leg, preparaRegresso turns the same instance
 * into the return leg and the loop runs again. Codes and their names travel together: the lookups
 * fill the labels beside the code boxes, and the label texts are written to the grid as well.
 */
#include "movements/frm_mov_viagens_linhas.h"

#include "controls/edatas.h"
#include "controls/ehoras.h"
#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "lists/par_codigo.h"
#include "lists/pesquisa_codigos.h"
#include "services/mervo.h"
#include "util/ediv.h"
#include "util/prompter.h"
#include "util/relogio.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString Caption = QStringLiteral("Manutenção da Viagem");

QString celula(GridView *g, qint32 linha, const char *campo)
{
    return MervoListas::lvw_GetValue(g, linha, QString::fromLatin1(campo));
}

void escreve(GridView *g, qint32 linha, const char *campo, const QString &valor)
{
    MervoListas::lvw_PutValue(g, linha, QString::fromLatin1(campo), valor);
}

} // namespace

// Builds the controls at fixed positions, passing the coordinates through px, and wires their
// signals. It fills in no leg data; that is left to prepara, which also decides between adding and
// changing.
frmMovViagens_Linhas::frmMovViagens_Linhas(QWidget *parent)
    : frmMovViagensDialogo(parent, QStringLiteral("frmMovViagens_Linhas"), Caption, 8220, 5175)
{
    QFont negrito = font();
    negrito.setBold(true);

    rotulo(QStringLiteral("Dados para a Viagem"), 120, 120, 3000, 255)->setFont(negrito);
    linha(120, 390, 7890);

    rotulo(QStringLiteral("Data"), 120, 540, 1700, 255);
    m_edatData = new Edatas(this);
    m_edatData->setObjectName(QStringLiteral("edatData"));
    m_edatData->setGeometry(px(1860), px(510), px(1695), px(315));
    rotulo(QStringLiteral("Hora"), 3780, 540, 600, 255);
    m_ehorHora = new EHoras(this);
    m_ehorHora->setObjectName(QStringLiteral("ehorHora"));
    // The hour is entered without seconds, in line with the "00:00" that saiHora puts in.
    m_ehorHora->setSegundos(false);
    m_ehorHora->setGeometry(px(4380), px(510), px(900), px(315));

    rotulo(QStringLiteral("Itinerário Origem"), 120, 930, 1700, 255);
    m_txtOrigem = caixaCodigo(QStringLiteral("txtOrigem"), 1860, 900);
    m_cmdOrigem = botao(QStringLiteral("cmdOrigem"), QStringLiteral("..."), 2790, 900, 330, 315, false);
    m_lblOrigem = rotuloCodigo(QStringLiteral("lblOrigem"), 3170, 900);

    rotulo(QStringLiteral("Itinerário Destino"), 120, 1320, 1700, 255);
    m_txtDestino = caixaCodigo(QStringLiteral("txtDestino"), 1860, 1290);
    m_cmdDestino = botao(QStringLiteral("cmdDestino"), QStringLiteral("..."), 2790, 1290, 330, 315, false);
    m_lblDestino = rotuloCodigo(QStringLiteral("lblDestino"), 3170, 1290);

    m_chkEspera = new QCheckBox(QStringLiteral("Em lista de espera"), this);
    m_chkEspera->setObjectName(QStringLiteral("chkEspera"));
    m_chkEspera->setGeometry(px(1860), px(1680), px(3000), px(285));

    rotulo(QStringLiteral("Dados para o Hotel"), 120, 2130, 3000, 255)->setFont(negrito);
    linha(120, 2400, 7890);

    rotulo(QStringLiteral("Hotel"), 120, 2550, 1700, 255);
    m_txtHotel = caixaCodigo(QStringLiteral("txtHotel"), 1860, 2520);
    m_cmdHotel = botao(QStringLiteral("cmdHotel"), QStringLiteral("..."), 2790, 2520, 330, 315, false);
    m_lblHotel = rotuloCodigo(QStringLiteral("lblHotel"), 3170, 2520);

    rotulo(QStringLiteral("Data de Entrada"), 120, 2940, 1700, 255);
    m_edatEntrada = new Edatas(this);
    m_edatEntrada->setObjectName(QStringLiteral("edatEntrada"));
    m_edatEntrada->setGeometry(px(1860), px(2910), px(1695), px(315));
    rotulo(QStringLiteral("Data de Saída"), 3780, 2940, 1300, 255);
    m_edatSaida = new Edatas(this);
    m_edatSaida->setObjectName(QStringLiteral("edatSaida"));
    m_edatSaida->setGeometry(px(5100), px(2910), px(1695), px(315));

    m_cmdGravar = botao(QStringLiteral("cmdGravar"), QStringLiteral("&Gravar"), 4920, 3900, 1455, 600, true);
    m_cmdFechar = botao(QStringLiteral("cmdFechar"), QStringLiteral("&Fechar"), 6480, 3900, 1455, 600, true);

    for (QWidget *w : std::initializer_list<QWidget *>{m_edatData, m_ehorHora, m_txtOrigem, m_txtDestino, m_chkEspera,
                                                       m_txtHotel, m_edatEntrada, m_edatSaida, m_cmdGravar,
                                                       m_cmdFechar})
        w->setProperty("Tag", QStringLiteral("1"));
    // The search buttons stay out of the Enter and Tab order; a click still leaves the box first.
    for (QPushButton *b : {m_cmdOrigem, m_cmdDestino, m_cmdHotel})
        b->setFocusPolicy(Qt::ClickFocus);

    connect(m_cmdGravar, &QPushButton::clicked, this, &frmMovViagens_Linhas::cmdGravar_Click);
    connect(m_cmdFechar, &QPushButton::clicked, this, &frmMovViagens_Linhas::cmdFechar_Click);
    connect(m_cmdOrigem, &QPushButton::clicked, this, &frmMovViagens_Linhas::cmdOrigem_Click);
    connect(m_cmdDestino, &QPushButton::clicked, this, &frmMovViagens_Linhas::cmdDestino_Click);
    connect(m_cmdHotel, &QPushButton::clicked, this, &frmMovViagens_Linhas::cmdHotel_Click);
    // Leaving a code box looks its code up quietly (false), while the "..." button beside it asks
    // for the search window (true). Both routes end in the same procura method, so box and label
    // are filled the same way.
    aoSair(m_txtOrigem, [this] { procuraOrigem(false); });
    aoSair(m_txtDestino, [this] { procuraDestino(false); });
    aoSair(m_txtHotel, [this] { saiHotel(); });
    aoSair(m_ehorHora, [this] { saiHora(); });

    // Comes last because by now every control exists and has its object name and Tag.
    carrega();
}

QLineEdit *frmMovViagens_Linhas::caixaCodigo(const QString &nome, int x, int y)
{
    auto *c = new QLineEdit(this);
    c->setObjectName(nome);
    c->setAlignment(Qt::AlignHCenter);
    QFont f = c->font();
    f.setBold(true);
    c->setFont(f);
    c->setGeometry(px(x), px(y), px(900), px(315));
    // Needed for eventFilter below, which reacts when one of these boxes receives the focus.
    c->installEventFilter(this);
    return c;
}

// Creates the sunken box that shows the name for a code. It starts empty and is filled by the
// lookups; escreveLinha later copies its text into the grid.
QLabel *frmMovViagens_Linhas::rotuloCodigo(const QString &nome, int x, int y)
{
    QLabel *l = rotulo(QString(), x, y, 4830, 315);
    l->setObjectName(nome);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

// One instance serves both the first leg and the return, so preparaRegresso can build on the
// values still in the controls. Adding a leg to an empty grid leaves 1 row, so the return is
// offered; if it is accepted and saved there are 2 rows and the loop ends. Changing the only leg
// of a trip leads to the same offer, since just the row count is tested.
void frmMovViagens_Linhas::Abrir(const QString &strAccao_, GridView *lvwMyLista)
{
    frmMovViagens_Linhas f(lvwMyLista ? lvwMyLista->window() : nullptr);
    if (!f.prepara(strAccao_, lvwMyLista))
        return;
    while (f.mostra()) {
        f.escreveLinha();
        if (lvwMyLista->linhas() != 1)
            break;
        // Only answer 1, the first button, goes on to another pass; any other answer ends the loop
        // with the written leg kept.
        if (Prompter::actual().alertYesNo(QString(), QString(), QStringLiteral("Pretende efectuar o regresso?"), 1,
                                          QStringLiteral("&Sim"), QStringLiteral("&Não"), 1)
            != 1)
            break;
        f.preparaRegresso();
    }
}

// For "N" only the caption and today's date are set and the other controls keep their initial
// state. Any other action is treated as a change and needs a selected row, whose cells are copied
// into the controls.
bool frmMovViagens_Linhas::prepara(const QString &strAccao_, GridView *lvwMyLista)
{
    m_accao = strAccao_;
    m_lista = lvwMyLista;
    if (!m_lista)
        return false;
    if (m_accao == u"N") {
        setWindowTitle(Caption + QStringLiteral(" - Novo Registo"));
        m_edatData->setConteudoAMD(
            EDiv::partilhado().PData(Relogio::actual().hoje(), false, false));
        return true;
    }
    setWindowTitle(Caption + QStringLiteral(" - Alteração do Registo"));
    // Nothing to change without a selected row.
    const qint32 n = m_lista->linhaActual();
    if (n <= 0)
        return false;
    m_edatData->setConteudo(celula(m_lista, n, "Data"));
    m_ehorHora->setConteudo(celula(m_lista, n, "Hora"));
    m_txtOrigem->setText(celula(m_lista, n, "ItinerarioOrigem"));
    // The name is looked up again from the code rather than copied from the grid's "Origem" cell,
    // so the label that escreveLinha writes back comes from this lookup.
    procuraOrigem(false);
    m_txtDestino->setText(celula(m_lista, n, "ItinerarioDestino"));
    procuraDestino(false);
    m_chkEspera->setChecked(Mervo::SimNao_Ret_int(celula(m_lista, n, "ListaEspera")) == 1);
    m_txtHotel->setText(celula(m_lista, n, "Hotel"));
    // Must follow the filling of the destination box, because procuraHotel passes that box's text
    // as the filter for the hotels.
    procuraHotel(false);
    m_edatEntrada->setConteudo(celula(m_lista, n, "HotelEntrada"));
    m_edatSaida->setConteudo(celula(m_lista, n, "HotelSaida"));
    return true;
}

// The action alone picks the target: "N" appends a row, anything else overwrites the row selected
// at this moment. With no usable row number nothing is written. Input is not checked here, so
// cmdGravar_Click has to have accepted it first.
void frmMovViagens_Linhas::escreveLinha()
{
    const qint32 n = m_accao == u"N" ? MervoListas::lvw_AddLinha(m_lista) : m_lista->linhaActual();
    if (n <= 0)
        return;
    escreve(m_lista, n, "Data", m_edatData->Conteudo());
    escreve(m_lista, n, "Hora", m_ehorHora->Conteudo());
    escreve(m_lista, n, "ItinerarioOrigem", m_txtOrigem->text());
    escreve(m_lista, n, "ItinerarioDestino", m_txtDestino->text());
    escreve(m_lista, n, "Origem", m_lblOrigem->text());
    escreve(m_lista, n, "Destino", m_lblDestino->text());
    escreve(m_lista, n, "ListaEspera", Mervo::SimNao_Ret_str(m_chkEspera->isChecked() ? 1 : 0));
    escreve(m_lista, n, "Hotel", m_txtHotel->text());
    escreve(m_lista, n, "HotelDesignacao", m_lblHotel->text());
    escreve(m_lista, n, "HotelEntrada", m_edatEntrada->Conteudo());
    escreve(m_lista, n, "HotelSaida", m_edatSaida->Conteudo());
}

// Reuses the values of the leg just written: places swapped, everything about hour, waiting list
// and hotel emptied. With a leg from A to B on 10 May and a hotel check-out on 14 May, the return
// starts as B to A on 14 May; without a check-out date it keeps 10 May.
void frmMovViagens_Linhas::preparaRegresso()
{
    // Also needed when the first leg was a change: otherwise escreveLinha would overwrite that leg
    // with its own return.
    m_accao = QStringLiteral("N");
    // Has to run before the hotel dates are cleared further down, since the check-out date becomes
    // the date of the return.
    if (!EDiv::TrimBrancos(m_edatSaida->ConteudoAMD()).isEmpty())
        m_edatData->setConteudoAMD(m_edatSaida->ConteudoAMD());
    m_ehorHora->setConteudo(QString());
    // Both codes are saved before either box is overwritten; setting the boxes directly from each
    // other would leave the same place in both.
    const QString origem = m_txtOrigem->text();
    const QString destino = m_txtDestino->text();
    m_txtOrigem->setText(destino);
    procuraOrigem(false);
    m_txtDestino->setText(origem);
    procuraDestino(false);
    m_chkEspera->setChecked(false);
    m_txtHotel->clear();
    // The box is blank now, so this lookup serves to empty the old hotel's name from the label,
    // which would otherwise be written into the return row.
    procuraHotel(false);
    m_edatEntrada->setConteudo(QString());
    m_edatSaida->setConteudo(QString());
}

// Checks run in order and stop at the first failure, so the user gets one message at a time and
// lands on the control concerned. Hotel, hour and waiting list are optional. Nothing is written to
// the grid here: confirming lets Abrir continue with escreveLinha.
void frmMovViagens_Linhas::cmdGravar_Click()
{
    const auto recusa = [](const QString &mensagem, QWidget *foco) {
        Prompter::actual().alertInfo(QString(), mensagem, 0, QStringLiteral("&Ok"));
        focaSePossivel(foco);
    };
    // Blanks are trimmed for the checks only: a box holding just spaces counts as empty, and two
    // codes that differ only in surrounding blanks count as the same place. The boxes keep their
    // text.
    const QString origem = EDiv::TrimBrancos(m_txtOrigem->text());
    const QString destino = EDiv::TrimBrancos(m_txtDestino->text());
    if (m_edatData->Conteudo().isEmpty())
        recusa(QStringLiteral("Não definiu a Data!"), m_edatData);
    else if (origem.isEmpty())
        recusa(QStringLiteral("Não definiu a Origem!"), m_txtOrigem);
    else if (destino.isEmpty())
        recusa(QStringLiteral("Não definiu o Destino!"), m_txtDestino);
    else if (origem == destino)
        recusa(QStringLiteral("A origem e destino não pode ser o mesmo!"), m_txtOrigem);
    else
        confirma();
}

void frmMovViagens_Linhas::cmdOrigem_Click() { procuraOrigem(true); }

void frmMovViagens_Linhas::cmdDestino_Click() { procuraDestino(true); }

void frmMovViagens_Linhas::cmdHotel_Click() { procuraHotel(true); }

void frmMovViagens_Linhas::procuraOrigem(bool janela)
{
    ParCodigoWidgets par(m_txtOrigem, m_lblOrigem);
    PesquisaCodigos::partilhado().Itinerarios(par, janela);
}

void frmMovViagens_Linhas::procuraDestino(bool janela)
{
    ParCodigoWidgets par(m_txtDestino, m_lblDestino);
    PesquisaCodigos::partilhado().Itinerarios(par, janela);
}

void frmMovViagens_Linhas::procuraHotel(bool janela)
{
    // Only hotels of the destination's zone.
    ParCodigoWidgets par(m_txtHotel, m_lblHotel);
    PesquisaCodigos::partilhado().Hoteis(par, janela, m_txtDestino->text());
}

void frmMovViagens_Linhas::saiHora()
{
    // A time field left blank means midnight; one never entered stays empty.
    if (EDiv::TrimBrancos(m_ehorHora->Conteudo()).isEmpty())
        m_ehorHora->setConteudoHMS(QStringLiteral("00:00"));
}

// Proposes the leg's date as the check-in date, but only when a hotel code is present, the leg has
// a date and no check-in date is set. With a leg on 10 May the check-in becomes 10 May; a date
// entered earlier is left alone. The lookup runs in either case, so a cleared code also refreshes
// the label.
void frmMovViagens_Linhas::saiHotel()
{
    if (!EDiv::TrimBrancos(m_txtHotel->text()).isEmpty() && !m_edatData->ConteudoAMD().isEmpty()
        && m_edatEntrada->ConteudoAMD().isEmpty())
        m_edatEntrada->setConteudoAMD(m_edatData->ConteudoAMD());
    procuraHotel(false);
}

// The focus is set once the base class has handled the showing, so entry starts at the date each
// time the dialog appears.
void frmMovViagens_Linhas::showEvent(QShowEvent *e)
{
    frmMovViagensDialogo::showEvent(e);
    focaSePossivel(m_edatData);
}

// Hands the box to SelAoEntrar as it gains the focus and still passes the event on to the base
// class, so nothing is swallowed here. The cast holds because the pointer has just been matched
// against the three line edits.
bool frmMovViagens_Linhas::eventFilter(QObject *obj, QEvent *e)
{
    if (e->type() == QEvent::FocusIn
        && (obj == m_txtOrigem || obj == m_txtDestino || obj == m_txtHotel))
        EDiv::SelAoEntrar(static_cast<QLineEdit *>(obj));
    return frmMovViagensDialogo::eventFilter(obj, e);
}
