#pragma once
// PesquisaTabelas: the program-wide error reporter. One shared instance. The master-code
// lookups and pickers that show the search window are `PesquisaCodigos` (lists/pesquisa_codigos.h).

#include <QString>

class PesquisaTabelas {
public:
    static PesquisaTabelas &partilhado();

    // --- Error reporter (pesquisa_tabelas.cpp) ---
    // Records the error (LancaErros with caption + "/" + option) and shows it in the message
    // dialog (information, icon 3, "&Ok"). Written back: a non-blank option gains " -> " in
    // front, the caption becomes the title (caption + option), and the description is put
    // between "[ " and " ]" for a known number and for 0.
    void Erros(qint32 lngNumeroERRO, QString &strDescricaoERRO, QString &strCaptionForm, QString &strOpcao);
    // The same for callers that keep nothing of what is written back.
    void Erros(qint32 lngNumeroERRO, const QString &strDescricaoERRO, const QString &strCaptionForm,
               const QString &strOpcao);
    // The explanation Erros shows for a number, or "" for a number it does not know.
    static QString TextoErroReportado(qint32 lngNumeroERRO);
    // Appends one row to TabAnomalias on a connection of its own (autocommit, the shared
    // connection's login values), so the row stays whatever becomes of the caller's
    // transaction. Nothing is stored while the shared connection is not open; every failure
    // is ignored. Apostrophes of the description are stored as "´".
    void LancaErros(const QString &strOpcao, const QString &strErrDescricao);
    // Closes the error rows' connection (at log-off); the next row opens it again.
    void FechaLigacaoErros();

private:
    PesquisaTabelas() = default;
};
