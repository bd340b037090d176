/*
 * Describes the maintenance screens of the simple tables as data: captions, columns, fields and
 * positions. The small helpers build single fields, and base() fills what the tables share; each
 * function in DescricoesMestres then adds or overrides its own part. A description is built on the
 * first call, kept for the life of the program and handed out by const reference. normalizaCodigo
 * uses a description's forma and maxCodigo to bring a typed code to its stored form.
 */
#include "tables/descricao_mestre.h"

namespace {

// Starting point for the other field kinds too: callers change tipo, sizes and positions on the
// result. What is not set here keeps the defaults of CampoMestre. Literals go through fromUtf8
// because the captions contain accented letters.
CampoMestre texto(const char *coluna, const char *controlo, const char *rotulo, int y, int comprimento)
{
    CampoMestre c;
    c.coluna = QString::fromUtf8(coluna);
    c.controlo = QString::fromUtf8(controlo);
    c.rotulo = QString::fromUtf8(rotulo);
    c.y = y;
    c.comprimento = comprimento;
    return c;
}

// Built on texto with a length of 0, as a tick holds no text. Of the ticks described below, only
// ControlaMaxViagens passes true for marcada.
CampoMestre marca(const char *coluna, const char *controlo, const char *caption, int y, int altura, bool marcada)
{
    CampoMestre c = texto(coluna, controlo, caption, y, 0);
    c.tipo = TipoCampo::Marca;
    c.altura = altura;
    c.marcadaAoLimpar = marcada;
    c.seleccionaAoEntrar = false;
    return c;
}

// A label alone: neither coluna nor controlo is set, so code that walks campos has to check tipo
// before using them. Its x goes to xRotulo, not to x.
CampoMestre rotulo(const char *caption, int x, int y, int largura)
{
    CampoMestre c;
    c.tipo = TipoCampo::Rotulo;
    c.rotulo = QString::fromUtf8(caption);
    c.xRotulo = x;
    c.y = y;
    c.larguraRotulo = largura;
    return c;
}

// Takes the field by value and returns the changed copy, so it can wrap a temporary inside a list.
// It sets dicaRotulo; the separate dica is left alone.
CampoMestre comDica(CampoMestre c, const char *dica)
{
    c.dicaRotulo = QString::fromUtf8(dica);
    return c;
}

QString espec(const char *codigo)
{
    // Columns end in "/" and their parts are separated by commas, so a column name must contain
    // neither. %1 takes the code column: "Agencia" gives "Código,1000,,,Agencia/" as the second
    // column.
    return QStringLiteral("Nº Registo,0,,,NumRegisto/Código,1000,,,%1/Designação,2900,,,Designacao/")
        .arg(QString::fromUtf8(codigo));
}

// Assumes a table with a code and a Designacao column, which go into both the grid and the search.
// Settings not passed here, such as forma and maxCodigo, keep the defaults of DescricaoMestre
// until the caller overrides them.
DescricaoMestre base(const char *form, const char *caption, const char *tabela, const char *codigo, int largura,
                     int altura, int yObservacoes, int yLinha, int yGravar)
{
    DescricaoMestre d;
    d.form = QString::fromUtf8(form);
    d.caption = QString::fromUtf8(caption);
    d.tabela = QString::fromUtf8(tabela);
    d.colunaCodigo = QString::fromUtf8(codigo);
    d.especColunas = espec(codigo);
    d.colunasPesquisa = {d.colunaCodigo, QStringLiteral("Designacao")};
    d.largura = largura;
    d.altura = altura;
    d.yObservacoes = yObservacoes;
    d.yLinha = yLinha;
    d.yGravar = yGravar;
    return d;
}

// The rows are fixed at 1080 and 1440, so a table that uses this pair has to start its own next
// row lower: 1800 in hoteis, 1920 in seguradoras.
QList<CampoMestre> contactoEmail()
{
    return {texto("Contacto", "txtContacto", "Contacto", 1080, 50), texto("Email", "txtEmail", "Email", 1440, 255)};
}

// Without the blanks (U+0020 only) at either end.
QString semBrancos(const QString &t)
{
    // i stops at the first character to keep and f just after the last one: "  12 " gives i = 2
    // and f = 4, hence "12". A text of blanks only ends with i equal to f and returns empty. Tabs
    // stay, which trimmed() would remove.
    qsizetype i = 0, f = t.size();
    while (i < f && t.at(i) == u' ')
        ++i;
    while (f > i && t.at(f - 1) == u' ')
        --f;
    return t.mid(i, f - i);
}

} // namespace

