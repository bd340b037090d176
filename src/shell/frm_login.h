#pragma once
// `frmLogin`: the login window, the program's first window and the one it returns to after a
// log-off. What it does lives in ProcedimentoLogin (app/procedimento_login.h); the window holds
// the boxes and forwards its events.

#include "app/procedimento_login.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSettings;
class SelOpta;

class frmLogin final : public QWidget, public VistaLogin {
    Q_OBJECT
public:
    // `ganchos`: the program's own when not given; `baseDados` and `settings` as for
    // ProcedimentoLogin. The load runs here: centred, the program's icon, shown, decorated.
    explicit frmLogin(GanchosLogin ganchos = ganchosPrograma(), QString baseDados = QStringLiteral("Zelvani"),
                      QSettings *settings = nullptr);
    ~frmLogin() override;

    // The login picker of the lists, the main window (whose log-off comes back here) and the
    // program's immediate end.
    static GanchosLogin ganchosPrograma();
    // `frmLogin.Abrir`: the loaded login window, or a new one, prepared and shown. Returns it
    // (it may be gone already when the program ended under Windows authentication).
    static frmLogin *Abrir(bool blnPrimeiraEntrada);

    ProcedimentoLogin &procedimento() { return m_procedimento; }

    SelOpta *eselTipoAutenticacao() const { return m_tipo; }
    QLineEdit *txtServidor() const { return m_servidor; }
    QLineEdit *txtLogin() const { return m_login; }
    QLineEdit *txtPassword() const { return m_password; }
    QPushButton *cmdOK() const { return m_ok; }
    QPushButton *cmdFechar() const { return m_fechar; }

    // --- VistaLogin ---
    void setCaption(const QString &caption) override;
    void setListaTipos(const QString &lista) override;
    void setTipo(const QString &chave) override;
    QString tipo() const override;
    QString texto(Caixa caixa) const override;
    void setTexto(Caixa caixa, const QString &texto) override;
    bool caixaActiva(Caixa caixa) const override;
    void setCaixaActiva(Caixa caixa, bool activa) override;
    void foco(Caixa caixa) override;
    bool activa() const override;
    void setActiva(bool activa) override;
    void mostra() override;
    void repinta() override;
    void descarrega() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    QLineEdit *caixa(Caixa c) const;
    void Form_Load();
    void mostraServidorInteiro();

    ProcedimentoLogin m_procedimento;
    SelOpta *m_tipo = nullptr;
    QLineEdit *m_servidor = nullptr;
    QLineEdit *m_login = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_fechar = nullptr;
    bool m_descarregada = false;
};
