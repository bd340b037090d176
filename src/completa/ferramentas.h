#pragma once
// The server tools (pg_dump, pg_restore) run as child processes with an argument list, against
// the login's server; the password reaches them through a password file in the run's work folder.
// What a tool reads may be an archive's member, fed while it reads; what it writes may be taken as
// it comes.

#include "services/zip_archive.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class Alimentador;

namespace EmpresaCompleta {

struct Resultado {
    Resultado() = default;
    Resultado(bool ok_, QString erro_, QString ferramenta_ = {})
        : ok(ok_), erro(std::move(erro_)), ferramenta(std::move(ferramenta_))
    {
    }

    bool ok = false;
    QString erro; // the tool's error output, or why
    // The tool whose failure this is ("pg_dump"): `erro` is then its own words, for the detail.
    QString ferramenta;
    // The classic error number of a database failure (a full disk, ...): the error report
    // explains it, `erro` is then the server's text. 0 for the other failures.
    qint32 numero = 0;
    // Why the tool failed, in Portuguese, when its words say it wrote into the work folder and
    // could not ("não foi possível gravar na pasta de trabalho "..." (o disco está cheio)"): to
    // follow "não foi feita porque". "" when the tool's words say nothing the program knows.
    QString causa;
    // The failure met a server's machine that no longer answers on the network (cortaSeSemRede).
    bool semRede = false;
};

// Why the server refused, in Portuguese, to follow "não foi feita porque" (a full disk, ...); ""
// when the error number has no such cause.
QString causaDoServidor(qint32 numero);
// A failure the program raised (a statement the server refused, ...) as the whole method's
// failures are told: its cause (causaDoServidor) first, its own words only after that.
Resultado falhaDe(const ErrorInfo &erro);

// Runs a server tool (pg_dump, pg_restore) against `login`'s server, waiting in a local event
// loop. `pasta` receives the password file.
Resultado corre(const QString &programa, const QStringList &argumentos, const EstadoLogin &login, const QString &pasta);

// What a tool reads on its standard input: an archive's member, fed while it reads.
struct Entrada {
    const ZipArchive::Leitura *arquivo = nullptr;
    QString membro;
    // Read to its end (and its checksum verified) even when the tool stops reading first.
    bool inteira = true;
    // When given, true once the work was given up: the tool's input then ends where it is,
    // unread and unverified.
    std::function<bool()> desistida = {};
};
// The same with `entrada` on the tool's standard input. The member's last block reaches the
// tool only once the member's checksum has been verified, and a damaged member stops the tool
// before that: a restore that depends on it never reaches its end. The result fails when the
// member is damaged.
Resultado corre(const QString &programa, const QStringList &argumentos, const EstadoLogin &login, const QString &pasta,
                const Entrada &entrada);

// The database name on the server (`BaseDadosActual` lower-cased).
QString nomeBd(const EstadoLogin &login);

// What a tool writes, as it comes; a RuntimeError raised on it stops the tool.
using Saida = std::function<void(QByteArrayView)>;

// `entrada`, when given, is fed to the tool's standard input; `saida` receives its standard
// output. `saidaFd`, when given, is where the tool's standard output goes (a pipe's writing end):
// this process's copy is closed once the tool has started, or failed to, so that the reader sees
// the end when the tool ends.
Resultado correProcesso(const QString &programa, const QStringList &argumentos, const EstadoLogin &login,
                        const QString &pasta, Alimentador *entrada, const Saida &saida = {},
                        const QString &nomeEntrada = {}, int saidaFd = -1);
// The same with `entrada`'s member on its standard input and `saida` receiving its output.
Resultado correSobre(const QString &programa, const QStringList &argumentos, const EstadoLogin &login,
                     const QString &pasta, const Entrada &entrada, const Saida &saida);

// The connection arguments of a tool that logs in as `login` ("-h", "-p", "-U", "--no-password").
QStringList argumentosLigacao(const EstadoLogin &login);
// A table another session keeps locked makes pg_dump give up within a save's bound, not hang.
QString esperaBloqueio();

// A folder of its own in the work folder `pasta`, for a tool that runs beside another (each
// writes its password file where it runs); nothing when it cannot be made, told as the work
// folder's failure.
std::optional<Resultado> fazSubpasta(const QString &pasta, const QString &nome, QString &caminho);

} // namespace EmpresaCompleta
