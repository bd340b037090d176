/*
 * Declares the log window and the small dialog that shows one entry's text. The owner constructs
 * frmLogGeral, calls Carrega once and then shows it; the slots do the rest in answer to the
 * buttons and the grid. The window reaches the dialog only through abreDetalhe, so the two classes
 * stay independent of each other.
 */
#pragma once
// frmLogGeral: the activity log narrowed by user, option, action, description and dates, the
// change text of one entry, and the reduction of entries older than 180 days.

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

class CListViewManager;
class Edatas;
class GridView;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextEdit;

class frmLogGeral : public QWidget {
    Q_OBJECT
public:
    static inline const QString Caption = QStringLiteral("Histórico de Utilizador");

    explicit frmLogGeral(QWidget *parent = nullptr);
    // Defined in the .cpp, where CListViewManager is a complete type; unique_ptr cannot delete one
    // that is only forward declared.
    ~frmLogGeral() override;

    void Carrega();

    // Null until Carrega has run to its end or past its early return.
    CListViewManager *clsLista() const { return m_lista.get(); }
    GridView *lvwLista1() const { return m_lvwLista1; }
    QTabWidget *tabPagina() const { return m_tab; }
    QComboBox *cmbUtilizador() const { return m_cmbUtilizador; }
    QComboBox *cmbOpcao() const { return m_cmbOpcao; }
    QComboBox *cmbAccao() const { return m_cmbAccao; }
    QLineEdit *txtDescricao() const { return m_txtDescricao; }
    Edatas *edatDataIni() const { return m_dataIni; }
    Edatas *edatDataFim() const { return m_dataFim; }
    QProgressBar *prgBar() const { return m_prgBar; }

    // Opens the detail window; tests replace it.
    std::function<void(const QString &detalhe)> abreDetalhe;

public Q_SLOTS:
    void cmdPesquisar_Click();
    void cmdReduz_Click();
    void lvwLista1_DblClick();
    void cmdFechar_Click();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void mudouPagina(int pagina);

    // The widgets belong to Qt's parent tree and are deleted with the window, so these pointers
    // own nothing.
    QTabWidget *m_tab;
    GridView *m_lvwLista1;
    QProgressBar *m_prgBar;
    QPushButton *m_cmdFechar0;
    QComboBox *m_cmbUtilizador;
    QComboBox *m_cmbOpcao;
    QComboBox *m_cmbAccao;
    QLineEdit *m_txtDescricao;
    Edatas *m_dataIni;
    Edatas *m_dataFim;
    QPushButton *m_cmdPesquisar;
    QPushButton *m_cmdReduz;
    QPushButton *m_cmdFechar1;
    std::unique_ptr<CListViewManager> m_lista;
};

// frmLogGeral_Detalhe: the change text of one activity-log entry.
class frmLogGeral_Detalhe : public QDialog {
    Q_OBJECT
public:
    explicit frmLogGeral_Detalhe(QWidget *parent = nullptr);
    // Blocks until the dialog is closed.
    static void Abrir(const QString &strDetalhe);
    void prepara(const QString &strDetalhe);
    QTextEdit *txtDetalhe() const { return m_txtDetalhe; }

private:
    QTextEdit *m_txtDetalhe;
};
