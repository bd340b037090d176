/*
 * Gives a form its help identifier, window icon and button pictures by matching object names
 * against the patterns in the image store's tags. A tag is a list of patterns separated by
 * semicolons, and the order of the images decides which one wins. The two choosing functions work
 * on names and lists alone, while the decorating ones fetch the chosen picture from the shared
 * store. Object names have to be set before decoration, since the matching has nothing else to go
 * by.
 */
#include "app/decora_form.h"

#include "app/registo_ecras.h"
#include "app/tabela_help_ids.h"
#include "util/padrao_like.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace {

QStringList pecas(const QString &tag) { return tag.split(u';'); }

bool botaoDecoravel(const QAbstractButton *b)
{
    if (!qobject_cast<const QPushButton *>(b) && !qobject_cast<const QRadioButton *>(b)
        && !qobject_cast<const QCheckBox *>(b))
        return false;
    // A button that already has an icon is passed over, so decorating a form again does not
    // replace its pictures.
    return b->property(PropriedadeGraphical).toBool() && b->icon().isNull();
}

} // namespace

bool CoincideNome(const QString &nome, const QString &padrao)
{
    return CoincidePadrao(nome.toLower(), padrao.toLower());
}

int EscolheIconeForm(const QString &nomeForm, const QList<ImagemLista> &imagens)
{
    int escolhida = -1;
    for (int i = 0; i < imagens.size(); ++i) {
        const QStringList p = pecas(imagens[i].tag);
        if (escolhida < 0) {
            for (const QString &padrao : p)
                if (!padrao.isEmpty() && CoincideNome(nomeForm, padrao)) {
                    escolhida = i;
                    break;
                }
        } else if (!p.first().isEmpty() && CoincideNome(nomeForm, p.first())) {
            // No break here, so the last such image wins. With the tags "a;frmX*", "b;frmX*" and
            // "frmX1;c", the form "frmX1" first takes 0, keeps it at 1 because "b" does not match,
            // and ends with 2.
            escolhida = i;
        }
    }
    return escolhida;
}

int EscolheImagemBotao(const QString &nomeControlo, const QList<ImagemLista> &imagens)
{
    for (int i = 0; i < imagens.size(); ++i)
        for (const QString &padrao : pecas(imagens[i].tag))
            if (!padrao.isEmpty() && CoincideNome(nomeControlo, padrao))
                return i;
    return -1;
}

void Prepara_Form(QWidget *form) { Decora_Form(form, true, true); }

void Decora_Form(QWidget *form, bool blnComIcon, bool blnComBotoes)
{
    if (!form || CriandoAcessos)
        return;
    try {
        if (const clsFormsHelpID *e = TabelaHelpIDs().Item(form->objectName()))
            form->setProperty(PropriedadeHelpContextID, e->FormHelpID);
        if (blnComIcon) {
            const frmIcons &store = frmIcons::partilhado();
            const int i = EscolheIconeForm(form->objectName(), store.imgForms());
            const QIcon icone = i < 0 ? store.icone() : store.iconeForm(store.imgForms()[i].chave);
            if (!icone.isNull())
                form->setWindowIcon(icone);
        }
        if (blnComBotoes)
            Decora_Botoes(form);
    } catch (...) {
        // Decoration never stops a window from loading.
    }
}

void Decora_Botoes(QWidget *form)
{
    if (!form)
        return;
    const frmIcons &store = frmIcons::partilhado();
    // The search is recursive, so buttons inside nested containers are reached as well.
    for (QAbstractButton *b : form->findChildren<QAbstractButton *>()) {
        if (!botaoDecoravel(b))
            continue;
        const int i = EscolheImagemBotao(b->objectName(), store.imgIcons());
        if (i < 0)
            continue;
        const QPixmap imagem = store.imagemBotao(store.imgIcons()[i].chave);
        if (!imagem.isNull())
            b->setIcon(QIcon(imagem));
    }
}
