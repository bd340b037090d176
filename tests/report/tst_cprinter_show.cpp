// Finishing a document: page numbers, configured page texts and the five output roads.
#include "apoio_relatorio.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"

#include "report/catalogo_impressoras.h"
#include "report/cprinter.h"
#include "report/janela_previsao.h"
#include "report/saidas_relatorio.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A preview window that records what the surface asks of it.
struct RegistoJanela {
    // Calls are kept in the order they arrive, and the window's destructor adds its own entry, so
    // a test can tell a window that was destroyed from one that was never shown.
    QStringList chamadas;
    QString ficheiroExcel;
    // Sampled at the moment of showing, because the file may already be deleted when Show returns
    // and a later check could not tell the two cases apart.
    bool ficheiroExistiaAoMostrar = false;
    // Keeps what the window was handed alive after the call; resetting this pointer plays the part
    // of the window letting go of the log file.
    std::shared_ptr<FicheiroRegisto> pasta;
};

// Writes into a record it does not own: the surface can destroy the window inside Show, and the
// test still has to read what happened. The record must outlive the window.
class JanelaFalsa : public JanelaPrevisao {
public:
    explicit JanelaFalsa(RegistoJanela &r) : m_r(r), m_doc(nullptr, std::make_shared<relatorio::MedidorFixo>()) {}
    ~JanelaFalsa() override { m_r.chamadas << QStringLiteral("destruida"); }
    ReportDocument &documento() override { return m_doc; }
    void setFileNameExcel(const QString &f) override { m_r.ficheiroExcel = f; }
    void tomaPastaItens(std::shared_ptr<FicheiroRegisto> p) override { m_r.pasta = std::move(p); }
    void maximiza() override { m_r.chamadas << QStringLiteral("maximiza"); }
    // Returns at once, as if the user had closed the preview straight away, so Show goes on to
    // what it does after a modal window within the same call.
    void mostraModal() override
    {
        m_r.ficheiroExistiaAoMostrar = QFile::exists(m_r.ficheiroExcel);
        m_r.chamadas << QStringLiteral("modal");
    }
    void mostraSemModo() override
    {
        m_r.ficheiroExistiaAoMostrar = QFile::exists(m_r.ficheiroExcel);
        m_r.chamadas << QStringLiteral("semModo");
    }
    void fecha() override { m_r.chamadas << QStringLiteral("fecha"); }

private:
    RegistoJanela &m_r;
    ReportDocument m_doc;
};

// The names and the default are plain fields, because the catalogue is installed by pointer and a
// test can still change them after init(). The paper is A4 whatever the name.
class CatalogoFalso : public PrinterCatalog {
public:
    QStringList nomes;
    QString omissao;
    QStringList names() const override { return nomes; }
    QString defaultName() const override { return omissao; }
    QPageSize defaultPageSize(const QString &) const override { return QPageSize(QPageSize::A4); }
};

} // namespace

class TstCPrinterShow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void numerosDePagina();
    void semNumerosNemTextos();
    void textosConfigurados();
    void previsaoModalApagaORegistoDepois();
    void previsaoSemModoFicaComORegisto();
    void soEmailNaPrevisao();
    void emailGanhaAoPdf();
    void emailComNomeEmBrancoUsaOTitulo();
    void pdf();
    void soRegisto();
    void impressoraInexistenteReportada_data();
    void impressoraInexistenteReportada();
    void documentoDadoVaiPelaImpressora();

private:
    cPrinter &superficie(const QString &modo = QStringLiteral("S"), qint16 modal = 1);
    // Declared before m_p and so destroyed after it, since the fake window's destructor still
    // writes here.
    RegistoJanela m_janela;
    std::unique_ptr<cPrinter> m_p;
    JanelaPrevisao::Fabrica m_fabricaAntes;
    CatalogoFalso m_catalogo;
    PrinterCatalog *m_catalogoAntes = nullptr;
    QStringList m_emails;
};

void TstCPrinterShow::init()
{
    m_janela = RegistoJanela{};
    m_emails.clear();
    // Installing returns the factory being replaced, which cleanup() puts back. The lambda
    // captures this test object, so it must not stay installed once the object is gone.
    m_fabricaAntes = JanelaPrevisao::instalarFabrica(
        [this](const QString &) { return std::make_unique<JanelaFalsa>(m_janela); });
    m_catalogo.nomes = {QStringLiteral("Sala")};
    m_catalogo.omissao = QStringLiteral("Sala");
    m_catalogoAntes = PrinterCatalog::instalar(&m_catalogo);
    SaidasRelatorio saidas;
    saidas.EnviaListagemEmail = [this](cPrinter &p, const QString &destino, QString &base) {
        m_emails << destino + u'|' + base + u'|' + QString::number(p.VSPrinter()->numeroPaginas());
    };
    SaidasRelatorio::instalar(saidas);
}

