#pragma once
// WVSFind, "find in the preview": a text over a range of pages, one occurrence per press of
// "&Procurar"; the preview turns to its page and brings it into view, and it is framed in red
// when asked (the frame stays in the document). A new text starts again from the top of the
// first page; the window steps aside when it stands over the occurrence.

#include <QDialog>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class ReportDocument;
class WVSPrint;

class WVSFind : public QDialog {
    Q_OBJECT
public:
    // Fills the window for the preview's document (first and last page) and shows it modally.
    static qint32 ShowProcurar(ReportDocument &VP, qint16 &primeira, qint16 &ultima, const QString &texto,
                               WVSPrint *previsao = nullptr);
    // Closes the window when it is open (the preview closing).
    static void fechaAberta();
    static WVSFind *aberta();

    WVSFind(ReportDocument &VP, qint16 primeira, qint16 ultima, WVSPrint *previsao);
    ~WVSFind() override;

    QLineEdit *txtPagIni() const { return m_ini; }
    QLineEdit *txtPagFim() const { return m_fim; }
    QLineEdit *txtTexto() const { return m_texto; }
    QCheckBox *chkMarca() const { return m_marca; }
    QCheckBox *chkDifMn() const { return m_difMn; }
    QPushButton *cmdProcurar() const { return m_procurar; }
    QPushButton *cmdCancelar() const { return m_cancelar; }
    int paginaUltimoAchado() const { return m_paginaAchado; }

    void procurar();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    bool event(QEvent *e) override;

private:
    void afastaDe(const QRect &ocorrencia);

    ReportDocument &m_doc;
    WVSPrint *m_previsao;
    QLineEdit *m_ini;
    QLineEdit *m_fim;
    QLineEdit *m_texto;
    QCheckBox *m_marca;
    QCheckBox *m_difMn;
    QPushButton *m_procurar;
    QPushButton *m_cancelar;
    std::optional<QPointF> m_posicao;
    QString m_textoProcurado; // the text the search position belongs to
    int m_paginaAchado = 1;
};
