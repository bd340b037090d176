#pragma once
// Reads the subset of rich text that memos use into plain text (paragraph break CR LF) and
// the format of every character: font, size, bold, italic, underline, strike-through, colour
// and paragraph alignment. Unknown destinations are skipped.

#include <QList>
#include <QString>

struct FormatoCaracter {
    QString fonte;
    double tamanho = 12; // points
    bool negrito = false;
    bool italico = false;
    bool sublinhado = false;
    bool riscado = false;
    quint32 cor = 0;     // 0x00BBGGRR
    int alinhamento = 0; // 0 left, 1 right, 2 centre, 3 justified
    bool operator==(const FormatoCaracter &) const = default;
};

struct TextoRtf {
    QString texto;
    QList<FormatoCaracter> formatos; // one per character of texto
};

TextoRtf leRtf(const QString &rtf);
