/*
 * Answers the composers' questions with one query per call and caches nothing, so two calls for
 * the same code read the table twice. The addresses and the training flag go through valor, which
 * reduces a row to one text; passageiro and hotel fetch several columns and return nullopt when no
 * row matches. Where a code occurs more than once, the ordering by numregisto makes the lowest
 * number win.
 */
#include "movements/viagens_email_dados.h"

#include "util/consulta.h"
#include "util/ediv.h"

#include <QVariant>

namespace Viagens {

// `sql` must hold exactly one placeholder, for the code. A NULL column comes back as empty text,
// which the composers treat as a missing address.
QString LeitorMestresEmailBd::valor(const QString &sql, const QString &codigo) const
{
    return Consulta::primeiroValor(m_db, FragmentoSql(sql, {EDiv::RTrimBrancos(codigo)})).toString();
}

QString LeitorMestresEmailBd::emailAgencia(const QString &agencia)
{
    return valor(QStringLiteral("SELECT email FROM tabagencias WHERE agencia = ? ORDER BY numregisto LIMIT 1"), agencia);
}

QString LeitorMestresEmailBd::emailPassageiro(const QString &passageiro)
{
    return valor(QStringLiteral("SELECT email FROM tabpassageiros WHERE passageiro = ? ORDER BY numregisto LIMIT 1"),
                 passageiro);
}

QString LeitorMestresEmailBd::emailSeguradora(const QString &seguradora)
{
    return valor(QStringLiteral("SELECT email FROM tabseguradoras WHERE seguradora = ? ORDER BY numregisto LIMIT 1"),
                 seguradora);
}

std::optional<PassageiroEmail> LeitorMestresEmailBd::passageiro(const QString &passageiro)
{
    const auto r = Consulta::primeiraLinha(
        m_db, FragmentoSql(QStringLiteral("SELECT designacao, numpassageiro, bi, contribuinte, freguesia, concelho, "
                                          "contacto, email, datanascimento FROM tabpassageiros WHERE passageiro = ? "
                                          "ORDER BY numregisto LIMIT 1"),
                           {EDiv::RTrimBrancos(passageiro)}));
    if (!r)
        return std::nullopt;
    const auto t = [&](int i) { return r->value(i).toString(); };
    // Filled by position: the column order in the query and the field order of PassageiroEmail
    // must change together.
    return PassageiroEmail{t(0), t(1), t(2), t(3), t(4), t(5), t(6), t(7), t(8)};
}

// The flag is compared as text, so NULL or another value than 1 means it is not training.
bool LeitorMestresEmailBd::formacao(const QString &motivo)
{
    return valor(QStringLiteral("SELECT formacao FROM tabmotivosviagem WHERE motivoviagem = ? ORDER BY numregisto LIMIT 1"),
                 motivo)
        == QStringLiteral("1");
}

// The group is part of the condition, so a hotel stored under the other group gives nullopt; this
// is what sorts the legs between the two passes of hoteis.
std::optional<HotelEmail> LeitorMestresEmailBd::hotel(const QString &hotel, int grupo)
{
    const auto r = Consulta::primeiraLinha(
        m_db, FragmentoSql(QStringLiteral("SELECT designacao, email, emailcc FROM tabhoteis WHERE hotel = ? AND "
                                          "hotelgrupo = ? ORDER BY numregisto LIMIT 1"),
                           {EDiv::RTrimBrancos(hotel), grupo}));
    if (!r)
        return std::nullopt;
    return HotelEmail{r->value(0).toString(), r->value(1).toString(), r->value(2).toString()};
}

} // namespace Viagens
