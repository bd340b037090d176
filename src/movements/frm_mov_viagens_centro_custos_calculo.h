#pragma once
// The arithmetic of the cost-centre split dialog: the equal split over ticked centres and the
// screen's unsaved split laid over the list of every centre.

#include "movements/viagens_dados.h"
#include "util/moeda.h"

#include <QList>

// 100 % shared by `n` ticked centres, top to bottom: each the rounded n-th part with
// `decimais` decimals, the last one what the others leave of 100, so the shares always add up
// to exactly 100. Empty for n <= 0.
QList<Moeda> PartesIguais(int n, int decimais);

// Every centre (`todos`, in their order) with the screen's rows laid over them: a centre the
// screen holds takes its NumRegisto, Peso and Valor; the others Peso and Valor 0; a screen
// centre missing from `todos` is appended at the end. Codes match without regard to case or
// trailing blanks.
QList<ViagemCCustoLista> SobrepoeCentrosDoEcra(QList<ViagemCCustoLista> todos, const QList<ViagemCCustoLista> &ecra);
