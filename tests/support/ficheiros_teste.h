#pragma once
// Files of test content: random bytes written to disk and read back.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <cstring>

namespace apoio {

// `n` random bytes, the same for the same seed; whole words at a time so 50 MB is made in a moment.
inline QByteArray aleatorio(qsizetype n, quint32 semente)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator g(semente);
    QList<quint32> palavras(n / 4);
    g.fillRange(palavras.data(), palavras.size());
    std::memcpy(b.data(), palavras.constData(), size_t(palavras.size()) * 4);
    for (qsizetype i = palavras.size() * 4; i < n; ++i)
        b[i] = static_cast<char>(g.bounded(256));
    return b;
}

inline QString gravar(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return caminho;
}

inline QByteArray ler(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<não existe>");
}

} // namespace apoio
