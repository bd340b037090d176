/*
 * Fills one SaidasRelatorio with the PDF, spreadsheet and mail routines and swaps it in whole, so
 * a call replaces every road at once, including those a test had put there.
 */
#include "report/saidas_programa.h"

#include "report/enderecos_email.h"
#include "report/envio_listagem_email.h"
#include "report/exporta_folha_previsao.h"
#include "report/exporta_pdf_janela.h"
#include "report/saidas_relatorio.h"

void SaidasPrograma::instalar()
{
    SaidasRelatorio s;
    s.ShowExport = [](QWidget *janela, ReportDocument &documento) { WVSExportPDF::ShowExport(janela, documento); };
    s.ExportExcel = &ExportaFolhaPrevisao::ExportExcel;
    s.ExportExcelClean = &ExportaFolhaPrevisao::ExportExcelClean;
    s.EnviaListagemEmail = &EnviaListagemEmail;
    SaidasRelatorio::instalar(std::move(s));
    WBrowseForOutLookContacts::instalar();
}
