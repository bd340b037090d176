#pragma once
// The table data file of the table-level copy: little-endian, texts as a 16-bit byte count and
// Windows-1252 bytes, one column count, the column records, then the rows as value records
// (name, tagged value, data type code) up to the end of the file. No signature and no row
// count: a row is only whole when all its records are.

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>

namespace FicheiroTabelaDat {

// How a column's values are written.
enum class Genero { Varchar, Texto, Smallint, Dinheiro, DataHora, Imagem, Numerico };

struct Coluna {
    QString nome;
    QString tipo;        // TYPE_NAME ("varchar", "money", ...)
    qint32 precisao = 0; // PRECISION
    qint16 ado = 0;      // the data type code of its value records
    Genero genero = Genero::Texto;

    // The record of a column of this kind.
    static Coluna de(const QString &nome, Genero genero, int tamanho = 0);
};

// Tags of the tagged values.
namespace Tag {
inline constexpr quint16 Nulo = 1, Int16 = 2, Int32 = 3, Float32 = 4, Float64 = 5, Moeda = 6, Texto = 8,
                         Booleano = 11, Decimal = 14, Byte = 17, Utf8 = 31, Bytes = 0x2011;
}

// Writes one file in blocks; every method raises RuntimeError when the disk refuses.
class Escritor {
public:
    explicit Escritor(const QString &caminho);
    ~Escritor();
    Escritor(const Escritor &) = delete;
    Escritor &operator=(const Escritor &) = delete;

    void cabecalho(const QList<Coluna> &colunas);
    // One value record. `texto` is the value as the server gives it in text (amounts and
    // decimals exact, dates "yyyy-MM-ddTHH:mm:ss", bytes raw); `nulo` for NULL.
    void valor(const Coluna &coluna, const QByteArray &texto, bool nulo);
    void fecha();

private:
    void texto(QByteArrayView bytes);
    void textoUnicode(const QString &t);
    void nome(const Coluna &c);
    void descarrega();

    QFile m_ficheiro;
    QByteArray m_bloco;
    QByteArray m_cp1252;
    // The header's names as written, in order: a row's records name them again.
    QList<std::pair<QString, QByteArray>> m_nomes;
    qsizetype m_proximo = 0;
};

// One value as read back, ready to be bound: a null QVariant for NULL, a QByteArray for bytes,
// otherwise the exact text.
struct Valor {
    QString coluna;
    QVariant valor;
    qint16 ado = 0;
};

// One value record as it lies in the file, viewed in place: the name's Windows-1252 bytes, the
// tag, the value's bytes after the tag (a text without its byte count, a byte array without its
// bounds) and the data type code.
struct Campo {
    QByteArrayView nome;
    quint16 tag = 0;
    QByteArrayView dados;
    qint16 ado = 0;
};

// How a value reads as text for the server.
enum class Forma { Nulo, Texto, Bytes };

// Reads one file; raises RuntimeError on anything short or malformed.
class Leitor {
public:
    explicit Leitor(const QString &caminho);

    const QList<Coluna> &colunas() const { return m_colunas; }
    // The Windows-1252 bytes of column `i`'s name in the header.
    QByteArrayView nomeBruto(qsizetype i) const { return m_nomesBrutos.at(i); }
    // The next row's N records; false at the end of the file (after a whole row). A header of
    // no column has no rows to give: asking for one raises RuntimeError.
    bool linha(QList<Valor> &valores);
    // The same row as records viewed in the file (valid while the reader lives); each tag is
    // checked against its type code.
    bool linhaBruta(QList<Campo> &campos);
    // A record's value as UTF-8 text (dates "yyyy-MM-dd HH:mm:ss") or, for a byte array, its
    // bytes, into `saida`; a date's empty text is NULL.
    Forma valor(const Campo &campo, QByteArray &saida) const;
    // A record's name as text.
    static QString nome(const Campo &campo);

private:
    const char *avanca(qint64 n);
    quint16 u16();
    quint32 u32();
    QByteArrayView textoBruto();
    QByteArrayView dadosDaEtiqueta(quint16 tag);
    [[noreturn]] void falhaDados(const QString &texto) const;

    QFile m_ficheiro;
    const char *m_dados = nullptr; // the file mapped into memory
    qint64 m_tamanho = 0;
    qint64 m_pos = 0;
    QList<Coluna> m_colunas;
    QList<QByteArrayView> m_nomesBrutos;
    QList<Campo> m_campos;
};

// Decimal text ("-12.50", "123") to the 14-byte decimal layout and back.
QByteArray decimalParaBytes(const QByteArray &texto);
QString decimalDeBytes(const QByteArray &catorze);

} // namespace FicheiroTabelaDat
