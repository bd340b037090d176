/*
 * Runs one alert window that is reused for messages, questions and lists. The Alert operations
 * share one order: PreparaDialogo wipes the previous alert, texts and captions go in, the default
 * button is chosen, pictures follow from the captions, DispoeDialogo measures and places
 * everything, and mostra blocks until there is an answer. Measuring and layout work in twips, and
 * geometry becomes pixels only when it reaches a widget. Button indexes start at 0 inside and at 1
 * in the operations' parameters and results. The options belong to the caller; they are read
 * during the layout and by the link, and reset after every display.
 */
#include "util/frm_alert.h"

#include "util/alerta_imagens.h"
#include "util/ediv.h"
#include "util/ponteiro.h"
#include "util/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QWindow>

namespace {

// All the buttons are created once in the constructor; an operation shows the first n and hides
// the rest.
constexpr int NumBotoes = 4;
// Pixels of a title bar besides its caption: the window's icon, its buttons and their margins.
constexpr int MargemLegenda = 140;

Qt::Orientation eixo(bool vertical) { return vertical ? Qt::Vertical : Qt::Horizontal; }

// Labels break lines at "\n"; the program's texts may use "\r\n" or "\r" alone.
QString linhas(const QString &texto)
{
    QString t = texto;
    // The pair has to go before the lone "\r": in the other order "a\r\nb" would become "a\n\nb",
    // with an empty line between.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

// The family that stands for the point-of-sale font: another installed family.
QString familiaPOS(const QString &normal)
{
    // Looks through the preferred families in order, then takes the first installed family that
    // differs from the normal one. If there is no other, the normal family is returned and the
    // text merely looks the same.
    const QStringList familias = QFontDatabase::families();
    for (const QString &preferida : {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans Condensed"),
                                     QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")})
        if (preferida != normal && familias.contains(preferida))
            return preferida;
    for (const QString &f : familias)
        if (f != normal)
            return f;
    return normal;
}

// The one source of fonts for both measuring and display: MedidorQt and frmAlert::DispoeDialogo
// call it with the same family. A size changed elsewhere would make the drawn text differ from the
// space computed for it.
QFont fonte(ElementoAlerta e, const QString &familia)
{
    QFont f(familia);
    switch (e) {
    case ElementoAlerta::Titulo: f.setPointSizeF(12); f.setBold(true); break;
    case ElementoAlerta::Pergunta: f.setPointSizeF(9.75); f.setBold(true); break;
    case ElementoAlerta::Lista: f.setPointSizeF(13.5); break;
    case ElementoAlerta::Link: f.setPointSizeF(12); f.setUnderline(true); break;
    // Mensagem, CheckBox, Explicacao and LinkDescricao get their size here.
    default: f.setPointSizeF(9.75); break;
    }
    return f;
}

QFont fonteBotao(const QString &familia)
{
    QFont f(familia);
    f.setPointSizeF(9.75);
    return f;
}

// Measures in the dialog's fonts at the dialog's resolution.
class MedidorQt final : public MedidorAlerta {
public:
    // Keeps the widget and check box pointers without owning them; the measurer lives only for one
    // layout, inside the dialog that owns both.
    MedidorQt(const QWidget *dispositivo, QString familia, const QCheckBox *chk)
        : m_dispositivo(dispositivo), m_familia(std::move(familia)), m_chk(chk)
    {
    }

    // The width of the longest line as broken by the text itself, without wrapping.
    int larguraTexto(ElementoAlerta e, const QString &texto) const override
    {
        const QFontMetrics fm(fonte(e, m_familia), const_cast<QWidget *>(m_dispositivo));
        int maior = 0;
        for (const QString &linha : linhas(texto).split(u'\n'))
            maior = std::max(maior, fm.horizontalAdvance(linha));
        // The 60 twips, 4 pixels at 96 dpi, leave slack for the rounding when the width is turned
        // back into pixels.
        return twips(maior, false) + 60;
    }

    int alturaTexto(ElementoAlerta e, const QString &texto, int largura) const override
    {
        // An empty text takes no height, whereas the font metrics could still report a line.
        if (texto.isEmpty())
            return 0;
        const QFontMetrics fm(fonte(e, m_familia), const_cast<QWidget *>(m_dispositivo));
        if (e == ElementoAlerta::Lista)
            return twips(fm.height() + 4, true); // one row of the list
        // A width of zero or less becomes one pixel, so the text is always wrapped against a valid
        // rectangle.
        const int larguraPx = std::max(1, pixels(largura, false));
        // The height of 1 << 20 pixels (1048576) is just a ceiling out of reach; the rectangle
        // returned has the height the wrapped text really needs.
        const QRect r = fm.boundingRect(QRect(0, 0, larguraPx, 1 << 20), Qt::TextWordWrap | Qt::AlignLeft,
                                        linhas(texto));
        return twips(r.height(), true);
    }

    QSize tamanho(ElementoAlerta e, const QString &texto) const override
    {
        QSize px;
        // The check box is asked for its own size, which includes the square and its spacing. It
        // answers for the caption and font it has now and ignores the text passed, so both must be
        // set on the widget before measuring.
        if (e == ElementoAlerta::CheckBox) {
            px = m_chk->sizeHint();
        } else {
            const QFontMetrics fm(fonte(e, m_familia), const_cast<QWidget *>(m_dispositivo));
            px = QSize(fm.horizontalAdvance(texto), fm.height());
        }
        return QSize(twips(px.width(), false), twips(px.height(), true));
    }

    int pixels(int t, bool vertical) const { return Twips::paraPixels(m_dispositivo, t, eixo(vertical)); }

private:
    int twips(int px, bool vertical) const { return Twips::dePixels(m_dispositivo, px, eixo(vertical)); }

    const QWidget *m_dispositivo;
    QString m_familia;
    const QCheckBox *m_chk;
};

} // namespace

// --- BotaoAlerta ---

BotaoAlerta::BotaoAlerta(QWidget *parent) : QPushButton(parent)
{
    // In a dialog an auto-default button becomes the default while it has the focus, so Enter
    // presses the button the user moved to and not the one chosen at first.
    setAutoDefault(true);
}

void BotaoAlerta::setImagem(const QString &chave)
{
    // The side is 24 pixels at 96 dpi and grows with the resolution: 30 at 120 dpi, 36 at 144.
    const QPixmap pm = AlertaImagens::imagemBotao(chave, qRound(24 * logicalDpiX() / 96.0));
    if (pm.isNull())
        return; // a key without a picture leaves the button as it was
    m_chave = chave;
    m_pixmap = pm;
    update();
}

// The dialog places the buttons itself, so the hint just repeats the size already given.
QSize BotaoAlerta::sizeHint() const { return size(); }

// Lets the style draw the empty button and then stacks picture and caption by hand, as a standard
// push button puts the icon beside the text.
void BotaoAlerta::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, opt);

    const QRect conteudo = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    // A caption wider than the button wraps; the picture gives way to a second line.
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextWordWrap;
    // Measured with the same flags used for drawing below, so a wrapped caption gets the height it
    // will really take.
    const int alturaTexto =
        fontMetrics().boundingRect(QRect(0, 0, conteudo.width(), conteudo.height()), flags, text()).height();
    const int espaco = m_pixmap.isNull() ? 0 : 2;
    // A high-density pixmap has more pixels than it covers on screen; dividing by its ratio gives
    // the height in the units of the layout.
    const qreal ratio = m_pixmap.devicePixelRatio();
    int alturaImagem = m_pixmap.isNull() ? 0 : qRound(m_pixmap.height() / ratio);
    // The caption has priority. In 50 pixels of content, a 30-pixel caption and the gap of 2 leave
    // 18 for the picture; a caption of 50 leaves less than nothing, which becomes 0, and no
    // picture is drawn.
    alturaImagem = std::max(0, std::min(alturaImagem, conteudo.height() - alturaTexto - espaco));
    // Centres the whole stack: with 50 pixels of content, a picture of 24, the gap of 2 and a
    // caption of 14, it starts 5 below the top.
    int y = conteudo.top() + (conteudo.height() - alturaImagem - espaco - alturaTexto) / 2;
    // Picture and caption move one pixel right and down together while the button is held.
    const int deslocado = isDown() ? 1 : 0;
    if (alturaImagem > 0) {
        // The target is a square. The + 1 offsets QRect::center(), which rounds down for even
        // widths: in a width of 100 the centre is 49, so a 24-pixel picture starts at 38 and
        // leaves 38 on each side.
        const QRect alvo(conteudo.center().x() - alturaImagem / 2 + 1 + deslocado, y + deslocado, alturaImagem,
                         alturaImagem);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(alvo, m_pixmap);
        y += alturaImagem + espaco;
    }
    style()->drawItemText(&p, QRect(conteudo.left() + deslocado, y + deslocado, conteudo.width(), alturaTexto),
                          flags, palette(), isEnabled(), text(), QPalette::ButtonText);
    if (hasFocus()) {
        QStyleOptionFocusRect foco;
        foco.initFrom(this);
        foco.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &opt, this);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, foco);
    }
}

