/*
 * Runs a server tool as a child process, with its password and connection settings in files of the
 * work folder, and turns whatever happens into one Resultado. The corre and correSobre forms end
 * in correProcesso; correSobre first wraps an archive member in an Alimentador, which feeds the
 * tool while a local event loop waits for it. The outcome is then judged in a fixed order: a
 * failed start, the input, the receiver of the output, and last the tool's own exit code and
 * words.
 */
#include "completa/ferramentas.h"

#include "completa/alimentador.h"
#include "services/bloqueios.h"
#include "services/falha_ligacao.h"
#include "services/servidor_texto.h"
#include "services/vigia_ligacao.h"
#include "transferencia/pasta_execucao.h"
#include "util/erros_numeros.h"
#include "util/memoria_esgotada.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace EmpresaCompleta {

namespace {

// A field of a password file: ":" and "\" escaped.
QString campoPassFile(QString t)
{
    // The backslash goes first: done second, it would double the ones put before the colons. So
    // a:b\c becomes a\:b\\c.
    t.replace(u'\\', QStringLiteral("\\\\"));
    t.replace(u':', QStringLiteral("\\:"));
    return t;
}

} // namespace

QString esperaBloqueio()
{
    return QStringLiteral("--lock-wait-timeout=%1ms").arg(Bloqueios::limite().count());
}

QStringList argumentosLigacao(const EstadoLogin &login)
{
    const EnderecoServidor e = EnderecoDoServidor(login.ServidorActual);
    QStringList a;
    // An empty host or a port of 0 is left out, and libpq's own default applies.
    if (!e.hostLibpq().isEmpty())
        a << QStringLiteral("-h") << e.hostLibpq();
    if (e.porta > 0)
        a << QStringLiteral("-p") << QString::number(e.porta);
    if (login.TipoAutenticacao.compare(QStringLiteral("WIN"), Qt::CaseInsensitive) != 0)
        a << QStringLiteral("-U") << login.UtilizadorActual.toLower();
    // The tool fails instead of prompting where nobody could answer. correProcesso also looks for
    // this argument to know a tool that logs in.
    a << QStringLiteral("--no-password");
    return a;
}

