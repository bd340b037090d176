#pragma once
// frmHistDocBinIns: the editor of one entry of a document history: its date, subject and
// notes, and the files stored with it. Files added or removed live in the editor until
// "&Gravar", which writes everything in one transaction; "&Cancelar" forgets them.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class CListViewManager;
class Edatas;
class GridView;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class frmHistDocBin;

class frmHistDocBinIns : public QDialog {
    Q_OBJECT
public:
    explicit frmHistDocBinIns(QWidget *parent = nullptr);
    ~frmHistDocBinIns() override;

    // Opens the editor window-modal over ParentForm (no input reaches the history meanwhile)
    // and returns it; it deletes itself when closed. Modo "N" (new entry, NumRegisto 0, the
    // default subject Assunto) or "A" (the entry of row NumRegisto), any case. Nothing is
    // shown, and nullptr returned, when the entry of mode "A" is gone.
    static frmHistDocBinIns *ShowIns(frmHistDocBin *ParentForm, CListViewManager *clsListView, const QString &Modo,
                                     const QString &strIDProcesso, qint64 NumRegisto, const QString &Assunto);

    // Opening without showing; false when the editor is not to be shown.
    bool prepara(frmHistDocBin *ParentForm, CListViewManager *clsListView, const QString &Modo,
                 const QString &strIDProcesso, qint64 NumRegisto, const QString &Assunto);

    // The add-document dialog: path and entry date of the chosen document, true when given.
    using PedeDocumento = std::function<bool(QWidget *, QString &, QString &)>;
    // Replaces the add-document dialog (frmDoc::ShowDoc) for this editor.
    void setPedeDocumento(PedeDocumento pede) { m_pedeDocumento = std::move(pede); }
    // Lists a file chosen on disk as a new, not yet stored document.
    void acrescentaFicheiro(const QString &caminho);

    QString modo() const { return m_modo; }
    QString chave() const { return m_chave; }
    QString subProcesso() const { return m_subProcesso; }
    // The stored files taken out of the list in this editing.
    const QList<qint64> &remocoes() const { return m_remocoes; }
    CListViewManager *clsLista() const { return m_lista.get(); }
    GridView *lvwDocumentos1() const { return m_lvwDocumentos1; }
    Edatas *edatData() const { return m_edatData; }
    QLineEdit *txtAssunto() const { return m_txtAssunto; }
    QPlainTextEdit *txtObservacoes() const { return m_txtObservacoes; }

public Q_SLOTS:
    void cmdAddDoc_Click();
    void cmdSeeDoc_Click();
    void cmdDelDoc_Click();
    void cmdExportDoc_Click();
    void cmdGravar_Click();
    void cmdCancelar_Click();

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    void descarrega();
    // The selected file's row and name, as the list holds them.
    qint64 numRegistoSeleccionado() const;
    QString nomeSeleccionado() const;

    Edatas *m_edatData;
    QLineEdit *m_txtAssunto;
    QPlainTextEdit *m_txtObservacoes;
    GridView *m_lvwDocumentos1;
    std::unique_ptr<CListViewManager> m_lista;
    QPointer<frmHistDocBin> m_parentForm;
    QPointer<CListViewManager> m_listaHistorico;
    PedeDocumento m_pedeDocumento;
    QString m_modo;
    QString m_chave;
    QString m_assunto;
    qint64 m_numRegisto = 0;
    QString m_subProcesso;
    bool m_subProcessoSorteado = false;
    QList<qint64> m_remocoes;
    bool m_descarregado = false;
};
