// The program's working screens as the menu opens them and the rights inventory visits them.
// Captions and button names are stored in rights keys: change none of them.
#include "app/registo_ecras.h"

namespace {

using Botoes = QList<BotaoEcra>;

// Both texts are decoded as UTF-8 because the captions carry accents and enter the stored keys:
// read as Latin-1, the two bytes of the "ó" in "Histórico" would become two characters and give
// another key. The "&" stays in the caption as written.
BotaoEcra b(const char *ctrl, const char *caption)
{
    return {QString::fromUtf8(ctrl), QString::fromUtf8(caption)};
}

// The entry leaves here without constroi and carrega, so temFabrica() is false until
// registarFabrica supplies them. The modal flag comes last with a default because just two screens
// pass it, frmSegurancas and frmMovViagens_ImportaExcel.
EntradaEcra ecra(const char *form, const char *caption, Botoes botoes, bool modal = false)
{
    EntradaEcra e;
    e.form = QString::fromUtf8(form);
    e.caption = QString::fromUtf8(caption);
    e.modal = modal;
    // The manifest was taken by value, so moving it hands over the caller's temporary list without
    // another copy.
    e.botoes = std::move(botoes);
    return e;
}

// Master tables with a code, a designation and the record buttons.
Botoes tabelaMestre()
{
    // Eight table screens share this manifest, so an edit here changes all eight. "Pesquisar" has
    // no "&" here, while frmLogGeral and frmMovViagens have "&Pesquisar": they are different
    // captions and must not be evened out.
    return {b("cmdGravar", "&Gravar"), b("cmdPesquisar", "Pesquisar"), b("cmdAdicionar", "&Adicionar"),
            b("cmdEliminar", "&Eliminar"), b("cmdFechar", "&Fechar")};
}

// Listings of one master table.
Botoes listagem() { return {b("cmdImprimir", "&Imprimir"), b("cmdFechar", "&Fechar")}; }

// A report screen: the "..." button of each code filter, then print and close.
Botoes relatorio(std::initializer_list<const char *> codigos)
{
    Botoes r;
    // The filters all have the caption "...", so only the control name tells them apart within a
    // screen. The order of the argument becomes their order in the manifest.
    for (const char *c : codigos)
        r << b(c, "...");
    // Four codes, as in frmImpSeguros, give six buttons: the four filters, then cmdImprimir and
    // cmdFechar.
    return r + listagem();
}

} // namespace

