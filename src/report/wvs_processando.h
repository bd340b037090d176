#pragma once
// The printing progress window: the report's title, the page being produced and a cancel
// button. One shared instance; unloading it clears the instance, so the next call starts
// afresh with "go on".

#include <QDialog>

class QLabel;
class QPushButton;

class WVSProcessando : public QDialog {
    Q_OBJECT
public:
    // Shows or refreshes the window, lets pending events run and returns the go-on flag as it
    // stood before them: -1 go on, 0 the user cancelled.
    static qint16 ActInfo(const QString &strInfoPags, const QString &Titulo);
    // The loaded instance, or nullptr.
    static WVSProcessando *carregada();
    // Unloads the shared instance when it is loaded.
    static void descarrega();

    QLabel *lblTitulo() const { return m_titulo; }
    QLabel *lblInfo() const { return m_info; }
    QPushButton *cmdCancelar() const { return m_cancelar; }
    bool continua() const { return m_continua; }

protected:
    bool event(QEvent *e) override;

private:
    WVSProcessando();
    static WVSProcessando *instancia(bool criar);
    void cancelar();

    QLabel *m_titulo;
    QLabel *m_info;
    QPushButton *m_cancelar;
    bool m_continua = true;
    bool m_esconde = false;
};