// --- frmAlert ---

frmAlert::frmAlert(OpcoesAlerta &opcoes)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_opcoes(opcoes)
{
    setObjectName(QStringLiteral("frmAlert"));
    setWindowTitle(QStringLiteral("Mensagem de Zelvani"));
    // The dialog has no parent, so window modality alone would have nothing to block; application
    // modality stops input to all the program's other windows.
    setWindowModality(Qt::ApplicationModal);
    // Without tracking, moves arrive only with a button held, and mouseMoveEvent could not take
    // the highlight off the link.
    setMouseTracking(true);
    setSizeGripEnabled(false);

    auto rotulo = [this](const char *nome, bool quebra) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(nome));
        // Plain text keeps a message with "<" or "&lt;" from being read as markup and shown
        // altered.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(quebra);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    m_lblTitulo = rotulo("lblTitulo", true);
    m_lblMsg = rotulo("lblMsg", true);
    m_lblPergunta = rotulo("lblPergunta", true);
    m_imgIcon = rotulo("imgIcon", false);
    for (int i = 0; i < NumBotoes; ++i) {
        auto *b = new BotaoAlerta(this);
        b->setObjectName(QStringLiteral("cmdOp%1").arg(i));
        // The index is captured by value, as the loop variable is gone by the time a button is
        // clicked.
        connect(b, &QPushButton::clicked, this, [this, i] { premido(i); });
        m_botoes << b;
    }
    m_lstOpcoes = new QListWidget(this);
    m_lstOpcoes->setObjectName(QStringLiteral("lstOpcoes"));
    m_lstOpcoes->setSelectionMode(QAbstractItemView::SingleSelection);
    // The filter sees Enter and Esc before the list does and turns them into button presses.
    m_lstOpcoes->installEventFilter(this);
    connect(m_lstOpcoes, &QListWidget::itemDoubleClicked, this, [this] { m_botoes[0]->click(); });
    m_chkNaoVoltaVer = new QCheckBox(QStringLiteral("Não &Voltar a Ver esta Mensagem"), this);
    m_chkNaoVoltaVer->setObjectName(QStringLiteral("chkNaoVoltaVer"));
    m_lblCheckBoxLabel = rotulo("lblCheckBoxLabel", true);
    m_lblLink = rotulo("lblLink", false);
    m_lblLink->setCursor(Qt::PointingHandCursor);
    m_lblLink->setMouseTracking(true);
    m_lblLink->installEventFilter(this);
    m_lblLinkDescription = rotulo("lblLinkDescription", false);

    for (int i = 0; i + 1 < NumBotoes; ++i)
        setTabOrder(m_botoes[i], m_botoes[i + 1]);

    // The family is kept from the start so that each layout begins from it; an alert in the
    // point-of-sale font leaves no trace in the next one.
    m_familia = QApplication::font().family();
    // Designed size until the first layout; the window-icon and picture decoration of the
    // screens has nothing to add here, the pictures come from the keyword lists.
    resize(pixels(9645, false), pixels(4590, true));
    EDiv::partilhado().CenterForm(this, nullptr);
}

