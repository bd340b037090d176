/*
 * Makes the folders proposed to the user, probes whether a folder can be written in, and words the
 * cause of a failed write in Portuguese. copiasSeguranca builds on documentos, and each falls back
 * to a broader folder when its own cannot be made. falhaEscrita wraps causaFalhaEscrita, which
 * goes by the errno first and asks causaDoDisco only when that errno has no sentence of its own in
 * the switch.
 */
#include "util/pastas_utilizador.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace PastasUtilizador {

namespace {

// An empty result stands for both no path and a failed creation, so the callers test only isEmpty.
// mkpath also succeeds when the folder is already there.
QString feita(const QString &pasta) { return !pasta.isEmpty() && QDir().mkpath(pasta) ? QDir::cleanPath(pasta) : QString(); }

} // namespace

QString documentos()
{
    const QString d = feita(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return d.isEmpty() ? QDir::homePath() : d;
}

QString copiasSeguranca()
{
    const QString docs = documentos();
    const QString c = feita(QDir(docs).filePath(QStringLiteral("Zelvani/Cópias de Segurança")));
    return c.isEmpty() ? docs : c;
}

QString porQueNaoGrava(const QString &pasta)
{
    const QString nome = QDir::toNativeSeparators(QDir::cleanPath(pasta));
    const QString inicio = QStringLiteral("Não é possível gravar na pasta \"%1\": ").arg(nome);
    const QString fim = QStringLiteral("\rIndique outra localização.");
    if (pasta.trimmed().isEmpty() || !QFileInfo(pasta).isDir())
        return inicio + QStringLiteral("a pasta não existe.") + fim;
    // A real file, not the permission bits: they say nothing of a read-only disk, and nothing
    // at all to the administrator.
    QByteArray modelo = QFile::encodeName(QDir(pasta).filePath(QStringLiteral(".zelvani-XXXXXX")));
    // mkstemp writes the name it made over the six X, so the unlink below removes that very file;
    // it never opens one that already exists.
    const int fd = ::mkstemp(modelo.data());
    if (fd >= 0) {
        ::close(fd);
        ::unlink(modelo.constData());
        return {};
    }
    // Must follow the failed mkstemp directly: another library call in between could overwrite
    // errno.
    switch (errno) {
    case EACCES:
    case EPERM: return inicio + QStringLiteral("não tem permissão para escrever nela.") + fim;
    case EROFS: return inicio + QStringLiteral("o disco só permite leitura.") + fim;
    case ENOSPC:
    case EDQUOT: return inicio + QStringLiteral("o disco está cheio.") + fim;
    default: return inicio + QStringLiteral("não é possível escrever nela.") + fim;
    }
}

QString causaFalhaEscrita(const QString &caminho, int erroSistema)
{
    switch (erroSistema) {
    case EACCES:
    case EPERM: return QStringLiteral("não tem permissão para escrever");
    case EROFS: return QStringLiteral("o disco só permite leitura");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("o disco está cheio");
    default: break;
    }
    // The library lost the cause on its way up: the storage still tells the usual ones.
    if (const QString disco = causaDoDisco(caminho); !disco.isEmpty())
        return disco;
    // Tested after the storage, so that a full or read-only disk is named before the vaguer
    // input/output error.
    if (erroSistema == EIO)
        return QStringLiteral("o disco falhou ao escrever");
    return QStringLiteral("não foi possível escrever no disco");
}

QString causaDoDisco(const QString &caminho)
{
    QFileInfo onde(caminho);
    // Climbs from a file not yet made to the nearest folder that exists: with only /a present,
    // /a/b/c.pdf ends at /a. At the root both paths are equal, which ends the loop.
    while (!onde.exists() && onde.absolutePath() != onde.absoluteFilePath())
        onde = QFileInfo(onde.absolutePath());
    const QStorageInfo disco(onde.absoluteFilePath());
    if (!disco.isValid() || !disco.isReady())
        return QString();
    if (disco.isReadOnly())
        return QStringLiteral("o disco só permite leitura");
    // Less than a block or two left is a full disk to whatever was being written.
    if (disco.bytesAvailable() < 64 * 1024)
        return QStringLiteral("o disco está cheio");
    return QString();
}

QString falhaEscrita(const QString &caminho, int erroSistema)
{
    // Both values go into one arg call, so a %1 or %2 inside the path stays as it is; chained
    // calls would replace it.
    return QStringLiteral("Não foi possível gravar o ficheiro \"%1\": %2.")
        .arg(QDir::toNativeSeparators(caminho), causaFalhaEscrita(caminho, erroSistema));
}

} // namespace PastasUtilizador
