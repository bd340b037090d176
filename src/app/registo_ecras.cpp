/*
 * Holds the table of screens, finds an entry by its form name in any letter case, and attaches to
 * it the functions that build and load the screen. Loads given to `registarFabrica` are stored
 * wrapped by `aberturaLimitada`, so whoever runs an entry's load gets the bounded wait without
 * asking for it. `problemas` checks the table against itself and against the widgets its factories
 * build, without running a load; an empty result means no mismatch was found.
 */
#include "app/registo_ecras.h"

#include "app/acessos_chaves.h"
#include "services/leitura_limitada.h"

#include <QSet>
#include <QWidget>

#include <algorithm>

namespace {

// Every screen's load, whatever it reads and however it reports a failed read, waits for tables
// another session holds whole one bound in all; past it the screen is not shown and the user is
// told which table and who holds it (the gate drops a screen whose load throws).
EntradaEcra::Carga aberturaLimitada(const QString &caption, EntradaEcra::Carga carrega)
{
    // Caption and load are held by value because the stored function outlives this call.
    return [caption, carrega = std::move(carrega)](QWidget *w) {
        // With `CriandoAcessos` set the load runs directly, with no bound on its waits.
        if (CriandoAcessos) {
            carrega(w);
            return;
        }
        AberturaLimitada::executaOuLanca(QStringLiteral("O ecrã «") + caption + QStringLiteral("» não abriu"),
                                         [&] { carrega(w); });
    };
}

} // namespace

RegistoEcras::RegistoEcras(QList<EntradaEcra> entradas) : m_entradas(std::move(entradas)) {}

const EntradaEcra *RegistoEcras::entrada(QStringView form) const
{
    for (const EntradaEcra &e : m_entradas)
        if (QStringView(e.form).compare(form, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool RegistoEcras::registarFabrica(QStringView form, EntradaEcra::Fabrica constroi, EntradaEcra::Carga carrega)
{
    for (EntradaEcra &e : m_entradas)
        if (QStringView(e.form).compare(form, Qt::CaseInsensitive) == 0) {
            e.constroi = std::move(constroi);
            // An empty load stays empty: once wrapped it would test as set with nothing to run.
            e.carrega = carrega ? aberturaLimitada(e.caption, std::move(carrega)) : EntradaEcra::Carga();
            return true;
        }
    // An unlisted form is refused, not added: the table's entries are fixed at construction.
    return false;
}

RegistoEcras &RegistoEcras::programa()
{
    static RegistoEcras registo(ecrasDoPrograma());
    return registo;
}

QStringList RegistoEcras::problemas() const
{
    QStringList r;
    QSet<QString> forms, captions;
    // Sorts a copy, so the order in which buttons are listed or found makes no difference.
    auto ordenados = [](QList<BotaoEcra> botoes) {
        std::sort(botoes.begin(), botoes.end(), [](const BotaoEcra &a, const BotaoEcra &b) {
            return a.ctrl != b.ctrl ? a.ctrl < b.ctrl : a.caption < b.caption;
        });
        return botoes;
    };
    for (const EntradaEcra &e : m_entradas) {
        // Compared in lower case because `entrada` ignores case and returns the first match: after
        // "frmA", an entry "FRMA" could never be reached.
        if (forms.contains(e.form.toLower()))
            r << e.form + QStringLiteral(": form repetido");
        if (captions.contains(e.caption.toLower()))
            r << e.form + QStringLiteral(": caption repetida");
        forms.insert(e.form.toLower());
        captions.insert(e.caption.toLower());

        const QString chave = ChaveEcra(e.form, e.caption);
        if (chave.size() > LarguraChave)
            r << e.form + QStringLiteral(": chave com mais de 120 caracteres");
        for (const BotaoEcra &b : e.botoes) {
            if (!nomeDeBotao(b.ctrl))
                r << e.form + QStringLiteral(": ") + b.ctrl + QStringLiteral(" não é um botão");
            // Built on the screen's key, so a button's key can be too long where the screen's own
            // key fits.
            if (ChaveBotao(chave, b.ctrl).size() > LarguraChave)
                r << e.form + QStringLiteral(": chave de ") + b.ctrl + QStringLiteral(" com mais de 120 caracteres");
        }
        if (!e.temFabrica())
            continue;

        // Declared before `w`, so it is still in place when the widget is destroyed at the end of
        // the pass.
        const ModoInventario modo;
        std::unique_ptr<QWidget> w;
        try {
            w = e.constroi();
        } catch (const std::exception &x) {
            r << e.form + QStringLiteral(": a construção falhou: ") + QString::fromUtf8(x.what());
            continue;
        }
        if (!w) {
            r << e.form + QStringLiteral(": a fábrica não construiu o ecrã");
            continue;
        }
        // Exact, unlike the lookup: a difference in case alone is reported.
        if (w->objectName() != e.form)
            r << e.form + QStringLiteral(": objectName ") + w->objectName();
        if (w->windowTitle() != e.caption)
            r << e.form + QStringLiteral(": título ") + w->windowTitle();
        if (ordenados(botoesDe(w.get())) != ordenados(e.botoes))
            r << e.form + QStringLiteral(": botões diferentes do manifesto");
    }
    return r;
}
