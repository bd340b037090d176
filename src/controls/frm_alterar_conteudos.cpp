/*
 * Runs a small modal dialog that edits one value and returns it as a QVariant. The constructor
 * builds an editor for each kind of value, hidden and placed below the visible area; `Carregar_`
 * brings the one its flags ask for under the label, loads it, waits for the dialog to close and
 * reads the result by the same flags. The event filter serves the plain line edits, selecting
 * their text on entry and tidying numbers on leaving. The window lives on the stack of
 * `Carregar_`, so it lasts for a single call.
 */
#include "controls/frm_alterar_conteudos.h"

#include "app/decora_form.h"
#include "app/registo_ecras.h"
#include "controls/controlo_base.h"
#include "controls/edatas.h"
#include "controls/numero_lido.h"
#include "controls/valor.h"
#include "util/ediv.h"
#include "util/numeros.h"
#include "util/registo_forms.h"
#include "util/runtime_error.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

int px(int twips, Qt::Orientation o = Qt::Horizontal) { return ControloBase::twipsParaPixels(nullptr, twips, o); }

QRect rectTwips(int x, int y, int w, int h) { return ControloBase::rectTwips(nullptr, x, y, w, h); }

QFont fonte975(const QWidget *w)
{
    QFont f = w->font();
    f.setPointSizeF(9.75);
    return f;
}

void marca(QWidget *w) { w->setProperty("Tag", QStringLiteral("1")); }

QLineEdit *caixa(QWidget *pai, const char *nome, const QRect &r, bool direita)
{
    auto *c = new QLineEdit(pai);
    c->setObjectName(QLatin1String(nome));
    c->setGeometry(r);
    if (direita)
        c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    c->setFont(fonte975(c));
    c->hide();
    marca(c);
    return c;
}

QPushButton *botao(QWidget *pai, const char *nome, const QString &texto, const QRect &r)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    b->setGeometry(r);
    // Enter moves between the fields here: no button answers it.
    b->setAutoDefault(false);
    b->setDefault(false);
    marca(b);
    return b;
}

} // namespace

frmAlterarConteudos::frmAlterarConteudos(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAlterarConteudos"));
    setWindowTitle(QStringLiteral("Alterar Conteudo"));
    setModal(true);
    // The editors are created at 2640 twips and lower, outside this height of 2130, until
    // `mostraEditor` moves one up.
    setFixedSize(px(5055), px(2130, Qt::Vertical));
    marca(this);

    m_lbl = new QLabel(QStringLiteral("Campo a Alterar "), this);
    m_lbl->setObjectName(QStringLiteral("lblCampoAlterar"));
    m_lbl->setGeometry(rectTwips(120, 120, 4815, 435));
    m_lbl->setFont(fonte975(m_lbl));

    m_valor = new Valor(this);
    m_valor->setObjectName(QStringLiteral("evalValor"));
    m_valor->setGeometry(rectTwips(1680, 3000, 2895, 315));
    m_valor->setComprimento(18);
    m_valor->setDecimais(2);
    m_valor->setSeparador(QStringLiteral("."));
    m_valor->setDisabledPreto(true);
    m_valor->setTag(QStringLiteral("1"));
    m_valor->hide();

    m_inteiro = caixa(this, "eintInteiro", rectTwips(1680, 2640, 2895, 315), true);
    m_inteiro->setText(QStringLiteral("1"));

    m_data = new Edatas(this);
    m_data->setObjectName(QStringLiteral("edatData"));
    m_data->setGeometry(rectTwips(1680, 4080, 2895, 360));
    m_data->setTag(QStringLiteral("1"));
    m_data->hide();

    m_texto = caixa(this, "txtTexto", rectTwips(1680, 3360, 2910, 360), false);
    m_txtValor = caixa(this, "txtValor", rectTwips(1680, 3720, 2895, 315), true);
    // Replaces the 9.75 point font that `caixa` gave it with the dialog's own.
    m_txtValor->setFont(font());

    m_aceitar = botao(this, "cmdAceitar", QStringLiteral("&Aceitar"), rectTwips(120, 1320, 2295, 735));
    m_cancelar = botao(this, "cmdCancelar", QStringLiteral("&Cancelar"), rectTwips(2640, 1320, 2295, 735));
    connect(m_aceitar, &QPushButton::clicked, this, [this] {
        // Set before `accept` ends the event loop, since `Carregar_` decides by this flag and not
        // by the result of `exec`.
        m_aceite = true;
        accept();
    });
    connect(m_cancelar, &QPushButton::clicked, this, [this] {
        m_aceite = false;
        reject();
    });

    for (QLineEdit *c : {m_inteiro, m_texto, m_txtValor})
        c->installEventFilter(this);

    // Registration comes before the early return, so while `CriandoAcessos` is set the form is
    // still registered with all its controls, but gets no icon, centring or preparation.
    RegistoForms::registar(this);
    if (CriandoAcessos)
        return;
    setWindowIcon(IconeAplicacao());
    EDiv::CenterForm(this);
    Prepara_Form(this);
}

