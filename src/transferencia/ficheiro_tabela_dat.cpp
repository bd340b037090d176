/*
 * Writes and reads a table as one little-endian binary file: a header with the column count and
 * each column's name, type and precision, then rows in which each value carries its column's name,
 * a tag, the data and a type code. Escritor gathers bytes in m_bloco and writes them out in
 * blocks; fecha() has to end the file, since the destructor writes nothing. Leitor maps the file,
 * reads the header in its constructor and advances through avanca(), which checks the bounds.
 * linhaBruta() gives views into the mapping, which must not outlive the Leitor, and valor()
 * converts them.
 */
#include "transferencia/ficheiro_tabela_dat.h"

#include "transferencia/falha_escrita.h"
#include "util/cp1252.h"
#include "util/erros_numeros.h"
#include "util/runtime_error.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <charconv>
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

[[noreturn]] void falhaEscrita(const QString &caminho)
{
    // Read before anything else, because building the exception's texts could change errno.
    const int erro = errno;
    throw FalhaEscrita(caminho, erro, QStringLiteral("FicheiroTabelaDat"));
}

// T decides how many bytes reach the file, so callers name it explicitly instead of leaving it to
// the argument's type.
template <typename T>
void poe(QByteArray &b, T v)
{
    char d[sizeof(T)];
    qToLittleEndian(v, d);
    b.append(d, sizeof(T));
}

bool soAscii(const QByteArray &b)
{
    for (const char c : b)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// UTF-8 text to Windows-1252 bytes; false when a character is not in the code page.
bool paraCp1252(QByteArrayView utf8, QByteArray &saida)
{
    // Emptied without giving up its allocation, as the writer passes the same buffer for value
    // after value. When the function returns false it may hold the start of the text and must not
    // be used.
    saida.resize(0);
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *const fim = p + utf8.size();
    while (p < fim) {
        // For "é", bytes C3 A9, the lead byte leaves 3 and one byte to follow; 3 shifted by six
        // bits with 29 (hex) added gives E9, which is then looked up in the code page.
        char32_t cp = *p;
        int resto = 0;
        if (cp < 0x80)
            resto = 0;
        else if ((cp & 0xE0) == 0xC0)
            cp &= 0x1F, resto = 1;
        else if ((cp & 0xF0) == 0xE0)
            cp &= 0x0F, resto = 2;
        else
            return false; // four bytes or malformed: never in the code page
        // A sequence needs resto + 1 bytes, so a text cut in the middle of a character is refused
        // before p[i] is read past the end.
        if (fim - p <= resto)
            return false;
        for (int i = 1; i <= resto; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        p += resto + 1;
        const auto byte = cp1252::deUnicode(cp);
        if (!byte)
            return false;
        saida.append(static_cast<char>(*byte));
    }
    return true;
}

// "-1234.5" (at most four decimals) to ten-thousandths.
qint64 paraDezMilesimas(const QByteArray &t)
{
    // Traced with "-1234.5": inteiro becomes 1234 and fraccao 5 with one decimal, the padding
    // makes it 5000, and 12340000 + 5000 with the sign gives -12345000.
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
                // Reached only by a non-zero digit after the fourth decimal. Zeros there lose
                // nothing and are skipped, so "1.50000" passes and "1.50001" is refused.
                falha(QStringLiteral("Valor monetário com mais de quatro casas decimais: %1").arg(QString::fromLatin1(t)));
            }
        } else {
            falha(QStringLiteral("Valor monetário inválido: %1").arg(QString::fromLatin1(t)));
        }
        if (inteiro > static_cast<unsigned __int128>(std::numeric_limits<qint64>::max() / 10000))
            falha(QStringLiteral("Valor monetário fora do alcance: %1").arg(QString::fromLatin1(t)));
    }
    for (; decimais < 4; ++decimais)
        fraccao *= 10;
    const qint64 v = static_cast<qint64>(inteiro) * 10000 + fraccao;
    return negativo ? -v : v;
}

