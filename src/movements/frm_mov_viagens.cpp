/*
 * Builds the trips screen in code and routes its events. The constructor first creates the widgets
 * and stores them in the shared `m_ui`, with one `m_codigos` entry for each code row, and then
 * connects them, since the connections need both filled. Clicks go to the screen's own handlers,
 * except the mail buttons, which call the injected dialogs directly. Code boxes are looked up on
 * leaving them or through their "..." button, both ending in `procuraCodigo`. Moving through the
 * trip list by keyboard shows a trip only when the key comes up, tracked by `m_teclaPremida`.
 */
#include "movements/frm_mov_viagens.h"

#include "app/decora_form.h"
#include "app/frm_icons.h"
#include "app/registo_ecras.h"
#include "controls/edatas.h"
#include "controls/encolhe_legenda.h"
#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "lists/pesquisa_codigos.h"
#include "movements/frm_mov_viagens_interno.h"
#include "services/pesquisa_tabelas.h"
#include "util/arredonda.h"
#include "util/ediv.h"
#include "util/numeros.h"
#include "util/sessao.h"
#include "util/twips.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace ecra_viagens {

// The `false` returns the connection as it stands, without trying to open it. An unregistered name
// gives an invalid QSqlDatabase, so the caller has to cope with a connection that is closed or
// invalid.
QSqlDatabase ligacao()
{
    return QSqlDatabase::database(LigacaoGeral, false);
}

// Hands the error's number and description to the shared error reporter, under the screen's
// `Opcao`. The text in `opcao` is decoded as Latin-1, so keep it plain ASCII: an accented UTF-8
// literal would come out garbled.
void reportaErro(const RuntimeError &e, const char *opcao)
{
    PesquisaTabelas::partilhado().Erros(e.info().number, e.info().description, Opcao, QString::fromLatin1(opcao));
}

// Reads a grid cell's text as a whole number by way of money: parse, round to 0 decimals, then
// divide the scaled raw value by `Moeda::Escala`. A cell of "12" is held as 12 times the scale and
// returns 12. Text that raises a RuntimeError gives 0, which the caller cannot tell from a real
// zero.
qint64 numeroCelula(const QString &texto)
{
    try {
        return Arredonda_Moeda(TextoParaMoeda(texto), 0, 1).bruto() / Moeda::Escala;
    } catch (const RuntimeError &) {
        return 0;
    }
}

} // namespace ecra_viagens

namespace {

// Sets a dynamic Qt property, so it can be read back only with `property("Tag")`; on a widget that
// was not tagged this gives an invalid QVariant. Labels and the "..." buttons are left untagged.
void tag1(QWidget *w)
{
    w->setProperty("Tag", QStringLiteral("1"));
}

// Passes `encolheLegenda` a function that measures the width the caption needs. It is a function
// and not a number because the result depends on the widget's font and text at the moment of
// measuring.
void cabeNoLugar(QWidget *w)
{
    // A button's own minimum width is no measure of its caption.
    encolheLegenda(w, [w] {
        // `remove` changes the string in place, so it works on a copy and the button keeps its
        // mnemonic. "&Gravar" is measured as "Gravar", plus two average characters of room for the
        // button's edges.
        if (const auto *b = qobject_cast<const QPushButton *>(w))
            return b->fontMetrics().horizontalAdvance(QString(b->text()).remove(u'&')) + b->fontMetrics().averageCharWidth() * 2;
        return w->sizeHint().width();
    });
}

} // namespace

// Takes ownership of the dialogs, which must not be null because the mail buttons call them
// unchecked. `constroi` has to run before `ligaEventos`, which dereferences the widgets and walks
// `m_codigos`. No record is read here.
frmMovViagens::frmMovViagens(std::unique_ptr<DialogosViagem> dialogos, QWidget *parent)
    : QWidget(parent), m_dialogos(std::move(dialogos))
{
    setObjectName(QStringLiteral("frmMovViagens"));
    setWindowTitle(QString::fromUtf8(Caption));
    constroi();
    ligaEventos();
}

frmMovViagens::~frmMovViagens() = default;

