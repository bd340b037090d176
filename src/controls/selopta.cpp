/*
 * Shows a list of captions in a combo box and ties each to a key held at the same index in
 * m_chaves. setLista parses the list text and makes the first selection; after that, chave and
 * setChave translate between the combo's index and the key. Picks by the user and by setChave meet
 * in seleccionou, which stays silent while a list is loading. The event filter offers keystrokes
 * to the screen before the combo gets them.
 */
#include "controls/selopta.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>

SelOpta::SelOpta(QWidget *parent) : ControloBase(parent), m_combo(new QComboBox(this))
{
    m_combo->setObjectName(QStringLiteral("Combo1"));
    m_combo->setEditable(false);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(m_combo);
    defineCaixa(m_combo);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The user's pick; selections made in code report themselves.
    connect(m_combo, &QComboBox::activated, this, &SelOpta::seleccionou);
    ActFontSize();
}

SelOpta::~SelOpta() = default;

void SelOpta::ActFontSize()
{
    setFixedHeight(m_combo->sizeHint().height());
    updateGeometry();
}

QSize SelOpta::sizeHint() const { return m_combo->sizeHint(); }

QSize SelOpta::minimumSizeHint() const { return m_combo->minimumSizeHint(); }

void SelOpta::carregaLista(const QString &lista)
{
    m_combo->clear();
    // An empty list leaves m_chaves with the previous keys, so code that looks up a key must also
    // stay within the combo's count, as chave() and setChave() do.
    if (lista.isEmpty())
        return;
    m_chaves.clear();
    m_legendas.clear();
    // Entries are counted by their closing ";": in "A:Um;B:Dois" the second has none and is not
    // loaded.
    const qsizetype entradas = lista.count(u';');
    qsizetype inicio = 0;
    for (qsizetype n = 0; n < entradas; ++n) {
        const qsizetype fim = lista.indexOf(u';', inicio);
        const QStringView peca = QStringView(lista).mid(inicio, fim - inicio);
        inicio = fim + 1;
        // The first ":" divides the entry, so a caption may hold others.
        const qsizetype dois = peca.indexOf(u':');
        if (dois < 0) {
            // An entry without a key stops the list there, with nothing selected.
            m_combo->setCurrentIndex(-1);
            // Entries read before this one stay in the list and can still be picked.
            return;
        }
        m_chaves << peca.left(dois).toString();
        m_legendas << peca.mid(dois + 1).toString();
        m_combo->addItem(m_legendas.back());
    }
    if (m_combo->count() > 0)
        m_combo->setCurrentIndex(0);
}

void SelOpta::setLista(const QString &lista)
{
    // setChave below ends in seleccionou, which this flag silences; the one SelClick comes from
    // the emit at the end, once the list and the selection are in place.
    m_aCarregar = true;
    m_lista = lista;
    // m_lista must already be set by the time setChave runs, because it returns at once on an
    // empty m_lista.
    carregaLista(lista);
    if (!chave().isEmpty())
        setChave(QString());
    m_aCarregar = false;
    emit SelClick();
}

QString SelOpta::chave() const
{
    const int i = m_combo->currentIndex();
    return i >= 0 && i < m_chaves.size() && i < m_combo->count() ? m_chaves.at(i) : QString();
}

void SelOpta::setChave(const QString &chave)
{
    m_found = false;
    if (m_lista.isEmpty())
        return;
    const QString procurada = chave.toUpper();
    const int n = qMin<int>(m_combo->count(), m_chaves.size());
    for (int i = 0; i < n; ++i) {
        if (m_chaves.at(i).toUpper() == procurada) {
            m_combo->setCurrentIndex(i);
            m_found = true;
            seleccionou();
            return;
        }
    }
    // Falling back to the first entry leaves m_found false, which is how a caller tells it from a
    // match. With no entries there is neither a selection nor a signal.
    if (n > 0) {
        m_combo->setCurrentIndex(0);
        seleccionou();
    }
}

QString SelOpta::Texto() const { return m_combo->currentIndex() >= 0 ? m_combo->currentText() : QString(); }

QFont SelOpta::Fonte() const { return m_combo->font(); }

void SelOpta::setFonte(const QFont &fonte) { m_combo->setFont(fonte); }

void SelOpta::seleccionou()
{
    if (!m_aCarregar)
        emit SelClick();
}

bool SelOpta::eventFilter(QObject *obj, QEvent *e)
{
    if (obj == m_combo && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) {
            // Handlers receive these by reference, but what they write to them is not read back.
            int tecla = codigoTecla(k);
            int shift = mascaraShift(k->modifiers());
            if (e->type() == QEvent::KeyRelease) {
                emit KeyUp(tecla, shift);
            } else {
                emit KeyDown(tecla, shift);
                int codigo = codigoCaracter(k);
                if (codigo >= 0) {
                    emit KeyPress(codigo);
                    // A KeyPress handler that sets the code to 0 cancels the key: the combo does
                    // not get it.
                    if (codigo == 0)
                        return true;
                }
            }
        }
    }
    return ControloBase::eventFilter(obj, e);
}
