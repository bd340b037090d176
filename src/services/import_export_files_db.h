#pragma once
// cImportExportFilesDB: a disk file kept in a text column. The stored value is the Base64 text
// of a zip archive that holds the one file under its bare name; everything happens in memory.
// Reading skips every character outside the Base64 alphabet (quotes, line ends, blanks), so
// values stored as a quoted line still decode. Only plain file names are ever extracted.

#include "services/ligacao.h"
#include "util/fragmento_sql.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class cImportExportFilesDB {
public:
    // Stores the file in FieldName of the first row (by numregisto) that Where selects, or in a
    // new row holding only that column when none is selected. A missing file: the message
    // "O ficheiro ... é inválido ou não foi encontrado!" and False, the database untouched.
    // Other errors are reported ("CImportExportFilesDB", "ImportFile") and give False; inside an
    // open transaction a failure leaves the transaction usable.
    bool ImportFile(const Ligacao &ConnDB, const QString &TableName, const QString &FieldName,
                    const FragmentoSql &Where, const QString &FileName);

    // Writes the file kept in FieldName of the first row Where selects into the folder
    // OutputPath, replacing a file of that name. A missing folder: the message "O diretório
    // indicado ... não foi encontrado!" and False. True only when the value decoded to an
    // archive whose every entry has a plain file name and was written whole; no row, an empty
    // value or a damaged archive give False. Database errors reach the caller (RuntimeError),
    // and so does a document too large to hold (deTexto's refusal).
    bool ExportFile(const Ligacao &ConnDB, const QString &TableName, const QString &FieldName,
                    const FragmentoSql &Where, const QString &OutputPath);

    struct Entrada {
        QString nome;
        QByteArray conteudo;
    };
    // The stored text of a file's content under the name `nome`. Throws RuntimeError when the
    // archive cannot be made.
    static QString paraTexto(const QString &nome, const QByteArray &conteudo);
    // The entries of a stored text; nothing when it holds no readable archive or an entry's
    // name is not a plain file name (empty, ".", "..", or holding "/", "\" or NUL). Entries
    // past ZipArchive::MaximoEmMemoria together, or memory running out, give nothing with
    // `recusa` set to the message naming the document.
    static std::optional<QList<Entrada>> deTexto(const QString &texto, QString *recusa = nullptr);
    // True for a name that stays inside the folder it is written to.
    static bool nomeSimples(const QString &nome);
};