// Creates the widgets as children of the screen or of the filter frame, so Qt deletes them with
// their parent. The order of creation matters: it gives the default tab order, and later siblings
// are drawn over earlier ones, which is why the border comes first.
void frmMovViagens::constroi()
{
    // Positions in this method are in twips (1440 to the inch) and go through this conversion. At
    // 96 dpi 15 twips make one pixel, so a box 285 high takes 19 pixels.
    const auto px = [this](int x, int y, int l, int a) { return Twips::paraPixels(this, QRect(x, y, l, a)); };
    setFixedSize(px(0, 0, 17055, 8880).size());

    // Without `pai` the label belongs to the screen; with it, x and y count from that parent's
    // corner. The geometry is set before `cabeNoLugar`, so that the caption is fitted to its final
    // place.
    const auto rotulo = [&](const QString &texto, int x, int y, int l, int a, QWidget *pai = nullptr) {
        auto *r = new QLabel(texto, pai ? pai : this);
        r->setGeometry(px(x, y, l, a));
        cabeNoLugar(r);
        return r;
    };
    // Auto-default is switched off so that Enter does not press one of these buttons when the
    // screen sits inside a dialog.
    const auto botao = [&](const char *nome, const QString &texto, int x, int y, int l, int a) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(QLatin1String(nome));
        b->setGeometry(px(x, y, l, a));
        b->setAutoDefault(false);
        tag1(b);
        cabeNoLugar(b);
        return b;
    };
    // A `maximo` of 0 leaves QLineEdit's own limit in place. With a limit set, Qt also cuts longer
    // text put in by code, not only what is typed.
    const auto caixa = [&](const char *nome, int x, int y, int l, int a, int maximo = 0) {
        auto *c = new QLineEdit(this);
        c->setObjectName(QLatin1String(nome));
        c->setGeometry(px(x, y, l, a));
        if (maximo > 0)
            c->setMaxLength(maximo);
        tag1(c);
        return c;
    };
    const auto marca = [&](const char *nome, const QString &texto, int x, int y, int l, int a) {
        auto *c = new QCheckBox(texto, this);
        c->setObjectName(QLatin1String(nome));
        c->setGeometry(px(x, y, l, a));
        tag1(c);
        cabeNoLugar(c);
        return c;
    };
    // Draws a rule 30 twips high centred on `y`. `linha(120, 7200, 4320)` gives a frame at x 120,
    // y 7185, 4200 wide, covering 7185 to 7215.
    const auto linha = [&](int x1, int y, int x2) {
        auto *l = new QFrame(this);
        l->setFrameShape(QFrame::HLine);
        l->setFrameShadow(QFrame::Sunken);
        l->setLineWidth(2);
        l->setGeometry(px(x1, y - 15, x2 - x1, 30));
    };
    QFont negrito = font();
    negrito.setBold(true);

    // Border of the record area, behind everything in it.
    auto *borda = rotulo(QString(), 4440, 120, 12495, 7935);
    borda->setFrameStyle(QFrame::Box | QFrame::Plain);

    Controlos &u = m_ui;
    u.lvwTabela = new GridView(this);
    u.lvwTabela->setObjectName(QStringLiteral("lvwTabela"));
    u.lvwTabela->setGeometry(px(120, 120, 4215, 6975));
    tag1(u.lvwTabela);

    u.fraPesquisa = new QFrame(this);
    u.fraPesquisa->setObjectName(QStringLiteral("fraPesquisa"));
    u.fraPesquisa->setGeometry(u.lvwTabela->geometry());
    // The frame takes the same place as the trip list, so it must paint its own background or the
    // rows beneath would show through.
    u.fraPesquisa->setAutoFillBackground(true);
    u.fraPesquisa->hide();
    rotulo(QStringLiteral("Definição de Outros Filtros"), 0, 0, 3735, 255, u.fraPesquisa)->setFont(negrito);
    rotulo(QStringLiteral("Estados do Bilhete"), 120, 360, 3735, 255, u.fraPesquisa);
    u.lvwEstadosBilhete = new GridView(u.fraPesquisa);
    u.lvwEstadosBilhete->setObjectName(QStringLiteral("lvwEstadosBilhete"));
    // Counted from the frame's corner. The list ends at 600 + 6375 = 6975, exactly the frame's
    // height, so making the frame shorter would cut off its last rows.
    u.lvwEstadosBilhete->setGeometry(px(360, 600, 3735, 6375));
    u.lvwEstadosBilhete->setCaixas(true);
    tag1(u.lvwEstadosBilhete);

    u.chkPesquisa = botao("chkPesquisa", QStringLiteral("Definição de &Outros Filtros"), 120, 7320, 4215, 615);
    // A push button that stays down, despite its `chk` prefix. Qt changes the checked state before
    // it emits `clicked`, so the handler already sees the new state.
    u.chkPesquisa->setCheckable(true);
    linha(120, 7200, 4320);
    auto *rotuloPesquisa = rotulo(QStringLiteral("&Pesquisa Geral nos registos"), 120, 8160, 2535, 255);
    u.txtPesquisa = caixa("txtPesquisa", 240, 8460, 2415, 285);
    rotuloPesquisa->setBuddy(u.txtPesquisa);
    u.cmdPesquisar = botao("cmdPesquisar", QStringLiteral("&Pesquisar"), 2760, 8160, 1575, 615);
    u.cmdPesquisar->setToolTip(QStringLiteral("Pesquisa por Passageiro / Nº do Processo / Data da Viagem"));

    // The six code rows: caption, code box, "..." and the name label.
    struct Linha {
        const char *texto;
        const char *caixa;
        const char *botao;
        const char *rotulo;
        int topo;
        MestreViagem mestre;
        // Addresses of the `m_ui` fields that the loop fills, so one table both describes a row
        // and says where its three widgets are stored.
        QLineEdit **pc;
        QPushButton **pb;
        QLabel **pl;
    };
    // The order here becomes the order of `m_codigos`, and thus the index that `ligaEventos`
    // passes to `procuraCodigo`: Passageiro is 0, Agência is 5.
    const Linha linhas[] = {
        {"Passageiro", "txtPassageiro", "cmdPassageiro", "lblPassageiro", 240, MestreViagem::Passageiro,
         &u.txtPassageiro, &u.cmdPassageiro, &u.lblPassageiro},
        {"Motivo da Viagem", "txtMotivoViagem", "cmdMotivoViagem", "lblMotivoViagem", 560, MestreViagem::MotivoViagem,
         &u.txtMotivoViagem, &u.cmdMotivoViagem, &u.lblMotivoViagem},
        {"Estado do Bilhete", "txtEstadoBilhete", "cmdEstadoBilhete", "lblEstadoBilhete", 870,
         MestreViagem::EstadoBilhete, &u.txtEstadoBilhete, &u.cmdEstadoBilhete, &u.lblEstadoBilhete},
        {"Seguradora", "txtSeguradora", "cmdSeguradora", "lblSeguradora", 1180, MestreViagem::Seguradora,
         &u.txtSeguradora, &u.cmdSeguradora, &u.lblSeguradora},
        {"Viatura", "txtViatura", "cmdViatura", "lblViatura", 1500, MestreViagem::Viatura, &u.txtViatura,
         &u.cmdViatura, &u.lblViatura},
        {"Agência", "txtAgencia", "cmdAgencia", "lblAgencia", 1810, MestreViagem::Agencia, &u.txtAgencia,
         &u.cmdAgencia, &u.lblAgencia},
    };
    for (const Linha &l : linhas) {
        // The caption sits 30 twips below the top of its box to line up with the text inside: for
        // the first row, 270 against 240.
        rotulo(QString::fromUtf8(l.texto), 4560, l.topo + 30, 1695, 255);
        QLineEdit *c = caixa(l.caixa, 6240, l.topo, 1335, 285);
        c->setAlignment(Qt::AlignCenter);
        c->setFont(negrito);
        auto *b = new QPushButton(QStringLiteral("..."), this);
        b->setObjectName(QLatin1String(l.botao));
        b->setGeometry(px(7560, l.topo, 255, 285));
        b->setAutoDefault(false);
        // Without focus, a click on "..." leaves the keyboard in the code box. Otherwise the box
        // would lose focus first and run the lookup without a window just before the one with it.
        b->setFocusPolicy(Qt::NoFocus);
        auto *r = rotulo(QString(), 7920, l.topo, 4935, 285);
        r->setObjectName(QLatin1String(l.rotulo));
        r->setFrameStyle(QFrame::Box | QFrame::Plain);
        // Shows the name literally; with Qt's automatic detection, a name containing markup could
        // be rendered as rich text.
        r->setTextFormat(Qt::PlainText);
        *l.pc = c;
        *l.pb = b;
        *l.pl = r;
        CodigoMestre cm;
        cm.caixa = c;
        cm.botao = b;
        cm.rotulo = r;
        cm.mestre = l.mestre;
        // The pair joins the box and its name label, and is what the lookups receive. It lives on
        // the heap, so its address holds when the vector grows; being a unique_ptr, it also makes
        // the entry movable but not copyable.
        cm.par = std::make_unique<ParCodigoWidgets>(c, r);
        m_codigos.push_back(std::move(cm));
    }

    auto *rotuloReserva = rotulo(QStringLiteral("Reserva efect. por"), 4560, 2170, 1695, 255);
    rotuloReserva->setToolTip(QStringLiteral("Reserva efectuada por"));
    u.txtReservaEfectuadaPor = caixa("txtReservaEfectuadaPor", 6240, 2140, 6615, 285, 50);
    rotulo(QStringLiteral("Nº de Bilhete"), 4560, 2510, 1695, 255);
    u.txtNumeroBilhete = caixa("txtNumeroBilhete", 6240, 2480, 6615, 285, 20);
    rotulo(QStringLiteral("Observações"), 4560, 2830, 1695, 255);
    u.txtObservacoes = new QPlainTextEdit(this);
    u.txtObservacoes->setObjectName(QStringLiteral("txtObservacoes"));
    u.txtObservacoes->setGeometry(px(6240, 2800, 6615, 525));
    // Tab moves on to the next field instead of typing a tab character into the notes.
    u.txtObservacoes->setTabChangesFocus(true);
    tag1(u.txtObservacoes);
    rotulo(QStringLiteral("Data para Aviso"), 4560, 3390, 1695, 255);
    u.edatAlert_Data = new Edatas(this);
    u.edatAlert_Data->setObjectName(QStringLiteral("edatAlert_Data"));
    u.edatAlert_Data->setGeometry(px(6240, 3360, 1575, 315));
    // `Edatas` carries a tag setter of its own, used here in place of `tag1`.
    u.edatAlert_Data->setTag(QStringLiteral("1"));
    u.chkAlert_Executado = marca("chkAlert_Executado", QStringLiteral("Executado "), 7920, 3360, 4935, 285);
    u.chkAlert_Executado->setToolTip(QStringLiteral("de acordo com a data de aviso"));

    u.lblIdProcesso = rotulo(Viagens::NovoRegisto, 12960, 240, 3855, 285);
    u.lblIdProcesso->setObjectName(QStringLiteral("lblIdProcesso"));
    u.lblIdProcesso->setFrameStyle(QFrame::Box | QFrame::Plain);
    u.lblIdProcesso->setAlignment(Qt::AlignCenter);
    u.lblIdProcesso->setFont(negrito);
    u.lblIdProcesso->setToolTip(QStringLiteral("Nº do Processo (Interno)"));
    u.lblIdProcesso->setTextFormat(Qt::PlainText);

    u.chkComViatura = marca("chkComViatura", QStringLiteral("Com Viatura"), 12960, 720, 1815, 255);
    u.chkComSeguro = marca("chkComSeguro", QStringLiteral("Aplicação de Seguro"), 14880, 720, 2055, 255);
    u.chkComHotel = marca("chkComHotel", QStringLiteral("Com Alojamento"), 12960, 960, 1815, 255);
    u.chkComDespesas = marca("chkComDespesas", QStringLiteral("Com Despesas"), 14880, 960, 2055, 255);
    u.chkComAdiantamento = marca("chkComAdiantamento", QStringLiteral("Com Adiantamento"), 12960, 1200, 3855, 255);
    u.chkComAdiantamento->setToolTip(QStringLiteral("Com Adiantamento"));

    u.lvwCustos = new GridView(this);
    u.lvwCustos->setObjectName(QStringLiteral("lvwCustos"));
    u.lvwCustos->setGeometry(px(12960, 1560, 3855, 2655));
    tag1(u.lvwCustos);

    u.cmdAdicionarItinerario = botao("cmdAdicionarItinerario", QStringLiteral("Adicionar Itinerário"), 4560, 3840, 1575, 615);
    u.cmdAlterarItinerario = botao("cmdAlterarItinerario", QStringLiteral("Alterar Itinerário"), 6240, 3840, 1575, 615);
    u.cmdEliminarItinerario = botao("cmdEliminarItinerario", QStringLiteral("Remover Itinerário"), 7920, 3840, 1575, 615);
    u.cmdDefinirCustos = botao("cmdDefinirCustos", QStringLiteral("Definir Custos"), 9600, 3840, 1575, 615);
    u.cmdDefinirCCustos = botao("cmdDefinirCCustos", QStringLiteral("Definir C.Custos"), 11280, 3840, 1575, 615);

    rotulo(QStringLiteral("Itinerários / Alojamento da Viagem"), 4560, 4560, 8295, 255)->setFont(negrito);
    u.lvwViagens = new GridView(this);
    u.lvwViagens->setObjectName(QStringLiteral("lvwViagens"));
    u.lvwViagens->setGeometry(px(4560, 4800, 8295, 2295));
    tag1(u.lvwViagens);
    rotulo(QStringLiteral("Centros de Custo da Viagem"), 12960, 4560, 3855, 255)->setFont(negrito);
    u.lvwCCusto = new GridView(this);
    u.lvwCCusto->setObjectName(QStringLiteral("lvwCCusto"));
    u.lvwCCusto->setGeometry(px(12960, 4800, 3855, 2295));
    tag1(u.lvwCCusto);
    linha(4560, 7200, 16800);

    u.cmdGravar = botao("cmdGravar", QStringLiteral("&Gravar"), 4560, 7320, 1575, 615);
    struct Mail {
        const char *nome;
        const char *texto;
        const char *dica;
        int esquerda;
        QPushButton **p;
    };
    // The buttons start 840 twips apart and are 855 wide, so neighbours overlap by 15 twips and
    // the row reads as one block. The last ends at 9600 + 855 = 10455, clear of the attachments
    // button at 11280.
    const Mail mails[] = {
        {"cmdSendMail_Agencia", "Agência", "Enviar Email - Agência", 6240, &u.cmdSendMail_Agencia},
        {"cmdSendMail_Hotel", "Hotel", "Enviar Email - Hotel (Vários)", 7080, &u.cmdSendMail_Hotel},
        {"cmdSendMail_Seguradora", "Segurad.", "Enviar Email - Seguradora", 7920, &u.cmdSendMail_Seguradora},
        {"cmdSendMail_Passageiro", "Passag.", "Enviar Email - Passageiro", 8760, &u.cmdSendMail_Passageiro},
        {"cmdSendMail_PassageiroCustos", "P. Custos", "Enviar Email - Passageiro (Custos)", 9600,
         &u.cmdSendMail_PassageiroCustos},
    };
    for (const Mail &m : mails) {
        QPushButton *b = botao(m.nome, QString::fromUtf8(m.texto), m.esquerda, 7320, 855, 615);
        b->setToolTip(QString::fromUtf8(m.dica));
        // Stays hidden, like the attachments button, until `mostraBotoesViagem(true)`.
        b->hide();
        *m.p = b;
    }
    // One size for the row: the smallest any of them needed.
    QFont menor = u.cmdSendMail_Agencia->font();
    // Starts from the Agência button's font and keeps any smaller one. With sizes 9, 9, 7.5, 8 and
    // 7 the row ends up at 7 throughout.
    for (QPushButton *b : {u.cmdSendMail_Hotel, u.cmdSendMail_Seguradora, u.cmdSendMail_Passageiro,
                           u.cmdSendMail_PassageiroCustos})
        if (b->font().pointSizeF() < menor.pointSizeF())
            menor = b->font();
    for (QPushButton *b : {u.cmdSendMail_Agencia, u.cmdSendMail_Hotel, u.cmdSendMail_Seguradora,
                           u.cmdSendMail_Passageiro, u.cmdSendMail_PassageiroCustos})
        b->setFont(menor);
    u.cmdFicheiros = botao("cmdFicheiros", QStringLiteral("&Doc. Anexos"), 11280, 7320, 1575, 615);
    u.cmdFicheiros->setToolTip(QStringLiteral("Documentos Anexos"));
    u.cmdFicheiros->hide();

    u.lblDiasViagem = rotulo(QStringLiteral("Dias de Viagem"), 12960, 7320, 3855, 615);
    u.lblDiasViagem->setObjectName(QStringLiteral("lblDiasViagem"));
    u.lblDiasViagem->setFrameStyle(QFrame::Box | QFrame::Plain);
    u.lblDiasViagem->setAlignment(Qt::AlignCenter);
    u.lblDiasViagem->setFont(negrito);
    {
        // `palette()` returns a const reference, so the colour is changed on a copy and the copy
        // is set back. `WindowText` is the role a label draws its text with.
        QPalette p = u.lblDiasViagem->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 255));
        u.lblDiasViagem->setPalette(p);
    }

    u.cmdAdicionar = botao("cmdAdicionar", QStringLiteral("&Adicionar"), 4440, 8160, 1695, 615);
    u.cmdDesmultiplicar = botao("cmdDesmultiplicar", QStringLiteral("&Duplicar Registo"), 6240, 8160, 1575, 615);
    u.cmdEliminar = botao("cmdEliminar", QStringLiteral("&Eliminar"), 7920, 8160, 1575, 615);
    u.cmdFechar = botao("cmdFechar", QStringLiteral("&Fechar"), 15360, 8160, 1575, 615);

    // The column widths were drawn for a smaller font: the lists take one, so that a date fits.
    QFont lista = font();
    // Relative to the screen's own font, so the lists follow it: 9 points become 7.65.
    lista.setPointSizeF(lista.pointSizeF() * 0.85);
    for (GridView *g : {u.lvwTabela, u.lvwEstadosBilhete, u.lvwCustos, u.lvwViagens, u.lvwCCusto})
        g->setFont(lista);

    // The filter frame lies over the list when shown.
    u.fraPesquisa->raise();
}

