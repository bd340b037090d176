#pragma once
// `SelOpta`: a fixed choice offered as a drop-down list. The choices come as one
// `ListaOpcoes` text ("key:caption;" entries); the screen reads and sets the choice by key.

#include "controls/controlo_base.h"
#include "util/controlos_entrada.h"

#include <QFont>
#include <QStringList>

class QComboBox;

class SelOpta : public ControloBase, public ISelOpta {
    Q_OBJECT
public:
    explicit SelOpta(QWidget *parent = nullptr);
    ~SelOpta() override;

    // The control takes the drop-down list's height; its width does not change.
    void ActFontSize();

    QString lista() const override { return m_lista; }
    // Loads the choices, preselects the first entry without a key when the first entry has
    // one, and raises SelClick once.
    void setLista(const QString &lista) override;

    // Key of the selected entry, "" when none is selected.
    QString chave() const override;
    // Selects the first entry whose key equals `chave` without regard to case (Found True),
    // else the first entry (Found False); raises SelClick.
    void setChave(const QString &chave);

    bool Found() const { return m_found; }
    // The caption shown ("" when no entry is selected).
    QString Texto() const;

    QFont Fonte() const;
    void setFonte(const QFont &fonte);

    void refresh() override { update(); }

    QComboBox *combo() const { return m_combo; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void KeyPress(int &KeyAscii);
    void KeyUp(int &KeyCode, int &Shift);
    void KeyDown(int &KeyCode, int &Shift);
    void SelClick();

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    void carregaLista(const QString &lista);
    void seleccionou();

    QComboBox *m_combo = nullptr;
    QString m_lista;
    QStringList m_chaves;   // of the entries in the list, in order
    QStringList m_legendas;
    bool m_found = false;
    bool m_aCarregar = false;
};
