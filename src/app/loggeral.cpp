#include "app/loggeral.h"

#include "util/consulta.h"
#include "util/ligacao_perdida.h"
#include "util/prompter.h"
#include "util/relogio.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <utility>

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

namespace {

// The server's date and time, or the workstation's when the server's cannot be read.
std::pair<QString, QString> dataHora(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (executaIsolado(q, db,
                       "SELECT to_char(LOCALTIMESTAMP, 'YYYY-MM-DD') AS d, to_char(LOCALTIMESTAMP, 'HH24:MI:SS') AS h")
        && Consulta::proxima(q))
        return {q.value(0).toString(), q.value(1).toString()};
    const QDateTime agora = Relogio::actual().agora();
    return {agora.toString(QStringLiteral("yyyy-MM-dd")), agora.toString(QStringLiteral("HH:mm:ss"))};
}

// Whether the user was told that this connection's log writes fail: a property of its driver,
// which lives as long as the server session does.
constexpr char FalhaAvisada[] = "zelvaniFalhaLogGeralAvisada";

void mostraFalha()
{
    Prompter::actual().alertInfo(
        QStringLiteral("Histórico de Utilizador"),
        QStringLiteral("Não foi possível escrever no Histórico de Utilizador: o que fizer a partir de agora pode não "
                       "ficar registado.\rAvise o administrador do programa. Este aviso não se repete nesta sessão."),
        2);
}

// Shown from the event loop once `db` has no transaction open (a screen may let events run in
// the middle of its save).
void mostraSemTransaccao(const QSqlDatabase &db)
{
    QTimer::singleShot(transaccaoAberta(db) ? 200 : 0, QCoreApplication::instance(), [db] {
        if (transaccaoAberta(db))
            mostraSemTransaccao(db);
        else
            mostraFalha();
    });
}

// Tells the user, once per connection, that the entry just refused was lost. Never inside the
// caller's transaction (a save holding its locks would keep them while the message waits for a
// click) nor on another thread: then it waits for the event loop. A transaction the caller's own
// failure spoiled, or a connection gone, is the caller's to tell.
void avisaFalha(const QSqlDatabase &db, const QSqlQuery &q)
{
    QSqlDriver *driver = db.driver();
    if (!driver || ligacaoPerdida(driver, q.lastError()) || q.lastError().nativeErrorCode() == QLatin1String("25P02"))
        return;
    AvisaFalhaLogGeral(db);
}

// Empty texts go as '' (a Null QString would reach the server as NULL).
QString texto(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

} // namespace

void AvisaFalhaLogGeral(const QSqlDatabase &db)
{
    QSqlDriver *driver = db.driver();
    if (!driver || driver->property(FalhaAvisada).toBool())
        return;
    driver->setProperty(FalhaAvisada, true);
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        mostraFalha();
    else if (QThread::currentThread() != app->thread())
        QTimer::singleShot(0, app, mostraFalha);
    else if (transaccaoAberta(db))
        mostraSemTransaccao(db);
    else
        mostraFalha();
}

void Grava_LogGeral(const Ligacao &conn, const QString &opcao, const QString &accao, const QString &descricao,
                    const QString &detalhe)
{
    const QSqlDatabase db = conn.bd();
    if (!db.isOpen())
        return;
    const auto [data, hora] = dataHora(db);
    const EstadoLogin &login = EstadoLogin::actual();
    QSqlQuery q(db);
    if (!executaIsolado(q, db,
                        FragmentoSql(QStringLiteral("SELECT lancloggeral(?, ?, ?, ?, ?, ?, ?, ?)"),
                                     {data, hora, texto(login.UtilizadorActual), texto(login.NomeMaquina),
                                      texto(primeirosCaracteres(opcao, 100)), texto(primeirosCaracteres(accao, 30)),
                                      texto(primeirosCaracteres(descricao, 200)),
                                      texto(primeirosCaracteres(detalhe, MaximoDetalheLogGeral))})))
        avisaFalha(db, q);
}

void Grava_LogGeral(const Ligacao &conn, const QString &opcao, const QList<EntradaLogGeral> &entradas)
{
    const QSqlDatabase db = conn.bd();
    if (!db.isOpen() || entradas.isEmpty())
        return;
    // The entries travel as one bound JSON array; the function runs once per element, in order.
    QJsonArray lista;
    for (const EntradaLogGeral &e : entradas)
        lista.append(QJsonArray{primeirosCaracteres(e.accao, 30), primeirosCaracteres(e.descricao, 200)});
    const auto [data, hora] = dataHora(db);
    const EstadoLogin &login = EstadoLogin::actual();
    QSqlQuery q(db);
    if (!executaIsolado(q, db,
                        FragmentoSql(QStringLiteral("SELECT lancloggeral(?, ?, ?, ?, ?, e->>0, e->>1, '') "
                                                    "FROM json_array_elements(?::json) WITH ORDINALITY AS t(e, n) ORDER BY n"),
                                     {data, hora, texto(login.UtilizadorActual), texto(login.NomeMaquina),
                                      texto(primeirosCaracteres(opcao, 100)),
                                      QString::fromUtf8(QJsonDocument(lista).toJson(QJsonDocument::Compact))})))
        avisaFalha(db, q);
}
