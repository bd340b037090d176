/*
 * Reads one login's rights rows, digests them and writes new values back, refusing when the caller
 * passes a digest that the stored rows no longer give. linhas and grava share consultaLinhas and
 * leLinhas, so unchanged rows come back in the same order and versao yields the same bytes. grava
 * locks, compares and writes inside one transaction; ligaAplicacao stands apart and touches the
 * program's row alone.
 */
#include "app/acessos_editor_dados.h"

#include "app/acessos_chaves.h"
#include "services/bloqueios.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/registo_alterado.h"
#include "util/transaccao.h"

#include <QCryptographicHash>
#include <QSqlQuery>

namespace {

FragmentoSql consultaLinhas(const QString &login)
{
    return FragmentoSql(QStringLiteral("SELECT utilizador, chave, value, form, caption, ctrlcap FROM acessos "
                                       "WHERE utilizador = ? ORDER BY chave COLLATE \"C\""),
                        {login});
}

// Column 0 is utilizador, hence the reading from 1. A Null value stays a null QVariant, which
// versao tells apart from 0.
QList<LinhaAcesso> leLinhas(const QSqlDatabase &db, const FragmentoSql &consulta)
{
    QSqlQuery q = Consulta::executa(db, consulta);
    QList<LinhaAcesso> r;
    while (Consulta::proxima(q))
        r << LinhaAcesso{q.value(1).toString(), q.isNull(2) ? QVariant() : QVariant(q.value(2).toInt()),
                         q.value(3).toString(), q.value(4).toString(), q.value(5).toString()};
    return r;
}

} // namespace

namespace AcessosEditor {

QString nomeUtilizador(const QString &login)
{
    Ligacao conn;
    return Mervo::SelectRetornaValor(QStringLiteral("TabUtilizadores"), QStringLiteral("Utilizador"),
                                     QStringLiteral("Utilizador"), login, FragmentoSql(), conn);
}

QList<LinhaAcesso> linhas(const QSqlDatabase &db, const QString &login)
{
    // PostgreSQL refuses further statements in a transaction after one fails; with the savepoint
    // only this read is undone.
    Salvaguarda passo(db);
    QList<LinhaAcesso> r = leLinhas(db, consultaLinhas(login));
    passo.concluir();
    return r;
}

QByteArray versao(const QList<LinhaAcesso> &linhas)
{
    // What the tree shows of each row, each text with its length: no two sets of rows share one.
    QCryptographicHash h(QCryptographicHash::Sha256);
    // Lengths are in UTF-8 bytes: "ab" then "c" gives 2:ab1:c, while "a" then "bc" gives 1:a2:bc.
    const auto junta = [&h](const QString &t) {
        const QByteArray b = t.toUtf8();
        h.addData(QByteArray::number(b.size()) + ':' + b);
    };
    for (const LinhaAcesso &l : linhas) {
        junta(l.chave);
        junta(l.value.isNull() ? QStringLiteral("n") : QStringLiteral("v") + l.value.toString());
        junta(l.form);
        junta(l.caption);
        junta(l.ctrlcap);
    }
    return h.result();
}

void ligaAplicacao(const QSqlDatabase &db, const QString &login)
{
    QSqlQuery q(db);
    executaIsolado(q, db,
                   FragmentoSql(QStringLiteral("UPDATE acessos SET value = 1 WHERE chave = ? AND utilizador = ?"),
                                {ChaveAplicacao, login}));
}

void grava(const QSqlDatabase &db, const QString &login, const QList<ValorAcesso> &valores,
           const QByteArray &versaoLida, const std::function<void()> &antesDeCada)
{
    // A session that keeps the login's rights locked makes the save give up, naming it.
    Bloqueios::vigiada(
        db,
        [&] {
            // All the ticks or none: a save that stops half way would leave rights that nobody chose.
            Transaccao t(db);
            // Set before the first statement here that can wait for a row lock.
            Bloqueios::limitaEspera(db);
            // The rows shown are held before anything is written: another desk's save since is
            // not undone.
            if (!versaoLida.isEmpty()) {
                const QList<LinhaAcesso> agora = leLinhas(db, Bloqueios::paraAlterar(consultaLinhas(login)));
                // Tested before the digest: an empty list also has a digest, which would differ
                // and be told as changed instead of deleted.
                if (agora.isEmpty())
                    throw RegistoApagado();
                if (versao(agora) != versaoLida)
                    throw RegistoAlterado();
            }
            for (const ValorAcesso &v : valores) {
                // Calling an empty std::function throws, and the parameter is empty by default.
                if (antesDeCada)
                    antesDeCada();
                // Rows whose state did not change are written too; a key without a row matches
                // nothing, which is no error.
                Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE acessos SET value = ? WHERE chave = ? AND "
                                                                  "utilizador = ?"),
                                                   {EDiv::BoolToInt(v.marcado), v.chave, login}));
            }
            t.confirmar();
        },
        Bloqueios::linhasBloqueadas(FragmentoSql(QStringLiteral("SELECT xmax FROM acessos WHERE utilizador = ?"), {login})));
}

} // namespace AcessosEditor
