/*
 * Keeps a keyed, ordered collection of help identifiers and answers lookups by form name. Lookups,
 * additions and removals all go through posicao, which turns a key or a 1-based position into an
 * index. Carrega_HelpIDs has to run before HelpIdDe can find anything in the shared table.
 */
#include "app/tabela_help_ids.h"

#include "util/registo_forms.h"
#include "util/runtime_error.h"

#include <QWidget>

namespace {

constexpr qint32 ChaveRepetida = 457;
constexpr qint32 ErroItem = 5;

// Only these numeric types count as positions; a text such as "2" is looked up as a key.
bool ehPosicao(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

} // namespace

// Returns a 0-based index, or -1 when nothing matches. With six entries, positions 1 to 6 give 0
// to 5, while 0 and 7 give -1.
int clsFormsHelpIDCol::posicao(const QVariant &vntIndexKey) const
{
    if (!vntIndexKey.isValid())
        return -1;
    if (ehPosicao(vntIndexKey)) {
        const qint64 n = vntIndexKey.toLongLong();
        return n >= 1 && n <= m_entradas.size() ? int(n - 1) : -1;
    }
    const QString chave = vntIndexKey.toString().toLower();
    for (int i = 0; i < m_entradas.size(); ++i)
        if (m_entradas[i].chave == chave)
            return i;
    return -1;
}

clsFormsHelpID &clsFormsHelpIDCol::Add(const QString &FormName, qint32 FormHelpID, const QString &sKey)
{
    const QString chave = (sKey.isEmpty() ? FormName : sKey).toLower();
    // Checked before anything is appended, so a repeated key leaves the collection unchanged.
    if (posicao(chave) >= 0)
        throw RuntimeError(ChaveRepetida, QStringLiteral("Esta chave já está associada a um elemento desta colecção"));
    auto item = std::make_shared<clsFormsHelpID>();
    item->FormName = FormName;
    item->FormHelpID = FormHelpID;
    m_entradas.append({chave, item});
    // The item lives on the heap, so this reference survives growth of the list, until the entry
    // is removed.
    return *item;
}

clsFormsHelpID *clsFormsHelpIDCol::Item(const QVariant &vntIndexKey)
{
    const int i = posicao(vntIndexKey);
    return i < 0 ? nullptr : m_entradas[i].item.get();
}

const clsFormsHelpID *clsFormsHelpIDCol::Item(const QVariant &vntIndexKey) const
{
    const int i = posicao(vntIndexKey);
    return i < 0 ? nullptr : m_entradas[i].item.get();
}

clsFormsHelpID *clsFormsHelpIDCol::AddObject(QWidget *FormObject, qint32 FormHelpID, const QString &sKey)
{
    if (!FormObject)
        return nullptr;
    try {
        clsFormsHelpID &item = Add(FormObject->objectName(), FormHelpID, sKey);
        item.FormCaption = FormObject->windowTitle();
        item.FormObject = FormObject;
        // Unloading comes last because the name and caption are read from the form. If Add throws
        // on a repeated key, the form is not unloaded.
        RegistoForms::descarregar(FormObject);
        return &item;
    } catch (const RuntimeError &) {
        return nullptr;
    }
}

void clsFormsHelpIDCol::Remove(const QVariant &vntIndexKey)
{
    const int i = posicao(vntIndexKey);
    // An unknown key or position raises RuntimeError 5 here, whereas Item returns nullptr.
    if (i < 0)
        throw RuntimeError(ErroItem, QStringLiteral("Argumento ou chamada de procedimento inválida"));
    m_entradas.removeAt(i);
}

QList<const clsFormsHelpID *> clsFormsHelpIDCol::entradas() const
{
    QList<const clsFormsHelpID *> r;
    for (const Entrada &e : m_entradas)
        r << e.item.get();
    return r;
}

clsFormsHelpIDCol &TabelaHelpIDs()
{
    static clsFormsHelpIDCol tabela;
    return tabela;
}

void Carrega_HelpIDs()
{
    clsFormsHelpIDCol &t = TabelaHelpIDs();
    // Without emptying the table first, a second call would throw on the repeated "frmAbout".
    t.limpar();
    t.Add(QStringLiteral("frmAbout"), 1);
    // Screens of the sister products that share the manual's numbering.
    t.Add(QStringLiteral("frmClientes"), 2);
    t.Add(QStringLiteral("frmFornecedores"), 3);
    t.Add(QStringLiteral("frmFacturacao"), 4);
    t.Add(QStringLiteral("frmStocks"), 5);
    t.Add(QStringLiteral("frmAcessos"), 6);
}

qint32 HelpIdDe(const QString &formName)
{
    const clsFormsHelpID *e = TabelaHelpIDs().Item(formName);
    return e ? e->FormHelpID : 0;
}