// To be called once, after `constroi`: a second call would connect the handlers again and run each
// twice per click. Passing `this` as context ends the lambda connections when the screen is
// destroyed.
void frmMovViagens::ligaEventos()
{
    const Controlos &u = m_ui;
    connect(u.cmdPesquisar, &QPushButton::clicked, this, &frmMovViagens::cmdPesquisar_Click);
    // `clicked` and not `toggled`, so a `setChecked` from code does not run the handler.
    connect(u.chkPesquisa, &QPushButton::clicked, this, &frmMovViagens::chkPesquisa_Click);
    connect(u.cmdGravar, &QPushButton::clicked, this, &frmMovViagens::cmdGravar_Click);
    connect(u.cmdAdicionar, &QPushButton::clicked, this, &frmMovViagens::cmdAdicionar_Click);
    connect(u.cmdDesmultiplicar, &QPushButton::clicked, this, &frmMovViagens::cmdDesmultiplicar_Click);
    connect(u.cmdEliminar, &QPushButton::clicked, this, &frmMovViagens::cmdEliminar_Click);
    connect(u.cmdFicheiros, &QPushButton::clicked, this, &frmMovViagens::cmdFicheiros_Click);
    connect(u.cmdAdicionarItinerario, &QPushButton::clicked, this, &frmMovViagens::cmdAdicionarItinerario_Click);
    connect(u.cmdAlterarItinerario, &QPushButton::clicked, this, &frmMovViagens::cmdAlterarItinerario_Click);
    connect(u.cmdEliminarItinerario, &QPushButton::clicked, this, &frmMovViagens::cmdEliminarItinerario_Click);
    connect(u.cmdDefinirCustos, &QPushButton::clicked, this, &frmMovViagens::cmdDefinirCustos_Click);
    connect(u.cmdDefinirCCustos, &QPushButton::clicked, this, &frmMovViagens::cmdDefinirCCustos_Click);
    connect(u.cmdFechar, &QPushButton::clicked, this, &frmMovViagens::cmdFechar_Click);

    // These buttons have no handler method in the screen, so the check that ignores clicks while
    // the grid is loading is made here. The dialogs receive the screen itself along with the kind
    // of mail.
    const auto mail = [this](QPushButton *b, EmailViagem qual) {
        connect(b, &QPushButton::clicked, this, [this, qual] {
            if (!m_carregandoGrelha)
                m_dialogos->EnviarEmail(qual, *this);
        });
    };
    mail(u.cmdSendMail_Agencia, EmailViagem::Agencia);
    mail(u.cmdSendMail_Hotel, EmailViagem::Hotel);
    mail(u.cmdSendMail_Seguradora, EmailViagem::Seguradora);
    mail(u.cmdSendMail_Passageiro, EmailViagem::Passageiro);
    mail(u.cmdSendMail_PassageiroCustos, EmailViagem::PassageiroCustos);

    // The trip list: a held key shows nothing until it comes up.
    connect(u.lvwTabela, &GridView::teclaPremida, this, [this](QKeyEvent *) { m_teclaPremida = true; });
    connect(u.lvwTabela, &GridView::teclaLargada, this, [this](QKeyEvent *e) {
        // Qt sends a release for every auto-repeat: only the real one counts.
        if (e->isAutoRepeat())
            return;
        // Cleared for any key, because any key sets it, and before the trip is shown.
        m_teclaPremida = false;
        // Only keys that move the selection show a trip. Holding Down across ten rows passes over
        // them and shows just the row it stops on.
        switch (e->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Up:
        case Qt::Key_Down:
            MostraViagemSeleccionada();
            break;
        default:
            break;
        }
    });
    connect(u.lvwTabela, &GridView::linhaClicada, this, [this](int) { MostraViagemSeleccionada(); });
    // Header columns count from 0 while `OrdenaLista` is given them from 1, so a click on the
    // first column passes 1.
    connect(u.lvwTabela, &GridView::cabecalhoClicado, this,
            [this](int c) { MervoListas::partilhado().OrdenaLista(m_ui.lvwTabela, c + 1); });
    // Needed for the focus loss that resets `m_teclaPremida`; see `eventFilter`.
    u.lvwTabela->installEventFilter(this);

    connect(u.lvwEstadosBilhete, &GridView::teclaLargada, this, [this](QKeyEvent *e) {
        // Auto-repeat releases are dropped, or holding the key would keep flipping the ticks back
        // and forth.
        if (e->key() == Qt::Key_Menu && !e->isAutoRepeat())
            MervoListas::LVW_LISTA_Inverte_Check(m_ui.lvwEstadosBilhete, false);
    });
    connect(u.lvwEstadosBilhete, &GridView::ratoLargado, this, [this](Qt::MouseButton b) {
        if (b == Qt::RightButton)
            MervoListas::LVW_LISTA_Inverte_Check(m_ui.lvwEstadosBilhete, true);
    });

    // Double clicks act as their button, while it is enabled.
    const auto duplo = [this](GridView *g, QPushButton *b, void (frmMovViagens::*accao)()) {
        // Calls the method directly rather than through the button, which is why the enabled state
        // must be checked by hand. Qt emits this signal only over a valid cell, so a double click
        // on empty space does nothing.
        connect(g, &QAbstractItemView::doubleClicked, this, [this, b, accao] {
            if (b->isEnabled())
                (this->*accao)();
        });
    };
    duplo(u.lvwViagens, u.cmdAlterarItinerario, &frmMovViagens::cmdAlterarItinerario_Click);
    duplo(u.lvwCustos, u.cmdDefinirCustos, &frmMovViagens::cmdDefinirCustos_Click);
    duplo(u.lvwCCusto, u.cmdDefinirCCustos, &frmMovViagens::cmdDefinirCCustos_Click);

    // For this box the filter only selects the text on entry: it is not in `m_codigos`, so leaving
    // it starts no lookup.
    u.txtPesquisa->installEventFilter(this);
    // The lambdas keep the index, not a pointer to the entry, so they survive a reallocation of
    // the vector, but its order must not change afterwards.
    for (int i = 0; i < int(m_codigos.size()); ++i) {
        m_codigos[std::size_t(i)].caixa->installEventFilter(this);
        connect(m_codigos[std::size_t(i)].botao, &QPushButton::clicked, this, [this, i] { procuraCodigo(i, true); });
    }
}

