#pragma once
// `frmAbout`: "Informações Zelvani", the program's name and version, and the product's web
// address as a link opened by the desktop. "OK" (Enter or Esc) closes it.

#include <QDialog>

class QLabel;
class QPushButton;

class frmAbout final : public QDialog {
    Q_OBJECT
public:
    // The product's web address, shown and opened by the link.
    static const QString EnderecoWeb;

    explicit frmAbout(QWidget *parent = nullptr);

    QLabel *lblApp() const { return m_app; }
    QLabel *lblVersion() const { return m_versao; }
    QLabel *lblHomePage() const { return m_endereco; }
    QPushButton *cmdOK() const { return m_ok; }

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void realcaLigacao(bool sobre);

    QLabel *m_app = nullptr;
    QLabel *m_versao = nullptr;
    QLabel *m_endereco = nullptr;
    QPushButton *m_ok = nullptr;
};
