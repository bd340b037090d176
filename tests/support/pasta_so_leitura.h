#pragma once
// A folder no file can be written in: read-only permission bits for an ordinary account, a
// read-only mount for root (whom the bits do not stop). Undone with the object; `pronta()` is
// false where neither can be had (the test then skips).

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

class PastaSoLeitura {
public:
    PastaSoLeitura()
    {
        if (!m_pasta.isValid())
            return;
        if (::geteuid() != 0) {
            m_bits = QFile::setPermissions(m_pasta.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        } else {
            m_montada = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                                     QStringLiteral("-o"), QStringLiteral("ro,size=64k"),
                                                                     QStringLiteral("tmpfs"), m_pasta.path()})
                        == 0;
        }
    }
    ~PastaSoLeitura()
    {
        if (m_montada)
            QProcess::execute(QStringLiteral("umount"), {m_pasta.path()});
        if (m_bits)
            QFile::setPermissions(m_pasta.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    PastaSoLeitura(const PastaSoLeitura &) = delete;
    PastaSoLeitura &operator=(const PastaSoLeitura &) = delete;

    bool pronta() const { return m_bits || m_montada; }
    QString path() const { return m_pasta.path(); }

private:
    QTemporaryDir m_pasta;
    bool m_bits = false;
    bool m_montada = false;
};
