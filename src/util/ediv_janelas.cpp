// EDiv: placing and sizing windows, and enabling groups of a form's controls.
#include "util/ediv.h"

#include "util/arredonda.h"
#include "util/controlos_entrada.h"
#include "util/registo_forms.h"
#include "util/runtime_error.h"
#include "util/twips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QWindow>

#include <cmath>
#include <limits>

namespace {

int dpiX(const QWidget *w) { return Twips::dpi(w, Qt::Horizontal); }

int dpiY(const QWidget *w) { return Twips::dpi(w, Qt::Vertical); }

// The number a Tag reads as: its leading numeric part, "" and text 0.
double numeroTag(const QWidget *w)
{
    // A widget without the property gives an empty text here and so reads as 0.
    const QString tag = w->property("Tag").toString();
    qsizetype i = 0;
    while (i < tag.size() && tag[i] == u' ')
        ++i;
    const qsizetype inicio = i;
    if (i < tag.size() && (tag[i] == u'-' || tag[i] == u'+'))
        ++i;
    // Points are taken as they come, so "2abc" gives 2, while "1.2.3" is cut out whole, fails the
    // conversion and gives 0.
    while (i < tag.size() && (tag[i].isDigit() || tag[i] == u'.'))
        ++i;
    bool ok = false;
    const double v = tag.mid(inicio, i - inicio).toDouble(&ok);
    return ok ? v : 0.0;
}

// The controls of a form in the form's control order.
QList<QWidget *> controlos(QWidget *forma)
{
    // The search is recursive: controls nested inside frames are in the list too, not just the
    // form's direct children.
    return forma ? forma->findChildren<QWidget *>() : QList<QWidget *>();
}

// QFrame is compared by its exact meta-object because labels and scroll areas derive from it, and
// a cast would take them for frames.
bool eMoldura(const QWidget *w)
{
    return qobject_cast<const QGroupBox *>(w) || w->metaObject() == &QFrame::staticMetaObject;
}

// The window a form is moved as: its MDI sub-window, or itself.
QWidget *janelaDe(QWidget *forma)
{
    // Moving a form that sits in a sub-window would shift it inside its own border, so callers
    // must move the sub-window instead.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(forma->parentWidget()))
        return sub;
    return forma;
}

} // namespace

// Centres the form's window over ParentForm, or without one over the MDI area it lives in, or else
// over the primary screen.
void EDiv::CenterForm(QWidget *FormX, QWidget *ParentForm)
{
    if (!FormX)
        return;
    QWidget *janela = janelaDe(FormX);
    const QSize tam = janela->frameGeometry().size();
    if (!ParentForm) {
        QRect area;
        // A sub-window's position counts from the viewport's corner, so the area starts at 0,0 and
        // not at the viewport's place on the screen.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(janela); sub && sub->mdiArea())
            area = QRect(QPoint(0, 0), sub->mdiArea()->viewport()->size());
        else if (const QScreen *s = QGuiApplication::primaryScreen())
            area = s->geometry();
        // With an area from 0 to 1920 and a window 800 wide, the left edge is 0 + 960 - 400 = 560.
        janela->move(area.left() + area.width() / 2 - tam.width() / 2,
                     area.top() + area.height() / 2 - tam.height() / 2);
        return;
    }
    QWidget *pai = janelaDe(ParentForm);
    const QRect p = pai->frameGeometry();
    // A parent smaller than the window would put the title bar above the parent, so the two tops
    // are aligned instead. With a parent at 100 and 600 high, a window of 400 goes to 300 - 200 +
    // 100 = 200, and one of 700 goes to 100.
    const int topo = p.height() >= tam.height() ? p.height() / 2 - tam.height() / 2 + p.top() : p.top();
    const int esquerda = p.width() >= tam.width() ? p.width() / 2 - tam.width() / 2 + p.left() : p.left();
    janela->move(esquerda, topo);
}

