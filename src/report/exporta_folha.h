#pragma once
// The listing's spreadsheet: rebuilds a listing from its report item log as an .xlsx sheet
// (one row per printed line, one column per printed X), with numbers, dates, bold, size and
// alignment as printed. Widget-free; writes through libxlsxwriter in constant memory.

#include <QString>

class ExportaFolha {
public:
    // Writes the spreadsheet of the item log `logPath` at `target`, through a temporary file
    // beside it that replaces the target only when complete.
    void Converte(const QString &logPath, const QString &target);
    // The same without the pages' headers and footers, written as the title's file name (blank:
    // "Listagem") + ".xlsx" in a private folder kept until the program ends; its path, or ""
    // when nothing was written. The connection values are not used (the log holds all).
    QString ConverteClean(const QString &logPath, const QString &servidor, const QString &baseDados,
                          const QString &tipoAutenticacao, const QString &login, const QString &password,
                          const QString &titulo, const QString &login2);

    // 0 after a conversion that wrote its file.
    int LastErrorNum() const { return m_erroNum; }
    QString LastErrorMessage() const { return m_erroMensagem; }

    // Error number of an item log that cannot be read or is not one.
    static constexpr int ErroRegisto = 1;
    // Error number of a log or sheet too large for the memory available.
    static constexpr int ErroMemoria = 7;

    // The sheet's name for a title: []:*?/\ become blanks, cut to 31 characters, "Listagem"
    // when blank.
    static QString nomeFolha(const QString &titulo);

private:
    bool escreve(const QString &logPath, const QString &target, const QString &titulo, bool limpa);
    bool escreveFolha(const QString &logPath, const QString &target, const QString &titulo, bool limpa);
    int m_erroNum = 0;
    QString m_erroMensagem;
};