frmAlert::~frmAlert() = default;

int frmAlert::pixels(int twips, bool vertical) const { return Twips::paraPixels(this, twips, eixo(vertical)); }

QRect frmAlert::pixels(const QRect &t) const { return Twips::paraPixels(this, t); }

// Returns the reused window to a blank state with n buttons, 1 to NumBotoes. It must run first in
// an operation, since it clears the texts, the list and the indexes that the later steps fill.
void frmAlert::PreparaDialogo(int n)
{
    Ponteiro::normal(); // an hourglass set by the caller ends here
    for (int i = NumBotoes - 1; i >= 0; --i) {
        BotaoAlerta *b = m_botoes[i];
        b->setDefault(false);
        b->setText(QString());
        b->setVisible(i < n);
    }
    m_maiorIndice = n - 1;
    // Lets primeiraActivacao place the focus again for the new alert.
    m_activado = false;
    // -1 means no such button; defineDefault and defineEsc replace it only with the index of a
    // shown button.
    m_indiceDefault = -1;
    m_indiceEsc = -1;
    m_modoLista = false;

    m_lstOpcoes->clear();
    m_lstOpcoes->setEnabled(false);
    m_lstOpcoes->hide();
    m_lblPergunta->clear();
    m_lblMsg->clear();
    m_lblTitulo->clear();
    m_chkNaoVoltaVer->hide();
    m_chkNaoVoltaVer->setEnabled(false);
    // Makes NaoVoltaVer() answer 0 after an alert that does not offer the check box, whatever the
    // previous one left.
    m_chkNaoVoltaVer->setChecked(false);
    m_lblCheckBoxLabel->hide();
    m_lblCheckBoxLabel->setEnabled(false);
    m_lblLink->hide();
    m_lblLink->setEnabled(false);
    m_lblLinkDescription->hide();
}

