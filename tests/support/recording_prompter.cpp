/*
 * Turns each kind of dialog into one recorded PromptCall and one integer answer. Every dialog
 * method builds its record, adds to it what Esc would do, and hands it to answer(), the single
 * place that appends to calls and consumes the script. The records therefore stand in the order
 * the dialogs were asked, and one scripted answer is used up per dialog, whatever its kind.
 */
#include "support/recording_prompter.h"

QStringList RecordingPrompter::operations() const
{
    QStringList ops;
    for (const PromptCall &c : calls)
        ops << c.operation;
    return ops;
}

namespace {

// The button Esc presses among `botoes` shown ones: its own when it names one, else the default;
// 0 when neither is shown.
int botaoEsc(int botoes, int defaultIndex, int escIndex)
{
    // Buttons count from 1, so 0 or a number past the last button names none. With two buttons and
    // default 1, escIndex 2 gives 2, while escIndex 0 or 3 falls back to 1.
    const int b = (escIndex >= 1 && escIndex <= botoes) ? escIndex : defaultIndex;
    return (b >= 1 && b <= botoes) ? b : 0;
}

// Sets the two Esc fields afterwards, because the callers' brace lists stop at errorDescription
// and leave both at 0.
PromptCall comEsc(PromptCall call, int escIndex, int escAnswer)
{
    call.escIndex = escIndex;
    call.escAnswer = escAnswer;
    return call;
}

} // namespace

int RecordingPrompter::answer(PromptCall call, int enter)
{
    // Taken out before the record is moved into calls, since call is not to be relied on after the
    // move.
    const int esc = call.escAnswer;
    calls << std::move(call);
    m_opcoes.repoe();
    const int r = answers.isEmpty() ? Enter : answers.takeFirst();
    // Only the two key sentinels are translated. Any other scripted number is returned as it
    // stands, without being compared with the buttons shown.
    return r == Enter ? enter : r == Esc ? esc : r;
}

int RecordingPrompter::messageBox(const QString &text, IconeCaixa icon)
{
    return answer(comEsc({QStringLiteral("messageBox"), QStringLiteral("Zelvani"), text, {}, static_cast<int>(icon),
                          {QStringLiteral("OK")}, 1, {}, 0, {}},
                         1, 1),
                  1);
}

int RecordingPrompter::alertInfo(const QString &titulo, const QString &mensagem, int icon, const QString &capBotao)
{
    return answer(comEsc({QStringLiteral("alertInfo"), titulo, mensagem, {}, icon, {capBotao}, 1, {}, 0, {}}, 1, 1),
                  1);
}

int RecordingPrompter::alertYesNo(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                                  const QString &capBotao1, const QString &capBotao2, int defaultIndex,
                                  int escIndex)
{
    // The record keeps this resolved button rather than the escIndex passed in, and it is also the
    // answer. With default 2 and escIndex 0, the record says 2 and a scripted Esc returns 2.
    const int esc = botaoEsc(2, defaultIndex, escIndex);
    return answer(comEsc({QStringLiteral("alertYesNo"), titulo, mensagem, pergunta, icon, {capBotao1, capBotao2},
                          defaultIndex, {}, 0, {}},
                         esc, esc),
                  defaultIndex);
}

int RecordingPrompter::alert3Op(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                                const QString &capBotao1, const QString &capBotao2, const QString &capBotao3,
                                int defaultIndex, int escIndex)
{
    const int esc = botaoEsc(3, defaultIndex, escIndex);
    return answer(comEsc({QStringLiteral("alert3Op"), titulo, mensagem, pergunta, icon,
                          {capBotao1, capBotao2, capBotao3}, defaultIndex, {}, 0, {}},
                         esc, esc),
                  defaultIndex);
}

int RecordingPrompter::alert4Op(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                                const QString &capBotao1, const QString &capBotao2, const QString &capBotao3,
                                const QString &capBotao4, int defaultIndex, int escIndex)
{
    const int esc = botaoEsc(4, defaultIndex, escIndex);
    return answer(comEsc({QStringLiteral("alert4Op"), titulo, mensagem, pergunta, icon,
                          {capBotao1, capBotao2, capBotao3, capBotao4}, defaultIndex, {}, 0, {}},
                         esc, esc),
                  defaultIndex);
}

int RecordingPrompter::alertDelete(const QString &titulo, const QString &mensagem, const QString &pergunta)
{
    // Enter and Esc both lead to the second button, so an empty script declines the deletion; a
    // test that wants it carried out has to script 1.
    return answer(comEsc({QStringLiteral("alertDelete"), titulo, mensagem, pergunta, 4,
                          {QStringLiteral("&Sim"), QStringLiteral("&Não")}, 2, {}, 0, {}},
                         2, 2),
                  2);
}

int RecordingPrompter::alertList(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                                 QString &capBotao1, QString &capBotao2, int defaultIndex, const QVariantList &list)
{
    // The captions are references: a blank one is replaced in the caller's own variable as well as
    // in the record.
    if (capBotao1.isEmpty())
        capBotao1 = QStringLiteral("&Selecionar");
    if (capBotao2.isEmpty())
        capBotao2 = QStringLiteral("&Cancelar");
    QVariantList shown;
    for (const QVariant &v : list)
        if (!v.toString().isEmpty())
            shown << v;
    // The default counts the rows left once blank ones are dropped. For "A", "", "B", a default of
    // 2 is "B", while 3 is out of range and makes Enter answer 0. The record still keeps the
    // defaultIndex that was passed.
    const int enter = (defaultIndex >= 1 && defaultIndex <= shown.size()) ? defaultIndex : 0;
    // Esc presses the second button, which chooses nothing.
    return answer(comEsc({QStringLiteral("alertList"), titulo, mensagem, pergunta, icon, {capBotao1, capBotao2},
                          defaultIndex, shown, 0, {}},
                         2, 0),
                  enter);
}

int RecordingPrompter::mostraErro(const QString &formCaption, const QString &procName, int passo,
                                  qint32 errorNumber, const QString &errorDescription, const ErrorInfo *pending)
{
    // A pending error with a non-zero number replaces both the number and the description passed
    // in; a null pointer or a number of 0 leaves the passed ones in the record.
    const bool pendente = pending && pending->number != 0;
    return answer(comEsc({QStringLiteral("alertError"), formCaption, procName, {}, passo, {QStringLiteral("&Ok")}, 1,
                          {}, pendente ? pending->number : errorNumber,
                          pendente ? pending->description : errorDescription},
                         1, 1),
                  1);
}
