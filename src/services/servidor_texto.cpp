#include "services/servidor_texto.h"

#include "util/ediv.h"

#include <QRegularExpression>

EnderecoServidor EnderecoDoServidor(const QString &servidor)
{
    QString host = EDiv::TrimBrancos(servidor);
    int porta = -1;
    const qsizetype dp = host.lastIndexOf(u':');
    if (dp > 0) {
        const QString cauda = host.mid(dp + 1);
        const QString cabeca = host.left(dp);
        bool numero = false;
        const int p = cauda.toInt(&numero);
        const bool portaPossivel = host.startsWith(u'/') || !cabeca.contains(u':') || cabeca.endsWith(u']');
        if (numero && p > 0 && p < 65536 && portaPossivel && !cauda.contains(u'+') && !cauda.contains(u'-')) {
            porta = p;
            host = cabeca;
        }
    }
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    EnderecoServidor e;
    (host.startsWith(u'/') ? e.pastaSocket : e.host) = host;
    e.porta = porta;
    return e;
}

QString ModoSslLibpq(const QString &hostLibpq)
{
    const QString host = hostLibpq.trimmed();
    if (host.isEmpty() || host.startsWith(u'/') || host.startsWith(u'@'))
        return QString();
    const QString pedido = qEnvironmentVariable("PGSSLMODE");
    const bool verifica = pedido == u"verify-ca" || pedido == u"verify-full";
    // On the machine itself nothing crosses the network, and the server's certificate names
    // its office address: a verification asked for the workstations is not made here.
    static const QRegularExpression loopback(QStringLiteral("^(127(\\.\\d{1,3}){3}|::1|(0{1,4}:){7}0{0,3}1)$"));
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || loopback.match(host).hasMatch())
        return verifica ? QStringLiteral("prefer") : QString();
    return verifica ? pedido : QStringLiteral("require");
}

QString CanalLibpq(const QString &hostLibpq, bool comPassword)
{
    const QString ssl = ModoSslLibpq(hostLibpq);
    return comPassword && !ssl.isEmpty() && ssl != u"prefer" ? QStringLiteral("require") : QString();
}

QString OpcoesSegurancaLibpq(const QString &hostLibpq, bool comPassword)
{
    QString opcoes;
    if (const QString ssl = ModoSslLibpq(hostLibpq); !ssl.isEmpty())
        opcoes += QStringLiteral(";sslmode=") + ssl;
    if (const QString canal = CanalLibpq(hostLibpq, comPassword); !canal.isEmpty())
        opcoes += QStringLiteral(";channel_binding=") + canal;
    return opcoes;
}
