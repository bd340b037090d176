#include "util/esquema.h"

#include "util/moeda.h"

#include <algorithm>
#include <initializer_list>
#include <set>

namespace {

// One column in the compact notation of the table list below.
struct Col {
    const char *nome;
    TipoColuna tipo;
    int tamanho = 0;
};

struct Idx {
    const char *nome;
    std::initializer_list<const char *> colunas;
    bool unico;
    bool trigramas = false;
    bool numerico = false;
};

constexpr Col v(const char *n, int t) { return {n, TipoColuna::Varchar, t}; }
constexpr Col ci(const char *n, int t) { return {n, TipoColuna::CiVarchar, t}; }
constexpr Col cit(const char *n) { return {n, TipoColuna::CiTexto}; }
constexpr Col tx(const char *n) { return {n, TipoColuna::Texto}; }
constexpr Col si(const char *n) { return {n, TipoColuna::Smallint}; }
constexpr Col mo(const char *n) { return {n, TipoColuna::Dinheiro}; }
// A sum of a table's amounts: MaiorNumeroRegisto rows at the largest numeric(19,4) stay below
// 10^34, so no sum of them overflows 34 digits before the decimal point.
constexpr Col soma(const char *n) { return {n, TipoColuna::Dinheiro, 38}; }
constexpr Col by(const char *n) { return {n, TipoColuna::Binario}; }
constexpr Col ts(const char *n) { return {n, TipoColuna::DataHora}; }
constexpr Col n18(const char *n) { return {n, TipoColuna::Numeric18}; }

TabelaEsquema tabela(const char *nome, std::initializer_list<Col> colunas, std::initializer_list<Idx> indices = {})
{
    TabelaEsquema t;
    t.nome = QString::fromUtf8(nome);
    t.colunas.append(ColunaEsquema{QStringLiteral("NumRegisto"), TipoColuna::Identidade, 0, {}});
    for (const Col &c : colunas)
        t.colunas.append(ColunaEsquema{QString::fromUtf8(c.nome), c.tipo, c.tamanho, {}});
    for (const Idx &i : indices) {
        IndiceEsquema ie;
        ie.nome = QString::fromUtf8(i.nome);
        ie.nomePg = (t.nome + u'_' + ie.nome).toLower();
        for (const char *c : i.colunas)
            ie.colunas.append(QString::fromUtf8(c));
        ie.unico = i.unico;
        ie.trigramas = i.trigramas;
        ie.numerico = i.numerico;
        t.indices.append(ie);
    }
    const auto restricao = [&t](const ColunaEsquema &c, const char *fim, const QString &condicao) {
        t.restricoes.append({(t.nome + u'_' + c.nome + u'_' + QLatin1String(fim)).toLower(), c.nome, condicao});
    };
    for (const ColunaEsquema &c : std::as_const(t.colunas)) {
        if (c.tipo == TipoColuna::Identidade)
            restricao(c, "limite", QStringLiteral("%1 <= %2").arg(c.nomePg()).arg(Esquema::MaiorNumeroRegisto));
        else if (c.tipo == TipoColuna::Dinheiro)
            restricao(c, "numero", QStringLiteral("%1 <> 'NaN'::numeric").arg(c.nomePg()));
    }
    return t;
}

QList<TabelaEsquema> construir()
{
    QList<TabelaEsquema> t;
    // The version stamp and, beside it, the digest of the structure the pass made
    // (ADataBase::ResumoEstrutura): both written by the pass, in its transaction.
    t << tabela("Actualiza", {v("Versao", 50), ts("ExeDateTime"), v("ResumoEstrutura", 64)});
    t << tabela("Acessos", {ci("Utilizador", 128), ci("Chave", 120), ci("Chave1", 120), ci("Form", 50),
                            ci("Caption", 100), v("Ctrl", 50), v("CtrlCap", 50), si("Value"), si("CampoTMP")},
                // Every gate check and inventory step looks up one login's key: without it each
                // reads the rows of every login. One row per login and key, compared as the gate
                // compares them: a second spelling of a key could stand in for the real row.
                {{"IDX_UtilizadorChaveUnica", {"Utilizador", "Chave"}, true}});
    t << tabela("MovDocumentos", {ci("IDProcesso", 30), ci("SubProcesso", 10), v("Data", 10), v("Assunto", 100),
                                  tx("Observacoes"), v("Gravado", 1)},
                {{"IDX_IDProcesso", {"IDProcesso", "SubProcesso"}, true}});
    t << tabela("MovDocumentosBin", {ci("IDProcesso", 30), ci("SubProcesso", 10), tx("FilePath"), v("FileDate", 10),
                                     v("FileTime", 5), by("Documento")});
    t << tabela("TabPassageiros",
                {ci("Passageiro", 5), ci("Designacao", 100), ci("BI", 20), ci("Contribuinte", 20), v("Morada", 50),
                 v("CodigoPostal", 50), v("Freguesia", 50), v("Concelho", 50), v("Regiao", 50), v("Contacto", 50),
                 ci("Email", 255), v("DataNascimento", 10), ci("NumPassageiro", 20), si("MaxViagens"),
                 v("MaxViagensDataControlo", 10), tx("Observacoes")},
                // The search window finds passengers by any fragment of the name among tens of
                // thousands. No b-tree on the name: for a common first name the planner would
                // walk the name order to fill its page, reading most rows before the first match.
                {{"IDX_Passageiro", {"Passageiro"}, true}, {"IDX_DesignacaoTrgm", {"Designacao"}, false, true}});
    t << tabela("TabHoteis", {ci("Hotel", 5), ci("Designacao", 100), v("Contacto", 50), ci("Email", 255),
                              ci("EmailCC", 255), si("HotelGrupo"), ci("Zona", 50), tx("Observacoes")},
                {{"IDX_Hotel", {"Hotel"}, true}});
    t << tabela("TabItinerarios", {ci("Itinerario", 5), ci("Designacao", 100), ci("Zona", 50), tx("Observacoes")},
                {{"IDX_Itinerario", {"Itinerario"}, true}});
    t << tabela("TabAgencias", {ci("Agencia", 5), ci("Designacao", 100), v("Contacto", 50), ci("Email", 255),
                                tx("Observacoes")},
                {{"IDX_Agencia", {"Agencia"}, true}});
    t << tabela("TabViaturas", {ci("Viatura", 5), ci("Designacao", 100), tx("Observacoes")},
                {{"IDX_Viatura", {"Viatura"}, true}});
    t << tabela("TabSeguradoras", {ci("Seguradora", 5), ci("Designacao", 100), v("Contacto", 50), ci("Email", 255),
                                   tx("Observacoes"), si("Factor_Dias"), mo("Factor_Valor")},
                {{"IDX_Seguradora", {"Seguradora"}, true}});
    t << tabela("TabMotivosViagem", {ci("MotivoViagem", 5), ci("Designacao", 100), si("Formacao"),
                                     si("ControlaMaxViagens"), tx("Observacoes")},
                {{"IDX_MotivoViagem", {"MotivoViagem"}, true}});
    t << tabela("TabEstadosBilhete", {ci("EstadoBilhete", 5), ci("Designacao", 100), tx("Observacoes")},
                {{"IDX_EstadoBilhete", {"EstadoBilhete"}, true}});
    t << tabela("TabCentroCustos", {ci("CentroCusto", 5), ci("Designacao", 100), tx("Observacoes")},
                {{"IDX_CentroCusto", {"CentroCusto"}, true}});
    t << tabela("TabAnomalias", {v("Opcao", 100), tx("Anomalia"), v("MachineName", 128), ci("Utilizador", 128),
                                 ts("DataSys")});
    t.last().colunas.last().padrao = QStringLiteral("LOCALTIMESTAMP");
    t << tabela("TabUtilizadores",
                {ci("Utilizador", 128), n18("WMenu_BackColor"), ci("Email_Conta", 255), v("Email_Linha1", 100),
                 v("Email_Linha2", 100), v("Email_Linha3", 100), v("Email_Linha4", 100), v("Email_Linha5", 100),
                 v("Email_Linha6", 100), v("Email_Linha7", 100), v("Email_Linha8", 100), v("Email_Linha9", 100),
                 v("Email_Linha10", 100), v("Email_Linha11", 100), v("Email_Linha12", 100)},
                {{"IDX_Utilizador", {"Utilizador"}, true}});
    t << tabela("MovViagens",
                {ci("IDProcesso", 10), v("Data", 10), ci("Passageiro", 5), ci("Seguradora", 5), ci("Viatura", 5),
                 ci("Agencia", 5), ci("MotivoViagem", 5), ci("EstadoBilhete", 5), si("ComSeguro"), si("ComHotel"),
                 si("ComViatura"), si("ComDespesas"), si("ComAdiantamento"), v("ReservaEfectuadaPor", 50),
                 v("NumeroBilhete", 20), v("Sata_ID", 20), mo("Sata_Milhas"), mo("Adiantamento"),
                 v("AdiantamentoModo", 20), mo("Custo_Aviao"), mo("Custo_Hotel"), mo("Custo_Viatura"),
                 mo("Custo_Seguros"), mo("Custo_Alimentacao"), mo("Custo_Transportes"), mo("Custo_Outros"),
                 mo("Custo_Total"), mo("Custo_Saldo"), v("Alert_Data", 10), si("Alert_Executado"), si("DiasViagem"),
                 tx("Observacoes")},
                // The notices look for alerts not done (few among years of trips) by date; a
                // passenger is kept while any trip names him, asked before every delete.
                {{"IDX_IDProcesso", {"IDProcesso"}, true},
                 {"IDX_Alert", {"Alert_Executado", "Alert_Data"}, false},
                 {"IDX_Passageiro", {"Passageiro"}, false},
                 {"IDX_IDProcessoNumero", {"IDProcesso"}, false, false, true},
                 // The trip screen shows the trip of a list row by its NumRegisto.
                 {"IDX_NumRegisto", {"NumRegisto"}, false}});
    // Every save rewrites its trip's row: room on the page keeps the new version there (no new
    // index entries), and vacuum comes long before a fifth of the table is dead.
    t.last().armazenamento = {QStringLiteral("fillfactor=90"), QStringLiteral("autovacuum_vacuum_scale_factor=0.01")};
    t << tabela("MovViagens_Linhas",
                {ci("IDProcesso", 10), v("Data", 10), v("Hora", 5), ci("ItinerarioOrigem", 5),
                 ci("ItinerarioDestino", 5), si("ListaEspera"), ci("Hotel", 5), v("HotelEntrada", 10),
                 v("HotelSaida", 10), v("Eliminar", 1)},
                // A save rewrites each shown leg by its NumRegisto; the trip journal finds the legs
                // of a date range (a year among ten) without reading the others; the numbering
                // reads the highest number held in the savers' turn.
                {{"IDX_IDProcesso", {"IDProcesso"}, false},
                 {"IDX_NumRegisto", {"NumRegisto"}, false},
                 {"IDX_Data", {"Data"}, false},
                 {"IDX_IDProcessoNumero", {"IDProcesso"}, false, false, true}});
    t.last().armazenamento = {QStringLiteral("fillfactor=90"), QStringLiteral("autovacuum_vacuum_scale_factor=0.01")};
    t << tabela("MovViagens_CCustos",
                {ci("IDProcesso", 10), ci("CentroCusto", 5), v("Ano", 4), v("Mes", 2), mo("Peso"), mo("Valor"),
                 v("Eliminar", 1)},
                {{"IDX_IDProcesso", {"IDProcesso"}, false},
                 {"IDX_CentroCustoAnoMes", {"CentroCusto", "Ano", "Mes"}, false},
                 // The numbering reads the highest number held in the savers' turn.
                 {"IDX_IDProcessoNumero", {"IDProcesso"}, false, false, true}});
    // The budget sums read a centre's month through the index: dead versions of changed rows
    // are cleared well before they outnumber the live ones.
    t.last().armazenamento = {QStringLiteral("fillfactor=90"), QStringLiteral("autovacuum_vacuum_scale_factor=0.01")};
    t << tabela("MovCartoes",
                {ci("IDProcesso", 10), ci("Cartao", 20), ci("CodigoEncomenda", 20), mo("CartaoValor"),
                 v("DataCarregamento", 10), cit("Motivo"), ci("Email", 255), v("DataEntrega", 10),
                 ci("EntregarA", 255), si("Concluido"), si("Facturado"), si("Fatura"), v("FaturaData", 10),
                 v("FaturaNumero", 20), si("Pagamento"), v("PagamentoData", 10), v("PagamentoAlertData", 10),
                 si("PagamentoAlertExecutado"), ci("CentroCusto", 5)},
                {{"IDX_IDProcesso", {"IDProcesso"}, true},
                 {"IDX_Cartao", {"Cartao"}, false},
                 {"IDX_PagamentoAlert", {"PagamentoAlertExecutado", "PagamentoAlertData"}, false},
                 {"IDX_IDProcessoNumero", {"IDProcesso"}, false, false, true}});
    t << tabela("MovCentroCustosOrc",
                {ci("CentroCusto", 5), v("Ano", 4), v("Mes", 2), mo("Orcamento"), soma("Executado"),
                 mo("AlertPercentMensal"), mo("AlertPercentAnual"), tx("Observacoes")},
                // The notices read one month, or one year, of every centre.
                {{"IDX_CentroCustoAnoMes", {"CentroCusto", "Ano", "Mes"}, true},
                 {"IDX_AnoMes", {"Ano", "Mes"}, false}});
    // Each trip save rewrites the budget rows of its centres' months: a third of each page kept
    // free lets those updates stay on the page.
    t.last().armazenamento = {QStringLiteral("fillfactor=70"), QStringLiteral("autovacuum_vacuum_scale_factor=0.02")};
    t << tabela("LogGeral", {v("Data", 10), v("Hora", 8), ci("Utilizador", 128), v("MachineName", 128),
                             ci("Opcao", 100), ci("Accao", 30), ci("Descricao", 200), tx("Detalhe")});
    t << tabela("LogSegurancas", {ts("DataSys"), ci("Utilizador", 128), si("Accao"), v("Posto", 128),
                                  tx("Destino"), si("Sucesso")});
    t << tabela("ParamGeral",
                {v("Empresa_Designacao", 100), v("Empresa_Morada", 100), v("Empresa_Localidade", 100),
                 v("Empresa_CodPostal", 10), v("Empresa_Contribuinte", 20), v("Empresa_Contactos", 100),
                 v("EMail_Assunto", 50), tx("EMail_CorpoMensagem"), v("EMail_SMTPServer", 100),
                 v("EMail_SMTPLogin", 100), v("EMail_SMTPFrom", 100), v("EMail_SMTPTo", 100),
                 v("EMail_SMTPPassword", 100), si("EMail_RecebeRecibo"), v("EMail_Recibo", 100),
                 si("EMail_CertificaPDF"), by("EMail_FicheiroCertificado"), v("EMail_FicheiroCertificadoNome", 100),
                 v("EMail_FicheiroCertificadoData", 100), v("EMail_CertificadoPassword", 100),
                 v("EMail_CertificadoRazao", 100), v("EMail_CertificadoLocalidade", 100), si("Email_SSL"),
                 si("Email_Port")});
    t << tabela("UtilConfig_Div", {ci("Utilizador", 128), ci("NomeForm", 100), ci("Chave", 100), tx("Conteudo"),
                                   v("TipoConteudo", 50), ts("DataSys")});
    t << tabela("SegurancasConfigura",
                {si("Entrada_Saida"), tx("Utilizadores"), si("Dia_Semana"), v("Hora", 5), si("Segunda"), si("Terca"),
                 si("Quarta"), si("Quinta"), si("Sexta"), si("Sabado"), si("Domingo")});
    t << tabela("Locker", {v("Descricao", 100)});
    return t;
}

} // namespace

