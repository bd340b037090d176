/*
 * Answers two questions about master tables with SELECT EXISTS queries built from two fixed lists:
 * whether a record's code is in use elsewhere, and whether a code is already taken. The functions
 * in VerificacoesRegisto work on the connection they are given, turn a RuntimeError into Falhou
 * and show nothing. Registo_ComHistorico and Codigo_JaExiste call them on LigacaoGeral and add the
 * messages. The caller's table name only selects a list entry; the SQL takes its names from the
 * lists, resolved by pg, and the values are bound.
 */
#include "services/mervo_verificacoes.h"

#include "services/pesquisa_tabelas.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/prompter.h"
#include "util/sessao.h"

#include <array>
#include <vector>

namespace {

struct Onde {
    const char *tabela;
    const char *coluna;
};

// Where each master's code is looked for before a delete, in the order tried.
struct MapaUso {
    const char *tabela;
    const char *colunaCodigo;
    // One hit in any of these places is enough, so a table whose code appears in two columns, as
    // TabItinerarios does, needs an entry for each.
    std::vector<Onde> onde;
};

const std::vector<MapaUso> &mapaUso()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<MapaUso> mapa = {
        {"TabAgencias", "Agencia", {{"MovViagens", "Agencia"}}},
        {"TabCentroCustos", "CentroCusto", {{"MovViagens_CCustos", "CentroCusto"}, {"MovCartoes", "CentroCusto"}}},
        {"TabEstadosBilhete", "EstadoBilhete", {{"MovViagens", "EstadoBilhete"}}},
        {"TabHoteis", "Hotel", {{"MovViagens_Linhas", "Hotel"}}},
        {"TabItinerarios", "Itinerario",
         {{"MovViagens_Linhas", "ItinerarioOrigem"}, {"MovViagens_Linhas", "ItinerarioDestino"}}},
        {"TabMotivosViagem", "MotivoViagem", {{"MovViagens", "MotivoViagem"}}},
        {"TabPassageiros", "Passageiro", {{"MovViagens", "Passageiro"}}},
        {"TabSeguradoras", "Seguradora", {{"MovViagens", "Seguradora"}}},
        {"TabUtilizadores", "Utilizador", {{"LogGeral", "Utilizador"}}},
        {"TabViaturas", "Viatura", {{"MovViagens", "Viatura"}}},
    };
    return mapa;
}

struct Duplicado {
    const char *tabela;
    const char *coluna;
    const char *titulo;
};

// The size must follow the rows: a row too many does not compile, while a row too few leaves null
// names for the lookups to read. MovCartoes is listed here but not in mapaUso, so usoRegisto
// answers Livre for it without a query.
constexpr std::array<Duplicado, 11> Duplicados = {{
    {"TabAgencias", "Agencia", "Código já existente!"},
    {"TabCentroCustos", "CentroCusto", "Código já existente!"},
    {"TabEstadosBilhete", "EstadoBilhete", "Código já existente!"},
    {"TabHoteis", "Hotel", "Código já existente!"},
    {"TabItinerarios", "Itinerario", "Código já existente!"},
    {"TabMotivosViagem", "MotivoViagem", "Código já existente!"},
    {"TabPassageiros", "Passageiro", "Código já existente!"},
    {"TabSeguradoras", "Seguradora", "Código já existente!"},
    {"TabUtilizadores", "Utilizador", "Utilizador já existente!"},
    {"TabViaturas", "Viatura", "Código já existente!"},
    {"MovCartoes", "Cartao", "Nº de Cartão já existente!"},
}};

bool mesmaTabela(QStringView passada, const char *nome)
{
    return passada.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0;
}

// The lower-case name the server knows, through the catalogue (a name missing from it is a
// programming error here, not a user's input).
QString pg(const char *tabela, const char *coluna = nullptr)
{
    const TabelaEsquema *t = Esquema::tabela(QString::fromLatin1(tabela));
    if (!t)
        throw RuntimeError(ErroNumero::ArgumentoInvalido, QStringLiteral("Tabela desconhecida: %1").arg(QLatin1String(tabela)));
    // Without a column the caller wants the table's own name.
    if (!coluna)
        return t->nomePg();
    const ColunaEsquema *c = t->coluna(QString::fromLatin1(coluna));
    if (!c)
        throw RuntimeError(ErroNumero::ArgumentoInvalido, QStringLiteral("Coluna desconhecida: %1").arg(QLatin1String(coluna)));
    return c->nomePg();
}

