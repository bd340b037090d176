#pragma once
// A spreadsheet written cell by cell (`CExcelSheet`): values, font, borders, alignment, column
// widths and row heights kept in memory and written as an .xlsx file when saved.

#include <QString>
#include <QVariant>

#include <map>
#include <optional>

class CExcelSheet {
public:
    // A new empty sheet; the font back to Arial 10, neither bold nor italic.
    void OpenSheet();
    // `Alignment` in the spreadsheet's codes: -4131 left, -4108 centre, -4152 right, -4130
    // justified, any other general. `Border` draws thin black borders; a width or height of 0
    // leaves the column or row as it is. RuntimeError 91 before OpenSheet.
    void SetValue(double Linha, double Coluna, const QVariant &Conteudo, bool Border, qint16 intWidth,
                  qint16 intHeight, qint32 Alignment);
    // Writes the sheet at `strFileName`; failures are ignored.
    void SaveSheet(const QString &strFileName);
    // Drops the sheet: what was not saved is lost.
    void CloseSheet();
    // There is no spreadsheet program to print through: RuntimeError.
    void PrintSheet();
    void SetFont(const QString &FName, qint16 FSize, bool FBold, bool FItalic);

private:
    struct Fonte {
        QString nome = QStringLiteral("Arial");
        qint16 tamanho = 10;
        bool negrito = false;
        bool italico = false;
    };
    struct Celula {
        QVariant valor;
        Fonte fonte;
        bool borda = false;
        qint32 alinhamento = 0;
    };
    bool m_aberta = false;
    Fonte m_fonte;
    std::map<std::pair<int, int>, Celula> m_celulas;
    std::map<int, double> m_larguras;
    std::map<int, double> m_alturas;
};
