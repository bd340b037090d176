#pragma once
// The drawing layer of reports: a document of pages in twips with its drawing state (margins,
// font, colours, alignment, line spacing, current position), box text, flowing text that
// raises its page events synchronously, measuring, the finished-document operations and
// find. No widgets: the preview, the printer and the PDF writer paint its pages.

#include "report/medidor_texto.h"
#include "report/pagina_relatorio.h"

#include <QObject>
#include <QPointF>

#include <memory>
#include <optional>
#include <vector>

// Line spacing: a percentage of the font's line height (100 = single), or a fixed pitch.
struct EspacoLinhas {
    bool fixo = false;
    double valor = 100; // percent, or twips when fixo
    bool operator==(const EspacoLinhas &) const = default;
    // "N.Nmm" -> a fixed pitch of N.N mm; a plain number -> that percentage.
    static EspacoLinhas deTexto(const QString &texto);
    static EspacoLinhas fixoTwips(double twips) { return {true, twips}; }
};

class ReportDocument : public QObject {
    Q_OBJECT
public:
    explicit ReportDocument(QObject *parent = nullptr,
                            std::shared_ptr<const relatorio::MedidorTexto> medidor = relatorio::medidorQt());
    ~ReportDocument() override;

    const relatorio::MedidorTexto &medidor() const { return *m_medidor; }

    // --- Device and document ---
    QString nomeDispositivo() const { return m_nomeDispositivo; }
    // Also takes the printer's default paper while no paper was chosen.
    void setNomeDispositivo(const QString &nome);
    QString nomeDocumento() const { return m_nomeDocumento; }
    void setNomeDocumento(const QString &nome) { m_nomeDocumento = nome; }
    // The document always keeps its pages; the switch is kept for those who read it.
    bool manterDocumento() const { return true; }
    void setManterDocumento(bool) {}
    // Kept without effect: pages always count from the paper's corner and print full-page.
    bool paginaFisica() const { return m_paginaFisica; }
    void setPaginaFisica(bool v) { m_paginaFisica = v; }
    int definicaoFixa1() const { return m_fixa1; }
    void setDefinicaoFixa1(int v) { m_fixa1 = v; }
    int definicaoFixa2() const { return m_fixa2; }
    void setDefinicaoFixa2(int v) { m_fixa2 = v; }
    bool definicaoImpressora() const { return m_defImpressora; }
    void setDefinicaoImpressora(bool v) { m_defImpressora = v; }

    // --- Paper: 9 A4, 1 Letter, 8 A3, 11 A5, 256 user-defined (size unchanged); others A4 ---
    int codigoPapel() const { return m_codigoPapel; }
    void setCodigoPapel(int codigo);
    double alturaPagina() const { return m_orientacao == 1 ? m_larguraRetrato : m_alturaRetrato; }
    double larguraPagina() const { return m_orientacao == 1 ? m_alturaRetrato : m_larguraRetrato; }
    void setAlturaPagina(double twips);
    void setLarguraPagina(double twips);
    // 1 landscape (width and height swapped), 0 portrait.
    int orientacao() const { return m_orientacao; }
    void setOrientacao(int o) { m_orientacao = (o == 1) ? 1 : 0; }

    // --- Drawing state (twips) ---
    struct Margens {
        double esquerda = 0, topo = 0, direita = 0, fundo = 0, cabecalho = 0, rodape = 0;
        bool operator==(const Margens &) const = default;
    };
    Margens margens;
    relatorio::Fonte fonte;
    relatorio::CorWin corTexto = 0;
    relatorio::Pincel pincel;
    relatorio::Caneta caneta;
    int alinhamento = 0;
    EspacoLinhas espacoLinhas;
    double recuo = 0; // first-line indent
    double curX = 0;
    double curY = 0;

    // Line height in the current font and spacing.
    double alturaLinha() const;

    // --- Drawing on the page being drawn (nothing when no page is open) ---
    void linha(double x1, double y1, double x2, double y2);
    void rectangulo(double esquerda, double topo, double direita, double fundo, double canto1 = 0,
                    double canto2 = 0);
    void circulo(double x, double y, double raio);
    // Width and height absent: the picture's own size at its dots per metre (96 dpi when
    // unset); one absent: the aspect ratio kept.
    void imagem(const QImage &img, double x, double y, std::optional<double> largura = {},
                std::optional<double> altura = {});
    // Text wrapped at the box width, placed by the alignment code, never clipped; no events.
    void textoCaixa(const QString &texto, double esquerda, double topo, double largura, double altura,
                    bool preenche = false);
    // Flowing text: a paragraph from the current position (ends with X at the left margin and
    // Y at the next line), or a piece continuing the current line (X at its end).
    void paragrafo(const QString &texto);
    void continuaTexto(const QString &texto);

