#pragma once
// Turning a typed or assigned date text into the date control's value: day, month and year
// in the regional order, with or without the date separator, missing parts from today,
// ranges and the calendar checked. No widget: the control shows the result.

#include <QDate>
#include <QString>

struct RegrasData {
    QString ordem;     // the regional order letters (EDiv::CreateStrPos, "-" allowed)
    QString separador; // SeparadorData
    QString formato;   // FormatoDataCurta, for the refusal message
};

struct InterpretacaoData {
    enum class Estado { Vazio, Aceite, Recusado };
    Estado estado = Estado::Vazio;
    QString ConteudoAMD; // "yyyy-MM-dd" when accepted, else ""
    QString Conteudo;    // entry form when accepted, else ""
    QString mensagem;    // the refusal's message, else ""

    bool aceite() const { return estado == Estado::Aceite; }
};

// The text, trimmed of blanks, empty: Vazio. Otherwise Aceite with both forms of the date,
// or Recusado with its message ("Data Inválida" or the regional-format one).
InterpretacaoData InterpretaData(const QString &texto, const RegrasData &regras, QDate hoje);
