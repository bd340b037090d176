// The Qt side of the choosers: the save choice (proposed name and folder, filter, the question
// before an existing file is replaced, back to the dialog on "&Não") and the colour choice.
// The dialogs are answered from a timer, as a user would.
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "util/seletor_cor.h"
#include "util/seletor_ficheiro.h"

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Answers every modal dialog of type T that opens, one step each, in turn.
template <typename T>
class Respondedor {
public:
    explicit Respondedor(QList<std::function<void(T *)>> passos) : m_passos(std::move(passos))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!d || d == m_tratado || m_passos.isEmpty())
                return;
            m_tratado = d;
            ++abertos;
            m_passos.takeFirst()(d);
        });
        m_timer.start();
    }
    int abertos = 0;

private:
    QList<std::function<void(T *)>> m_passos;
    QPointer<T> m_tratado;
    QTimer m_timer;
};

// The file dialog's step: notes what it shows, then takes `ficheiro` ("" cancels).
struct VistaDialogo {
    QString titulo;
    QStringList seleccao;
    QStringList filtros;
};

std::function<void(QFileDialog *)> escolhe(const QString &ficheiro, QList<VistaDialogo> &vistas)
{
    return [ficheiro, &vistas](QFileDialog *d) {
        vistas << VistaDialogo{d->windowTitle(), d->selectedFiles(), d->nameFilters()};
        if (ficheiro.isEmpty()) {
            d->reject();
            return;
        }
        // Typed into the name box: selectFile leaves the box alone once it has the focus.
        if (auto *nome = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            nome->setText(ficheiro);
        else
            d->selectFile(ficheiro);
        static_cast<QDialog *>(d)->accept(); // as the dialog's own button does
    };
}

} // namespace

class TstSeletores : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gravacao_data();
    void gravacao();
    void gravacaoSemPergunta();
    void cor();
};

void TstSeletores::gravacao_data()
{
    // Files in the folder: "existe.pdf" exists, "novo.pdf" not.
    QTest::addColumn<QStringList>("escolhas");  // one per dialog shown; "" cancels
    QTest::addColumn<QList<int>>("respostas");  // the prompter's answers; none = Enter
    QTest::addColumn<QString>("esperado");      // file name returned, "" for none
    QTest::addColumn<int>("perguntas");
    QTest::newRow("a new file") << QStringList{u"novo.pdf"_qs} << QList<int>{} << u"novo.pdf"_qs << 0;
    QTest::newRow("cancelled") << QStringList{QString()} << QList<int>{} << QString() << 0;
    QTest::newRow("existing, Sim") << QStringList{u"existe.pdf"_qs} << QList<int>{1} << u"existe.pdf"_qs << 1;
    QTest::newRow("existing, Enter answers Não") << QStringList{u"existe.pdf"_qs, QString()} << QList<int>{} << QString()
                                              << 1;
    QTest::newRow("existing, Não, then another")
        << QStringList{u"existe.pdf"_qs, u"novo.pdf"_qs} << QList<int>{2} << u"novo.pdf"_qs << 1;
    QTest::newRow("existing, Não twice, then Sim")
        << QStringList{u"existe.pdf"_qs, u"existe.pdf"_qs, u"existe.pdf"_qs} << QList<int>{2, 2, 1}
        << u"existe.pdf"_qs << 3;
}