// Watches the trip list and the line edits without consuming anything: it acts on focus changes
// and then passes the event to the base class, so the widgets still handle it as usual.
bool frmMovViagens::eventFilter(QObject *obj, QEvent *event)
{
    if (obj == m_ui.lvwTabela) {
        // Once the list loses focus, the release of a held key goes to another widget. Without
        // this reset the flag would stay set with no key down.
        if (event->type() == QEvent::FocusOut)
            m_teclaPremida = false;
        return QWidget::eventFilter(obj, event);
    }
    auto *caixa = qobject_cast<QLineEdit *>(obj);
    if (!caixa)
        return QWidget::eventFilter(obj, event);
    if (event->type() == QEvent::FocusIn) {
        EDiv::SelAoEntrar(caixa);
    } else if (event->type() == QEvent::FocusOut) {
        // A message box or pop-up borrowing the keyboard is no leaving of the box.
        const auto razao = static_cast<QFocusEvent *>(event)->reason();
        // Leaving by Tab or by a click in another field gets through here; switching to another
        // window does not, so the code is not looked up until the user really moves on.
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason) {
            for (int i = 0; i < int(m_codigos.size()); ++i)
                if (m_codigos[std::size_t(i)].caixa == caixa)
                    procuraCodigo(i, false);
        }
    }
    return QWidget::eventFilter(obj, event);
}

