#include "support/recording_prompter.h"

QStringList RecordingPrompter::operations() const
{
    QStringList ops;
    for (const PromptCall &c : calls)
        ops << c.operation;
    return ops;
}

int RecordingPrompter::answer(PromptCall call, int enter)
{
    calls << std::move(call);
    m_opcoes.repoe();
    return answers.isEmpty() ? enter : answers.takeFirst();
}

int RecordingPrompter::messageBox(const QString &text, IconeCaixa icon)
{
    return answer({QStringLiteral("messageBox"), QStringLiteral("Zelvani"), text, {}, static_cast<int>(icon),
                   {QStringLiteral("OK")}, 1, {}, 0, {}},
                  1);
}

int RecordingPrompter::alertInfo(const QString &titulo, const QString &mensagem, int icon, const QString &capBotao)
{
    return answer({QStringLiteral("alertInfo"), titulo, mensagem, {}, icon, {capBotao}, 1, {}, 0, {}}, 1);
}

int RecordingPrompter::alertYesNo(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                                  const QString &capBotao1, const QString &capBotao2, int defaultIndex)
{
    return answer({QStringLiteral("alertYesNo"), titulo, mensagem, pergunta, icon, {capBotao1, capBotao2},
                   defaultIndex, {}, 0, {}},
                  defaultIndex);
}

int RecordingPrompter::alert3Op(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                                const QString &capBotao1, const QString &capBotao2, const QString &capBotao3,
                                int defaultIndex)
{
    return answer({QStringLiteral("alert3Op"), titulo, mensagem, pergunta, icon, {capBotao1, capBotao2, capBotao3},
                   defaultIndex, {}, 0, {}},
                  defaultIndex);
}

int RecordingPrompter::alert4Op(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                                const QString &capBotao1, const QString &capBotao2, const QString &capBotao3,
                                const QString &capBotao4, int defaultIndex)
{
    return answer({QStringLiteral("alert4Op"), titulo, mensagem, pergunta, icon,
                   {capBotao1, capBotao2, capBotao3, capBotao4}, defaultIndex, {}, 0, {}},
                  defaultIndex);
}

int RecordingPrompter::alertDelete(const QString &titulo, const QString &mensagem, const QString &pergunta)
{
    return answer({QStringLiteral("alertDelete"), titulo, mensagem, pergunta, 4,
                   {QStringLiteral("&Sim"), QStringLiteral("&Não")}, 2, {}, 0, {}},
                  2);
}

int RecordingPrompter::alertList(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                                 QString &capBotao1, QString &capBotao2, int defaultIndex, const QVariantList &list)
{
    if (capBotao1.isEmpty())
        capBotao1 = QStringLiteral("&Selecionar");
    if (capBotao2.isEmpty())
        capBotao2 = QStringLiteral("&Cancelar");
    QVariantList shown;
    for (const QVariant &v : list)
        if (!v.toString().isEmpty())
            shown << v;
    const int enter = (defaultIndex >= 1 && defaultIndex <= shown.size()) ? defaultIndex : 0;
    return answer({QStringLiteral("alertList"), titulo, mensagem, pergunta, icon, {capBotao1, capBotao2},
                   defaultIndex, shown, 0, {}},
                  enter);
}

int RecordingPrompter::alertError(const QString &formCaption, const QString &procName, int passo,
                                  qint32 errorNumber, const QString &errorDescription, const ErrorInfo *pending)
{
    const bool pendente = pending && pending->number != 0;
    return answer({QStringLiteral("alertError"), formCaption, procName, {}, passo, {QStringLiteral("&Ok")}, 1, {},
                   pendente ? pending->number : errorNumber, pendente ? pending->description : errorDescription},
                  1);
}
