/*
 * Builds the text keys of access-rights rows and decides from a button's name and caption whether
 * it carries a right. The caption rules share one closing-word test and differ in how they prepare
 * the caption first.
 */
#include "app/acessos_chaves.h"

#include "util/ediv.h"
#include "util/sessao.h"

#include <QAbstractButton>
#include <QWidget>

namespace {

// Expects upper-case text and tests prefixes only, so "SAIR" matches through "SAI".
bool comecaPorFecho(const QString &maiusculas)
{
    for (const char *p : {"FECHA", "CANCEL", "VOLTA", "SAI"})
        if (maiusculas.startsWith(QLatin1String(p)))
            return true;
    return false;
}

QString semEComercial(QString texto) { return texto.remove(u'&'); }

} // namespace

QString ChaveEcra(const QString &form, const QString &caption) { return ChaveAplicacao + form + caption; }

// The control name must stay last: the rights tree recovers it by cutting off the screen key's
// length.
QString ChaveBotao(const QString &chaveEcra, const QString &ctrl) { return chaveEcra + ctrl; }

bool nomeDeBotao(QStringView ctrl)
{
    return ctrl.startsWith(u"cmd", Qt::CaseInsensitive) || ctrl.startsWith(u"but", Qt::CaseInsensitive);
}

QString legendaBotao(const QString &caption) { return semEComercial(EDiv::TrimBrancos(caption)); }

bool botaoSemRegisto(const QString &ctrl, const QString &caption)
{
    const QString legenda = legendaBotao(caption);
    // One leading dot is enough here, while botaoSempreLivre needs three.
    return comecaPorFecho(legenda.toUpper()) || legenda.startsWith(u'.') || ctrl == QLatin1String("cmdSim")
           || ctrl == QLatin1String("cmdNao");
}

bool botaoSempreLivre(const QString &caption)
{
    const QString m = legendaBotao(caption).toUpper();
    return comecaPorFecho(m) || m.startsWith(QLatin1String("..."));
}

bool botaoFechoSupervisor(const QString &caption)
{
    // With "&" kept, "&Fechar" becomes "&FECHAR" and does not match.
    const QString m = EDiv::TrimBrancos(caption).toUpper();
    return comecaPorFecho(m) || m.startsWith(QLatin1String("..."));
}

bool utilizadorSemRestricoes(const QString &login)
{
    return EstadoLogin::actual().semRestricoes(login);
}

QList<QAbstractButton *> botoesDoEcra(const QWidget *ecra)
{
    QList<QAbstractButton *> r;
    if (!ecra)
        return r;
    // The search is recursive, so buttons inside nested panels are found too.
    for (QAbstractButton *botao : ecra->findChildren<QAbstractButton *>())
        if (nomeDeBotao(botao->objectName()))
            r << botao;
    return r;
}

QList<BotaoEcra> botoesDe(const QWidget *ecra)
{
    QList<BotaoEcra> r;
    for (const QAbstractButton *botao : botoesDoEcra(ecra))
        r << BotaoEcra{botao->objectName(), botao->text()};
    return r;
}
