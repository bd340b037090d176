#pragma once
// WPesquisaNOVA: the record search window. It lists, in a grid with the caller's columns, at
// most a given number of rows of one table (500 unless the user types another count), narrows
// them to the rows whose chosen field begins with a key, and hands the chosen row (or rows)
// back to the caller. Callers open it through JanelaPesquisa (wpesquisa_nova_pedido.h).

#include "lists/wpesquisa_nova_pedido.h"

#include <QDialog>

class GridView;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

class WPesquisaNOVA : public QDialog {
    Q_OBJECT
public:
    explicit WPesquisaNOVA(QWidget *parent = nullptr);
    ~WPesquisaNOVA() override;

    // The program's row count: 0 until the first opening makes it 500; a count the user types
    // applies to that opening only.
    static inline qint32 RegistosPesquisa = 0;

    // Opens the window modally over the active window and writes the choice into varRetorno.
    static void Pesquisa(const PedidoPesquisa &pedido, QVariantList &varRetorno);

    // Opening without showing: keeps the request, fills the count, key, columns and field
    // choice, places the buttons and loads the grid.
    void prepara(const PedidoPesquisa &pedido);
    // Loads the grid with the current key, field and count.
    void CarregaGrelha();
    // After the window has closed: empties elements 1 to the last of varRetorno, then writes
    // the chosen row's first eight columns (several rows joined by ";" under multi-selection).
    void escreveRetorno(QVariantList &varRetorno) const;

    GridView *lvwTabela() const { return m_lvwTabela; }
    QLineEdit *txtRegVer() const { return m_txtRegVer; }
    QLineEdit *txtChave() const { return m_txtChave; }
    QComboBox *cmbCampos() const { return m_cmbCampos; }
    QLabel *TotReg() const { return m_TotReg; }
    QProgressBar *prgBarra() const { return m_prgBarra; }
    QPushButton *Selecionar() const { return m_Selecionar; }
    QPushButton *Cancelar() const { return m_Cancelar; }
    QWidget *fraCamposPesca() const { return m_fraCamposPesca; }

public Q_SLOTS:
    // Takes the selected row(s): only when the grid has at least one row.
    void Selecionar_Click();
    // Empties the grid and closes: nothing is handed back (also Esc and the close box).
    void Cancelar_Click();
    // Loads again, then gives the list the focus.
    void cmdProcura_Click();
    // Leaving the count box: the typed count as a whole number, or the program's count.
    void txtRegVer_LostFocus();
    void reject() override;

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    QLabel *m_TotReg;
    QLineEdit *m_txtRegVer;
    GridView *m_lvwTabela;
    QWidget *m_fraCamposPesca;
    QComboBox *m_cmbCampos;
    QLineEdit *m_txtChave;
    QPushButton *m_cmdProcura;
    QPushButton *m_Selecionar;
    QPushButton *m_Cancelar;
    QProgressBar *m_prgBarra;
    PedidoPesquisa m_pedido;
};
