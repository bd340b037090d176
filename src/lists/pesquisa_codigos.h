#pragma once
// PesquisaCodigos: the master-code lookups that keep a code box and its label consistent with a
// master table, and the other pickers that show the search window. One shared instance; each
// group of members lives in its own source file. The error reporter they use is
// `PesquisaTabelas` (services/pesquisa_tabelas.h).

#include "util/fragmento_sql.h"

#include <QString>
#include <QVariantList>

class ParCodigo; // lists/par_codigo.h
class QLineEdit;

class PesquisaCodigos {
public:
    static PesquisaCodigos &partilhado();

    // --- Master-code lookups (pesquisa_tabelas_codigos.cpp) ---
    // Keep a screen's code box and designation label consistent with a master table. Typed
    // (Mostra_Browse false): the box is trimmed, padded to five with "0" on the left (cost
    // centres excepted), found by exact code and labelled with the stored code and designation;
    // a code not found, or a failed read, is reported and empties box and label, focus back.
    // "\" + text searches by designation and "/" + text by code in the search window;
    // Mostra_Browse true (the "..." button) opens it on every row, ordered by code. The chosen
    // row fills box and label (both emptied when nothing is chosen). Finally an empty pair shows
    // strDefault_Label. strSQL_Adicional extends the record filter (" and ..." with its values).
    void CentrosCusto(ParCodigo &txtText, bool Mostra_Browse, FragmentoSql strSQL_Adicional = {},
                      const QString &strDefault_Label = {});
    void Passageiro(ParCodigo &txtText, bool Mostra_Browse, FragmentoSql strSQL_Adicional = {},
                    const QString &strDefault_Label = {});
    void MotivoViagem(ParCodigo &txtText, bool Mostra_Browse, FragmentoSql strSQL_Adicional = {},
                      const QString &strDefault_Label = {});
    void EstadosBilhete(ParCodigo &txtText, bool Mostra_Browse, FragmentoSql strSQL_Adicional = {},
                        const QString &strDefault_Label = {});
    void Seguradoras(ParCodigo &txtText, bool Mostra_Browse, FragmentoSql strSQL_Adicional = {},
                     const QString &strDefault_Label = {});
    void Agencias(ParCodigo &txtText, bool Mostra_Browse, FragmentoSql strSQL_Adicional = {},
                  const QString &strDefault_Label = {});
    // Hotels of the zone of the itinerary place strItinerario only (all when it or its zone is blank).
    void Hoteis(ParCodigo &txtText, bool Mostra_Browse, const QString &strItinerario,
                FragmentoSql strSQL_Adicional = {}, const QString &strDefault_Label = {});
    void Itinerarios(ParCodigo &txtText, bool Mostra_Browse, FragmentoSql strSQL_Adicional = {},
                     const QString &strDefault_Label = {});
    void Viatura(ParCodigo &txtText, bool Mostra_Browse, FragmentoSql strSQL_Adicional = {},
                 const QString &strDefault_Label = {});
    // The values the last search handed back (indices 0 to 10; 0 is never used).
    const QVariantList &RetornoPesquisa() const { return varRetornoPesquisa; }

    // --- Server-login picker and the other pickers (pesquisa_tabelas_pickers.cpp) ---
    // The server's logins (roles that may log in) in the search window, on a connection of its
    // own to the server's `postgres` database with the login values (its failure shown, and
    // then no window); the chosen login, "" when none. The connection is closed in every case.
    QString Utilizadores_SQL(const QString &strServer);
    // An address from the `TEMP_Emails` view (made by the mail screens' address picker, never
    // here) into the text box, "" when nothing is chosen; the box gets the focus.
    void Mails(QLineEdit *txtText, const FragmentoSql &strSQL_Adicional = {});
    // " and (T.Situacao=? or T.Situacao=?) " with the current login's saved situations
    // (UtilConfig_Div, form "SituacoesPesquisa") bound in order. A non-blank table gains "."
    // (written back). Empty when there is none or anything fails.
    FragmentoSql SQL_SituacoesPesquisa(QString &strMainTable);

private:
    PesquisaCodigos() = default;
    QVariantList varRetornoPesquisa = QVariantList(11);
};
