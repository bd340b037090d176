#include "app/acessos_arvore.h"

#include "app/acessos_chaves.h"
#include "util/ediv.h"

namespace {

bool semNo(const QString &ctrlcap)
{
    const QString m = EDiv::TrimBrancos(ctrlcap).toUpper();
    if (m.isEmpty())
        return true;
    for (const char *p : {"FECHA", "CANCEL", "VOLTA", "SAI"})
        if (m.startsWith(QLatin1String(p)))
            return true;
    return false;
}

bool marcado(const QVariant &value) { return !value.isNull() && value.toInt() != 0; }

} // namespace

QList<NoAcesso> nosDaArvore(const QList<LinhaAcesso> &linhas)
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
        if (semNo(l.ctrlcap))
            continue;
        nos << NoAcesso{TipoNo::Botao, l.chave, legendaBotao(l.ctrlcap), marcado(l.value), posEcraActual};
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