namespace {

// Frames are matched by name, so two frames of one name (or two unnamed ones) would walk
// into each other for ever: each frame is walked once per call.
void enableFrame(QWidget *frmForm, QWidget *fraFrame, bool blnValue, bool RecurseContainers,
                 QSet<const QWidget *> &percorridas)
{
    // Marked before the walk, so that a frame whose parent has the same name doesn't enter itself
    // again.
    percorridas.insert(fraFrame);
    const QString nome = fraFrame->objectName();
    for (QWidget *c : controlos(frmForm)) {
        const QWidget *contentor = c->parentWidget();
        // The parent is matched by name, not by pointer, so controls in another frame of the same
        // name change as well. A Tag of exactly "0" keeps a control out, and a frame with that Tag
        // isn't entered either.
        if (c->property("Tag").toString() == QLatin1String("0") || !contentor || contentor->objectName() != nome)
            continue;
        c->setEnabled(blnValue);
        // The one set is handed down through the recursion; a fresh set per level would lose the
        // protection against loops.
        if (RecurseContainers && eMoldura(c) && !percorridas.contains(c))
            enableFrame(frmForm, c, blnValue, RecurseContainers, percorridas);
    }
}

} // namespace

// Works on the controls whose parent bears the frame's name, not on the frame itself as such. With
// RecurseContainers the frames found inside are walked in the same way.
void EDiv::EnableFrame(QWidget *frmForm, QWidget *fraFrame, bool blnValue, bool RecurseContainers)
{
    if (!frmForm || !fraFrame)
        return;
    QSet<const QWidget *> percorridas;
    enableFrame(frmForm, fraFrame, blnValue, RecurseContainers, percorridas);
}

// Chooses controls by the prefix of their names, with names in "txt" handled in the first pass and
// the other prefixes in the second. A Tag above 1 takes a control out of both choices; a missing
// Tag reads as 0 and leaves it in.
void EDiv::ControlEnabled(QWidget *xForm, bool blnTrueFalse)
{
    if (!xForm)
        return;
    const QList<QWidget *> todos = controlos(xForm);
    for (QWidget *c : todos)
        if (numeroTag(c) <= 1 && c->objectName().startsWith(QLatin1String("txt")))
            c->setEnabled(blnTrueFalse);

    for (QWidget *c : todos) {
        const QString nome = c->objectName();
        if (nome.toLower() == QLatin1String("cmdcancelar"))
            c->setEnabled(true);
        if (numeroTag(c) > 1)
            continue;
        // These two copies serve the prefixes compared without regard to case; the ones tested
        // through comeca must match as written. So "EINTAno" is taken as "eint", but "CHKAno"
        // isn't taken as "chk". Names in "deci" are disabled whatever blnTrueFalse says.
        const QString m3 = nome.left(3).toUpper();
        const QString m4 = nome.left(4).toLower();
        auto comeca = [&nome](const char *p) { return nome.startsWith(QLatin1String(p)); };
        if (comeca("lvw"))
            continue;
        if (m3 == QLatin1String("PAG") || comeca("cmd") || comeca("chk") || comeca("edat") || comeca("eval")
            || comeca("lbl") || comeca("opt") || comeca("esel") || comeca("fra")
            || nome.left(5).toLower() == QLatin1String("sstab") || m4 == QLatin1String("eint")
            || m4 == QLatin1String("ecbm"))
            c->setEnabled(blnTrueFalse);
        else if (m4 == QLatin1String("deci"))
            c->setEnabled(false);
    }
}

