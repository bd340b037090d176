#include "backup/empresa_completa.h"

#include "app/adatabase.h"
#include "backup/alimentador.h"
#include "backup/copia_so_dados.h"
#include "backup/empresa_completa_dados.h"
#include "backup/pasta_execucao.h"
#include "backup/tarefas_paralelas.h"
#include "services/espera_excedida.h"
#include "services/falha_ligacao.h"
#include "services/mervo.h"
#include "services/servidor_texto.h"
#include "services/vigia_ligacao.h"
#include "util/consulta.h"
#include "util/cp1252.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/ligacao_pq.h"
#include "util/memoria_esgotada.h"
#include "util/pastas_utilizador.h"
#include "util/relatorio_erro.h"
#include "util/runtime_error.h"
#include "util/transaccao.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QThread>

#include <atomic>
#include <mutex>
#include <optional>
#include <cstring>
#include <cerrno>
#include <thread>

#include <libpq-fe.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace EmpresaCompleta {

namespace {

// A field of a password file: ":" and "\" escaped.
QString campoPassFile(QString t)
{
    t.replace(u'\\', QStringLiteral("\\\\"));
    t.replace(u':', QStringLiteral("\\:"));
    return t;
}

// A table another session keeps locked makes pg_dump give up within a save's bound, not hang.
QString esperaBloqueio()
{
    return QStringLiteral("--lock-wait-timeout=%1ms").arg(EsperaExcedida::limite().count());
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

// A tool that could not write a file of its own (pg_dump's output into the work folder): the
// cause its words give, in Portuguese, from the system's words they end with. "" for any other
// failure (the server's among them, which come as "ERROR:" lines).
QString causaEscritaLocal(const QString &erro, const QString &pasta)
{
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

// Loaders of a whole restore's rows at once, each with its connections: a loader held by a large
// table leaves the tables after it to another, which makes their indexes and statistics meanwhile.
constexpr std::size_t Carregadores = 2;
// Each loader's connections: the rows of one table go through two COPYs at once (copia_so_dados.cpp),
// and its indexes are made two at a time.
constexpr std::size_t LigacoesPorCarregador = 2;

// The connection's socket shut: libpq fails what it still sends as a lost connection.
void encerra(const QSqlDatabase &db)
{
    PGconn *c = ligacaoPq(db);
    if (c && PQsocket(c) >= 0)
        ::shutdown(PQsocket(c), SHUT_RDWR);
}

// Each connection in a transaction of its own as the owner role; confirmar() commits them all.
// Unconfirmed, they roll back.
class TransaccoesDono {
public:
    // `semRede`, when given: set once the failure is found to be a cut network, and then not asked again.
    TransaccoesDono(const QList<QSqlDatabase> &ligacoes, const EstadoLogin &login, bool *semRede = nullptr)
        : m_ligacoes(ligacoes), m_login(login), m_semRede(semRede)
    {
        for (const QSqlDatabase &db : ligacoes) {
            m_transaccoes.push_back(std::make_unique<Transaccao>(db));
            m_papeis.push_back(std::make_unique<ADataBase::PapelDono>(db));
        }
    }
    // Unconfirmed into a cut network: each rollback would wait out the user timeout in turn.
    ~TransaccoesDono()
    {
        if (m_confirmadas || m_ligacoes.isEmpty())
            return;
        const bool sabido = m_semRede && *m_semRede;
        if (!sabido && !cortaSeSemRede(m_ligacoes.first(), m_login))
            return;
        if (m_semRede)
            *m_semRede = true;
        for (const QSqlDatabase &db : std::as_const(m_ligacoes))
            encerra(db);
    }
    TransaccoesDono(const TransaccoesDono &) = delete;
    TransaccoesDono &operator=(const TransaccoesDono &) = delete;
    void confirmar()
    {
        m_papeis.clear();
        for (auto &t : m_transaccoes)
            t->confirmar();
        m_confirmadas = true;
    }

private:
    QList<QSqlDatabase> m_ligacoes;
    const EstadoLogin &m_login;
    bool *m_semRede;
    bool m_confirmadas = false;
    std::vector<std::unique_ptr<Transaccao>> m_transaccoes;
    std::vector<std::unique_ptr<ADataBase::PapelDono>> m_papeis;
};

// What a tool writes, as it comes; a RuntimeError raised on it stops the tool.
using Saida = std::function<void(QByteArrayView)>;

// `saidaFd`, when given, is where the tool's standard output goes (a pipe's writing end): this
// process's copy is closed once the tool has started, or failed to, so that the reader sees the
// end when the tool ends.
Resultado correProcesso(const QString &programa, const QStringList &argumentos, const EstadoLogin &login,
                        const QString &pasta, Alimentador *entrada, const Saida &saida = {},
                        const QString &nomeEntrada = {}, int saidaFd = -1)
{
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
    env.remove(QStringLiteral("PGPASSWORD"));
    env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("Zelvani:") + login.UtilizadorActual.toLower());
    const QString passFile = QDir(pasta).filePath(QStringLiteral(".pgpass"));
    {
        QFile f(passFile);
        const QByteArray linha = QStringLiteral("*:*:*:%1:%2\n")
                                     .arg(campoPassFile(login.UtilizadorActual.toLower()),
                                          campoPassFile(login.PasswordActual))
                                     .toUtf8();
        errno = 0;
        const bool aberto = f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // Unreadable by others before the password goes in.
        if (aberto)
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // A full work folder is told as such.
        if (!aberto || f.write(linha) != linha.size() || !f.flush()) {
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
    const auto le = [&] {
        const QByteArray dados = p.readAllStandardOutput();
        if (!recusa.isEmpty() || dados.isEmpty())
            return;
        try {
            saida(dados);
        } catch (const RuntimeError &e) {
            recusa = e.info().description;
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
    QObject::connect(&p, &QProcess::errorOccurred, &espera, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            espera.quit();
    });
    p.start();
    fechaSaida();
    const bool arrancou = p.state() != QProcess::NotRunning || p.error() != QProcess::FailedToStart;
    if (arrancou && entrada)
        // A damaged input (or a feeding that failed) stops the tool before it can reach its end.
        entrada->comeca([&p] { QMetaObject::invokeMethod(&p, [&p] { p.kill(); }, Qt::QueuedConnection); });
    if (arrancou)
        espera.exec();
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
    if (!recusa.isEmpty()) {
        r.ok = false;
        r.erro = recusa;
        return r;
    }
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

} // namespace

QString nomeBd(const EstadoLogin &login) { return login.BaseDadosActual.trimmed().toLower(); }

Resultado corre(const QString &programa, const QStringList &argumentos, const EstadoLogin &login, const QString &pasta)
{
    return correProcesso(programa, argumentos, login, pasta, nullptr);
}

namespace {

Resultado correSobre(const QString &programa, const QStringList &argumentos, const EstadoLogin &login,
                     const QString &pasta, const Entrada &entrada, const Saida &saida)
{
    std::unique_ptr<ZipArchive::Membro> membro = entrada.arquivo ? entrada.arquivo->abre(entrada.membro) : nullptr;
    if (!membro)
        return {false, QStringLiteral("O arquivo não contém o ficheiro %1 ou não o deixa ler.").arg(entrada.membro)};
    ZipArchive::Membro *m = membro.get();
    Alimentador alimentador([m](char *d, qint64 n) { return m->le(d, n); }, [m] { return m->erro(); },
                            entrada.inteira, entrada.membro);
    if (!alimentador.valido())
        return {false, alimentador.erro()};
    return correProcesso(programa, argumentos, login, pasta, &alimentador, saida, entrada.membro);
}

} // namespace

Resultado corre(const QString &programa, const QStringList &argumentos, const EstadoLogin &login, const QString &pasta,
                const Entrada &entrada)
{
    return correSobre(programa, argumentos, login, pasta, entrada, {});
}

namespace {

// The system's error number of a failed write (EIO when it gave none); 0 when written.
int gravaDbReport(const QString &caminho, const QString &baseDados, const QString &empresa)
{
    QFile f(caminho);
    errno = 0;
    const QString linha = baseDados + u'\'' + empresa + QStringLiteral("'''''''");
    const std::string b = cp1252::codificar(linha.toStdU16String()) + "\r\n";
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(b.data(), qint64(b.size())) == qint64(b.size())
        && f.flush())
        return 0;
    const int erro = errno != 0 ? errno : EIO;
    f.remove();
    return erro;
}

} // namespace

bool escreveDbReport(const QString &caminho, const QString &baseDados, const QString &empresa)
{
    return gravaDbReport(caminho, baseDados, empresa) == 0;
}

Resultado escreveDescricao(const QString &pasta, const QString &baseDados, const QString &empresa)
{
    const QString caminho = QDir(pasta).filePath(NomeDbReport);
    if (const int erro = gravaDbReport(caminho, baseDados, empresa); erro != 0) {
        Resultado r{false, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(caminho),
                                                        QString::fromLocal8Bit(std::strerror(erro)))};
        r.causa = PastaExecucao::causaFalha(pasta, erro);
        return r;
    }
    return {true, QString()};
}

DbReport leDbReport(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return leDbReport(f.readLine());
}

DbReport leDbReport(const QByteArray &conteudo)
{
    const qsizetype fim = conteudo.indexOf('\n');
    QByteArray b = fim < 0 ? conteudo : conteudo.left(fim + 1);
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

namespace {

// pg_dump gave up waiting for a table another session keeps locked: the table and who holds
// it, as the table copy tells it, asked on a connection of the login's own while the holder
// still holds it. "" for any other failure.
QString esperaDoDump(const EstadoLogin &login, const QString &erro)
{
    static const QRegularExpression bloqueio(
        QStringLiteral("Query was: LOCK TABLE (?:\\w+\\.)?(\\w+) IN ACCESS SHARE MODE"));
    const QRegularExpressionMatch m = bloqueio.match(erro);
    if (!m.hasMatch()
        || !(erro.contains(QStringLiteral("statement timeout")) || erro.contains(QStringLiteral("lock timeout"))))
        return QString();
    const TabelaEsquema *t = Esquema::tabela(m.captured(1));
    const QString tabela = t ? t->nome : m.captured(1);
    const QString inicio =
        QStringLiteral("A cópia esperou demasiado e não foi feita: a tabela %1 está bloqueada").arg(tabela);
    Ligacao conn;
    if (!Mervo::Abre_Connexao_Login(conn, login, 15, 15))
        return EsperaExcedida::texto(inicio, {});
    const auto fecha = qScopeGuard([&] { Mervo::Fecha_Conneccao(conn); });
    return EsperaExcedida::pelos(conn.bd(), EsperaExcedida::tabelaBloqueada(tabela, true), inicio).info().description;
}

// Why a copy holding those record numbers is not made: the restore would refuse it. "" for none.
QString causaNumerosAcima(const QList<EmpresaCompletaDados::NumeroAcima> &acima)
{
    if (acima.isEmpty())
        return QString();
    const QString limite = QString::number(Esquema::MaiorNumeroRegisto);
    if (acima.size() == 1)
        return QStringLiteral("a tabela %1 tem o registo número %2, acima do maior número que a reposição aceita (%3), "
                              "e a cópia não poderia ser reposta: o administrador do servidor de base de dados deve "
                              "apagar esse registo ou dar-lhe um número menor")
            .arg(acima.first().tabela, acima.first().numero, limite);
    QStringList tabelas;
    for (const EmpresaCompletaDados::NumeroAcima &a : acima)
        tabelas << QStringLiteral("%1 (registo número %2)").arg(a.tabela, a.numero);
    const QString ultima = tabelas.takeLast();
    return QStringLiteral("as tabelas %1 e %2 têm registos acima do maior número que a reposição aceita (%3), e a "
                          "cópia não poderia ser reposta: o administrador do servidor de base de dados deve apagar "
                          "esses registos ou dar-lhes números menores")
        .arg(tabelas.join(QStringLiteral(", ")), ultima, limite);
}

} // namespace

Resultado exporta(const EstadoLogin &login, const QString &pasta, const QString &arquivo, const QString &nomeDump,
                  const QStringList &ficheiros)
{
    // The rows are checked in the very instant pg_dump then copies, so that a copy the restore
    // would refuse is told now, not on the day it is needed.
    Ligacao instante;
    QSqlError falhaLigacao;
    if (!Mervo::Abre_Connexao_Login(instante, login, 0, 15, &falhaLigacao))
        return {false, DescricaoFalhaLigacao(falhaLigacao)};
    const auto fechaInstante = qScopeGuard([&] { Mervo::Fecha_Conneccao(instante); });
    std::unique_ptr<Transaccao> noInstante;
    QString nomeInstante, lendo;
    try {
        EmpresaCompletaDados::semLimiteInactiva(instante.bd());
        noInstante = std::make_unique<Transaccao>(instante.bd(), Transaccao::Instantanea{});
        // A table another session keeps locked: no longer than pg_dump would wait.
        EsperaExcedida::limitaEspera(instante.bd());
        nomeInstante = noInstante->exportaInstantaneo();
        if (const QString causa = causaNumerosAcima(EmpresaCompletaDados::numerosAcimaDoLimite(instante.bd(), lendo));
            !causa.isEmpty()) {
            Resultado recusa{false, QString()};
            recusa.causa = causa;
            return recusa;
        }
    } catch (const RuntimeError &e) {
        Resultado falha{false, e.info().description};
        falha.numero = e.info().number;
        // As pg_dump's own wait is told.
        if (EsperaExcedida::causa(e) && !lendo.isEmpty()) {
            noInstante.reset();
            falha = {false, EsperaExcedida::pelos(instante.bd(), EsperaExcedida::tabelaBloqueada(lendo, true),
                                                  QStringLiteral("A cópia esperou demasiado e não foi feita: a tabela "
                                                                 "%1 está bloqueada")
                                                      .arg(lendo))
                                .info()
                                .description};
            falha.ferramenta = QStringLiteral("pg_dump");
        }
        return falha;
    }

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {false, QString::fromLocal8Bit(std::strerror(errno))};
    // A larger pipe lets pg_dump write on while a piece is read.
    ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    const int leitura = fds[0];
    // The archive is written on a thread of its own while pg_dump runs, reading its output from
    // the pipe as it comes. Whatever that thread meets ends there and is told by this one.
    ZipArchive::Resultado zip;
    std::thread arquivando([&zip, leitura, &arquivo, &nomeDump, &ficheiros] {
        zip.ok = false;
        try {
            zip = ZipArchive::packFluxo(
                arquivo, nomeDump,
                [leitura](char *d, qint64 n) -> qint64 {
                    for (;;) {
                        const ssize_t r = ::read(leitura, d, static_cast<size_t>(n));
                        if (r >= 0 || errno != EINTR)
                            return r;
                    }
                },
                ficheiros, 3);
        } catch (const std::bad_alloc &) {
            zip.erro = MemoriaEsgotada::ficheiro(nomeDump);
        } catch (const std::exception &e) {
            zip.erro = ErroDeExcepcao(e).description;
        } catch (...) {
            zip.erro = QStringLiteral("Não foi possível criar o arquivo %1.").arg(arquivo);
        }
        // pg_dump, if still writing, meets a closed pipe and ends.
        ::close(leitura);
    });
    Resultado r = correProcesso(QStringLiteral("pg_dump"),
                                ligacao(login) + QStringList{QStringLiteral("-Fc"), QStringLiteral("-Z0"),
                                                             esperaBloqueio(),
                                                             QStringLiteral("--snapshot=") + nomeInstante,
                                                             QStringLiteral("-d"), nomeBd(login)},
                                login, pasta, nullptr, {}, {}, fds[1]);
    arquivando.join();
    // The snapshot's transaction is not rolled back into a cut network.
    const bool semRede = (!zip.ok || !r.ok) && cortaSeSemRede(instante.bd(), login);
    if (!zip.ok) {
        // The archive's own failure (a full work folder, ...) is the cause; pg_dump then only
        // met the closed pipe.
        QFile::remove(arquivo);
        Resultado falha{false, zip.erro};
        if (zip.erroSistema != 0) {
            falha.ferramenta = QStringLiteral("pg_dump");
            falha.causa = PastaExecucao::causaFalha(pasta, zip.erroSistema);
        }
        falha.semRede = semRede;
        return falha;
    }
    if (!r.ok) {
        QFile::remove(arquivo);
        r.semRede = semRede;
        if (semRede)
            return r;
        if (const QString espera = esperaDoDump(login, r.erro); !espera.isEmpty())
            r.erro = espera;
    }
    return r;
}

Resultado verifica(const EstadoLogin &login, const QString &pasta, const QString &ficheiro)
{
    return corre(QStringLiteral("pg_restore"), {QStringLiteral("--list"), ficheiro}, login, pasta);
}

bool cabecalhoDump(const QString &ficheiro)
{
    QFile f(ficheiro);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "PGDMP";
}

ArquivoCopia::ArquivoCopia(const QString &caminho) : m_caminho(caminho), m_arquivo(caminho)
{
    for (const QString &nome : m_arquivo.nomes())
        if (m_dump.isEmpty() && nome.endsWith(QStringLiteral(".dump"), Qt::CaseInsensitive))
            m_dump = nome;
    // The description is one short line.
    if (const auto d = m_arquivo.conteudo(NomeDbReport, 1 << 20)) {
        m_descricao = leDbReport(*d);
        m_temDescricao = true;
    }
}

bool ArquivoCopia::dumpValido() const
{
    if (!m_dump.startsWith(QStringLiteral("Zelvani"), Qt::CaseInsensitive))
        return false;
    const std::unique_ptr<ZipArchive::Membro> m = m_arquivo.abre(m_dump);
    if (!m)
        return false;
    char inicio[5];
    qint64 lidos = 0;
    while (lidos < 5) {
        const qint64 n = m->le(inicio + lidos, 5 - lidos);
        if (n <= 0)
            return false;
        lidos += n;
    }
    return QByteArrayView(inicio, 5) == "PGDMP";
}

Resultado verifica(const EstadoLogin &login, const QString &pasta, const ArquivoCopia &copia)
{
    // The list needs only the dump's start: the rest is not read.
    return corre(QStringLiteral("pg_restore"), {QStringLiteral("--list")}, login, pasta,
                 Entrada{&copia.arquivo(), copia.dump(), false});
}

namespace {

// What one loader of a whole restore came to.
struct Carregador {
    bool semRede = false;
    CopiaSoDados::CargaScript::Lido lido;
};

// A folder of its own in the work folder `pasta`, for a tool that runs beside another (each
// writes its password file where it runs); nothing when it cannot be made, told as the work
// folder's failure.
std::optional<Resultado> fazSubpasta(const QString &pasta, const QString &nome, QString &caminho)
{
    caminho = QDir(pasta).filePath(nome);
    errno = 0;
    if (QDir().mkpath(caminho))
        return std::nullopt;
    const int erroSistema = errno;
    Resultado falha{false, QStringLiteral("%1: %2").arg(caminho, QString::fromLocal8Bit(std::strerror(erroSistema)))};
    falha.causa = PastaExecucao::causaFalha(pasta, erroSistema);
    return falha;
}

// The loaders of a whole restore: they begin once the tables are ready.
using Carregadores_ = TarefasParalelas<Resultado, CopiaSoDados::CargaScript>;

// One loader, on a thread of its own: its connections to the new database, its own reading of the
// archive through its own pg_restore, the rows of the tables `reparto` gives it, then their indexes
// and statistics while the other loaders go on. Each step commits: nothing but this restore uses
// the database until it is renamed into place, and a failure drops it whole.
Carregador carrega(const EstadoLogin &login, const QString &pasta, const QString &arquivo, const QString &membro,
                   const QString &destino, Carregadores_ &tarefas, const std::shared_ptr<CopiaSoDados::Reparto> &reparto)
{
    Carregador c;
    // Recorded before the others are stopped: their failures that follow are not the cause.
    const auto falhou = [&](Resultado r) {
        r.ok = false;
        tarefas.falha(std::move(r));
        return c;
    };
    const ZipArchive::Leitura leitura(arquivo);
    if (!leitura.aberta())
        return falhou({false, leitura.erro()});
    std::vector<Ligacao> ligacoes(LigacoesPorCarregador);
    const auto fecha = qScopeGuard([&] {
        for (Ligacao &l : ligacoes) {
            if (PGconn *pq = ligacaoPq(l.bd()))
                reparto->retira(PQsocket(pq));
            Mervo::Fecha_Conneccao(l);
        }
    });
    QList<QSqlDatabase> cargas;
    for (Ligacao &l : ligacoes) {
        QString password = login.PasswordActual;
        QString tipo = login.TipoAutenticacao;
        QSqlError falha;
        // No statement limit: one table's rows go in one COPY, however long it takes.
        if (!Mervo::Abre_Connexao(l, login.ServidorActual, destino, login.UtilizadorActual, password, QString(), tipo,
                                  0, 60, true, &falha))
            return falhou({false, DescricaoFalhaLigacao(falha)});
        cargas << l.bd();
        if (PGconn *pq = ligacaoPq(l.bd()))
            reparto->regista(PQsocket(pq));
    }
    const CopiaSoDados::CargaScript *preparada = tarefas.espera();
    if (!preparada)
        return c;
    try {
        CopiaSoDados::CargaScript carga(*preparada, cargas, reparto);
        {
            TransaccoesDono linhas(cargas, login, &c.semRede);
            Resultado r = correSobre(QStringLiteral("pg_restore"),
                                     {QStringLiteral("--data-only"), QStringLiteral("--schema=public"),
                                      QStringLiteral("-f"), QStringLiteral("-")},
                                     login, pasta, Entrada{&leitura, membro, true},
                                     [&carga](QByteArrayView d) { carga.bloco(d); });
            if (!r.ok)
                return falhou(std::move(r));
            carga.fimDosDados();
            linhas.confirmar();
        }
        {
            // Meanwhile the planner's statistics of its tables that have no index.
            TransaccoesDono indices(cargas, login, &c.semRede);
            carga.fazIndices(carga.estatisticasSemIndices());
            indices.confirmar();
        }
        {
            // The statistics of its tables that have indexes, once these are in, several tables
            // at once: every table that has rows is analysed before the database takes the live
            // one's place, and analisa() after the swap leaves them.
            TransaccoesDono estatisticas(cargas, login, &c.semRede);
            TransferenciaDados::executaEmParalelo(cargas, carga.estatisticasComIndices());
            estatisticas.confirmar();
        }
        c.lido = carga.lido();
    } catch (const RuntimeError &e) {
        Resultado falha{false, e.info().description};
        falha.numero = e.info().number;
        return falhou(std::move(falha));
    }
    return c;
}

// The rows of the archive by Carregadores loaders at once, each in a work folder of its own.
// They open their connections and the archive while the tables are made ready, and load once
// termina() is given the preparation, into which what they read is then joined. The first
// failure is the one told.
class CargaParalela {
public:
    CargaParalela(const EstadoLogin &login, const QString &pasta, const ArquivoCopia &copia, const QString &destino)
        : m_carregadores(Carregadores)
    {
        for (std::size_t k = 0; k < m_carregadores.size(); ++k) {
            QString propria;
            if (auto falha = fazSubpasta(pasta, QStringLiteral("carga%1").arg(k + 1), propria)) {
                m_tarefas.falha(std::move(*falha));
                break;
            }
            m_tarefas.lanca([this, k, propria, &login, caminho = copia.caminho(), membro = copia.dump(), destino] {
                m_carregadores[k] = carrega(login, propria, caminho, membro, destino, m_tarefas, m_reparto);
            });
        }
    }
    CargaParalela(const CargaParalela &) = delete;
    CargaParalela &operator=(const CargaParalela &) = delete;

    // The tables ready: the loaders load, and the interface goes on until they are done.
    Resultado termina(CopiaSoDados::CargaScript &preparada, bool &semRede)
    {
        m_tarefas.parte(&preparada);
        m_tarefas.aguarda();
        for (const Carregador &c : m_carregadores)
            semRede = semRede || c.semRede;
        if (auto primeira = m_tarefas.primeira())
            return *primeira;
        for (const Carregador &c : m_carregadores)
            preparada.junta(c.lido);
        return {true, QString()};
    }

private:
    std::vector<Carregador> m_carregadores;
    const std::shared_ptr<CopiaSoDados::Reparto> m_reparto = std::make_shared<CopiaSoDados::Reparto>();
    // Last: its end waits for the loaders, which use the members above.
    Carregadores_ m_tarefas{[reparto = m_reparto] { reparto->para(); }};
};

// `semRede` is set when a step's failure met a server's machine silent on the network.
Resultado restauraEm(const EstadoLogin &login, const QString &pasta, const ArquivoCopia &copia, const QString &destino,
                     bool &semRede)
{
    const Entrada dump{&copia.arquivo(), copia.dump(), false};
    const auto juntaTexto = [](QByteArray &destinoTexto) {
        return [&destinoTexto](QByteArrayView d) { destinoTexto.append(d.data(), d.size()); };
    };
    // What the archive holds, read before anything is made.
    QByteArray lista;
    Resultado r = correSobre(QStringLiteral("pg_restore"), {QStringLiteral("--list")}, login, pasta, dump,
                             juntaTexto(lista));
    if (!r.ok)
        return r;
    const QList<CopiaSoDados::EntradaToc> toc = CopiaSoDados::leToc(lista);
    if (const QString e = CopiaSoDados::tabelasEstranhas(toc); !e.isEmpty())
        return {false, e};
    // The loaders connect meanwhile.
    CargaParalela carregamento(login, pasta, copia, destino);

    // The structure is the program's own, made by its schema pass as at creation.
    Ligacao nova;
    QString password = login.PasswordActual;
    QString tipo = login.TipoAutenticacao;
    QSqlError falha;
    // No statement limit: one table's rows go in one COPY, however long it takes.
    if (!Mervo::Abre_Connexao(nova, login.ServidorActual, destino, login.UtilizadorActual, password, QString(), tipo,
                              0, 60, true, &falha))
        return {false, DescricaoFalhaLigacao(falha)};
    const auto fecha = qScopeGuard([&] { Mervo::Fecha_Conneccao(nova); });
    const ADataBase::ResultadoEstrutura estrutura = ADataBase::ActualizaEstrutura(nova, true);
    if (estrutura.estado != ADataBase::EstadoEstrutura::Feita) {
        Resultado falha{false, estrutura.erro.isEmpty() ? ADataBase::TextoEstruturaSoAdministrador() : estrutura.erro};
        falha.numero = estrutura.numero;
        return falha;
    }

    // Code is allowed only where the program's own schema has the same object: its list read
    // on a thread of its own, in a folder of its own, while the archive's definitions are read.
    QString pastaPropria;
    if (auto falha = fazSubpasta(pasta, QStringLiteral("estrutura"), pastaPropria))
        return *falha;
    const QString proprio = QDir(pastaPropria).filePath(QStringLiteral("estrutura_propria.dump"));
    const auto apagaProprio = qScopeGuard([&] { QFile::remove(proprio); });
    QByteArray listaPropria;
    Resultado rProprio;
    TarefasParalelas<Resultado, void> propria({});
    propria.lanca([&] {
        rProprio = corre(QStringLiteral("pg_dump"),
                         ligacao(login) + QStringList{QStringLiteral("--schema-only"), QStringLiteral("-Fc"),
                                                      esperaBloqueio(), QStringLiteral("-f"), proprio,
                                                      QStringLiteral("-d"), destino},
                         login, pastaPropria);
        if (rProprio.ok)
            rProprio = correProcesso(QStringLiteral("pg_restore"), {QStringLiteral("--list"), proprio}, login,
                                     pastaPropria, nullptr, juntaTexto(listaPropria));
    });
    // The archive's definitions, read as text for the widths of its text columns.
    QByteArray definicoes;
    r = correSobre(QStringLiteral("pg_restore"),
                   {QStringLiteral("--section=pre-data"), QStringLiteral("--schema=public"), QStringLiteral("-f"),
                    QStringLiteral("-")},
                   login, pasta, dump, juntaTexto(definicoes));
    propria.aguarda();
    if (!rProprio.ok)
        return rProprio;
    if (const QString e = CopiaSoDados::codigoEstranho(toc, CopiaSoDados::leToc(listaPropria)); !e.isEmpty())
        return {false, e};
    if (!r.ok)
        return r;
    const QHash<QString, TransferenciaDados::MudancaEstrutura> alargar = CopiaSoDados::alargamentos(definicoes);

    try {
        const QSqlDatabase db = nova.bd();
        std::unique_ptr<CopiaSoDados::CargaScript> carga;
        {
            // The tables made ready (emptied, triggers and indexes off), committed before any row.
            TransaccoesDono preparo({db}, login, &semRede);
            for (auto a = alargar.cbegin(); a != alargar.cend(); ++a)
                TransferenciaDados::mudaEstrutura(db, a.key(), a.value());
            carga = std::make_unique<CopiaSoDados::CargaScript>(db, CopiaSoDados::tabelasComDados(toc));
            preparo.confirmar();
        }
        r = carregamento.termina(*carga, semRede);
        if (!r.ok)
            return r;
        TransaccoesDono fim({db}, login, &semRede);
        // The indexes of a table no loader took (its rows were not in the script), then sequences
        // and triggers.
        carga->fazIndices();
        carga->termina();
        fim.confirmar();
    } catch (const RuntimeError &e) {
        Resultado falha{false, e.info().description};
        falha.numero = e.info().number;
        return falha;
    }
    return {true, QString()};
}

} // namespace

Resultado restaura(const EstadoLogin &login, const QString &pasta, const ArquivoCopia &copia, const QString &destino)
{
    bool semRede = false;
    Resultado r = restauraEm(login, pasta, copia, destino, semRede);
    r.semRede = !r.ok && semRede;
    // The server's disk full: told in the program's sentence for it, the server's words after.
    if (!r.ok && r.causa.isEmpty() && r.numero == ErroNumero::DiscoCheio) {
        r.causa = CausaServidor(r.numero);
        r.causa[0] = r.causa[0].toLower();
    }
    return r;
}

bool cortaSeSemRede(const QSqlDatabase &db, const EstadoLogin &login)
{
    const EnderecoServidor e = EnderecoDoServidor(login.ServidorActual);
    if (e.host.isEmpty() || !e.pastaSocket.isEmpty())
        return false;
    // The address the connection reached, when libpq kept it: no name to look up.
    PGconn *pq = ligacaoPq(db);
    const QString endereco = pq && PQhostaddr(pq) ? QString::fromUtf8(PQhostaddr(pq)) : QString();
    if (VigiaLigacao::maquinaResponde(endereco.isEmpty() ? e.host : endereco, e.porta > 0 ? e.porta : 5432))
        return false;
    encerra(db);
    return true;
}

bool analisa(const QSqlDatabase &db)
{
    try {
        Transaccao t(db);
        const ADataBase::PapelDono dono(db);
        // Its own tables only: the shared catalogues are the superuser's, each skipped with a
        // warning. A table analysed before (the whole restore analyses its tables before the
        // swap) is not read again: statistics that grow old are autovacuum's to renew, as they
        // are every day.
        const QString tabelas = Consulta::primeiroValor(
            db, FragmentoSql(QStringLiteral(
                    "SELECT string_agg(format('%I.%I', t.schemaname, t.tablename), ', ') FROM pg_tables t "
                    "LEFT JOIN pg_stat_all_tables s ON s.schemaname = t.schemaname AND s.relname = t.tablename "
                    "WHERE t.tableowner = current_user "
                    "AND s.last_analyze IS NULL AND s.last_autoanalyze IS NULL"))).toString();
        if (!tabelas.isEmpty())
            Consulta::executa(db, FragmentoSql(QStringLiteral("ANALYZE ") + tabelas));
        t.confirmar();
        return true;
    } catch (const RuntimeError &) {
        return false;
    }
}

} // namespace EmpresaCompleta
