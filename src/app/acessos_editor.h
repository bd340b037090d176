#pragma once
// `frmAcessos`, the window "Manutenção de Acessos por Utilizador": the rights of one login as a
// tree with a check box per node (the program, its screens, their buttons). Ticking a node
// ticks or clears its whole subtree, and ticking also ticks its ancestors. "&Gravar" writes
// every node's state in one transaction: all of it, or nothing and an error report with the
// editor left open. Opened only from the users screen:
//
//     frmAcessos &ed = frmAcessos::instancia();
//     ed.setUtilizador(login);
//     ed.ShowForm();

#include <QByteArray>
#include <QDialog>
#include <QList>

class Acessos;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class frmAcessos : public QDialog {
    Q_OBJECT
public:
    // A window over `acessos` (whose current user it edits); it releases itself when unloaded.
    explicit frmAcessos(Acessos &acessos, QWidget *parent = nullptr);
    ~frmAcessos() override;

    // The shared window of the program, loaded on first use.
    static frmAcessos &instancia();
    static bool carregado();

    // `frmAcessos.Utilizador`: the login edited, shown in the label with its users-table name.
    void setUtilizador(const QString &login);

    // Builds the tree and shows the editor modally: True once it is closed or hidden. A login
    // without rows is offered the creation of every right instead (False, editor unloaded).
    bool ShowForm();
    // The tree from the login's rows: False when it has none (after the offer) or they cannot
    // be read (reported).
    bool CarregaArvore();

    QTreeWidget *TreeView1() const { return m_arvore; }
    // The nodes in load order: the order of saving, of "Ligar/Desligar Todos os Items" and of
    // the find window's positions.
    const QList<QTreeWidgetItem *> &nos() const { return m_nos; }
    QLabel *lblNomeUtilizador() const { return m_lblNome; }
    QMenu *Menu() const { return m_menu; }

    void cmdGravar_Click();
    void cmdRecarregar_Click();
    void cmdProcurar_Click();
    void cmdCancelar_Click();

    // Entries of the context menu: states set without the ticking rules.
    void LigaDesliga();
    void LigaDesligaTodos();
    void expandir();
    void fechaexp();

    // Closes and releases the window; nothing saved.
    void descarregar();

protected:
    void closeEvent(QCloseEvent *e) override;
    void reject() override;

private:
    void noMarcado(QTreeWidgetItem *no);
    void PropagaDescendentes(QTreeWidgetItem *no);
    void LigaAscendentes(QTreeWidgetItem *no);
    void inverte(QTreeWidgetItem *no);
    void ofereceCriacao();

    Acessos &m_acessos;
    QLabel *m_lblNome = nullptr;
    QTreeWidget *m_arvore = nullptr;
    QMenu *m_menu = nullptr;
    QPushButton *m_cmdGravar = nullptr;
    QPushButton *m_cmdRecarregar = nullptr;
    QPushButton *m_cmdProcurar = nullptr;
    QPushButton *m_cmdCancelar = nullptr;
    QList<QTreeWidgetItem *> m_nos;
    // Of the rows shown: a save over rows changed since is refused.
    QByteArray m_versao;
    bool m_descarregando = false;
};
