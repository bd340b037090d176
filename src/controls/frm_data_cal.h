#pragma once
// frmDataCal: the small modal window "Selecção de Data" in which the user picks a date on a
// month calendar. One window for the whole program, loaded at its first use and afterwards
// only hidden. It closes only through its two buttons or a double-click on a day; Esc and
// Enter do nothing.

#include <QDialog>

class QCalendarWidget;
class QPushButton;

class frmDataCal final : public QDialog {
    Q_OBJECT
public:
    // Shows the window on `Data` ("yyyy-MM-dd"; "" opens at today). True when the user took a
    // date, which `Data` then holds as "yyyy-MM-dd"; false (Data unchanged) on "&Cancelar".
    static bool ShowDataCal_(QString &Data);

    // The shared window, or nullptr before its first use.
    static frmDataCal *instancia();

    QCalendarWidget *mView() const { return m_mView; }
    QPushButton *cmdSeleccionar() const { return m_cmdSeleccionar; }
    QPushButton *cmdCancelar() const { return m_cmdCancelar; }
    bool cancelado() const { return m_cancelado; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    frmDataCal();
    bool mostra(QString &Data);
    void fecha(bool cancelado);

    QCalendarWidget *m_mView = nullptr;
    QPushButton *m_cmdSeleccionar = nullptr;
    QPushButton *m_cmdCancelar = nullptr;
    bool m_cancelado = true;
};
