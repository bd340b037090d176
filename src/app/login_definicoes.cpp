/*
 * Reads and writes one settings group, and derives from a small KEY=value state file a server text
 * to offer there. The offer compares the derived text with the saved one and writes only when none
 * is saved or just the port differs. Both writers call sync() so that settings.status() reflects
 * the disk, and the two message builders share one routine that works out the cause from the file
 * itself.
 */
#include "app/login_definicoes.h"

#include "util/pastas_utilizador.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

#include <cerrno>

namespace DefinicoesLogin {

namespace {

// "/dir:port" -> "/dir"; any other text as it is.
QString pastaDe(const QString &servidor)
{
    // The last colon counts, and only when digits follow: "/a:b:5433" gives "/a:b", while "/a:b"
    // and "/a:" stay whole. A colon at index 0 or none at all also leaves the text as it is.
    const qsizetype dp = servidor.lastIndexOf(u':');
    if (dp <= 0)
        return servidor;
    bool numero = false;
    servidor.mid(dp + 1).toInt(&numero);
    return numero ? servidor.left(dp) : servidor;
}

} // namespace

Valores Ler(QSettings &settings)
{
    settings.beginGroup(Grupo);
    Valores v;
    v.tipo = settings.value(ChaveTipo, QStringLiteral("SQL")).toString();
    v.servidor = settings.value(ChaveServidor, QString()).toString();
    v.utilizador = settings.value(ChaveUtilizador, QString()).toString();
    settings.endGroup();
    return v;
}

bool Gravar(QSettings &settings, const Valores &valores)
{
    settings.beginGroup(Grupo);
    settings.setValue(ChaveTipo, valores.tipo);
    settings.setValue(ChaveServidor, valores.servidor);
    settings.setValue(ChaveUtilizador, valores.utilizador);
    settings.endGroup();
    // setValue alone only changes memory; without sync() a failed write would not show in the
    // status read next.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

namespace {

// "não foi possível gravar o ficheiro "<file>": <cause>" of a settings file that was not written.
QString causaGravacao(const QSettings &settings)
{
    const QString ficheiro = settings.fileName();
    // QSettings keeps no errno: a read-only or full disk first, then the permission bits.
    QString causa = PastasUtilizador::causaDoDisco(ficheiro);
    if (causa.isEmpty()) {
        const QFileInfo f(ficheiro);
        // A file not yet created is judged by its folder, since that is where it would have to be
        // made. An error number of 0 means permissions do not explain the failure.
        const bool semPermissao = f.exists() ? !f.isWritable() : !QFileInfo(f.absolutePath()).isWritable();
        causa = PastasUtilizador::causaFalhaEscrita(ficheiro, semPermissao ? EACCES : 0);
    }
    return QStringLiteral("não foi possível gravar o ficheiro \"%1\": %2").arg(QDir::toNativeSeparators(ficheiro), causa);
}

} // namespace

QString FalhaGravacao(const QSettings &settings)
{
    return QStringLiteral("O servidor e o login escolhidos não foram guardados: %1.\rNa próxima entrada terá de os "
                          "indicar de novo.")
        .arg(causaGravacao(settings));
}

QString FalhaOfertaEmbutido(const QSettings &settings, const QString &servidor)
{
    return QStringLiteral("O servidor privado deste computador não ficou guardado como escolha da entrada: %1.\r"
                          "Para o usar, indique na janela de entrada o servidor \"%2\" com \"Autenticação Windows\".")
        .arg(causaGravacao(settings), servidor);
}

QString ServidorEmbutido(const QString &ficheiroEstado)
{
    if (ficheiroEstado.isEmpty())
        return QString();
    QFile f(ficheiroEstado);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QString socket, porta;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString linha = in.readLine();
        if (linha.startsWith(QLatin1String("ZPG_SOCKET=")))
            socket = linha.mid(11);
        else if (linha.startsWith(QLatin1String("ZPG_PORT=")))
            porta = linha.mid(9);
    }
    // Also covers a file without a socket line, as `socket` is then empty. If a key is repeated,
    // its last line wins.
    if (!socket.startsWith(u'/'))
        return QString();
    bool numero = false;
    porta.toInt(&numero);
    return numero ? socket + u':' + porta : socket;
}

bool OfereceServidorEmbutido(QSettings &settings, const QString &ficheiroEstado)
{
    const QString embutido = ServidorEmbutido(ficheiroEstado);
    if (embutido.isEmpty())
        return false;
    bool escreveu = false;
    settings.beginGroup(Grupo);
    // Tests for the key, not its text: a server saved as "" counts as chosen and is left alone.
    if (!settings.contains(ChaveServidor)) {
        settings.setValue(ChaveServidor, embutido);
        if (!settings.contains(ChaveTipo))
            settings.setValue(ChaveTipo, QStringLiteral("WIN"));
        escreveu = true;
    } else {
        const QString guardado = settings.value(ChaveServidor).toString();
        // With "/tmp/z:5433" saved and "/tmp/z:5434" derived, both folders are "/tmp/z", so the
        // new text replaces the old; another folder or host is kept. The saved type is not touched
        // here.
        if (guardado != embutido && pastaDe(guardado) == pastaDe(embutido)) {
            settings.setValue(ChaveServidor, embutido);
            escreveu = true;
        }
    }
    settings.endGroup();
    if (escreveu)
        settings.sync();
    return escreveu;
}

} // namespace DefinicoesLogin
