// Esc after a command of the preview that opened a window of its own: the spreadsheet export
// with its two messages, the PDF window, a printer that is not there. As in the program, the
// preview runs modal, with the keyboard routine and the message dialog of every screen; the
// messages are answered by the prompter double or by keys on the real message dialog. Once they
// are answered, one Esc typed where a person's key lands (the focused control, else the active
// window) closes the preview.
#include "apoio_relatorio.h"
#include "apoio_saida.h"
#include "registo_itens_fixture.h"
#include "support/main_teste.h"
#include "support/recording_file_chooser.h"
#include "support/recording_opener.h"
#include "support/recording_prompter.h"

#include "report/exporta_pdf_janela.h"
#include "report/saidas_programa.h"
#include "report/wvs_print.h"
#include "util/prompter_dialogo.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

namespace {

// A print system without printers, for as long as the object lives.
class SemImpressoras final : public PrinterCatalog {
public:
    SemImpressoras() { m_antigo = PrinterCatalog::instalar(this); }
    ~SemImpressoras() override { PrinterCatalog::instalar(m_antigo); }
    SemImpressoras(const SemImpressoras &) = delete;
    SemImpressoras &operator=(const SemImpressoras &) = delete;
    QStringList names() const override { return {}; }
    QString defaultName() const override { return {}; }
    bool available(const QString &) const override { return false; }

private:
    PrinterCatalog *m_antigo = nullptr;
};

// Where a key a person types lands.
QWidget *alvoDaTecla()
{
    if (QWidget *foco = QApplication::focusWidget())
        return foco;
    return QApplication::activeWindow();
}

} // namespace

class TstPrevisaoEscExportacao : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void escFechaAPrimeira_data();
    void escFechaAPrimeira();

private:
    QTemporaryDir m_pasta;
    QString m_registo;
    std::unique_ptr<TestDatabase> m_bd;
};

void TstPrevisaoEscExportacao::initTestCase()
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_pasta.filePath(QStringLiteral("definicoes")));
    m_registo = m_pasta.filePath(QStringLiteral("registo.xml"));
    escreveRegisto(m_registo, {ItemFixture{10, 10, "String", "Cabeçalho"}, ItemFixture{10, 30, "String", "001"}});
    // The PDF window reads the company's mail settings as it opens.
    m_bd = apoio_saida::baseDados(QStringLiteral("previsaoesc"));
    SaidasPrograma::instalar();
}

void TstPrevisaoEscExportacao::escFechaAPrimeira_data()
{
    QTest::addColumn<int>("comando");      // the toolbar's button, or Ctrl+I (6)
    QTest::addColumn<bool>("dialogoReal"); // the program's message dialog, answered by keys
    QTest::addColumn<QStringList>("mensagens");
    const QStringList folha{QStringLiteral("Exportação terminada!"), QStringLiteral("Pretende abrir o ficheiro exportado?")};
    QTest::addRow("spreadsheet, messages answered by the double") << 12 << false << folha;
    QTest::addRow("spreadsheet, message dialog answered by keys") << 12 << true << folha;
    QTest::addRow("PDF, answered by the double") << 10 << false << QStringList();
    QTest::addRow("PDF, with the message dialog") << 10 << true << QStringList();
    QTest::addRow("no printer, message dialog answered by keys")
        << 6 << true << QStringList{QStringLiteral("Não há nenhuma impressora instalada neste posto.")};
}

void TstPrevisaoEscExportacao::escFechaAPrimeira()
{
    QFETCH(int, comando);
    QFETCH(bool, dialogoReal);
    QFETCH(QStringList, mensagens);

    InterfaceUtilizador interfaceUtilizador; // the keyboard routine of every screen, as in the program
    std::optional<RecordingPrompter> dupla;
    if (!dialogoReal) {
        dupla.emplace();
        dupla->answers << 1 << 2; // "&Ok", then "&Não"
    }
    SemImpressoras impressoras;
    RecordingFileChooser escolha;
    escolha.saveAnswers << m_pasta.filePath(QStringLiteral("folha.xlsx"));
    RecordingOpener abridor;

    // What a person answers in the windows the command opens: Enter on the message's default
    // button, Esc on the open question ("&Não"), the PDF window's "&Exportar".
    QStringList vistas;
    QTimer respostas;
    connect(&respostas, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || !modal->isActiveWindow())
            return;
        if (auto *pdf = qobject_cast<WVSExportPDF *>(modal)) {
            pdf->lblPath()->setText(m_pasta.filePath(QStringLiteral("listagem.pdf")));
            pdf->cmdExportar()->click();
        } else if (modal->objectName() == u"frmAlert") {
            const QString texto = modal->findChild<QLabel *>(QStringLiteral("lblPergunta"))->text().isEmpty()
                                      ? modal->findChild<QLabel *>(QStringLiteral("lblMsg"))->text()
                                      : modal->findChild<QLabel *>(QStringLiteral("lblPergunta"))->text();
            vistas << texto;
            QTest::keyClick(alvoDaTecla(), texto.startsWith(u"Pretende") ? Qt::Key_Escape : Qt::Key_Return);
        }
    });
    respostas.start(20);

    WVSPrint previsao(QStringLiteral("Mapa de Viagens"));
    apoio::paginasDeTeste(previsao.documento(), 2);
    previsao.setFileNameExcel(m_registo);
    bool fechada = false;
    QString falha;
    QTimer::singleShot(0, this, [&] {
        if (!QTest::qWaitForWindowActive(&previsao)) {
            falha = QStringLiteral("the preview never became active");
            previsao.close();
            return;
        }
        if (comando == 6) {
            QTest::keyClick(alvoDaTecla(), Qt::Key_I, Qt::ControlModifier);
        } else {
            QWidget *botao = previsao.findChild<QToolBar *>()->widgetForAction(previsao.accao(comando));
            QTest::mouseClick(botao, Qt::LeftButton);
        }
        // The person waits until a window of the program shows it takes keys, then types Esc once.
        if (!QTest::qWaitFor([] { return alvoDaTecla() != nullptr; })) {
            falha = QStringLiteral("no window of the program takes the key");
            previsao.close();
            return;
        }
        QTest::keyClick(alvoDaTecla(), Qt::Key_Escape);
        fechada = !previsao.isVisible();
        if (!fechada) {
            falha = QStringLiteral("the first Esc left the preview open (the key went to %1)")
                        .arg(alvoDaTecla() ? alvoDaTecla()->objectName() : QStringLiteral("nobody"));
            previsao.close();
        }
    });
    previsao.mostraModal();
    respostas.stop();

    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    QVERIFY(fechada);
    if (dupla) {
        QStringList perguntas;
        for (const PromptCall &c : dupla->calls)
            perguntas << (c.pergunta.isEmpty() ? c.mensagem : c.pergunta);
        QCOMPARE(perguntas, mensagens);
    } else {
        QCOMPARE(vistas, mensagens);
    }
    if (comando == 12)
        QVERIFY(QFileInfo::exists(m_pasta.filePath(QStringLiteral("folha.xlsx"))));
    if (comando == 10)
        QVERIFY(QFileInfo::exists(m_pasta.filePath(QStringLiteral("listagem.pdf"))));
}

ZELVANI_TEST_MAIN(TstPrevisaoEscExportacao)
#include "tst_previsao_esc_exportacao.moc"
