#pragma once
// What every input control of the screens has in common.
//
// - Sizes are given in twips (1440 per logical inch); a control is never lower than 315.
// - The control is the focus unit: its inner box is its focus proxy, and the Tag the screens
//   set ("1": Enter and Esc move between fields) lives on the control, where the keyboard
//   routine reads it.
// - Focus gain and loss are those of the control as a unit. A message box or a popup taking
//   the keyboard for a moment is no loss (otherwise every message a control shows from its
//   own focus-loss treatment would run that treatment again); leaving for another control of
//   the same window is, even when it happens after the window was inactive.
// - DisabledPreto: a disabled control takes no input while its inner box keeps the colours
//   of an enabled one.
// - Key events reach the screens as the classic codes: KeyAscii of a typed character,
//   KeyCode (virtual-key code) and Shift (1 Shift, 2 Ctrl, 4 Alt) of a key.
// - Select-all selects the box's whole text; a control that checks pastes gets every text
//   pasted into its box (keys, context menu, middle button) through colagem() first.

#include <QClipboard>
#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <optional>

class QKeyEvent;

class ControloBase : public QWidget {
    Q_OBJECT
public:
    explicit ControloBase(QWidget *parent = nullptr);
    ~ControloBase() override;

    static constexpr int kAlturaMinimaTwips = 315;

    // Twips to pixels and back, at 1440 per logical inch of the widget's screen (the primary
    // screen when `w` is null); halves round to even. The conversions of util/twips.h.
    static int twipsParaPixels(const QWidget *w, int twips, Qt::Orientation o = Qt::Vertical);
    static int pixelsParaTwips(const QWidget *w, int pixels, Qt::Orientation o = Qt::Vertical);
    // A rectangle given in twips, in pixels of the widget's screen.
    static QRect rectTwips(const QWidget *w, int x, int y, int largura, int altura);

    // The Tag the screens give the control ("" at creation).
    QString tag() const;
    void setTag(const QString &tag);

    // The colours live on the control's palette, where the inner box takes them from, in both
    // the normal and the DisabledPreto look.
    QColor BackCor() const;
    void setBackCor(const QColor &cor);
    QColor ForeCor() const;
    void setForeCor(const QColor &cor);

    // True at creation.
    bool disabledPreto() const { return m_disabledPreto; }
    void setDisabledPreto(bool valor);

    // The code of the character a key event types, as the classic KeyPress gets it
    // (Windows-1252; Enter 13, Esc 27, Backspace 8, Tab 9, Ctrl+letter 1-26), or -1 when the
    // event types nothing.
    static int codigoCaracter(const QKeyEvent *e);
    // The virtual-key code of a key event (0 when it has none).
    static int codigoTecla(const QKeyEvent *e);
    // The Shift mask of the modifiers: 1 Shift, 2 Ctrl, 4 Alt.
    static int mascaraShift(Qt::KeyboardModifiers m);

    // The control holds the focus as a unit (its box has it, or had it when a message box
    // or popup took the keyboard).
    bool comFoco() const { return m_comFoco; }

protected:
    // Makes `caixa` the inner box: focus proxy of the control, watched for focus gain and
    // loss, and given the DisabledPreto colours. Call once, from the constructor.
    void defineCaixa(QWidget *caixa);
    QWidget *caixa() const { return m_caixa; }
    // Further inner widgets that keep the enabled look under DisabledPreto.
    void acrescentaParteVisivel(QWidget *parte);

    // The lowest height the control takes: 315 twips, or the height the box's font needs.
    int alturaMinima() const;

    // The control as a unit got or lost the keyboard focus.
    virtual void focoGanho() {}
    virtual void focoPerdido() {}

    // Pastes into the box go through colagem() (call once, from the constructor). Dropped
    // text is not taken: it would reach the box unchecked.
    void filtraColagens();
    // The text to put in place of the box's selection when `colado` is pasted between
    // `antes` and `depois`, or nothing to refuse it (the box then stays as it was).
    virtual std::optional<QString> colagem(const QString &antes, const QString &colado, const QString &depois) const;
    // Select-all and paste typed in the box are done here and never reach the controls'
    // character filters. True when `k` was one of them (the event is then done with).
    bool atalhoDeEdicao(const QKeyEvent *k);

    bool eventFilter(QObject *obj, QEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void quandoFocoMuda(QWidget *antes, QWidget *agora);
    void perde();
    void aplicaCores();
    void cola(QClipboard::Mode modo);
    void menuDeContexto(const QPoint &posicaoGlobal);

    QPointer<QWidget> m_caixa;
    QList<QPointer<QWidget>> m_partes;
    bool m_comFoco = false;
    bool m_disabledPreto = true;
    bool m_filtraColagens = false;
};
