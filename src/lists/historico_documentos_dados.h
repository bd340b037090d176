#pragma once
// The document history's work on the database, without windows: the entries of a record's
// document key (MovDocumentos) and their stored files (MovDocumentosBin). Everything runs on
// the shared connection; the writes run in one transaction each, with `TransaccaoAberta` set
// while it is open, and roll back whole on any failure (the failure is then thrown). Their waits
// for other sessions go through the lock kit: past its bound, or in a deadlock, an EsperaExcedida
// names who held the entry.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace HistoricoDocumentos {

// A new GUID in registry form: "{", 8 hexadecimal digits, "-", 4, "-", 4, "-", 4, "-", 12, "}",
// upper case (38 characters).
QString GerarGUID();
// A new entry's sub-process: characters 2 to 11 of a new GUID (10 characters).
QString NovoSubProcesso();

struct Entrada {
    qint64 NumRegisto = 0;
    QString IDProcesso;
    QString SubProcesso;
    QString Data;
    QString Assunto;
    QString Observacoes;
};

struct Ficheiro {
    qint64 NumRegisto = 0;
    QString FilePath;
    QString FileDate; // `DataAMD`
    QString FileTime; // "HH:mm"
};

// The entry of that row; nothing when there is none. Read errors are thrown.
std::optional<Entrada> LeEntrada(qint64 numRegisto);
// The entries of a document key, by date and then in the order they were made.
QList<Entrada> LeEntradas(const QString &idProcesso);
// The stored files of an entry (without their contents), in the order they were stored.
QList<Ficheiro> LeFicheiros(const QString &idProcesso, const QString &subProcesso);
// The bytes of one stored file; nothing when the row is gone. Read errors are thrown.
std::optional<QByteArray> LeDocumento(qint64 numRegisto);

// Deletes an entry and its files in one transaction (no activity-log entry).
void EliminaEntrada(qint64 numRegisto, const QString &idProcesso, const QString &subProcesso);

struct FicheiroNovo {
    QString FilePath;
    QString FileDate; // `DataAMD`
    QString FileTime; // "HH:mm"
};

// One save of the entry editor.
struct Gravacao {
    QString opcao;           // the history window's caption: the option of the log entries
    QString idProcesso;      // the document key
    QString subProcesso;     // blank for a new entry: drawn here and written back
    bool subProcessoSorteado = false; // drawn in this editing (written back): drawn again while taken
    QString data;            // `DataAMD`
    QString assunto;
    QString observacoes;
    QList<qint64> remocoes;  // stored files taken out of the list
    QList<FicheiroNovo> novos; // files to store, read whole from their paths now
};

// Writes the entry (an update when a row has its key and sub-process, else an insert marked
// Gravado "N"), deletes each removed file that is still there (logging "Eliminou") and stores
// each new file (logging "Adicionou"), all in one transaction. The caller's removal list is
// left alone: it is the caller's to clear once this returns.
void Grava(Gravacao &g);

} // namespace HistoricoDocumentos
