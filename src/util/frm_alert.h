#pragma once
// frmAlert: the one modal message dialog of the program. Every operation clears it, fills
// in title, message, question, icon and button captions, sizes the window to the texts,
// shows it modally and returns the number of the button pressed. The prompter owns the
// shared instance: AlertInfo only hides it, the other operations unload it.

#include "util/alerta_layout.h"
#include "util/prompter.h"

#include <QDialog>
#include <QList>
#include <QPushButton>

class QCheckBox;
class QLabel;
class QListWidget;

// Graphical button: picture above the caption.
class BotaoAlerta final : public QPushButton {
    Q_OBJECT
public:
    explicit BotaoAlerta(QWidget *parent);
    void setImagem(const QString &chave);
    QString imagem() const { return m_chave; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_chave;
    QPixmap m_pixmap;
};

class frmAlert final : public QDialog {
    Q_OBJECT
public:
    // `opcoes` are the options set before an operation; the dialog resets them after it.
    explicit frmAlert(OpcoesAlerta &opcoes);
    ~frmAlert() override;

    int AlertInfo(const QString &Titulo, const QString &Mensagem, int Icon,
                  const QString &CapBotao = QStringLiteral("&Ok"));
    int AlertYesNo(const QString &Titulo, const QString &Mensagem, const QString &Pergunta, int Icon,
                   const QString &CapBotao1 = QStringLiteral("&Sim"), const QString &CapBotao2 = QStringLiteral("&Não"),
                   int DefaultIndex = 1, int EscIndex = 0);
    int Alert3Op(const QString &Titulo, const QString &Mensagem, const QString &Pergunta, int Icon,
                 const QString &CapBotao1, const QString &CapBotao2, const QString &CapBotao3, int DefaultIndex = 1,
                 int EscIndex = 0);
    int Alert4Op(const QString &Titulo, const QString &Mensagem, const QString &Pergunta, int Icon,
                 const QString &CapBotao1, const QString &CapBotao2, const QString &CapBotao3,
                 const QString &CapBotao4, int DefaultIndex = 1, int EscIndex = 0);
    int AlertDelete(const QString &Titulo,
                    const QString &Mensagem = QStringLiteral("Tenha em atenção que a eliminação é irreversível!"),
                    const QString &Pergunta = QStringLiteral("Confirma a eliminação?"));
    int AlertList(const QString &Titulo, const QString &Mensagem, const QString &Pergunta, int Icon,
                  QString &CapBotao1, QString &CapBotao2, int DefaultIndex, const QVariantList &List);

    // State of the don't-show-again box (0 or 1).
    int NaoVoltaVer() const;

    // What the last preparation set up (read by tests and the prompter).
    BotaoAlerta *botao(int indice) const { return m_botoes.value(indice); }
    int botoesMostrados() const { return m_maiorIndice + 1; }
    int indiceDefault() const { return m_indiceDefault; }
    int indiceEsc() const { return m_indiceEsc; }
    int iconeMostrado() const { return m_iconeMostrado; }
    const LayoutAlerta &layout() const { return m_layout; }
    QString familiaFonte() const { return m_familia; }

protected:
    void reject() override;
    void showEvent(QShowEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    void PreparaDialogo(int n);
    void poeTextos(const QString &titulo, const QString &mensagem, const QString &pergunta);
    void poeCaptions(const QStringList &captions);
    void defineDefault(int indice);
    void defineEsc(int indice);
    void AplicaImagens(int Icon);
    void DispoeDialogo();
    int mostra();
    void RepoeOpcoes();
    void premido(int indice);
    void primeiraActivacao();
    void corLink(bool sobre);
    void clicaLink();
    int pixels(int twips, bool vertical) const;
    QRect pixels(const QRect &twips) const;

    OpcoesAlerta &m_opcoes;
    QLabel *m_lblTitulo;
    QLabel *m_lblMsg;
    QLabel *m_lblPergunta;
    QLabel *m_imgIcon;
    QList<BotaoAlerta *> m_botoes;
    QListWidget *m_lstOpcoes;
    QCheckBox *m_chkNaoVoltaVer;
    QLabel *m_lblCheckBoxLabel;
    QLabel *m_lblLink;
    QLabel *m_lblLinkDescription;

    qint16 m_premido = 0;
    int m_indiceDefault = -1;   // -1: no default
    int m_indiceEsc = -1;       // -1: no Esc button
    int m_maiorIndice = 0;
    bool m_modoLista = false;
    bool m_activado = false;
    int m_iconeMostrado = -1;
    QString m_familia;
    LayoutAlerta m_layout;
};
