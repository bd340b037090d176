#pragma once
// Where a member lies inside a zip file, for tests that damage archives on purpose.

#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace apoio_zip {

inline quint32 le32(const QByteArray &b, qsizetype em) { return qFromLittleEndian<quint32>(b.constData() + em); }
inline quint16 le16(const QByteArray &b, qsizetype em) { return qFromLittleEndian<quint16>(b.constData() + em); }

// A member's local header, its stored data and its central record (-1 when not found).
struct LugarMembro {
    qsizetype local = -1, dados = -1, tamanho = 0, central = -1;
};

// The member whose name ends with `sufixo`.
inline LugarMembro lugar(const QByteArray &zip, const QString &sufixo)
{
    LugarMembro l;
    const qsizetype fim = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (fim < 0)
        return l;
    qsizetype c = le32(zip, fim + 16);
    for (int i = 0; i < le16(zip, fim + 10); ++i) {
        const quint16 n = le16(zip, c + 28), e = le16(zip, c + 30), k = le16(zip, c + 32);
        if (QString::fromUtf8(zip.mid(c + 46, n)).endsWith(sufixo)) {
            l.central = c;
            l.local = le32(zip, c + 42);
            l.tamanho = le32(zip, c + 20);
            l.dados = l.local + 30 + le16(zip, l.local + 26) + le16(zip, l.local + 28);
            return l;
        }
        c += 46 + n + e + k;
    }
    return l;
}

// The stored checksum changed in both places it is kept, the data left whole.
inline void trocaSoma(QByteArray &zip, const LugarMembro &l)
{
    const quint32 soma = le32(zip, l.local + 14) ^ 0x5a5a5a5a;
    qToLittleEndian(soma, zip.data() + l.local + 14);
    qToLittleEndian(soma, zip.data() + l.central + 16);
}

} // namespace apoio_zip
