/*
 * Writes and reads the binary table file: a header of column names, types and precisions, then the
 * rows, where each value is its column name, a tag, the tagged data and an ADO type code. Escritor
 * gathers bytes in m_bloco and sends them out in blocks, so the calls must run cabecalho, then
 * valor for each column of each row, then fecha. Leitor maps the file, reads the header in its
 * constructor, and moves m_pos forward with each linha. Nothing marks where a row starts, so both
 * sides depend on the header's column count.
 */
#include "backup/ficheiro_tabela_dat.h"

#include "util/cp1252.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace FicheiroTabelaDat {

namespace {

constexpr qsizetype TamanhoBloco = 1 << 20;
constexpr qint32 PrecisaoLonga = 2147483647;

[[noreturn]] void falha(const QString &texto)
{
    throw RuntimeError(ErroNumero::ConteudoNaoSuportadoCom, texto, QStringLiteral("FicheiroTabelaDat"));
}

// Callers name T, so the width on disk never depends on the type of the argument.
template <typename T>
void poe(QByteArray &b, T v)
{
    char d[sizeof(T)];
    qToLittleEndian(v, d);
    b.append(d, sizeof(T));
}

// ASCII has the same bytes in UTF-8 and in cp1252, which lets valor copy such text without
// converting it.
bool soAscii(const QByteArray &b)
{
    for (const char c : b)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// "-1234.5" (at most four decimals) to ten-thousandths.
qint64 paraDezMilesimas(const QByteArray &t)
{
    bool negativo = false;
    qsizetype i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negativo = t[i++] == '-';
    unsigned __int128 inteiro = 0;
    int decimais = 0;
    bool ponto = false;
    qint64 fraccao = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.' && !ponto) {
            ponto = true;
        } else if (c >= '0' && c <= '9') {
            if (!ponto) {
                inteiro = inteiro * 10 + static_cast<unsigned>(c - '0');
            } else if (decimais < 4) {
                fraccao = fraccao * 10 + (c - '0');
                ++decimais;
            } else if (c != '0') {
                // Digits after the fourth decimal pass only when they are zero: "1.50000" gives
                // 15000, while "1.00001" is refused.
                falha(QStringLiteral("Valor monetário com mais de quatro casas decimais: %1").arg(QString::fromLatin1(t)));
            }
        } else {
            falha(QStringLiteral("Valor monetário inválido: %1").arg(QString::fromLatin1(t)));
        }
        // Testing after each character keeps inteiro far from the end of its 128 bits, however
        // long the text is.
        if (inteiro > static_cast<unsigned __int128>(std::numeric_limits<qint64>::max() / 10000))
            falha(QStringLiteral("Valor monetário fora do alcance: %1").arg(QString::fromLatin1(t)));
    }
    // Scales a short fraction up to four places: "12.5" leaves fraccao at 5 with one decimal,
    // three rounds make it 5000, and the result is 125000.
    for (; decimais < 4; ++decimais)
        fraccao *= 10;
    const qint64 v = static_cast<qint64>(inteiro) * 10000 + fraccao;
    return negativo ? -v : v;
}

QString deDezMilesimas(qint64 v)
{
    const bool negativo = v < 0;
    // Negated as unsigned, because -v would overflow for the smallest qint64.
    const quint64 m = negativo ? 0 - static_cast<quint64>(v) : static_cast<quint64>(v);
    QString t = QString::number(m / 10000);
    if (const quint64 f = m % 10000) {
        // The padding keeps zeros that follow the point: 10500 has a remainder of 500, which
        // becomes "0500", is trimmed to "05" and gives "1.05".
        QString d = QStringLiteral("%1").arg(f, 4, 10, QChar(u'0'));
        while (d.endsWith(u'0'))
            d.chop(1);
        t += u'.' + d;
    }
    return negativo ? u'-' + t : t;
}

} // namespace

