#pragma once
// EDiv: the general utilities every screen uses to convert dates, times and amounts between
// their stored text and the user's regional display, round, scramble stored passwords,
// write amounts in words, and split and pad texts. One shared instance; the date control
// keeps one of its own (the date parse keeps working state per instance).

#include "util/fragmento_sql.h"
#include "util/moeda.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

class QAbstractItemView;
class QWidget;

class EDiv {
public:
    EDiv();

    // The shared instance.
    static EDiv &partilhado();

    // --- Stored dates and the regional date order (ediv_datas.cpp) ---
    // A date value or a typed regional date to `DataAMD` ("" when unusable; messages with ShowMsg).
    // A time alone is no date. Typed parts must be digits that fit their place.
    QString PData(const QVariant &Data, bool EntrouDiaMesAno = false, bool ShowMsg = true);
    // A `DataAMD` (or date-time) to the regional display text; a text that is no date comes
    // back with "-" replaced by the regional separator; "" for "".
    QString GData(const QString &strData);
    // The regional day-month-year order ("DMY", "MDY", ...).
    QString CreateStrPos();
    QString PDataToFuncVB(const QString &Data);
    // Numeric values of characters 1-4, 6-7 and the last two (0 when not a number).
    int PData_Year(const QString &Data);
    int PData_Month(const QString &Data);
    int PData_Day(const QString &Data);
    // A valid stored date (10 characters), time (up to 8) or date-time (more than 10).
    bool PData_IsDate(const QString &Data, bool Msg = true);
    // A null QDate when no date can be built (reported with ShowMsg), never the zero date.
    QDate ConvertToDate(const QVariant &Conteudo, bool EntrouAMD = false, bool ShowMsg = true);
    // A null QDateTime when the date, or a time that was given, cannot be read; otherwise a
    // naive value (Qt::UTC spec). A blank time is midnight.
    QDateTime DataHoraToDate(const QString &Data, const QString &Hora, bool ShowMsg = false);
    static QString Meses(int Index, bool Completo = false);
    static QString Dias(int Index, bool Completo = false);
    // "" outside 1..12.
    QString MesesStr(int Mes) const;
    // Hour x 60 + minute; a value that is no date or time raises type mismatch (13).
    static int DataToMinutes(const QVariant &mdata);

    // --- Date arithmetic and period bounds (ediv_periodos.cpp) ---
    // Adds Number intervals ("yyyy" "q" "m" "y" "d" "w" "ww" "h" "n" "s") to a stored date, time or
    // date-time text, or to a date value, and gives the result in the same shape; "" when unusable.
    QString PData_DateAdd(const QString &Interval, double Number, const QVariant &Data);
    // Intervals from Date1 to Date2 (negative when Date2 is earlier); 0 after the "not supported"
    // report; an empty QVariant when a text is no date or time, or the count cannot be made.
    // FirstDayOfWeek: 1-7 Sunday..Saturday, 0 Monday; FirstWeekOfYear 0-3.
    QVariant PData_DateDiff(const QString &Interval, const QString &Date1, const QString &Date2,
                            int FirstDayOfWeek = 0, int FirstWeekOfYear = 0);
    // First and last day of a month (current year and month when empty).
    void GetDataIniFimParaMovs(QString &ByRefDataIni, QString &ByRefDataFim, const QString &Ano = QString(),
                               const QString &Mes = QString());
    void GetDataIniFimParaMovsTrimestre(QString &ByRefDataIni, QString &ByRefDataFim,
                                        const QString &Ano = QString(), int Trimestre = 1);
    void GetDataIniFimParaMovsSemestre(QString &ByRefDataIni, QString &ByRefDataFim,
                                       const QString &Ano = QString(), int Semestre = 1);
    // Bounds of the period a key names: "M"+month, "T"+quarter, "S"+half-year, "A" the year.
    void GetDataIniFimPeriodo(const QString &Ano, const QString &ChaveListaPeriodos, QString &ByRefDataIni,
                              QString &ByRefDataFim);

