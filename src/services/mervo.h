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

    // --- Text and validation helpers (mervo_textos.cpp) ---

    // --- Database connections (mervo_ligacoes.cpp) ---

    // --- One-value selects, row counts, next code and server date (mervo_selects.cpp) ---

    // --- Form and control helpers (mervo_forms.cpp) ---
};
