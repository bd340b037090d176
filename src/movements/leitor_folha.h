#pragma once
// Reads the first worksheet of a workbook chosen by the user (.xlsx or .xls, told apart by the
// file's first bytes, never by its name) as the texts the trip import works with: columns 1 to
// 26, rows from 1 to the last row the sheet uses. The whole sheet is read at construction and
// the file is closed before the constructor returns, on every path. Any failure raises
// RuntimeError with a Portuguese description fit to show the user.
//
// A workbook past the format's own limits is refused, however small on disk: a cell of more
// than 32,767 characters, more than 1,048,576 rows or 16,384 columns, or parts that inflate far
// beyond the file. Only the 26 columns of the rows read are kept, and of the shared texts only
// those the sheet shows (the others are read past, within the inflation budget).
//
// An .xls is read by a process of its own under `limites` (leitor_xls_processo.h): its crash,
// a limit reached or an answer out of form is a refusal that names the file.

#include "movements/leitor_folha_tabela.h"
#include "movements/leitor_xls_processo.h"
#include "util/runtime_error.h"

#include <QDate>
#include <QString>
#include <QTime>

class LeitorFolha {
public:
    static constexpr int Colunas = TabelaFolha::Colunas;
    // The format's limits.
    static constexpr int MaximoLinhas = 1048576;
    static constexpr int MaximoColunas = 16384;
    static constexpr int MaximoCaracteres = 32767;

    explicit LeitorFolha(const QString &caminho, const LimitesLeitorXls &limites = {});

    // The last row of the used range, at least 1.
    int ultimaLinha() const { return m_tabela.ultimaLinha(); }
    // The cell's text (1-based row and column); "" for an empty cell or outside the sheet.
    QString texto(int linha, int coluna) const { return m_tabela.texto(linha, coluna); }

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

    // Texts of the failures; `ficheiro` is the file's name.
    static QString erroAbrir(const QString &ficheiro);
    // A folder, a device, a pipe or a socket: refused before it is opened (a pipe would block).
    static QString erroNaoRegular(const QString &ficheiro);
    static QString erroNaoLivro(const QString &ficheiro);
    static QString erroDanificado(const QString &ficheiro, const QString &detalhe);
    static QString erroVazio(const QString &ficheiro);
    static QString erroProtegido(const QString &ficheiro);
    // A workbook beyond the format's limits.
    static QString erroInvalida(const QString &ficheiro, const QString &detalhe);
    static QString erroLinhas(const QString &ficheiro);
    // `linha` 0: the sheet as a whole.
    static QString erroColunas(const QString &ficheiro, int linha);
    static QString erroTextoCelula(const QString &ficheiro, int linha, int coluna);

    // Raised deep in the workbook's parts, where the file's name is not known; the constructor
    // turns it into erroDanificado's refusal.
    class Danificado : public RuntimeError {
    public:
        explicit Danificado(const QString &detalhe) : RuntimeError(ErroNumero::ArgumentoInvalido, detalhe) {}
    };

private:
    void le(const QString &caminho, const LimitesLeitorXls &limites);
    void leXlsx(const QString &caminho);
    void leXls(const QString &caminho, const LimitesLeitorXls &limites);

    QString m_ficheiro;
    TabelaFolha m_tabela;
};
