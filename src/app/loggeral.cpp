#include "app/loggeral.h"

#include "util/relogio.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QSqlQuery>
#include <QVariant>

QString primeirosCaracteres(const QString &texto, qsizetype n)
{
    qsizetype unidades = 0;
    for (qsizetype caracteres = 0; caracteres < n && unidades < texto.size(); ++caracteres)
        unidades += (texto.at(unidades).isHighSurrogate() && unidades + 1 < texto.size()
                     && texto.at(unidades + 1).isLowSurrogate())
                        ? 2
                        : 1;
    return texto.left(unidades);
}

void Grava_LogGeral(const Ligacao &conn, const QString &opcao, const QString &accao, const QString &descricao,
                    const QString &detalhe)
{
    const QSqlDatabase db = conn.bd();
    if (!db.isOpen())
        return;

    QString data, hora;
    {
        QSqlQuery q(db);
        if (executaIsolado(q, db,
                           "SELECT to_char(LOCALTIMESTAMP, 'YYYY-MM-DD') AS d, to_char(LOCALTIMESTAMP, 'HH24:MI:SS') AS h")
            && q.next()) {
            data = q.value(0).toString();
            hora = q.value(1).toString();
        }
    }
    if (data.isEmpty()) {
        const QDateTime agora = Relogio::actual().agora();
        data = agora.toString(QStringLiteral("yyyy-MM-dd"));
        hora = agora.toString(QStringLiteral("HH:mm:ss"));
    }

    const EstadoLogin &login = EstadoLogin::actual();
    // Empty texts go as '' (a Null QString would reach the server as NULL).
    const auto texto = [](const QString &s) { return s.isNull() ? QStringLiteral("") : s; };
    QSqlQuery q(db);
    executaIsolado(q, db,
                   FragmentoSql(QStringLiteral("SELECT lancloggeral(?, ?, ?, ?, ?, ?, ?, ?)"),
                                {data, hora, texto(login.UtilizadorActual), texto(login.NomeMaquina),
                                 texto(primeirosCaracteres(opcao, 100)), texto(primeirosCaracteres(accao, 30)),
                                 texto(primeirosCaracteres(descricao, 200)), texto(detalhe)}));
}
