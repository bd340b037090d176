/*
 * Lets a test describe report items as plain values and writes them as XML, one R element per item
 * in list order, so that an export can be fed without printing a report.
 */
#pragma once
// Item logs written by hand, in the format the report surface saves for the spreadsheet export.

#include <QFile>
#include <QString>
#include <QXmlStreamWriter>

// The defaults make a complete item, so a test sets only the fields it is about.
struct ItemFixture {
    double x = 0;
    double y = 0;
    QString tipo = QStringLiteral("String");
    QString valor;
    int pagina = 1;
    int alinhamento = 0;
    bool negrito = false;
    int tamanho = 8;
    // A value of 2 also writes the end point X2 and Y2; other values leave both elements out.
    int tp = 1;
    double pi = 0;
    double pe = 0;
};

inline QString numeroRegional(double v)
{
    // Seven significant digits with a decimal comma: 1234.5 becomes 1234,5. From ten million up
    // the 'g' form turns to an exponent, so larger positions would be written as 1e+07.
    return QString::number(v, 'g', 7).replace(u'.', u',');
}

inline void escreveRegisto(const QString &caminho, const QList<ItemFixture> &itens)
{
    QFile f(caminho);
    // Stops the whole test program, since the tests that follow would read a log that does not
    // exist.
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the item log");
    QXmlStreamWriter w(&f);
    w.writeStartElement(QStringLiteral("ExportExcel"));
    int idx = 0;
    for (const ItemFixture &i : itens) {
        w.writeStartElement(QStringLiteral("R"));
        w.writeTextElement(QStringLiteral("PosX"), numeroRegional(i.x));
        w.writeTextElement(QStringLiteral("PosY"), numeroRegional(i.y));
        w.writeTextElement(QStringLiteral("datatype"), i.tipo);
        w.writeTextElement(QStringLiteral("value"), i.valor);
        w.writeTextElement(QStringLiteral("FontName"), QStringLiteral("Arial"));
        w.writeTextElement(QStringLiteral("FontSize"), QString::number(i.tamanho));
        w.writeTextElement(QStringLiteral("FontUnderline"), QStringLiteral("False"));
        w.writeTextElement(QStringLiteral("FontBold"), i.negrito ? QStringLiteral("True") : QStringLiteral("False"));
        w.writeTextElement(QStringLiteral("FontItalic"), QStringLiteral("False"));
        w.writeTextElement(QStringLiteral("Final_Line"), QStringLiteral("0"));
        w.writeTextElement(QStringLiteral("Final_Column"), QStringLiteral("0"));
        w.writeTextElement(QStringLiteral("Alignment"), QString::number(i.alinhamento));
        // Both sort texts are the same for each item, so they say nothing about its real position.
        w.writeTextElement(QStringLiteral("SortC"), QStringLiteral("0000,00"));
        w.writeTextElement(QStringLiteral("SortL"), QStringLiteral("00010000,00"));
        w.writeTextElement(QStringLiteral("Tp"), QString::number(i.tp));
        if (i.tp == 2) {
            // The end point lies 100 units to the right at the same height, a horizontal line: x
            // 50 gives X2 150.
            w.writeTextElement(QStringLiteral("X2"), numeroRegional(i.x + 100));
            w.writeTextElement(QStringLiteral("Y2"), numeroRegional(i.y));
        }
        w.writeTextElement(QStringLiteral("PI"), numeroRegional(i.pi));
        w.writeTextElement(QStringLiteral("PE"), numeroRegional(i.pe));
        w.writeTextElement(QStringLiteral("PNu"), QString::number(i.pagina));
        // Numbered from 0 in list order, whatever the page or position of the item.
        w.writeTextElement(QStringLiteral("Idx"), QString::number(idx++));
        w.writeEndElement();
    }
    w.writeEndElement();
}
