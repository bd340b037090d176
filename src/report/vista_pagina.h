#pragma once
// Shows the pages of a report document at its zoom mode: the page on view at actual size or
// at the user's zoom, the whole page, two pages side by side, or several reduced pages.
// Ctrl+wheel zooms (mode 0 with its factor).

#include <QAbstractScrollArea>
#include <QPointer>

class ReportDocument;

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);
    void setDocumento(ReportDocument *doc);
    ReportDocument *documento() const { return m_doc; }
    // Device pixels per twip at the current zoom.
    double escala() const;
    // Pages shown at once by the zoom mode.
    int paginasVisiveis() const;
    // Scroll ranges and a repaint from the document as it stands.
    void actualiza();
    // Where an area of a page (twips) stands on the screen, in global pixels; empty when the
    // page is not among those shown.
    QRect rectanguloNoEcra(int pagina, const QRectF &area) const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    void novaPagina();
    void mostraArea(const QRectF &area);
    QSizeF tamanhoPagina() const;
    QSize grelha() const; // columns x rows of pages shown
    // The paper of the k-th page shown, in viewport pixels at scale s.
    QRectF papel(int k, double s) const;

    QPointer<ReportDocument> m_doc;
    QList<QMetaObject::Connection> m_ligacoes;
};
