/*
 * Ties each run folder to its process through the folder's name and removes those whose process is
 * gone. modelo writes the process number and start time into the name, remove parses them back
 * with the pattern, and processoVivo compares them with what /proc says now.
 */
#include "transferencia/pastas_abandonadas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

#include <signal.h>
#include <unistd.h>

namespace PastasAbandonadas {

namespace {

const QString Prefixo = QStringLiteral("Zelvani-execucao-");

const QRegularExpression &nomeDaPasta()
{
    static const QRegularExpression re(QStringLiteral("^Zelvani-execucao-(\\d+)-(\\d+)-[A-Za-z0-9]{6}$"));
    return re;
}

} // namespace

qint64 inicioDoProcesso(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The name between brackets may hold blanks: the fields are counted after its ")".
    const QByteArray b = f.readAll();
    // The first field after the bracket is field 3, so index 19 is field 22.
    const QList<QByteArray> campos = b.mid(b.lastIndexOf(')') + 2).split(' ');
    bool ok = false;
    const qint64 inicio = campos.value(19).toLongLong(&ok); // field 22, starttime
    return ok ? inicio : -1;
}

bool processoVivo(qint64 pid, qint64 inicio)
{
    if (pid <= 0)
        return false;
    // Signal 0 only asks whether the process exists; a refusal for lack of rights still means that
    // it does.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return false;
    // The same number may since have gone to another process.
    const qint64 agora = inicioDoProcesso(pid);
    // An unknown start on either side counts as alive, so the folder stays; modelo writes 0 for
    // one it cannot read.
    return agora < 0 || inicio <= 0 || agora == inicio;
}

QString modelo(const QString &base)
{
    const qint64 pid = QCoreApplication::applicationPid();
    return QDir(base).filePath(Prefixo + QStringLiteral("%1-%2-XXXXXX").arg(pid).arg(qMax<qint64>(0, inicioDoProcesso(pid))));
}

int remove(const QString &base)
{
    int removidas = 0;
    const QDir pasta(base);
    for (const QFileInfo &info : pasta.entryInfoList({Prefixo + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const auto m = nomeDaPasta().match(info.fileName());
        if (!m.hasMatch() || info.isSymLink() || info.ownerId() != ::getuid())
            continue;
        if (processoVivo(m.captured(1).toLongLong(), m.captured(2).toLongLong()))
            continue;
        if (QDir(info.absoluteFilePath()).removeRecursively())
            ++removidas;
    }
    return removidas;
}

} // namespace PastasAbandonadas
