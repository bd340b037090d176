#include "reports/diario_viagens_dados.h"

#include "reports/condicoes_listagem.h"
#include "reports/quantias_listagem.h"
#include "reports/valores_listagem.h"
#include "util/consulta.h"
#include "util/transaccao.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <future>
#include <iterator>
#include <limits>

namespace DiarioViagens {

using ValoresListagem::textoOuVazio;

namespace {

// The statement up to its order.
FragmentoSql corpo(const Filtros &f)
{
    FragmentoSql sql(
        "Select MovViagens_Linhas.Data,MovViagens_Linhas.Hora,MovViagens_Linhas.IDProcesso"
        ",TabPassageiros.Designacao AS MPassageiroDesignacao"
        ",ITOrigem.Designacao AS MItinerarioOrigem"
        ",ITDestino.Designacao AS MItinerarioDestino"
        ",TabMotivosViagem.Designacao AS MMotivoViagem"
        ",TabEstadosBilhete.Designacao AS MEstadoBilhete"
        ",MovViagens.Custo_Aviao,MovViagens.Custo_Hotel,MovViagens.Custo_Viatura"
        ",MovViagens.Custo_Alimentacao,MovViagens.Custo_Transportes"
        ",MovViagens.Custo_Seguros,MovViagens.Custo_Outros,MovViagens.Custo_Total"
        ",MovViagens.NumRegisto"
        " from MovViagens "
        " Inner join TabPassageiros on TabPassageiros.Passageiro=MovViagens.Passageiro "
        " Inner join MovViagens_Linhas on MovViagens_Linhas.IDProcesso=MovViagens.IDProcesso "
        " Left Outer join TabItinerarios as ITOrigem on ITOrigem.Itinerario=MovViagens_Linhas.ItinerarioOrigem "
        " Left Outer join TabItinerarios as ITDestino on ITDestino.Itinerario=MovViagens_Linhas.ItinerarioDestino "
        " Left Outer join TabMotivosViagem on TabMotivosViagem.MotivoViagem=MovViagens.MotivoViagem "
        " Left Outer join TabEstadosBilhete on TabEstadosBilhete.EstadoBilhete=MovViagens.EstadoBilhete "
        " Where MovViagens.NumRegisto>0 ");
    using namespace CondicoesListagem;
    codigo(sql, QStringLiteral("MovViagens.Passageiro"), f.passageiro);
    codigo(sql, QStringLiteral("MovViagens.MotivoViagem"), f.motivo);
    codigo(sql, QStringLiteral("MovViagens.EstadoBilhete"), f.estadoBilhete);
    codigo(sql, QStringLiteral("MovViagens.Seguradora"), f.seguradora);
    codigo(sql, QStringLiteral("MovViagens.Viatura"), f.viatura);
    codigo(sql, QStringLiteral("MovViagens.Agencia"), f.agencia);
    codigo(sql, QStringLiteral("MovViagens_Linhas.Hotel"), f.hotel);
    codigo(sql, QStringLiteral("MovViagens_Linhas.ItinerarioOrigem"), f.origem);
    codigo(sql, QStringLiteral("MovViagens_Linhas.ItinerarioDestino"), f.destino);
    datas(sql, QStringLiteral("MovViagens_Linhas.Data"), f.dataInicial, f.dataFinal);
    return sql;
}

QString ordem()
{
    using CondicoesListagem::ordemSemCaixa;
    return QStringLiteral(" Order by ") + ordemSemCaixa(QStringLiteral("MovViagens_Linhas.IDProcesso"))
           + QStringLiteral(",MovViagens_Linhas.Data,MovViagens_Linhas.Hora,")
           + ordemSemCaixa(QStringLiteral("MovViagens.Passageiro"));
}

// The legs' date condition, when the filter has one.
std::optional<FragmentoSql> condicaoDatas(const Filtros &f)
{
    FragmentoSql condicao;
    CondicoesListagem::datas(condicao, QStringLiteral("MovViagens_Linhas.Data"), f.dataInicial, f.dataFinal);
    if (condicao.emBranco())
        return std::nullopt;
    return condicao;
}

} // namespace

FragmentoSql consulta(const Filtros &f)
{
    return corpo(f) + ordem();
}

FragmentoSql consultaEntre(const Filtros &f, const std::optional<QString> &depois, const std::optional<QString> &ate,
                           const std::optional<QString> &desde)
{
    // Both sides of the join bounded: each reads its part through its index. With a date range
    // the legs are found by their date, and bounding their codes too would pair two ranges the
    // planner takes as independent: it would loop over thousands of rows it expects to be few.
    const bool pernasPorData = condicaoDatas(f).has_value();
    const auto limite = [&](const char *operador, const QString &valor) {
        return pernasPorData ? FragmentoSql(QStringLiteral(" and MovViagens.IDProcesso%1?").arg(QLatin1String(operador)),
                                            {valor})
                             : FragmentoSql(QStringLiteral(" and MovViagens.IDProcesso%1? and MovViagens_Linhas.IDProcesso%1?")
                                                .arg(QLatin1String(operador)),
                                            {valor, valor});
    };
    FragmentoSql sql = corpo(f);
    if (desde)
        sql += limite(">=", *desde);
    if (depois)
        sql += limite(">", *depois);
    if (ate)
        sql += limite("<=", *ate);
    return sql + ordem();
}

FragmentoSql consultaLimites(const std::vector<std::size_t> &cortes)
{
    FragmentoSql sql("Select ");
    for (std::size_t k = 0; k < cortes.size(); ++k) {
        if (k > 0)
            sql += FragmentoSql(",");
        sql += FragmentoSql(QStringLiteral("(Select MovViagens.IDProcesso from MovViagens Where MovViagens.IDProcesso "
                                           "is not null Order by MovViagens.IDProcesso Offset ? Limit 1)"),
                            {qlonglong(cortes[k]) - 1});
    }
    return sql;
}

std::optional<FragmentoSql> consultaPrimeiraViagem(const Filtros &f)
{
    const std::optional<FragmentoSql> condicao = condicaoDatas(f);
    if (!condicao)
        return std::nullopt;
    // Through the legs' date index: the trips of a year sit anywhere in code order, and counting
    // the parts from the first trip would read every trip before them. The lower case in the
    // collation is the order the codes compare in, so that the trips at or above it are all.
    // Lower-casing every leg's code costs three times the reading: the least code as it stands is
    // taken instead, and lower-cased alone when it is plain ASCII (case and width come only after
    // letters and accents in the collation, and plain small letters first among them, so no code
    // of the range lower-cases below it); any other least code, the range's codes lower-cased.
    return FragmentoSql("Select Case When t.m ~ '^[ -~]*$' Then lower(t.m) Else (Select "
                        "min(lower(MovViagens_Linhas.IDProcesso::text)) from MovViagens_Linhas Where true")
           + *condicao + FragmentoSql(") End from (Select min(MovViagens_Linhas.IDProcesso::text) AS m from "
                                      "MovViagens_Linhas Where true")
           + *condicao + FragmentoSql(") t");
}

std::optional<FragmentoSql> consultaInicioIntervalo(const Filtros &f, std::size_t pernas)
{
    const std::optional<FragmentoSql> primeira = consultaPrimeiraViagem(f);
    if (!primeira)
        return std::nullopt;
    // The range's legs from its first trip on, walked in the order of the legs' code index: the
    // range's first trips hold most of them.
    return FragmentoSql("Select p.v,(Select MovViagens_Linhas.IDProcesso from MovViagens_Linhas Where "
                        "MovViagens_Linhas.IDProcesso>=p.v::citext")
           + *condicaoDatas(f)
           + FragmentoSql(" Order by MovViagens_Linhas.IDProcesso Offset ? Limit 1) from (", {qlonglong(pernas) - 1})
           + *primeira + FragmentoSql(") p(v)");
}

Linha Conversao::operator()(const QSqlQuery &q, const Linha *anterior)
{
    constexpr int ColunaViagem = 16;
    Linha l;
    if (const QVariant data = q.value(0); !data.isNull())
        l.data = data.toString();
    l.hora = q.value(1);
    l.idProcesso = textoOuVazio(q.value(2));
    l.origem = q.value(4);
    l.destino = q.value(5);
    const qint64 viagem = q.value(ColunaViagem).toLongLong();
    if (anterior && viagem == m_viagem) {
        l.passageiro = anterior->passageiro;
        l.motivo = anterior->motivo;
        l.estadoBilhete = anterior->estadoBilhete;
        l.custos = anterior->custos;
    } else {
        l.passageiro = textoOuVazio(q.value(3));
        l.motivo = textoOuVazio(q.value(6));
        l.estadoBilhete = textoOuVazio(q.value(7));
        for (int k = 0; k < NumCustos; ++k)
            l.custos[size_t(k)] = quantiaLargaLida(q.value(8 + k));
        m_viagem = viagem;
    }
    return l;
}

Leitura::Leitura(const QSqlDatabase &db, const Filtros &f, const std::vector<std::size_t> &cortes)
{
    // Inside a transaction of the caller's, or with no cuts: one statement, streamed.
    if (cortes.empty() || transaccaoAberta(db)) {
        m_aqui.push_back(Consulta::executa(db, consulta(f)));
        return;
    }
    // The parts read side by side see one instant: this connection's read exports it, the
    // workers import it. What is read here is taken whole, so that the transaction ends before
    // the caller draws anything and lets other statements run on this connection.
    Transaccao instante(db, Transaccao::Instantanea{});
    // The workers' connections open while the parts are found here; each then waits for its
    // statement (none: it ends).
    const bool porData = condicaoDatas(f).has_value();
    // A date range is cut once, its second part read in one statement of the whole range with
    // the rows before it passed over: a part far from the range's start would read a long stretch
    // of codes to find its few legs, and a middle part, which finds its legs by date, reads the
    // whole range's legs too, while the first page waits.
    const std::vector<std::size_t> usados =
        porData ? std::vector<std::size_t>(cortes.begin(), cortes.begin() + std::min<std::ptrdiff_t>(1, std::ssize(cortes)))
                : cortes;
    const QString nome = instante.exportaInstantaneo();
    const SessaoParalela sessao(db);
    std::vector<std::promise<std::optional<FragmentoSql>>> partes(usados.size());
    for (auto &p : partes)
        m_partes.push_back(std::make_unique<LeituraFundo<Linha>>(
            sessao, p.get_future().share(),
            [conversao = Conversao()](const QSqlQuery &q, std::vector<Linha> &lote) mutable {
                lote.push_back(conversao(q, lote.empty() ? nullptr : &lote.back()));
            },
            nome));
    // The workers from `n` on are not wanted: told so before they go, or their end would wait.
    const auto dispensa = [&](std::size_t n) {
        for (std::size_t k = n; k < partes.size(); ++k)
            partes[k].set_value(std::nullopt);
        partes.resize(std::min(n, partes.size()));
        while (m_partes.size() > n) {
            m_dispensadas.push_back(std::move(m_partes.back()));
            m_partes.pop_back();
        }
    };
    const auto sozinho = [&] {
        dispensa(0);
        instante.confirmar();
        m_aqui.push_back(Consulta::executa(db, consulta(f)));
    };
    // A date range: its first part starts at its first trip, both found in one statement; no
    // leg in the range leaves nothing to cut.
    std::optional<QString> desde;
    std::vector<std::optional<QString>> limites;
    const std::optional<FragmentoSql> inicio = consultaInicioIntervalo(f, usados.front());
    if (const std::optional<QSqlRecord> r = Consulta::primeiraLinha(db, inicio ? *inicio : consultaLimites(usados))) {
        if (inicio && !r->isNull(0))
            desde = r->value(0).toString();
        const int primeiro = inicio ? 1 : 0;
        if (!inicio || desde)
            for (int k = primeiro; k < r->count() && !r->isNull(k); ++k)
                limites.push_back(r->value(k).toString());
    }
    if (limites.empty()) {
        sozinho();
        return;
    }
    dispensa(limites.size());
    for (std::size_t k = 0; k < limites.size(); ++k) {
        const std::optional<QString> ate = k + 1 < limites.size() ? limites[k + 1] : std::nullopt;
        partes[k].set_value(desde && k + 1 == limites.size() ? consulta(f) : consultaEntre(f, limites[k], ate));
    }
    m_aqui.push_back(Consulta::executaInteira(db, consultaEntre(f, std::nullopt, limites.front(), desde)));
    bool semLigacao = false;
    for (const auto &parte : m_partes) {
        parte->aguardaInicio();
        semLigacao = semLigacao || parte->semLigacao();
    }
    m_passaEntregues = desde.has_value();
    // A server that takes no more connections still prints the whole journal, on ours.
    if (semLigacao) {
        m_partes.clear();
        m_passaEntregues = false;
        m_aqui.push_back(Consulta::executaInteira(db, consultaEntre(f, limites.front(), std::nullopt)));
    }
    instante.confirmar();
}

Leitura::~Leitura()
{
    // The workers stop before the statements they read.
    m_partes.clear();
    m_dispensadas.clear();
}

bool Leitura::proxima(Linha &l, const Linha *anterior, const std::function<bool()> &continua)
{
    if (m_interrompida)
        return false;
    for (;;) {
        if (!m_aqui.empty()) {
            if (Consulta::proxima(m_aqui.front())) {
                l = m_conversao(m_aqui.front(), anterior);
                ++m_entregues;
                return true;
            }
            m_aqui.pop_front();
            continue;
        }
        if (m_proximaRecebida < m_recebidas.size()) {
            if (m_aPassar > 0) {
                // The rows of the parts before, given already: whole trips, the lowest codes.
                --m_aPassar;
                ++m_proximaRecebida;
                continue;
            }
            l = std::move(m_recebidas[m_proximaRecebida++]);
            ++m_entregues;
            return true;
        }
        m_recebidas.clear();
        m_proximaRecebida = 0;
        if (m_parte == m_partes.size())
            return false;
        if (m_passaEntregues && m_parte + 1 == m_partes.size()) {
            m_aPassar = m_entregues;
            m_passaEntregues = false;
        }
        if (m_partes[m_parte]->recebe(m_recebidas, continua))
            continue;
        if (m_partes[m_parte]->interrompida()) {
            // The later parts are not wanted either, and none of their rows is shown. Their
            // workers end at once: each one's connection is cut as it goes.
            m_interrompida = true;
            m_recebidas.clear();
            m_partes.clear();
            return false;
        }
        m_partes[m_parte++].reset(); // its thread and connection go
    }
}

bool Leitura::acrescenta(Linhas &r, std::size_t maximo, const std::function<bool()> &continua)
{
    for (std::size_t n = 0; n < maximo; ++n) {
        Linha l;
        if (!proxima(l, r.empty() ? nullptr : &r.back(), continua))
            return false;
        // As marca does, one row at a time.
        l.novaViagem = r.empty() || l.idProcesso != r.back().idProcesso;
        if (l.novaViagem)
            m_dataMostrada.clear();
        l.mostraData = l.data && *l.data != m_dataMostrada;
        if (l.mostraData)
            m_dataMostrada = *l.data;
        r.push_back(std::move(l));
    }
    return true;
}

Linhas ler(const QSqlDatabase &db, const Filtros &f)
{
    Leitura leitura(db, f);
    Linhas r;
    while (leitura.acrescenta(r, std::numeric_limits<std::size_t>::max())) {
    }
    return r;
}

void marca(Linhas &linhas)
{
    const QString *processo = nullptr;
    QString dataMostrada;
    for (Linha &l : linhas) {
        l.novaViagem = !processo || l.idProcesso != *processo;
        if (l.novaViagem) {
            processo = &l.idProcesso;
            dataMostrada.clear();
        }
        l.mostraData = l.data && *l.data != dataMostrada;
        if (l.mostraData)
            dataMostrada = *l.data;
    }
}

QString lugares(const Linha &l)
{
    return textoOuVazio(l.origem) + QStringLiteral(" / ") + textoOuVazio(l.destino);
}

std::array<std::optional<QuantiaLarga>, NumCustos> totais(const Linhas &linhas)
{
    std::array<std::optional<QuantiaLarga>, NumCustos> t;
    t.fill(QuantiaLarga());
    for (const Linha &l : linhas)
        if (l.novaViagem)
            for (size_t k = 0; k < NumCustos; ++k)
                if (l.custos[k])
                    acumula(t[k], *l.custos[k]);
    return t;
}

} // namespace DiarioViagens
