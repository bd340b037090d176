// Copies of records and tables, the XML export of a table, clearing Null columns, the table
// test and the filter made from a list of values.
//
// The XML export writes the schema catalogue's names and types, in their canonical spelling;
// the copies take the columns of the live tables. Table names come from the callers' constants
// and are checked to be plain identifiers all the same.
#include "services/mervo.h"

#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/transaccao.h"

#include <QFile>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QXmlStreamWriter>


namespace {

// "name" or "schema.name", unquoted identifiers only: the name goes into statement text.
bool tabelaValida(const QString &nome)
{
    // One schema prefix at most: "public.Clientes" passes, while "a.b.c", "a b" and quoted names
    // do not.
    static const QRegularExpression re(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*\\.)?[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(nome).hasMatch();
}

// The copying methods stop with this error; the XML export and LimpaCamposNulos call tabelaValida
// themselves and just return.
void exigeTabela(const QString &nome)
{
    if (!tabelaValida(nome))
        throw RuntimeError(ErroNumero::ArgumentoInvalido, QStringLiteral("Nome de tabela inválido: \"%1\"").arg(nome));
}

// A column name as the server spells it, quoted so that any name the table has works.
QString coluna(const QString &nome)
{
    // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier
    // early.
    return u'"' + QString(nome).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Columns that are not carried over or filled, whatever the table and the case of the name; the
// destination gives a copied row its own keys. NUMREGSITO is spelled as in the key that
// Transfere_Tabelas uses for LINREC.
bool chaveDeCopia(const QString &nome)
{
    const QString n = nome.toUpper();
    return n == u"NUMREGISTO" || n == u"NUMREGSITO" || n == u"ID" || n == u"RECORD";
}

// --- XML rowset ---------------------------------------------------------------------------

const QString NsS = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString NsDt = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString NsRs = QStringLiteral("urn:schemas-microsoft-com:rowset");
// Points to the id "RowsetSchema" that escreveRowset gives the schema element, so the two texts
// must change together.
const QString NsZ = QStringLiteral("#RowsetSchema");

// Characters XML 1.0 cannot carry become blanks, so the file always parses.
QString textoXml(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        // A proper surrogate pair is one character beyond U+FFFF and is kept whole; the inner ++i
        // steps over its second half. A lone surrogate falls through to the range test and becomes
        // a blank.
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) {
            r += c;
            r += texto.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        const bool valido = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD);
        r += valido ? c : QChar(u' ');
    }
    return r;
}

// The select-list item that gives a column's value as the rowset writes it.
QString expressaoXml(const ColunaEsquema &c)
{
    const QString n = c.nomePg();
    switch (c.tipo) {
    case TipoColuna::DataHora:
        // The server formats the date-time itself, always with six fraction digits, which
        // semZerosFinais shortens later. The quoted T is a literal in the to_char pattern.
        return QStringLiteral("to_char(%1, 'YYYY-MM-DD\"T\"HH24:MI:SS.US')").arg(n);
    case TipoColuna::Binario:
        // Hexadecimal digits, to agree with the type bin.hex that escreveTipo declares for these
        // columns.
        return QStringLiteral("encode(%1, 'hex')").arg(n);
    default:
        return n + QStringLiteral("::text");
    }
}

// "12.5000" -> "12.5", "2024-03-05T10:00:00.000000" -> "2024-03-05T10:00:00".
QString semZerosFinais(const QString &texto)
{
    // Without a point the zeros belong to the number: "100" must not become "1".
    if (!texto.contains(u'.'))
        return texto;
    QString t = texto;
    while (t.endsWith(u'0'))
        t.chop(1);
    // "12.0000" has become "12." by now, and the bare point goes too.
    if (t.endsWith(u'.'))
        t.chop(1);
    return t;
}

// Trailing zeros are cut only where they carry no meaning. In a text column "1.50" is the user's
// content and stays, with only the characters that XML forbids replaced.
QString valorXml(const ColunaEsquema &c, const QString &texto)
{
    switch (c.tipo) {
    case TipoColuna::DataHora:
    case TipoColuna::Dinheiro:
    case TipoColuna::Numeric18:
        return semZerosFinais(texto);
    default:
        return textoXml(texto);
    }
}

// Writes the datatype child of the AttributeType element that is open at the time. The type named
// here has to fit the text that expressaoXml selects for the same column type.
void escreveTipo(QXmlStreamWriter &x, const ColunaEsquema &c)
{
    x.writeStartElement(NsS, QStringLiteral("datatype"));
    const auto fixo = [&](const QString &tipo, int tamanho) {
        x.writeAttribute(NsDt, QStringLiteral("type"), tipo);
        x.writeAttribute(NsDt, QStringLiteral("maxLength"), QString::number(tamanho));
        x.writeAttribute(NsRs, QStringLiteral("fixedlength"), QStringLiteral("true"));
    };
    // For columns without a declared length: the maximum given is the largest signed 32-bit
    // number.
    const auto longo = [&](const QString &tipo) {
        x.writeAttribute(NsDt, QStringLiteral("type"), tipo);
        x.writeAttribute(NsDt, QStringLiteral("maxLength"), QStringLiteral("2147483647"));
        x.writeAttribute(NsRs, QStringLiteral("long"), QStringLiteral("true"));
    };
    switch (c.tipo) {
    case TipoColuna::Identidade:
        fixo(QStringLiteral("i8"), 8);
        // Its only column that may not be Null.
        x.writeAttribute(NsRs, QStringLiteral("maybenull"), QStringLiteral("false"));
        break;
    case TipoColuna::Smallint:
        fixo(QStringLiteral("i2"), 2);
        break;
    case TipoColuna::Dinheiro:
        // Amounts: the money type of the rowset.
        x.writeAttribute(NsDt, QStringLiteral("type"), QStringLiteral("i8"));
        x.writeAttribute(NsRs, QStringLiteral("dbtype"), QStringLiteral("currency"));
        x.writeAttribute(NsDt, QStringLiteral("maxLength"), QStringLiteral("8"));
        x.writeAttribute(NsRs, QStringLiteral("precision"), QStringLiteral("19"));
        x.writeAttribute(NsRs, QStringLiteral("fixedlength"), QStringLiteral("true"));
        break;
    case TipoColuna::Numeric18:
        x.writeAttribute(NsDt, QStringLiteral("type"), QStringLiteral("number"));
        x.writeAttribute(NsRs, QStringLiteral("dbtype"), QStringLiteral("numeric"));
        x.writeAttribute(NsDt, QStringLiteral("maxLength"), QStringLiteral("19"));
        x.writeAttribute(NsRs, QStringLiteral("scale"), QStringLiteral("0"));
        x.writeAttribute(NsRs, QStringLiteral("precision"), QStringLiteral("18"));
        x.writeAttribute(NsRs, QStringLiteral("fixedlength"), QStringLiteral("true"));
        break;
    case TipoColuna::DataHora:
        x.writeAttribute(NsDt, QStringLiteral("type"), QStringLiteral("dateTime"));
        x.writeAttribute(NsRs, QStringLiteral("dbtype"), QStringLiteral("timestamp"));
        x.writeAttribute(NsDt, QStringLiteral("maxLength"), QStringLiteral("16"));
        x.writeAttribute(NsRs, QStringLiteral("scale"), QStringLiteral("3"));
        x.writeAttribute(NsRs, QStringLiteral("precision"), QStringLiteral("23"));
        x.writeAttribute(NsRs, QStringLiteral("fixedlength"), QStringLiteral("true"));
        break;
    case TipoColuna::Binario:
        longo(QStringLiteral("bin.hex"));
        break;
    // The length comes from the catalogue, and without fixedlength it is an upper limit, not the
    // size of each value.
    case TipoColuna::Varchar:
    case TipoColuna::CiVarchar:
        x.writeAttribute(NsDt, QStringLiteral("type"), QStringLiteral("string"));
        x.writeAttribute(NsDt, QStringLiteral("maxLength"), QString::number(c.tamanho));
        break;
    case TipoColuna::CiTexto:
    case TipoColuna::Texto:
        longo(QStringLiteral("string"));
        break;
    }
    x.writeEndElement();
}

// The rowset: the schema section, then one row element per row with its non-Null values.
bool escreveRowset(QIODevice &destino, const TabelaEsquema &tabela, QSqlQuery &dados)
{
    QXmlStreamWriter x(&destino);
    x.setAutoFormatting(true);
    // A negative indent means tabs, here one per level.
    x.setAutoFormattingIndent(-1);
    // The prefixes are declared before the root element is started, so they are written on it and
    // hold for all the elements inside.
    x.writeNamespace(NsS, QStringLiteral("s"));
    x.writeNamespace(NsDt, QStringLiteral("dt"));
    x.writeNamespace(NsRs, QStringLiteral("rs"));
    x.writeNamespace(NsZ, QStringLiteral("z"));
    x.writeStartElement(QStringLiteral("xml"));

    const QList<ColunaEsquema> &colunas = tabela.colunas;
    x.writeStartElement(NsS, QStringLiteral("Schema"));
    x.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    x.writeStartElement(NsS, QStringLiteral("ElementType"));
    x.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    x.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    x.writeAttribute(NsRs, QStringLiteral("updatable"), QStringLiteral("true"));
    for (qsizetype i = 0; i < colunas.size(); ++i) {
        const ColunaEsquema &c = colunas.at(i);
        const bool chave = c.tipo == TipoColuna::Identidade;
        x.writeStartElement(NsS, QStringLiteral("AttributeType"));
        x.writeAttribute(QStringLiteral("name"), c.nome);
        // Ordinals start at 1, while the catalogue list and the query columns start at 0.
        x.writeAttribute(NsRs, QStringLiteral("number"), QString::number(i + 1));
        if (!chave)
            x.writeAttribute(NsRs, QStringLiteral("nullable"), QStringLiteral("true"));
        x.writeAttribute(NsRs, QStringLiteral("basetable"), tabela.nome);
        x.writeAttribute(NsRs, QStringLiteral("basecolumn"), c.nome);
        if (chave) {
            x.writeAttribute(NsRs, QStringLiteral("keycolumn"), QStringLiteral("true"));
            x.writeAttribute(NsRs, QStringLiteral("autoincrement"), QStringLiteral("true"));
        } else {
            x.writeAttribute(NsRs, QStringLiteral("writeunknown"), QStringLiteral("true"));
        }
        // The child element comes after the last attribute of its parent: once a child is started,
        // the stream writer can add no more attributes to AttributeType.
        escreveTipo(x, c);
        x.writeEndElement();
    }
    x.writeEmptyElement(NsS, QStringLiteral("extends"));
    x.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    x.writeEndElement(); // ElementType
    x.writeEndElement(); // Schema

    x.writeStartElement(NsRs, QStringLiteral("data"));
    // The caller has already moved the query to its first row, so the loop writes before it
    // advances; a plain while would lose that row. Query column i belongs to catalogue column i,
    // because the select list was built from the same list.
    do {
        x.writeEmptyElement(NsZ, QStringLiteral("row"));
        for (qsizetype i = 0; i < colunas.size(); ++i)
            if (!dados.isNull(int(i)))
                x.writeAttribute(colunas.at(i).nome, valorXml(colunas.at(i), dados.value(int(i)).toString()));
    } while (Consulta::proxima(dados));
    x.writeEndElement(); // rs:data
    x.writeEndElement(); // xml
    x.writeEndDocument();
    // The writer remembers a failed write to the device, so one test at the end covers the whole
    // document.
    return !x.hasError();
}

// What LimpaCamposNulos may fill in a column, by the type the server gives its values.
enum class Vazio { Nenhum, Zero, Falso, TextoVazio };

// Works on the field description, which a query without rows also gives, so the choice is made
// once per column and not per row.
Vazio vazioDe(const QSqlField &campo)
{
    switch (campo.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return Vazio::Zero;
    case QMetaType::Bool:
        return Vazio::Falso;
    case QMetaType::QString:
        return Vazio::TextoVazio;
    default:
        return Vazio::Nenhum;
    }
}

} // namespace