QString deDezMilesimas(qint64 v)
{
    const bool negativo = v < 0;
    // The magnitude is taken in unsigned arithmetic, because the lowest qint64 has no positive
    // counterpart and negating it would overflow.
    const quint64 m = negativo ? 0 - static_cast<quint64>(v) : static_cast<quint64>(v);
    QString t = QString::number(m / 10000);
    if (const quint64 f = m % 10000) {
        // Padded to four digits before the trailing zeros go: 10500 leaves f = 500, which becomes
        // "0500", then "05", and the result is "1.05". Without the padding it would read "1.5".
        QString d = QStringLiteral("%1").arg(f, 4, 10, QChar(u'0'));
        while (d.endsWith(u'0'))
            d.chop(1);
        t += u'.' + d;
    }
    return negativo ? u'-' + t : t;
}

} // namespace

// The numbers are the precision written in the header and the type code written after each value.
// The code must be one that tagPermitida() accepts with the tag Escritor::valor() uses for the
// same genero, or the file cannot be read back. `tamanho` counts for Varchar only.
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
    // For "-12.50" the digits give m = 1250 and escala = 2, so trailing zeros survive and the
    // value reads back as "-12.50".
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
        // The scale stops at 28, the same limit decimalDeBytes() applies, so a 29th decimal is
        // refused even when it is a zero.
        if (c < '0' || c > '9' || escala >= 28)
            falha(QStringLiteral("Valor decimal inválido: %1").arg(QString::fromLatin1(texto)));
        algarismo = true;
        m = m * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit: m is below 2^96 before the next multiplication by ten, which
        // therefore fits in 128 bits.
        if (m >> 96)
            falha(QStringLiteral("Valor decimal fora do alcance: %1").arg(QString::fromLatin1(texto)));
        if (ponto)
            ++escala;
    }
    if (!algarismo)
        falha(QStringLiteral("Valor decimal inválido: %1").arg(QString::fromLatin1(texto)));
    QByteArray b;
    b.append(static_cast<char>(escala));
    // Zero never carries the sign, so "-0.00" is stored like "0.00".
    b.append(static_cast<char>(negativo && m != 0 ? 0x80 : 0));
    poe<quint32>(b, static_cast<quint32>(m >> 64));
    poe<quint64>(b, static_cast<quint64>(m));
    return b;
}

