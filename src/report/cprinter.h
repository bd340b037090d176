#pragma once
// cPrinter: the report surface. Every report creates one per document, starts it with
// initPrint, draws in millimetres (the vertical position first, measured from the top and
// left margins) and finishes it with Show, which numbers the pages and sends the document to
// the preview, the printer, a PDF file or an e-mail. Underneath is a ReportDocument in twips.

#include "report/pagina_relatorio.h"
#include "report/registo_itens.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class JanelaPrevisao;
class ReportDocument;
namespace relatorio {
class MedidorTexto;
}

// Show's arguments but the file name (which it may rewrite).
struct OpcoesShow {
    bool Maximize = true;
    qint32 ZoomMode = 4;
    bool EndDoc = true;
    QString strEmailDestino;
    QString strAssunto;
    QString strCorpoMensagem;
    bool SoEmail = false;
    bool ConfDoc_PrintPageCount = false;
    QString ConfDoc_TotPag_X;
    QString ConfDoc_TotPag_Y;
    QString ConfDoc_TotPag_Comp;
    QString ConfDoc_TotPagAlign;
    QString ConfDoc_TotPagFontName;
    QString ConfDoc_TotPagFontSize;
    QString ConfDoc_TotPag_Bold;
    QString ConfDoc_TotPag_Italic;
    QString ConfDoc_TotPag_Underline;
    QString ConfDoc_TotPag_Color;
};

class cPrinter : public QObject {
    Q_OBJECT
public:
    explicit cPrinter(QObject *parent = nullptr);
    ~cPrinter() override;

    // --- Set-up (the printer for the next initPrint) ---
    QString DeviceName() const { return m_deviceName; }
    void setDeviceName(const QString &nome) { m_deviceName = nome; }

    // Starts a document: 0 done, -1 failed (reported). No document given: a hidden preview
    // window of our own holds it. A blank PrtScreen is written back as "S".
    qint32 initPrint(ReportDocument *VPrinter, const QString &Nome, qint16 Modal, QString &PrtScreen,
                     std::optional<qint32> POri = {}, std::optional<qint32> PPaper = {}, bool PhisicalPage = false,
                     std::optional<double> PageHeight = {}, std::optional<double> PageWidth = {});
    qint32 initPrint(ReportDocument *VPrinter, const QString &Nome, qint16 Modal, const QString &PrtScreen,
                     std::optional<qint32> POri = {}, std::optional<qint32> PPaper = {}, bool PhisicalPage = false,
                     std::optional<double> PageHeight = {}, std::optional<double> PageWidth = {});
    qint32 initPrint(ReportDocument *VPrinter = nullptr, const QString &Nome = QString(), qint16 Modal = 0);

    ReportDocument *VSPrinter() const { return m_doc; }

    // mm; stored in twips. An unset JumpLine reads 0.
    float JumpLine() const;
    void setJumpLine(std::optional<double> mm);
    float InicialLine() const;
    void setInicialLine(std::optional<double> mm);
    bool PrintPageNumbers() const { return m_printPageNumbers; }
    void setPrintPageNumbers(bool v) { m_printPageNumbers = v; }

    // --- Units: 1 mm = 56.7 twips, in single precision ---
    static float ConvertmmTW(double mmToConv) { return float(mmToConv) * 56.7f; }
    static float ConvertTWmm(double TwToConv) { return float(TwToConv) / 56.7f; }

    // --- Page flow and area ---
    qint32 PNP();
    qint32 mX() const; // usable width, whole mm
    qint32 mY() const; // usable height, whole mm
    qint32 CurX() const;
    qint32 CurY() const;
    qint32 SetMargens(std::optional<double> t = {}, std::optional<double> l = {}, std::optional<double> b = {},
                      std::optional<double> r = {}, double H = 0, double f = 0);
    qint32 GetMargens(float *t = nullptr, float *l = nullptr, float *b = nullptr, float *r = nullptr,
                      float *H = nullptr, float *f = nullptr) const;
    qint32 SetPageSize(std::optional<double> height = {}, std::optional<double> Width = {});
    qint32 GetPageSize(float *height = nullptr, float *Width = nullptr) const;
    bool Wait();
    bool Abort();
    // Screen output with a modal preview of its own: the preview opens, sized and zoomed as
    // `opcoes` will ask of Show, as soon as the first page is drawn, and Wait keeps it
    // answering while the rest is drawn; closing it there stops the drawing.
    void setMostraDuranteDesenho(const OpcoesShow &opcoes);