void frmAlert::poeTextos(const QString &titulo, const QString &mensagem, const QString &pergunta)
{
    m_lblTitulo->setText(titulo);
    m_lblMsg->setText(mensagem);
    m_lblPergunta->setText(pergunta);
}

void frmAlert::poeCaptions(const QStringList &captions)
{
    // Captions beyond the buttons are ignored; a button without a caption keeps the blank one from
    // PreparaDialogo.
    for (int i = 0; i < captions.size() && i < NumBotoes; ++i)
        m_botoes[i]->setText(captions[i]);
}

void frmAlert::defineDefault(int indice)
{
    // An index outside the shown buttons leaves no default, no Esc button and no focus.
    if (indice < 0 || indice > m_maiorIndice)
        return;
    m_indiceDefault = indice;
    // Esc follows the default until defineEsc says otherwise, so defineEsc has to be called after
    // this method or its choice is overwritten.
    m_indiceEsc = indice;
    m_botoes[indice]->setDefault(true);
}

void frmAlert::defineEsc(int indice)
{
    // A shown button answers Esc in place of the default one (a question that must not be
    // confirmed by a stray Esc); any other index leaves Esc on the default.
    if (indice >= 0 && indice <= m_maiorIndice)
        m_indiceEsc = indice;
}

// Needs the captions in place, since each button's picture is found by its text.
void frmAlert::AplicaImagens(int Icon)
{
    // Values outside 0 to 4 become -1, which the layout reads as no icon and so reserves no space
    // for one.
    m_iconeMostrado = (Icon >= 0 && Icon <= 4) ? Icon : -1;
    for (BotaoAlerta *b : std::as_const(m_botoes)) {
        const QString chave = AlertaImagens::chaveParaCaption(b->text());
        if (!chave.isEmpty())
            b->setImagem(chave);
    }
}

