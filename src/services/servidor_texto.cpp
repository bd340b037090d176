/*
 * Splits the server text into host or socket folder and port, and derives from the host the TLS
 * options given to libpq. ModoSslLibpq takes the decision; CertificadoEmFalta, CanalLibpq and
 * OpcoesSegurancaLibpq build on its answer instead of classifying the host again. The environment
 * is read at each call, so a changed variable counts from the next one.
 */
#include "services/servidor_texto.h"

#include "util/ediv.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <array>

#include <pwd.h>
#include <unistd.h>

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
        // The last colon may belong to a bare IPv6 address: "::1" has the head ":" and stays
        // whole, while "[::1]:5433" has a head ending in "]" and gives port 5433. A socket folder
        // may hold colons itself, so the slash is enough.
        const bool portaPossivel = host.startsWith(u'/') || !cabeca.contains(u':') || cabeca.endsWith(u']');
        // toInt accepts a sign, hence the separate refusal of "+" and "-"; a refused tail stays
        // part of the host.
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

namespace {

// A socket folder (or libpq's default, one too): nothing of TLS applies.
bool socketOuNada(const QString &host) { return host.isEmpty() || host.startsWith(u'/') || host.startsWith(u'@'); }

bool loopback(const QString &host)
{
    static const QRegularExpression endereco(QStringLiteral("^(127(\\.\\d{1,3}){3}|::1|(0{1,4}:){7}0{0,3}1)$"));
    return host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || endereco.match(host).hasMatch();
}

} // namespace

QString ModoSslLibpq(const QString &hostLibpq, bool comPassword)
{
    const QString host = hostLibpq.trimmed();
    if (socketOuNada(host))
        return QString();
    const QString pedido = qEnvironmentVariable("PGSSLMODE");
    const bool verifica = pedido == u"verify-ca" || pedido == u"verify-full";
    // On the machine itself nothing crosses the network, and the server's certificate names its
    // office address: a verification asked for the workstations is not made here.
    if (loopback(host))
        return verifica ? QStringLiteral("prefer") : QString();
    // Decided before PGSSLMODE is considered, so that verify-ca there cannot loosen a password
    // login.
    if (comPassword)
        return QStringLiteral("verify-full");
    return verifica ? pedido : QStringLiteral("require");
}

QString CertificadoEscritorio()
{
    if (const QString pedido = qEnvironmentVariable("PGSSLROOTCERT"); !pedido.isEmpty())
        return pedido;
    QString casa = qEnvironmentVariable("HOME");
    if (casa.isEmpty()) {
        std::array<char, 4096> espaco{};
        passwd conta{};
        passwd *achada = nullptr;
        // A zero return with a null result means the account has no entry. pw_dir points into the
        // local buffer, so it is copied before the block ends.
        if (getpwuid_r(geteuid(), &conta, espaco.data(), espaco.size(), &achada) == 0 && achada)
            casa = QFile::decodeName(achada->pw_dir);
    }
    // Without a home the "~" stays literal, and Qt does not expand it.
    return casa.isEmpty() ? QStringLiteral("~/.postgresql/root.crt") : casa + QStringLiteral("/.postgresql/root.crt");
}

QString CertificadoEmFalta(const QString &hostLibpq, bool comPassword)
{
    if (!comPassword || ModoSslLibpq(hostLibpq, true) != u"verify-full")
        return QString();
    const QString caminho = CertificadoEscritorio();
    const QFileInfo ficheiro(caminho);
    return ficheiro.isFile() && ficheiro.isReadable() ? QString() : caminho;
}

QString CanalLibpq(const QString &hostLibpq, bool comPassword)
{
    const QString ssl = ModoSslLibpq(hostLibpq, comPassword);
    // "prefer" may end in an unencrypted connection, where required channel binding would make the
    // login fail.
    return comPassword && !ssl.isEmpty() && ssl != u"prefer" ? QStringLiteral("require") : QString();
}

QString OpcoesSegurancaLibpq(const QString &hostLibpq, bool comPassword)
{
    QString opcoes;
    // Each option brings its own leading ";", so the result can be appended to others: another
    // machine with a password gives ";sslmode=verify-full;channel_binding=require".
    if (const QString ssl = ModoSslLibpq(hostLibpq, comPassword); !ssl.isEmpty())
        opcoes += QStringLiteral(";sslmode=") + ssl;
    if (const QString canal = CanalLibpq(hostLibpq, comPassword); !canal.isEmpty())
        opcoes += QStringLiteral(";channel_binding=") + canal;
    return opcoes;
}
