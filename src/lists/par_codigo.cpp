/*
 * Carries the code-and-label interface over to real Qt widgets, held through QPointer so that a
 * destroyed one turns null: reading it then gives an empty string and writing to it does nothing,
 * while redesenha still runs pending events.
 */
#include "lists/par_codigo.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

ParCodigoWidgets::ParCodigoWidgets(QLineEdit *caixa, QLabel *rotulo) : m_caixa(caixa), m_rotulo(rotulo) {}

QString ParCodigoWidgets::texto() const { return m_caixa ? m_caixa->text() : QString(); }

void ParCodigoWidgets::setTexto(const QString &texto)
{
    if (m_caixa)
        m_caixa->setText(texto);
}

QString ParCodigoWidgets::rotulo() const { return m_rotulo ? m_rotulo->text() : QString(); }

void ParCodigoWidgets::setRotulo(const QString &rotulo)
{
    if (m_rotulo)
        m_rotulo->setText(rotulo);
}

void ParCodigoWidgets::redesenha()
{
    if (m_caixa)
        m_caixa->repaint();
    QCoreApplication::processEvents();
}

void ParCodigoWidgets::foco()
{
    if (m_caixa)
        m_caixa->setFocus(Qt::OtherFocusReason);
}
