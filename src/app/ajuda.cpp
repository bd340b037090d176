/*
 * Keeps one manual path for the process and turns an F1 press into an opened page of that manual.
 * The application-wide filter takes the key at one widget, finds an identifier by climbing through
 * its parents, builds a file URL with the identifier as fragment and hands it to the opener. The
 * path has to be set before anything can open; while it is empty, F1 is swallowed without a
 * message.
 */
#include "app/ajuda.h"

#include "app/decora_form.h"
#include "util/abridor.h"
#include "util/prompter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

QString &ficheiroAjuda()
{
    static QString caminho;
    return caminho;
}

} // namespace

QString Ajuda::CaminhoFicheiro(const QString &pastaPrograma)
{
    QString pasta = pastaPrograma;
    if (!pasta.endsWith(u'/'))
        pasta += u'/';
    return pasta + QStringLiteral("manual_Zelvani/index.html");
}

void Ajuda::DefineFicheiro(const QString &caminho) { ficheiroAjuda() = caminho; }

QString Ajuda::Ficheiro() { return ficheiroAjuda(); }

QUrl Ajuda::Endereco(qint32 helpContextID)
{
    if (ficheiroAjuda().isEmpty())
        return QUrl();
    QUrl url = QUrl::fromLocalFile(ficheiroAjuda());
    if (helpContextID != 0)
        url.setFragment(QString::number(helpContextID));
    return url;
}

qint32 Ajuda::IdentificadorDe(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        // An unset property reads as an invalid QVariant, whose toInt() is 0, so unset and zero
        // both let the search go on to the parent.
        if (const qint32 id = p->property(PropriedadeHelpContextID).toInt())
            return id;
        // The window itself is read before the loop stops here, so a dialog does not take the
        // identifier of the window that owns it.
        if (p->isWindow())
            break;
    }
    return 0;
}

bool Ajuda::Abre(qint32 helpContextID, QWidget *dono)
{
    const QUrl url = Endereco(helpContextID);
    return !url.isEmpty() && Abridor::actual().abrir(url, dono);
}

void Ajuda::AvisaSemLeitor(const QString &caminho)
{
    // The plain message box: F1 may come from inside the message dialog itself.
    Prompter::actual().messageBox(QStringLiteral("Não foi possível abrir o manual: nenhum programa deste computador "
                                                 "abre o ficheiro.\r\n\r\nO manual está em:\r\n")
                                      + caminho,
                                  IconeCaixa::Exclamacao);
}

FiltroAjuda::FiltroAjuda()
{
    if (qApp)
        qApp->installEventFilter(this);
}

FiltroAjuda::~FiltroAjuda()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool FiltroAjuda::eventFilter(QObject *obj, QEvent *e)
{
    // These tests come before the casts below, which are valid only for key events and widgets.
    if (e->type() != QEvent::KeyPress || !obj->isWidgetType())
        return false;
    auto *k = static_cast<QKeyEvent *>(e);
    if (k->key() != Qt::Key_F1 || k->modifiers() != Qt::NoModifier)
        return false;
    auto *w = static_cast<QWidget *>(obj);
    // Key events travel up to the parents: answer once, at the receiver.
    if (QWidget *foco = QApplication::focusWidget(); foco ? w != foco : !w->isWindow())
        return false;
    // Without a program for the manual, F1 says where the manual is instead of doing nothing.
    if (!Ajuda::Abre(Ajuda::IdentificadorDe(w), w->window()) && !Ajuda::Ficheiro().isEmpty())
        Ajuda::AvisaSemLeitor(Ajuda::Ficheiro());
    return true;
}
