/*
 * Builds a report's filter screen from positions in twips, then runs the report. Each builder
 * method creates its controls and records them in shared lists; fechaDisposicao comes last, since
 * it chains the tab order from what was recorded. Carrega then fills the option lists and cost
 * centres. Code lookups all pass through procura, whether from the "..." button, from leaving the
 * box or just before printing. Printing asks listagem() for the report and hands it to
 * correListagem.
 */
#include "reports/ecra_listagem.h"

#include "app/decora_form.h"
#include "app/frm_icons.h"
#include "app/registo_ecras.h"
#include "controls/controlo_base.h"
#include "controls/edatas.h"
#include "controls/encolhe_legenda.h"
#include "controls/selopta.h"
#include "lists/par_codigo.h"
#include "lists/pesquisa_codigos.h"
#include "reports/lista_centros_custo.h"
#include "services/mervo.h"
#include "util/ediv.h"
#include "util/registo_forms.h"
#include "util/sessao.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>

namespace {

constexpr int XLegenda = 120;
constexpr int LarguraLegenda = 1935;
constexpr int XEntrada = 2040;

// A focus loss the user caused: a message box or a popup taking the keyboard is none.
bool perdaDeFoco(const QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    // The cast is valid only because the type was checked above. Without the two exclusions, a
    // message shown by a lookup could take the focus and start the same lookup again.
    const Qt::FocusReason r = static_cast<const QFocusEvent *>(event)->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

} // namespace

// Wraps a lookup method as a function that codigo can store. The member pointer is captured by
// value, so the result outlives this call, and the shared object is fetched at each lookup. The
// empty fragment adds no condition of its own.
EcraListagem::PesquisaCodigo EcraListagem::pesquisa(MembroPesquisa membro)
{
    return [membro](ParCodigo &par, bool browse, const QString &padrao) {
        (PesquisaCodigos::partilhado().*membro)(par, browse, FragmentoSql(), padrao);
    };
}

EcraListagem::EcraListagem(const QString &form, const QString &caption, QWidget *parent)
    : QWidget(parent), m_caption(caption)
{
    setObjectName(form);
    setWindowTitle(caption);
}

// Horizontal and vertical scales may differ, so x positions and widths must pass Qt::Horizontal; y
// positions and heights rely on the default.
int EcraListagem::px(int twips, Qt::Orientation o) const
{
    return ControloBase::twipsParaPixels(this, twips, o);
}

// The order of these calls becomes the tab order, so a control has to be tagged in the order the
// user should reach it.
void EcraListagem::etiqueta(QWidget *w)
{
    w->setProperty("Tag", QStringLiteral("1"));
    m_etiquetados.push_back(w);
}

QLabel *EcraListagem::rotulo(const QString &texto, int x, int y, int largura)
{
    auto *l = new QLabel(texto, this);
    l->setGeometry(px(x, Qt::Horizontal), px(y), px(largura, Qt::Horizontal), px(255));
    // The width is given as a function, measured with the label's font at the time of the call and
    // not fixed here.
    encolheLegenda(l, [l, texto] { return l->fontMetrics().horizontalAdvance(texto); });
    return l;
}

QLabel *EcraListagem::legendaLinha(const QString &texto, int y)
{
    // Level with the middle of a 285-twip box.
    return rotulo(texto, XLegenda, y + 30, LarguraLegenda);
}

// One row made of a box, a "..." button and a sunken label for the designation, named txt, cmd and
// lbl plus the field. The label starts with `padrao`, which is also handed to each lookup.
QLineEdit *EcraListagem::codigo(const QString &campo, const QString &legenda, int y, const QString &padrao,
                                PesquisaCodigo pesquisa)
{
    legendaLinha(legenda, y);
    auto *caixa = new QLineEdit(this);
    caixa->setObjectName(QStringLiteral("txt") + campo);
    caixa->setGeometry(px(XEntrada, Qt::Horizontal), px(y), px(1335, Qt::Horizontal), px(285));
    QFont negrito = caixa->font();
    negrito.setBold(true);
    caixa->setFont(negrito);
    caixa->setAlignment(Qt::AlignCenter);
    // Through this filter the screen sees the box gain and lose focus, which selects its text and
    // starts the lookup.
    caixa->installEventFilter(this);
    etiqueta(caixa);

    auto *botao = new QPushButton(QStringLiteral("..."), this);
    botao->setObjectName(QStringLiteral("cmd") + campo);
    botao->setGeometry(px(3360, Qt::Horizontal), px(y), px(255, Qt::Horizontal), px(285));
    botao->setAutoDefault(false);
    // Kept apart from the tagged controls so that fechaDisposicao can put these buttons at the end
    // of the tab order.
    m_reticencias.push_back(botao);

    auto *rotulo = new QLabel(padrao, this);
    rotulo->setObjectName(QStringLiteral("lbl") + campo);
    rotulo->setGeometry(px(3720, Qt::Horizontal), px(y), px(5055, Qt::Horizontal), px(285));
    rotulo->setFrameShape(QFrame::Panel);
    rotulo->setFrameShadow(QFrame::Sunken);

    m_codigos.push_back({campo, caixa, rotulo, padrao, std::move(pesquisa)});
    // The index is captured and not a reference to the entry, because adding later rows can move
    // the entries in memory. It stays right as long as rows are only appended.
    const size_t i = m_codigos.size() - 1;
    connect(botao, &QPushButton::clicked, this, [this, i] { procura(m_codigos[i], true); });
    return caixa;
}

std::pair<Edatas *, Edatas *> EcraListagem::datas(const QString &legenda, int y, const QString &sufixo,
                                                  const QString &dica)
{
    QLabel *l = legendaLinha(legenda, y);
    auto *inicial = new Edatas(this);
    inicial->setObjectName(QStringLiteral("edatDataInicial") + sufixo);
    inicial->setGeometry(px(XEntrada, Qt::Horizontal), px(y), px(1575, Qt::Horizontal), px(315));
    auto *final_ = new Edatas(this);
    final_->setObjectName(QStringLiteral("edatDataFinal") + sufixo);
    final_->setGeometry(px(3720, Qt::Horizontal), px(y), px(1575, Qt::Horizontal), px(315));
    if (!dica.isEmpty())
        l->setToolTip(dica);
    etiqueta(inicial);
    etiqueta(final_);
    // Only the first pair is remembered, and fraseDatas() without arguments speaks of that one. A
    // screen with a second pair tells them apart by `sufixo` and passes that pair to the other
    // overload.
    if (!m_dataInicial) {
        m_dataInicial = inicial;
        m_dataFinal = final_;
    }
    return {inicial, final_};
}

SelOpta *EcraListagem::opcoes(const QString &nome, const QString &legenda, int y, const QString &lista,
                              const QString &chave, int x, int largura)
{
    if (!legenda.isEmpty())
        legendaLinha(legenda, y);
    auto *s = new SelOpta(this);
    s->setObjectName(nome);
    s->setGeometry(px(x, Qt::Horizontal), px(y), px(largura, Qt::Horizontal), px(315));
    etiqueta(s);
    // The list and its initial key are only noted here; carregaCampos applies them when the screen
    // loads.
    m_opcoes.push_back({s, lista, chave});
    return s;
}

QLineEdit *EcraListagem::texto(const QString &nome, const QString &legenda, int y, int maximo)
{
    legendaLinha(legenda, y);
    auto *caixa = new QLineEdit(this);
    caixa->setObjectName(nome);
    caixa->setGeometry(px(XEntrada, Qt::Horizontal), px(y), px(6735, Qt::Horizontal), px(285));
    caixa->setMaxLength(maximo);
    // For selecting the text on entry only: the box is not in m_codigos, so leaving it looks
    // nothing up.
    caixa->installEventFilter(this);
    etiqueta(caixa);
    return caixa;
}

QCheckBox *EcraListagem::marca(const QString &nome, const QString &legenda, int x, int y, int largura)
{
    auto *c = new QCheckBox(legenda, this);
    c->setObjectName(nome);
    c->setGeometry(px(x, Qt::Horizontal), px(y), px(largura, Qt::Horizontal), px(240));
    etiqueta(c);
    return c;
}

ListaCentrosCusto *EcraListagem::listaCentros(const QString &legenda, int xLegenda, int yLegenda, int x, int y,
                                              int largura, int altura)
{
    rotulo(legenda, xLegenda, yLegenda);
    m_centros = new ListaCentrosCusto(this);
    m_centros->setGeometry(px(x, Qt::Horizontal), px(y), px(largura, Qt::Horizontal), px(altura));
    etiqueta(m_centros);
    return m_centros;
}

// Must follow the other builders: a control tagged later gets no place in the tab order, and the
// two buttons tagged here would come before it in the list.
void EcraListagem::fechaDisposicao(int yRegua, int yBotoes, int largura, int altura)
{
    auto *regua = new QFrame(this);
    regua->setObjectName(QStringLiteral("Line1"));
    regua->setFrameShape(QFrame::HLine);
    regua->setFrameShadow(QFrame::Sunken);
    regua->setGeometry(px(120, Qt::Horizontal), px(yRegua), px(8640, Qt::Horizontal), px(30));

    m_cmdImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    m_cmdImprimir->setObjectName(QStringLiteral("cmdImprimir"));
    m_cmdImprimir->setGeometry(px(120, Qt::Horizontal), px(yBotoes), px(1815, Qt::Horizontal), px(615));
    m_cmdFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    m_cmdFechar->setObjectName(QStringLiteral("cmdFechar"));
    m_cmdFechar->setGeometry(px(2040, Qt::Horizontal), px(yBotoes), px(1815, Qt::Horizontal), px(615));
    for (QPushButton *b : {m_cmdImprimir, m_cmdFechar}) {
        b->setAutoDefault(false);
        b->setProperty(PropriedadeGraphical, true);
        etiqueta(b);
    }
    connect(m_cmdImprimir, &QPushButton::clicked, this, &EcraListagem::cmdImprimir_Click);
    connect(m_cmdFechar, &QPushButton::clicked, this, &EcraListagem::cmdFechar_Click);

    // Links each control to the one before it; the first has none. With code boxes A and B the
    // order is A, B, Imprimir, Fechar, then the "..." of A and that of B, so tabbing through the
    // filters skips the lookup buttons.
    QWidget *antes = nullptr;
    auto segue = [&antes](QWidget *w) {
        if (antes)
            QWidget::setTabOrder(antes, w);
        antes = w;
    };
    for (QWidget *w : m_etiquetados)
        segue(w);
    for (QPushButton *b : m_reticencias)
        segue(b);
    setFixedSize(px(largura, Qt::Horizontal), px(altura));
}

void EcraListagem::Carrega()
{
    // While this flag is set the screen is built but not loaded: no icon, no preparation and no
    // reading from the database.
    if (CriandoAcessos)
        return;
    setWindowIcon(IconeAplicacao());
    move(0, 0);
    Prepara_Form(this);
    carregaCampos();
}

// The list goes in before its key, so that the key has entries to refer to. An override that does
// not call this one must load its own lists and the cost centres, as EcraListagemAnoMeses does.
void EcraListagem::carregaCampos()
{
    for (const CampoOpcoes &o : m_opcoes) {
        o.lista->setLista(o.opcoes);
        o.lista->setChave(o.chave);
    }
    if (m_centros)
        m_centros->CarregaCC(QSqlDatabase::database(LigacaoGeral, false), m_caption);
}

// The name is compared exactly, case included, and an unknown one gives null, so the caller must
// pass the `campo` given to codigo or check the result.
QLineEdit *EcraListagem::caixaCodigo(const QString &campo) const
{
    for (const CampoCodigo &c : m_codigos)
        if (c.campo == campo)
            return c.caixa;
    return nullptr;
}

QLabel *EcraListagem::rotuloCodigo(const QString &campo) const
{
    for (const CampoCodigo &c : m_codigos)
        if (c.campo == campo)
            return c.rotulo;
    return nullptr;
}

QString EcraListagem::fraseDatas() const
{
    // A screen without dates gets a null string for its phrase.
    if (!m_dataInicial)
        return {};
    return fraseDatas(m_dataInicial, m_dataFinal);
}

QString EcraListagem::fraseDatas(const Edatas *inicial, const Edatas *final)
{
    return Mervo::Gerar_Texto_Print_Datas(inicial->Conteudo(), final->Conteudo());
}

QString EcraListagem::dataAMD(const Edatas *data)
{
    // A box left blank or holding only spaces gives an empty string, without asking the control to
    // convert it.
    return data->Conteudo().trimmed().isEmpty() ? QString() : data->ConteudoAMD();
}

// `browse` is true from the "..." button and false when the typed code is read. The pair lives
// only for this call, so the lookup must not keep it.
void EcraListagem::procura(const CampoCodigo &c, bool browse)
{
    ParCodigoWidgets par(c.caixa, c.rotulo);
    c.pesquisa(par, browse, c.padrao);
}

void EcraListagem::cmdImprimir_Click()
{
    // A code typed and the button pressed by its accelerator: the box is read as leaving it would.
    for (const CampoCodigo &c : m_codigos)
        if (c.caixa->hasFocus())
            procura(c, false);
    std::unique_ptr<Listagem> l = listagem();
    // No report means nothing to print, and m_ultimoFim keeps the value of the run before.
    if (!l)
        return;
    // The report is owned here and destroyed on return, so correListagem has to be done with it by
    // then.
    m_ultimoFim = correListagem(*l, m_saida);
}

void EcraListagem::cmdFechar_Click()
{
    RegistoForms::descarregar(this);
}

// Entering any watched line edit selects its text, but only leaving a code box starts a lookup.
// The event is passed on in both cases, so the box still does its own focus handling.
bool EcraListagem::eventFilter(QObject *obj, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto *c = qobject_cast<QLineEdit *>(obj))
            EDiv::SelAoEntrar(c);
    } else if (perdaDeFoco(event)) {
        for (const CampoCodigo &c : m_codigos)
            if (c.caixa == obj) {
                // Runs before the box itself handles the loss of focus, since a filter sees the
                // event first.
                procura(c, false);
                break;
            }
    }
    return QWidget::eventFilter(obj, event);
}