QString ColunaEsquema::tipoPg() const
{
    switch (tipo) {
    case TipoColuna::Identidade: return QStringLiteral("bigint GENERATED BY DEFAULT AS IDENTITY NOT NULL");
    case TipoColuna::Varchar: return QStringLiteral("varchar(%1)").arg(tamanho);
    case TipoColuna::CiVarchar: return dominio();
    case TipoColuna::CiTexto: return QStringLiteral("citext");
    case TipoColuna::Texto: return QStringLiteral("text");
    case TipoColuna::Smallint: return QStringLiteral("smallint");
    case TipoColuna::Dinheiro: return QStringLiteral("numeric(%1,4)").arg(tamanho > 0 ? tamanho : 19);
    case TipoColuna::Binario: return QStringLiteral("bytea");
    case TipoColuna::DataHora: return QStringLiteral("timestamp(3) without time zone");
    case TipoColuna::Numeric18: return QStringLiteral("numeric(18,0)");
    }
    return {};
}

QString ColunaEsquema::dominio() const
{
    return tipo == TipoColuna::CiVarchar ? QStringLiteral("ci%1").arg(tamanho) : QString();
}

QString ColunaEsquema::tipoOriginal() const
{
    switch (tipo) {
    case TipoColuna::Identidade: return QStringLiteral("numeric(18,0) identity");
    case TipoColuna::Varchar:
    case TipoColuna::CiVarchar: return QStringLiteral("varchar(%1)").arg(tamanho);
    case TipoColuna::CiTexto:
    case TipoColuna::Texto: return QStringLiteral("text");
    case TipoColuna::Smallint: return QStringLiteral("smallint");
    case TipoColuna::Dinheiro: return QStringLiteral("money");
    case TipoColuna::Binario: return QStringLiteral("image");
    case TipoColuna::DataHora: return QStringLiteral("datetime");
    case TipoColuna::Numeric18: return QStringLiteral("numeric(18,0)");
    }
    return {};
}

