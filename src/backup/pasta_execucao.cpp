/*
 * Makes the temporary folder of a run, and copies a file so that the destination name changes only
 * once the copy is complete. The copy goes to a sibling ".part" file, is forced to disk, has its
 * size compared with the source and is then renamed over the destination. The copy reports a
 * failure as text, an empty string meaning success.
 */
#include "backup/pasta_execucao.h"

#include "backup/pastas_abandonadas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace PastaExecucao {

std::unique_ptr<QTemporaryDir> nova()
{
    const QString temp = qEnvironmentVariable("TEMP");
    const QString base = temp.isEmpty() ? QDir::tempPath() : temp;
    // Folders of runs killed half-way go now.
    PastasAbandonadas::remove(base);
    return std::make_unique<QTemporaryDir>(PastasAbandonadas::modelo(base));
}

QString copiaCompleta(const QString &origem, const QString &destino)
{
    const QString parte = destino + QStringLiteral(".part");
    QFile::remove(parte);
    QFile fonte(origem);
    if (!fonte.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(origem, fonte.errorString());
    QFile alvo(parte);
    if (!alvo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("%1: %2").arg(parte, alvo.errorString());
    QByteArray bloco(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = fonte.read(bloco.data(), bloco.size());
        // A short write counts as a failure too, and the partial file is removed.
        if (n < 0 || (n > 0 && alvo.write(bloco.constData(), n) != n)) {
            const QString erro = n < 0 ? fonte.errorString() : alvo.errorString();
            alvo.close();
            QFile::remove(parte);
            return QStringLiteral("%1: %2").arg(parte, erro);
        }
        if (n == 0)
            break;
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (!alvo.flush() || alvo.handle() < 0 || ::fsync(alvo.handle()) != 0) {
        const QString erro = alvo.errorString();
        alvo.close();
        QFile::remove(parte);
        return QStringLiteral("%1: %2").arg(parte, erro);
    }
    alvo.close();
    if (QFileInfo(parte).size() != QFileInfo(origem).size()) {
        QFile::remove(parte);
        return QStringLiteral("%1: a cópia ficou incompleta.").arg(parte);
    }
    std::error_code erro;
    // Both names are in the same folder, so this replaces an existing destination in one step.
    std::filesystem::rename(QFile::encodeName(parte).toStdString(), QFile::encodeName(destino).toStdString(), erro);
    if (erro) {
        QFile::remove(parte);
        return QStringLiteral("%1: %2").arg(destino, QString::fromLocal8Bit(erro.message()));
    }
    return QString();
}

} // namespace PastaExecucao