    // --- Stored times (ediv_horas.cpp) ---
    // A time value or typed text to `HoraHMS` ("" when unusable, with "Hora Inválida!" + text
    // under ShowMsg); fields out of range are refused, never carried.
    QString PHora(const QVariant &Hora, bool ComSegundos, bool ShowMsg = true);
    // A stored time, date-time or value to the regional display text ("" for an empty value;
    // a Null or unreadable value is reported with ShowMsg). Midnight on a 12-hour clock is 12.
    QString GHora(const QVariant &Hora, bool ComSegundos, bool ShowMsg = true);
    // The regional time format with doubled field letters made single ("H:m:s").
    QString CreateStrPosHora();

    // --- Date and time formatting codes (ediv_dtformat.cpp) ---
    // Writes a date, time or date-time (value or stored/typed text) by the program's own codes,
    // whatever the regional settings. "" for a blank text; an empty QVariant when unreadable.
    QVariant DtFormat(const QVariant &Conteudo, const QString &Formato, int FirstDayOfWeek = 0,
                      int FirstWeekOfYear = 0, bool EntrouAMD = false);

    // --- Number text and currency parsing (ediv_numeros.cpp) ---
    // Pads or cuts to Nchar characters; writes back a filled-in Caracter and a cut Texto.
    static QString Zerar(QString &Texto, int Nchar, QString &Caracter, bool blnZerarEsquerda = true);
    // The same without writing anything back.
    static QString Zerar(const QString &Texto, int Nchar, QChar Caracter = u'0', bool blnZerarEsquerda = true);
    // Display text of an amount with NumDec (0 to 4) decimals, rounded by mode 1. Empty separators
    // are filled with the regional ones and written back; SMil "SSM" means no grouping (written
    // back empty). Align and MCompRet are ignored.
    static QString FDNum(Moeda Numero, int NumDec, int Align, int MCompRet, QString &SMil, QString &SDec,
                         QString &SNegative);
    // The same without writing anything back.
    static QString FDNum(Moeda Numero, int NumDec, const QString &SMil = QString(), const QString &SDec = QString(),
                         const QString &SNegative = QString());
    // The same for a Single value; NumDec has no upper limit.
    static QString FDNumSingle(float Numero, int NumDec, int Align, int MCompRet, QString &SMil, QString &SDec,
                               QString &SNegative);
    static QString FDNumSingle(float Numero, int NumDec, const QString &SMil = QString(),
                               const QString &SDec = QString(), const QString &SNegative = QString());
    // SQL literal of an amount: "-1234.5", whatever the regional separators.
    static QString CurToSQL(Moeda curValue);
    static int BoolToInt(bool MValor) { return MValor ? 1 : 0; }
    // 1 is True; 0 and -1 are False; any other value is reported and is False.
    static bool IntToBool(int MValor);

    // --- Rounding modes (ediv_arredonda.cpp) ---
    // Rounds an amount to lngCasasDec decimals in one of the modes 0 to 15 (1 is the one in use:
    // exact halves away from zero, at 0 decimals up). A result outside the amount range leaves
    // the amount unchanged.
    static Moeda ArredondaVal(Moeda curVal, int lngCasasDec, int lngTipo);

