/*
 * Prints the texts of each box to the standard error through `escreve` and returns at once,
 * without reading any input. Where the caller passes Esc and default indexes, `respostaEsc` picks
 * the answer from them; the other methods return a fixed number. The alert methods also call
 * `m_opcoes.repoe()` before returning, which the message box and the error report do not. The
 * object takes the place of the installed prompter and puts that one back when destroyed, so
 * overlapping instances must go in the reverse order of their making.
 */
#include "app/prompter_consola.h"

#include "util/relatorio_erro.h"

#include <QStringList>

#include <cstdio>

namespace {

// The program's texts break lines with "\r" (and "\r\n"): on a terminal a lone "\r" would
// write the next line over the first.
void escreve(std::initializer_list<QString> partes)
{
    QStringList linhas;
    for (const QString &p : partes) {
        // A blank title or question is dropped, so it leaves no empty line in the output.
        if (p.trimmed().isEmpty())
            continue;
        QString t = p;
        // The pair goes first: with the lone "\r" replaced before it, "a\r\nb" would become
        // "a\n\nb" and gain an empty line.
        t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        linhas << t;
    }
    std::fputs(qUtf8Printable(linhas.join(u'\n') + u'\n'), stderr);
    std::fflush(stderr);
}

// The button Esc presses: `escIndex` when it names one of the `botoes` shown, else the default.
int respostaEsc(int escIndex, int defaultIndex, int botoes)
{
    // Buttons count from 1. With two buttons, an `escIndex` of 2 answers 2, while 0 or 3 falls
    // back to `defaultIndex`, which is returned unchecked.
    return escIndex >= 1 && escIndex <= botoes ? escIndex : defaultIndex;
}

} // namespace

PrompterConsola::PrompterConsola() : m_anterior(Prompter::instalar(this)) {}

PrompterConsola::~PrompterConsola() { Prompter::instalar(m_anterior); }

int PrompterConsola::messageBox(const QString &text, IconeCaixa)
{
    escreve({QStringLiteral("Zelvani"), text});
    return 1;
}

int PrompterConsola::alertInfo(const QString &titulo, const QString &mensagem, int, const QString &)
{
    escreve({titulo, mensagem});
    m_opcoes.repoe();
    return 1;
}

int PrompterConsola::alertYesNo(const QString &titulo, const QString &mensagem, const QString &pergunta, int,
                                const QString &, const QString &, int defaultIndex, int escIndex)
{
    escreve({titulo, mensagem, pergunta});
    m_opcoes.repoe();
    return respostaEsc(escIndex, defaultIndex, 2);
}

int PrompterConsola::alert3Op(const QString &titulo, const QString &mensagem, const QString &pergunta, int,
                              const QString &, const QString &, const QString &, int defaultIndex, int escIndex)
{
    escreve({titulo, mensagem, pergunta});
    m_opcoes.repoe();
    return respostaEsc(escIndex, defaultIndex, 3);
}

int PrompterConsola::alert4Op(const QString &titulo, const QString &mensagem, const QString &pergunta, int,
                              const QString &, const QString &, const QString &, const QString &, int defaultIndex,
                              int escIndex)
{
    escreve({titulo, mensagem, pergunta});
    m_opcoes.repoe();
    return respostaEsc(escIndex, defaultIndex, 4);
}

int PrompterConsola::alertDelete(const QString &titulo, const QString &mensagem, const QString &pergunta)
{
    escreve({titulo, mensagem, pergunta});
    m_opcoes.repoe();
    return 2; // "&Não": nothing is deleted unasked
}

int PrompterConsola::alertList(const QString &titulo, const QString &mensagem, const QString &pergunta, int,
                               QString &capBotao1, QString &capBotao2, int, const QVariantList &)
{
    // The captions are in-out parameters: the caller gets the defaults back even though no list is
    // shown, and a caption it has set stays.
    if (capBotao1.isEmpty())
        capBotao1 = QStringLiteral("&Selecionar");
    if (capBotao2.isEmpty())
        capBotao2 = QStringLiteral("&Cancelar");
    escreve({titulo, mensagem, pergunta});
    m_opcoes.repoe();
    return 0;
}

int PrompterConsola::mostraErro(const QString &formCaption, const QString &procName, int passo, qint32 errorNumber,
                                const QString &errorDescription, const ErrorInfo *pending)
{
    escreve({QStringLiteral("Erro de Execução:"),
             ComporRelatorioErro(formCaption, procName, passo, errorNumber, errorDescription, pending)});
    return 1;
}