// Each call builds a fresh list, and the order of the insertions is the inventory order. A new
// entry needs a form name and a caption that no other entry has, since problemas() reports either
// one when repeated. It also compares a built screen's buttons with the manifest given here, so a
// button added to a screen, or renamed there, has to be matched in this list.
QList<EntradaEcra> ecrasDoPrograma()
{
    QList<EntradaEcra> r;
    // cmdFechar is listed twice with the same caption, and the list keeps both: four entries,
    // three distinct names.
    r << ecra("frmLogGeral", "Histórico de Utilizador",
              {b("cmdFechar", "&Fechar"), b("cmdPesquisar", "&Pesquisar"), b("cmdReduz", "&Reduzir Histórico"),
               b("cmdFechar", "&Fechar")});
    // Written out because it has two buttons that tabelaMestre() lacks, cmdFormBackColor_Palete
    // and cmdAcessos.
    r << ecra("frmTabUtilizadores", "Tabela de Utilizadores",
              {b("cmdFormBackColor_Palete", "Pa&leta de Cores"), b("cmdGravar", "&Gravar"),
               b("cmdPesquisar", "Pesquisar"), b("cmdAdicionar", "&Adicionar"), b("cmdAcessos", "Aces&sos"),
               b("cmdEliminar", "&Eliminar"), b("cmdFechar", "&Fechar")});
    r << ecra("frmTabSeguradoras", "Tabela de Seguradoras", tabelaMestre());
    r << ecra("frmSegurancas", "Seguranças e Reposição da Base de Dados",
              {b("cmdLog", "&Ver Registo de Cópias de Segurança"),
               b("cmdAlterarAgenda", "&Alterar definições de Agendamento"), b("cmdExecutar", "&Executar"),
               b("cmdFechar", "&Fechar")},
              true);
    r << ecra("frmParamGeral", "Parâmetros Gerais",
              {b("cmdGravar", "&Gravar"), b("cmdFechar", "&Fechar"), b("cmdFicheiroTXT", "&P")});
    // These are the five buttons of tabelaMestre() with cmdFicheiros in second place; appending it
    // to the shared list would put it after cmdFechar instead.
    r << ecra("frmTabPassageiros", "Tabela de Passageiros",
              {b("cmdGravar", "&Gravar"), b("cmdFicheiros", "&Doc. Anexos"), b("cmdPesquisar", "Pesquisar"),
               b("cmdAdicionar", "&Adicionar"), b("cmdEliminar", "&Eliminar"), b("cmdFechar", "&Fechar")});
    r << ecra("frmTabHoteis", "Tabela de Hotéis", tabelaMestre());
    r << ecra("frmTabItinerarios", "Tabela de Itinerários", tabelaMestre());
    r << ecra("frmTabAgencias", "Tabela de Agências", tabelaMestre());
    r << ecra("frmTabViaturas", "Tabela de Viaturas", tabelaMestre());
    r << ecra("frmTabMotivosViagem", "Tabela de Motivos da Viagem", tabelaMestre());
    r << ecra("frmTabEstadosBilhete", "Tabela de Estados do Bilhete", tabelaMestre());
    r << ecra("frmTabCentroCustos", "Tabela de Centros de Custo", tabelaMestre());
    // Differs from frmMovCartoes by one button: cmdCopiaRegistos here, cmdFicheiros there, which
    // is why neither uses a shared manifest.
    r << ecra("frmMovCentroCustosOrc", "Definição do Orçamento nos Centros de Custo",
              {b("cmdCentroCusto", "..."), b("cmdPesquisar", "Pesquisar"), b("cmdGravar", "&Gravar"),
               b("cmdAdicionar", "&Adicionar"), b("cmdCopiaRegistos", "Cópia &Registos"),
               b("cmdEliminar", "&Eliminar"), b("cmdFechar", "&Fechar")});
    r << ecra("frmMovCartoes", "Movimentos de Cartões",
              {b("cmdCentroCusto", "..."), b("cmdPesquisar", "Pesquisar"), b("cmdGravar", "&Gravar"),
               b("cmdAdicionar", "&Adicionar"), b("cmdEliminar", "&Eliminar"), b("cmdFechar", "&Fechar"),
               b("cmdFicheiros", "&Doc. Anexos")});
    // The longest manifest, with 23 buttons. Name and caption do not always agree, as with
    // cmdEliminarItinerario ("Remover Itinerário") and cmdDesmultiplicar ("&Duplicar Registo"), so
    // neither can be derived from the other.
    r << ecra("frmMovViagens", "Movimentos de Viagens",
              {b("cmdPesquisar", "&Pesquisar"), b("cmdPassageiro", "..."), b("cmdMotivoViagem", "..."),
               b("cmdEstadoBilhete", "..."), b("cmdSeguradora", "..."), b("cmdViatura", "..."),
               b("cmdAgencia", "..."), b("cmdAdicionarItinerario", "Adicionar Itinerário"),
               b("cmdAlterarItinerario", "Alterar Itinerário"), b("cmdEliminarItinerario", "Remover Itinerário"),
               b("cmdDefinirCustos", "Definir Custos"), b("cmdDefinirCCustos", "Definir C.Custos"),
               b("cmdGravar", "&Gravar"), b("cmdSendMail_Agencia", "Agência"), b("cmdSendMail_Hotel", "Hotel"),
               b("cmdSendMail_Seguradora", "Segurad."), b("cmdSendMail_Passageiro", "Passag."),
               b("cmdSendMail_PassageiroCustos", "P. Custos"), b("cmdFicheiros", "&Doc. Anexos"),
               b("cmdAdicionar", "&Adicionar"), b("cmdDesmultiplicar", "&Duplicar Registo"),
               b("cmdEliminar", "&Eliminar"), b("cmdFechar", "&Fechar")});
    r << ecra("frmMovViagens_ImportaExcel", "Importar de Viagens (Ficheiro de Excel)",
              {b("cmdFicheiro", "&Ficheiro"), b("cmdProcessar", "&Processar"), b("cmdFechar", "&Fechar")}, true);
    r << ecra("frmAvisos", "Controlo de Avisos", {b("cmdRefresh", "&Verificar"), b("cmdFechar", "&Fechar")});
    // The prefix "Impressão da" keeps these captions apart from those of the table screens, such
    // as "Tabela de Agências", which would otherwise be repeated.
    r << ecra("frmImpTabAgencias", "Impressão da Tabela de Agências", listagem());
    r << ecra("frmImpTabCentroCustos", "Impressão da Tabela de Centros de Custo", listagem());
    r << ecra("frmImpTabEstadosBilhete", "Impressão da Tabela de Estados do Bilhete", listagem());
    r << ecra("frmImpTabHoteis", "Impressão da Tabela de Hotéis", listagem());
    r << ecra("frmImpTabItinerarios", "Impressão da Tabela de Itinerários", listagem());
    r << ecra("frmImpTabMotivosViagem", "Impressão da Tabela de Motivos da Viagem", listagem());
    r << ecra("frmImpTabPassageiros", "Impressão da Tabela de Passageiros", listagem());
    r << ecra("frmImpTabSeguradoras", "Impressão da Tabela de Seguradoras", listagem());
    r << ecra("frmImpTabUtilizadores", "Impressão da Tabela de Utilizadores", listagem());
    r << ecra("frmImpTabViaturas", "Impressão da Tabela de Viaturas", listagem());
    r << ecra("frmImpViagens", "Relação de Viagens",
              relatorio({"cmdPassageiro", "cmdMotivoViagem", "cmdEstadoBilhete", "cmdSeguradora", "cmdViatura",
                         "cmdAgencia"}));
    // Nine filters and the two closing buttons make eleven; the first six filters are those of
    // frmImpViagens, in the same order.
    r << ecra("frmImpDiarioViagens", "Diário de Viagens",
              relatorio({"cmdPassageiro", "cmdMotivoViagem", "cmdEstadoBilhete", "cmdSeguradora", "cmdViatura",
                         "cmdAgencia", "cmdHotel", "cmdItinerarioOrigem", "cmdItinerarioDestino"}));
    r << ecra("frmImpSeguros", "Relação de Seguros",
              relatorio({"cmdPassageiro", "cmdMotivoViagem", "cmdEstadoBilhete", "cmdSeguradora"}));
    r << ecra("frmImpDiarioCartoes", "Diário de Cartões", listagem());
    r << ecra("frmImpCC_Cartoes", "Relação de Cartões por Centro de Custo", listagem());
    // This report and the next have identical manifests of five buttons, so only the form name and
    // the caption distinguish their entries.
    r << ecra("frmImpCC_Viagens", "Relação de Custos de Viagens por Centro de Custo",
              relatorio({"cmdPassageiro", "cmdMotivoViagem", "cmdEstadoBilhete"}));
    r << ecra("frmImpCC_CustosDeslocacoes", "Custos com Deslocações por Centro de Custo",
              relatorio({"cmdPassageiro", "cmdMotivoViagem", "cmdEstadoBilhete"}));
    r << ecra("frmImpOrcamentos", "Relação de Orçamentos", listagem());
    return r;
}
