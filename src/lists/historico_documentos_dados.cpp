/*
 * Reads, saves and deletes the entries kept in MovDocumentos and their files kept in
 * MovDocumentosBin, the two tables being tied by IDProcesso and SubProcesso. The reading functions
 * each run one query and copy the result out. EliminaEntrada and Grava hand their work to
 * Bloqueios::vigiada as a function that opens a transaction, limits the waiting for locks, writes
 * and confirms at the end, so an entry and its files change together. Both touch MovDocumentos
 * before MovDocumentosBin, an order of locks that new code should keep.
 */
#include "lists/historico_documentos_dados.h"

#include "app/loggeral.h"
#include "services/bloqueios.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/fragmento_sql.h"
#include "util/transaccao.h"

#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

namespace HistoricoDocumentos {

namespace {

QSqlDatabase geral() { return Ligacao::geral().bd(); }

// A NULL column comes back as a null QString, so callers see no difference between NULL and an
// empty text unless they ask isNull.
QString texto(const QSqlQuery &q, const char *campo)
{
    const QVariant v = q.value(QString::fromLatin1(campo));
    return v.isNull() ? QString() : v.toString();
}

// The query must already stand on a row. Fields are found by name, so the order of columns in
// SELECT * does not matter.
Entrada entradaDe(const QSqlQuery &q)
{
    Entrada e;
    e.NumRegisto = q.value(QStringLiteral("NumRegisto")).toLongLong();
    e.IDProcesso = texto(q, "IDProcesso");
    e.SubProcesso = texto(q, "SubProcesso");
    e.Data = texto(q, "Data");
    e.Assunto = texto(q, "Assunto");
    e.Observacoes = texto(q, "Observacoes");
    return e;
}

// Grava uses the count twice: to see whether a drawn sub-process is taken, and to choose between
// UPDATE and INSERT.
qint64 contaEntradas(const QSqlDatabase &db, const QString &idProcesso, const QString &subProcesso)
{
    return Consulta::primeiroValor(db, FragmentoSql(QStringLiteral("SELECT count(NumRegisto) FROM MovDocumentos "
                                                                   "WHERE NumRegisto>0 AND IDProcesso=? AND "
                                                                   "SubProcesso=?"),
                                                    {idProcesso, subProcesso}))
        .toLongLong();
}

// The sessions holding the entry of that key and sub-process, one of its files or a file taken out
// of it, for naming them when the watcher saw nobody.
FragmentoSql linhasDaEntrada(const QString &idProcesso, const QString &subProcesso, const QList<qint64> &remocoes)
{
    // The numbers travel as the text of one PostgreSQL array, so the statement has the same
    // parameters for any number of files: 7 and 12 give "{7,12}", and no removals give "{}", which
    // matches no row.
    QStringList numeros;
    for (const qint64 n : remocoes)
        numeros << QString::number(n);
    return Bloqueios::linhasBloqueadas(FragmentoSql(
        QStringLiteral("SELECT xmax FROM MovDocumentos WHERE IDProcesso=? AND SubProcesso=? "
                       "UNION ALL SELECT xmax FROM MovDocumentosBin WHERE (IDProcesso=? AND SubProcesso=?) "
                       "OR NumRegisto = ANY (CAST(? AS bigint[]))"),
        {idProcesso, subProcesso, idProcesso, subProcesso,
         QStringLiteral("{") + numeros.join(u',') + QStringLiteral("}")}));
}

} // namespace

QString GerarGUID()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// Skips the opening brace and keeps ten characters: "{1B4E28BA-2FA1-..." gives "1B4E28BA-2". That
// is nine random hexadecimal digits and a hyphen, far fewer than a whole GUID, so a repeat is
// possible and Grava checks for one.
QString NovoSubProcesso() { return GerarGUID().mid(1, 10); }

// An empty optional means that no row has that number.
std::optional<Entrada> LeEntrada(qint64 numRegisto)
{
    QSqlQuery q =
        Consulta::executa(geral(), FragmentoSql(QStringLiteral("SELECT * FROM MovDocumentos WHERE NumRegisto=?"),
                                                {numRegisto}));
    if (!Consulta::proxima(q))
        return std::nullopt;
    return entradaDe(q);
}

// Entries of the same date follow one another by number, which keeps their order the same at each
// reload. Rows numbered 0 or below are left out.
QList<Entrada> LeEntradas(const QString &idProcesso)
{
    QSqlQuery q = Consulta::executa(
        geral(), FragmentoSql(QStringLiteral("SELECT * FROM MovDocumentos WHERE MovDocumentos.NumRegisto > 0 "
                                             "and MovDocumentos.IDProcesso=? "
                                             "ORDER BY MovDocumentos.Data, MovDocumentos.NumRegisto"),
                              {idProcesso}));
    QList<Entrada> r;
    while (Consulta::proxima(q))
        r.append(entradaDe(q));
    return r;
}

// The Documento column is left out on purpose of the query, so listing the files does not fetch
// their contents; LeDocumento brings one at a time.
QList<Ficheiro> LeFicheiros(const QString &idProcesso, const QString &subProcesso)
{
    QSqlQuery q = Consulta::executa(
        geral(), FragmentoSql(QStringLiteral("SELECT NumRegisto, FilePath, FileDate, FileTime FROM MovDocumentosBin "
                                             "WHERE IDProcesso=? AND SubProcesso=? ORDER BY NumRegisto"),
                              {idProcesso, subProcesso}));
    QList<Ficheiro> r;
    while (Consulta::proxima(q))
        r.append(Ficheiro{q.value(0).toLongLong(), texto(q, "FilePath"), texto(q, "FileDate"), texto(q, "FileTime")});
    return r;
}

std::optional<QByteArray> LeDocumento(qint64 numRegisto)
{
    QSqlQuery q = Consulta::executa(
        geral(), FragmentoSql(QStringLiteral("SELECT Documento FROM MovDocumentosBin WHERE NumRegisto=?"),
                              {numRegisto}));
    if (!Consulta::proxima(q))
        return std::nullopt;
    // A row whose Documento is NULL gives an empty array, which differs from the empty optional
    // returned when there is no row.
    return q.value(0).toByteArray();
}

// The entry must match all three values, while its files are found by key and sub-process.
// confirmar is reached only after both deletions have run without an exception.
void EliminaEntrada(qint64 numRegisto, const QString &idProcesso, const QString &subProcesso)
{
    const QSqlDatabase db = geral();
    Bloqueios::vigiada(
        db,
        [&] {
            Transaccao t(db);
            // Set before the first DELETE, the first statement here that may have to wait for
            // another session's lock.
            Bloqueios::limitaEspera(db);
            Consulta::executa(db, FragmentoSql(QStringLiteral("DELETE FROM MovDocumentos WHERE NumRegisto=? AND "
                                                              "IDProcesso=? AND SubProcesso=?"),
                                               {numRegisto, idProcesso, subProcesso}));
            Consulta::executa(db, FragmentoSql(QStringLiteral("DELETE FROM MovDocumentosBin WHERE IDProcesso=? AND "
                                                              "SubProcesso=?"),
                                               {idProcesso, subProcesso}));
            t.confirmar();
        },
        linhasDaEntrada(idProcesso, subProcesso, {}),
        QStringLiteral("A eliminação esperou demasiado e nada foi eliminado: o registo está bloqueado"));
}

// Changes its argument: an entry that came without a sub-process leaves with the drawn one in
// g.subProcesso and with subProcessoSorteado set.
void Grava(Gravacao &g)
{
    const QSqlDatabase db = geral();
    // A sub-process made only of blanks counts as missing.
    if (EDiv::TrimBrancos(g.subProcesso).isEmpty()) {
        g.subProcesso = NovoSubProcesso();
        g.subProcessoSorteado = true;
    }
    // Run again after a deadlock whose other session has gone: the drawn sub-process is checked
    // again like any drawn one.
    Bloqueios::vigiada(
        db,
        [&] {
            // Created inside the function, so that each run has a transaction of its own. Anything
            // added here must bear being run twice; the log list, for one, starts empty each time.
            Transaccao t(db);
            Bloqueios::limitaEspera(db);
            qint64 existentes = contaEntradas(db, g.idProcesso, g.subProcesso);
            // A sub-process drawn for a new entry never takes over another entry of the same key.
            while (g.subProcessoSorteado && existentes > 0) {
                // Draws until the count is 0. A sub-process given by the caller is never replaced:
                // for it, a count above 0 means that the entry exists and is to be changed.
                g.subProcesso = NovoSubProcesso();
                existentes = contaEntradas(db, g.idProcesso, g.subProcesso);
            }
            // After the loop a drawn sub-process has a count of 0 and goes to the INSERT. A given
            // one is updated if found and inserted if not.
            if (existentes > 0)
                Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE MovDocumentos SET Data=?, Assunto=?, Observacoes=? "
                                                                  "WHERE IDProcesso=? AND SubProcesso=?"),
                                                   {g.data, g.assunto, g.observacoes, g.idProcesso, g.subProcesso}));
            else
                Consulta::executa(db, FragmentoSql(QStringLiteral("INSERT INTO MovDocumentos "
                                                                  "(IDProcesso, SubProcesso, Data, Assunto, Observacoes, "
                                                                  "Gravado) VALUES (?, ?, ?, ?, ?, 'N')"),
                                                   {g.idProcesso, g.subProcesso, g.data, g.assunto, g.observacoes}));