void TstCPrinterShow::cleanup()
{
    // The surface goes first, while the factory, catalogue and outputs it worked with are still
    // installed.
    m_p.reset();
    JanelaPrevisao::instalarFabrica(m_fabricaAntes);
    PrinterCatalog::instalar(m_catalogoAntes);
    SaidasRelatorio::instalar({});
}

// Builds three pages: "um" on the first, "dois" on the second, and a third that the last PNP opens
// and nothing fills. Mode "S" leads to the preview and "P" to the printer; modal 0 asks for a
// modeless window. The fixture owns the surface, so a second call would leave the first reference
// dangling.
cPrinter &TstCPrinterShow::superficie(const QString &modo, qint16 modal)
{
    m_p = std::make_unique<cPrinter>();
    // initPrint can rewrite the mode it is given (a blank one comes back as "S"), so it gets a
    // local copy.
    QString m = modo;
    // QCOMPARE leaves the enclosing function with a plain return, which does not compile in one
    // that returns a reference; the lambda gives it a void function to leave.
    [&] { QCOMPARE(m_p->initPrint(nullptr, QStringLiteral("Listagem"), modal, m), 0); }();
    m_p->l(QStringLiteral("um"), 20, 0);
    m_p->PNP();
    m_p->l(QStringLiteral("dois"), 20, 0);
    m_p->PNP();
    return *m_p;
}

void TstCPrinterShow::numerosDePagina()
{
    cPrinter &p = superficie();
    // Taken before Show and still valid after it: a modal preview does not destroy the window, as
    // the list of calls below confirms by having no "destruida".
    ReportDocument *d = p.VSPrinter();
    p.Show();
    QCOMPARE(d->numeroPaginas(), 3);
    const auto linhas = apoio::linhas(d->pagina(2));
    // The number is added after the page's own text, so it is the last line; the part before '@'
    // is the text alone.
    QCOMPARE(linhas.last().section(u'@', 0, 0), QStringLiteral("Página: 2 / 3"));
    // r at row mY - 5 and column mX: bottom 5 mm above the usable bottom (bottom margin 0).
    const auto textos = apoio::itensDe<relatorio::ItemTexto>(d->pagina(2));
    const QRectF caixa = textos.back().caixa;
    QCOMPARE(caixa.bottom(), double(cPrinter::ConvertmmTW(290 - 5)) + double(cPrinter::ConvertmmTW(6.5)));
    // mX is 196 on upright A4 and r ends 1 mm left of its column, hence 195 mm plus the left
    // margin of 369 twips.
    QCOMPARE(caixa.right(), double(cPrinter::ConvertmmTW(196 - 1)) + 369);
    // Numbering touches all three pages, yet the preview must open on the first.
    QCOMPARE(d->paginaEmVista(), 1);
    QCOMPARE(m_janela.chamadas, (QStringList{"maximiza", "modal"}));
    QCOMPARE(d->modoZoom(), 4);
}

void TstCPrinterShow::semNumerosNemTextos()
{
    cPrinter &p = superficie();
    p.setPrintPageNumbers(false);
    ReportDocument *d = p.VSPrinter();
    p.Show();
    // Pages 1 and 2 keep just the line written on them, and page 3 stays empty, so nothing else is
    // added on the way out.
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(apoio::linhas(d->pagina(i)).size(), i < 3 ? 1 : 0);
}