    // --- Password scramble (ediv_encrypt.cpp) ---
    // The stored form of the mail and certificate passwords: each Windows-1252 code c becomes
    // 16 * ((255 - c) % 16) + (255 - c) / 16. Self-inverse; a character outside the code page
    // goes as "?". Encrypt and Decrypt are the same operation.
    static QString Encrypt(const QString &Frase);
    static QString Decrypt(const QString &Frase);
    // Eight binary digits of Num (00000000 for 0 or less); halves the caller's Num down to 0.
    static QString DecToBin(int &Num);
    // Inverts the digits, then puts digits 5-8 before digits 1-4.
    static QString InverteBin(const QString &Bin);
    // Any character other than "1" counts as 0; beyond the 32-bit range raises overflow (6).
    static int BinToDec(const QString &Binario);
    // The first character that the scramble cannot store faithfully (outside Windows-1252, or
    // "ÿ", whose scrambled form is NUL), or "" when every character is fine. Screens ask this
    // before scrambling a typed password.
    static QString CaracterRecusadoEncrypt(const QString &Frase);
    // The message that refuses such a password ("A password não pode conter o carácter "ł"."),
    // or "" when the password can be stored. Every screen that takes a password shows it.
    static QString PasswordRecusada(const QString &Password);

    // --- Amount in words (ediv_extenso.cpp) ---
    // The amount in Portuguese words with the names of its currency; Cambio empty gives euros,
    // otherwise the row of `cambios` on LigacaoGeral (escudos when there is none; no currency
    // names when the table cannot be read). Amounts of a thousand million or more give "".
    static QString Extenso(Moeda Var0, const QString &Cambio = QString());

    // --- One-statement run and one-field reads (ediv_sql.cpp) ---
    // Runs a statement that returns no rows; False on any error, no message. Inside an open
    // transaction a failure leaves the transaction usable.
    static bool RunSQL(const QSqlDatabase &conn, const FragmentoSql &strSQL);
    // The column strField (any case) of the first row, after letting pending events run.
    // Three ways: Empty (an invalid QVariant) when there is no row; Null (a valid QVariant
    // whose isNull() is true) for a Null value and on any error; else the value (numbers as
    // the server's exact text). No message.
    static QVariant GetFieldValue(const QSqlDatabase &connTemp, const FragmentoSql &strSQL, const QString &strField);
    // Value2 when Value1 is Null; anything else, Empty included, is Value1.
    static QVariant IsNulo(const QVariant &Value1, const QVariant &Value2);

    // --- Keyboard routine and focus helpers (ediv_teclado.cpp) ---
    // Cleans one typed character (its Windows-1252 code) for the control tagged `Tag`;
    // 0 on return drops it. Enter and Esc on controls tagged "1" move between fields.
    static void ControlEnter(int &KeyAscii, const QString &Tag);
    // The focus to the next / previous control of the screen, after the current key event.
    static void kTAB();
    static void kShiftTAB();
    // One press and release of a virtual key (0-255; else overflow, before any stroke).
    static void MandaTeclas(qint64 Key);
    // Focus to the field with its whole text selected; nothing for a null widget.
    static void Sel(QWidget *Hwnd);
    // The same from a field's focus-in handler (it runs no events). Entering a field, by any
    // means, takes in the first click into it: the press of a click places the caret, so the
    // whole text is selected again when that click is over, whether the click brought the focus
    // or the focus came otherwise (Tab, the program, a window opening on the field). A drag
    // keeps what it selects, a Shift-click extends from the caret the field had before; after
    // that click or a key, a click places the caret. Read-only fields keep the caret a click
    // puts in them.
    static void SelAoEntrar(QWidget *Hwnd);

