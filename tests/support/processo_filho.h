#pragma once
// Another workstation as a child process of the test, spoken to line by line on its
// standard input and output; killed when it goes out of scope.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

class ProcessoFilho {
public:
    ProcessoFilho(const QString &programa, const QStringList &argumentos)
    {
        m_p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_p.start(programa, argumentos);
    }
    ~ProcessoFilho() { mata(); }
    ProcessoFilho(const ProcessoFilho &) = delete;
    ProcessoFilho &operator=(const ProcessoFilho &) = delete;

    // The next line it writes, or "<nada>" when none comes within `ms`.
    QString linha(int ms)
    {
        const QDeadlineTimer prazo(ms);
        while (!m_p.canReadLine())
            if (prazo.hasExpired() || !m_p.waitForReadyRead(int(qMax<qint64>(1, prazo.remainingTime()))))
                return QStringLiteral("<nada>");
        return QString::fromUtf8(m_p.readLine()).trimmed();
    }
    void manda(const char *comando)
    {
        m_p.write(QByteArray(comando) + '\n');
        m_p.waitForBytesWritten(5000);
    }
    // kill -9: its connections go without a word to the server.
    void mata()
    {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill();
            m_p.waitForFinished(5000);
        }
    }

private:
    QProcess m_p;
};