    // --- Fonts, fills, boxes, lines (colours 0x00BBGGRR) ---
    qint32 PColor(qint32 Color = 0);
    qint32 PFill(qint32 BrushStyle = 0, qint32 PenStyle = 0, qint32 BrushColor = 0xFFFFFF, qint32 PenColor = 0,
                 double PenWidth_mm = 0.1);
    qint32 PFont(std::optional<QString> Name = {}, std::optional<double> Size = {}, std::optional<bool> Bold = {},
                 std::optional<bool> Italic = {}, std::optional<bool> Underline = {});
    // The same; a Size of 0 is written back as 8.
    qint32 PFont(std::optional<QString> Name, double &Size, std::optional<bool> Bold = {},
                 std::optional<bool> Italic = {}, std::optional<bool> Underline = {});
    QVariant pBox(double y, double x, double Comprimento, double Altura, double Exp = 1, double Ang1 = 0,
                  double Ang2 = 0);
    // A missing end is refused after the line was logged.
    qint32 pLine(double Y1, double X1, std::optional<double> Y2 = {}, std::optional<double> X2 = {},
                 double Exp = 1);

    // --- Texts: Y is the bottom of the text's box ---
    qint32 l(const QVariant &strToPrint, double Linha, double Coluna, std::optional<double> Wid = {},
             std::optional<double> height = {}, bool Fil = false, bool Pontinhos = true,
             std::optional<QVariant> AlignForMemo = {});
    qint32 r(const QVariant &strToPrint, double Linha, double Coluna, std::optional<double> Wid = {},
             std::optional<double> height = {}, bool Fil = false);
    qint32 c(const QVariant &strToPrint, double Linha, std::optional<double> Coluna = {},
             std::optional<double> Coluna2 = {}, std::optional<double> height = {}, bool Fil = false);
    // Paragraph (no height: Y from the page's top edge) or box; returns the Y after it in mm.
    qint32 m(const QVariant &StringToPrint, double y, double x, std::optional<double> height = {},
             std::optional<double> Width = {}, qint32 Align = 0, bool Fil = false,
             std::optional<double> LineDistance = {}, bool SetIndentFirstToZero = true,
             bool DevolvePosYCerta = false);

    // --- Finishing ---
    qint32 Show(const OpcoesShow &opcoes, QString &strNomeFicheiro);
    qint32 Show(const OpcoesShow &opcoes = OpcoesShow());

    // --- Item log ---
    QString GetFilenameExportExcel() const { return m_registo.ficheiro(); }
    void ListagemToECN(const QString &strTipoTransac, const QString &strCodigoEntidade,
                       const QString &strTipoDocumento, const QString &strNumDocumento,
                       const QString &strGDataDocumento, const QString &strTexto, const QString &strCliFor,
                       bool blnModuloVendedores, QObject *LVW_Lista, const QString &strCodigoEntidade_ECN,
                       bool blnMostaFormExporta);
    const RegistoItens &registo() const { return m_registo; }

    // --- Fitting ---
    QString FitStringToWidth(const QString &texto, double largura, bool pontinhos) const;
    QString FitMemoToHole(QString strMemo, qint32 HoleHeight, qint32 HoleWidth, QString &RestoDaString,
                          bool PoeTresPontinhosNoFim = false, bool blnNaoSeparaPalavras = false,
                          float LineDistance = 0);
    QString FitStringToComp(const QString &LineToPrint, float MaxWidth, QString &resto, bool SeparaPalavas = false,
                            bool Justifica = false) const;
    QString JustifyString(const QString &texto, float largura) const;
    float WidthOfString(const QString &strToSee) const;
    float HeightOfString(const QString &strToSee) const;

    // --- Pictures and circles ---
    qint32 PNewImg(const QImage &stdPicture);
    void PDrawImg(qint32 &NImg, double y, double x, std::optional<double> Width = {},
                  std::optional<double> height = {}, qint32 Align = 0, const QVariant &Shade = QVariant());
    void pCircle(double y, double x, double Raio, double Exp);
    void LimpaTudo();

