#pragma once
// What the user reads when long work (an import, a restore, an export, a report's output) runs
// out of memory: the work stops, what it held is freed, and the program goes on.

#include <QString>

namespace MemoriaEsgotada {

// "O ficheiro "<nome>" é demasiado grande para a memória disponível."
QString ficheiro(const QString &nome);
// "O relatório "<titulo>" é demasiado grande para a memória disponível."
QString relatorio(const QString &titulo);
// "A operação é demasiado grande para a memória disponível e foi interrompida.": work of
// any other kind, stopped where it ran out.
QString operacao();

} // namespace MemoriaEsgotada
