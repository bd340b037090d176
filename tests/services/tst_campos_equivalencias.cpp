// The caption of every known column and table name, and the names it leaves alone.
#include "services/mervo.h"

#include <QtTest>

// Checks a pure text lookup: each row passes one name to Mervo::Campos_Equivalencias_str and
// compares the whole caption. Most rows pin one entry by its key; the last groups pin the matching
// rules, namely letter case, untouched blanks and accents, the two prefix entries and the return
// of unknown names. A new or changed caption needs its row here changed with it, as nothing is
// derived from the lookup itself.
class TstCamposEquivalencias : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before legenda and then runs legenda once for each row. The row tag is
    // the key itself in the entry rows, so a failure report names the entry that broke.
    void legenda_data()
    {
        // The column names and types must match the QFETCH calls in legenda, as Qt Test resolves
        // them by name at run time.
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("legenda");
        // Every entry by its own key.
        QTest::newRow("CODIGO") << QStringLiteral("CODIGO") << QStringLiteral("Código");
        // Two keys may share a caption: CODPOST and CODPOSTAL both give "Código Postal", so a
        // caption cannot be turned back into its key.
        QTest::newRow("CODPOST") << QStringLiteral("CODPOST") << QStringLiteral("Código Postal");
        QTest::newRow("CODPOSTAL") << QStringLiteral("CODPOSTAL") << QStringLiteral("Código Postal");
        // The caption is not the key with accents added: this key starts with D and its caption
        // with R, so the pair has to be stored as it stands.
        QTest::newRow("DEFERENCIA") << QStringLiteral("DEFERENCIA") << QStringLiteral("Referência");
        // The accented captions compare correctly only when the compiler reads this source as
        // UTF-8, the encoding QStringLiteral text is expected to be in.
        QTest::newRow("DESCRICAO") << QStringLiteral("DESCRICAO") << QStringLiteral("Descrição");
        QTest::newRow("NUMERO") << QStringLiteral("NUMERO") << QStringLiteral("Número");
        // From here many captions are abbreviated, and their dots, blanks and percent signs are
        // part of the comparison.
        QTest::newRow("CONDPAG") << QStringLiteral("CONDPAG") << QStringLiteral("C.Pag.");
        QTest::newRow("DATAVENC") << QStringLiteral("DATAVENC") << QStringLiteral("Dt.Vencim.");
        QTest::newRow("DESCFINPER") << QStringLiteral("DESCFINPER") << QStringLiteral("Desc. %");
        QTest::newRow("DESCFINVAL") << QStringLiteral("DESCFINVAL") << QStringLiteral("Desc. V.");
        QTest::newRow("TOTALDOC") << QStringLiteral("TOTALDOC") << QStringLiteral("Total Doc.");
        QTest::newRow("SALDODOC") << QStringLiteral("SALDODOC") << QStringLiteral("Saldo. Doc.");
        // AFECTA is tested here as a whole name; it also matches as a beginning, which the "afecta
        // mais" row further down covers.
        QTest::newRow("AFECTA") << QStringLiteral("AFECTA") << QStringLiteral("Afetação");
        QTest::newRow("MODULO") << QStringLiteral("MODULO") << QStringLiteral("Módulo");
        QTest::newRow("PAGACOMO") << QStringLiteral("PAGACOMO") << QStringLiteral("Formas de Pagamento");
        // The numbered keys are separate names and not a pattern "VALOR plus digit": VALOR1 to
        // VALOR4 have captions, while VALOR5 comes back unchanged in the last row.
        QTest::newRow("VALOR1") << QStringLiteral("VALOR1") << QStringLiteral("Incidência 1");
        QTest::newRow("VALOR2") << QStringLiteral("VALOR2") << QStringLiteral("Incidência 2");
        QTest::newRow("VALOR3") << QStringLiteral("VALOR3") << QStringLiteral("Incidência 3");
        QTest::newRow("VALOR4") << QStringLiteral("VALOR4") << QStringLiteral("Incidência 4");
        // DESCONTO1 must not be taken for a beginning of other keys: DESCONTOCOMPRA1 and
        // DESCONTOVENDA1 have captions of their own below.
        QTest::newRow("DESCONTO1") << QStringLiteral("DESCONTO1") << QStringLiteral("Desc. 1");
        QTest::newRow("DESCONTO2") << QStringLiteral("DESCONTO2") << QStringLiteral("Desc. 2");
        QTest::newRow("DESCONTO3") << QStringLiteral("DESCONTO3") << QStringLiteral("Desc. 3");
        QTest::newRow("DESCONTO4") << QStringLiteral("DESCONTO4") << QStringLiteral("Desc. 4");
        // VALIVA, TAXIVA and TABIVA differ only in their first letters, and their captions only in
        // "V.", "Tx." and "Tb.", so a swapped group would show up here.
        QTest::newRow("VALIVA1") << QStringLiteral("VALIVA1") << QStringLiteral("V. IVA 1");
        QTest::newRow("VALIVA2") << QStringLiteral("VALIVA2") << QStringLiteral("V. IVA 2");
        QTest::newRow("VALIVA3") << QStringLiteral("VALIVA3") << QStringLiteral("V. IVA 3");
        QTest::newRow("VALIVA4") << QStringLiteral("VALIVA4") << QStringLiteral("V. IVA 4");
        QTest::newRow("TAXIVA1") << QStringLiteral("TAXIVA1") << QStringLiteral("Tx.IVA 1");
        QTest::newRow("TAXIVA2") << QStringLiteral("TAXIVA2") << QStringLiteral("Tx.IVA 2");
        QTest::newRow("TAXIVA3") << QStringLiteral("TAXIVA3") << QStringLiteral("Tx.IVA 3");
        QTest::newRow("TAXIVA4") << QStringLiteral("TAXIVA4") << QStringLiteral("Tx.IVA 4");
        // TABIVA1 gives "Tb.IVA 1", while TABIVA without a digit is the table name and gives "Tab.
        // IVA". Matching by beginning would merge the two.
        QTest::newRow("TABIVA1") << QStringLiteral("TABIVA1") << QStringLiteral("Tb.IVA 1");
        QTest::newRow("TABIVA2") << QStringLiteral("TABIVA2") << QStringLiteral("Tb.IVA 2");
        QTest::newRow("TABIVA3") << QStringLiteral("TABIVA3") << QStringLiteral("Tb.IVA 3");
        QTest::newRow("TABIVA4") << QStringLiteral("TABIVA4") << QStringLiteral("Tb.IVA 4");
        // OBSERVAEXT begins with OBSERVA yet has another caption, so OBSERVA has to match as a
        // whole name whatever the order of the entries.
        QTest::newRow("OBSERVAEXT") << QStringLiteral("OBSERVAEXT") << QStringLiteral("Obs. Extrato");
        QTest::newRow("OBSERVA") << QStringLiteral("OBSERVA") << QStringLiteral("Observações");
        // One letter separates CAMBIO, "Câmbio", from the table name Cambios, "Câmbios", so a
        // shortened comparison would give the singular for both.
        QTest::newRow("CAMBIO") << QStringLiteral("CAMBIO") << QStringLiteral("Câmbio");
        QTest::newRow("VALCAMBIO") << QStringLiteral("VALCAMBIO") << QStringLiteral("V.Câmbio");
        QTest::newRow("INCIDIRS") << QStringLiteral("INCIDIRS") << QStringLiteral("Inc. IRS");
        // VALORIRS shares its start with VALOR1 to VALOR4 but belongs to none of them.
        QTest::newRow("VALORIRS") << QStringLiteral("VALORIRS") << QStringLiteral("V. IRS");
        QTest::newRow("IVAINTRA1") << QStringLiteral("IVAINTRA1") << QStringLiteral("IVA Intr.1");
        QTest::newRow("IVAINTRA2") << QStringLiteral("IVAINTRA2") << QStringLiteral("IVA Intr.2");
        QTest::newRow("IVAINTRA3") << QStringLiteral("IVAINTRA3") << QStringLiteral("IVA Intr.3");
        QTest::newRow("IVAINTRA4") << QStringLiteral("IVAINTRA4") << QStringLiteral("IVA Intr.4");
        QTest::newRow("EXPEDICAO") << QStringLiteral("EXPEDICAO") << QStringLiteral("Expedição");
        QTest::newRow("REFERENCIAMB") << QStringLiteral("REFERENCIAMB") << QStringLiteral("Ref. MB");
        QTest::newRow("SITUACAO") << QStringLiteral("SITUACAO") << QStringLiteral("Situação");
        // Singular and plural do not follow the key: SERVICO gives "Serviços", while GRUPO gives
        // "Grupo".
        QTest::newRow("SERVICO") << QStringLiteral("SERVICO") << QStringLiteral("Serviços");
        QTest::newRow("GRUPO") << QStringLiteral("GRUPO") << QStringLiteral("Grupo");
        QTest::newRow("FAMILIA") << QStringLiteral("FAMILIA") << QStringLiteral("Família");
        QTest::newRow("SUBFAMILIA") << QStringLiteral("SUBFAMILIA") << QStringLiteral("Subfamília");
        // FORNECEEXTERNO begins with the table name Fornece, whose caption is "Fornecedores", so
        // that entry too must match the whole name only.
        QTest::newRow("FORNECEEXTERNO") << QStringLiteral("FORNECEEXTERNO") << QStringLiteral("Fornecedor Ext.");
        // This key begins with CODIGO but must not get "Código": unlike AFECTA and VENDEDOR,
        // CODIGO is not matched as a beginning.
        QTest::newRow("CODIGOPROFORNECEEXTERNO") << QStringLiteral("CODIGOPROFORNECEEXTERNO") << QStringLiteral("Ref.Prod.Fornecedor Ext.");
        QTest::newRow("PRECOMEDIOCUSTO") << QStringLiteral("PRECOMEDIOCUSTO") << QStringLiteral("Prç Médio Custo");
        QTest::newRow("ULTPRECOCOMPRA") << QStringLiteral("ULTPRECOCOMPRA") << QStringLiteral("U.P.Compra");
        QTest::newRow("ULTPRECOCUSTO") << QStringLiteral("ULTPRECOCUSTO") << QStringLiteral("U.P.Custo");
        // The caption says "Venda" where the key says FACTURA, so it cannot be worked out from the
        // words in the key.
        QTest::newRow("ULTPRECOFACTURA") << QStringLiteral("ULTPRECOFACTURA") << QStringLiteral("U.P.Venda");
        QTest::newRow("UNIDADECOMPRA") << QStringLiteral("UNIDADECOMPRA") << QStringLiteral("Unid. Compra");
        QTest::newRow("UNIDADEVENDA") << QStringLiteral("UNIDADEVENDA") << QStringLiteral("Unid. Venda");
        QTest::newRow("PRECOVENDA1") << QStringLiteral("PRECOVENDA1") << QStringLiteral("Prç Venda 1");
        QTest::newRow("PRECOVENDA2") << QStringLiteral("PRECOVENDA2") << QStringLiteral("Prç Venda 2");
        QTest::newRow("PRECOVENDA3") << QStringLiteral("PRECOVENDA3") << QStringLiteral("Prç Venda 3");
        QTest::newRow("PRECOVENDA4") << QStringLiteral("PRECOVENDA4") << QStringLiteral("Prç Venda 4");
        QTest::newRow("MARGEM1") << QStringLiteral("MARGEM1") << QStringLiteral("Margem 1");
        QTest::newRow("MARGEM2") << QStringLiteral("MARGEM2") << QStringLiteral("Margem 2");
        QTest::newRow("MARGEM3") << QStringLiteral("MARGEM3") << QStringLiteral("Margem 3");
        QTest::newRow("MARGEM4") << QStringLiteral("MARGEM4") << QStringLiteral("Margem 4");
        // In these two groups the caption carries "(%)" after the number, unlike the plain "Desc.
        // 1" of DESCONTO1.
        QTest::newRow("DESCONTOCOMPRA1") << QStringLiteral("DESCONTOCOMPRA1") << QStringLiteral("Desc.Compra 1 (%)");
        QTest::newRow("DESCONTOCOMPRA2") << QStringLiteral("DESCONTOCOMPRA2") << QStringLiteral("Desc.Compra 2 (%)");
        QTest::newRow("DESCONTOCOMPRA3") << QStringLiteral("DESCONTOCOMPRA3") << QStringLiteral("Desc.Compra 3 (%)");
        QTest::newRow("DESCONTOCOMPRA4") << QStringLiteral("DESCONTOCOMPRA4") << QStringLiteral("Desc.Compra 4 (%)");
        QTest::newRow("DESCONTOVENDA1") << QStringLiteral("DESCONTOVENDA1") << QStringLiteral("Desc.Venda 1 (%)");
        QTest::newRow("DESCONTOVENDA2") << QStringLiteral("DESCONTOVENDA2") << QStringLiteral("Desc.Venda 2 (%)");
        QTest::newRow("DESCONTOVENDA3") << QStringLiteral("DESCONTOVENDA3") << QStringLiteral("Desc.Venda 3 (%)");
        QTest::newRow("DESCONTOVENDA4") << QStringLiteral("DESCONTOVENDA4") << QStringLiteral("Desc.Venda 4 (%)");
        // TAB and TAXA in the key become "Tb" and "Tx" without a dot here, whereas TABIVA1 and
        // TAXIVA1 use "Tb." and "Tx.".
        QTest::newRow("IVATABVENDA") << QStringLiteral("IVATABVENDA") << QStringLiteral("Tb IVA Vendas");
        QTest::newRow("IVATAXAVENDA") << QStringLiteral("IVATAXAVENDA") << QStringLiteral("Tx IVA Vendas");
        QTest::newRow("IVATABCOMPRA") << QStringLiteral("IVATABCOMPRA") << QStringLiteral("Tb IVA Compras");
        QTest::newRow("IVATAXACOMPRA") << QStringLiteral("IVATAXACOMPRA") << QStringLiteral("Tx IVA Compras");
        QTest::newRow("ACTUALIZAPRECO") << QStringLiteral("ACTUALIZAPRECO") << QStringLiteral("Act. Preços");
        QTest::newRow("STKMAXIMO") << QStringLiteral("STKMAXIMO") << QStringLiteral("Stock Máximo");
        QTest::newRow("STKMINIMO") << QStringLiteral("STKMINIMO") << QStringLiteral("Stock Mínino");
        QTest::newRow("STKPONTOENCOMENDA") << QStringLiteral("STKPONTOENCOMENDA") << QStringLiteral("Stock Ponto Encomenda");
        // VENDEDOR is the other entry that also matches as a beginning, so a new key starting with
        // these letters would be caught by it unless it is looked up first.
        QTest::newRow("VENDEDOR") << QStringLiteral("VENDEDOR") << QStringLiteral("Vendedor");
        QTest::newRow("DESPESAUNIDADE") << QStringLiteral("DESPESAUNIDADE") << QStringLiteral("Desp. Unidade");
        // Only the PERC ending tells this key from the one above, and only the final "%" tells the
        // captions apart.
        QTest::newRow("DESPESAUNIDADEPERC") << QStringLiteral("DESPESAUNIDADEPERC") << QStringLiteral("Desp. Unidade %");
        QTest::newRow("CTRLEXISTENCIA") << QStringLiteral("CTRLEXISTENCIA") << QStringLiteral("Ctrl. Existências");
        QTest::newRow("TAXAIRS") << QStringLiteral("TAXAIRS") << QStringLiteral("Tx. IRS");
        QTest::newRow("ESPECIAL") << QStringLiteral("ESPECIAL") << QStringLiteral("Especial (Combustível)");
        // The ACTUALIZA keys share a long start and differ in their ends, so each needs a
        // comparison over its full length.
        QTest::newRow("ACTUALIZATUDO") << QStringLiteral("ACTUALIZATUDO") << QStringLiteral("Act. Preços (s/Condições)");
        QTest::newRow("ACTUALIZAPORUPCOMPRA") << QStringLiteral("ACTUALIZAPORUPCOMPRA") << QStringLiteral("Act. Preços por U.P.Compra");
        QTest::newRow("ACTUALIZAPORUPCUSTO") << QStringLiteral("ACTUALIZAPORUPCUSTO") << QStringLiteral("Act. Preços por U.P.Custo");
        QTest::newRow("ACTUALIZAPORPMC") << QStringLiteral("ACTUALIZAPORPMC") << QStringLiteral("Act. Preços por P.M.C.");
        QTest::newRow("REFLEXAO") << QStringLiteral("REFLEXAO") << QStringLiteral("Reflexão");
        QTest::newRow("DATASYS") << QStringLiteral("DATASYS") << QStringLiteral("Data de Alteração");
        QTest::newRow("PROPOEDESPESA") << QStringLiteral("PROPOEDESPESA") << QStringLiteral("Propõe Despesa");
        QTest::newRow("DESPVALOR") << QStringLiteral("DESPVALOR") << QStringLiteral("Valor da Despesa");
        QTest::newRow("DESPPERCENT") << QStringLiteral("DESPPERCENT") << QStringLiteral("% da Despesa");
        QTest::newRow("CONVERTEUNIDADE") << QStringLiteral("CONVERTEUNIDADE") << QStringLiteral("Converte Unidade");
        // CONVERTEUNIDADEVAL extends CONVERTEUNIDADE but its caption has different words, not the
        // shorter caption with something added.
        QTest::newRow("CONVERTEUNIDADEVAL") << QStringLiteral("CONVERTEUNIDADEVAL") << QStringLiteral("Valor de Conversão");
        QTest::newRow("FOTO") << QStringLiteral("FOTO") << QStringLiteral("Foto");
        QTest::newRow("FOTOWEB") << QStringLiteral("FOTOWEB") << QStringLiteral("Foto Web");
        QTest::newRow("QTYCONVERTEETIQUETAS") << QStringLiteral("QTYCONVERTEETIQUETAS") << QStringLiteral("Qty para Conversão de Etiquetas");
        // ULTPRECOCOMPRACIVA contains the whole of ULTPRECOCOMPRA; the longer key must give "com
        // IVA" and not stop at "U.P.Compra".
        QTest::newRow("ULTPRECOCOMPRACIVA") << QStringLiteral("ULTPRECOCOMPRACIVA") << QStringLiteral("U.P.Compra com IVA");
        QTest::newRow("DATAULTCOMPRA") << QStringLiteral("DATAULTCOMPRA") << QStringLiteral("Dt.Últ.Compra");
        QTest::newRow("DATAULTVENDA") << QStringLiteral("DATAULTVENDA") << QStringLiteral("Dt.Últ.Venda");
        QTest::newRow("LIMITEMINIMO") << QStringLiteral("LIMITEMINIMO") << QStringLiteral("Limite Mínimo");
        QTest::newRow("LIMITEMAXIMO") << QStringLiteral("LIMITEMAXIMO") << QStringLiteral("Liminte Máximo");
        // Table names start here. They go through the same lookup as the column names, so a table
        // and a column with the same letters could not have different captions.
        QTest::newRow("CLIENTES") << QStringLiteral("CLIENTES") << QStringLiteral("Clientes");
        QTest::newRow("PRODUTOS") << QStringLiteral("PRODUTOS") << QStringLiteral("Produtos");
        // The mixed-case keys are written as the names are spelled; the lookup ignores case, as
        // the "tabela em maiusculas" row shows for TabIVA.
        QTest::newRow("Cambios") << QStringLiteral("Cambios") << QStringLiteral("Câmbios");
        // ClientesMoradas and ClientesMoradasListagens both extend CLIENTES, and each step adds to
        // the caption, so a match on the shorter key would lose the part in brackets.
        QTest::newRow("ClientesMoradas") << QStringLiteral("ClientesMoradas") << QStringLiteral("Clientes (Moradas)");
        QTest::newRow("ClientesMoradasListagens") << QStringLiteral("ClientesMoradasListagens") << QStringLiteral("Clientes (Moradas-Listagens)");
        QTest::newRow("ClientesTabIva") << QStringLiteral("ClientesTabIva") << QStringLiteral("Clientes - Tab. IVA");
        QTest::newRow("ContaBan") << QStringLiteral("ContaBan") << QStringLiteral("Contas Bancárias");
        QTest::newRow("Fornece") << QStringLiteral("Fornece") << QStringLiteral("Fornecedores");
        QTest::newRow("ForneceMoradas") << QStringLiteral("ForneceMoradas") << QStringLiteral("Fornecedores - Moradas");
        QTest::newRow("ForneceMoradasListagens") << QStringLiteral("ForneceMoradasListagens") << QStringLiteral("Fornecedores - Moradas (Listagens)");
        QTest::newRow("HistoricoObs") << QStringLiteral("HistoricoObs") << QStringLiteral("Histórico - Observações");
        QTest::newRow("HistorioObsCli") << QStringLiteral("HistorioObsCli") << QStringLiteral("Histórico - Observações de Clientes");
        QTest::newRow("ImpostosConfig") << QStringLiteral("ImpostosConfig") << QStringLiteral("Outros impostos");
        QTest::newRow("ImpTaloes") << QStringLiteral("ImpTaloes") << QStringLiteral("Impressão de Talões");
        QTest::newRow("Localizacao") << QStringLiteral("Localizacao") << QStringLiteral("Localização");
        QTest::newRow("ParamGeral") << QStringLiteral("ParamGeral") << QStringLiteral("Configurações Gerais");
        QTest::newRow("PCampos") << QStringLiteral("PCampos") << QStringLiteral("Configurações - Impressão de Documentos (Linhas)");
        QTest::newRow("PDocumentos") << QStringLiteral("PDocumentos") << QStringLiteral("Configurações - Impressão de Documentos (Documentos)");
        QTest::newRow("ProdutosSTKMaximos") << QStringLiteral("ProdutosSTKMaximos") << QStringLiteral("Produtos - Stocks Máximos");
        // ProdutosAPV is also the start of ProdutosAPVRelatorio, whose caption uses the short
        // "S.P.V." instead of the full name.
        QTest::newRow("ProdutosAPV") << QStringLiteral("ProdutosAPV") << QStringLiteral("Produtos - Definições para Sociedade Ponto Verde");
        QTest::newRow("ProdutosAPVRelatorio") << QStringLiteral("ProdutosAPVRelatorio") << QStringLiteral("Produtos - S.P.V. - Relatorio");
        QTest::newRow("ProdutosCodigosBarras") << QStringLiteral("ProdutosCodigosBarras") << QStringLiteral("Produtos - Códigos de Barras");
        QTest::newRow("ProdutosImpostos") << QStringLiteral("ProdutosImpostos") << QStringLiteral("Produtos - Impostos");
        // The key without an ending stands for customers and the one ending in For for suppliers,
        // so the first must not catch the second.
        QTest::newRow("TabDescontos") << QStringLiteral("TabDescontos") << QStringLiteral("Definição de Descontos - Clientes");
        QTest::newRow("TabDescontosFor") << QStringLiteral("TabDescontosFor") << QStringLiteral("Definição de Descontos - Fornecedores");
        QTest::newRow("TabGrupoCli") << QStringLiteral("TabGrupoCli") << QStringLiteral("Grupos de Clientes");
        QTest::newRow("TabGrupoFor") << QStringLiteral("TabGrupoFor") << QStringLiteral("Grupos de Fornecedores");
        QTest::newRow("TabGrupoPro") << QStringLiteral("TabGrupoPro") << QStringLiteral("Grupos de Produtos");
        // This differs from TABIVA1 to TABIVA4 only by the missing digit.
        QTest::newRow("TabIVA") << QStringLiteral("TabIVA") << QStringLiteral("Tab. IVA");
        QTest::newRow("TabPostal") << QStringLiteral("TabPostal") << QStringLiteral("Tab. Códigos Postal");
        QTest::newRow("TabSituacao") << QStringLiteral("TabSituacao") << QStringLiteral("Tab. Situações");
        QTest::newRow("TabSubFamCli") << QStringLiteral("TabSubFamCli") << QStringLiteral("Subfamílias de Clientes");
        QTest::newRow("TabSubFamFor") << QStringLiteral("TabSubFamFor") << QStringLiteral("Subfamílias de Fornecedores");
        QTest::newRow("TabSubFamPro") << QStringLiteral("TabSubFamPro") << QStringLiteral("Subfamílias de Produtos");
        QTest::newRow("TabFamCli") << QStringLiteral("TabFamCli") << QStringLiteral("Famílias de Clientes");
        QTest::newRow("TabFamFor") << QStringLiteral("TabFamFor") << QStringLiteral("Famílias de Fornecedores");
        QTest::newRow("TabFamPro") << QStringLiteral("TabFamPro") << QStringLiteral("Famílias de Produtos");
        QTest::newRow("TabTipoMov") << QStringLiteral("TabTipoMov") << QStringLiteral("Tipos de Movimento");
        QTest::newRow("TabTipoMovUtilizador") << QStringLiteral("TabTipoMovUtilizador") << QStringLiteral("Tipos de Movimento por utilizador");
        QTest::newRow("TabUnidades") << QStringLiteral("TabUnidades") << QStringLiteral("Tab. Unidades");
        // The key contains VENDEDOR but does not begin with it, so the prefix entry leaves it
        // alone and the plural "Vendedores" is returned.
        QTest::newRow("TabVendedor") << QStringLiteral("TabVendedor") << QStringLiteral("Vendedores");
        QTest::newRow("UtilConfGeral") << QStringLiteral("UtilConfGeral") << QStringLiteral("Configurações - Utilizadores");
        // Column names follow again after the tables; the order of the rows has no effect, since
        // each one is an independent call.
        QTest::newRow("QuantNormal") << QStringLiteral("QuantNormal") << QStringLiteral("Quantidade");
        QTest::newRow("Preco") << QStringLiteral("Preco") << QStringLiteral("Preço");
        QTest::newRow("ClienteDescricao") << QStringLiteral("ClienteDescricao") << QStringLiteral("Nome do Cliente");
        // CodigoPostal is abbreviated to "Cód. Postal", while CODPOSTAL is written out as "Código
        // Postal", so the shorter key has the longer caption.
        QTest::newRow("CodigoPostal") << QStringLiteral("CodigoPostal") << QStringLiteral("Cód. Postal");
        QTest::newRow("TotalIliquido") << QStringLiteral("TotalIliquido") << QStringLiteral("T. Ilíquido");
        QTest::newRow("TotalDesconto") << QStringLiteral("TotalDesconto") << QStringLiteral("T. Desconto");
        QTest::newRow("TotalIva") << QStringLiteral("TotalIva") << QStringLiteral("T. IVA");
        QTest::newRow("TotalGeral") << QStringLiteral("TotalGeral") << QStringLiteral("T. Geral");
        // Letter case does not matter; nothing else is normalised.
        QTest::newRow("minusculas") << QStringLiteral("codigo") << QStringLiteral("Código");
        // The key is stored with mixed case in its own row and passed here in capitals; both must
        // reach the same caption.
        QTest::newRow("tabela em maiusculas") << QStringLiteral("TABIVA") << QStringLiteral("Tab. IVA");
        // This row and the next change the case of two similar keys, to show that ignoring case
        // does not mix them up.
        QTest::newRow("codpostal") << QStringLiteral("CodPostal") << QStringLiteral("Código Postal");
        QTest::newRow("codigopostal") << QStringLiteral("CODIGOPOSTAL") << QStringLiteral("Cód. Postal");
        // Blanks are not trimmed: " CODIGO" matches nothing and comes back with its blank still in
        // front.
        QTest::newRow("branco antes") << QStringLiteral(" CODIGO") << QStringLiteral(" CODIGO");
        QTest::newRow("branco depois") << QStringLiteral("CODIGO ") << QStringLiteral("CODIGO ");
        // Ignoring case does not mean ignoring accents: Ó is not O, so this name is unknown and is
        // returned with its accent.
        QTest::newRow("acentuado") << QStringLiteral("CÓDIGO") << QStringLiteral("CÓDIGO");
        // The two entries that match a name's beginning.
        QTest::newRow("afecta mais") << QStringLiteral("AfectaCli") << QStringLiteral("Afetação");
        // One letter short of AFECTA, so the beginning does not match, and the name comes back in
        // its own lower case.
        QTest::newRow("afect curto") << QStringLiteral("afect") << QStringLiteral("afect");
        // The result is the singular "Vendedor", the caption of the matched beginning; the extra
        // ES is neither kept nor added.
        QTest::newRow("vendedores") << QStringLiteral("VENDEDORES") << QStringLiteral("Vendedor");
        QTest::newRow("vendedo curto") << QStringLiteral("Vendedo") << QStringLiteral("Vendedo");
        // The beginning is tested only at the first character. A search anywhere in the name would
        // give "Vendedor" here instead of "Vendedores".
        QTest::newRow("tabvendedor inteiro") << QStringLiteral("tabvendedor") << QStringLiteral("Vendedores");
        // Unknown names come back as passed.
        QTest::newRow("desconhecido") << QStringLiteral("NaoExiste") << QStringLiteral("NaoExiste");
        // A null QString goes in, and QString equality treats null and empty alike, so the row
        // requires only that no text comes back.
        QTest::newRow("vazio") << QString() << QString();
        QTest::newRow("valor5") << QStringLiteral("VALOR5") << QStringLiteral("VALOR5");
    }
    void legenda()
    {
        QFETCH(QString, nome);
        QFETCH(QString, legenda);
        // The comparison is on the exact text, so a lost accent or an extra blank in a caption
        // fails the row.
        QCOMPARE(Mervo::Campos_Equivalencias_str(nome), legenda);
    }
};

// This main creates no application object, which is enough because the lookup is exercised with
// plain strings and no event loop or database connection.
QTEST_APPLESS_MAIN(TstCamposEquivalencias)
#include "tst_campos_equivalencias.moc"