    // --- Window, form and control helpers (ediv_janelas.cpp) ---
    // Centres a window on the primary screen (an MDI child in its area), or over `ParentForm`.
    static void CenterForm(QWidget *FormX, QWidget *ParentForm = nullptr);
    static bool ISDesign() { return false; }
    // Enables the controls whose container is named as `fraFrame` (Tag "0" excepted).
    static void EnableFrame(QWidget *frmForm, QWidget *fraFrame, bool blnValue, bool RecurseContainers);
    // Enables or disables a form's controls by the prefix of their names.
    static void ControlEnabled(QWidget *xForm, bool blnTrueFalse);
    // Usable inner size of a window in twips (WindowState 2 = maximised).
    static void GetWindowClientSize(QWidget *Form, float &ByRefWidth, float &ByRefHeight, int WindowState);
    // The same, less the screen position of the window's client area.
    static void GetWindowClientSizeComDescontos(QWidget *Form, float &ByRefWidth, float &ByRefHeight,
                                                int WindowState);
    static int GetSystemMetricsPx(int Index);
    static float ConvertPixelToTwips(const QWidget *frmForm, int nPixels);
    static int ConvertTwipsToPixels(const QWidget *frmForm, int nTwips);
    // The registered form that holds `ctrl` (a form gives itself), or nullptr.
    static QWidget *GetControlParentForm(QWidget *ctrl);
    // Decimals and maximum length of amount controls ("Todos": every name beginning "eval").
    static void SetCasasDecimaisEmValores(QWidget *xForm, int NumCasas, const QString &CtrlName, int Comprimento);
    // Bounds (and optionally the value) of integer controls ("Todos": names beginning "eint").
    static void SetMinMaxEmInteiros(QWidget *xForm, int Minimo, int Maximo, bool SetValCtrlToMin,
                                    const QString &CtrlName);
    // Every loaded form but "WMenu" and `frmForm` gets Enabled = Value.
    static void EnableDisableForms(QWidget *frmForm, bool Value);
    // Topmost at the position saved under the form's name (top left when none is).
    static void FormAlwaysOnTop(QWidget *mForm);
    // The display mode belongs to the desktop session here: nothing is changed.
    static void MudaResolucao(int Comprimento, int Altura);
    // Whole-row selection.
    static void RowListview(QAbstractItemView *Hwnd);
    // Reads the list's name and column captions and widths; no effect.
    static void PrintLvwColWidths(QAbstractItemView *lvwTemp);

    // --- System, text and list helpers (ediv_sistema.cpp, ediv_listas.cpp) ---
    // Splits at the blank-trimmed separator into blank-trimmed pieces, empty pieces kept.
    static bool StripString(const QString &SString, const QString &sChar, QStringList &ARR);
    // Splits into untrimmed pieces, an empty piece being overwritten by the next one.
    static bool FastStripString(const QString &StringToStrip, const QString &Character, QStringList &aReturn);
    // Blank (U+0020) trimming only, as the stored texts expect.
    static QString TrimBrancos(const QString &texto);
    static QString LTrimBrancos(const QString &texto);
    static QString RTrimBrancos(const QString &texto);
    // Every CR and every LF becomes one blank; then blank-trimmed.
    static QString StripVBCRLFString(const QString &xString);
    // Splits a command at blanks: Argv[0] stays empty, Argv[1..Argc] the pieces.
    static void GetArg(const QString &MCommand, QStringList &Argv, int &Argc);
    // The caption of the `ListaOpcoes` entry whose key is Chave (case-insensitive), or "".
    // An entry without ":" raises invalid argument (5).
    static QString eselChave(const QString &Chave, const QString &Lista);
    static QString FillListaPrinterPaperSize();
    // Bubble sort in place; ordType 1 ascending, anything else descending.
    static void SortArray(QVariantList &aArray, qint32 ordType);
    // How many characters of strString equal strCHR without regard to case (0 unless one character).
    static int ContaCHR(const QString &strString, const QString &strCHR);
    static QString ByteArrayToHex(const QByteArray &ByteArray);
    // 2^i for each "1" at position i from the right; 2^31 or more raises overflow (6).
    static qint32 BinToLong(const QString &Binario);
    // 24 binary digits (the first 24 of a longer number); 0 or less gives 24 zeros.
    static QString LongToBin(qint32 Num);
    // Each of the 24 colour bits inverted.
    static qint32 ReverseColor(qint32 Color);
    // Named colours: red in the low byte, then green, then blue.
    static constexpr qint32 VERDE_ESCURO = 32768;
    static constexpr qint32 MAGNENTA = 16711935;
    static constexpr qint32 CINZENTO = 12632256;
    static constexpr qint32 BRANCO = 16777215;
    static constexpr qint32 PRETO = 0;
    static constexpr qint32 AMARELO = 65535;
    static constexpr qint32 VERMELHO = 255;
    static constexpr qint32 VERDE = 65280;
    static constexpr qint32 AZUL = 12582912;
    // Waits keeping the windows responsive.
    static void Espera_MiliSec(qint32 MilliSeconds);
    // Waits until NSec second boundaries have passed (NSec - 1 to NSec seconds).
    static void Espera(int NSec, bool DoesEvents);
    // Free bytes of the disk holding strDisco: enumUnidades 0 bytes, 1 KB (1024), 2 MB (1024000);
    // 0 for another unit or when the disk cannot be read.
    static double FreeSpace(const QString &strDisco, qint32 enumUnidades);
    // The computer's name into rpsComputerName; False (argument untouched) when unreadable.
    static bool GetMachineName(QVariant &rpsComputerName);
    // The printer's default paper as a paper-size code (the keys of FillListaPrinterPaperSize);
    // an unknown printer gives PaperSize 0 and False. hdc is not read.
    static bool GetPrinterSettings(const QString &szPrinterName, qint32 hdc, int &PaperSize);
    // The folder the user picks through the folder chooser, or "".
    static QString BrowseForFolder(class QWidget *lngHwnd, const QString &strPrompt);
    // The addresses the address picker returns (joined by ", "), or "" when none is registered.
    static QString BrowseForOutLookContacts(bool blnTabelaCliFor);

