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

// Little-endian fields appended in order.
template <typename... Campo>
void poe(QByteArray &z, Campo... campos)
{
    const auto um = [&z](auto v) {
        char b[sizeof v];
        qToLittleEndian(v, b);
        z.append(b, sizeof v);
    };
    (um(campos), ...);
}

// An archive of one member `nome` stored as `dados`, whose records claim that it holds
// `declarado` bytes (in the zip64 fields, so that any size can be claimed).
inline QByteArray arquivoQueDeclara(const QByteArray &nome, const QByteArray &dados, quint64 declarado)
{
    constexpr quint32 NoZip64 = 0xFFFFFFFFu;
    QByteArray z;
    // Version needed, flags, stored, time, date, checksum, both sizes, name and extra lengths.
    const auto comum = [&] {
        poe(z, quint16(45), quint16(0), quint16(0), quint16(0), quint16(0x21), crc32(dados), NoZip64, NoZip64,
            quint16(nome.size()), quint16(20));
    };
    const auto zip64 = [&] { poe(z, quint16(1), quint16(16), declarado, quint64(dados.size())); };
    poe(z, quint32(0x04034b50));
    comum();
    z += nome;
    zip64();
    z += dados;
    const auto central = quint32(z.size());
    poe(z, quint32(0x02014b50), quint16(45));
    comum();
    poe(z, quint16(0), quint16(0), quint16(0), quint32(0), quint32(0)); // comment, disk, attributes, local header
    z += nome;
    zip64();
    const auto fim = quint32(z.size());
    poe(z, quint32(0x06054b50), quint16(0), quint16(0), quint16(1), quint16(1), fim - central, central, quint16(0));
    return z;
}

// An archive of one deflated member `nome` holding `dados` as a single stored block of the
// deflate format, marked as the stream's last block or not.
inline QByteArray arquivoDeUmBloco(const QByteArray &nome, const QByteArray &dados, bool ultimoBloco)
{
    QByteArray bloco;
    poe(bloco, quint8(ultimoBloco ? 1 : 0), quint16(dados.size()), quint16(~dados.size()));
    bloco += dados;
    QByteArray z;
    // Version needed, flags, deflated, time, date, checksum, both sizes, name and extra lengths.
    const auto comum = [&] {
        poe(z, quint16(20), quint16(0), quint16(8), quint16(0), quint16(0x21), crc32(dados), quint32(bloco.size()),
            quint32(dados.size()), quint16(nome.size()), quint16(0));
    };
    poe(z, quint32(0x04034b50));
    comum();
    z += nome;
    z += bloco;
    const auto central = quint32(z.size());
    poe(z, quint32(0x02014b50), quint16(20));
    comum();
    poe(z, quint16(0), quint16(0), quint16(0), quint32(0), quint32(0)); // comment, disk, attributes, local header
    z += nome;
    const auto fim = quint32(z.size());
    poe(z, quint32(0x06054b50), quint16(0), quint16(0), quint16(1), quint16(1), fim - central, central, quint16(0));
    return z;
}

} // namespace apoio_zip
