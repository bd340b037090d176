/*
 * Turns an error into report text and a caught exception into an error record. ErroDeExcepcao
 * yields an ErrorInfo that can be passed to ComporRelatorioErro as the pending error.
 */
#include "util/relatorio_erro.h"

#include "util/ediv.h"
#include "util/erros_numeros.h"

#include <QStringList>
#include <new>
#include <stdexcept>

QString ComporRelatorioErro(const QString &FormCaption, const QString &ProcName, int Passo, qint32 ErrorNumber,
                            const QString &ErrorDescription, const ErrorInfo *pendente)
{
    // A record with number 0 means no error is pending, so the number and description then both
    // come from the arguments, never one from each.
    const bool haPendente = pendente && pendente->number != 0;
    const qint32 numero = haPendente ? pendente->number : ErrorNumber;
    const QString descricao = haPendente ? pendente->description : ErrorDescription;

    QStringList linhas;
    linhas << QStringLiteral("Nome da opção:") + FormCaption;
    if (!EDiv::TrimBrancos(ProcName).isEmpty())
        linhas << QStringLiteral("Procedimento: ") + ProcName;
    if (Passo != 0)
        linhas << QStringLiteral("Passo: ") + QString::number(Passo);
    if (pendente && !pendente->source.isEmpty())
        linhas << QStringLiteral("Fonte: ") + pendente->source;
    // A number without a known text simply loses this line. The caption, number and internal
    // description lines are present in every report, even when their values are empty.
    const QString explicacao = TextoErro(numero);
    if (!explicacao.isEmpty())
        linhas << QStringLiteral("Descrição do Erro: ") + explicacao;
    linhas << QStringLiteral("Número do Erro: ") + QString::number(numero);
    linhas << QStringLiteral("Descrição do Erro (Interna):") + descricao;
    return linhas.join(u'\r');
}

ErrorInfo ErroDeExcepcao(const std::exception &e)
{
    // A RuntimeError already carries its full record, including the source and the server's
    // fields, so it is returned unchanged.
    if (const auto *r = dynamic_cast<const RuntimeError *>(&e))
        return r->info();
    // The value for a kind not matched below: std::invalid_argument gives 5, while
    // std::out_of_range gives 9. The casts match derived classes too.
    qint32 numero = ErroNumero::ArgumentoInvalido;
    if (dynamic_cast<const std::bad_alloc *>(&e))
        numero = 7;
    else if (dynamic_cast<const std::out_of_range *>(&e))
        numero = ErroNumero::IndiceForaDoAlcance;
    else if (dynamic_cast<const std::overflow_error *>(&e) || dynamic_cast<const std::range_error *>(&e))
        numero = ErroNumero::Overflow;
    return ErrorInfo{numero, QStringLiteral("Zelvani"), QString::fromLocal8Bit(e.what())};
}
