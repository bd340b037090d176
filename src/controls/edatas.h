#pragma once
// Edatas: the date entry control of every screen. One box with two small arrow buttons at
// its right; the user types day, month and year in the regional order, steps one day with
// the buttons or the Up and Down keys, or picks a date in the calendar by double-clicking
// the box. The value is `ConteudoAMD` ("yyyy-MM-dd" or ""). The box shows the entry form
// (`Conteudo`, "05-03-2024") while the user works in it and the display form
// ("05-Mar-2024") otherwise. A refused text is reported in a plain message box and leaves
// the control empty with the focus in it.

#include "controls/controlo_base.h"
#include "controls/interpreta_data.h"
#include "util/ediv.h"

class QLineEdit;
class QToolButton;

class Edatas : public ControloBase {
    Q_OBJECT
public:
    explicit Edatas(QWidget *parent = nullptr);
    ~Edatas() override;

    QString Conteudo() const { return m_conteudo; }
    // Read silently; a text this control refuses is then read by EDiv::PData (with its
    // messages), and a blank one empties the control.
    void setConteudo(const QString &texto);

    QString ConteudoAMD() const { return m_conteudoAMD; }
    // Rebuilt in the regional order and read with messages; blank empties the control.
    void setConteudoAMD(const QString &valor);

    // A locked control takes no typing, no steps and no calendar date.
    bool Locked() const { return m_locked; }
    void setLocked(bool valor);

    QFont Fonte() const;
    void setFonte(const QFont &fonte);
    // Sizes the control again for the box's font.
    void ActFontSize();

    int DtPart_Year();
    int DtPart_Month();
    int DtPart_Day();

    // The display form of the current value ("" when empty).
    QString formaVisivel();

    QLineEdit *txtData() const { return m_txtData; }
    QToolButton *botaoCima() const { return m_cima; }
    QToolButton *botaoBaixo() const { return m_baixo; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void UpClick();
    void DownClick();
    void KeyPress(int &KeyAscii);
    void KeyUp(int &KeyCode, int &Shift);
    void KeyDown(int &KeyCode, int &Shift);
    void Change();
    void ValidaData();

protected:
    void focoGanho() override;
    void focoPerdido() override;
    bool eventFilter(QObject *obj, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    std::optional<QString> colagem(const QString &antes, const QString &colado, const QString &depois) const override;

private:
    // Reads a text into the value; on a refusal empties the control, shows the message
    // when asked and takes the focus back. True when a date was accepted.
    bool interpreta(const QString &texto, bool mensagens);
    // The box's text read with messages, as Enter, Esc and the focus loss read it.
    bool interpretaCaixa();
    void limpa();
    // One day forward (+1) or back (-1); the buttons leave the display form, the keys the
    // entry form.
    void passo(int dias, bool porBotao);
    bool filtraTecla(QKeyEvent *k);
    void abreCalendario();
    int larguraSetas() const;
    void dispoe();

    EDiv m_ediv; // the control's own: the date parse keeps working state per instance
    QLineEdit *m_txtData = nullptr;
    QWidget *m_upDown = nullptr;
    QToolButton *m_cima = nullptr;
    QToolButton *m_baixo = nullptr;
    QString m_conteudo;
    QString m_conteudoAMD;
    QString m_ordem;
    bool m_locked = false;
};
