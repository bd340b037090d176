#pragma once
// `Valor`: the amount field of every screen. While the user edits, the box holds a plain
// text with "." as decimal point; when the field is left, the value is rounded to
// `Decimais` and shown with the regional separators. The value is an exact Moeda.

#include "controls/controlo_base.h"
#include "util/controlos_entrada.h"
#include "util/moeda.h"

#include <QColor>
#include <QFont>
#include <QVariant>

class QLineEdit;

class Valor : public ControloBase, public IValor {
    Q_OBJECT
public:
    explicit Valor(QWidget *parent = nullptr);
    ~Valor() override;

    // Typed numbers above this size (either sign) are refused with a message.
    static constexpr qint64 kMaximoDigitado = 922337203685477;

    // Always False; setting it changes nothing (the text is selected on every focus gain).
    bool SelOnGotFocus() const { return false; }
    void setSelOnGotFocus(bool) {}

    void ActFontSize();

    // Maximum number of characters typed into the box (0: no limit).
    int Comprimento() const { return m_comprimento; }
    void setComprimento(int comprimento) override;

    int Decimais() const { return m_decimais; }
    void setDecimais(const QVariant &decimais) override;

    // The value rounded to `Decimais` (the stored value keeps what was typed until the field
    // is left).
    Moeda valor() const;
    // Rounds, stores and shows the value; raises no event.
    void setValor(Moeda valor);

    // Always empty.
    QVariant Texto() const { return QString(); }

    // Stored only; setting it reformats the box as on leaving the field.
    QVariant Separador() const { return m_separador; }
    void setSeparador(const QVariant &separador);
    QString SepMilhares() const { return m_sepMilhares; }
    void setSepMilhares(const QString &sep) { m_sepMilhares = sep; }

    QFont Fonte() const;
    void setFonte(const QFont &fonte);

    bool Locked() const;
    void setLocked(bool locked);

    void Refresh() { update(); }
    void SelCtrl();
    QLineEdit *Hwnd() const { return m_caixa; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void evalLostFocus();
    void Enter(); // declared for the screens; never raised
    void ShowCalculadora();
    void KeyUp(int &KeyCode, int &Shift);
    void KeyDown(int &KeyCode, int &Shift);
    void KeyPress(int &KeyAscii);
    void MouseDown(int Button, int Shift, float X, float Y);

protected:
    void focoGanho() override;
    void focoPerdido() override;
    bool eventFilter(QObject *obj, QEvent *e) override;
    std::optional<QString> colagem(const QString &antes, const QString &colado, const QString &depois) const override;

private:
    // The text the box holds while the user edits: "1234.5", "1234.00", "-0.25", "7".
    QString textoEdicao() const;
    void trataGanhoFoco();
    void trataPerdaFoco(bool notifica);
    // Writes the display form of the value into the box.
    void mostra();
    // A character typed into the box; true when the key event is consumed.
    bool filtraCaracter(int codigo);
    void insere(int codigo);
    bool cabeNoComprimento() const;
    // The decimals the box takes: `Decimais`, at most the four an amount holds.
    int casasPermitidas() const;
    // Whether typing `codigo` over the selection keeps the decimals within those.
    bool cabemAsCasas(int codigo) const;
    // Reads the box's number into the value; false after the too-large message.
    bool leTexto();
    void demasiadoGrande();
    void quandoEditado();
    bool seleccaoTotal() const;

    QLineEdit *m_caixa = nullptr;
    Moeda m_valor;
    int m_decimais = 2;
    int m_comprimento = 18;
    QVariant m_separador = QStringLiteral(".");
    QString m_sepMilhares = QStringLiteral(",");
    QString m_textoMostrado;
    // A key went down in the box and its release will read the text.
    bool m_teclaPendente = false;
};
