#include "app/acessos_arvore.h"

#include "app/acessos_chaves.h"
#include "util/ediv.h"

namespace {

bool marcado(const QVariant &value) { return !value.isNull() && value.toInt() != 0; }

} // namespace

QSet<QString> chavesSemNo(const RegistoEcras &registo)
{
    // Keys compare without regard to case: `cmdSim` (no row) and `cmdsim` (a row) share one.
    QSet<QString> semRegisto, comRegisto;
    for (const EntradaEcra &e : registo.entradas()) {
        const QString chaveEcra = ChaveEcra(e.form, e.caption);
        for (const BotaoEcra &b : e.botoes) {
            const QString chave = ChaveBotao(chaveEcra, b.ctrl).toUpper();
            if (botaoSemRegisto(b.ctrl, b.caption) || legendaBotao(b.caption).isEmpty())
                semRegisto.insert(chave);
            else
                comRegisto.insert(chave);
        }
    }
    return semRegisto.subtract(comRegisto);
}

QList<NoAcesso> nosDaArvore(const QList<LinhaAcesso> &linhas, const QSet<QString> &chavesSemNo)
{
    QList<NoAcesso> nos;
    QString chaveAplicacao;   // upper case
    QString ecraActual;       // form + caption of the current screen
    int posEcraActual = -1;   // its node (the application's, before any screen)

    auto abreAplicacao = [&](const LinhaAcesso &l) {
        nos << NoAcesso{TipoNo::Aplicacao, l.chave, l.chave, marcado(l.value), -1};
        chaveAplicacao = l.chave.toUpper();
        ecraActual = l.form + l.caption;
        posEcraActual = int(nos.size()) - 1;
    };

    for (const LinhaAcesso &l : linhas) {
        if (nos.isEmpty() || !l.chave.toUpper().startsWith(chaveAplicacao)) {
            abreAplicacao(l);
            continue;
        }
        int posAplicacao = posEcraActual;
        while (nos.at(posAplicacao).pai >= 0)
            posAplicacao = nos.at(posAplicacao).pai;
        if (l.form + l.caption != ecraActual) {
            nos << NoAcesso{TipoNo::Ecra, l.chave, l.caption, marcado(l.value), posAplicacao};
            ecraActual = l.form + l.caption;
            posEcraActual = int(nos.size()) - 1;
            continue;
        }
        // By the key, never by the caption the row carries: a row's caption could be made to read
        // as a closing button's.
        if (chavesSemNo.contains(l.chave.toUpper()))
            continue;
        QString texto = legendaBotao(l.ctrlcap);
        if (texto.isEmpty()) // the control's name, after its screen's key
            texto = l.chave.mid(nos.at(posEcraActual).chave.size());
        nos << NoAcesso{TipoNo::Botao, l.chave, texto, marcado(l.value), posEcraActual};
    }
    return nos;
}

QStringList termosDaProcura(const QString &texto)
{
    QStringList termos;
    EDiv::StripString(texto, QStringLiteral("+"), termos);
    return termos;
}

bool textoCorresponde(const QString &texto, const QStringList &termos)
{
    const QString m = texto.toUpper();
    for (const QString &termo : termos) {
        if (termo.isEmpty()) {
            if (m.isEmpty())
                return false;
            continue;
        }
        if (!m.contains(termo.toUpper()))
            return false;
    }
    return true;
}

int procuraPosicao(const QStringList &textos, const QString &texto, int desde)
{
    const QStringList termos = termosDaProcura(texto);
    for (int pos = qMax(desde, 1); pos <= textos.size(); ++pos)
        if (textoCorresponde(textos.at(pos - 1), termos))
            return pos;
    return 0;
}