    // --- Measuring in the current font ---
    double larguraTexto(const QString &texto) const; // widest hard line
    double alturaTexto(const QString &texto) const;  // hard lines x line height
    QSizeF medeBloco(const QString &texto) const;    // the same; "" is one line
    double medeParagrafo(const QString &texto) const; // wrapped between the margins

    // --- Document ---
    void iniciaDocumento();  // page 1; new-page event before returning
    void novaPagina();       // end-of-page, then new-page
    void terminaDocumento(); // end-of-page for the last page, then end-of-document
    bool emCurso() const { return m_emCurso; }
    // Drawing goes to finished page i (1-based) until fechaPagina.
    bool abrePagina(int pagina);
    void fechaPagina();
    int paginaActual() const { return m_alvo + 1; } // page being drawn (0 when none)
    int numeroPaginas() const { return int(m_paginas.size()); }
    const std::vector<relatorio::PaginaRelatorio> &paginas() const { return m_paginas; }
    const relatorio::PaginaRelatorio &pagina(int pagina) const { return m_paginas.at(size_t(pagina - 1)); }
    // Lets the pages go (the preview closing).
    void largaDocumento();

    // --- Preview state ---
    int paginaEmVista() const { return m_paginaEmVista; }
    void setPaginaEmVista(int pagina);
    // 0 user zoom, 1 several reduced pages, 2 two pages, 3 whole page, 4 actual size.
    int modoZoom() const { return m_modoZoom; }
    void setModoZoom(int modo);
    double factorZoom() const { return m_factorZoom; } // 1 = actual size
    void setFactorZoom(double factor);
    void mostraArea(const QRectF &area) { emit areaPedida(area); }

    // --- Find ---
    // The page (first..last) of the next occurrence after `posicao` (left, top of the last one;
    // empty = from the top of `primeira`), -1 when none; on a match `posicao` and the
    // occurrence's rectangle are set.
    int procura(const QString &texto, bool diferenciaMaiusculas, int primeira, int ultima,
                std::optional<QPointF> &posicao);
    QRectF rectanguloEncontrado() const { return m_encontrado; }

    // Printer device names by index from the catalog; "" beyond the last.
    QString nomeImpressora(int indice) const;

signals:
    void novaLinha();        // flowing text: before a line is placed, curY at its top
    void fimPagina();        // the page is still open
    void novaPaginaAberta(); // the new page is open and numbered
    void fimDocumento();
    void paginaEmVistaMudou();
    void numeroPaginasMudou();
    void documentoMudou();
    void zoomMudou();
    void areaPedida(const QRectF &area);

private:
    struct Quebra {
        qsizetype consumidos = 0; // characters used, the blank at the break included
        qsizetype mostrados = 0;  // characters drawn
        bool quebrou = false;     // the line ended before the text did
    };
    Quebra quebraLinha(QStringView texto, double disponivel, bool linhaVazia) const;
    QList<QStringView> linhasQuebradas(QStringView texto, double largura, QList<bool> *quebradas = nullptr) const;
    void fluir(const QString &texto, bool continua);
    void abreLinha(bool primeiraDoParagrafo);
    void fechaLinha();
    relatorio::PaginaRelatorio *alvo();
    void acrescenta(relatorio::ItemPagina &&item);
    void abreNovaPagina();

    std::shared_ptr<const relatorio::MedidorTexto> m_medidor;
    QString m_nomeDispositivo;
    QString m_nomeDocumento;
    bool m_paginaFisica = false;
    int m_fixa1 = 0;
    int m_fixa2 = 0;
    bool m_defImpressora = true;
    int m_codigoPapel = 9;
    bool m_papelEscolhido = false;
    double m_larguraRetrato = 11906;
    double m_alturaRetrato = 16838;
    int m_orientacao = 0;

    std::vector<relatorio::PaginaRelatorio> m_paginas;
    int m_alvo = -1;           // index of the page being drawn
    int m_ultimaDesenhada = -1; // the page the flow draws on when no page is opened over
    bool m_emCurso = false;
    bool m_aTerminarPagina = false;
    int m_linhasNestaPagina = 0;
    bool m_linhaAberta = false;
    double m_alturaLinhaAberta = 0;
    QPointF m_fimPedaco{-1, -1};

    int m_paginaEmVista = 0;
    int m_modoZoom = 3;
    double m_factorZoom = 1;
    QRectF m_encontrado;
};