// Works in a fixed order: fonts, then the texts gathered from the widgets, then measuring, then
// geometry. A font or caption set after the measuring would no longer fit its rectangle.
void frmAlert::DispoeDialogo()
{
    const QString familia = m_opcoes.fontePOS ? familiaPOS(m_familia) : m_familia;
    m_lblTitulo->setFont(fonte(ElementoAlerta::Titulo, familia));
    m_lblMsg->setFont(fonte(ElementoAlerta::Mensagem, familia));
    m_lblPergunta->setFont(fonte(ElementoAlerta::Pergunta, familia));
    m_lstOpcoes->setFont(fonte(ElementoAlerta::Lista, familia));
    m_chkNaoVoltaVer->setFont(fonte(ElementoAlerta::CheckBox, familia));
    m_lblCheckBoxLabel->setFont(fonte(ElementoAlerta::Explicacao, familia));
    m_lblLink->setFont(fonte(ElementoAlerta::Link, familia));
    m_lblLinkDescription->setFont(fonte(ElementoAlerta::LinkDescricao, familia));
    for (BotaoAlerta *b : std::as_const(m_botoes))
        b->setFont(fonteBotao(familia));

    EntradaAlerta e;
    e.titulo = m_lblTitulo->text();
    e.mensagem = m_lblMsg->text();
    e.pergunta = m_lblPergunta->text();
    e.botoes = m_maiorIndice + 1;
    e.icone = m_iconeMostrado >= 0;
    e.modoLista = m_modoLista;
    for (int i = 0; i < m_lstOpcoes->count(); ++i)
        e.lista << m_lstOpcoes->item(i)->text();
    e.checkBox = m_opcoes.mostraNaoVoltaPerguntar;
    e.checkBoxCaption = m_opcoes.checkBoxCaption;
    e.checkBoxLabel = m_opcoes.checkBoxLabel;
    e.link = m_opcoes.linkLabel;
    e.linkDescricao = m_opcoes.linkDescription;
    // Set here, after the font and before the measurer is used, because the check box is measured
    // through its own sizeHint().
    m_chkNaoVoltaVer->setText(e.checkBoxCaption);

    // The caption in a title bar's bold, with room for the bar's icon and buttons.
    QFont legenda = QApplication::font();
    legenda.setBold(true);
    // Passed on in twips so that the layout can take the title bar into account when it settles
    // the window's width.
    e.larguraLegenda = Twips::dePixels(this, QFontMetrics(legenda, this).horizontalAdvance(windowTitle()) + MargemLegenda,
                                       eixo(false));

    const MedidorQt medidor(this, familia, m_chkNaoVoltaVer);
    // The leading :: calls the free layout function; without it the name would find this same
    // method.
    m_layout = ::DispoeDialogo(e, medidor);

    QPalette paleta = m_lblTitulo->palette();
    paleta.setColor(QPalette::WindowText, m_opcoes.titleColor);
    m_lblTitulo->setPalette(paleta);
    // The measurer has already broken lines by the same rule on its own copy, so changing the
    // labels' text only now does not alter their size.
    for (QLabel *l : {m_lblTitulo, m_lblMsg, m_lblPergunta})
        l->setText(linhas(l->text()));
    m_lblTitulo->setGeometry(pixels(m_layout.titulo));
    m_lblMsg->setGeometry(pixels(m_layout.mensagem));
    m_lblPergunta->setGeometry(pixels(m_layout.pergunta));

    if (e.icone) {
        const QRect r = pixels(m_layout.icone);
        // The picture is square, so the shorter side of its rectangle sets its size.
        m_imgIcon->setPixmap(AlertaImagens::icone(m_iconeMostrado, std::min(r.width(), r.height())));
        m_imgIcon->setGeometry(r);
        m_imgIcon->show();
    } else {
        m_imgIcon->hide();
    }

    if (m_modoLista) {
        m_lstOpcoes->setGeometry(pixels(m_layout.lista));
        m_lstOpcoes->setEnabled(true);
        m_lstOpcoes->show();
    }

    if (e.checkBox) {
        m_chkNaoVoltaVer->setEnabled(true);
        // Only the value 1 starts the box checked; any other leaves it unchecked.
        m_chkNaoVoltaVer->setChecked(m_opcoes.naoVoltaVerDefault == 1);
        m_chkNaoVoltaVer->setGeometry(pixels(m_layout.checkBox));
        m_chkNaoVoltaVer->show();
        m_lblCheckBoxLabel->setText(linhas(e.checkBoxLabel));
        m_lblCheckBoxLabel->setEnabled(true);
        m_lblCheckBoxLabel->setGeometry(pixels(m_layout.explicacao));
        m_lblCheckBoxLabel->show();
    }

    if (!e.link.isEmpty()) {
        m_lblLink->setText(e.link);
        m_lblLink->setEnabled(true);
        m_lblLink->setGeometry(pixels(m_layout.link));
        m_lblLink->show();
        // Nested in the link's branch: a description without a link text is not shown.
        if (!e.linkDescricao.isEmpty()) {
            m_lblLinkDescription->setText(e.linkDescricao);
            m_lblLinkDescription->setGeometry(pixels(m_layout.linkDescricao));
            m_lblLinkDescription->show();
        }
    }

    // Only the shown buttons are placed; the hidden ones keep their old geometry.
    for (int i = 0; i <= m_maiorIndice; ++i)
        m_botoes[i]->setGeometry(pixels(m_layout.botoes[i]));

    // A fixed size keeps the user from resizing a window whose contents do not follow. The
    // centring comes last, once this size is known.
    setFixedSize(pixels(m_layout.cliente.width(), false), pixels(m_layout.cliente.height(), true));
    // A window shown before keeps its platform size unless told again.
    if (QWindow *w = windowHandle())
        w->resize(size());
    EDiv::partilhado().CenterForm(this, nullptr);
}

