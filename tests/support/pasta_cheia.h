#pragma once
// A folder on a small filesystem of the test's own (a tmpfs mounted over a temporary folder),
// filled by a file of its own until only so many bytes are left: a work folder that runs out of
// room. Unmounted with the object.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace apoio {

class PastaCheia {
public:
    // `livres` bytes left free, in whole pages; the filesystem a mebibyte larger.
    explicit PastaCheia(qint64 livres)
    {
        QProcess monta;
        monta.setProcessChannelMode(QProcess::MergedChannels);
        monta.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=%1k").arg((livres >> 10) + 1024),
                                              QStringLiteral("zelvani_cheia"), m_pasta.path()});
        m_montada = monta.waitForFinished(60'000) && monta.exitStatus() == QProcess::NormalExit && monta.exitCode() == 0;
        if (!m_montada) {
            m_porque = QStringLiteral("a small filesystem cannot be mounted here (%1)")
                           .arg(QString::fromLocal8Bit(monta.readAll()).trimmed());
            return;
        }
        QFile enche(m_pasta.filePath(QStringLiteral("enche")));
        if (!enche.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            m_porque = enche.errorString();
            return;
        }
        const QByteArray bloco(4096, 'x');
        while (enche.write(bloco) == bloco.size()) {
        }
        if (!enche.resize(qMax<qint64>(0, enche.size() - livres / 4096 * 4096)))
            m_porque = enche.errorString();
    }
    ~PastaCheia()
    {
        if (m_montada)
            QProcess::execute(QStringLiteral("umount"), {m_pasta.path()});
    }
    PastaCheia(const PastaCheia &) = delete;
    PastaCheia &operator=(const PastaCheia &) = delete;

    // Empty when the folder is ready; otherwise why not (the test then skips).
    const QString &porque() const { return m_porque; }
    QString caminho() const { return QDir(m_pasta.path()).absolutePath(); }
    // What is in it besides the filler.
    QStringList outras() const
    {
        QStringList r = QDir(m_pasta.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        r.removeOne(QStringLiteral("enche"));
        return r;
    }

private:
    QTemporaryDir m_pasta;
    QString m_porque;
    bool m_montada = false;
};

} // namespace apoio
