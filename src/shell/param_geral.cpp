/*
 * Reads and saves the single parameters row in use, and prepares the certificate file's name and
 * contents for storing. Both ler and gravar pick the row with the lowest numregisto, so a save
 * lands on the row that was read. Database and file failures leave as RuntimeError, and gravar
 * rolls back before passing them on.
 */
#include "shell/param_geral.h"

#include "util/esquema.h"
#include "services/mervo.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Second key of the program's advisory lock that serialises the parameters' save.
constexpr int BloqueioParamGeral = 3;

[[noreturn]] void falha(const QSqlQuery &q) { throw RuntimeError(ErroBaseDados(q.lastError())); }

QSqlQuery executa(const QSqlDatabase &db, const QString &sql, const QVariantList &valores = {})
{
    QSqlQuery q(db);
    // Keeps numeric columns as text, so they are not rounded through a double; it has to be set
    // before the query runs.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(sql))
        falha(q);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        falha(q);
    return q;
}

} // namespace

namespace ParamGeral {

std::optional<QSqlRecord> ler(const QSqlDatabase &db)
{
    QSqlQuery q = executa(db, QStringLiteral("SELECT * FROM paramgeral ORDER BY numregisto LIMIT 1"));
    if (!q.next())
        return std::nullopt;
    return q.record();
}

void gravar(const QSqlDatabase &db, const Colunas &colunas)
{
    // Names are checked against the schema before the transaction opens. Only the schema's own
    // column name enters the SQL text, while values are bound.
    const TabelaEsquema *tabela = Esquema::tabela(u"ParamGeral");
    QStringList atribuicoes;
    QVariantList valores;
    for (const auto &[nome, valor] : colunas) {
        const ColunaEsquema *c = tabela ? tabela->coluna(nome) : nullptr;
        if (!c)
            throw RuntimeError(ErroNumero::ArgumentoInvalido, QStringLiteral("Coluna desconhecida: ") + nome);
        atribuicoes << c->nomePg() + QStringLiteral(" = ?");
        valores << valor;
    }

    // A copy of the handle shares the same connection; it is needed because transaction() is not
    // const.
    QSqlDatabase ligacao = db;
    if (!ligacao.transaction())
        throw RuntimeError(ErroBaseDados(ligacao.lastError()));
    try {
        // Held until commit or rollback. FOR UPDATE alone locks nothing in an empty table, so two
        // savers could each insert a row.
        executa(db, QStringLiteral("SELECT pg_advisory_xact_lock(?, ?)"), {Esquema::ChaveBloqueio, BloqueioParamGeral});
        QSqlQuery linha =
            executa(db, QStringLiteral("SELECT numregisto FROM paramgeral ORDER BY numregisto LIMIT 1 FOR UPDATE"));
        QVariant numero;
        if (linha.next()) {
            numero = linha.value(0);
        } else {
            QSqlQuery nova = executa(db, QStringLiteral("INSERT INTO paramgeral DEFAULT VALUES RETURNING numregisto"));
            if (!nova.next())
                falha(nova);
            numero = nova.value(0);
        }
        // With no columns given, the row is still created if absent, and the update is skipped.
        if (!atribuicoes.isEmpty())
            executa(db, QStringLiteral("UPDATE paramgeral SET ") + atribuicoes.join(QStringLiteral(", ")) +
                            QStringLiteral(" WHERE numregisto = ?"),
                    valores << numero);
        if (!ligacao.commit())
            throw RuntimeError(ErroBaseDados(ligacao.lastError()));
    } catch (...) {
        // Also reached when the commit fails; the original error is then rethrown.
        ligacao.rollback();
        throw;
    }
}

QString dataCertificado(const QDateTime &modificado)
{
    return EDiv::partilhado().DtFormat(QVariant(modificado), QStringLiteral("yyyy_MM_dd")).toString();
}

QString nomeCertificado(const QString &caminho, const QDateTime &modificado)
{
    const QString nome = Mervo::Tirar_Palavras_str(Mervo::Nome_do_Ficheiro_str(caminho), QStringLiteral(".pfx"),
                                                   QString());
    // The stored column holds 100 characters: the date and the extension always fit.
    return nome.left(85) + QStringLiteral("_") + dataCertificado(modificado) + QStringLiteral(".pfx");
}

QByteArray lerCertificado(const QString &caminho)
{
    QFile f(caminho);
    if (!f.exists())
        throw RuntimeError(ErroNumero::FicheiroNaoEncontrado,
                           QStringLiteral("O ficheiro do certificado não foi encontrado: ") + caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw RuntimeError(ErroNumero::AcessoNegadoFicheiro,
                           QStringLiteral("Não foi possível ler o ficheiro do certificado: ") + caminho);
    QByteArray bytes = f.readAll();
    // readAll returns whatever it got before an error, so a partial certificate is caught only
    // here.
    if (f.error() != QFileDevice::NoError)
        throw RuntimeError(ErroNumero::AcessoNegadoFicheiro,
                           QStringLiteral("Não foi possível ler o ficheiro do certificado: ") + caminho);
    return bytes;
}

} // namespace ParamGeral