int frmAlert::mostra()
{
    // A window-manager close acts as the Esc button, so the answer starts as the Esc answer.
    m_premido = static_cast<qint16>(m_modoLista ? 0 : (m_indiceEsc >= 0 ? m_indiceEsc + 1 : 0));
    QCoreApplication::processEvents();

    // Stacked over the active window and kept off the task bar, yet centred on the screen.
    if (QWidget *activo = QApplication::activeWindow(); activo && activo != this) {
        // Forces the native window into existence; before the first display windowHandle() would
        // be null and the transient parent could not be set.
        winId();
        if (QWindow *w = windowHandle())
            w->setTransientParent(activo->window()->windowHandle());
    }
    exec();
    // The answer is taken from m_premido, and the options are reset before returning so that those
    // of one alert do not reach the next. The check box is left alone and can still be read
    // through NaoVoltaVer().
    const int resultado = m_premido;
    RepoeOpcoes();
    return resultado;
}

void frmAlert::RepoeOpcoes()
{
    m_opcoes.repoe();
}

void frmAlert::premido(int indice)
{
    // In list mode the answer is a row, not a button: the third row confirmed gives 3, while the
    // second button, or no selection, gives 0. A row can be current without being selected, hence
    // the separate test.
    if (m_modoLista) {
        const int linha = m_lstOpcoes->currentRow();
        const bool seleccionada = linha >= 0 && m_lstOpcoes->item(linha)->isSelected();
        m_premido = static_cast<qint16>(indice == 1 ? 0 : (seleccionada ? linha + 1 : 0));
    } else {
        // Counts from 1, so the third button (index 2) answers 3 and 0 stays free for no answer.
        m_premido = static_cast<qint16>(indice + 1);
    }
    // done() closes without passing through reject(), so a press that began in reject() does not
    // come back to it.
    done(m_premido);
}