            const QString processo = QStringLiteral("Processo: ") + g.idProcesso + QStringLiteral(" Documento: ");
            // The log lines last, after every file: LogGeral comes after MovDocumentosBin in the order
            // of the locks.
            QList<EntradaLogGeral> log;
            for (const qint64 numRegisto : std::as_const(g.remocoes)) {
                if (numRegisto == 0)
                    continue;
                // The path has to be read before the row is deleted, as the log line needs it. A
                // number without a row adds no log line, so one that appears twice in the list is
                // logged once.
                QSqlQuery q = Consulta::executa(
                    db, FragmentoSql(QStringLiteral("SELECT FilePath FROM MovDocumentosBin WHERE NumRegisto=?"), {numRegisto}));
                if (Consulta::proxima(q))
                    log << EntradaLogGeral{QStringLiteral("Eliminou"), processo + Mervo::Nome_do_Ficheiro_str(texto(q, "FilePath"))};
                Consulta::executa(db, FragmentoSql(QStringLiteral("DELETE FROM MovDocumentosBin WHERE NumRegisto=?"),
                                                   {numRegisto}));
            }

            for (const FicheiroNovo &f : std::as_const(g.novos)) {
                // Read whole before anything is written: a file that cannot be read stops the save.
                const QVariant documento = EDiv::FileToBlob(f.FilePath, QMetaType::fromType<QByteArray>());
                // Files go in one by one. If the third cannot be read, the exception leaves before
                // confirmar, and the two already inserted are not confirmed either.
                Consulta::executa(db, FragmentoSql(QStringLiteral("INSERT INTO MovDocumentosBin "
                                                                  "(IDProcesso, SubProcesso, FilePath, FileDate, FileTime, "
                                                                  "Documento) VALUES (?, ?, ?, ?, ?, ?)"),
                                                   {g.idProcesso, g.subProcesso, f.FilePath, f.FileDate, f.FileTime,
                                                    documento}));
                log << EntradaLogGeral{QStringLiteral("Adicionou"), processo + Mervo::Nome_do_Ficheiro_str(f.FilePath)};
            }
            // Uses the same connection as the writes above and comes before confirmar. With no
            // file added or removed, nothing is logged, even if the entry's own texts changed.
            if (!log.isEmpty())
                Grava_LogGeral(Ligacao::geral(), g.opcao, log);

            t.confirmar();
        },
        linhasDaEntrada(g.idProcesso, g.subProcesso, g.remocoes));
}

} // namespace HistoricoDocumentos
