/*
 * Carries text and binary values between database columns and files on disk. Statements written
 * with `?` marks go through `correr`, which hands them to libpq under a savepoint; `executar` and
 * `lerPrimeiro` take a row count or a first value from its result. `paraDisco` and `deDisco` turn
 * a value into file bytes and back, text passing through cp1252, according to the `Tipo` derived
 * from the column's type. Database and reading failures throw RuntimeError, while writing and
 * removing a file report through their return value.
 */
#include "util/campos_longos.h"

#include "util/cp1252.h"
#include "util/erros_numeros.h"
#include "util/ficheiro_normal.h"
#include "util/frases_servidor.h"
#include "util/transaccao.h"
#include "util/ligacao_pq.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <libpq-fe.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace CamposLongos {

namespace {

// A failed open on a path that does not exist is told apart by its folder: file not found when the
// folder is there, invalid path when it is not. Any other failure keeps the access-denied number.
ErrorInfo erroDeFicheiro(const QFileDevice &f, const QString &caminho)
{
    qint32 numero = ErroNumero::AcessoNegadoFicheiro;
    const QFileInfo info(caminho);
    if (f.error() == QFileDevice::OpenError && !info.exists())
        numero = info.dir().exists() ? ErroNumero::FicheiroNaoEncontrado : ErroNumero::CaminhoInvalido;
    return ErrorInfo{numero, QStringLiteral("Zelvani"), f.errorString() + QStringLiteral(": ") + caminho};
}


struct LibertaResultado {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Resultado = std::unique_ptr<PGresult, LibertaResultado>;

constexpr Oid OidBytea = 17;
constexpr Oid OidPrimeiroDefinido = 16384; // types made by extensions and users (citext...)

// The `?` outside quotes become $1, $2...
QByteArray comParametros(const QString &texto)
{
    QString r;
    r.reserve(texto.size() + 16);
    // Null while outside quotes, otherwise the quote that must close the run. `a = ? AND b = '?'`
    // becomes `a = $1 AND b = '?'`. A doubled quote closes the run and reopens it at once, so a
    // `?` after it stays literal.
    QChar aspa;
    int n = 0;
    for (const QChar c : texto) {
        if (!aspa.isNull()) {
            if (c == aspa)
                aspa = QChar();
        } else if (c == u'\'' || c == u'"') {
            aspa = c;
        } else if (c == u'?') {
            r += u'$' + QString::number(++n);
            continue;
        }
        r += c;
    }
    return r.toUtf8();
}

// The parallel arrays PQexecParams expects, one entry per value. `valores` points into the buffers
// of `dados`, so the object must live until the call returns.
struct Parametros {
    std::vector<QByteArray> dados;
    std::vector<const char *> valores;
    std::vector<int> tamanhos, formatos;
    std::vector<Oid> tipos;