bool ColunaEsquema::numerica() const
{
    return tipo == TipoColuna::Identidade || tipo == TipoColuna::Smallint || tipo == TipoColuna::Dinheiro
           || tipo == TipoColuna::Numeric18;
}

const ColunaEsquema *TabelaEsquema::coluna(QStringView n) const
{
    for (const ColunaEsquema &c : colunas)
        if (n.compare(c.nome, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const QList<TabelaEsquema> &Esquema::tabelas()
{
    static const QList<TabelaEsquema> catalogo = construir();
    return catalogo;
}

const TabelaEsquema *Esquema::tabela(QStringView nome)
{
    for (const TabelaEsquema &t : tabelas())
        if (nome.compare(t.nome, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const QList<int> &Esquema::dominios()
{
    static const QList<int> tamanhos = [] {
        std::set<int> s;
        for (const TabelaEsquema &t : tabelas())
            for (const ColunaEsquema &c : t.colunas)
                if (c.tipo == TipoColuna::CiVarchar)
                    s.insert(c.tamanho);
        return QList<int>(s.begin(), s.end());
    }();
    return tamanhos;
}

int Esquema::totalIndices()
{
    int n = 0;
    for (const TabelaEsquema &t : tabelas())
        n += int(t.indices.size());
    return n;
}

static_assert(Esquema::MaiorValorCentro == Moeda::maximo().bruto(), "the trip screen's largest amount");

QString Esquema::maiorValorCentroSql()
{
    return Moeda::deBruto(MaiorValorCentro).textoPonto();
}

QString Esquema::nomeColuna(QStringView tabela, QStringView coluna)
{
    if (const TabelaEsquema *t = Esquema::tabela(tabela))
        if (const ColunaEsquema *c = t->coluna(coluna))
            return c->nome;
    return coluna.toString();
}