namespace {

// A tool that could not write a file of its own (pg_dump's output into the work folder): the
// cause its words give, in Portuguese, from the system's words they end with. "" for any other
// failure (the server's among them, which come as "ERROR:" lines).
QString causaEscritaLocal(const QString &erro, const QString &pasta)
{
    // Searched in every line of the output. The captured part holds no colon, so it is what
    // follows the last one: could not write to file "x": No space left on device gives "No space
    // left on device".
    static const QRegularExpression escrita(QStringLiteral(
        "^(?:pg_dump|pg_restore): error: could not (?:write to|open|close|create|fsync|seek in)[^\n]*: ([^\n:]+)$"),
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = escrita.match(erro);
    if (!m.hasMatch())
        return QString();
    // The system's words as the tools print them: in English, or in this process's language.
    struct Causa {
        int numero;
        const char *ingles;
    };
    static const Causa causas[] = {{ENOSPC, "No space left on device"}, {EDQUOT, "Disk quota exceeded"},
                                   {EROFS, "Read-only file system"},    {EACCES, "Permission denied"},
                                   {EPERM, "Operation not permitted"},  {EIO, "Input/output error"},
                                   {EFBIG, "File too large"}};
    const QString texto = m.captured(1).trimmed();
    int numero = 0;
    for (const Causa &c : causas)
        if (texto == QLatin1String(c.ingles) || texto == QString::fromLocal8Bit(std::strerror(c.numero)))
            numero = c.numero;
    return PastaExecucao::causaFalha(pasta, numero);
}

} // namespace

Resultado correProcesso(const QString &programa, const QStringList &argumentos, const EstadoLogin &login,
                        const QString &pasta, Alimentador *entrada, const Saida &saida, const QString &nomeEntrada,
                        int saidaFd)
{
    // Sets the descriptor to -1, so that the scope guard does nothing after the explicit call
    // below: a second close could hit a number already given to another file. The guard serves the
    // returns that come before the start.
    const auto fechaSaida = [&saidaFd] {
        if (saidaFd >= 0)
            ::close(saidaFd);
        saidaFd = -1;
    };
    const auto fechaNoFim = qScopeGuard(fechaSaida);
    Resultado r;
    const QString host = EnderecoDoServidor(login.ServidorActual).hostLibpq();
    const bool comPassword = login.TipoAutenticacao.compare(QStringLiteral("WIN"), Qt::CaseInsensitive) != 0;
    // A tool that logs in (ligacao's arguments) starts only where the program's own login would.
    if (const QString falta = CertificadoEmFalta(host, comPassword);
        !falta.isEmpty() && argumentos.contains(QStringLiteral("--no-password"))) {
        r.erro = FalhaSegurancaLigacao(ErroSemCertificado(host, falta).databaseText());
        return r;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // libpq prefers this variable to a password file, so an inherited one would win over the
    // login's password.
    env.remove(QStringLiteral("PGPASSWORD"));
    env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("Zelvani:") + login.UtilizadorActual.toLower());
    const QString passFile = QDir(pasta).filePath(QStringLiteral(".pgpass"));
    {
        // The inner scope closes the file before the tool starts. The three asterisks match any
        // host, port and database. libpq ignores a password file that group or others can read, so
        // the login itself depends on the permissions set below.
        QFile f(passFile);
        const QByteArray linha = QStringLiteral("*:*:*:%1:%2\n")
                                     .arg(campoPassFile(login.UtilizadorActual.toLower()),
                                          campoPassFile(login.PasswordActual))
                                     .toUtf8();
        // Cleared so that a failure that sets no errno is not told with an older error's number.
        // The flush below is part of the test: QFile buffers, and a full disk may show only there.
        errno = 0;
        const bool aberto = f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Unreadable by others before the password goes in.
        if (aberto)
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A full work folder is told as such.
        if (!aberto || f.write(linha) != linha.size() || !f.flush()) {
            // Kept before the calls below, which may change errno.
            const int erroSistema = errno;
            r.erro = f.errorString();
            r.causa = PastaExecucao::causaFalha(pasta, erroSistema);
            f.remove();
            return r;
        }
    }
    env.insert(QStringLiteral("PGPASSFILE"), passFile);
    // The program connections' keep-alives, which libpq takes from no environment variable: a
    // service of the run's own, so that a tool finds a dead network as the program does.
    {
        const QString servicos = QDir(pasta).filePath(QStringLiteral(".pg_service.conf"));
        QByteArray texto = "[zelvani]\n";
        for (const auto &[chave, valor] : VigiaLigacao::parametrosLibpq())
            texto += (chave + u'=' + valor + u'\n').toUtf8();
        QFile f(servicos);
        errno = 0;
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(texto) != texto.size() || !f.flush()) {
            const int erroSistema = errno;
            r.erro = f.errorString();
            r.causa = PastaExecucao::causaFalha(pasta, erroSistema);
            f.remove();
            // The password file is already written by now, and this return comes before the
            // removal that follows a run.
            QFile::remove(passFile);
            return r;
        }
        env.insert(QStringLiteral("PGSERVICEFILE"), servicos);
        env.insert(QStringLiteral("PGSERVICE"), QStringLiteral("zelvani"));
    }
    if (const QString ssl = ModoSslLibpq(host, comPassword); !ssl.isEmpty())
        env.insert(QStringLiteral("PGSSLMODE"), ssl);
    if (const QString canal = CanalLibpq(host, comPassword); !canal.isEmpty())
        env.insert(QStringLiteral("PGCHANNELBINDING"), canal);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(programa);
    p.setArguments(argumentos);
    // Standard output has three destinations: the given descriptor, which QProcess opens by its
    // path; the null device when nobody takes the output; or a pipe, widened to 1 MiB, that le
    // reads.
    if (saidaFd >= 0)
        p.setStandardOutputFile(QStringLiteral("/dev/fd/%1").arg(saidaFd));
    else if (!saida)
        p.setStandardOutputFile(QProcess::nullDevice());
    else
        // A larger pipe lets the tool write on while the program sends what came before.
        p.setChildProcessModifier([] { ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20); });
    if (entrada)
        p.setStandardInputFile(entrada->ficheiroLeitura());
    QEventLoop espera;
    QString recusa;
    // The number of what refused the output (the server's full disk under the rows...).
    qint32 numeroRecusa = 0;
    const auto le = [&] {
        // Read before the test, so that the pipe is still emptied after a refusal; what comes then
        // is dropped.
        const QByteArray dados = p.readAllStandardOutput();
        if (!recusa.isEmpty() || dados.isEmpty())
            return;
        // No exception may leave this lambda, as Qt does not carry one through its event loop. The
        // refusal is kept in recusa and told after the tool has ended. bad_alloc is caught before
        // std::exception, its base, which would otherwise take it.
        try {
            saida(dados);
        } catch (const RuntimeError &e) {
            recusa = e.info().description;
            numeroRecusa = e.info().number;
            p.kill();
        } catch (const std::bad_alloc &) {
            recusa = MemoriaEsgotada::ficheiro(nomeEntrada.isEmpty() ? programa : nomeEntrada);
            p.kill();
        } catch (const std::exception &e) {
            recusa = QString::fromLocal8Bit(e.what());
            p.kill();
        }
    };
    if (saida)
        QObject::connect(&p, &QProcess::readyReadStandardOutput, &espera, le);
    QObject::connect(&p, &QProcess::finished, &espera, &QEventLoop::quit);
    // QProcess does not emit finished for a program that never started, so the loop needs this
    // second way out.
    QObject::connect(&p, &QProcess::errorOccurred, &espera, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            espera.quit();
    });
    p.start();
    fechaSaida();
    // A start may fail before start() returns. Its quit() then came before exec(), which would not
    // see it and would wait for ever; hence the loop is entered only when this is true.
    const bool arrancou = p.state() != QProcess::NotRunning || p.error() != QProcess::FailedToStart;
    // The kill is queued to p, so it runs in p's own thread whichever thread the feeding calls
    // from.
    if (arrancou && entrada)
        // A damaged input (or a feeding that failed) stops the tool before it can reach its end.
        entrada->comeca([&p] { QMetaObject::invokeMethod(&p, [&p] { p.kill(); }, Qt::QueuedConnection); });
    if (arrancou)
        espera.exec();
    // Takes what was still in the pipe when the tool ended; le returns at once when nothing is
    // left.
    if (saida && arrancou)
        le();
    QFile::remove(passFile);
    QFile::remove(env.value(QStringLiteral("PGSERVICEFILE")));
    if (p.error() == QProcess::FailedToStart) {
        r.erro = QStringLiteral("%1: %2").arg(programa, p.errorString());
        r.ferramenta = programa;
        return r;
    }
    r.erro = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (entrada) {
        // The input is judged before the tool: a damaged member fails the run even when the tool
        // ended with 0, and replaces words that may tell only of the kill.
        const Alimentador::Fim fim = entrada->termina();
        if (fim == Alimentador::Fim::Danificada) {
            r.ok = false;
            r.erro = QStringLiteral("O arquivo está danificado (%1).").arg(entrada->erro());
            return r;
        }
        if (fim == Alimentador::Fim::Falhou) {
            // The feeding's own failure (memory, ...), told as the program's, not the tool's.
            Resultado falha{false, entrada->erro()};
            falha.numero = entrada->numero();
            return falha;
        }
    }
    // The tool was killed because its output was refused, so the refusal is the cause and not the
    // exit code. The number goes with it for the error report.
    if (!recusa.isEmpty()) {
        r.ok = false;
        r.erro = recusa;
        r.numero = numeroRecusa;
        return r;
    }
    // A tool that fails without a word still gets a text, such as "pg_dump terminou com o código
    // 1."
    if (!r.ok && r.erro.isEmpty())
        r.erro = QStringLiteral("%1 terminou com o código %2.").arg(programa).arg(p.exitCode());
    if (const QString seguranca = FalhaSegurancaLigacao(r.erro); !r.ok && !seguranca.isEmpty())
        r.erro = seguranca;
    if (!r.ok) {
        r.ferramenta = programa;
        r.causa = causaEscritaLocal(r.erro, pasta);
    }
    return r;
}

