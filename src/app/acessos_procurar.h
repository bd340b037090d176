#pragma once
// `frmProcurar`: finds a node of the rights editor's tree by words of its text ("+" between
// words: all must occur, in any order). One shared window; after a find it hides and keeps
// its text, option and position for the next opening. "&Fechar", Esc or the close box unload it.

#include <QDialog>
#include <QList>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

class frmProcurar : public QDialog {
    Q_OBJECT
public:
    // The shared window, loaded on first use.
    static frmProcurar &instancia();
    static bool carregado();

    // Works on this tree and its nodes in load order (the positions) from now on.
    void defineArvore(QTreeWidget *arvore, const QList<QTreeWidgetItem *> &nos);
    // defineArvore, then shown modally until a find hides it or it is unloaded.
    void ShowForm(QTreeWidget *arvore, const QList<QTreeWidgetItem *> &nos);

    // Position (1-based, load order) where the next search starts; the last node found.
    int lngPos() const { return m_lngPos; }

    // The node of the first match from lngPos on (lngPos becomes its position); when none,
    // the message "Não existem mais itens nesta condição!", lngPos 1 and the first node.
    QTreeWidgetItem *ProcuraNo(const QString &texto);

    void cmdProcurar_Click();
    void cmdProcProx_Click();
    void cmdCancelar_Click();
    // Closes and releases the window.
    void descarregar();

    QLineEdit *txtTexto() const { return m_txtTexto; }
    QRadioButton *optInicio() const { return m_optInicio; }
    QRadioButton *optApartir() const { return m_optApartir; }

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    explicit frmProcurar(QWidget *parent);
    ~frmProcurar() override;
    void procura();

    QLineEdit *m_txtTexto = nullptr;
    QRadioButton *m_optInicio = nullptr;
    QRadioButton *m_optApartir = nullptr;
    QPushButton *m_cmdProcurar = nullptr;
    QPushButton *m_cmdProcProx = nullptr;
    QPushButton *m_cmdCancelar = nullptr;

    QPointer<QTreeWidget> m_arvore;
    QList<QTreeWidgetItem *> m_nos;
    int m_lngPos = 0;
    bool m_descarregando = false;
};
