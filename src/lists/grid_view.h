#pragma once
// The report-style list of every screen: a tree view without branches showing a GridModel,
// whole-row selection, no in-place editing, the selection kept visible without the focus.
// Rows are addressed from 1 in display order; the current row is the one "selected".
// Column widths are in twips (a hidden section is a column of width 0). The view never sorts
// by itself: a header click is reported and the list's owner decides.
// The twips widths were drawn for a smaller font than the program's: a shown column is never
// narrower than its caption, and a cell that reads as a number, an amount, a date or a time is
// never cut: its column grows to it as rows come (the user may still drag it narrower).
// Space ticks or unticks the current row of a list with tick boxes, whichever cell has the focus.

#include "lists/grid_model.h"

#include <QSet>
#include <QTreeView>

#include <vector>

class QKeyEvent;

class GridView : public QTreeView {
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);

    GridModel *modelo() const { return m_modelo; }

    // --- Columns ---
    int colunas() const { return m_modelo->colunas(); }
    int acrescentaColuna(const ColunaGrelha &coluna, int larguraTwips);
    int larguraTwips(int coluna) const;
    // Width 0 hides the column.
    void setLarguraTwips(int coluna, int twips);
    // 1 for the leftmost column on screen.
    int posicaoColuna(int coluna) const;
    void setPosicaoColuna(int coluna, int posicao);
    // Whether the user may drag the headers into another order.
    void setColunasMoveis(bool moveis);
    bool colunasMoveis() const;

    // --- Rows (1-based) ---
    int linhas() const { return m_modelo->linhas(); }
    // The current row, 0 when there is none.
    int linhaActual() const;
    // Makes row n the current one, selected, and scrolls it into view; nothing outside 1..linhas.
    void seleccionaLinha(int n, bool mostrar = true);
    // Drops the current row and the selection.
    void limpaSeleccao();
    bool linhaSeleccionada(int n) const;
    void setLinhaSeleccionada(int n, bool seleccionada);
    int contaSeleccionadas() const;
    void mostraLinha(int n);

    bool caixas() const { return m_modelo->caixas(); }
    void setCaixas(bool caixas) { m_modelo->setCaixas(caixas); }
    bool multiSeleccao() const { return selectionMode() != QAbstractItemView::SingleSelection; }
    void setMultiSeleccao(bool multi);

Q_SIGNALS:
    // 0-based column of the clicked header.
    void cabecalhoClicado(int coluna);
    // A row clicked with the left button (not on its tick box).
    void linhaClicada(int linha);
    // A row ticked or unticked by the user.
    void marcacaoClicada(int linha);
    void teclaPremida(QKeyEvent *evento);
    void teclaLargada(QKeyEvent *evento);
    void focoRecebido();
    // A mouse button released over the list.
    void ratoLargado(Qt::MouseButton botao);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What a column needs to show its caption and its numbers whole, in pixels.
    struct Necessidade {
        QString legenda;     // the caption as the column was added (no sort marks)
        int legendaPx = 0;
        int celulasPx = 0;
        QSet<QString> formas; // shapes of numbers already measured (digits as "0")
        int px() const { return std::max(legendaPx, celulasPx); }
    };
    void sincronizaNecessidades();
    void medeLegenda(int coluna);
    // Measures the number cells of rows primeira..ultima and widens what needs it.
    void medeLinhas(int primeira, int ultima, int colunaInicial = 0, int colunaFinal = -1);
    void remedeTudo();

    GridModel *m_modelo;
    bool m_marcouNoClique = false;
    std::vector<Necessidade> m_necessidades; // per column
};
