#include "backup/empresa_completa.h"

#include "services/servidor_texto.h"
#include "util/cp1252.h"
#include "util/esquema.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace EmpresaCompleta {

namespace {

// A field of a password file: ":" and "\" escaped.
QString campoPassFile(QString t)
{
    t.replace(u'\\', QStringLiteral("\\\\"));
    t.replace(u':', QStringLiteral("\\:"));
    return t;
}

QStringList ligacao(const EstadoLogin &login)
{
    const EnderecoServidor e = EnderecoDoServidor(login.ServidorActual);
    QStringList a;
    if (!e.hostLibpq().isEmpty())
        a << QStringLiteral("-h") << e.hostLibpq();
    if (e.porta > 0)
        a << QStringLiteral("-p") << QString::number(e.porta);
    if (login.TipoAutenticacao.compare(QStringLiteral("WIN"), Qt::CaseInsensitive) != 0)
        a << QStringLiteral("-U") << login.UtilizadorActual.toLower();
    a << QStringLiteral("--no-password");
    return a;
}

} // namespace

QString nomeBd(const EstadoLogin &login) { return login.BaseDadosActual.trimmed().toLower(); }

Resultado corre(const QString &programa, const QStringList &argumentos, const EstadoLogin &login, const QString &pasta)
{
    Resultado r;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PGPASSWORD"));
    env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("Zelvani:") + login.UtilizadorActual.toLower());
    const QString passFile = QDir(pasta).filePath(QStringLiteral(".pgpass"));
    {
        QFile f(passFile);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            r.erro = f.errorString();
            return r;
        }
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(QStringLiteral("*:*:*:%1:%2\n")
                    .arg(campoPassFile(login.UtilizadorActual.toLower()), campoPassFile(login.PasswordActual))
                    .toUtf8());
    }
    env.insert(QStringLiteral("PGPASSFILE"), passFile);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(programa);
    p.setArguments(argumentos);
    p.setStandardOutputFile(QProcess::nullDevice());
    QEventLoop espera;
    QObject::connect(&p, &QProcess::finished, &espera, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &espera, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            espera.quit();
    });
    p.start();
    if (p.state() != QProcess::NotRunning || p.error() != QProcess::FailedToStart)
        espera.exec();
    QFile::remove(passFile);
    if (p.error() == QProcess::FailedToStart) {
        r.erro = QStringLiteral("%1: %2").arg(programa, p.errorString());
        return r;
    }
    r.erro = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!r.ok && r.erro.isEmpty())
        r.erro = QStringLiteral("%1 terminou com o código %2.").arg(programa).arg(p.exitCode());
    return r;
}

bool escreveDbReport(const QString &caminho, const QString &baseDados, const QString &empresa)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QString linha = baseDados + u'\'' + empresa + QStringLiteral("'''''''");
    const std::string b = cp1252::codificar(linha.toStdU16String());
    f.write(b.data(), static_cast<qint64>(b.size()));
    f.write("\r\n");
    return f.flush();
}

DbReport leDbReport(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray b = f.readLine();
    while (b.endsWith('\n') || b.endsWith('\r'))
        b.chop(1);
    const std::u16string t = cp1252::descodificar(std::string(b.constData(), static_cast<std::size_t>(b.size())));
    const QString linha(reinterpret_cast<const QChar *>(t.data()), static_cast<qsizetype>(t.size()));
    const qsizetype primeiro = linha.indexOf(u'\'');
    if (primeiro < 0)
        return {linha.trimmed(), QString(), QString()};
    QString resto = linha.mid(primeiro + 1);
    QString empresa;
    if (resto.endsWith(QStringLiteral("'''''''")))
        empresa = resto.left(resto.size() - 7);
    else
        empresa = resto.section(u'\'', 0, 0);
    return {linha.left(primeiro).trimmed(), empresa.trimmed(), QString()};
}

Resultado exporta(const EstadoLogin &login, const QString &pasta, const QString &ficheiro)
{
    return corre(QStringLiteral("pg_dump"),
                 ligacao(login) + QStringList{QStringLiteral("-Fc"), QStringLiteral("-Z0"), QStringLiteral("-f"), ficheiro,
                                              QStringLiteral("-d"), nomeBd(login)},
                 login, pasta);
}

Resultado verifica(const EstadoLogin &login, const QString &pasta, const QString &ficheiro)
{
    return corre(QStringLiteral("pg_restore"), {QStringLiteral("--list"), ficheiro}, login, pasta);
}

Resultado restaura(const EstadoLogin &login, const QString &pasta, const QString &ficheiro, const QString &destino,
                   const QString &dono)
{
    // The login functions' schema belongs to its own role, which another server may lack: the
    // schema pass makes it again in the restored database.
    return corre(QStringLiteral("pg_restore"),
                 ligacao(login) + QStringList{QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"),
                                              QStringLiteral("--no-owner"),
                                              QStringLiteral("--role=") + dono,
                                              QStringLiteral("--exclude-schema=") + QString::fromLatin1(Esquema::EsquemaLogins),
                                              QStringLiteral("-d"), destino, ficheiro},
                 login, pasta);
}

bool cabecalhoDump(const QString &ficheiro)
{
    QFile f(ficheiro);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "PGDMP";
}

} // namespace EmpresaCompleta
