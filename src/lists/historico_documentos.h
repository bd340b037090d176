#pragma once
// frmHistDocBin: the history of documents of one record (a trip, a card or a passenger): the
// dated entries of its document key, from which the user adds, changes, reloads and deletes
// entries. Adding and changing happen in the entry editor, opened window-modal over this
// window; the editor reloads this list after a save.

#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

class CListViewManager;
class GridView;
class QPushButton;
class frmHistDocBinIns;

class frmHistDocBin : public QDialog {
    Q_OBJECT
public:
    explicit frmHistDocBin(QWidget *parent = nullptr);
    ~frmHistDocBin() override;

    // Shows the history of strIDProcesso modally with that caption; Assunto is the subject
    // new entries start with. Nothing while CriandoAcessos is set, nor for a key with nothing
    // after its prefix's "_" (a passenger screen with an empty code box).
    static void ShowDocumentos(const QString &strIDProcesso, const QString &strCaption, const QString &Assunto);

    // Opening without showing; false when there is nothing to show (the cases above).
    bool prepara(const QString &strIDProcesso, const QString &strCaption, const QString &Assunto);
    // Reloads the list with the entries of the key; the last entry ends selected.
    void CarregarRegistos();

    CListViewManager *clsLista() const { return m_lista.get(); }
    GridView *lvwTabela1() const { return m_lvwTabela1; }
    // The entry editor while it is open.
    frmHistDocBinIns *editor() const { return m_editor; }
    QString chave() const { return m_chave; }

public Q_SLOTS:
    void cmdAdicionar_Click();
    void cmdAlterar_Click();
    void cmdRefresh_Click();
    void cmdEliminar_Click();
    void cmdFechar_Click();

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    void abreEditor(const QString &modo, qint64 numRegisto, const QString &assunto);
    void descarrega();

    GridView *m_lvwTabela1;
    std::unique_ptr<CListViewManager> m_lista;
    QPushButton *m_cmdAdicionar;
    QPushButton *m_cmdAlterar;
    QPushButton *m_cmdRefresh;
    QPushButton *m_cmdEliminar;
    QPushButton *m_cmdFechar;
    QPointer<frmHistDocBinIns> m_editor;
    QString m_chave;
    QString m_assunto;
    bool m_descarregada = false;
};
