// Grid manager: the user's column widths and order, kept per user, form and list in the
// per-user settings ("LayoutColunas"), read at binding, applied as columns are defined,
// written at release, reset with Ctrl+Shift+R.
#include "lists/clistviewmanager.h"

#include "lists/apoio_listas.h"
#include "lists/grid_view.h"
#include "services/mervo.h"
#include "util/ediv.h"
#include "util/runtime_error.h"
#include "util/sessao.h"

QString CListViewManager::LayoutColunas() const
{
    if (!m_lista)
        return QString();
    const GridModel *m = m_lista->modelo();
    QString texto;
    for (int c = 0; c < m->colunas(); ++c) {
        const QString &chave = m->coluna(c).chave;
        if (chave.isEmpty())
            continue;
        texto += QStringLiteral("%1:%2:%3;").arg(chave).arg(m_lista->larguraTwips(c)).arg(m_lista->posicaoColuna(c));
    }
    return texto;
}

void CListViewManager::aplicaLayout()
{
    if (!m_lista || m_layout.isEmpty())
        return;
    const GridModel *m = m_lista->modelo();
    for (const QString &entrada : std::as_const(m_entradasLayout)) {
        if (entrada.isEmpty())
            continue;
        const QStringList partes = entrada.split(u':');
        const int c = m->colunaPorChave(partes.at(0));
        if (c < 0 || partes.size() < 2)
            continue;
        // A width that is no number reads 0 and hides the column.
        m_lista->setLarguraTwips(c, static_cast<int>(ApoioListas::numeroInicial(partes.at(1))));
        if (m_lista->colunasMoveis() && partes.size() >= 3) {
            const double posicao = ApoioListas::numeroInicial(partes.at(2));
            if (posicao >= 1 && posicao <= m->colunas())
                m_lista->setPosicaoColuna(c, static_cast<int>(posicao));
        }
    }
}

void CListViewManager::repoeLayout()
{
    if (!m_lista)
        return;
    for (const ColumnDefinition &col : m_colunas) {
        if (col.HeaderIndex == 0)
            continue;
        m_lista->setLarguraTwips(col.HeaderIndex - 1, col.ColumnWidth);
        if (m_lista->colunasMoveis())
            m_lista->setPosicaoColuna(col.HeaderIndex - 1, col.HeaderIndex);
    }
}

// A logged-in user and a server that answers within 5 seconds, on a connection of its own.
bool CListViewManager::servidorAcessivel() const
{
    const EstadoLogin &login = EstadoLogin::actual();
    if (login.BaseDadosActual.isEmpty() || login.ServidorActual.isEmpty())
        return false;
    Ligacao teste;
    const bool abriu = Mervo::Abre_Connexao_Local(teste, 600, 5, true, false, true);
    Mervo::Fecha_Conneccao(teste);
    return abriu;
}

// The settings row's form and key; false when the layout is not kept (no parent form and an
// extra key given).
bool CListViewManager::chaveLayout(QString &nomeForm, QString &chave) const
{
    if (!m_lista || (!m_parentForm && !m_saveColsKeyAdic.isEmpty()))
        return false;
    // Empty names are stored as empty texts, never as Null, so that they are found again.
    const QString vazio = QStringLiteral("");
    nomeForm = m_parentForm ? m_parentForm->objectName() : vazio;
    chave = m_lista->objectName() + (m_parentForm ? m_saveColsKeyAdic : vazio);
    if (nomeForm.isNull())
        nomeForm = vazio;
    if (chave.isNull())
        chave = vazio;
    return true;
}

void CListViewManager::leLayout()
{
    m_layout.clear();
    QString nomeForm, chave;
    if (!chaveLayout(nomeForm, chave) || !servidorAcessivel())
        return;
    try {
        const QVariant lido = Mervo::UtilConfig_Div_Retorna_var(EstadoLogin::actual().UtilizadorActual, nomeForm, chave,
                                                                 QStringLiteral(""));
        m_layout = lido.toString();
    } catch (const RuntimeError &) {
        m_layout.clear();
    }
}

void CListViewManager::guardaLayout()
{
    QString nomeForm, chave;
    if (!chaveLayout(nomeForm, chave) || !servidorAcessivel())
        return;
    Mervo::UtilConfig_Div_Guarda_bln(EstadoLogin::actual().UtilizadorActual, nomeForm, chave, LayoutColunas());
}
