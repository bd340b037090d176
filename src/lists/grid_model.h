#pragma once
// The rows of a report-style list: per column a header (caption, alignment, key, tag), per row
// the shown text of every column, cells that have no header (sort values kept beside the
// row), the row's tag, its tick, and bold and colour per cell. Rows are kept in display order:
// sorting reorders the rows themselves, so row r of the model is row r + 1 on screen.

#include <QAbstractItemModel>
#include <QBitArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

// How rows compare on the cell a sort uses.
enum class ModoOrdem {
    Texto,         // Portuguese order, case ignored
    Exacto,        // character by character: stored dates, times, keys
    ValorRegional, // an amount written with the regional decimal separator; zeros before "-" skipped
    ValorPonto,    // an amount written with "." as decimal point, left-filled with zeros
};

struct ColunaGrelha {
    QString texto;       // header caption
    int alinhamento = 0; // 0 left, 1 right, 2 centre
    QString chave;       // header key ("" none)
    QString etiqueta;    // header tag
};

struct LinhaGrelha {
    QList<QString> celulas; // the columns' shown texts, then cells without a header
    QVariant etiqueta;      // the row's tag
    bool marcada = false;   // the tick, kept whether or not boxes are shown
    QBitArray negrito;      // per cell; empty when nothing is bold
    QList<QColor> cores;    // per cell; empty (or invalid entries) for the default colour

    QString celula(qsizetype i) const { return i < celulas.size() ? celulas.at(i) : QString(); }
};

class GridModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit GridModel(QObject *parent = nullptr);

    // --- Columns ---
    int colunas() const { return static_cast<int>(m_colunas.size()); }
    const ColunaGrelha &coluna(int c) const { return m_colunas.at(c); }
    // Appends a column; rows get an empty cell for it, before their cells without a header.
    int acrescentaColuna(const ColunaGrelha &coluna);
    // Removes a column and its cell in every row.
    void removeColuna(int c);
    void limpaColunas();
    void setTextoColuna(int c, const QString &texto);
    void setEtiquetaColuna(int c, const QString &etiqueta);
    void setChaveColuna(int c, const QString &chave);
    // The column with that key (case ignored), or -1.
    int colunaPorChave(const QString &chave) const;

    // --- Rows (0-based, display order) ---
    int linhas() const { return static_cast<int>(m_linhas.size()); }
    const LinhaGrelha &linha(int r) const { return m_linhas.at(r); }
    int acrescentaLinha(LinhaGrelha linha = {});
    // Appends a batch with one insertion signal.
    void acrescentaLinhas(std::vector<LinhaGrelha> &&lote);
    void insereLinha(int r, LinhaGrelha linha);
    void substituiLinha(int r, LinhaGrelha linha);
    void removeLinha(int r);
    void limpaLinhas();

    QString celula(int r, int c) const { return m_linhas.at(r).celula(c); }
    // Writes cell c (any index: cells without a header are made as needed).
    void setCelula(int r, int c, const QString &texto);
    // Number of cells the row holds (columns and cells without a header).
    int celulasLinha(int r) const { return static_cast<int>(m_linhas.at(r).celulas.size()); }
    // Cuts the row's cells to `n` (n at least the column count).
    void cortaCelulas(int r, int n);
    QVariant etiquetaLinha(int r) const { return m_linhas.at(r).etiqueta; }
    void setEtiquetaLinha(int r, const QVariant &etiqueta);
    bool marcada(int r) const { return m_linhas.at(r).marcada; }
    void setMarcada(int r, bool marcada);
    bool negrito(int r, int c) const;
    void setNegrito(int r, int c, bool negrito);
    QColor cor(int r, int c) const;
    void setCor(int r, int c, const QColor &cor);

    // Whether the rows show their tick boxes.
    bool caixas() const { return m_caixas; }
    void setCaixas(bool caixas);
    // The font that bold cells make bold (the view's).
    void setFonte(const QFont &fonte) { m_fonteNegrito = fonte; m_fonteNegrito.setBold(true); }

    // --- Sorting ---
    // Stable sort of the rows on cell `c`; the model stays "sorted" on it until switched off.
    void ordena(int c, ModoOrdem modo, Qt::SortOrder ordem);
    // Sorts again by the last sort, when sorted.
    void reordena();
    bool ordenada() const { return m_ordenada; }
    int celulaOrdem() const { return m_celulaOrdem; }
    Qt::SortOrder sentidoOrdem() const { return m_sentido; }
    ModoOrdem modoOrdem() const { return m_modoOrdem; }
    void desligaOrdenacao() { m_ordenada = false; }

    // The amount an amount sort reads from a cell.
    static qint64 valorOrdem(QStringView texto, ModoOrdem modo);

    // --- QAbstractItemModel ---
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // The user ticked or unticked row r through its box.
    void marcacaoAlterada(int r);

private:
    void linhaMudou(int r, int c);

    std::vector<ColunaGrelha> m_colunas;
    std::vector<LinhaGrelha> m_linhas;
    bool m_caixas = false;
    QFont m_fonteNegrito;
    bool m_ordenada = false;
    int m_celulaOrdem = 0;
    ModoOrdem m_modoOrdem = ModoOrdem::Texto;
    Qt::SortOrder m_sentido = Qt::AscendingOrder;
};
