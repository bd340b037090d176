#include "controls/progresso_inventario_janela.h"

#include "controls/frm_processando.h"

#include <QGroupBox>
#include <QProgressBar>

ProgressoInventarioJanela::ProgressoInventarioJanela() : m_anterior(ProgressoInventario::instalar(this)) {}

ProgressoInventarioJanela::~ProgressoInventarioJanela()
{
    // Only put back what was there when this one is still the installed one.
    if (&ProgressoInventario::actual() == this)
        ProgressoInventario::instalar(m_anterior);
}

void ProgressoInventarioJanela::inicia(int minimo, int maximo)
{
    frmProcessando &janela = frmProcessando::instancia();
    janela.pgMin(minimo);
    janela.pgMax(maximo);
    janela.ShowForm();
}

// A window that is no longer there (closed meanwhile) is not brought back for one step.
void ProgressoInventarioJanela::passo(int valor, const QString &legenda)
{
    if (!frmProcessando::carregada())
        return;
    frmProcessando &janela = frmProcessando::instancia();
    janela.frame()->setTitle(legenda);
    janela.SetValor(valor);
}

void ProgressoInventarioJanela::limpaLegenda()
{
    if (frmProcessando::carregada())
        frmProcessando::instancia().frame()->setTitle(QString());
}

void ProgressoInventarioJanela::termina()
{
    if (!frmProcessando::carregada())
        return;
    frmProcessando &janela = frmProcessando::instancia();
    janela.SetValor(janela.pgBar()->maximum());
    janela.UnloadForm();
}
