/*
 * Puts a name or title into fixed messages. The fixed text is compiled in, so operacao() needs no
 * heap memory, while the other two allocate their result.
 */
#include "util/memoria_esgotada.h"

namespace MemoriaEsgotada {

QString ficheiro(const QString &nome)
{
    return QStringLiteral("O ficheiro \"%1\" é demasiado grande para a memória disponível.").arg(nome);
}

QString relatorio(const QString &titulo)
{
    return QStringLiteral("O relatório \"%1\" é demasiado grande para a memória disponível.").arg(titulo);
}

QString operacao()
{
    return QStringLiteral("A operação é demasiado grande para a memória disponível e foi interrompida.");
}

} // namespace MemoriaEsgotada
