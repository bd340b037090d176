#include "app/acessos_editor_dados.h"

#include "app/acessos_chaves.h"
#include "services/bloqueios.h"
#include "services/espera_excedida.h"
#include "services/ligacao.h"
#include "services/mervo.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/transaccao.h"

#include <QSqlQuery>

namespace AcessosEditor {

QString nomeUtilizador(const QString &login)
{
    Ligacao conn;
    return Mervo::SelectRetornaValor(QStringLiteral("TabUtilizadores"), QStringLiteral("Utilizador"),
                                     QStringLiteral("Utilizador"), login, FragmentoSql(), conn);
}

QList<LinhaAcesso> linhas(const QSqlDatabase &db, const QString &login)
{
    Salvaguarda passo(db);
    QSqlQuery q = Consulta::executa(
        db, FragmentoSql(QStringLiteral("SELECT utilizador, chave, value, form, caption, ctrlcap FROM acessos "
                                        "WHERE utilizador = ? ORDER BY chave COLLATE \"C\""),
                         {login}));
    QList<LinhaAcesso> r;
    while (Consulta::proxima(q))
        r << LinhaAcesso{q.value(1).toString(), q.isNull(2) ? QVariant() : QVariant(q.value(2).toInt()),
                         q.value(3).toString(), q.value(4).toString(), q.value(5).toString()};
    passo.concluir();
    return r;
}

void ligaAplicacao(const QSqlDatabase &db, const QString &login)
{
    QSqlQuery q(db);
    executaIsolado(q, db,
                   FragmentoSql(QStringLiteral("UPDATE acessos SET value = 1 WHERE chave = ? AND utilizador = ?"),
                                {ChaveAplicacao, login}));
}

void grava(const QSqlDatabase &db, const QString &login, const QList<ValorAcesso> &valores,
           const std::function<void()> &antesDeCada)
{
    try {
        // All the ticks or none: a save that stops half way would leave rights that nobody chose.
        Transaccao t(db);
        // A session that keeps the login's rights locked makes the save give up, not hang.
        Bloqueios::limitaEspera(db);
        for (const ValorAcesso &v : valores) {
            if (antesDeCada)
                antesDeCada();
            Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE acessos SET value = ? WHERE chave = ? AND "
                                                              "utilizador = ?"),
                                               {EDiv::BoolToInt(v.marcado), v.chave, login}));
        }
        t.confirmar();
    } catch (const RuntimeError &e) {
        if (!EsperaExcedida::causa(e))
            throw;
        throw Bloqueios::pelos(
            db, Bloqueios::linhasBloqueadas(
                    FragmentoSql(QStringLiteral("SELECT xmax FROM acessos WHERE utilizador = ?"), {login})));
    }
}

} // namespace AcessosEditor
