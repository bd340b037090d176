#pragma once
// Where a member lies inside a zip file, and archives that lie about their members, for tests
// that damage archives on purpose.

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

inline quint32 crc32(const QByteArray &b)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : b) {
        c ^= static_cast<quint8>(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// An archive of one member `nome` stored as `dados`, whose records claim that it holds
// `declarado` bytes (in the zip64 fields, so that any size can be claimed).
inline QByteArray arquivoQueDeclara(const QByteArray &nome, const QByteArray &dados, quint64 declarado)
{
    QByteArray z;
    const auto u16 = [&z](quint16 v) { z.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&](quint32 v) { u16(quint16(v & 0xFFFF)); u16(quint16(v >> 16)); };
    const auto u64 = [&](quint64 v) { u32(quint32(v & 0xFFFFFFFFu)); u32(quint32(v >> 32)); };
    const auto comum = [&] { // version needed, flags, stored, time, date, checksum, sizes in zip64
        u16(45); u16(0); u16(0); u16(0); u16(0x21); u32(crc32(dados)); u32(0xFFFFFFFFu); u32(0xFFFFFFFFu);
        u16(quint16(nome.size())); u16(20);
    };
    const auto zip64 = [&] { u16(1); u16(16); u64(declarado); u64(quint64(dados.size())); };
    u32(0x04034b50);
    comum();
    z += nome;
    zip64();
    z += dados;
    const auto central = quint32(z.size());
    u32(0x02014b50);
    u16(45);
    comum();
    u16(0); u16(0); u16(0); u32(0); u32(0); // comment, disk, attributes, local header at 0
    z += nome;
    zip64();
    const auto fimCentral = quint32(z.size());
    u32(0x06054b50); u16(0); u16(0); u16(1); u16(1); u32(fimCentral - central); u32(central); u16(0);
    return z;
}

} // namespace apoio_zip