void frmAlert::reject()
{
    // Esc and the window manager's close press the Esc button; without one they do nothing.
    if (m_modoLista)
        m_botoes[1]->click();
    else if (m_indiceEsc >= 0)
        m_botoes[m_indiceEsc]->click();
}

// Called both on show and on every activation, whichever comes first. The flag gives the focus
// only once per alert, so coming back from another window does not move it from where the user
// left it; the link's colour is reset each time.
void frmAlert::primeiraActivacao()
{
    corLink(false);
    if (m_activado)
        return;
    m_activado = true;
    if (m_modoLista)
        m_lstOpcoes->setFocus(Qt::ActiveWindowFocusReason);
    else if (m_indiceDefault >= 0)
        m_botoes[m_indiceDefault]->setFocus(Qt::ActiveWindowFocusReason);
}

void frmAlert::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    primeiraActivacao();
}

bool frmAlert::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate)
        primeiraActivacao();
    return QDialog::event(e);
}

bool frmAlert::eventFilter(QObject *obj, QEvent *e)
{
    // Returning true stops the key here; passed on, it would also reach the list and the dialog,
    // which have their own answer to Enter and Esc. The second button exists for the user whenever
    // the list is shown, as AlertList prepares two.
    if (obj == m_lstOpcoes && e->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(e)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            m_botoes[0]->click();
            return true;
        }
        if (tecla == Qt::Key_Escape) {
            m_botoes[1]->click();
            return true;
        }
    } else if (obj == m_lblLink) {
        switch (e->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove: corLink(true); break;
        case QEvent::Leave: corLink(false); break;
        // Acts on release of the left button only, and the event still goes on to the base class.
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton)
                clicaLink();
            break;
        default: break;
        }
    }
    return QDialog::eventFilter(obj, e);
}

// A move that reaches the dialog itself is outside the link, so the highlight ends even if no
// Leave event came.
void frmAlert::mouseMoveEvent(QMouseEvent *e)
{
    corLink(false);
    QDialog::mouseMoveEvent(e);
}

void frmAlert::corLink(bool sobre)
{
    QPalette p = m_lblLink->palette();
    p.setColor(QPalette::WindowText, sobre ? QColor(Qt::blue) : QColor(Qt::black));
    m_lblLink->setPalette(p);
}

void frmAlert::clicaLink()
{
    // The method is called by name, without argument (no screen passes any). Its failure
    // is ignored: nothing may leave the dialog's event handler.
    if (QObject *alvo = m_opcoes.linkObject.data(); alvo && !m_opcoes.linkObjectProcedure.isEmpty()) {
        // invokeMethod returns false when the target has no such method; that result is dropped as
        // well.
        try {
            QMetaObject::invokeMethod(alvo, m_opcoes.linkObjectProcedure.toUtf8().constData());
        } catch (...) {
        }
    }
}

// Readable after an operation returns, until the next one clears the box in PreparaDialogo.
int frmAlert::NaoVoltaVer() const { return m_chkNaoVoltaVer->isChecked() ? 1 : 0; }

// --- Operations ---

int frmAlert::AlertInfo(const QString &Titulo, const QString &Mensagem, int Icon, const QString &CapBotao)
{
    PreparaDialogo(1);
    poeTextos(Titulo, Mensagem, QString());
    poeCaptions({CapBotao});
    // The only button is both default and Esc, so the answer is 1 however the window is closed.
    defineDefault(0);
    AplicaImagens(Icon);
    DispoeDialogo();
    return mostra();
}

int frmAlert::AlertYesNo(const QString &Titulo, const QString &Mensagem, const QString &Pergunta, int Icon,
                         const QString &CapBotao1, const QString &CapBotao2, int DefaultIndex, int EscIndex)
{
    PreparaDialogo(2);
    poeTextos(Titulo, Mensagem, Pergunta);
    poeCaptions({CapBotao1, CapBotao2});
    // With DefaultIndex 1 and EscIndex 2, Enter answers 1 and Esc 2. An EscIndex of 0 becomes -1,
    // is ignored and leaves Esc on the default; if neither is valid, only a button closes the
    // window.
    defineDefault(DefaultIndex - 1);
    defineEsc(EscIndex - 1);
    AplicaImagens(Icon);
    DispoeDialogo();
    return mostra();
}