// Estimates the client area from the outer frame of the top-level window less style metrics, and
// returns it in twips, 1440 to the inch. A null Form leaves both results untouched.
void EDiv::GetWindowClientSize(QWidget *Form, float &ByRefWidth, float &ByRefHeight, int WindowState)
{
    if (!Form)
        return;
    // With a frame 1000 wide and a metric 32 of 4, the factor 2.0 gives 998 - 8 = 990 pixels, and
    // 2.8 gives 998 - 11.2, rounded to 987. At 96 dpi those are 14850 and 14805 twips.
    const double k = WindowState == 2 ? 2.8 : 2.0;
    const QRect r = Form->window()->frameGeometry();
    const auto largura =
        static_cast<long>(ArredondaPar((r.width() - 2.0 * GetSystemMetricsPx(5)) - k * GetSystemMetricsPx(32)));
    // One title bar and one menu line are taken off, whether or not the window has a menu.
    const long altura = r.height() - GetSystemMetricsPx(4) - GetSystemMetricsPx(15);
    ByRefWidth = static_cast<float>(largura * 1440.0 / dpiX(Form));
    ByRefHeight = static_cast<float>(altura * 1440.0 / dpiY(Form));
}

// Starts from the same estimate as GetWindowClientSize, then takes off the client origin, so the
// result changes when the window is moved.
void EDiv::GetWindowClientSizeComDescontos(QWidget *Form, float &ByRefWidth, float &ByRefHeight, int WindowState)
{
    if (!Form)
        return;
    const double k = WindowState == 2 ? 2.8 : 2.0;
    QWidget *janela = Form->window();
    const QRect r = janela->frameGeometry();
    auto largura =
        static_cast<long>(ArredondaPar((r.width() - 2.0 * GetSystemMetricsPx(5)) - k * GetSystemMetricsPx(32)));
    long altura = r.height() - GetSystemMetricsPx(4) - GetSystemMetricsPx(15);
    // The pair taken as a screen point into client coordinates: less the client area's
    // position on the screen.
    const QPoint cliente = janela->mapToGlobal(QPoint(0, 0));
    // A width of 990 with the client area starting at 100 on the screen becomes 890.
    largura -= cliente.x();
    altura -= cliente.y();
    ByRefWidth = static_cast<float>(largura * 1440.0 / dpiX(Form));
    ByRefHeight = static_cast<float>(altura * 1440.0 / dpiY(Form));
}

// Answers in pixels from the screen and the Qt style. An index without a case gives 0, so a
// caller's sum goes on without that term.
int EDiv::GetSystemMetricsPx(int Index)
{
    switch (Index) {
    case 0:
    case 1: {
        const QScreen *s = QGuiApplication::primaryScreen();
        if (!s)
            return 0;
        return Index == 0 ? s->geometry().width() : s->geometry().height();
    }
    case 4: return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    case 5:
    case 6: return 1;
    case 15: {
        // This builds a real widget on each call, so the function belongs on the GUI thread.
        QMenuBar barra; // an empty bar has no height: one entry gives a menu line's
        barra.addMenu(QStringLiteral("Rotinas"));
        return barra.sizeHint().height();
    }
    case 32:
    case 33: return QApplication::style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    default: return 0;
    }
}

// Uses the horizontal resolution: 10 pixels at 96 dpi are 150 twips. A vertical length comes out
// right where both axes have the same dpi.
float EDiv::ConvertPixelToTwips(const QWidget *frmForm, int nPixels)
{
    return static_cast<float>(nPixels * 1440.0 / dpiX(frmForm));
}

int EDiv::ConvertTwipsToPixels(const QWidget *frmForm, int nTwips)
{
    return Twips::paraPixels(frmForm, nTwips, Qt::Horizontal);
}

QWidget *EDiv::GetControlParentForm(QWidget *ctrl)
{
    return RegistoForms::formaDe(ctrl);
}

void EDiv::SetCasasDecimaisEmValores(QWidget *xForm, int NumCasas, const QString &CtrlName, int Comprimento)
{
    const bool todos = CtrlName == QLatin1String("Todos");
    for (QWidget *c : controlos(xForm)) {
        const QString nome = c->objectName();
        if (todos ? !nome.startsWith(QLatin1String("eval")) : nome != CtrlName)
            continue;
        // A chosen control without the interface stops the loop with an error, and the controls
        // before it keep their new settings.
        auto *valor = dynamic_cast<IValor *>(c);
        if (!valor)
            throw RuntimeError(ErroNumero::PropriedadeNaoSuportada,
                               QStringLiteral("O objecto não suporta esta propriedade ou método"));
        valor->setDecimais(NumCasas);
        valor->setComprimento(Comprimento);
    }
}

