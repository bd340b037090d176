#pragma once
// A master code on a screen: the code box and, beside it, the label with the record's
// designation. The lookups read and rewrite the box, write the label and give the box the
// focus through this pair, so that they work on any screen (and on a plain double in tests).

#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;

class ParCodigo {
public:
    virtual ~ParCodigo() = default;

    virtual QString texto() const = 0;
    virtual void setTexto(const QString &texto) = 0;
    virtual QString rotulo() const = 0;
    virtual void setRotulo(const QString &rotulo) = 0;
    // Shows the box's text at once (pending window events run).
    virtual void redesenha() = 0;
    // Puts the focus back into the box.
    virtual void foco() = 0;
};

// The pair as a screen has it: a line edit and a label (either may go away; it is then skipped).
class ParCodigoWidgets final : public ParCodigo {
public:
    ParCodigoWidgets(QLineEdit *caixa, QLabel *rotulo);

    QString texto() const override;
    void setTexto(const QString &texto) override;
    QString rotulo() const override;
    void setRotulo(const QString &rotulo) override;
    void redesenha() override;
    void foco() override;

private:
    QPointer<QLineEdit> m_caixa;
    QPointer<QLabel> m_rotulo;
};