// Rows with numregisto of 0 or below do not count, in movement tables as well as master tables, so
// each listed table needs that column. A null `valor` would be bound as NULL and equal nothing,
// which is why both callers pass "" instead. Errors from pg or the query are left to the callers'
// try blocks.
bool existe(const QSqlDatabase &db, const char *tabela, const char *coluna, const QString &valor)
{
    const FragmentoSql sql(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE numregisto > 0 AND %2 = ?)")
                               .arg(pg(tabela), pg(tabela, coluna)),
                           {valor});
    return Consulta::primeiroValor(db, sql).toBool();
}

} // namespace

namespace VerificacoesRegisto {

// Works in two steps: it reads the record's code by numRegisto, then looks for that code in each
// listed place. For "tabhoteis" and 12, it reads Hotel of row 12, say "H7", and answers EmUso if a
// MovViagens_Linhas row holds "H7".
Uso usoRegisto(const QSqlDatabase &db, QStringView tabela, qint64 numRegisto, ErrorInfo *erro)
{
    for (const MapaUso &m : mapaUso()) {
        if (!mesmaTabela(tabela, m.tabela))
            continue;
        try {
            const QVariant v = Consulta::primeiroValor(
                db, FragmentoSql(QStringLiteral("SELECT %1 FROM %2 WHERE numregisto = ?")
                                     .arg(pg(m.tabela, m.colunaCodigo), pg(m.tabela)),
                                 {numRegisto}));
            // A missing row and a NULL code both become "", so the search still runs, for an empty
            // code.
            const QString codigo = v.isNull() ? QStringLiteral("") : v.toString();
            for (const Onde &o : m.onde)
                if (existe(db, o.tabela, o.coluna, codigo))
                    return Uso::EmUso;
            return Uso::Livre;
        } catch (const RuntimeError &e) {
            if (erro)
                *erro = e.info();
            return Uso::Falhou;
        }
    }
    return Uso::Livre;
}

Existencia existeCodigo(const QSqlDatabase &db, QStringView tabela, const QString &codigo, ErrorInfo *erro)
{
    for (const Duplicado &d : Duplicados) {
        if (!mesmaTabela(tabela, d.tabela))
            continue;
        try {
            return existe(db, d.tabela, d.coluna, codigo.isNull() ? QStringLiteral("") : codigo) ? Existencia::Existe
                                                                                                 : Existencia::Livre;
        } catch (const RuntimeError &e) {
            if (erro)
                *erro = e.info();
            return Existencia::Falhou;
        }
    }
    return Existencia::Livre;
}

QString tituloDuplicado(QStringView tabela)
{
    // Uses the same list as existeCodigo, so a table that can report Existe also has a title. The
    // accented literals need fromUtf8.
    for (const Duplicado &d : Duplicados)
        if (mesmaTabela(tabela, d.tabela))
            return QString::fromUtf8(d.titulo);
    return {};
}

} // namespace VerificacoesRegisto

VerificacoesRegisto::Uso Registo_ComHistorico(const QString &tabela, qint64 numRegisto, const QString &captionForm)
{
    using VerificacoesRegisto::Uso;
    ErrorInfo erro;
    // The false argument stops database() from opening a closed connection here.
    const Uso uso = VerificacoesRegisto::usoRegisto(QSqlDatabase::database(LigacaoGeral, false), tabela, numRegisto, &erro);
    if (uso == Uso::EmUso)
        Prompter::actual().alertInfo(QStringLiteral("ELIMINAÇÃO DE REGISTOS"),
                                     QStringLiteral("Registo com Histórico.\r\nNão pode Eliminar"), 0);
    else if (uso == Uso::Falhou)
        PesquisaTabelas::partilhado().Erros(erro.number, erro.description, captionForm, QStringLiteral("Eliminar"));
    return uso;
}

bool Codigo_JaExiste(const QString &tabela, const QString &codigo)
{
    const auto e = VerificacoesRegisto::existeCodigo(QSqlDatabase::database(LigacaoGeral, false), tabela, codigo);
    if (e != VerificacoesRegisto::Existencia::Existe)
        return false;
    // The title carries the whole message; the body is left empty.
    Prompter::actual().alertInfo(VerificacoesRegisto::tituloDuplicado(tabela), QStringLiteral(""), 0);
    return true;
}