// Chooses the lookup by the row's `mestre`, handing it the box and label pair. `comJanela` is true
// from the "..." button and false on leaving the box. `indice` is not checked and must be a valid
// position in `m_codigos`. The switch has no default, so the compiler can warn when a new
// `MestreViagem` value lacks its case.
void frmMovViagens::procuraCodigo(int indice, bool comJanela)
{
    CodigoMestre &c = m_codigos[std::size_t(indice)];
    PesquisaCodigos &p = PesquisaCodigos::partilhado();
    switch (c.mestre) {
    case MestreViagem::Passageiro:
        p.Passageiro(*c.par, comJanela);
        break;
    case MestreViagem::MotivoViagem:
        p.MotivoViagem(*c.par, comJanela);
        break;
    case MestreViagem::EstadoBilhete:
        p.EstadosBilhete(*c.par, comJanela);
        break;
    case MestreViagem::Seguradora:
        p.Seguradoras(*c.par, comJanela);
        break;
    case MestreViagem::Viatura:
        p.Viatura(*c.par, comJanela);
        break;
    case MestreViagem::Agencia:
        p.Agencias(*c.par, comJanela);
        break;
    }
}

// Shows or hides the five mail buttons and the attachments button together; `constroi` leaves them
// hidden. Their enabled state is not touched.
void frmMovViagens::mostraBotoesViagem(bool visiveis)
{
    for (QPushButton *b : {m_ui.cmdSendMail_Agencia, m_ui.cmdSendMail_Hotel, m_ui.cmdSendMail_Seguradora,
                           m_ui.cmdSendMail_Passageiro, m_ui.cmdSendMail_PassageiroCustos, m_ui.cmdFicheiros})
        b->setVisible(visiveis);
}