    explicit Parametros(const QVariantList &lista)
    {
        dados.reserve(static_cast<std::size_t>(lista.size()));
        for (const QVariant &v : lista) {
            // Type 0 leaves the server to infer the type from the statement, and format 0 sends
            // the value as text.
            Oid tipo = 0;
            int formato = 0;
            bool nulo = v.isNull();
            QByteArray d;
            switch (v.typeId()) {
            case QMetaType::QByteArray:
                d = v.toByteArray();
                tipo = OidBytea;
                formato = 1;
                break;
            case QMetaType::Bool:
                d = v.toBool() ? "true" : "false";
                break;
            case QMetaType::Double:
                // 17 significant digits bring a double back to the same value.
                d = QByteArray::number(v.toDouble(), 'g', 17);
                break;
            case QMetaType::QDate:
                d = v.toDate().toString(Qt::ISODate).toUtf8();
                break;
            case QMetaType::QDateTime:
                d = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
                break;
            default:
                d = v.toString().toUtf8();
                // Text-format values reach libpq as zero-terminated strings, so a NUL inside would
                // cut the rest off unnoticed.
                if (!nulo && d.contains('\0'))
                    throw RuntimeError(ErroNumero::ConteudoNaoCompativel,
                                       QStringLiteral("Um texto com o carácter NUL não pode ser guardado."));
            }
            dados.push_back(std::move(d));
            // A null pointer is SQL NULL; an empty text keeps a valid pointer and stays an empty
            // string.
            valores.push_back(nulo ? nullptr : dados.back().constData());
            tamanhos.push_back(static_cast<int>(dados.back().size()));
            formatos.push_back(formato);
            tipos.push_back(tipo);
        }
    }
};

RuntimeError erroPq(PGconn *c, const PGresult *r)
{
    return RuntimeError(ErroResultadoPq(r, c));
}

// Runs a statement with its values, under a savepoint inside a transaction.
Resultado correr(const QSqlDatabase &db, const FragmentoSql &sql, int formatoResultado, ExecStatusType esperado)
{
    PGconn *c = ligacaoPq(db);
    if (!c)
        throw RuntimeError(NumeroErroSqlState(QString()), QStringLiteral("A ligação à base de dados não está aberta."),
                           QStringLiteral("PostgreSQL"));
    // Lengths are passed to libpq as int, so this check must come before Parametros narrows them.
    for (const QVariant &v : sql.valores)
        if (v.typeId() == QMetaType::QByteArray && v.toByteArray().size() > std::numeric_limits<int>::max())
            throw RuntimeError(ErroNumero::ConteudoNaoSuportado, QStringLiteral("Conteúdo demasiado grande."));
    const Parametros p(sql.valores);
    const QByteArray texto = comParametros(sql.texto);
    Salvaguarda passo(db);
    Resultado r(PQexecParams(c, texto.constData(), static_cast<int>(p.valores.size()), p.tipos.data(),
                             p.valores.data(), p.tamanhos.data(), p.formatos.data(), formatoResultado));
    // The error is built before unwinding destroys `passo`, while the connection still holds this
    // statement's message. A null result counts as a failure too.
    if (!r || PQresultStatus(r.get()) != esperado)
        throw erroPq(c, r.get());
    passo.concluir();
    return r;
}

} // namespace

// Updates the matching row with the lowest `numregisto`. With `a = ?` as condition the text ends
// `(SELECT numregisto FROM t WHERE a = ? ORDER BY numregisto LIMIT 1) AND (a = ?)`. The outer
// repetition makes PostgreSQL test the condition on the row being updated as well, so one that
// another session has just changed out of the condition is left alone.
FragmentoSql actualizaPrimeira(const QString &tabela, const QString &campo, const QVariant &valor,
                               const FragmentoSql &where)
{
    FragmentoSql sql(QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET ") + campo
                         + QStringLiteral(" = ? WHERE numregisto = (SELECT numregisto FROM ") + tabela,
                     {valor});
    if (where.emBranco())
        return sql + FragmentoSql(QStringLiteral(" ORDER BY numregisto LIMIT 1)"));
    return sql + FragmentoSql(QStringLiteral(" WHERE ")) + where
           + FragmentoSql(QStringLiteral(" ORDER BY numregisto LIMIT 1) AND (")) + where + FragmentoSql(QStringLiteral(")"));
}

qint64 executar(const QSqlDatabase &db, const FragmentoSql &sql)
{
    const Resultado r = correr(db, sql, 0, PGRES_COMMAND_OK);
    // The count comes as text, empty for commands that affect no rows, which converts to 0.
    return QByteArray(PQcmdTuples(r.get())).toLongLong();
}

// An empty optional means no row came back; a null `valor` inside a result means the row exists
// but its value was not delivered. Only the first column of the first row is read.
std::optional<Lido> lerPrimeiro(const QSqlDatabase &db, const FragmentoSql &sql)
{
    const Resultado r = correr(db, sql, 1, PGRES_TUPLES_OK);
    if (PQntuples(r.get()) < 1 || PQnfields(r.get()) < 1)
        return std::nullopt;
    const Oid oid = PQftype(r.get(), 0);
    QMetaType tipo;
    // Other types leave `tipo` invalid, and the value then stays null even where the column holds
    // one.
    if (oid == OidBytea)
        tipo = QMetaType(QMetaType::QByteArray);
    else if (oid == 25 || oid == 1043 || oid == 1042 || oid == 19 || oid == 18 || oid >= OidPrimeiroDefinido)
        tipo = QMetaType(QMetaType::QString);
    Lido lido{QVariant(tipo), tipo};
    if (!PQgetisnull(r.get(), 0, 0) && tipo.isValid()) {
        const QByteArray bruto(PQgetvalue(r.get(), 0, 0), PQgetlength(r.get(), 0, 0));
        lido.valor = tipo.id() == QMetaType::QByteArray ? QVariant(bruto) : QVariant(QString::fromUtf8(bruto));
    }
    return lido;
}

Tipo tipo(QMetaType tipoDoCampo)
{
    switch (tipoDoCampo.id()) {
    case QMetaType::QString:
        return Tipo::Texto;
    case QMetaType::QByteArray:
        return Tipo::Bytes;
    default:
        return Tipo::Outro;
    }
}

QMetaType tipoDaColuna(const QSqlDatabase &db, const QString &tabela, const QString &campo)
{
    QSqlQuery q(db);
    // LIMIT 0 fetches no rows but still describes the column, so an empty table works too.
    if (!executaIsolado(q, db, QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela
                                   + QStringLiteral(" LIMIT 0")))
        throw RuntimeError(ErroBaseDados(q.lastError()));
    return q.record().field(0).metaType();
}

QByteArray paraDisco(const QVariant &valor, Tipo tipo)
{
    // Null and empty values both give zero bytes, so the file cannot tell them apart.
    if (valor.isNull())
        return QByteArray();
    switch (tipo) {
    case Tipo::Texto: {
        const QString t = valor.toString();
        const std::string bytes = cp1252::codificar(
            std::u16string(reinterpret_cast<const char16_t *>(t.utf16()), static_cast<std::size_t>(t.size())));
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    case Tipo::Bytes:
        return valor.toByteArray();
    case Tipo::Outro:
        break;
    }
    return QByteArray();
}

QVariant deDisco(const QByteArray &bytes, Tipo tipo)
{
    switch (tipo) {
    case Tipo::Texto: {
        const std::u16string t = cp1252::descodificar(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        return QString(reinterpret_cast<const QChar *>(t.data()), static_cast<qsizetype>(t.size()));
    }
    case Tipo::Bytes:
        return bytes;
    case Tipo::Outro:
        break;
    }
    return QVariant();
}

bool removerFicheiro(const QString &caminho)
{
    const QFileInfo info(caminho);
    // `exists` follows links, so a link whose target is gone shows up only through `isSymLink`.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir())
        return false;
    // Changing permissions through a link would alter its target, whereas the removal takes only
    // the link.
    if (!info.isSymLink())
        QFile::setPermissions(caminho, QFile::permissions(caminho) | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    return QFile::remove(caminho);
}

bool escreverFicheiro(const QString &caminho, const QByteArray &bytes, ErrorInfo *erro)
{
    if (!removerFicheiro(caminho)) {
        if (erro)
            *erro = ErrorInfo{ErroNumero::AcessoNegadoFicheiro, QStringLiteral("Zelvani"),
                              QStringLiteral("Não foi possível substituir o ficheiro: ") + caminho};
        return false;
    }
    QSaveFile f(caminho);
    // Without the fallback, opening fails where no temporary file can be created, instead of
    // writing straight into the destination.
    f.setDirectWriteFallback(false);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
        return true;
    if (erro)
        *erro = erroDeFicheiro(f, caminho);
    f.cancelWriting();
    return false;
}

QByteArray lerFicheiro(const QString &caminho)
{
    QFile f(caminho);
    // The number the original gave a folder, for anything else that is not a plain file too.
    if (const QString recusa = FicheiroNormal::recusa(caminho, caminho); !recusa.isEmpty())
        throw RuntimeError(ErroNumero::AcessoNegadoFicheiro, recusa);
    if (!f.open(QIODevice::ReadOnly))
        throw RuntimeError(erroDeFicheiro(f, caminho));
    const qint64 tamanho = f.size();
    QByteArray bytes = f.readAll();
    // A size of 0 is not compared, since some special files report it and still have content.
    if (f.error() != QFileDevice::NoError || (tamanho > 0 && bytes.size() != tamanho))
        throw RuntimeError(erroDeFicheiro(f, caminho));
    return bytes;
}

} // namespace CamposLongos