    // --- Files and blob columns (ediv_ficheiros.cpp) ---
    // A column's value goes whole: text columns (text, varchar, citext) as Windows-1252 bytes,
    // one per character ("?" outside the code page), bytea as it is; the field's type decides.
    // Writes the field's value to FName, first removing any file there (read-only too). Null
    // and columns of other types give an empty file. False, with no file left at the path, when
    // it cannot be written whole. FieldSize and Threshold change nothing (whole values).
    static bool BlobToFile(const class QSqlField &fld, const QString &FName, qint64 FieldSize = -1,
                           qint64 Threshold = 1048576);
    // The value the whole file gives a column of type tipoCampo (the field's metaType), for the
    // caller to bind: text decoded as Windows-1252, bytes as they are; an invalid QVariant for
    // other types. Throws RuntimeError (53, 75, 76) when the file cannot be read to the end.
    static QVariant FileToBlob(const QString &FName, QMetaType tipoCampo, qint64 Threshold = 1048576);
    // Each of \ / : * ? < > | and " becomes a blank; the length is kept.
    static QString CheckFileName(const QString &FileName);
    // Removes the file, read-only too; every failure ignored.
    static void DeleteTempFile(const QString &FileName);
    // Stores the file in Field of the first row (by numregisto) that the filter selects; False
    // when there is none. Errors are reported ("EDIV", "AddFileToTable") and give False; inside
    // an open transaction a failure leaves the transaction usable.
    static bool AddFileToTable(const QString &FilePath, const QSqlDatabase &ConnDB, const QString &Table,
                               const QString &Field, const FragmentoSql &WhereClause);
    // Writes Field of the first selected row to FilePath, removing any file there first; False
    // and no file when no row is selected. Errors reported ("EDIV", "GetFileFromTable"), False.
    static bool GetFileFromTable(const QString &FilePath, const QSqlDatabase &ConnDB, const QString &Table,
                                 const QString &Field, const FragmentoSql &WhereClause);

