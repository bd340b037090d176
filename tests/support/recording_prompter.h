#pragma once
// The prompter double: records every message the code under test shows and answers from a
// script. An empty script answers as Enter would; the scripted answers `Enter` and `Esc` answer
// as those keys would. Installed for the object's lifetime.

#include "util/prompter.h"

#include <QList>
#include <QStringList>

struct PromptCall {
    QString operation;        // "messageBox", "alertInfo", "alertYesNo", ..., "alertError"
    QString titulo;           // alertError: the form caption
    QString mensagem;         // messageBox: the text; alertError: the procedure name
    QString pergunta;
    int icon = 0;             // messageBox: the IconeCaixa as int; alertError: the step
    QStringList botoes;
    int defaultIndex = 0;
    QVariantList lista;
    qint32 errorNumber = 0;   // alertError only
    QString errorDescription; // alertError only
    int escIndex = 0;         // the button Esc presses (1-based)
    int escAnswer = 0;        // what Esc answers
};

class RecordingPrompter final : public Prompter {
public:
    RecordingPrompter() { m_antigo = Prompter::instalar(this); }
    ~RecordingPrompter() override { Prompter::instalar(m_antigo); }
    RecordingPrompter(const RecordingPrompter &) = delete;
    RecordingPrompter &operator=(const RecordingPrompter &) = delete;

    QList<PromptCall> calls;
    QList<int> answers; // taken from the front, one per operation

    // Scripted answers standing for a key: the answer of the default button, or of the Esc one.
    static constexpr int Enter = -1000;
    static constexpr int Esc = -1027;

    void clear() { calls.clear(); answers.clear(); }
    // Operations recorded, in order ("alertInfo", "alertError", ...).
    QStringList operations() const;

    int messageBox(const QString &text, IconeCaixa icon) override;
    int alertInfo(const QString &titulo, const QString &mensagem, int icon, const QString &capBotao) override;
    int alertYesNo(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                   const QString &capBotao1, const QString &capBotao2, int defaultIndex, int escIndex) override;
    int alert3Op(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                 const QString &capBotao1, const QString &capBotao2, const QString &capBotao3,
                 int defaultIndex, int escIndex) override;
    int alert4Op(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                 const QString &capBotao1, const QString &capBotao2, const QString &capBotao3,
                 const QString &capBotao4, int defaultIndex, int escIndex) override;
    int alertDelete(const QString &titulo, const QString &mensagem, const QString &pergunta) override;
    int alertList(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                  QString &capBotao1, QString &capBotao2, int defaultIndex, const QVariantList &list) override;
    int mostraErro(const QString &formCaption, const QString &procName, int passo, qint32 errorNumber,
                   const QString &errorDescription, const ErrorInfo *pending) override;

private:
    int answer(PromptCall call, int enter);
    Prompter *m_antigo = nullptr;
};
