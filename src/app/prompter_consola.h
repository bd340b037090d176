#pragma once
// The prompter of a run with nobody at the screen (`zelvani --verifica-entrada`): each message
// is written to the standard error, title first, and answered at once as Esc would answer it,
// so that no window ever waits for a key. Installed for the object's lifetime.

#include "util/prompter.h"

class PrompterConsola final : public Prompter {
public:
    PrompterConsola();
    ~PrompterConsola() override;
    PrompterConsola(const PrompterConsola &) = delete;
    PrompterConsola &operator=(const PrompterConsola &) = delete;

    int messageBox(const QString &text, IconeCaixa icon) override;
    int alertInfo(const QString &titulo, const QString &mensagem, int icon, const QString &capBotao) override;
    int alertYesNo(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                   const QString &capBotao1, const QString &capBotao2, int defaultIndex, int escIndex) override;
    int alert3Op(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                 const QString &capBotao1, const QString &capBotao2, const QString &capBotao3, int defaultIndex,
                 int escIndex) override;
    int alert4Op(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                 const QString &capBotao1, const QString &capBotao2, const QString &capBotao3,
                 const QString &capBotao4, int defaultIndex, int escIndex) override;
    int alertDelete(const QString &titulo, const QString &mensagem, const QString &pergunta) override;
    int alertList(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                  QString &capBotao1, QString &capBotao2, int defaultIndex, const QVariantList &list) override;

protected:
    int mostraErro(const QString &formCaption, const QString &procName, int passo, qint32 errorNumber,
                   const QString &errorDescription, const ErrorInfo *pending) override;

private:
    Prompter *m_anterior = nullptr;
};
