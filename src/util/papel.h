#pragma once
// Paper sizes by the classic printer paper codes that stored report settings keep
// (the keys of EDiv::FillListaPrinterPaperSize).

#include <QPageSize>

namespace papel {

// A4 9, Letter 1, Legal 5, A3 8, A5 11, Tabloid 3, Executive 7, B5 13; any other size 256
// ("Definido", user-defined).
int codigoDoTamanho(QPageSize::PageSizeId id);

} // namespace papel