// The fourth value is the type code that valor writes after the data and that tagPermitida checks
// on reading, so the codes here and the cases there must change together. Only Varchar uses
// tamanho.
Coluna Coluna::de(const QString &nome, Genero genero, int tamanho)
{
    switch (genero) {
    case Genero::Varchar:
        return {nome, QStringLiteral("varchar"), tamanho, 200, genero};
    case Genero::Texto:
        return {nome, QStringLiteral("text"), PrecisaoLonga, 201, genero};
    case Genero::Smallint:
        return {nome, QStringLiteral("smallint"), 5, 2, genero};
    case Genero::Dinheiro:
        return {nome, QStringLiteral("money"), 19, 6, genero};
    case Genero::DataHora:
        return {nome, QStringLiteral("datetime"), 23, 135, genero};
    case Genero::Imagem:
        return {nome, QStringLiteral("image"), PrecisaoLonga, 205, genero};
    case Genero::Numerico:
        return {nome, QStringLiteral("numeric"), 18, 131, genero};
    }
    return {nome, QStringLiteral("text"), PrecisaoLonga, 201, Genero::Texto};
}

// --- Decimal layout: scale, sign, high 32 and low 64 bits of the 96-bit magnitude ---

QByteArray decimalParaBytes(const QByteArray &texto)
{
    bool negativo = false;
    qsizetype i = 0;
    if (i < texto.size() && (texto[i] == '-' || texto[i] == '+'))
        negativo = texto[i++] == '-';
    unsigned __int128 m = 0;
    int escala = 0;
    bool ponto = false;
    bool algarismo = false;
    for (; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '.' && !ponto) {
            ponto = true;
            continue;
        }
        // A second point also ends up here, since the branch above takes only the first. With 28
        // decimals already read, any further character is refused.
        if (c < '0' || c > '9' || escala >= 28)
            falha(QStringLiteral("Valor decimal inválido: %1").arg(QString::fromLatin1(texto)));
        algarismo = true;
        m = m * 10 + static_cast<unsigned>(c - '0');
        // m was below 2^96 before this digit, so the multiplication fits in 128 bits and the
        // excess is seen before it can wrap.
        if (m >> 96)
            falha(QStringLiteral("Valor decimal fora do alcance: %1").arg(QString::fromLatin1(texto)));
        if (ponto)
            ++escala;
    }
    // Refuses "", "-" and ".", which pass the loop without giving a digit.
    if (!algarismo)
        falha(QStringLiteral("Valor decimal inválido: %1").arg(QString::fromLatin1(texto)));
    QByteArray b;
    b.append(static_cast<char>(escala));
    // Zero is stored without a sign, so "-0.00" becomes plain zero with scale 2.
    b.append(static_cast<char>(negativo && m != 0 ? 0x80 : 0));
    // "-12.50" ends as scale 2, sign 0x80, high part 0 and low part 1250. The total is 1 + 1 + 4 +
    // 8 = 14 bytes, the length valorTagado reads back.
    poe<quint32>(b, static_cast<quint32>(m >> 64));
    poe<quint64>(b, static_cast<quint64>(m));
    return b;
}

