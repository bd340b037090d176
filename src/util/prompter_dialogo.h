#pragma once
// The program's prompter: the message dialog for the alert operations and a plain Qt
// message box titled "Zelvani" for the system message box.

#include "util/prompter.h"

#include <memory>

class frmAlert;

class PrompterDialogo final : public Prompter {
public:
    PrompterDialogo();
    ~PrompterDialogo() override;
    PrompterDialogo(const PrompterDialogo &) = delete;
    PrompterDialogo &operator=(const PrompterDialogo &) = delete;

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
    int naoVoltaVer() const override;

    // The loaded dialog, or nullptr (the operations other than information unload it).
    frmAlert *dialogo() const { return m_dialogo.get(); }

private:
    frmAlert &carrega();
    void descarrega();

    std::unique_ptr<frmAlert> m_dialogo;
};

// The message dialog, the keyboard routine and the order of a click for every screen; the
// program keeps one for its whole run, made right after the application object.
class FiltroTeclado;
class OrdemDoClique;
class InterfaceUtilizador {
public:
    InterfaceUtilizador();
    ~InterfaceUtilizador();
    InterfaceUtilizador(const InterfaceUtilizador &) = delete;
    InterfaceUtilizador &operator=(const InterfaceUtilizador &) = delete;

private:
    PrompterDialogo m_prompter;
    Prompter *m_anterior = nullptr;
    std::unique_ptr<FiltroTeclado> m_teclado;
    std::unique_ptr<OrdemDoClique> m_clique;
};
