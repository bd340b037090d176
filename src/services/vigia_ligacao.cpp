#include "services/vigia_ligacao.h"

#include "util/transaccao.h"

#include <QStringList>

namespace VigiaLigacao {

QList<QPair<QString, QString>> parametrosLibpq()
{
    return {{QStringLiteral("keepalives"), QStringLiteral("1")},
            {QStringLiteral("keepalives_idle"), QString::number(PostoSegundosInactiva)},
            {QStringLiteral("keepalives_interval"), QString::number(PostoSegundosEntreSondas)},
            // Under a user timeout the kernel probes until it runs out rather than counting.
            {QStringLiteral("keepalives_count"),
             QString::number((PostoSegundosSemResposta - PostoSegundosInactiva) / PostoSegundosEntreSondas + 1)},
            // Keep-alives wait while sent data is unacknowledged: a statement sent into a dead
            // network would wait for as long as it stays dead.
            {QStringLiteral("tcp_user_timeout"), QString::number(PostoSegundosSemResposta * 1000)}};
}

QString opcoesLibpq(int segundosLigacao)
{
    QStringList opcoes;
    if (segundosLigacao > 0)
        opcoes << QStringLiteral("connect_timeout=%1").arg(segundosLigacao);
    for (const auto &[chave, valor] : parametrosLibpq())
        opcoes << chave + u'=' + valor;
    return opcoes.join(u';');
}

bool defineNaSessao(const QSqlDatabase &db)
{
    // One round trip; an older server without one of them still takes the others.
    const FragmentoSql sql(
        QStringLiteral("SELECT set_config(s.nome, s.valor, false) FROM (VALUES "
                       "('tcp_keepalives_idle', ?::text), ('tcp_keepalives_interval', ?::text), "
                       "('tcp_keepalives_count', ?::text), ('tcp_user_timeout', ?::text), "
                       "('client_connection_check_interval', ?::text)) "
                       "AS s(nome, valor) WHERE s.nome IN (SELECT name FROM pg_settings)"),
        {QString::number(SegundosInactiva), QString::number(SegundosEntreSondas), QString::number(SondasSemResposta),
         QStringLiteral("%1s").arg(SegundosSemConfirmacao), QStringLiteral("%1s").arg(SegundosVerificacaoCliente)});
    QSqlQuery q(db);
    return executaIsolado(q, db, sql);
}

} // namespace VigiaLigacao
