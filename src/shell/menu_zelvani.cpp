/*
 * Builds two constant lists that describe a menu bar: the top-level menus, and the entries under
 * them. The lists are joined by text, since the first field of an entry repeats the control name
 * of its menu, so "mnuImpCC" places an entry under "&Centros de Custo". Position in a list is the
 * order within the bar or menu. No widget is created here and no screen is opened; screens appear
 * only as names.
 */
#include "shell/menu_zelvani.h"

namespace {

// Makes one row of the entry table from plain literals, in the field order of EntradaMenu: menu,
// control, caption, screen. The arguments are decoded as UTF-8, so the source must stay saved in
// that encoding or captions such as "Cartões" come out garbled.
EntradaMenu e(const char *menu, const char *controlo, const char *caption, const char *form)
{
    return {QString::fromUtf8(menu), QString::fromUtf8(controlo), QString::fromUtf8(caption), QString::fromUtf8(form)};
}

} // namespace

namespace MenuZelvani {

// The list is built on the first call and kept until the program ends, so callers may hold the
// reference.
const QList<MenuTopo> &menus()
{
    // The letter after "&" is the keyboard mnemonic. M, L, C, T, S and U are all different, and
    // "Log &Off" adds O; a new menu needs a letter not yet taken. "Tabelas" has no "mnu" prefix,
    // and its entries must spell it the same way.
    static const QList<MenuTopo> m = {
        {QStringLiteral("mnuMovimentos"), QStringLiteral("&Movimentos")},
        {QStringLiteral("mnuListagens"), QStringLiteral("&Listagens")},
        {QStringLiteral("mnuImpCC"), QStringLiteral("&Centros de Custo")},
        {QStringLiteral("Tabelas"), QStringLiteral("&Tabela")},
        {QStringLiteral("mnuImpTabelas"), QStringLiteral("Listagens de Tabela&s")},
        {QStringLiteral("mnuUtilitarios"), QStringLiteral("&Utilitários")},
    };
    return m;
}

// Like the menus, built once on the first call and returned by reference.
const QList<EntradaMenu> &entradas()
{
    // An empty last field makes comPorta() false, as for "mnuActDB" and "Informa"; those two
    // control names are repeated as the constants ActualizaBD and Informa in the header, so a
    // rename must touch both places. The compiler does not check a mistyped menu or screen name.
    static const QList<EntradaMenu> l = {
        e("mnuMovimentos", "mnuMovViagens", "Movimentos de Viagens", "frmMovViagens"),
        e("mnuMovimentos", "mnuMovCartoes", "Movimentos de Cartões", "frmMovCartoes"),
        e("mnuMovimentos", "mnuMovCentrosCustoORC", "Definição do Orçamento nos Centros de Custo",
          "frmMovCentroCustosOrc"),
        e("mnuMovimentos", "mnuImportaViagensExcel", "Importação de Viagens (Ficheiro Excel)",
          "frmMovViagens_ImportaExcel"),
        e("mnuMovimentos", "mnuAvisos", "Controlo de Avisos", "frmAvisos"),

        e("mnuListagens", "mnuImpViagens", "Relação de Viagens", "frmImpViagens"),
        e("mnuListagens", "mnuImpDiarioViagens", "Diário de Viagens", "frmImpDiarioViagens"),
        e("mnuListagens", "mnuImpSeguros", "Relação de Seguros", "frmImpSeguros"),
        e("mnuListagens", "mnuImpDiarioCartoes", "Diário de Cartões", "frmImpDiarioCartoes"),

        // The control names are older than the screens they open.
        e("mnuImpCC", "mnuImpCC_Custos", "Relação de Custos de Viagens", "frmImpCC_Viagens"),
        e("mnuImpCC", "mnuImpCC_ViagensPassageiro", "Custos com Deslocações", "frmImpCC_CustosDeslocacoes"),
        e("mnuImpCC", "mnuImpOrcamentos", "Relação de Orçamentos", "frmImpOrcamentos"),
        e("mnuImpCC", "mnuImpCC_Cartoes", "Relação de Cartões", "frmImpCC_Cartoes"),

        e("Tabelas", "mnuTabPassageiros", "Passageiros", "frmTabPassageiros"),
        e("Tabelas", "mnuTabAgencias", "Agências", "frmTabAgencias"),
        e("Tabelas", "mnuTabViaturas", "Viaturas", "frmTabViaturas"),
        e("Tabelas", "mnuTabItinerarios", "Itinerários", "frmTabItinerarios"),
        e("Tabelas", "mnuTabHoteis", "Hotéis", "frmTabHoteis"),
        e("Tabelas", "mnuTabSeguradoras", "Seguradoras", "frmTabSeguradoras"),
        e("Tabelas", "mnuTabMotivosViagem", "Motivos da Viagem", "frmTabMotivosViagem"),
        e("Tabelas", "mnuTabEstadosBilhete", "Estados do Bilhete", "frmTabEstadosBilhete"),
        e("Tabelas", "mnuTabCentrosCusto", "Centros de Custo", "frmTabCentroCustos"),
        e("Tabelas", "mnuUtilizadores", "Utilizadores / Acessos", "frmTabUtilizadores"),

        e("mnuImpTabelas", "mnuImpTabPassageiros", "Passageiros", "frmImpTabPassageiros"),
        e("mnuImpTabelas", "mnuImpTabAgencias", "Agências", "frmImpTabAgencias"),
        e("mnuImpTabelas", "mnuImpTabViaturas", "Viaturas", "frmImpTabViaturas"),
        e("mnuImpTabelas", "mnuImpTabItinerarios", "Itinerários", "frmImpTabItinerarios"),
        e("mnuImpTabelas", "mnuImpTabHoteis", "Hotéis", "frmImpTabHoteis"),
        e("mnuImpTabelas", "mnuImpTabSeguradoras", "Seguradoras", "frmImpTabSeguradoras"),
        e("mnuImpTabelas", "mnuImpTabMotivosViagem", "Motivos da Viagem", "frmImpTabMotivosViagem"),
        e("mnuImpTabelas", "mnuImpTabEstadosBilhete", "Estados do Bilhete", "frmImpTabEstadosBilhete"),
        e("mnuImpTabelas", "mnuImpTabCentroCustos", "Centros de Custo", "frmImpTabCentroCustos"),
        e("mnuImpTabelas", "mnuImpTabUtilizadores", "Utilizadores", "frmImpTabUtilizadores"),

        e("mnuUtilitarios", "mnuParamgeral", "Parâmetros Gerais da Aplicação", "frmParamGeral"),
        e("mnuUtilitarios", "mnuLogGeral", "Histórico de Utilizador", "frmLogGeral"),
        e("mnuUtilitarios", "mnuSegurancas", "Seguranças e Reposição da Base de Dados", "frmSegurancas"),
        e("mnuUtilitarios", "mnuActDB", "Actualização da Base de Dados", ""),
        e("mnuUtilitarios", "Informa", "&Info...", ""),
    };
    return l;
}

} // namespace MenuZelvani