// The result depends only on forma, maxCodigo and the typed text; nothing checks that the code
// exists or is filled in.
QString DescricaoMestre::normalizaCodigo(const QString &typed) const
{
    switch (forma) {
    case FormaCodigo::Zerado: {
        // Blanks around the typed code go; a longer one is cut to its first five characters.
        const QString t = semBrancos(typed).left(maxCodigo);
        // The cut above keeps t within maxCodigo, so the count of zeros cannot be negative. With
        // maxCodigo at 5, " 12 " becomes "00012", "1234567" becomes "12345" and an empty text
        // becomes "00000".
        return QString(maxCodigo - t.size(), u'0') + t;
    }
    case FormaCodigo::Livre: {
        // Only blanks at the end go: " A1 " becomes " A1". There is no zero filling and no cut to
        // maxCodigo.
        QString t = typed;
        while (t.endsWith(u' '))
            t.chop(1);
        return t;
    }
    // Blanks go at both ends, while letter case and length stay as typed.
    case FormaCodigo::Login: return semBrancos(typed);
    }
    // Reached only if forma holds none of the values handled above; the text then returns
    // unchanged.
    return typed;
}

namespace DescricoesMestres {

const DescricaoMestre &agencias()
{
    // The static is initialised once, on the first call, even with several threads. The lambda
    // lets a const object be assembled in steps, and its inner d is a separate local variable.
    static const DescricaoMestre d = [] {
        DescricaoMestre d = base("frmTabAgencias", "Tabela de Agências", "TabAgencias", "Agencia", 12285, 7500, 1800,
                                 3120, 3240);
        d.campos = contactoEmail();
        return d;
    }();
    return d;
}

const DescricaoMestre &viaturas()
{
    // No fields beyond what base() sets, so no lambda is needed.
    static const DescricaoMestre d =
        base("frmTabViaturas", "Tabela de Viaturas", "TabViaturas", "Viatura", 12270, 7560, 1080, 2400, 2520);
    return d;
}

const DescricaoMestre &seguradoras()
{
    static const DescricaoMestre d = [] {
        DescricaoMestre d = base("frmTabSeguradoras", "Tabela de Seguradoras", "TabSeguradoras", "Seguradora", 12255,
                                 7545, 3120, 4440, 4560);
        d.campos = contactoEmail();
        // A heading for the two factor fields below it; it starts at 4560 while their labels start
        // at 5040, which sets them in under it.
        d.campos << rotulo("Factor para Cálculos", 4560, 1920, 1575);
        CampoMestre dias = texto("Factor_Dias", "eintFactor_Dias", "Nº Dias", 2280, 0);
        // Starts as a text field and is then turned into an integer limited to 1 to 100, so 0 days
        // is outside its range.
        dias.tipo = TipoCampo::Inteiro;
        dias.minimo = 1;
        dias.maximo = 100;
        dias.largura = 1335;
        dias.altura = 315;
        dias.xRotulo = 5040;
        dias.larguraRotulo = 1095;
        dias.seleccionaAoEntrar = false;
        CampoMestre valor = texto("Factor_Valor", "evalFactor_Valor", "Valor", 2640, 18);
        valor.tipo = TipoCampo::Valor;
        valor.largura = 1095;
        valor.altura = 315;
        valor.xRotulo = 5040;
        valor.larguraRotulo = 1095;
        // Set directly instead of through comDica, as the field is already a named variable.
        valor.dicaRotulo = QStringLiteral("Valor por cada X dias");
        valor.seleccionaAoEntrar = false;
        d.campos << dias << valor;
        return d;
    }();
    return d;
}

const DescricaoMestre &hoteis()
{
    static const DescricaoMestre d = [] {
        DescricaoMestre d =
            base("frmTabHoteis", "Tabela de Hotéis", "TabHoteis", "Hotel", 12255, 7545, 2880, 4200, 4320);
        d.campos = contactoEmail();
        // The added rows continue the 360 step of the contact pair: 1800, 2160 and 2520, with the
        // notes following at 2880.
        d.campos << comDica(texto("EmailCC", "txtEmailCC", "Email CC", 1800, 255), "Email com o Conhecimento de...")
                 << marca("HotelGrupo", "chkHotelGrupo", "Hotel do Grupo", 2160, 255, false)
                 << comDica(texto("Zona", "txtZona", "Zona / Sigla", 2520, 50), "Campo de apoio para filtragem na Viagem");
        return d;
    }();
    return d;
}

const DescricaoMestre &passageiros()
{
    static const DescricaoMestre d = [] {
        DescricaoMestre d = base("frmTabPassageiros", "Tabela de Passageiros", "TabPassageiros", "Passageiro", 12750,
                                 8145, 5160, 6000, 6120);
        // Replaces the two search columns from base() with five. The hint below names the same
        // five, so the two have to change together.
        d.colunasPesquisa = {QStringLiteral("Passageiro"), QStringLiteral("Designacao"), QStringLiteral("BI"),
                             QStringLiteral("Contribuinte"), QStringLiteral("NumPassageiro")};
        d.dicaPesquisa = QStringLiteral("Pesquisa por Código / Designação / BI / Contribinte / Nº Passageiro Frequente");
        // A reference, so the assignments below change d itself. This screen is larger than the
        // others, and the grid, boxes and buttons get their own positions here.
        GeometriaMestre &g = d.geometria;
        g.larguraGrelha = 4695;
        g.alturaGrelha = 7215;
        g.xRotulo = 5040;
        g.xCaixa = 6600;
        g.larguraCodigo = 1335;
        g.xFimLinha = 12480;
        g.alturaObservacoes = 765;
        g.yPesquisa = 7440;
        g.larguraRotuloPesquisa = 2055;
        g.larguraPesquisa = 3015;
        g.xPesquisar = 3240;
        g.xAdicionar = 4920;
        g.xEliminar = 6600;
        g.xFechar = 10920;
        g.larguraFechar = 1695;

        CampoMestre bi = comDica(texto("BI", "txtBI", "C.Cidadão / Contrib.", 1080, 20),
                                 "Nº do Cartão de Cidadão / Contribuinte");
        bi.largura = 2775;
        // Second box on the row of BI, hence the empty caption and its own x of 9720; the "/"
        // label at 9360 stands between the two.
        CampoMestre contribuinte = texto("Contribuinte", "txtContribuinte", "", 1080, 20);
        contribuinte.x = 9720;
        contribuinte.largura = 2775;
        CampoMestre regiao = texto("Regiao", "cmbRegiao", "Região", 2880, 50);
        regiao.tipo = TipoCampo::Lista;
        regiao.altura = 315;
        regiao.dica = QStringLiteral("Tamanho Máximo (50 caracteres)");
        regiao.seleccionaAoEntrar = false;
        // Shared by the two date fields, which differ only in column, control, caption and row;
        // the length is 0 because a date is not limited by characters.
        auto data = [](const char *coluna, const char *controlo, const char *caption, int y) {
            CampoMestre c = texto(coluna, controlo, caption, y, 0);
            c.tipo = TipoCampo::Data;
            c.largura = 1575;
            c.altura = 315;
            c.seleccionaAoEntrar = false;
            return c;
        };
        CampoMestre numPassageiro = comDica(texto("NumPassageiro", "txtNumPassageiro", "Nº Passageiro Freq.", 4440, 20),
                                            "Nº Passageiro Frequente");
        numPassageiro.largura = 1335;
        CampoMestre maxViagens = comDica(texto("MaxViagens", "eintMaxViagens", "Máx. Viagens Permit.", 4800, 0),
                                         "Máximo de Viagens Permitidas");
        // Turns the text field into an integer from 0 to 32000; unlike Factor_Dias, this one
        // accepts 0.
        maxViagens.tipo = TipoCampo::Inteiro;
        maxViagens.minimo = 0;
        maxViagens.maximo = 32000;
        maxViagens.largura = 1575;
        maxViagens.altura = 315;
        maxViagens.seleccionaAoEntrar = false;
        CampoMestre controlo = comDica(data("MaxViagensDataControlo", "edatMaxViagensDataControlo",
                                            "Dt Controlo Máx. V.", 4800),
                                       "Data para controlo do Máximo de Viagens Permitidas");
        // Shares row 4800 with maxViagens, so it needs its own positions: the label runs from 9360
        // to 10860 and the box starts at 10920.
        controlo.x = 10920;
        controlo.xRotulo = 9360;
        controlo.larguraRotulo = 1500; // ends before its box

        CampoMestre barra = rotulo("/", 9360, 1080, 375);
        // Listed in reading order, row by row from 1080 to 4800, left to right within a row.
        // Contacto and Email are written out because contactoEmail() would put them on rows 1080
        // and 1440, which are taken here.
        d.campos << bi << barra << contribuinte << texto("Morada", "txtMorada", "Morada", 1440, 50)
                 << texto("CodigoPostal", "txtCodigoPostal", "Código Postal", 1800, 50)
                 << texto("Freguesia", "txtFreguesia", "Freguesia", 2160, 50)
                 << texto("Concelho", "txtConcelho", "Concelho", 2520, 50) << regiao
                 << texto("Contacto", "txtContacto", "Contacto", 3240, 50)
                 << texto("Email", "txtEmail", "Email", 3600, 255)
                 << data("DataNascimento", "edatDataNascimento", "Data Nascimento", 3960) << numPassageiro
                 << maxViagens << controlo;
        return d;
    }();
    return d;
}

const DescricaoMestre &motivosViagem()
{
    static const DescricaoMestre d = [] {
        DescricaoMestre d = base("frmTabMotivosViagem", "Tabela de Motivos da Viagem", "TabMotivosViagem",
                                 "MotivoViagem", 12270, 7590, 1800, 3120, 3240);
        // The two ticks differ in their last argument: Formacao is described as clear and
        // ControlaMaxViagens as ticked.
        d.campos << marca("Formacao", "chkFormacao", "Motivo considerado Formação", 960, 375, false)
                 << marca("ControlaMaxViagens", "chkControlaMaxViagens",
                          "Motivo com Controlo do Máximo de Viagens Permitidas", 1320, 375, true);
        return d;
    }();
    return d;
}

const DescricaoMestre &centroCustos()
{
    static const DescricaoMestre d = [] {
        DescricaoMestre d = base("frmTabCentroCustos", "Tabela de Centros de Custo", "TabCentroCustos", "CentroCusto",
                                 12285, 7560, 1080, 2400, 2520);
        // Codes here are kept as typed apart from blanks at the end: "12" stays "12" and does not
        // get leading zeros.
        d.forma = FormaCodigo::Livre;
        return d;
    }();
    return d;
}

const DescricaoMestre &estadosBilhete()
{
    static const DescricaoMestre d = base("frmTabEstadosBilhete", "Tabela de Estados do Bilhete", "TabEstadosBilhete",
                                          "EstadoBilhete", 12285, 7560, 1080, 2400, 2520);
    return d;
}

const DescricaoMestre &itinerarios()
{
    static const DescricaoMestre d = [] {
        DescricaoMestre d = base("frmTabItinerarios", "Tabela de Itinerários", "TabItinerarios", "Itinerario", 12270,
                                 7530, 1320, 2640, 2760);
        // The only extra field sits on row 960, which leaves 360 before the notes at 1320.
        d.campos << texto("Zona", "txtZona", "Zona / Sigla", 960, 50);
        return d;
    }();
    return d;
}

const DescricaoMestre &utilizadores()
{
    static const DescricaoMestre d = [] {
        DescricaoMestre d = base("frmTabUtilizadores", "Tabela de Utilizadores", "TabUtilizadores", "Utilizador",
                                 12255, 7560, 0, 5520, 5640);
        // From here on, most of what base() assumed is replaced: this table is keyed by the login
        // name and has no Designacao.
        d.caixaCodigo = QStringLiteral("txtUtilizador");
        // This length does not shorten anything in normalizaCodigo, where the Login form ignores
        // maxCodigo.
        d.maxCodigo = 128;
        d.forma = FormaCodigo::Login;
        d.proximoCodigo = false;
        d.temDesignacao = false;
        // Replaces the text from espec(), which would name a Designacao column; the search columns
        // below are replaced for the same reason.
        d.especColunas = QStringLiteral("Nº Registo,0,,,NumRegisto/Utilizador,3900,,,Utilizador/");
        d.colunasPesquisa = {QStringLiteral("Utilizador")};
        d.dicaPesquisa = QStringLiteral("Pesquisa por Utilizador");
        // Among these descriptions, only this one names a function for deleting.
        d.funcaoEliminar = QStringLiteral("zelvani_apaga_utilizador");
        d.geometria.larguraCodigo = 5895;
        d.geometria.xEliminar = 7800;
        CampoMestre conta = texto("Email_Conta", "txtEmail_Conta", "Conta de Email", 1080, 255);
        d.campos << conta;
        // Columns and controls are numbered from 1, Email_Linha1 to Email_Linha12, so i cannot
        // start at 0 without changing both names.
        for (int i = 1; i <= 12; ++i) {
            CampoMestre linha;
            linha.coluna = QStringLiteral("Email_Linha%1").arg(i);
            linha.controlo = QStringLiteral("txtEmail_Linha%1").arg(i);
            linha.rotulo = QStringLiteral("Linha %1").arg(i);
            linha.y = 2400 + 240 * (i - 1);
            linha.comprimento = 80;
            linha.xRotulo = 5160;
            linha.larguraRotulo = 960;
            d.campos << linha;
        }
        return d;
    }();
    return d;
}

QList<const DescricaoMestre *> todas()
{
    // Calling this builds whichever descriptions do not exist yet. The pointers refer to the
    // functions' statics, so they must not be deleted. A new table has to be added here as well,
    // or code that walks this list will not meet it.
    return {&agencias(),   &viaturas(),      &seguradoras(), &hoteis(),      &passageiros(),
            &motivosViagem(), &centroCustos(), &estadosBilhete(), &itinerarios(), &utilizadores()};
}

} // namespace DescricoesMestres