QString causaDoServidor(qint32 numero)
{
    QString causa = CausaServidor(numero);
    // Lower-cased because it continues a sentence; the test also keeps causa[0] off an empty
    // string.
    if (!causa.isEmpty())
        causa[0] = causa[0].toLower();
    return causa;
}

Resultado falhaDe(const ErrorInfo &erro)
{
    // ferramenta stays empty: these are not a tool's words.
    Resultado r{false, erro.description};
    r.numero = erro.number;
    r.causa = causaDoServidor(erro.number);
    return r;
}

QString nomeBd(const EstadoLogin &login) { return login.BaseDadosActual.trimmed().toLower(); }

Resultado corre(const QString &programa, const QStringList &argumentos, const EstadoLogin &login, const QString &pasta)
{
    return correProcesso(programa, argumentos, login, pasta, nullptr);
}

Resultado correSobre(const QString &programa, const QStringList &argumentos, const EstadoLogin &login,
                     const QString &pasta, const Entrada &entrada, const Saida &saida)
{
    // A null archive and a member that cannot be opened end in the same message, before any
    // process is started.
    std::unique_ptr<ZipArchive::Membro> membro = entrada.arquivo ? entrada.arquivo->abre(entrada.membro) : nullptr;
    if (!membro)
        return {false, QStringLiteral("O arquivo não contém o ficheiro %1 ou não o deixa ler.").arg(entrada.membro)};
    // The feeder's lambdas hold this bare pointer. membro is declared before alimentador and so is
    // destroyed after it.
    ZipArchive::Membro *m = membro.get();
    Alimentador alimentador([m](char *d, qint64 n) { return m->le(d, n); }, [m] { return m->erro(); },
                            entrada.inteira, entrada.membro);
    if (!alimentador.valido())
        return {false, alimentador.erro()};
    if (entrada.desistida)
        alimentador.desisteQuando(entrada.desistida);
    return correProcesso(programa, argumentos, login, pasta, &alimentador, saida, entrada.membro);
}

Resultado corre(const QString &programa, const QStringList &argumentos, const EstadoLogin &login, const QString &pasta,
                const Entrada &entrada)
{
    // The empty Saida sends the tool's standard output to the null device.
    return correSobre(programa, argumentos, login, pasta, entrada, {});
}

std::optional<Resultado> fazSubpasta(const QString &pasta, const QString &nome, QString &caminho)
{
    caminho = QDir(pasta).filePath(nome);
    // Cleared before mkpath, which answers only true or false; the reason of a failure is taken
    // from errno right after. A folder that already exists counts as made.
    errno = 0;
    if (QDir().mkpath(caminho))
        return std::nullopt;
    const int erroSistema = errno;
    Resultado falha{false, QStringLiteral("%1: %2").arg(caminho, QString::fromLocal8Bit(std::strerror(erroSistema)))};
    falha.causa = PastaExecucao::causaFalha(pasta, erroSistema);
    return falha;
}


} // namespace EmpresaCompleta
