#pragma once
// The stream reader under the limits of the rowset files a restore reads (a table's rows, the
// company's control file). Each block of the file is looked over before the stream reader gets
// it, so a file that goes past a limit (nesting, values on one element, a name, a value, a run
// of text, a DTD) is refused before the reader spends anything on the part past it: what such
// a file costs does not grow with what its author put in it.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringDecoder>
#include <QXmlStreamReader>

struct LimitesXml {
    // The most a value may take on the server (a text or a bytea's hex is longer, but never by more than this twice).
    static constexpr qint64 MaximoServidor = (qint64(1) << 30) - 1;

    // xml > Schema > ElementType > AttributeType > datatype; a row is xml > data > row.
    int profundidade = 5;
    // Values on one row, and columns the schema part may declare.
    qsizetype colunas = 1024;
    // Characters a column's value may have, by the column's name in lower case.
    QHash<QString, qint64> caracteres;
    // ... and a value of a column not listed there.
    qint64 caracteresOutra = MaximoServidor;
};

class LeitorXmlLimitado {
public:
    LeitorXmlLimitado(const QString &caminho, LimitesXml limites);

    // The next token; Invalid when the file ends badly or was refused (see erro()).
    QXmlStreamReader::TokenType proximo();
    const QXmlStreamReader &xml() const { return m_xml; }
    const LimitesXml &limites() const { return m_limites; }
    // The file's name as the messages give it.
    const QString &nome() const { return m_nome; }
    // Why the file is not read to its end, naming it; "" while it reads well.
    QString erro() const;
    // The file went past a limit (or could not be opened), rather than being found malformed.
    bool recusado() const { return !m_recusa.isEmpty(); }
    // Refuses the file from outside (a value found too long once read).
    void recusa(const QString &texto);
    // The characters of a value as a varchar counts them.
    static qint64 caracteres(QStringView v);

private:
    enum class Estado {
        Texto, Abre, Marcacao, Comentario, CData, Instrucao, Fim, NomeElemento, Etiqueta, NomeAtributo, AntesValor, Valor
    };
    // Reads, looks over and hands over the next block; false at the file's end or on a refusal.
    bool alimenta();
    bool examina(const char *dados, qsizetype n);
    bool declaracaoAceite();
    void abreElemento();
    void abreValor();
    bool corrida(qint64 limite, const QString &texto);

    QFile m_ficheiro;
    QXmlStreamReader m_xml;
    LimitesXml m_limites;
    QString m_nome;
    QString m_recusa;
    QStringConverter::Encoding m_codificacao = QStringConverter::Utf8; // UTF-16 or UTF-32 when the start says so
    QStringDecoder m_descodificador;
    bool m_inicio = true;

    Estado m_estado = Estado::Texto;
    int m_profundidade = 0;
    qint64 m_corrida = 0;     // bytes of the current text, comment, value or name
    QByteArray m_marca;       // what follows "<!" until it is known, or the name being read
    QByteArray m_fecho;       // the last bytes of a comment, CDATA or instruction
    char m_aspas = 0;
    bool m_linha = false;     // the element being read is a row: its values are columns
    bool m_vazia = false;
    qsizetype m_atributos = 0;
    qint64 m_limiteValor = 0;
    QString m_atributo;
};
