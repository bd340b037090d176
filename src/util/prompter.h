#pragma once
// Every message, question and error report of the program passes through one prompter.
// The program installs the dialog-based one; tests install a recording double that
// answers from a script, so no test ever waits on a modal window.

#include "util/runtime_error.h"

#include <QColor>
#include <QPointer>
#include <QObject>
#include <QString>
#include <QVariantList>

// Icon of the plain system message box.
enum class IconeCaixa { Nenhum, Critico, Pergunta, Exclamacao, Informacao };

// Options of the message dialog: set before one operation, reset after it.
struct OpcoesAlerta {
    QColor titleColor = Qt::black;
    bool fontToPOS = false;             // keeps its value across operations
    bool fontePOS = false;              // the second font is in use: until the next reset
    bool mostraNaoVoltaPerguntar = false;
    QString checkBoxCaption = QStringLiteral("Não &Voltar a Ver esta Mensagem");
    QString checkBoxLabel;
    int naoVoltaVerDefault = 0;
    QString linkLabel;
    QString linkDescription;
    QPointer<QObject> linkObject;
    QString linkObjectProcedure;
    QVariantList linkObjectArgs;

    // Switches every control of the dialog to the second font, or back.
    void setFontToPOS(bool pos)
    {
        fontToPOS = pos;
        fontePOS = pos;
    }

    // Shows the don't-show-again box with its caption and the explanation under it.
    void SetNaoVoltaPerguntar(bool mostra, const QString &caption, const QString &label)
    {
        mostraNaoVoltaPerguntar = mostra;
        checkBoxCaption = caption;
        checkBoxLabel = label;
    }

    // What the dialog restores after every operation.
    void repoe()
    {
        titleColor = Qt::black;
        fontePOS = false;
        mostraNaoVoltaPerguntar = false;
        naoVoltaVerDefault = 0;
        linkLabel.clear();
        linkDescription.clear();
        linkObject = nullptr;
        linkObjectProcedure.clear();
        linkObjectArgs.clear();
    }
};

class Prompter {
public:
    virtual ~Prompter() = default;

    // Plain system message box: title "Zelvani", one OK button; returns 1.
    virtual int messageBox(const QString &text, IconeCaixa icon) = 0;

    virtual int alertInfo(const QString &titulo, const QString &mensagem, int icon,
                          const QString &capBotao = QStringLiteral("&Ok")) = 0;
    // The choice questions return the 1-based number of the button pressed. Enter presses the
    // default button; Esc (and the window manager's close) presses button `escIndex`, or the
    // default button when `escIndex` names none of the shown buttons (0).
    virtual int alertYesNo(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                           const QString &capBotao1 = QStringLiteral("&Sim"),
                           const QString &capBotao2 = QStringLiteral("&Não"), int defaultIndex = 1,
                           int escIndex = 0) = 0;
    virtual int alert3Op(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                         const QString &capBotao1, const QString &capBotao2, const QString &capBotao3,
                         int defaultIndex = 1, int escIndex = 0) = 0;
    virtual int alert4Op(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                         const QString &capBotao1, const QString &capBotao2, const QString &capBotao3,
                         const QString &capBotao4, int defaultIndex = 1, int escIndex = 0) = 0;
    virtual int alertDelete(const QString &titulo,
                            const QString &mensagem = QStringLiteral("Tenha em atenção que a eliminação é irreversível!"),
                            const QString &pergunta = QStringLiteral("Confirma a eliminação?")) = 0;
    // Empty captions are written back as "&Selecionar" and "&Cancelar".
    // Returns the 1-based position of the chosen entry, or 0.
    virtual int alertList(const QString &titulo, const QString &mensagem, const QString &pergunta, int icon,
                          QString &capBotao1, QString &capBotao2, int defaultIndex, const QVariantList &list) = 0;
    // Run-time error report; `pending` is the error being handled, when there is one. Silent
    // (returns 1) while a lost connection waits to be mended: that operation's end is told then.
    int alertError(const QString &formCaption, const QString &procName = QString(), int passo = 0,
                   qint32 errorNumber = 0, const QString &errorDescription = QString(),
                   const ErrorInfo *pending = nullptr);

    // A failure told in its own words (a copy's, a tool's): alertInfo, silent (returns 1) as
    // alertError is when the shared connection was lost under it.
    int alertFalha(const QString &titulo, const QString &mensagem, int icon,
                   const QString &capBotao = QStringLiteral("&Ok"));

    // State of the don't-show-again box after the last information dialog.
    virtual int naoVoltaVer() const { return 0; }

    OpcoesAlerta &opcoes() { return m_opcoes; }

    // The process-wide prompter. Until one is installed, a quiet one answers each
    // operation with its default button.
    static Prompter &actual();
    // Installs `p` (not owned) and returns the one it replaces; nullptr restores the quiet one.
    static Prompter *instalar(Prompter *p);

protected:
    // What alertError shows.
    virtual int mostraErro(const QString &formCaption, const QString &procName, int passo, qint32 errorNumber,
                           const QString &errorDescription, const ErrorInfo *pending) = 0;

    OpcoesAlerta m_opcoes;
};
