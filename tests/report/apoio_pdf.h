#pragma once
// PDF fixtures for the output tests: a small document from QPdfWriter, a throw-away signing
// certificate made with the openssl command, and poppler's readers.

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace apoio {

// A PDF of `paginas` pages, each with a line of text.
inline void escrevePdf(const QString &caminho, int paginas = 1)
{
    QPdfWriter w(caminho);
    w.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&w);
    for (int i = 1; i <= paginas; ++i) {
        if (i > 1)
            w.newPage();
        p.drawText(200, 400, QStringLiteral("Relação de viagens - página %1").arg(i));
    }
}

// A .pfx (certificate and key of `nomeComum`) protected by `senha`; `legado` uses the old
// RC2/3DES protection many stored certificates still have.
inline QByteArray criaPfx(const QTemporaryDir &pasta, const QString &nomeComum, const QString &senha,
                          bool legado = false)
{
    const QString chave = pasta.filePath(QStringLiteral("chave.pem"));
    const QString cert = pasta.filePath(QStringLiteral("cert.pem"));
    const QString pfx = pasta.filePath(QStringLiteral("cert.pfx"));
    QProcess req;
    req.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                          QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-utf8"),
                                          QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
                                          QStringLiteral("/CN=") + nomeComum, QStringLiteral("-keyout"), chave,
                                          QStringLiteral("-out"), cert});
    if (!req.waitForFinished(60000) || req.exitCode() != 0)
        qFatal("openssl req failed: %s", req.readAllStandardError().constData());
    QStringList args{QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-inkey"), chave,
                     QStringLiteral("-in"), cert, QStringLiteral("-out"), pfx, QStringLiteral("-passout"),
                     QStringLiteral("pass:") + senha};
    if (legado)
        args << QStringLiteral("-legacy");
    if (QProcess::execute(QStringLiteral("openssl"), args) != 0)
        qFatal("openssl pkcs12 failed");
    QFile f(pfx);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no pfx");
    return f.readAll();
}

// What poppler's pdfsig says of the file (stdout and stderr).
inline QString pdfsig(const QString &caminho)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("pdfsig"), {caminho});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAll());
}

// The text of the PDF as poppler's pdftotext reads it.
inline QString pdftotext(const QString &caminho)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), caminho, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QByteArray bytes(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace apoio
