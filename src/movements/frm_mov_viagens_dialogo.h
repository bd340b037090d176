#pragma once
// What the trip screen's three modal dialogs share: a fixed dialog border without minimise or
// maximise box, sizes in twips, the load steps (icon, centred on the screen, decoration),
// the keyboard routine, Esc that never closes, buttons without a default, and the saved flag:
// "&Gravar" sets it and hides the dialog once its checks pass; "&Fechar" and the close box
// leave it False. A dialog is shown through the modal runner (util/executor_modal.h).

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;

class frmMovViagensDialogo : public QDialog {
    Q_OBJECT
public:
    bool gravado() const { return m_gravado; }

    // Shows the dialog through the modal runner; True when it was left with "&Gravar".
    bool mostra();

public Q_SLOTS:
    void cmdFechar_Click();

protected:
    // `larguraTwips` x `alturaTwips` is the whole window, border and caption included.
    frmMovViagensDialogo(QWidget *parent, const QString &nome, const QString &caption, int larguraTwips,
                         int alturaTwips);

    int px(int twips) const;
    QLabel *rotulo(const QString &texto, int x, int y, int w, int h);
    QPushButton *botao(const QString &nome, const QString &texto, int x, int y, int w, int h, bool grafico);
    // A horizontal line under a heading.
    void linha(int x, int y, int w);

    // The load, after the controls exist: nothing more while rights are being gathered;
    // otherwise icon, centred on the screen, decoration. Failures are ignored.
    void carrega();
    // Saved flag True and the dialog hidden.
    void confirma();
    // `sair` runs whenever the focus leaves `w` for another control of this dialog (a message
    // box or another window taking it for a while is no leaving).
    void aoSair(QWidget *w, std::function<void()> sair);
    // Focus to `w` when it can take it.
    static void focaSePossivel(QWidget *w);

    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    struct Vigia {
        QPointer<QWidget> w;
        std::function<void()> sair;
        bool dentro = false;
    };
    void quandoFocoMuda(QWidget *antes, QWidget *agora);

    QList<Vigia> m_vigias;
    bool m_gravado = false;
};
