#pragma once
// The trip listing's reads: the trips that pass the screen's filters, each with its route.

#include "util/fragmento_sql.h"

#include <QSqlDatabase>
#include <QString>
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
