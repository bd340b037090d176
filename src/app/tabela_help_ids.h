#pragma once
// The help identifiers of the screens: a keyed collection, keys compared without regard to
// case, built once at start-up. F1 opens the manual at the identifier of the screen in front.

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

class QObject;
class QWidget;

class clsFormsHelpID {
public:
    QString FormName;
    qint32 FormHelpID = 0;
    QString FormCaption;          // filled only by AddObject
    QPointer<QObject> FormObject; // kept as a weak reference: the form is unloaded by AddObject
};

class clsFormsHelpIDCol {
public:
    // Adds an entry under sKey (FormName when sKey is empty) and returns it. A key already
    // present throws RuntimeError 457, as the collection did.
    clsFormsHelpID &Add(const QString &FormName, qint32 FormHelpID, const QString &sKey = QString());
    // The entry under a key (QString) or at a 1-based position (a number); nullptr when none.
    clsFormsHelpID *Item(const QVariant &vntIndexKey);
    const clsFormsHelpID *Item(const QVariant &vntIndexKey) const;
    // An entry from a loaded form: its name and caption; then the form is unloaded. Every
    // failure is ignored (nullptr).
    clsFormsHelpID *AddObject(QWidget *FormObject, qint32 FormHelpID, const QString &sKey = QString());
    int Count() const { return int(m_entradas.size()); }
    // Removes the entry under a key or at a 1-based position; nothing when there is none.
    void Remove(const QVariant &vntIndexKey);
    void limpar() { m_entradas.clear(); }

    // The entries in the order of addition.
    QList<const clsFormsHelpID *> entradas() const;

private:
    struct Entrada {
        QString chave; // lower-cased
        std::shared_ptr<clsFormsHelpID> item;
    };
    int posicao(const QVariant &vntIndexKey) const;
    QList<Entrada> m_entradas;
};

// The program's table (one shared instance).
clsFormsHelpIDCol &TabelaHelpIDs();

// Builds the program's table anew: "frmAbout" 1, four screens of other products 2 to 5 (they
// match no screen here), "frmAcessos" 6.
void Carrega_HelpIDs();

// The identifier of a form name, 0 when the table has no entry for it.
qint32 HelpIdDe(const QString &formName);
