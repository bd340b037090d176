#pragma once
// The trip listing's reads: the trips that pass the screen's filters, each with its route.

#include "util/fragmento_sql.h"

#include <QSqlDatabase>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace RelacaoViagens {

inline const QString OrdemDataPassageiro = QStringLiteral("MovViagens.Data,TabPassageiros.Designacao");
inline const QString OrdemPassageiroData = QStringLiteral("TabPassageiros.Designacao,MovViagens.Data");

struct Filtros {
    // Codes as typed; blank means every one.
    QString passageiro, motivo, estadoBilhete, seguradora, viatura, agencia;
    // Stored form (yyyy-MM-dd); blank means no bound.
    QString dataInicial, dataFinal;
    // "", "0" or "1".
    QString despesas;
    // One of the two orders above; anything else falls back to the first.
    QString ordem = OrdemDataPassageiro;
};

struct Linha {
    std::optional<QString> data;
    QString passageiro;
    QString motivo;
    QString idProcesso;
    // Its legs' places (see rota).
    QString rota;
};

FragmentoSql consulta(const Filtros &f);
// The legs of the trips `consulta` returns, in date and time order.
FragmentoSql consultaPernas(const Filtros &f);
// The legs of the trips of those codes (matched as the column compares them), in date and time
// order.
FragmentoSql consultaPernasDe(const QStringList &processos);

// Trips whose routes come before the others'.
inline constexpr std::size_t PrimeirasRotas = 200;

// The trips in one answer; the routes of the first ones on their own, so that the first page
// does not wait for every leg of the listing, then the others' in one statement.
class Leitura {
public:
    // Reads the trips; throws RuntimeError on failure.
    Leitura(const QSqlDatabase &db, const Filtros &f);
    std::vector<Linha> &linhas() { return m_linhas; }
    // Gives their routes to the first `n` trips at least; throws RuntimeError on failure.
    void rotasAte(std::size_t n);

private:
    QSqlDatabase m_db;
    Filtros m_filtros;
    std::vector<Linha> m_linhas;
    std::vector<bool> m_comProcesso; // the trip's code is not Null
    std::size_t m_comRota = 0;
    QSet<QString> m_lidos; // the codes whose legs are all read
    QHash<QString, QString> m_rotas;
};

// The trips with their routes; throws RuntimeError on failure.
std::vector<Linha> ler(const QSqlDatabase &db, const Filtros &f);

// Place designations of one leg; a missing one is an invalid QVariant.
struct Perna {
    QVariant origem, destino;
};
// "origin/destination" of the first leg, then "/destination" of every later one.
QString rota(const std::vector<Perna> &pernas);
// Adds the next leg to a route built so far.
void juntaPerna(QString &rota, const Perna &p);

} // namespace RelacaoViagens
