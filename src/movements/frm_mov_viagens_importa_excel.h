#pragma once
// `frmMovViagens_ImportaExcel`, "Importar de Viagens (Ficheiro de Excel)": loads the first
// worksheet of a chosen workbook into a grid of ticked rows, then turns the ticked rows into
// new trips in one transaction and reports how many were written.

#include <QDialog>

class GridView;
class QLabel;
class QPushButton;

class frmMovViagens_ImportaExcel final : public QDialog {
    Q_OBJECT
public:
    static const QString Caption;

    // Builds the window without reading anything.
    explicit frmMovViagens_ImportaExcel(QWidget *parent = nullptr);

    // The load: icon, centred, the grid's 26 columns, the home folder in the path label.
    void Carrega();

    // Loads the workbook at `caminho` into the grid after the question; the file chooser's
    // answer goes through here.
    void carregaFicheiro(const QString &caminho);

    GridView *lvwFicheiro() const { return m_grelha; }
    QLabel *lblFicheiro() const { return m_ficheiro; }

public Q_SLOTS:
    void cmdFicheiro_Click();
    void cmdProcessar_Click();
    void cmdFechar_Click();

private:
    GridView *m_grelha;
    QLabel *m_ficheiro;
    QPushButton *m_cmdFicheiro;
    QPushButton *m_cmdProcessar;
    QPushButton *m_cmdFechar;
    bool m_ocupado = false;
};
