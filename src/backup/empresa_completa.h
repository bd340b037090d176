#pragma once
// The whole company database as one archive: a pg_dump in custom format beside a one-line
// description, and its restore into a new database that takes the live one's name by rename
// only once it is complete. The server tools run as child processes with an argument list;
// the password reaches them through a password file in the run's own folder. A restore reads
// the dump straight from the archive through pg_restore, which only writes its rows out for the
// program to load: no unpacked copy is ever written, and nothing of the archive is run.

#include "services/zip_archive.h"
#include "util/sessao.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace EmpresaCompleta {

inline const QString NomeDbReport = QStringLiteral("DbReport.txt");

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

// Runs a server tool (pg_dump, pg_restore) against `login`'s server, waiting in a local event
// loop. `pasta` receives the password file.
Resultado corre(const QString &programa, const QStringList &argumentos, const EstadoLogin &login, const QString &pasta);

// What a tool reads on its standard input: an archive's member, fed while it reads.
struct Entrada {
    const ZipArchive::Leitura *arquivo = nullptr;
    QString membro;
    // Read to its end (and its checksum verified) even when the tool stops reading first.
    bool inteira = true;
};
// The same with `entrada` on the tool's standard input. The member's last block reaches the
// tool only once the member's checksum has been verified, and a damaged member stops the tool
// before that: a restore that depends on it never reaches its end. The result fails when the
// member is damaged.
Resultado corre(const QString &programa, const QStringList &argumentos, const EstadoLogin &login, const QString &pasta,
                const Entrada &entrada);

// The database name on the server (`BaseDadosActual` lower-cased).
QString nomeBd(const EstadoLogin &login);

// "DbReport.txt": database + "'" + company + seven "'", CR LF, in Windows-1252.
bool escreveDbReport(const QString &caminho, const QString &baseDados, const QString &empresa);
// The same as `NomeDbReport` in the work folder `pasta`; a failure tells why in `causa`, as the
// work folder's ("não foi possível gravar na pasta de trabalho ... (o disco está cheio)").
Resultado escreveDescricao(const QString &pasta, const QString &baseDados, const QString &empresa);
struct DbReport {
    QString baseDados, empresa, terceiro;
};
// The first line read back: database before the first "'", company up to a final run of seven
// "'" (else up to the next "'"); three "" when there is no file.
DbReport leDbReport(const QString &caminho);
// The same from the file's bytes.
DbReport leDbReport(const QByteArray &conteudo);

// The whole copy's archive made afresh as `arquivo`: pg_dump of the company database (custom
// format, uncompressed) streamed into it as member `nomeDump`, deflated as it comes, then
// `ficheiros` (the description). No copy of the dump is written anywhere but in the archive; a
// failure leaves no archive.
Resultado exporta(const EstadoLogin &login, const QString &pasta, const QString &arquivo, const QString &nomeDump,
                  const QStringList &ficheiros);
// pg_restore --list of a dump: proves it can be read.
Resultado verifica(const EstadoLogin &login, const QString &pasta, const QString &ficheiro);

// True when the file starts as a custom-format dump does.
bool cabecalhoDump(const QString &ficheiro);

// A full-copy archive opened for a restore: its description and its dump read where they lie.
class ArquivoCopia {
public:
    explicit ArquivoCopia(const QString &caminho);

    const ZipArchive::Leitura &arquivo() const { return m_arquivo; }
    // Its path, for a reading of its own on another thread.
    const QString &caminho() const { return m_caminho; }
    // The archive opened and holding a whole description.
    bool temDescricao() const { return m_temDescricao; }
    const DbReport &descricao() const { return m_descricao; }
    // The first member named "*.dump"; "" when there is none.
    const QString &dump() const { return m_dump; }
    // The dump is named as the product's dumps are and starts as a custom-format dump does.
    bool dumpValido() const;

private:
    QString m_caminho;
    ZipArchive::Leitura m_arquivo;
    QString m_dump;
    DbReport m_descricao;
    bool m_temDescricao = false;
};

// pg_restore --list over the start of the archive's dump: proves it can be read.
Resultado verifica(const EstadoLogin &login, const QString &pasta, const ArquivoCopia &copia);
// The archive's rows restored into `destino` (an empty database made for it, owned as the live
// one): the structure made there by the program's schema pass, the archive refused (before any
// row) when its list of contents carries code the program's own schema does not have or rows of
// a table the program does not know, then its rows read from pg_restore's data-only script and
// loaded by the owner role over several connections at once, the indexes made the same way
// (each step committed: until the caller renames it into place the database is nobody's, and a
// failure is the caller's to drop). No statement text of the archive reaches the
// server. Fails when the dump is damaged: pg_restore is stopped before the dump's last block
// reaches it.
Resultado restaura(const EstadoLogin &login, const QString &pasta, const ArquivoCopia &copia, const QString &destino);

// The planner's statistics of every table of `db` never analysed, gathered as the owner role: the
// only role the server lets analyse them (any other's ANALYZE skips each table). False when it
// failed.
bool analisa(const QSqlDatabase &db);

// After a failure on `db`, a connection to `login`'s server: true when the server's machine no
// longer answers on the network (asked by its address: the connection's own socket may be gone
// already). `db`'s socket is shut then, so that what is still sent on it (a rollback, a clean-up)
// fails at once instead of waiting out the kernel's user timeout. False for a Unix-domain socket.
bool cortaSeSemRede(const QSqlDatabase &db, const EstadoLogin &login);

} // namespace EmpresaCompleta