// The server copies the row with INSERT ... SELECT, so its values are not rebuilt on the client.
// Returns the numregisto of the new row. Blank strTabelaDestino and empty connLiga are filled in
// here, and as references they keep those values for the caller.
qint64 Mervo::ReplicaRegistoNormal(const QString &strTabela, qint64 lngNumRegisto, const QString &strCampoExcepcao,
                                   QString &strTabelaDestino, Ligacao &connLiga)
{
    if (connLiga.vazia())
        connLiga = Ligacao::geral();
    if (EDiv::TrimBrancos(strTabelaDestino).isEmpty())
        strTabelaDestino = strTabela;
    exigeTabela(strTabela);
    exigeTabela(strTabelaDestino);

    const QString maiusculas = strTabela.toUpper();
    // Selects the key column that finds the source row; the table name is compared without regard
    // to case.
    const QString chave = maiusculas == u"PDOCUMENTOS" ? QStringLiteral("record")
                          : maiusculas == u"PCAMPOS"   ? QStringLiteral("id")
                                                       : QStringLiteral("numregisto");
    const QSqlDatabase db = connLiga.bd();
    QSqlQuery origem(db);
    // This first read supplies the column names and shows that the record exists before anything
    // is inserted.
    Consulta::executa(origem,
                      FragmentoSql(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(strTabela, chave), {lngNumRegisto}));
    if (!Consulta::proxima(origem))
        throw RuntimeError(3021, QStringLiteral("O registo %1 da tabela %2 não existe.").arg(lngNumRegisto).arg(strTabela));

    const QSqlRecord registo = origem.record();
    const QString excepcao = strCampoExcepcao.toUpper();
    QStringList nomes;
    for (int i = 0; i < registo.count(); ++i) {
        const QString nome = registo.fieldName(i);
        // Columns left out here get the destination's defaults. An empty strCampoExcepcao leaves
        // out only the keys.
        if (chaveDeCopia(nome) || (!excepcao.isEmpty() && nome.toUpper() == excepcao))
            continue;
        nomes << coluna(nome);
    }
    origem.finish();

    const QString lista = nomes.join(u',');
    // A table with nothing but keys would give an empty column list, which is not valid SQL, hence
    // DEFAULT VALUES. Otherwise %2 puts the same list on both sides, so each column is copied to
    // its namesake.
    const QVariant novo = Consulta::primeiroValor(
        db, nomes.isEmpty()
                ? FragmentoSql(QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING numregisto").arg(strTabelaDestino))
                : FragmentoSql(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE %4 = ? RETURNING numregisto")
                                   .arg(strTabelaDestino, lista, strTabela, chave),
                               {lngNumRegisto}));
    // No number returned means that the SELECT part found no row, for example because the record
    // was deleted after the first read.
    if (!novo.isValid())
        throw RuntimeError(3021, QStringLiteral("O registo %1 da tabela %2 não existe.").arg(lngNumRegisto).arg(strTabela));
    return novo.toLongLong();
}

// For callers with constant arguments: the other overload fills in local copies, and the caller
// does not see the table or connection chosen.
qint64 Mervo::ReplicaRegistoNormal(const QString &strTabela, qint64 lngNumRegisto, const QString &strCampoExcepcao,
                                   const QString &strTabelaDestino, const Ligacao &connLiga)
{
    QString destino = strTabelaDestino;
    Ligacao conn = connLiga;
    return ReplicaRegistoNormal(strTabela, lngNumRegisto, strCampoExcepcao, destino, conn);
}

// Reads the source rows on one connection and inserts them one at a time on the other, matching
// columns by name. Errors leave as exceptions; both normal endings return false. No transaction is
// opened here, so a caller that needs all the rows or none has to hold one on ConnDestino.
bool Mervo::Transfere_Tabelas(const QString &strTabela, const FragmentoSql &strSQL, const Ligacao &connOrigem,
                              const Ligacao &ConnDestino, QProgressBar *prgBarrita)
{
    exigeTabela(strTabela);
    const QString maiusculas = strTabela.toUpper();
    // The key serves only to count rows for the progress bar; the copy itself leaves out all the
    // names in chaveDeCopia.
    QString chave = QStringLiteral("NUMREGISTO");
    if (maiusculas == u"LINREC")
        chave = QStringLiteral("NUMREGSITO");
    else if (maiusculas == u"PCAMPOS" || maiusculas == u"CONMOVPROCESSOS_PCAMPOS")
        chave = QStringLiteral("ID");
    else if (maiusculas == u"PDOCUMENTOS" || maiusculas == u"CONMOVPROCESSOS_PDOCUMENTOS")
        chave = QStringLiteral("RECORD");

    const QSqlDatabase origemDb = connOrigem.bd();
    const QSqlDatabase destinoDb = ConnDestino.bd();

    // The destination's columns, less its keys.
    QStringList nomes;
    {
        // LIMIT 0 brings the column descriptions without reading any row.
        const QSqlRecord r =
            Consulta::executa(destinoDb, FragmentoSql(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(strTabela))).record();
        for (int i = 0; i < r.count(); ++i)
            if (!chaveDeCopia(r.fieldName(i)))
                nomes << r.fieldName(i);
    }

    // The source's date-times travel as their own digits, untouched by any time zone.
    QStringList selecao;
    {
        const QSqlRecord r =
            Consulta::executa(origemDb, FragmentoSql(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(strTabela))).record();
        for (int i = 0; i < r.count(); ++i) {
            const QString n = coluna(r.fieldName(i));
            // The alias keeps the column's own name after to_char; the search by name further down
            // would not find it otherwise.
            selecao << (r.field(i).metaType().id() == QMetaType::QDateTime
                            ? QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS.US') AS %1").arg(n)
                            : n);
        }
    }

    // The destructor sets the bar back to 0 on every way out, exceptions included.
    struct Repoe {
        QProgressBar *barra;
        ~Repoe()
        {
            if (barra)
                barra->setValue(0);
        }
    } repoe{prgBarrita};
    if (prgBarrita) {
        QString contador = chave;
        // The count ignores strSQL, so with a filter the bar may end short of its maximum.
        const qint32 total = ContaRegistos_lng(strTabela, contador, FragmentoSql(), connOrigem);
        prgBarrita->setMinimum(0);
        prgBarrita->setMaximum(total + 1);
        prgBarrita->setValue(0);
    }

    QSqlQuery origem(origemDb);
    // strSQL follows the table name directly and must bring its own WHERE or ORDER BY, unlike the
    // additions to the XML export and LimpaCamposNulos, which begin with "and".
    Consulta::executa(origem, FragmentoSql(QStringLiteral("SELECT %1 FROM %2 ").arg(selecao.join(u','), strTabela)) + strSQL);
    if (nomes.isEmpty())
        return false;

    QStringList colunas, marcas;
    for (const QString &n : std::as_const(nomes)) {
        colunas << coluna(n);
        marcas << QStringLiteral("?");
    }
    const QString insere =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(strTabela, colunas.join(u','), marcas.join(u','));

    // The place in the source of each destination column. With destination columns a, b and source
    // columns b, x, a the list is 2, 0, and x is not copied. A destination column that the source
    // lacks stops the transfer before the first insert.
    QList<int> posicoes;
    const QSqlRecord r = origem.record();
    for (const QString &n : std::as_const(nomes)) {
        const int i = r.indexOf(n);
        if (i < 0)
            throw RuntimeError(3265, QStringLiteral("Campo Inexistente na Tabela ") + n);
        posicoes << i;
    }
    while (Consulta::proxima(origem)) {
        // Rows added to the source after the count cannot push the bar past its maximum.
        if (prgBarrita && prgBarrita->value() < prgBarrita->maximum())
            prgBarrita->setValue(prgBarrita->value() + 1);
        QVariantList valores;
        for (const int i : std::as_const(posicoes))
            valores << origem.value(i);
        Consulta::executa(destinoDb, FragmentoSql(insere, valores));
    }
    return false;
}

// False covers a refused name, an old file that cannot be removed, a table not in the catalogue, a
// closed connection, a failed query, no rows and a failed write. The old file is removed before
// most of these tests, so after a later false there is no file of that name.
bool Mervo::XML_Exportar_Tabelas_bln(const QString &strNomeTabela, const QString &strCaminhoDestino,
                                     const FragmentoSql &strSQL_Adicional)
{
    if (!tabelaValida(strNomeTabela))
        return false;
    // The name is also part of the path; tabelaValida has already excluded slashes.
    const QString ficheiro = strCaminhoDestino + u'/' + strNomeTabela + QStringLiteral(".xml");
    if (QFile::exists(ficheiro)) {
        QFile antigo(ficheiro);
        // A read-only file cannot be deleted on Windows, so write permission is added first.
        antigo.setPermissions(antigo.permissions() | QFileDevice::WriteOwner);
        if (!antigo.remove())
            return false;
    }

    // Only a table the catalogue knows, with its columns and their spelling: nothing reaches
    // the server for any other.
    const TabelaEsquema *tabela = Esquema::tabela(strNomeTabela);
    if (!tabela)
        return false;
    const Ligacao geral = Ligacao::geral();
    if (!geral.aberta())
        return false;
    const QSqlDatabase db = geral.bd();

    QStringList selecao;
    // Catalogue order, on which escreveRowset relies when it pairs values with columns by
    // position.
    for (const ColunaEsquema &c : tabela->colunas)
        selecao << expressaoXml(c);
    FragmentoSql sql(QStringLiteral("SELECT %1 FROM %2 ").arg(selecao.join(u','), tabela->nomePg()));
    // The addition begins with "and", as the filters of Gerar_SQL do, and needs a condition to
    // follow. That condition also drops rows whose numregisto is not above 0 whenever an addition
    // is given.
    if (!strSQL_Adicional.emBranco())
        sql += FragmentoSql(QStringLiteral(" WHERE numregisto > 0 ")) + strSQL_Adicional;
    sql += FragmentoSql(QStringLiteral(" ORDER BY numregisto"));

    QSqlQuery q(db);
    // Moves to the first row, where escreveRowset begins; a query without rows ends here and
    // writes no file.
    if (!executaIsolado(q, db, sql) || !Consulta::proxima(q))
        return false;

    // Written whole or not at all.
    QSaveFile destino(ficheiro);
    if (!destino.open(QIODevice::WriteOnly))
        return false;
    if (!escreveRowset(destino, *tabela, q)) {
        destino.cancelWriting();
        return false;
    }
    // Only here does the finished text take the final file name; a false from commit means that it
    // did not.
    return destino.commit();
}

// Fills Nulls row by row and reports nothing back: a closed connection, a refused name or a failed
// read simply ends the work. A record number other than 0 takes precedence over strSQL_AND, and
// with neither the whole table is treated.
void Mervo::LimpaCamposNulos(const Ligacao &Coneccao, const QString &strTabela, qint64 lngNumRegisto,
                             const FragmentoSql &strSQL_AND, bool blnMostra_prgMenu)
{
    FragmentoSql filtro;
    if (lngNumRegisto != 0)
        filtro = FragmentoSql(QStringLiteral(" WHERE numregisto = ?"), {lngNumRegisto});
    else if (!strSQL_AND.emBranco())
        filtro = FragmentoSql(QStringLiteral(" WHERE numregisto > 0 ")) + strSQL_AND;

    if (!Coneccao.aberta() || !tabelaValida(strTabela))
        return;
    const QSqlDatabase db = Coneccao.bd();
    QSqlRecord registo;
    {
        QSqlQuery q(db);
        // If this query fails the record stays empty, no column is collected and the method
        // returns before reading rows.
        if (executaIsolado(q, db, FragmentoSql(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(strTabela))))
            registo = q.record();
    }

    // Numbers take 0, booleans false, texts ''; dates and binary columns stay Null, since no
    // value of theirs would mean "nothing".
    QStringList nomes, zeros;
    for (int i = 0; i < registo.count(); ++i) {
        const QString nome = registo.fieldName(i);
        // CONFPASSA is left as it is, Null included, like the keys.
        if (chaveDeCopia(nome) || nome.toUpper() == u"CONFPASSA")
            continue;
        switch (vazioDe(registo.field(i))) {
        case Vazio::Zero:
            zeros << QStringLiteral("0");
            break;
        case Vazio::Falso:
            zeros << QStringLiteral("false");
            break;
        case Vazio::TextoVazio:
            zeros << QStringLiteral("''");
            break;
        case Vazio::Nenhum:
            // This continue belongs to the for loop and skips the append below, so nomes and zeros
            // keep the same length and the same positions.
            continue;
        }
        nomes << coluna(nome);
    }

    // The main window's bar, when asked for and the main window is there; hidden at the end.
    QString janela = QStringLiteral("WMenu");
    const bool mostra = blnMostra_prgMenu && IsLoaded(janela);
    // Hides the bar on each return that follows, the early ones included, but only if it was to be
    // shown.
    struct Esconde {
        bool mostra;
        ~Esconde()
        {
            if (mostra)
                prgMenu(false, 0);
        }
    } esconde{mostra};
    if (mostra) {
        QString contador;
        prgMenu(true, ContaRegistos_lng(strTabela, contador, strSQL_AND, Coneccao));
    }
    if (nomes.isEmpty())
        return;

    // The server is asked only whether each column is Null, so large contents are not fetched just
    // to be tested.
    QStringList nulos;
    for (const QString &n : std::as_const(nomes))
        nulos << n + QStringLiteral(" IS NULL");
    QSqlQuery linhas(db);
    // The ctid, PostgreSQL's physical address of a row, identifies the row without depending on
    // the table's key name. It takes position 0, so the answer for nomes[i] is at i + 1.
    if (!executaIsolado(linhas, db,
                        FragmentoSql(QStringLiteral("SELECT ctid::text, %1 FROM %2").arg(nulos.join(u','), strTabela))
                            + filtro))
        return;

    while (Consulta::proxima(linhas)) {
        if (mostra)
            prgMenu_Value();
        // Only the columns that are Null in this row are set: with "a" filled and a numeric "b"
        // Null, the SET part is "b" = 0. A row without Nulls is not updated at all.
        QStringList atribuicoes;
        for (qsizetype i = 0; i < nomes.size(); ++i)
            if (linhas.value(int(i) + 1).toBool())
                atribuicoes << nomes.at(i) + QStringLiteral(" = ") + zeros.at(i);
        if (atribuicoes.isEmpty())
            continue;
        // A row the server refuses to change keeps its Nulls; the others go on.
        QSqlQuery muda(db);
        executaIsolado(muda, db,
                       FragmentoSql(QStringLiteral("UPDATE %1 SET %2 WHERE ctid = ?::tid")
                                        .arg(strTabela, atribuicoes.join(QStringLiteral(", "))),
                                    {linhas.value(0).toString()}));
    }
}

// Looks only in the connection's current schema, and in lower case, as PostgreSQL stores unquoted
// names. A closed connection or a failed query also gives false, so false alone does not prove
// that the table is missing.
bool Mervo::Ver_Se_Existe_Tabela_bln(const QString &strNomeTabela, const Ligacao &conn)
{
    // The schema services' table test, kept here as well since they sit above this library.
    if (!conn.aberta())
        return false;
    const QSqlDatabase db = conn.bd();
    QSqlQuery q(db);
    if (!executaIsolado(q, db,
                        FragmentoSql(QStringLiteral("SELECT EXISTS (SELECT 1 FROM information_schema.tables "
                                                    "WHERE table_schema = current_schema() AND table_name = lower(?))"),
                                     {strNomeTabela}))
        || !Consulta::proxima(q))
        return false;
    return q.value(0).toBool();
}

// With the pieces "1" and "2" and the field Codigo the result is " and (Codigo=? or Codigo=?) "
// with two bound values. A list without usable pieces gives an empty fragment, which restricts
// nothing. strCampo enters the statement text as it stands, so it must be a column name from the
// code and not typed text.
FragmentoSql Mervo::Gerar_SQL(const QString &strLista, const QString &strSeparador, const QString &strCampo)
{
    if (EDiv::TrimBrancos(strLista).isEmpty())
        return FragmentoSql();
    QStringList pecas;
    EDiv::StripString(strLista, strSeparador, pecas);
    FragmentoSql filtro;
    for (const QString &peca : std::as_const(pecas)) {
        if (EDiv::TrimBrancos(peca).isEmpty())
            continue;
        // An empty text marks the first usable piece, which opens the parenthesis; skipped blank
        // pieces therefore leave no stray "or".
        filtro.texto += (filtro.texto.isEmpty() ? QStringLiteral(" and (") : QStringLiteral(" or ")) + strCampo
                        + QStringLiteral("=?");
        filtro.valores << peca;
    }
    // The parentheses keep the "or" terms together, since "and" binds tighter and the conditions
    // before would otherwise apply to the first value only.
    if (!filtro.texto.isEmpty())
        filtro.texto += QStringLiteral(") ");
    return filtro;
}
