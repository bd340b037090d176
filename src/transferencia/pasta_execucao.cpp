/*
 * Makes a run's working folder and puts a finished archive at its destination. nova and
 * removeAbandonadas use the same base folder, so leftovers of killed runs are swept where new
 * folders appear. copiaCompleta works beside the destination: it writes the part file, forces it
 * to disk, compares sizes and only then renames; every failure after the part file is opened
 * removes it again.
 */
#include "transferencia/pasta_execucao.h"

#include "transferencia/pastas_abandonadas.h"
#include "util/pastas_utilizador.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace PastaExecucao {

namespace {

QString base()
{
    const QString temp = qEnvironmentVariable("TEMP");
    return temp.isEmpty() ? QDir::tempPath() : temp;
}

} // namespace

std::unique_ptr<QTemporaryDir> nova(QString *porque)
{
    // Folders of runs killed half-way go now.
    PastasAbandonadas::remove(base());
    // Zeroed after the sweep, so that the value read below does not come from a failed removal.
    errno = 0;
    auto pasta = std::make_unique<QTemporaryDir>(PastasAbandonadas::modelo(base()));
    const int erro = errno;
    if (!pasta->isValid() && porque)
        *porque = causaFalha(base(), erro);
    return pasta;
}

QString causaFalha(const QString &pasta, int erroSistema)
{
    return QStringLiteral("não foi possível gravar na pasta de trabalho \"%1\" (%2)")
        .arg(QDir::toNativeSeparators(pasta), PastasUtilizador::causaFalhaEscrita(pasta, erroSistema));
}

int removeAbandonadas() { return PastasAbandonadas::remove(base()); }

QString copiaCompleta(const QString &origem, const QString &destino)
{
    const QString parte = destino + QStringLiteral(".part");
    QFile::remove(parte);
    QFile fonte(origem);
    if (!fonte.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(origem, fonte.errorString());
    // Written through the descriptor: each failing call's errno names the cause (QFile's own text
    // for a full disk is "Unknown error").
    const QByteArray nomeParte = QFile::encodeName(parte);
    const int fd = ::open(nomeParte.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return PastasUtilizador::falhaEscrita(destino, errno);
    // The caller's errno arrives by value, before close and remove can overwrite it.
    const auto falhou = [&](int erro) {
        ::close(fd);
        QFile::remove(parte);
        return PastasUtilizador::falhaEscrita(destino, erro);
    };
    QByteArray bloco(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = fonte.read(bloco.data(), bloco.size());
        if (n < 0) {
            ::close(fd);
            QFile::remove(parte);
            return QStringLiteral("%1: %2").arg(origem, fonte.errorString());
        }
        if (n == 0)
            break;
        // A write may take fewer bytes than asked: with n = 1048576 and 4096 taken, the next call
        // starts at offset 4096. An interrupted call is repeated from the same place.
        for (qint64 feito = 0; feito < n;) {
            const ssize_t w = ::write(fd, bloco.constData() + feito, std::size_t(n - feito));
            if (w < 0 && errno == EINTR)
                continue;
            // A write of nothing sets no errno, so it is told as a full disk.
            if (w <= 0)
                return falhou(w < 0 ? errno : ENOSPC);
            feito += w;
        }
    }
    // A full disk may only show here, when the blocks are really placed.
    if (::fsync(fd) != 0)
        return falhou(errno);
    if (::close(fd) != 0) {
        const int erro = errno;
        QFile::remove(parte);
        return PastasUtilizador::falhaEscrita(destino, erro);
    }
    if (QFileInfo(parte).size() != QFileInfo(origem).size()) {
        QFile::remove(parte);
        return QStringLiteral("%1: a cópia ficou incompleta.").arg(parte);
    }
    // Same folder, so the same filesystem: the rename replaces an existing destination in one
    // step, where QFile::rename would refuse it.
    std::error_code erro;
    std::filesystem::rename(QFile::encodeName(parte).toStdString(), QFile::encodeName(destino).toStdString(), erro);
    if (erro) {
        QFile::remove(parte);
        return PastasUtilizador::falhaEscrita(destino, erro.value());
    }
    return QString();
}

} // namespace PastaExecucao