// Needs at least 14 bytes in c and does not check; valorTagado passes exactly 14.
QString decimalDeBytes(const QByteArray &c)
{
    const int escala = static_cast<unsigned char>(c[0]);
    const bool negativo = (static_cast<unsigned char>(c[1]) & 0x80) != 0;
    unsigned __int128 m = (static_cast<unsigned __int128>(qFromLittleEndian<quint32>(c.constData() + 2)) << 64)
                          | qFromLittleEndian<quint64>(c.constData() + 6);
    if (escala > 28)
        falha(QStringLiteral("Valor decimal com escala inválida."));
    QString algarismos;
    // The body runs once even for m equal to 0, so zero still yields a digit.
    do {
        algarismos.prepend(QChar(u'0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m != 0);
    if (escala > 0) {
        // Leaves at least one digit before the point: 5 with scale 2 grows to "005" and becomes
        // "0.05".
        while (algarismos.size() <= escala)
            algarismos.prepend(u'0');
        algarismos.insert(algarismos.size() - escala, u'.');
    }
    // The sign is shown only when some digit is not zero, so a stored negative zero reads as
    // "0.00".
    return negativo && algarismos.contains(QRegularExpression(QStringLiteral("[1-9]"))) ? u'-' + algarismos : algarismos;
}

// --- Escritor ---

Escritor::Escritor(const QString &caminho) : m_ficheiro(caminho)
{
    if (!m_ficheiro.open(QIODevice::WriteOnly | QIODevice::Truncate))
        falha(QStringLiteral("%1: %2").arg(caminho, m_ficheiro.errorString()));
    // The extra 4096 bytes let a small value cross the block size without making the buffer grow.
    m_bloco.reserve(TamanhoBloco + 4096);
}

// Does not call descarrega: bytes still in m_bloco reach the file only through fecha.
Escritor::~Escritor() = default;

void Escritor::descarrega()
{
    if (m_bloco.isEmpty())
        return;
    if (m_ficheiro.write(m_bloco) != m_bloco.size())
        falha(QStringLiteral("%1: %2").arg(m_ficheiro.fileName(), m_ficheiro.errorString()));
    // resize(0) keeps the reserved memory for the next block.
    m_bloco.resize(0);
}

void Escritor::fecha()
{
    descarrega();
    if (!m_ficheiro.flush())
        falha(QStringLiteral("%1: %2").arg(m_ficheiro.fileName(), m_ficheiro.errorString()));
    m_ficheiro.close();
    // Read after close(), since closing can itself fail.
    if (m_ficheiro.error() != QFileDevice::NoError)
        falha(QStringLiteral("%1: %2").arg(m_ficheiro.fileName(), m_ficheiro.errorString()));
}

// Lengths up to 65534 take two bytes. 65535 is the marker for a 32-bit length that follows, so a
// text of exactly that size must already use the long form.
void Escritor::texto(const QByteArray &b)
{
    if (b.size() >= 0xFFFF) {
        poe<quint16>(m_bloco, 0xFFFF);
        poe<quint32>(m_bloco, static_cast<quint32>(b.size()));
    } else {
        poe<quint16>(m_bloco, static_cast<quint16>(b.size()));
    }
    m_bloco.append(b);
}

void Escritor::textoUnicode(const QString &t)
{
    const std::string b = cp1252::codificar(t.toStdU16String());
    texto(QByteArray(b.data(), static_cast<qsizetype>(b.size())));
}

// Neither genero nor the ADO code goes into the header. A reader learns the code from each value.
void Escritor::cabecalho(const QList<Coluna> &colunas)
{
    poe<qint16>(m_bloco, static_cast<qint16>(colunas.size()));
    for (const Coluna &c : colunas) {
        textoUnicode(c.nome);
        textoUnicode(c.tipo);
        poe<qint32>(m_bloco, c.precisao);
    }
}

// Must be called once per column, in the header's order, for every row, nulls included; one call
// too few or too many shifts all that Leitor::linha reads afterwards.
void Escritor::valor(const Coluna &c, const QByteArray &v, bool nulo)
{
    textoUnicode(c.nome);
    if (nulo) {
        // A null date goes out as an empty text, not as Tag::Nulo; Leitor::linha turns an empty
        // text with code 135 back into null.
        if (c.genero == Genero::DataHora) {
            poe<quint16>(m_bloco, Tag::Texto);
            poe<quint16>(m_bloco, 0);
        } else {
            poe<quint16>(m_bloco, Tag::Nulo);
        }
    } else {
        switch (c.genero) {
        case Genero::Smallint: {
            bool ok = false;
            const int n = v.toInt(&ok);
            if (!ok || n < -32768 || n > 32767)
                falha(QStringLiteral("Valor inteiro inválido na coluna %1: %2").arg(c.nome, QString::fromLatin1(v)));
            poe<quint16>(m_bloco, Tag::Int16);
            poe<qint16>(m_bloco, static_cast<qint16>(n));
            break;
        }
        case Genero::Dinheiro:
            poe<quint16>(m_bloco, Tag::Moeda);
            poe<qint64>(m_bloco, paraDezMilesimas(v));
            break;
        case Genero::Numerico:
            poe<quint16>(m_bloco, Tag::Decimal);
            m_bloco.append(decimalParaBytes(v));
            break;
        case Genero::Imagem:
            poe<quint16>(m_bloco, Tag::Bytes);
            // One dimension, then the length, then a lower bound of 0. valorTagado refuses a byte
            // array with any other dimension count or lower bound.
            poe<qint16>(m_bloco, 1);
            poe<qint32>(m_bloco, static_cast<qint32>(v.size()));
            poe<qint32>(m_bloco, 0);
            m_bloco.append(v);
            break;
        case Genero::DataHora:
        case Genero::Varchar:
        case Genero::Texto:
            // v holds UTF-8. ASCII is copied as it stands, other text is converted to cp1252, and
            // fora stays at -1 when every character has a place there.
            if (soAscii(v)) {
                poe<quint16>(m_bloco, Tag::Texto);
                texto(v);
            } else {
                const QString t = QString::fromUtf8(v);
                long fora = -1;
                const std::string b = cp1252::codificar(t.toStdU16String(), &fora);
                if (fora < 0) {
                    poe<quint16>(m_bloco, Tag::Texto);
                    texto(QByteArray(b.data(), static_cast<qsizetype>(b.size())));
                } else {
                    // Beyond the code page: kept whole as UTF-8.
                    poe<quint16>(m_bloco, Tag::Utf8);
                    // This length is always 32 bits, without the 0xFFFF marker that texto uses,
                    // and valorTagado reads it the same way.
                    poe<quint32>(m_bloco, static_cast<quint32>(v.size()));
                    m_bloco.append(v);
                }
            }
            break;
        }
    }
    poe<qint16>(m_bloco, c.ado);
    // Tested only after a whole value, so a block can exceed TamanhoBloco by the size of a large
    // one.
    if (m_bloco.size() >= TamanhoBloco)
        descarrega();
}

// --- Leitor ---

Leitor::Leitor(const QString &caminho) : m_ficheiro(caminho)
{
    if (!m_ficheiro.open(QIODevice::ReadOnly))
        falha(QStringLiteral("%1: %2").arg(caminho, m_ficheiro.errorString()));
    m_tamanho = m_ficheiro.size();
    // An empty file is left unmapped; reading the column count below then fails in bytes() before
    // m_dados is used.
    if (m_tamanho > 0) {
        m_dados = m_ficheiro.map(0, m_tamanho);
        if (!m_dados)
            falha(QStringLiteral("%1: %2").arg(caminho, m_ficheiro.errorString()));
    }
    const qint16 n = i16();
    if (n < 0)
        falha(QStringLiteral("%1: número de colunas inválido.").arg(caminho));
    for (qint16 i = 0; i < n; ++i) {
        Coluna c;
        c.nome = texto();
        c.tipo = texto();
        c.precisao = static_cast<qint32>(u32());
        m_colunas << c;
    }
}

// Compares n with what is left instead of adding it to m_pos, so a huge length taken from the file
// cannot overflow the sum. The result is a copy and does not depend on the mapping.
QByteArray Leitor::bytes(qint64 n)
{
    if (n < 0 || m_tamanho - m_pos < n)
        falha(QStringLiteral("%1: o ficheiro termina a meio de um registo.").arg(m_ficheiro.fileName()));
    QByteArray b(reinterpret_cast<const char *>(m_dados + m_pos), static_cast<qsizetype>(n));
    m_pos += n;
    return b;
}

quint16 Leitor::u16() { return qFromLittleEndian<quint16>(bytes(2).constData()); }
quint32 Leitor::u32() { return qFromLittleEndian<quint32>(bytes(4).constData()); }
quint64 Leitor::u64() { return qFromLittleEndian<quint64>(bytes(8).constData()); }

QString Leitor::texto()
{
    quint32 n = u16();
    if (n == 0xFFFF)
        n = u32();
    const QByteArray b = bytes(n);
    const std::u16string t = cp1252::descodificar(std::string(b.constData(), static_cast<std::size_t>(b.size())));
    return QString(reinterpret_cast<const QChar *>(t.data()), static_cast<qsizetype>(t.size()));
}

// Gives an invalid QVariant for null, a QByteArray for Tag::Bytes and a QString for the other
// tags. It also reads tags that Escritor does not write, such as Int32 and Float64. ado serves
// only the error message.
QVariant Leitor::valorTagado(quint16 tag, qint16 ado)
{
    switch (tag) {
    case Tag::Nulo:
        return QVariant();
    case Tag::Int16:
        return QString::number(i16());
    case Tag::Int32:
        return QString::number(static_cast<qint32>(u32()));
    case Tag::Float32: {
        const quint32 b = u32();
        float f;
        std::memcpy(&f, &b, 4);
        return QString::number(f, 'g', QLocale::FloatingPointShortest);
    }
    case Tag::Float64: {
        const quint64 b = u64();
        double d;
        // Copies the bit pattern without converting it; the shortest form below still reads back
        // as the same double.
        std::memcpy(&d, &b, 8);
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case Tag::Moeda:
        return deDezMilesimas(static_cast<qint64>(u64()));
    case Tag::Texto:
        return texto();
    case Tag::Utf8:
        return QString::fromUtf8(bytes(u32()));
    case Tag::Booleano:
        return QString::number(i16() != 0 ? 1 : 0);
    case Tag::Decimal:
        return decimalDeBytes(bytes(14));
    case Tag::Byte:
        return QString::number(static_cast<unsigned char>(bytes(1)[0]));
    case Tag::Bytes: {
        const qint16 dimensoes = i16();
        const qint32 n = static_cast<qint32>(u32());
        const qint32 inferior = static_cast<qint32>(u32());
        if (dimensoes != 1 || inferior != 0 || n < 0)
            falha(QStringLiteral("%1: matriz de bytes inválida.").arg(m_ficheiro.fileName()));
        return bytes(n);
    }
    default:
        falha(QStringLiteral("%1: tipo de valor %2 desconhecido (tipo de dados %3).")
                  .arg(m_ficheiro.fileName()).arg(tag).arg(ado));
    }
}

namespace {

bool tagNumerica(quint16 tag)
{
    return tag == Tag::Int16 || tag == Tag::Int32 || tag == Tag::Float32 || tag == Tag::Float64 || tag == Tag::Decimal
           || tag == Tag::Byte || tag == Tag::Moeda;
}

// Nulo goes with any code. The numeric codes take any numeric tag, so an Int16 under code 131 is
// accepted, while 6, 135 and 205 each take a single tag. Codes not listed, 200 and 201 among them,
// take text or Booleano.
bool tagPermitida(quint16 tag, qint16 ado)
{
    if (tag == Tag::Nulo)
        return true;
    switch (ado) {
    case 2: case 3: case 4: case 5: case 14: case 16: case 17: case 18: case 19: case 21: case 131:
        return tagNumerica(tag);
    case 6:
        return tag == Tag::Moeda;
    case 135:
        return tag == Tag::Texto;
    case 205:
        return tag == Tag::Bytes;
    default:
        return tag == Tag::Texto || tag == Tag::Utf8 || tag == Tag::Booleano;
    }
}

// The pattern fixes the shape and QDateTime the calendar: "2023-02-30T00:00:00" has the right
// shape but is no real date.
bool dataValida(const QString &t)
{
    static const QRegularExpression forma(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}$"));
    if (!forma.match(t).hasMatch())
        return false;
    return QDateTime::fromString(t, QStringLiteral("yyyy-MM-ddTHH:mm:ss")).isValid();
}

} // namespace

// Returns false only when m_pos is at the end before a row begins. A file cut inside a row throws
// from bytes() instead.
bool Leitor::linha(QList<Valor> &valores)
{
    valores.clear();
    if (m_pos >= m_tamanho)
        return false;
    for (qsizetype i = 0; i < m_colunas.size(); ++i) {
        Valor v;
        v.coluna = texto();
        const quint16 tag = u16();
        // The type code follows the value: read the value by its tag first.
        QVariant valor = valorTagado(tag, 0);
        v.ado = i16();
        if (!tagPermitida(tag, v.ado))
            falha(QStringLiteral("%1: valor da coluna %2 com tipo %3 incompatível com o tipo de dados %4.")
                      .arg(m_ficheiro.fileName(), v.coluna).arg(tag).arg(v.ado));
        if (v.ado == 135 && !valor.isNull()) {
            const QString t = valor.toString();
            if (t.isEmpty()) {
                valor = QVariant();
            } else {
                if (!dataValida(t))
                    falha(QStringLiteral("%1: data inválida na coluna %2: %3").arg(m_ficheiro.fileName(), v.coluna, t));
                // "2024-03-01T10:20:30" is handed on as "2024-03-01 10:20:30".
                valor = QString(t).replace(u'T', u' ');
            }
        }
        v.valor = std::move(valor);
        valores << std::move(v);
    }
    return true;
}

} // namespace FicheiroTabelaDat
