#pragma once
// `frmProcessando`: the small progress window of a long operation (the rights inventory).
// A fixed sentence, the caller's step text as the frame's caption and a progress bar; shown
// modeless, no buttons. One shared instance; closing it releases it.

#include <QWidget>

class QGroupBox;
class QLabel;
class QProgressBar;

class frmProcessando : public QWidget {
    Q_OBJECT
public:
    // The shared window, loaded (and placed) on first use.
    static frmProcessando &instancia();
    // Whether the shared window is loaded.
    static bool carregada();

    // Stores the maximum and applies it to the bar at once.
    void pgMax(int maximo);
    // Stores the minimum; the bar takes it at ShowForm.
    void pgMin(int minimo);
    // Applies the stored maximum, then the minimum, and shows the window modeless.
    void ShowForm();
    // Sets the bar (a value outside its range leaves it), brings the window to the front.
    void SetValor(int valor);
    // Closes the window, which releases the shared instance.
    void UnloadForm();

    // The caller writes each step's text as this frame's caption.
    QGroupBox *frame() const { return m_frame; }
    QLabel *Label1() const { return m_label; }
    QProgressBar *pgBar() const { return m_barra; }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    frmProcessando();
    ~frmProcessando() override;
    void centra();
    void aplicaMaximo(int maximo);
    void aplicaMinimo(int minimo);

    QGroupBox *m_frame = nullptr;
    QLabel *m_label = nullptr;
    QProgressBar *m_barra = nullptr;
    int m_maximo = 0;
    int m_minimo = 0;
};
