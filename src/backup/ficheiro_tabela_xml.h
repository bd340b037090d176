#pragma once
// One table as rowset XML: a schema of the columns (name, number, type), then one row element
// per row whose attributes are the values; a NULL is an absent attribute.

#include "backup/leitor_xml_limitado.h"
#include "transferencia/ficheiro_tabela_dat.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>

namespace FicheiroTabelaXml {

struct Coluna {
    QString nome;
    FicheiroTabelaDat::Genero genero = FicheiroTabelaDat::Genero::Texto;
    int tamanho = 0;
};

class Escritor {
public:
    Escritor(const QString &caminho, const QList<Coluna> &colunas);
    // Values as the server gives them in text (bytes raw); `nulos` marks NULLs.
    void linha(const QList<QByteArray> &valores, const QList<bool> &nulos);
    void fecha();

private:
    QFile m_ficheiro;
    QXmlStreamWriter m_xml;
    QList<Coluna> m_colunas;
};

class Leitor {
public:
    // Reads the schema. A file past `limites` (its table's columns and their lengths), or one
    // that declares a DTD, is refused with a RuntimeError naming it, read no further than that.
    explicit Leitor(const QString &caminho, const LimitesXml &limites = {});
    const QList<QString> &colunas() const { return m_colunas; }
    // The next row: per column a null QVariant, a QByteArray for bytes, or the text; false at the end.
    bool linha(QList<QVariant> &valores);

private:
    [[noreturn]] void recusado() const;

    LeitorXmlLimitado m_xml;
    QList<QString> m_colunas;
    QList<QString> m_tipos;
    QList<qint64> m_caracteres; // what each column's value may have
};

} // namespace FicheiroTabelaXml
