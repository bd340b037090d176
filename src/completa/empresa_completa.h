#pragma once
// The whole company database as one archive: a pg_dump in custom format beside a one-line
// description, made by the server tools (completa/ferramentas.h). Its restore (restauro.h) reads
// the dump straight from the archive through pg_restore, which only writes its rows out for the
// program to load: no unpacked copy is ever written, and nothing of the archive is run.

#include "completa/ferramentas.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace EmpresaCompleta {

inline const QString NomeDbReport = QStringLiteral("DbReport.txt");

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
// The planner's statistics of every table of `db` never analysed, gathered as the owner role: the
// only role the server lets analyse them (any other's ANALYZE skips each table). False when it
// failed. The tables named in `saltar` (their names on the server) are left to whoever gathers
// them meanwhile.
bool analisa(const QSqlDatabase &db, const QStringList &saltar = {});

// After a failure on `db`, a connection to `login`'s server: true when the server's machine no
// longer answers on the network (asked by its address: the connection's own socket may be gone
// already). `db`'s socket is shut then, so that what is still sent on it (a rollback, a clean-up)
// fails at once instead of waiting out the kernel's user timeout. False for a Unix-domain socket.
bool cortaSeSemRede(const QSqlDatabase &db, const EstadoLogin &login);
// The connection's socket shut: libpq fails what it still sends as a lost connection.
void encerra(const QSqlDatabase &db);

} // namespace EmpresaCompleta
