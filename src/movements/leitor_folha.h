#pragma once
// Reads the first worksheet of a workbook chosen by the user (.xlsx or .xls, told apart by the
// file's first bytes, never by its name) as the texts the trip import works with: columns 1 to
// 26, rows from 1 to the last row the sheet uses. The whole sheet is read at construction and
// the file is closed before the constructor returns, on every path. Any failure raises
// RuntimeError with a Portuguese description fit to show the user.

#include <QDate>
#include <QString>
#include <QTime>

#include <array>
#include <map>

class LeitorFolha {
public:
    static constexpr int Colunas = 26;
    using Linha = std::array<QString, Colunas>;

    explicit LeitorFolha(const QString &caminho);

    // The last row of the used range, at least 1.
    int ultimaLinha() const { return m_ultimaLinha; }
    // The cell's text (1-based row and column); "" for an empty cell or outside the sheet.
    QString texto(int linha, int coluna) const;

    // What a cell becomes as text, also used by the two formats' readers.
    // A number: plain decimal, at most 15 significant digits, the regional decimal separator,
    // no grouping, no exponent.
    static QString textoNumero(double valor);
    // A date and/or time: the regional short date, the regional time with seconds, or both
    // separated by a blank (a time of 00:00:00 on a date is left out; a date of day 0 too).
    static QString textoDataHora(const QDate &data, const QTime &hora);
    // A spreadsheet serial number (days since the system's epoch, fraction = time of day).
    // 1900 system: 1 = 1900-01-01, 61 = 1900-03-01 (60, the sheet's 29 February 1900, gives the 28th).
    static QString textoSerial(double serial, bool sistema1904);

    // Texts of the failures.
    static QString erroAbrir();
    static QString erroNaoLivro();
    static QString erroDanificado(const QString &detalhe);
    static QString erroVazio();
    static QString erroProtegido();

private:
    void guarda(int linha, int coluna, QString texto);
    void marcaLinha(int linha);
    void leXlsx(const QString &caminho);
    void leXls(const QString &caminho);

    std::map<int, Linha> m_linhas; // sparse: a crafted sheet may name row 1,048,576 alone
    int m_ultimaLinha = 1;
};
