#pragma once
// `Inteiro`: a whole number between two limits, typed or stepped with the up-down buttons
// or the arrow keys. Typing above the maximum is answered at once; a number below the
// minimum when the field is validated; leaving the field clamps the text into the limits.

#include "controls/controlo_base.h"
#include "util/controlos_entrada.h"

#include <QColor>
#include <QFont>
#include <QVariant>

class QLineEdit;
class QToolButton;

class Inteiro : public ControloBase, public IInteiro {
    Q_OBJECT
public:
    explicit Inteiro(QWidget *parent = nullptr);
    ~Inteiro() override;

    static constexpr int kLarguraBotoesTwips = 240;

    // The box's number as a 16-bit integer (halves to even), 0 when it does not fit.
    int valor() const;
    // Lowered to the maximum, raised to the minimum, then given to the buttons (and the box).
    void setValor(const QVariant &valor) override;

    QFont Fonte() const;
    void setFonte(const QFont &fonte);

    int Maximo() const { return m_maximo; }
    void setMaximo(int maximo) override;
    int Minimo() const { return m_minimo; }
    void setMinimo(int minimo) override;

    void Refresh() { update(); }

    // A locked box ignores typing; its buttons are disabled.
    bool Locked() const;
    void setLocked(bool locked);

    void ActFontSize();

    QLineEdit *Hwnd() const { return m_caixa; }
    // The buttons' value (what the up-down steps from).
    int valorBotoes() const { return m_valorBotoes; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void Change();
    void KeyPress(int &KeyAscii);
    void ShowCalculadora();
    void MouseDown(int Button, int Shift, float X, float Y);
    void KeyUp(int &KeyCode, int &Shift);

protected:
    void focoGanho() override;
    void focoPerdido() override;
    bool eventFilter(QObject *obj, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    std::optional<QString> colagem(const QString &antes, const QString &colado, const QString &depois) const override;

private:
    // The buttons take a value only inside their limits; the box shows it.
    void defineValorBotoes(qint64 v);
    // Steps from the number typed when it lies inside the limits, else from the last value.
    void passo(int delta);
    void validacao();
    void trataPerdaFoco();
    void trataGanhoFoco();
    // Validation, focus loss and focus gain in that order, the focus back in the box.
    void refoca();
    bool filtraCaracter(int codigo);
    bool seleccaoTotal() const;
    // A number above the maximum: the message, the maximum in the box, refocusing. True when it was.
    bool recusaAcimaDoMaximo();
    // An edit no key release will read (pasted or dropped with the mouse) is checked as one.
    void quandoEditado();

    QLineEdit *m_caixa = nullptr;
    QToolButton *m_cima = nullptr;
    QToolButton *m_baixo = nullptr;
    QWidget *m_botoes = nullptr;
    int m_valorBotoes = 0;
    int m_minimo = 0;
    int m_maximo = 10;
    bool m_refocando = false;
    bool m_teclaPendente = false; // a key went down in the box and has not come up
};
