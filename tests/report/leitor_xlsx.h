/*
 * Opens the workbook as a zip archive, copies four XML parts into memory and then makes one
 * forward pass over each. The order of the passes matters: the shared texts and the style tables
 * must be complete before the sheet is walked, because its cells hold only indexes into them. A
 * cell's style index leads to a format record, and that record leads to a font and a number format
 * code. The result is a plain value that no longer depends on the archive.
 */
#pragma once
// Reads an .xlsx back for the tests (libzip + QXmlStreamReader): the first sheet's name, its
// cells with their type, value and look, and the column widths.

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QXmlStreamReader>

#include <zip.h>

#include <optional>

// A cell without a usable style keeps these defaults, so a size of 0 means that no font was found.
// Asking the map for an absent reference with value() gives the same blank cell.
struct CelulaLida {
    QString tipo;      // "s" shared, "inlineStr", "n" number
    QString valor;     // the text, or the number as written
    bool negrito = false;
    double tamanho = 0;
    QString alinhamento; // "", "left", "center", "right", "justify"
    QString formato;     // the number format code, "" for General
};

struct FolhaLida {
    QString nome;
    QMap<QString, CelulaLida> celulas; // by reference, "A1"
    QMap<int, double> larguras;        // 1-based column -> width
    int linhas = 0;                    // rows holding a cell

    // A missing entry gives an empty array, so an absent part such as the shared strings simply
    // parses to nothing.
    static QByteArray entrada(zip_t *z, const char *nome)
    {
        zip_file_t *f = zip_fopen(z, nome, 0);
        if (!f)
            return {};
        QByteArray r;
        char buf[65536];
        zip_int64_t n;
        // zip_fread returns 0 at the end and -1 on an error, so either one ends the loop.
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            r.append(buf, qsizetype(n));
        zip_fclose(f);
        return r;
    }

    // Gives nullopt when the archive does not open or when the first sheet's part is absent or
    // empty; the other parts may be absent.
    static std::optional<FolhaLida> ler(const QString &caminho)
    {
        int erro = 0;
        zip_t *z = zip_open(caminho.toLocal8Bit().constData(), ZIP_RDONLY, &erro);
        if (!z)
            return std::nullopt;
        const QByteArray livro = entrada(z, "xl/workbook.xml");
        const QByteArray partilhadas = entrada(z, "xl/sharedStrings.xml");
        const QByteArray estilos = entrada(z, "xl/styles.xml");
        const QByteArray folha = entrada(z, "xl/worksheets/sheet1.xml");
        // Every part is already in memory, so the archive can be closed before the early return
        // and the parsing.
        zip_close(z);
        if (folha.isEmpty())
            return std::nullopt;

        FolhaLida r;
        for (QXmlStreamReader x(livro); !x.atEnd();)
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"sheet") {
                r.nome = x.attributes().value(QLatin1String("name")).toString();
                break;
            }
        QStringList textos;
        // A shared text can be split into formatted runs. Joining them keeps one list entry per si
        // element, so the position in the list stays equal to the index the cells use.
        for (QXmlStreamReader x(partilhadas); !x.atEnd();)
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"si")
                textos << x.readElementText(QXmlStreamReader::IncludeChildElements);

        // Built-in formats have an id but no numFmt element in the file, so the code of 14 is put
        // in by hand.
        QMap<int, QString> codigos{{14, QStringLiteral("m/d/yyyy")}};
        // One entry per font element in file order, so that fontId can index it; b and sz fill the
        // entry opened last.
        QList<QPair<bool, double>> fontes;
        struct Xf { int fonte = 0; int numero = 0; QString alinhamento; };
        QList<Xf> xfs;
        // xf elements also occur under cellStyleXfs. A cell's style counts only those in cellXfs,
        // so taking in the others would shift each index.
        bool emCellXfs = false;
        for (QXmlStreamReader x(estilos); !x.atEnd();) {
            const auto t = x.readNext();
            // The end tag has to be looked at here, before the next test skips whatever is not a
            // start tag.
            if (t == QXmlStreamReader::EndElement && x.name() == u"cellXfs")
                emCellXfs = false;
            if (t != QXmlStreamReader::StartElement)
                continue;
            const auto a = x.attributes();
            if (x.name() == u"numFmt")
                codigos[a.value(QLatin1String("numFmtId")).toInt()] = a.value(QLatin1String("formatCode")).toString();
            else if (x.name() == u"font")
                fontes.append({false, 0});
            else if (x.name() == u"b" && !fontes.isEmpty())
                fontes.last().first = true;
            else if (x.name() == u"sz" && !fontes.isEmpty())
                fontes.last().second = a.value(QLatin1String("val")).toDouble();
            else if (x.name() == u"cellXfs")
                emCellXfs = true;
            else if (x.name() == u"xf" && emCellXfs)
                xfs.append(Xf{a.value(QLatin1String("fontId")).toInt(), a.value(QLatin1String("numFmtId")).toInt(), {}});
            else if (x.name() == u"alignment" && emCellXfs && !xfs.isEmpty())
                xfs.last().alinhamento = a.value(QLatin1String("horizontal")).toString();
        }

        QXmlStreamReader x(folha);
        // The v and is elements come after their c element and are stored under the reference it
        // left here.
        QString ref;
        QSet<int> linhas;
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto a = x.attributes();
            if (x.name() == u"col") {
                // One col element can cover a range: min 2 and max 4 give columns 2, 3 and 4 the
                // same width.
                for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c)
                    r.larguras[c] = a.value(QLatin1String("width")).toDouble();
            } else if (x.name() == u"c") {
                CelulaLida c;
                ref = a.value(QLatin1String("r")).toString();
                c.tipo = a.hasAttribute(QLatin1String("t")) ? a.value(QLatin1String("t")).toString() : QStringLiteral("n");
                // A cell without an s attribute converts to 0 and so takes the first format
                // record.
                const int s = a.value(QLatin1String("s")).toInt();
                if (s < xfs.size()) {
                    const Xf &xf = xfs[s];
                    if (xf.fonte < fontes.size()) {
                        c.negrito = fontes[xf.fonte].first;
                        c.tamanho = fontes[xf.fonte].second;
                    }
                    c.alinhamento = xf.alinhamento;
                    c.formato = xf.numero ? codigos.value(xf.numero) : QString();
                }
                r.celulas[ref] = c;
                // The row is what follows the letters, so AB12 gives 12; the set counts a row once
                // however many cells it has.
                linhas.insert(QStringView(ref).mid(ref.indexOf(QRegularExpression(QStringLiteral("[0-9]")))).toInt());
            } else if (x.name() == u"v" && !ref.isEmpty()) {
                CelulaLida &c = r.celulas[ref];
                const QString v = x.readElementText();
                // A shared text holds an index here, not the text itself; an index outside the
                // list gives an empty string.
                c.valor = c.tipo == u"s" ? textos.value(v.toInt()) : v;
            } else if (x.name() == u"is" && !ref.isEmpty()) {
                r.celulas[ref].valor = x.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        }
        r.linhas = int(linhas.size());
        return r;
    }
};
