// A pipe, a folder, a device or a socket named where the program reads a file the user chose (a
// copy's archive to restore, a document to keep, the signing certificate): refused at once with
// the file's name, never an open that blocks until someone writes into the pipe.
#include "app/param_geral_dados.h"
#include "services/zip_archive.h"
#include "support/main_teste.h"
#include "util/campos_longos.h"
#include "util/runtime_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString texto(const QString &nome)
{
    return nome + QStringLiteral(" não é um ficheiro que possa ser lido (é uma pasta, um dispositivo ou um canal).");
}

// What each reader says of `caminho`.
QString recusaDe(const QString &leitor, const QString &caminho)
{
    try {
        if (leitor == u"arquivo") {
            const ZipArchive::Resultado r = ZipArchive::extract(caminho, QStringLiteral("*"), QDir::tempPath());
            return r.ok ? QStringLiteral("aberto") : r.erro;
        }
        if (leitor == u"leitura") {
            const ZipArchive::Leitura l(caminho);
            return l.erro().isEmpty() ? QStringLiteral("aberto") : l.erro();
        }
        if (leitor == u"documento")
            CamposLongos::lerFicheiro(caminho);
        else
            ParamGeral::lerCertificado(caminho);
        return QStringLiteral("aberto");
    } catch (const RuntimeError &e) {
        return e.info().description;
    }
}

} // namespace

class TstFicheiroNaoNormal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recusadoComONome_data();
    void recusadoComONome();

private:
    QTemporaryDir m_pasta;
};

void TstFicheiroNaoNormal::recusadoComONome_data()
{
    QTest::addColumn<QString>("leitor");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<bool>("caminhoInteiro"); // the message names the whole path, not the file name
    const QList<std::pair<QString, bool>> leitores{
        {QStringLiteral("arquivo"), false}, {QStringLiteral("leitura"), false},
        {QStringLiteral("documento"), true}, {QStringLiteral("certificado"), true}};
    for (const auto &[leitor, inteiro] : leitores)
        for (const char *tipo : {"canal", "pasta", "dispositivo", "socket"})
            QTest::newRow(qPrintable(leitor + u' ' + QLatin1String(tipo))) << leitor << QString::fromLatin1(tipo) << inteiro;
}

void TstFicheiroNaoNormal::recusadoComONome()
{
    QFETCH(QString, leitor);
    QFETCH(QString, tipo);
    QFETCH(bool, caminhoInteiro);
    QString f;
    int tomada = -1;
    if (tipo == u"canal") {
        f = m_pasta.filePath(leitor + QStringLiteral("_canal.zip"));
        QCOMPARE(::mkfifo(QFile::encodeName(f).constData(), 0600), 0);
    } else if (tipo == u"pasta") {
        f = m_pasta.filePath(leitor + QStringLiteral("_pasta.zip"));
        QVERIFY(QDir().mkpath(f));
    } else if (tipo == u"dispositivo") {
        f = QStringLiteral("/dev/null");
    } else {
        f = m_pasta.filePath(leitor + QStringLiteral("_socket"));
        tomada = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un endereco{};
        endereco.sun_family = AF_UNIX;
        const QByteArray nome = QFile::encodeName(f);
        QVERIFY(nome.size() < qsizetype(sizeof(endereco.sun_path)));
        std::copy(nome.begin(), nome.end(), endereco.sun_path);
        QCOMPARE(::bind(tomada, reinterpret_cast<sockaddr *>(&endereco), sizeof(endereco)), 0);
    }
    auto leitura = std::async(std::launch::async, [leitor, f] { return recusaDe(leitor, f); });
    // Only a hang bound: the refusal comes at once.
    if (leitura.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Frees the blocked open, so that the test can end.
        const int fd = ::open(QFile::encodeName(f).constData(), O_RDWR);
        leitura.wait();
        ::close(fd);
        QFAIL("the reading blocked");
    }
    if (tomada >= 0)
        ::close(tomada);
    QCOMPARE(leitura.get(), texto(caminhoInteiro ? f : QFileInfo(f).fileName()));
}

ZELVANI_TEST_GUILESS_MAIN(TstFicheiroNaoNormal)
#include "tst_ficheiro_nao_normal.moc"
