#pragma once
// The printout of the backup log as the viewer shows it: its filters in the header, its grid's
// rows in the grid's order and texts, the destination folder wrapped over as many lines as it
// needs. It runs no query.

#include "report/saida_listagem.h"

#include <QString>

#include <functional>

// The filter controls' texts as they stand.
struct FiltrosImpressaoLog {
    QString dataInicial; // as the date control shows it, "" when empty
    QString dataFinal;
    QString accao;       // the action's caption
    QString utilizador;  // as typed
};

// The grid's rows: how many, and the shown text of a field in row i (1-based, displayed order).
struct LinhasImpressaoLog {
    std::function<qint32()> contagem;
    std::function<QString(const QString &campo, qint32 i)> texto;
};

enum class FimImpressaoLog { SemLinhas, Desistiu, InicioFalhou, Cancelada, Mostrada };

// `titulo` is the viewer's caption: the messages' title, the document's name and the key of the
// printer remembered by the output chooser.
FimImpressaoLog imprimeLogSegurancas(const QString &titulo, const FiltrosImpressaoLog &filtros,
                                     const LinhasImpressaoLog &linhas, const SaidaListagem &saida = {});