QString decimalDeBytes(const QByteArray &c)
{
    // Expects the 14 bytes decimalParaBytes() produces (1 + 1 + 4 + 8) and does not check the
    // length; dadosDaEtiqueta() takes exactly that many.
    const int escala = static_cast<unsigned char>(c[0]);
    const bool negativo = (static_cast<unsigned char>(c[1]) & 0x80) != 0;
    unsigned __int128 m = (static_cast<unsigned __int128>(qFromLittleEndian<quint32>(c.constData() + 2)) << 64)
                          | qFromLittleEndian<quint64>(c.constData() + 6);
    if (escala > 28)
        falha(QStringLiteral("Valor decimal com escala inválida."));
    QString algarismos;
    do {
        algarismos.prepend(QChar(u'0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m != 0);
    if (escala > 0) {
        // Leaves at least one digit before the point: m = 5 with scale 2 is padded to "005" and
        // becomes "0.05".
        while (algarismos.size() <= escala)
            algarismos.prepend(u'0');
        algarismos.insert(algarismos.size() - escala, u'.');
    }
    // The minus sign is kept only beside a non-zero digit, so a stored negative zero reads as
    // plain zero.
    return negativo && algarismos.contains(QRegularExpression(QStringLiteral("[1-9]"))) ? u'-' + algarismos : algarismos;
}

// --- Escritor ---

Escritor::Escritor(const QString &caminho) : m_ficheiro(caminho)
{
    if (!m_ficheiro.open(QIODevice::WriteOnly | QIODevice::Truncate))
        falhaEscrita(caminho);
    // valor() compares the size only after adding a whole value, so the block passes TamanhoBloco
    // by a little before it is emptied. The extra 4096 bytes spare a reallocation for small
    // values; a larger one makes the buffer grow.
    m_bloco.reserve(TamanhoBloco + 4096);
}

// What is still in m_bloco is dropped here, since writing can fail and that failure is reported by
// an exception from fecha().
Escritor::~Escritor() = default;

void Escritor::descarrega()
{
    if (m_bloco.isEmpty())
        return;
    // Cleared first, so that a failure that sets no errno is reported with 0 and not with the
    // cause of some earlier call. A short write counts as a failure too.
    errno = 0;
    if (m_ficheiro.write(m_bloco) != m_bloco.size())
        falhaEscrita(m_ficheiro.fileName());
    m_bloco.resize(0);
}

void Escritor::fecha()
{
    // The order matters: m_bloco goes to the QFile, flush() empties the QFile's own buffer, and
    // the error is looked at again after close(), as closing can fail as well.
    descarrega();
    errno = 0;
    if (!m_ficheiro.flush())
        falhaEscrita(m_ficheiro.fileName());
    m_ficheiro.close();
    if (m_ficheiro.error() != QFileDevice::NoError)
        falhaEscrita(m_ficheiro.fileName());
}

void Escritor::texto(QByteArrayView b)
{
    // The length takes 16 bits, and 0xFFFF there announces a 32-bit length. A text of 65534 bytes
    // still has the short form; one of 65535 must use the long form, or its length would be read
    // as the marker.
    if (b.size() >= 0xFFFF) {
        poe<quint16>(m_bloco, 0xFFFF);
        poe<quint32>(m_bloco, static_cast<quint32>(b.size()));
    } else {
        poe<quint16>(m_bloco, static_cast<quint16>(b.size()));
    }
    m_bloco.append(b.data(), b.size());
}

void Escritor::textoUnicode(const QString &t)
{
    // A name has no tag before it that could announce UTF-8, so it is written in the code page
    // whatever its characters.
    const std::string b = cp1252::codificar(t.toStdU16String());
    texto(QByteArray(b.data(), static_cast<qsizetype>(b.size())));
}

void Escritor::cabecalho(const QList<Coluna> &colunas)
{
    poe<qint16>(m_bloco, static_cast<qint16>(colunas.size()));
    // The names are encoded once here and kept for nome(), which needs them again for each value
    // of each row. The type code is not part of the header; it follows each value.
    m_nomes.clear();
    m_proximo = 0;
    for (const Coluna &c : colunas) {
        const std::string b = cp1252::codificar(c.nome.toStdU16String());
        m_nomes.append({c.nome, QByteArray(b.data(), static_cast<qsizetype>(b.size()))});
        textoUnicode(c.nome);
        textoUnicode(c.tipo);
        poe<qint32>(m_bloco, c.precisao);
    }
}

void Escritor::nome(const Coluna &c)
{
    // Without a header there is no stored name to take, and the remainder below would divide by
    // zero.
    if (m_nomes.isEmpty()) {
        textoUnicode(c.nome);
        return;
    }
    // Assumes values arrive in the header's order, m_proximo going back to the first column after
    // the last. The comparison keeps a value out of order correct: its name is then encoded again.
    const auto &[nome, bytes] = m_nomes.at(m_proximo);
    m_proximo = (m_proximo + 1) % m_nomes.size();
    if (nome == c.nome)
        texto(bytes);
    else
        textoUnicode(c.nome);
}

void Escritor::valor(const Coluna &c, const QByteArray &v, bool nulo)
{
    nome(c);
    if (nulo) {
        // A null date is written as an empty text, which Leitor::valor() turns back into null for
        // type code 135. Other kinds have the null tag and no data.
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
            // The range is tested on the int, as the cast to qint16 would otherwise wrap 32768 to
            // -32768 without notice.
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
            // The bytes are described as an array: one dimension, the element count, lower bound
            // 0. dadosDaEtiqueta() reads the three in this order and refuses other dimensions or
            // bounds.
            poe<qint16>(m_bloco, 1);
            poe<qint32>(m_bloco, static_cast<qint32>(v.size()));
            poe<qint32>(m_bloco, 0);
            m_bloco.append(v);
            break;
        // A date is not checked here: it must arrive as "yyyy-MM-ddTHH:mm:ss", the only form the
        // reader takes for its type code.
        case Genero::DataHora:
        case Genero::Varchar:
        case Genero::Texto:
            // ASCII bytes are the same in UTF-8 and Windows-1252, so such a text is copied without
            // conversion. An empty text also comes this way and stays distinct from null, except
            // for dates.
            if (soAscii(v)) {
                poe<quint16>(m_bloco, Tag::Texto);
                texto(v);
            } else if (paraCp1252(v, m_cp1252)) {
                poe<quint16>(m_bloco, Tag::Texto);
                texto(m_cp1252);
            } else {
                // Beyond the code page: kept whole as UTF-8.
                poe<quint16>(m_bloco, Tag::Utf8);
                // Unlike texto(), this form has a 32-bit length at any size, and the reader's Utf8
                // case relies on it.
                poe<quint32>(m_bloco, static_cast<quint32>(v.size()));
                m_bloco.append(v);
            }
            break;
        }
    }
    poe<qint16>(m_bloco, c.ado);
    // The check follows each value, not each row, so a row may be split between two writes.
    if (m_bloco.size() >= TamanhoBloco)
        descarrega();
}

// --- Leitor ---

namespace {

// Windows-1252 to UTF-8, one byte at a time.
struct Utf8DoByte {
    // Three bytes are enough, as each code page byte maps to a single 16-bit unit.
    char b[3];
    quint8 n;
};

const std::array<Utf8DoByte, 256> &tabelaUtf8()
{
    // Built on the first call and shared afterwards. Byte E9 becomes C3 A9 by the two-byte branch,
    // and byte 80, the euro sign U+20AC, becomes E2 82 AC by the three-byte one.
    static const std::array<Utf8DoByte, 256> t = [] {
        std::array<Utf8DoByte, 256> r{};
        for (int i = 0; i < 256; ++i) {
            const char16_t c = cp1252::paraUnicode(static_cast<unsigned char>(i));
            Utf8DoByte &u = r[static_cast<std::size_t>(i)];
            if (c < 0x80) {
                u = {{static_cast<char>(c), 0, 0}, 1};
            } else if (c < 0x800) {
                u = {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0}, 2};
            } else {
                u = {{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                      static_cast<char>(0x80 | (c & 0x3F))},
                     3};
            }
        }
        return r;
    }();
    return t;
}

void acrescentaUtf8(QByteArray &saida, QByteArrayView b)
{
    const auto &t = tabelaUtf8();
    qsizetype i = 0;
    while (i < b.size()) {
        // Runs of ASCII in one copy.
        qsizetype j = i;
        while (j < b.size() && static_cast<unsigned char>(b[j]) < 0x80)
            ++j;
        saida.append(b.data() + i, j - i);
        i = j;
        // Takes the bytes up to the next ASCII one. Whichever kind comes first, each turn of the
        // outer loop moves at least one byte forward.
        for (; i < b.size() && static_cast<unsigned char>(b[i]) >= 0x80; ++i) {
            const Utf8DoByte &u = t[static_cast<unsigned char>(b[i])];
            saida.append(u.b, u.n);
        }
    }
}

QString deCp1252(QByteArrayView b)
{
    // One byte gives one UTF-16 unit, so the final size is known and each position gets filled.
    QString r(b.size(), Qt::Uninitialized);
    QChar *d = r.data();
    for (qsizetype i = 0; i < b.size(); ++i)
        d[i] = QChar(cp1252::paraUnicode(static_cast<unsigned char>(b[i])));
    return r;
}

template <typename T>
T le(QByteArrayView b, qsizetype em = 0)
{
    // The length of `b` is not checked: the caller passes data that dadosDaEtiqueta() cut to the
    // size of its tag.
    return qFromLittleEndian<T>(b.data() + em);
}

template <typename T>
void acrescentaNumero(QByteArray &saida, T v)
{
    // The longest 64-bit integer takes 20 characters with its sign, so to_chars has room and its
    // error code is not looked at.
    char d[24];
    const auto r = std::to_chars(d, d + sizeof d, v);
    saida.append(d, r.ptr - d);
}

bool tagNumerica(quint16 tag)
{
    return tag == Tag::Int16 || tag == Tag::Int32 || tag == Tag::Float32 || tag == Tag::Float64 || tag == Tag::Decimal
           || tag == Tag::Byte || tag == Tag::Moeda;
}

bool tagPermitida(quint16 tag, qint16 ado)
{
    // Null goes with any type code. For the rest, this pairing is what lets valor() choose its
    // conversion by the tag alone, the date being the one case where it looks at the type code as
    // well.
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

// Only "yyyy-MM-ddTHH:mm:ss" naming a real day and time.
bool dataValida(QByteArrayView t)
{
    if (t.size() != 19)
        return false;
    for (qsizetype i = 0; i < 19; ++i) {
        const char c = t[i];
        // In this pattern '0' stands for any digit, while the other characters must match exactly
        // at positions 4, 7, 10, 13 and 16.
        const char esperado = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : '0';
        if (esperado == '0' ? c < '0' || c > '9' : c != esperado)
            return false;
    }
    const auto n = [&](qsizetype de, qsizetype comp) {
        int v = 0;
        for (qsizetype i = de; i < de + comp; ++i)
            v = v * 10 + (t[i] - '0');
        return v;
    };
    // The shape alone would let "2023-02-30T10:00:00" through; the calendar check refuses it. n()
    // may subtract '0' blindly because the loop has already proved these positions to be digits.
    return QDate::isValid(n(0, 4), n(5, 2), n(8, 2)) && QTime::isValid(n(11, 2), n(14, 2), n(17, 2), 0);
}

} // namespace

Leitor::Leitor(const QString &caminho) : m_ficheiro(caminho)
{
    if (!m_ficheiro.open(QIODevice::ReadOnly))
        falha(QStringLiteral("%1: %2").arg(caminho, m_ficheiro.errorString()));
    m_tamanho = m_ficheiro.size();
    // An empty file cannot be mapped, so it is left unmapped, and the first u16() below fails with
    // the message about a file that ends too soon.
    if (m_tamanho > 0) {
        m_dados = reinterpret_cast<const char *>(m_ficheiro.map(0, m_tamanho));
        if (!m_dados)
            falha(QStringLiteral("%1: %2").arg(caminho, m_ficheiro.errorString()));
    }
    const auto n = static_cast<qint16>(u16());
    if (n < 0)
        falha(QStringLiteral("%1: número de colunas inválido.").arg(caminho));
    for (qint16 i = 0; i < n; ++i) {
        Coluna c;
        const QByteArrayView nome = textoBruto();
        // A view into the mapping, not a copy, while c.nome is decoded text of its own.
        m_nomesBrutos << nome;
        c.nome = deCp1252(nome);
        c.tipo = deCp1252(textoBruto());
        c.precisao = static_cast<qint32>(u32());
        m_colunas << c;
    }
}

void Leitor::falhaDados(const QString &texto) const { falha(m_ficheiro.fileName() + QStringLiteral(": ") + texto); }

const char *Leitor::avanca(qint64 n)
{
    // Compares with what is left instead of adding n to m_pos, so a huge length read from the file
    // cannot overflow. On failure m_pos has not moved.
    if (n < 0 || m_tamanho - m_pos < n)
        falhaDados(QStringLiteral("o ficheiro termina a meio de um registo."));
    const char *p = m_dados + m_pos;
    m_pos += n;
    return p;
}

quint16 Leitor::u16() { return qFromLittleEndian<quint16>(avanca(2)); }
quint32 Leitor::u32() { return qFromLittleEndian<quint32>(avanca(4)); }

QByteArrayView Leitor::textoBruto()
{
    quint32 n = u16();
    if (n == 0xFFFF)
        n = u32();
    return {avanca(n), static_cast<qsizetype>(n)};
}

QByteArrayView Leitor::dadosDaEtiqueta(quint16 tag)
{
    // The tag alone settles how many bytes follow. An unknown one has to stop the reading, since
    // the start of the next value could no longer be found.
    switch (tag) {
    case Tag::Nulo:
        return {};
    case Tag::Int16:
    case Tag::Booleano:
        return {avanca(2), 2};
    case Tag::Int32:
    case Tag::Float32:
        return {avanca(4), 4};
    case Tag::Float64:
    case Tag::Moeda:
        return {avanca(8), 8};
    case Tag::Texto:
        return textoBruto();
    case Tag::Utf8: {
        const quint32 n = u32();
        return {avanca(n), static_cast<qsizetype>(n)};
    }
    case Tag::Decimal:
        return {avanca(14), 14};
    case Tag::Byte:
        return {avanca(1), 1};
    case Tag::Bytes: {
        // Three separate statements, because each call moves m_pos and the fields must be taken in
        // file order.
        const auto dimensoes = static_cast<qint16>(u16());
        const auto n = static_cast<qint32>(u32());
        const auto inferior = static_cast<qint32>(u32());
        if (dimensoes != 1 || inferior != 0 || n < 0)
            falhaDados(QStringLiteral("matriz de bytes inválida."));
        return {avanca(n), n};
    }
    default:
        falhaDados(QStringLiteral("tipo de valor %1 desconhecido (tipo de dados 0).").arg(tag));
    }
}

bool Leitor::linhaBruta(QList<Campo> &campos)
{
    // With no column a row reads nothing, and the end of the file would never come.
    if (m_colunas.isEmpty())
        falhaDados(QStringLiteral("o cabeçalho não indica nenhuma coluna."));
    campos.resize(m_colunas.size());
    // The end of the file is accepted only here, between rows. Once a row has begun, running out
    // of bytes raises an error from avanca().
    if (m_pos >= m_tamanho)
        return false;
    for (Campo &c : campos) {
        c.nome = textoBruto();
        c.tag = u16();
        // The type code follows the value: read the value by its tag first.
        c.dados = dadosDaEtiqueta(c.tag);
        c.ado = static_cast<qint16>(u16());
        if (!tagPermitida(c.tag, c.ado))
            falhaDados(QStringLiteral("valor da coluna %1 com tipo %2 incompatível com o tipo de dados %3.")
                           .arg(nome(c)).arg(c.tag).arg(c.ado));
    }
    return true;
}

QString Leitor::nome(const Campo &campo) { return deCp1252(campo.nome); }

Forma Leitor::valor(const Campo &c, QByteArray &saida) const
{
    // The caller's buffer is reused from value to value, so it is emptied first; for a null it
    // stays empty and only the returned Forma tells null from an empty text.
    saida.resize(0);
    switch (c.tag) {
    case Tag::Nulo:
        return Forma::Nulo;
    case Tag::Int16:
        acrescentaNumero(saida, le<qint16>(c.dados));
        break;
    case Tag::Int32:
        acrescentaNumero(saida, le<qint32>(c.dados));
        break;
    case Tag::Float32: {
        // The bits are taken as an integer to settle the byte order and then copied into the
        // float. The shortest format gives the fewest digits that read back as the same number.
        const quint32 b = le<quint32>(c.dados);
        float f;
        std::memcpy(&f, &b, 4);
        saida = QString::number(f, 'g', QLocale::FloatingPointShortest).toLatin1();
        break;
    }
    case Tag::Float64: {
        const quint64 b = le<quint64>(c.dados);
        double d;
        std::memcpy(&d, &b, 8);
        saida = QString::number(d, 'g', QLocale::FloatingPointShortest).toLatin1();
        break;
    }
    case Tag::Moeda:
        saida = deDezMilesimas(le<qint64>(c.dados)).toLatin1();
        break;
    case Tag::Texto:
        if (c.ado == 135) {
            if (c.dados.isEmpty())
                return Forma::Nulo;
            if (!dataValida(c.dados))
                falhaDados(QStringLiteral("data inválida na coluna %1: %2").arg(nome(c), deCp1252(c.dados)));
            saida.append(c.dados.data(), c.dados.size());
            // Position 10 is the 'T' that dataValida() has just confirmed, so
            // "2024-01-31T08:30:00" is handed on as "2024-01-31 08:30:00".
            saida[10] = ' ';
            break;
        }
        acrescentaUtf8(saida, c.dados);
        break;
    case Tag::Utf8:
        // Through QString, so that a malformed sequence reads as the replacement character.
        saida = QString::fromUtf8(c.dados).toUtf8();
        break;
    case Tag::Booleano:
        // Any non-zero value counts as true, -1 as well as 1.
        saida.append(le<qint16>(c.dados) != 0 ? '1' : '0');
        break;
    case Tag::Decimal:
        saida = decimalDeBytes(c.dados.toByteArray()).toLatin1();
        break;
    case Tag::Byte:
        acrescentaNumero(saida, static_cast<unsigned char>(c.dados[0]));
        break;
    case Tag::Bytes:
        saida.append(c.dados.data(), c.dados.size());
        return Forma::Bytes;
    }
    return Forma::Texto;
}

bool Leitor::linha(QList<Valor> &valores)
{
    valores.clear();
    // m_campos is a member so that its storage serves row after row. At the end of the file
    // `valores` has already been cleared.
    if (!linhaBruta(m_campos))
        return false;
    QByteArray texto;
    for (const Campo &c : std::as_const(m_campos)) {
        Valor v;
        v.coluna = nome(c);
        v.ado = c.ado;
        switch (valor(c, texto)) {
        case Forma::Nulo:
            // v.valor stays as constructed, which is how a null differs from an empty text in the
            // result.
            break;
        case Forma::Texto:
            v.valor = QString::fromUtf8(texto);
            break;
        case Forma::Bytes:
            v.valor = texto;
            break;
        }
        valores << std::move(v);
    }
    return true;
}

} // namespace FicheiroTabelaDat
