/*
 * Shows alerts and questions in a frmAlert made on demand, and plain system texts in a
 * QMessageBox. Each question goes through carrega, the dialog's own operation and descarrega, and
 * returns the number the dialog gave. alertInfo leaves the dialog loaded, and error reports, once
 * composed into text, go the same way. InterfaceUtilizador installs this prompter and holds the
 * keyboard and click objects beside it for as long as it lives.
 */
#include "util/prompter_dialogo.h"

#include "util/controlo_clique.h"
#include "util/frm_alert.h"
#include "util/relatorio_erro.h"
#include "util/teclado.h"

#include <QApplication>
#include <QMessageBox>

// Constructor and destructor are defined here because the header only declares frmAlert, and
// unique_ptr needs the complete type to delete it.
PrompterDialogo::PrompterDialogo() = default;
PrompterDialogo::~PrompterDialogo() = default;

frmAlert &PrompterDialogo::carrega()
{
    // A dialog left loaded by alertInfo is used again; after a question there is none, and a new
    // one is made.
    if (!m_dialogo)
        m_dialogo = std::make_unique<frmAlert>(m_opcoes);
    return *m_dialogo;
}

void PrompterDialogo::descarrega()
{
    // Later, not now: the operation may have been reached from inside the dialog.
    if (m_dialogo)
        m_dialogo.release()->deleteLater();
}

int PrompterDialogo::messageBox(const QString &text, IconeCaixa icon)
{
    QMessageBox::Icon i = QMessageBox::NoIcon;
    switch (icon) {
    case IconeCaixa::Nenhum: break;
    case IconeCaixa::Critico: i = QMessageBox::Critical; break;
    case IconeCaixa::Pergunta: i = QMessageBox::Question; break;
    case IconeCaixa::Exclamacao: i = QMessageBox::Warning; break;
    case IconeCaixa::Informacao: i = QMessageBox::Information; break;
    }
    QString texto = text;
    // The pairs go first: replacing each \r alone would turn one \r\n into two line breaks.
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QMessageBox caixa(i, QStringLiteral("Zelvani"), texto, QMessageBox::Ok, QApplication::activeWindow());
    // Without this Qt may take a text with tags for rich text and not show it as written.
    caixa.setTextFormat(Qt::PlainText);
    caixa.exec();
    return 1;
}

int PrompterDialogo::alertInfo(const QString &titulo, const QString &mensagem, int icon, const QString &capBotao)
{
    // Not unloaded here: with a descarrega, naoVoltaVer would answer 0 after every information
    // dialog.
    return carrega().AlertInfo(titulo, mensagem, icon, capBotao);
}

int PrompterDialogo::alertYesNo(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                                const QString &capBotao1, const QString &capBotao2, int defaultIndex, int escIndex)
{
    // The answer is kept in a local because descarrega gives the dialog up before the return.
    const int r =
        carrega().AlertYesNo(titulo, mensagem, pergunta, icon, capBotao1, capBotao2, defaultIndex, escIndex);
    descarrega();
    return r;
}

int PrompterDialogo::alert3Op(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                              const QString &capBotao1, const QString &capBotao2, const QString &capBotao3,
                              int defaultIndex, int escIndex)
{
    const int r = carrega().Alert3Op(titulo, mensagem, pergunta, icon, capBotao1, capBotao2, capBotao3,
                                     defaultIndex, escIndex);
    descarrega();
    return r;
}

int PrompterDialogo::alert4Op(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                              const QString &capBotao1, const QString &capBotao2, const QString &capBotao3,
                              const QString &capBotao4, int defaultIndex, int escIndex)
{
    const int r = carrega().Alert4Op(titulo, mensagem, pergunta, icon, capBotao1, capBotao2, capBotao3, capBotao4,
                                     defaultIndex, escIndex);
    descarrega();
    return r;
}

int PrompterDialogo::alertDelete(const QString &titulo, const QString &mensagem, const QString &pergunta)
{
    const int r = carrega().AlertDelete(titulo, mensagem, pergunta);
    descarrega();
    return r;
}

int PrompterDialogo::alertList(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                               QString &capBotao1, QString &capBotao2, int defaultIndex, const QVariantList &list)
{
    const int r = carrega().AlertList(titulo, mensagem, pergunta, icon, capBotao1, capBotao2, defaultIndex, list);
    descarrega();
    return r;
}

int PrompterDialogo::mostraErro(const QString &formCaption, const QString &procName, int passo, qint32 errorNumber,
                                const QString &errorDescription, const ErrorInfo *pending)
{
    const QString relatorio = ComporRelatorioErro(formCaption, procName, passo, errorNumber, errorDescription, pending);
    // Through alertInfo the dialog stays loaded, so naoVoltaVer called after a report asks the
    // dialog that showed it.
    return alertInfo(QStringLiteral("Erro de Execução:"), relatorio, 3, QStringLiteral("&Ok"));
}

int PrompterDialogo::naoVoltaVer() const
{
    // A question unloads the dialog and the answer becomes 0, so it has to be read before the next
    // question.
    return m_dialogo ? m_dialogo->NaoVoltaVer() : 0;
}

// Members are built in the order the header declares them: m_prompter is complete before it is
// installed, and the keyboard and click objects come after.
InterfaceUtilizador::InterfaceUtilizador()
    : m_anterior(Prompter::instalar(&m_prompter)), m_teclado(std::make_unique<FiltroTeclado>()),
      m_clique(std::make_unique<OrdemDoClique>())
{
}

InterfaceUtilizador::~InterfaceUtilizador()
{
    // Runs before the members are destroyed, so the global pointer leaves m_prompter while it
    // still exists. Two such objects must end in the reverse order of their making, or a dead
    // prompter would be put back.
    Prompter::instalar(m_anterior);
}