int frmAlert::Alert3Op(const QString &Titulo, const QString &Mensagem, const QString &Pergunta, int Icon,
                       const QString &CapBotao1, const QString &CapBotao2, const QString &CapBotao3,
                       int DefaultIndex, int EscIndex)
{
    PreparaDialogo(3);
    poeTextos(Titulo, Mensagem, Pergunta);
    poeCaptions({CapBotao1, CapBotao2, CapBotao3});
    // With three buttons the highest index is 2: a DefaultIndex of 4 becomes 3 and sets nothing.
    defineDefault(DefaultIndex - 1);
    defineEsc(EscIndex - 1);
    AplicaImagens(Icon);
    DispoeDialogo();
    return mostra();
}

int frmAlert::Alert4Op(const QString &Titulo, const QString &Mensagem, const QString &Pergunta, int Icon,
                       const QString &CapBotao1, const QString &CapBotao2, const QString &CapBotao3,
                       const QString &CapBotao4, int DefaultIndex, int EscIndex)
{
    // Uses every button there is; a fifth option would need a larger NumBotoes.
    PreparaDialogo(4);
    poeTextos(Titulo, Mensagem, Pergunta);
    poeCaptions({CapBotao1, CapBotao2, CapBotao3, CapBotao4});
    defineDefault(DefaultIndex - 1);
    defineEsc(EscIndex - 1);
    AplicaImagens(Icon);
    DispoeDialogo();
    return mostra();
}

int frmAlert::AlertDelete(const QString &Titulo, const QString &Mensagem, const QString &Pergunta)
{
    PreparaDialogo(2);
    poeTextos(Titulo, Mensagem, Pergunta);
    poeCaptions({QStringLiteral("&Sim"), QStringLiteral("&Não")});
    // "Não" is both default and Esc, so a stray Enter, Esc or close answers 2; only choosing
    // "&Sim" gives 1.
    defineDefault(1);
    AplicaImagens(4);
    DispoeDialogo();
    return mostra();
}

int frmAlert::AlertList(const QString &Titulo, const QString &Mensagem, const QString &Pergunta, int Icon,
                        QString &CapBotao1, QString &CapBotao2, int DefaultIndex, const QVariantList &List)
{
    PreparaDialogo(2);
    poeTextos(Titulo, Mensagem, Pergunta);
    // The captions are references: a default filled in here is also seen by the caller afterwards.
    if (CapBotao1.isEmpty())
        CapBotao1 = QStringLiteral("&Selecionar");
    if (CapBotao2.isEmpty())
        CapBotao2 = QStringLiteral("&Cancelar");
    poeCaptions({CapBotao1, CapBotao2});
    // Set after PreparaDialogo, which turns it off, and before DispoeDialogo and mostra, which
    // read it.
    m_modoLista = true;
    for (const QVariant &v : List) {
        const QString texto = v.toString();
        // Empty entries get no row, so DefaultIndex and the answer count shown rows and not
        // positions in List: from "A", "", "B", choosing "B" answers 2.
        if (!texto.isEmpty())
            m_lstOpcoes->addItem(texto);
    }
    // Outside the rows, 0 included, nothing is selected, and the first button then answers 0 until
    // the user picks one.
    if (DefaultIndex >= 1 && DefaultIndex <= m_lstOpcoes->count())
        m_lstOpcoes->setCurrentRow(DefaultIndex - 1);
    else
        m_lstOpcoes->setCurrentRow(-1);
    // This also points m_indiceEsc at the first button, without effect here: reject() and mostra()
    // test m_modoLista before they look at it.
    defineDefault(0); // the first button answers Enter, the second Esc
    AplicaImagens(Icon);
    DispoeDialogo();
    return mostra();
}