    // --- Pictures in blob columns (ediv_imagens.cpp) ---
    // A stored picture is the file's bytes unchanged; a cleared one is two zero bytes, which no
    // loader accepts. The hourglass shows while a picture is read; the default pointer after.
    // Shows the picture file in the control, then stores it (an empty path stores the cleared
    // value) in strField of the first row the filter selects. Errors, a missing row included,
    // are reported ("EDIV", "AddImagemToTable") and give False. The two members differ only in
    // the original's loaders; both keep transparency.
    static bool AddImagemToTable(const QString &strImgFilePath, class QLabel *ctrlPicture, const QSqlDatabase &ConnDB,
                                 const QString &strTable, const QString &strField, const FragmentoSql &sqlWHERE);
    static bool AddImagemToTable1(const QString &strImgFilePath, class QLabel *ctrlPicture,
                                  const QSqlDatabase &ConnDB, const QString &strTable, const QString &strField,
                                  const FragmentoSql &sqlWHERE);
    // Shows the picture of the first selected row; silent on errors (the control keeps what it had).
    static void GetImagemFromTable(class QLabel *ctrlPicture, const QSqlDatabase &ConnDB, const QString &strTable,
                                   const QString &strField, const FragmentoSql &sqlWHERE);
    // The same through the disk cache: with a key (TabelaDiskCache and DataSys both given) a
    // cached picture is shown without reading the database, else the row's picture is read and
    // cached. The control is cleared first; errors leave it without a picture.
    static void GetImagemFromTable1(class QLabel *ctrlPicture, const QSqlDatabase &ConnDB, const QString &strTable,
                                    const QString &strField, const FragmentoSql &sqlWHERE,
                                    const QString &TabelaDiskCache, const QString &Codigo, const QString &DataSys);
    // The same for the current row of a query the caller keeps (neither moved nor closed).
    static void GetImagemFromTable1_Rst(class QLabel *ctrlPicture, const QString &strField, const QSqlQuery &rsImage,
                                        const QString &Tabela, const QString &Codigo, const QString &DataSys);
    // The cache file of a key: BaseDadosActual + table + "_" + code + "_" + stamp + ".bin" in
    // the user's cache folder (characters a file name cannot hold as blanks); "" without a key.
    static QString FicheiroCacheImagem(const QString &Tabela, const QString &Codigo, const QString &DataSys);
    // The picture in the file; throws RuntimeError 53 (no file) or 481 (not a picture).
    static class QImage LoadNewPicture(const QString &FileName);
    // The largest height and width, in ScaleMode units of picAux (1 twips, 2 points, 3 pixels,
    // 4 characters, 5 inches, 6 mm, 7 cm, 8 HiMetric), at which the picture fits the box with its
    // proportions kept. Throws RuntimeError 91 without picAux, 5 for another scale mode.
    static void FitImageToHole(const class QImage &Image, const QWidget *picAux, float MaxHeight, float MaxWidth,
                               int ScaleMode, float &ByRefHeight, float &ByRefWidth);
    // The arithmetic of the above on a picture H high and W wide (single precision): the longer
    // side starts at its maximum and is lowered by steps of 0.1 until the other side fits.
    static void FitImageToHole(float H, float W, float MaxHeight, float MaxWidth, float &ByRefHeight,
                               float &ByRefWidth);
    // Paints PicOriginal's picture into PicDestino, fitted into NewHeigh x NewWidth twips, and
    // makes it PicDestino's picture. Throws RuntimeError 481 when PicOriginal has no picture.
    static void ReziseImagem(class QLabel *PicOriginal, class QLabel *PicDestino, float NewHeigh, float NewWidth);

private:
    // Working state of the date parse (PData, ConvertToDate).
    QString m_ordemRegional;
    QChar m_letrasPosicao[3];
    QString m_ultimoResultado;
    QStringList m_nomesMeses; // lower-case month names

    // GHora's display pattern, derived from the regional time format; rebuilt when the
    // regional values differ from those it was made from (one slot per ComSegundos).
    struct ModeloHora {
        QString formato, separador; // the regional values it was made from
        QString modelo;             // lower case: h, m, s and t stand for the fields
        bool valido = false, relogio12 = false, zeroHora = false, zeroMinuto = false, zeroSegundo = false;
    };
    ModeloHora m_modelosHora[2];
    const ModeloHora &modeloHora(bool comSegundos);
};
