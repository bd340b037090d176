// A sheet too large for the memory left to the program: the import screen says so in Portuguese,
// naming the file, keeps no half of it in its grid, and the program goes on. The import runs in
// a child process (this same test program) whose address space is limited.
#include "apoio_folhas.h"
#include "lists/grid_view.h"
#include "movements/frm_mov_viagens_importa_excel.h"
#include "support/espaco_limitado.h"
#include "support/recording_prompter.h"
#include "util/locale_numerico.h"
#include "util/memoria_esgotada.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <iostream>

namespace {

constexpr char Argumento[] = "--sem-memoria";

// The child: the screen opened, then the address space limited to what it uses plus `folgaMb`,
// then the sheet loaded. Writes what the user was told and the grid's rows, then "vivo".
int filho(const QString &folha, int folgaMb)
{
    RecordingPrompter prompter;
    frmMovViagens_ImportaExcel f;
    f.Carrega();
    if (!apoio::limitaEspaco(folgaMb))
        return 2;
    f.carregaFicheiro(folha);
    for (const PromptCall &c : prompter.calls)
        std::cout << c.operation.toStdString() << '|' << c.mensagem.toStdString() << '\n';
    std::cout << "linhas=" << f.lvwFicheiro()->linhas() << '\n' << "vivo" << std::endl;
    return 0;
}

} // namespace

class TstImportaSemMemoria : public QObject {
    Q_OBJECT
private slots:
    void folhaGrandeDemais();
};

void TstImportaSemMemoria::folhaGrandeDemais()
{
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString folha = pasta.filePath(QStringLiteral("grande.xlsx"));
    QByteArray dados;
    for (int r = 1; r <= 40000; ++r) {
        dados += "<row r=\"" + QByteArray::number(r) + "\">";
        for (char c = 'A'; c <= 'Z'; ++c)
            dados += QByteArray("<c r=\"") + c + QByteArray::number(r) + "\" t=\"inlineStr\"><is><t>Texto "
                     + QByteArray::number(r * 26 + (c - 'A')) + "</t></is></c>";
        dados += "</row>";
    }
    QVERIFY(apoio_folhas::xlsxManual(folha, dados));
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(Argumento), folha, QStringLiteral("48")});
    QVERIFY(p.waitForFinished(120000));
    const QStringList dito = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QString mensagem = MemoriaEsgotada::ficheiro(QStringLiteral("grande.xlsx"));
    QCOMPARE(mensagem, QStringLiteral("O ficheiro \"grande.xlsx\" é demasiado grande para a memória disponível."));
    // The question before the load, then the message; the grid empty; the program still running.
    QCOMPARE(dito, (QStringList{QStringLiteral("alertYesNo|"), QStringLiteral("messageBox|") + mensagem,
                                QStringLiteral("linhas=0"), QStringLiteral("vivo")}));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FixaLocaleNumerico();
    if (argc == 4 && qstrcmp(argv[1], Argumento) == 0)
        return filho(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    TstImportaSemMemoria tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_importa_sem_memoria.moc"