frmAlterarConteudos::~frmAlterarConteudos() = default;

void frmAlterarConteudos::mostraEditor(QWidget *editor)
{
    // All editors go to this same spot, so two shown together would cover each other.
    editor->move(px(120), px(600, Qt::Vertical));
    editor->show();
}

bool frmAlterarConteudos::eventFilter(QObject *obj, QEvent *e)
{
    auto *c = qobject_cast<QLineEdit *>(obj);
    if (c && e->type() == QEvent::FocusIn) {
        EDiv::SelAoEntrar(c);
    } else if (c && e->type() == QEvent::FocusOut) {
        const auto razao = static_cast<QFocusEvent *>(e)->reason();
        // Switching windows or opening a popup, such as the context menu, is not leaving the
        // field: the text must not be rewritten while the user is still on it.
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason) {
            if (c == m_inteiro) {
                c->setText(NumeroLido::ler(c->text()).textoSimples());
            } else if (c == m_txtValor) {
                try {
                    // Rewrites the amount with the number of decimals the caller asked for.
                    c->setText(EDiv::FDNum(TextoParaMoeda(c->text()), m_decimais));
                } catch (const RuntimeError &) {
                    // too large for an amount: the text stays as typed
                }
            }
        }
    }
    return QDialog::eventFilter(obj, e);
}

// Blocks until the dialog closes. The flags are tested one by one, not as alternatives, both when
// loading and when reading back, so callers should set just one.
QVariant frmAlterarConteudos::Carregar_(const QString &strNome_LBL, const QString &strConteudo_G, bool blnValor,
                                        bool blnInteiro, bool blnData, bool blnTexto, const QString &strCaption_Form,
                                        bool blntxtValor, int lngNumDecimais_, QWidget *parent)
{
    frmAlterarConteudos janela(parent);
    frmAlterarConteudos *f = &janela;
    f->m_lbl->setText(strNome_LBL);
    f->m_decimais = lngNumDecimais_;

    if (blnValor) {
        f->mostraEditor(f->m_valor);
        try {
            f->m_valor->setValor(TextoParaMoeda(strConteudo_G));
        } catch (const RuntimeError &) {
            // Content that cannot be converted to an amount opens the editor on a default `Moeda`
            // instead of stopping the dialog.
            f->m_valor->setValor(Moeda());
        }
    }
    if (blnInteiro) {
        f->mostraEditor(f->m_inteiro);
        f->m_inteiro->setText(NumeroLido::ler(strConteudo_G).textoSimples());
    }
    if (blnData) {
        f->mostraEditor(f->m_data);
        // Takes the content year first, as `ConteudoAMD` gives it back below; blank content opens
        // an empty date.
        f->m_data->setConteudoAMD(strConteudo_G);
    }
    if (blnTexto) {
        f->mostraEditor(f->m_texto);
        f->m_texto->setText(strConteudo_G);
        // Free text gets more room: the box grows from 2910 to 4790 twips and, starting at 120,
        // ends at 4910, inside the new width of 5200.
        f->setFixedWidth(px(5200));
        f->m_texto->resize(px(4790), f->m_texto->height());
    }

    // Stays as it is when the dialog is cancelled, and is what the caller then receives.
    QVariant resultado = vazio();
    f->setWindowTitle(strCaption_Form);
    f->exec();

    // Closed by its title bar's box: as cancelled.
    if (f->m_aceite) {
        if (blnValor)
            resultado = QVariant::fromValue(f->m_valor->valor());
        // The text is parsed again here, so the result does not depend on the field having lost
        // the focus first.
        if (blnInteiro)
            resultado = NumeroLido::ler(f->m_inteiro->text()).real();
        if (blnData)
            resultado = f->m_data->ConteudoAMD();
        if (blnTexto)
            resultado = f->m_texto->text();
        if (blntxtValor)
            resultado = f->m_txtValor->text();
    }
    return resultado;
}
