#pragma once
// Mervo: the common services shared by every screen (connections, settings, lists, forms,
// validation...). One shared instance; each group of members lives in its own source file.

#include "util/moeda.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

class Mervo {
public:
    static Mervo &partilhado();

    // --- Date and period helpers (mervo_datas.cpp) ---
    static QString Periodicidade_Lista();
    // Periods of a kind (a key of Periodicidade_Lista) between two display dates; 0 when unusable.
    int Periodicidade_Dias(const QString &strTipoPeriodicidade, const QString &strDataInicial,
                           const QString &strDataFinal);
    // "HH:mm" in minutes.
    static int ConverteHora_Minutos(const QString &strHora);
    // Last day (`DataAMD`) of the month intNumMesesADD months after the month of strDatabase.
    QString Data_AdicionaMes(int intNumMesesADD, const QString &strDatabase);
    // Weekday name of a display date, Monday first ("SEG".."DOM" or "Segunda-feira".."Domingo").
    QString Dias_Semana_str(const QString &strGData, bool blnDiaCompleto = false);
    // Date-range phrase of a report heading (" entre a e b", " a partir de a", " até b", "").
    static QString Gerar_Texto_Print_Datas(const QString &strGDataInicial, const QString &strGDataFinal);
    // A `DataAMD` with its day moved until it is a real date ("" when none is reached).
    QString ValidarData(const QString &strData, int intDiasParaCorreccao);

    // --- Text and validation helpers (mervo_textos.cpp) ---
    // The removal members give "" for a text that is empty or only blanks.
    static QString Tirar_Espacos_str(const QString &strString, const QString &strTipoEspaco);
    // Non-overlapping occurrences, left to right; an empty text to find replaces every character.
    static QString Tirar_Letras_e_Substituir_str(const QString &strString, const QString &strTipoCaracter,
                                                 const QString &strTipoCaracterSubstituir);
    // As above, found without regard to case (also inside longer words).
    static QString Tirar_Palavras_str(const QString &strString, const QString &strPalavra,
                                      const QString &strPalavraSubstituta);
    // The text after its leading run of strTipoCaracter (the whole text when there is none).
    static QString Tirar_Zeros_Esquerda_str(const QString &strString, const QString &strTipoCaracter);
    static QString TiraPontos(const QString &strContaCP);
    // Every CR and every LF becomes one blank; nothing trimmed.
    static QString Tira_Enter_Texto_str(const QString &strTexto);
    static QString Tira_Letras_dos_Numeros(const QString &strConteudo, const QString &strExcepcao);
    static QString Tira_Primeiras_DUAS_Letras(const QString &strConteudo);
    static qint32 ContaLetras_lng(const QString &strTexto, const QString &strLetra_a_Contar);
    static QString Inverte_Texto(const QString &strTexto);
    // Accented letters made plain, punctuation made "_"; the length is kept.
    static QString TiraAcentos(const QString &strTexto, bool blnApenasAcentos = false);
    static bool VerConteudoAZ09(const QString &strValue);
    static bool VerSeNumerico(const QString &strValue);
    // Grouped by three with the regional thousands separator when strSeparador_Grupos is given,
    // lngDecimais (1-6, else none) decimals after the regional decimal separator, halves away from zero.
    static QString FormatValores_str(double dblValor, int lngDecimais, const QString &strSeparador_Decimas,
                                     const QString &strSeparador_Grupos);
    // A non-numeric text raises type mismatch (13).
    static bool ValidaNib(const QString &Nib);
    // The reason of a refusal always lands in ByRefMsg ("" on success).
    static bool ValidaContribuinte_(const QString &strPais, const QString &strContribuinte, bool ShowMsg,
                                    QString &ByRefMsg, bool ShowMsgLen);
    static QString SimNao_Ret_str(int intValor);
    static int SimNao_Ret_int(const QString &strValor);

    // --- Database connections (mervo_ligacoes.cpp) ---

    // --- One-value selects, row counts, next code and server date (mervo_selects.cpp) ---

    // --- Form and control helpers (mervo_forms.cpp) ---
};