void TstCPrinterShow::textosConfigurados()
{
    cPrinter &p = superficie();
    p.setPrintPageNumbers(false);
    ReportDocument *d = p.VSPrinter();
    OpcoesShow o;
    o.ConfDoc_PrintPageCount = true;
    // Each setting is a list separated by "<@>", and the pieces at the same position describe one
    // text. Here the first text sits at x 10 and y 280, the second at x 100 on the same row.
    o.ConfDoc_TotPag_X = QStringLiteral("10<@>100");
    o.ConfDoc_TotPag_Y = QStringLiteral("280<@>280");
    o.ConfDoc_TotPag_Comp = QStringLiteral("20<@>20");
    // Code 0 starts the text at its x, and 1 ends it 1 mm left of its x: the first box begins at
    // 10 mm, the second ends at 99 mm, both plus the left margin.
    o.ConfDoc_TotPagAlign = QStringLiteral("0<@>1");
    o.ConfDoc_TotPagFontName = QStringLiteral("Arial<@>Courier New");
    o.ConfDoc_TotPagFontSize = QStringLiteral("9.5<@>7");
    // The three style settings mix spellings on purpose: "True", "1" and "-1" switch a style on,
    // while "false", "FALSE" and "0" leave it off, whatever the case of the letters.
    o.ConfDoc_TotPag_Bold = QStringLiteral("True<@>false");
    o.ConfDoc_TotPag_Italic = QStringLiteral("0<@>1");
    o.ConfDoc_TotPag_Underline = QStringLiteral("FALSE<@>-1");
    o.ConfDoc_TotPag_Color = QStringLiteral("255<@>0");
    p.Show(o);
    const auto textos = apoio::itensDe<relatorio::ItemTexto>(d->pagina(3));
    // Page 3 has no text of its own and the standard numbers are off, so exactly the two
    // configured texts are left.
    QCOMPARE(textos.size(), size_t(2));
    QCOMPARE(textos[0].linhas[0].texto, QStringLiteral("3 / 3"));
    QCOMPARE(textos[0].caixa.left(), double(cPrinter::ConvertmmTW(10)) + 369);
    QCOMPARE(textos[0].fonte, (relatorio::Fonte{QStringLiteral("Arial"), 9.5, true, false, false, false}));
    QCOMPARE(textos[0].cor, 255u);
    QCOMPARE(textos[1].linhas[0].rect.right(), double(cPrinter::ConvertmmTW(99)) + 369);
    QCOMPARE(textos[1].fonte, (relatorio::Fonte{QStringLiteral("Courier New"), 7, false, true, true, false}));
    // The same y gives the same bottom edge even though the sizes are 9.5 and 7: the row fixes the
    // bottom of a text, not its top.
    QCOMPARE(textos[0].caixa.bottom(), textos[1].caixa.bottom());
}

void TstCPrinterShow::previsaoModalApagaORegistoDepois()
{
    cPrinter &p = superficie();
    // The path is read before Show, which deletes the file once the modal preview returns.
    const QString ficheiro = p.GetFilenameExportExcel();
    p.Show();
    QCOMPARE(m_janela.ficheiroExcel, ficheiro);
    QVERIFY(m_janela.ficheiroExistiaAoMostrar);
    QVERIFY(!QFile::exists(ficheiro));
}

// A modeless preview keeps the log: its spreadsheet export finds the file; it goes with the
// window.
void TstCPrinterShow::previsaoSemModoFicaComORegisto()
{
    cPrinter &p = superficie(QStringLiteral("S"), 0);
    const QString ficheiro = p.GetFilenameExportExcel();
    p.Show();
    QCOMPARE(m_janela.chamadas.last(), QStringLiteral("semModo"));
    QVERIFY(QFile::exists(ficheiro));
    // The window was given a share in the log file. The record holds it here, and letting it go is
    // what removes the file.
    QVERIFY(m_janela.pasta);
    m_janela.pasta.reset();
    QVERIFY(!QFile::exists(ficheiro));
}

void TstCPrinterShow::soEmailNaPrevisao()
{
    cPrinter &p = superficie();
    OpcoesShow o;
    o.SoEmail = true;
    p.Show(o);
    QVERIFY(!m_janela.ficheiroExcel.isEmpty()); // written, then deleted
    QVERIFY(!QFile::exists(m_janela.ficheiroExcel));
    // The window was prepared, with its spreadsheet file name set, but never opened as a modal
    // one.
    QVERIFY(!m_janela.chamadas.contains(QStringLiteral("modal")));
}

void TstCPrinterShow::emailGanhaAoPdf()
{
    QTemporaryDir dir;
    cPrinter &p = superficie();
    OpcoesShow o;
    // A destination of spaces still counts as given: it chooses the e-mail road over the PDF name
    // and reaches the hook untrimmed.
    o.strEmailDestino = QStringLiteral("   ");
    QString nome = dir.filePath(QStringLiteral("x.pdf"));
    p.Show(o, nome);
    QCOMPARE(m_emails, QStringList{QStringLiteral("   |") + nome + QStringLiteral("|3")});
    QVERIFY(!QFile::exists(nome));
    QVERIFY(m_janela.chamadas.contains(QStringLiteral("destruida")));
    // The e-mail road destroys the window, and the document it held goes with it, so callers must
    // not use an earlier VSPrinter() pointer after this.
    QVERIFY(p.VSPrinter() == nullptr);
}

void TstCPrinterShow::emailComNomeEmBrancoUsaOTitulo()
{
    cPrinter &p = superficie();
    OpcoesShow o;
    o.strEmailDestino = QStringLiteral("a@b.pt");
    QString nome = QStringLiteral("  ");
    p.Show(o, nome);
    QCOMPARE(m_emails, QStringList{QStringLiteral("a@b.pt|Listagem|3")});
    // The title replaces the blank name only in what the hook receives; the caller's variable
    // keeps its two spaces.
    QCOMPARE(nome, QStringLiteral("  "));
}

