#pragma once
// EHoras: the time entry control. One centred box; the user types hours, minutes and (with
// `Segundos` on) seconds, with the regional time separator or as plain digits. Leaving the
// box reads the text in the order of the regional time format: an accepted time is shown
// again in the regional form and stored in `ConteudoHMS` ("HH:mm", or "HH:mm:ss" with
// seconds); a refused one shows "Hora Inválida!", empties the box and keeps the focus there.

#include "controls/controlo_base.h"

class QLineEdit;

class EHoras : public ControloBase {
    Q_OBJECT
public:
    explicit EHoras(QWidget *parent = nullptr);
    ~EHoras() override;

    // "" while the box is blank, else the last accepted or assigned time.
    QString ConteudoHMS() const;
    // Stored as given, unchecked; the box shows it in the regional form (EDiv::GHora, which
    // reports a value that is no time).
    void setConteudoHMS(const QString &valor);

    // The box's text, read and written unchecked.
    QString Conteudo() const;
    void setConteudo(const QString &texto);

    // Seconds typed and shown; off at creation. Setting it does not reformat the box.
    bool Segundos() const { return m_segundos; }
    void setSegundos(bool valor) { m_segundos = valor; }

    QFont Fonte() const;
    void setFonte(const QFont &fonte);
    void SetFonte(const QString &nome, int tamanho, bool negrito);
    void ActFontSize();

    QLineEdit *mtxHora() const { return m_txtHora; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void Change();
    void KeyUp(int &KeyCode, int &Shift);
    void KeyDown(int &KeyCode, int &Shift);
    // Button 1 left, 2 right, 4 middle; X and Y in twips.
    void MouseDown(int &Button, int &Shift, float X, float Y);

protected:
    void focoGanho() override;
    void focoPerdido() override;
    bool eventFilter(QObject *obj, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // Reads the box; true when the text was refused (the focus stays in the box).
    bool InterpretaHora();
    int larguraMinima() const;

    QLineEdit *m_txtHora = nullptr;
    QString m_conteudoHMS;
    bool m_segundos = false;
};
