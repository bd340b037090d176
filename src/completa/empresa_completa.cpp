#include "completa/empresa_completa.h"

#include "app/adatabase.h"
#include "completa/empresa_completa_dados.h"
#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "services/falha_ligacao.h"
#include "services/mervo.h"
#include "services/servidor_texto.h"
#include "services/vigia_ligacao.h"
#include "transferencia/pasta_execucao.h"
#include "util/consulta.h"
#include "util/cp1252.h"
#include "util/esquema.h"
#include "util/ligacao_pq.h"
#include "util/memoria_esgotada.h"
#include "util/relatorio_erro.h"
#include "util/transaccao.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>

#include <cerrno>
#include <cstring>
#include <thread>

#include <libpq-fe.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace EmpresaCompleta {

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
    return Bloqueios::pelos(conn.bd(), Bloqueios::tabelaBloqueada(tabela, true), inicio).info().description;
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
        Bloqueios::limitaEspera(instante.bd());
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
            falha = {false, Bloqueios::pelos(instante.bd(), Bloqueios::tabelaBloqueada(lendo, true),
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
                                argumentosLigacao(login) + QStringList{QStringLiteral("-Fc"), QStringLiteral("-Z0"),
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

void encerra(const QSqlDatabase &db)
{
    PGconn *c = ligacaoPq(db);
    if (c && PQsocket(c) >= 0)
        ::shutdown(PQsocket(c), SHUT_RDWR);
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

bool analisa(const QSqlDatabase &db, const QStringList &saltar)
{
    try {
        Transaccao t(db);
        const ADataBase::PapelDono dono(db);
        // Its own tables only: the shared catalogues are the superuser's, each skipped with a
        // warning. A table analysed before (the whole restore analyses its tables before the
        // swap) is not read again: statistics that grow old are autovacuum's to renew, as they
        // are every day.
        QStringList porAnalisar;
        QSqlQuery q = Consulta::executa(
            db, FragmentoSql(QStringLiteral(
                    "SELECT format('%I.%I', t.schemaname, t.tablename), t.schemaname = current_schema(), t.tablename "
                    "FROM pg_tables t "
                    "LEFT JOIN pg_stat_all_tables s ON s.schemaname = t.schemaname AND s.relname = t.tablename "
                    "WHERE t.tableowner = current_user "
                    "AND s.last_analyze IS NULL AND s.last_autoanalyze IS NULL")));
        while (Consulta::proxima(q))
            if (!(q.value(1).toBool() && saltar.contains(q.value(2).toString())))
                porAnalisar << q.value(0).toString();
        const QString tabelas = porAnalisar.join(QStringLiteral(", "));
        if (!tabelas.isEmpty())
            Consulta::executa(db, FragmentoSql(QStringLiteral("ANALYZE ") + tabelas));
        t.confirmar();
        return true;
    } catch (const RuntimeError &) {
        return false;
    }
}

} // namespace EmpresaCompleta