void TstSeletores::gravacao()
{
    QFETCH(QStringList, escolhas);
    QFETCH(QList<int>, respostas);
    QFETCH(QString, esperado);
    QFETCH(int, perguntas);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    {
        QFile f(pasta.filePath(QStringLiteral("existe.pdf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    RecordingPrompter prompter;
    prompter.answers = respostas;
    QList<VistaDialogo> vistas;
    QList<std::function<void(QFileDialog *)>> passos;
    for (const QString &e : escolhas)
        passos << escolhe(e.isEmpty() ? QString() : pasta.filePath(e), vistas);
    Respondedor<QFileDialog> respondedor(passos);

    PedidoGravacao pedido;
    pedido.titulo = QStringLiteral("Indique o Ficheiro a Exportar:");
    pedido.nome = QStringLiteral("Viagens.pdf");
    pedido.pasta = pasta.path();
    pedido.filtro = QStringLiteral("Adobe Acrobat (*.pdf)");
    const QString escolhido = SeletorFicheiro::actual().escolherGravacao(nullptr, pedido);

    QCOMPARE(escolhido, esperado.isEmpty() ? QString() : pasta.filePath(esperado));
    QCOMPARE(respondedor.abertos, escolhas.size());
    QCOMPARE(vistas.size(), escolhas.size());
    QCOMPARE(vistas[0].titulo, pedido.titulo);
    QCOMPARE(vistas[0].seleccao, QStringList{pasta.filePath(QStringLiteral("Viagens.pdf"))});
    QCOMPARE(vistas[0].filtros, QStringList{pedido.filtro});
    // After "&Não" the dialog comes back on the file it refused.
    for (qsizetype i = 1; i < vistas.size(); ++i)
        QCOMPARE(vistas[i].seleccao, QStringList{pasta.filePath(escolhas[i - 1])});

    QCOMPARE(prompter.calls.size(), perguntas);
    for (const PromptCall &c : std::as_const(prompter.calls)) {
        QCOMPARE(c.operation, QStringLiteral("alertYesNo"));
        QCOMPARE(c.titulo, pedido.titulo);
        QCOMPARE(c.mensagem, QStringLiteral("O ficheiro \"existe.pdf\" já existe."));
        QCOMPARE(c.pergunta, QStringLiteral("Pretende substituí-lo?"));
        QCOMPARE(c.botoes, (QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não")}));
        QCOMPARE(c.defaultIndex, 2);
    }
    QFile existente(pasta.filePath(QStringLiteral("existe.pdf")));
    QVERIFY(existente.open(QIODevice::ReadOnly));
    QCOMPARE(existente.readAll(), QByteArray("x")); // choosing writes nothing
}

void TstSeletores::gravacaoSemPergunta()
{
    // A caller that replaces the file itself: no question, and no name proposed.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString existe = pasta.filePath(QStringLiteral("existe.xls"));
    {
        QFile f(existe);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    RecordingPrompter prompter;
    QList<VistaDialogo> vistas;
    Respondedor<QFileDialog> respondedor({escolhe(existe, vistas)});
    PedidoGravacao pedido;
    pedido.titulo = QStringLiteral("Indique a Localização do Ficheiro a Exportar:");
    pedido.pasta = pasta.path();
    pedido.filtro = QStringLiteral("Ficheiros Excel (*.xls)");
    pedido.perguntaSubstituir = false;
    QCOMPARE(SeletorFicheiro::actual().escolherGravacao(nullptr, pedido), existe);
    QCOMPARE(respondedor.abertos, 1);
    QVERIFY(prompter.calls.isEmpty());
}

void TstSeletores::cor()
{
    QColor vista;
    Respondedor<QColorDialog> aceita({[&vista](QColorDialog *d) {
        vista = d->currentColor();
        d->setCurrentColor(QColor(255, 128, 0));
        d->accept();
    }});
    const std::optional<QColor> escolhida = SeletorCor::actual().escolherCor(nullptr, QColor(0, 0, 255));
    QVERIFY(escolhida);
    QCOMPARE(*escolhida, QColor(255, 128, 0));
    QCOMPARE(vista, QColor(0, 0, 255));

    Respondedor<QColorDialog> cancela({[](QColorDialog *d) {
        d->setCurrentColor(Qt::red);
        d->reject();
    }});
    QVERIFY(!SeletorCor::actual().escolherCor(nullptr, Qt::black));
}

ZELVANI_TEST_MAIN(TstSeletores)
#include "tst_seletores.moc"
