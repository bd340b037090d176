/*
 * Keeps the process-wide prompter behind one pointer and decides which failure reports reach the
 * user. The pointer starts at a quiet prompter that logs and answers without waiting; instalar
 * swaps it. alertError and alertFalha first ask whether the watcher has taken the failure over,
 * and only if not do they call the virtual mostraErro or alertInfo.
 */
#include "util/prompter.h"

#include "util/ligacao_perdida.h"
#include "util/vigia_esperas.h"

#include <QDebug>

namespace {

// Used before the dialog is installed (and by command-line tools): logs and takes the default.
class PrompterSilencioso final : public Prompter {
public:
    int messageBox(const QString &text, IconeCaixa) override { qWarning().noquote() << text; return 1; }
    int alertInfo(const QString &t, const QString &m, int, const QString &) override { log(t, m); return 1; }
    int alertYesNo(const QString &t, const QString &m, const QString &, int, const QString &, const QString &,
                   int d, int) override { log(t, m); return d; }
    int alert3Op(const QString &t, const QString &m, const QString &, int, const QString &, const QString &,
                 const QString &, int d, int) override { log(t, m); return d; }
    int alert4Op(const QString &t, const QString &m, const QString &, int, const QString &, const QString &,
                 const QString &, const QString &, int d, int) override { log(t, m); return d; }
    // No default index comes with a deletion, so the answer is fixed at the second button.
    int alertDelete(const QString &t, const QString &m, const QString &) override { log(t, m); return 2; }
    int alertList(const QString &t, const QString &m, const QString &, int, QString &c1, QString &c2, int,
                  const QVariantList &) override
    {
        if (c1.isEmpty()) c1 = QStringLiteral("&Selecionar");
        if (c2.isEmpty()) c2 = QStringLiteral("&Cancelar");
        log(t, m);
        // defaultIndex is not used: with nobody to choose, no entry is chosen.
        return 0;
    }
    int mostraErro(const QString &f, const QString &p, int, qint32 n, const QString &d, const ErrorInfo *e) override
    {
        // A pending error with a nonzero number supplies both number and description; otherwise
        // both come from the arguments, so the two are not mixed.
        qWarning().noquote() << f << p << (e && e->number ? e->number : n) << (e && e->number ? e->description : d);
        return 1;
    }

private:
    static void log(const QString &t, const QString &m) { qWarning().noquote() << t << m; }
};

PrompterSilencioso g_silencioso;
// Never null, so actual dereferences it unchecked. An installed prompter is not owned and must
// stay alive until it is replaced.
Prompter *g_actual = &g_silencioso;

} // namespace

Prompter &Prompter::actual() { return *g_actual; }

Prompter *Prompter::instalar(Prompter *p)
{
    Prompter *antigo = g_actual;
    g_actual = p ? p : &g_silencioso;
    return antigo;
}

int Prompter::alertFalha(const QString &titulo, const QString &mensagem, int icon, const QString &capBotao)
{
    if (perdaEntregueAoVigia())
        return 1;
    return alertInfo(titulo, mensagem, icon, capBotao);
}

int Prompter::alertError(const QString &formCaption, const QString &procName, int passo, qint32 errorNumber,
                         const QString &errorDescription, const ErrorInfo *pending)
{
    // The pending error's number is the one tested when there is a pending error; the second test
    // is skipped once the first is true.
    if (perdaEntregueAoVigia() || esperaFaladaPeloVigia(pending ? pending->number : errorNumber))
        return 1;
    return mostraErro(formCaption, procName, passo, errorNumber, errorDescription, pending);
}
