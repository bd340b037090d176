#pragma once
// The e-mail address picker: the user ticks addresses of the passengers and agencies, or of a
// vCard address book, and gets them back joined by ", ".

#include "util/seletor_contactos.h"

#include <QDialog>

#include <memory>

class CListViewManager;
class GridView;
class QFrame;
class QPushButton;

class WBrowseForOutLookContacts : public QDialog {
    Q_OBJECT
public:
    explicit WBrowseForOutLookContacts(QWidget *pai = nullptr);
    ~WBrowseForOutLookContacts() override;

    // Fills the list from the chosen source and shows the window; the ticked addresses, or
    // "" when cancelled or when the address book cannot be read.
    QString ShowForm(bool blnTabelaCliFor);
    // ShowForm without the modal show: false when the window is not to be shown.
    bool prepara(bool blnTabelaCliFor);
    QString resultado() const { return m_resultado; }

    GridView *lista() const { return m_lvwContacts; }
    QPushButton *botaoSelecionar() const { return m_cmdSelecionar; }
    QPushButton *botaoCancelar() const { return m_cmdCancelar; }

    // The picker the utilities open: one window per call, deleted afterwards.
    class Seletor final : public SeletorContactos {
    public:
        QString escolherContactos(bool tabelaCliFor) override;
    };
    // Installs the picker for the program (at start).
    static void instalar();

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void carregaTabelas();
    bool GetContacts();
    void selecionar();

    GridView *m_lvwContacts;
    QFrame *m_fraBotoes;
    QPushButton *m_cmdSelecionar;
    QPushButton *m_cmdCancelar;
    std::unique_ptr<CListViewManager> m_gestor;
    bool m_tabelas = false;
    QString m_resultado;
};