void TstCPrinterShow::pdf()
{
    QTemporaryDir dir;
    cPrinter &p = superficie();
    // A file name with no e-mail destination chooses the PDF road, where the window is neither
    // opened nor told to close.
    QString nome = dir.filePath(QStringLiteral("listagem.pdf"));
    const QString registo = p.GetFilenameExportExcel();
    p.Show(OpcoesShow{}, nome);
    QVERIFY(QFile::exists(nome));
    QVERIFY(!m_janela.chamadas.contains(QStringLiteral("modal")));
    QVERIFY(!m_janela.chamadas.contains(QStringLiteral("fecha")));
    QVERIFY(!QFile::exists(registo));
}

void TstCPrinterShow::soRegisto()
{
    cPrinter &p = superficie();
    // This call puts the surface in log-only mode, so Show opens no window and just the entries in
    // memory remain.
    p.ListagemToECN({}, {}, {}, {}, {}, {}, {}, false, nullptr, {}, false);
    QVERIFY(p.logOnly());
    p.Show();
    QVERIFY(m_janela.chamadas.isEmpty());
    QVERIFY(!QFile::exists(p.GetFilenameExportExcel()));
    QVERIFY(p.registo().contagem() > 0);
    // A new document clears it.
    QString modo = QStringLiteral("S");
    // The mode belongs to one document; without this reset the next listing would also end with
    // nothing shown.
    p.initPrint(nullptr, QStringLiteral("y"), 1, modo);
    QVERIFY(!p.logOnly());
}

void TstCPrinterShow::impressoraInexistenteReportada_data()
{
    // An empty chosen name means the default printer. The last row therefore fails although "Sala"
    // is installed, because there is no default to fall back on.
    QTest::addColumn<QStringList>("instaladas");
    QTest::addColumn<QString>("omissao");
    QTest::addColumn<QString>("escolhida");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("nenhuma instalada") << QStringList() << QString() << QString()
                                       << QStringLiteral("Não há nenhuma impressora instalada neste posto.");
    QTest::newRow("a escolhida saiu") << QStringList{"Sala"} << QStringLiteral("Sala") << QStringLiteral("Removida")
                                      << QStringLiteral("A impressora «Removida» não está disponível neste posto.");
    QTest::newRow("nenhuma predefinida") << QStringList{"Sala"} << QString() << QString()
                                         << QStringLiteral("Não há nenhuma impressora predefinida neste posto.");
}

// No such printer: the printer road says so in words, prints nothing and leaves nothing behind.
void TstCPrinterShow::impressoraInexistenteReportada()
{
    QFETCH(QStringList, instaladas);
    QFETCH(QString, omissao);
    QFETCH(QString, escolhida);
    QFETCH(QString, aviso);
    // It is never passed to the surface: while it exists it receives the messages, so it has to be
    // created before Show.
    RecordingPrompter prompter;
    // Changed before the surface is built, so that initPrint and Show see the same printers.
    m_catalogo.nomes = instaladas;
    m_catalogo.omissao = omissao;
    cPrinter &p = superficie(QStringLiteral("P"));
    p.setDeviceName(escolhida);
    const QString registo = p.registo().ficheiro();
    // A missing printer is reported to the user, but the return value is still 0; a caller cannot
    // learn of it from there.
    QCOMPARE(p.Show(), 0);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    QCOMPARE(prompter.calls[0].titulo, QStringLiteral("Listagem"));
    QCOMPARE(prompter.calls[0].mensagem, aviso);
    QCOMPARE(prompter.calls[0].icon, 2);
    QCOMPARE(prompter.calls[0].botoes, QStringList{QStringLiteral("&Ok")});
    QVERIFY(m_janela.chamadas.contains(QStringLiteral("destruida")));
    QVERIFY(!m_janela.chamadas.contains(QStringLiteral("modal")));
    QVERIFY(!registo.isEmpty());
    QVERIFY(!QFile::exists(registo)); // the item log written for the printer is gone again
}

void TstCPrinterShow::documentoDadoVaiPelaImpressora()
{
    RecordingPrompter prompter;
    // With no printer installed the road stops at its message, so reaching that message proves the
    // road taken and nothing is printed.
    m_catalogo.nomes.clear();
    // The caller owns the document and the surface only borrows it. Declared first, it is
    // destroyed after the surface.
    auto d = apoio::documentoFixo();
    cPrinter p;
    // The mode asks for the screen, but a document handed in has no preview window of its own, so
    // Show takes the printer road.
    p.initPrint(d.get(), QStringLiteral("Dado"), 1, QStringLiteral("S"));
    p.Show();
    QVERIFY(m_janela.chamadas.isEmpty());
    QCOMPARE(prompter.calls.size(), 1); // the printer road, which finds no printer here
    QCOMPARE(p.VSPrinter(), d.get());
}

// The moc output is included below because the Q_OBJECT class is defined in this .cpp and has no
// header for moc to process.
ZELVANI_TEST_MAIN(TstCPrinterShow)
#include "tst_cprinter_show.moc"