    // --- Boxed characters and check boxes ---
    void PrintStringNosBuracos(const QString &strToPrint, double sngLinha, double sngCol, double DistChar,
                               double WidthBuracos, const QString &Sentido, bool TiraSeparadores);
    void PrintGruposNosBuracos(const QString &strToPrint, qint32 NumDigGrupo, double sngLinha, double sngCol,
                               double DistChar, double DistGrupos, bool TiraSeparadores, qint32 NumDecimais,
                               double DistGruposDec, bool FiltraZeros, bool ParentesisNeg);
    void PrintCheckBox(qint32 Value, double y, double x, double BoxHeight, double BoxWidth, bool PrintOutLine,
                       double GrossRisco, double GrossCaixa, double Folga);

    // --- Rich-text memo: positions from the page's edges; returns the Y after it in mm ---
    float PrintMemoRTF(const QString &TextRTF, double PosY, double PosX, double MaxWidth, double MaxHeight,
                       std::optional<double> LineDistance = {});

    // The window that initPrint created (none when a document was given).
    JanelaPrevisao *janelaPropria() const { return m_temJanelaPropria ? m_janela.get() : nullptr; }
    bool saidaEcra() const { return m_saidaEcra; }
    bool logOnly() const { return m_logOnly; }

signals:
    // Raised inside the drawing calls (direct connection); the number is a copy.
    void PageBegin(int &PageNumber);
    void PageEnd(int &PageNumber);

private:
    void ligaDocumento();
    void aoNovaLinha();
    void aoFimPagina();
    void aoNovaPagina();
    void aoFimDocumento();
    void regista(const QVariant &valor, float posX, float posY, int tp, int alinhamento, float x2 = 0,
                 float y2 = 0);
    ReportDocument &doc() const;
    double alturaBloco(const QString &texto) const;
    void numeraPaginas();
    bool abrePrevisaoCedo();
    void fechaJanelaPropria();
    void textosConfigurados(const OpcoesShow &o);
    void limpeza();

    QString m_deviceName;
    ReportDocument *m_doc = nullptr;
    std::unique_ptr<JanelaPrevisao> m_janela;
    bool m_temJanelaPropria = false;
    bool m_saidaEcra = false;
    qint16 m_modalPrevisao = 0;
    QString m_tituloDocumento;
    qint32 m_margemEsquerdaBase = 0;
    std::optional<double> m_jumpLine;   // twips
    std::optional<double> m_inicialLine; // twips
    bool m_printPageNumbers = true;
    bool m_emFimPagina = false;
    struct FonteQuebra {
        QString nome;
        double tamanho = 0;
        bool negrito = false, italico = false, sublinhado = false;
    } m_fonteQuebra;
    bool m_imprimindoParagrafo = false;
    qint32 m_esquerdaParagrafo = 0;
    // Memo state re-applied at each new page.
    bool m_imprimindoMemo = false;
    quint32 m_corAntesMemo = 0;
    quint32 m_corMemo = 0;
    struct MargensMemo {
        double esquerda = 0, direita = 0, topo = 0, fundo = 0;
    } m_margensMemo;
    double m_espacoMemoValor = 100;
    bool m_espacoMemoFixo = false;
    struct FonteMemo {
        QString nome;
        double tamanho = 0;
        bool negrito = false, italico = false, sublinhado = false, riscado = false;
    } m_fonteMemo;
    RegistoItens m_registo;
    // The last cut of FitStringToWidth, for the next text of the column.
    struct UltimoCorte {
        const relatorio::MedidorTexto *medidor = nullptr;
        relatorio::Fonte fonte;
        double largura = 0;
        bool pontinhos = false;
        QString prefixo; // the text up to the length found well beyond the width
        qsizetype comprimento = 0;
    };
    mutable UltimoCorte m_ultimoCorte;
    bool m_logOnly = false;
    std::vector<QImage> m_imagens{QImage()};
    QList<QMetaObject::Connection> m_ligacoes;
    // The preview shown while drawing, and when Wait last let it answer.
    std::optional<OpcoesShow> m_mostraDuranteDesenho;
    bool m_mostradaCedo = false;
    QElapsedTimer m_relogioEventos;
};