void EDiv::SetMinMaxEmInteiros(QWidget *xForm, int Minimo, int Maximo, bool SetValCtrlToMin,
                               const QString &CtrlName)
{
    const bool todos = CtrlName == QLatin1String("Todos");
    for (QWidget *c : controlos(xForm)) {
        const QString nome = c->objectName();
        if (todos ? !nome.startsWith(QLatin1String("eint")) : nome != CtrlName)
            continue;
        // Unlike in SetCasasDecimaisEmValores, a chosen control without the interface is passed
        // over in silence.
        auto *inteiro = dynamic_cast<IInteiro *>(c);
        if (!inteiro)
            continue;
        // The limits go in before the value, so that Minimo is set with the new range already in
        // place.
        inteiro->setMinimo(Minimo);
        inteiro->setMaximo(Maximo);
        if (SetValCtrlToMin)
            inteiro->setValor(Minimo);
    }
}

// Forms are left out by name, so a second open form with frmForm's name also keeps its state.
void EDiv::EnableDisableForms(QWidget *frmForm, bool Value)
{
    const QString propria = frmForm ? frmForm->objectName() : QString();
    for (QWidget *f : RegistoForms::formas()) {
        const QString nome = f->objectName();
        if (nome != QLatin1String("WMenu") && nome != propria)
            f->setEnabled(Value);
    }
}

void EDiv::FormAlwaysOnTop(QWidget *mForm)
{
    if (!mForm)
        return;
    QSettings definicoes(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelvani"),
                         QStringLiteral("Zelvani"));
    definicoes.beginGroup(mForm->objectName());
    // A missing key reads as "0", but a key present with blank text fails the conversion and
    // throws.
    auto inteiro = [&definicoes](const char *chave) {
        const QString texto = TrimBrancos(definicoes.value(QLatin1String(chave), QStringLiteral("0")).toString());
        bool ok = false;
        const double v = texto.toDouble(&ok);
        if (!ok)
            throw RuntimeError(ErroNumero::TiposIncompativeis, QStringLiteral("Type mismatch"));
        // A whole number of the original's 32-bit kind.
        const double r = ArredondaPar(v);
        // The test is written in the negative so that a NaN, which fails both comparisons, also
        // ends in Overflow.
        if (!(r >= std::numeric_limits<qint32>::min() && r <= std::numeric_limits<qint32>::max()))
            throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Overflow"));
        return static_cast<long>(r);
    };
    // Both positions are read before the window is touched, so a bad setting throws and leaves it
    // as it was.
    const long x = inteiro("X");
    const long y = inteiro("Y");
    // Twips per pixel, rounded to a whole number: 15 at 96 dpi, 10 at 144.
    const auto twipsX = static_cast<long>(ArredondaPar(1440.0 / dpiX(mForm)));
    const auto twipsY = static_cast<long>(ArredondaPar(1440.0 / dpiY(mForm)));
    QWidget *janela = janelaDe(mForm);
    // Changing a window flag hides the window in Qt, so its visibility is noted first and restored
    // at the end.
    const bool visivel = janela->isVisible();
    janela->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A stored 3000 at 15 twips per pixel lands at 200. The lower bound of 1 keeps a very high
    // dpi, where the quotient rounds to 0, from dividing by zero.
    janela->move(static_cast<int>(x / std::max(1L, twipsX)), static_cast<int>(y / std::max(1L, twipsY)));
    if (visivel)
        janela->show();
}

void EDiv::MudaResolucao(int, int)
{
    // The screen resolution is the desktop session's to change, not a program's.
}

void EDiv::RowListview(QAbstractItemView *Hwnd)
{
    if (Hwnd)
        Hwnd->setSelectionBehavior(QAbstractItemView::SelectRows);
}

void EDiv::PrintLvwColWidths(QAbstractItemView *)
{
    // A development aid of the original: it read the columns and showed nothing.
}
