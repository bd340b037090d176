/*
 * Reads and saves the single schedule row that governs backup proposals, and decides from it
 * whether a proposal is due. The version returned by ler travels with the settings and comes back
 * to gravar as versaoLida, which is how a save notices that the row changed in between. Both pick
 * the row with the lowest numregisto, so they must keep the same ordering. devida touches no
 * database: it works on what ler returned.
 */
#include "app/segurancas_configura_dados.h"

#include "services/bloqueios.h"
#include "util/consulta.h"
#include "util/registo_alterado.h"
#include "util/transaccao.h"

#include <QSqlRecord>

namespace {

// Column names in the order of the dias array, Monday at index 0. ler fills the array through
// them, and the column lists in gravar follow the same order.
const char *const Dias[7] = {"segunda", "terca", "quarta", "quinta", "sexta", "sabado", "domingo"};

// A null column reads as 0, so a null dia_semana means a daily schedule and a null entrada_saida
// means entry.
int inteiro(const QSqlRecord &r, const char *campo)
{
    const QVariant v = r.value(QString::fromLatin1(campo));
    return v.isNull() ? 0 : v.toInt();
}

} // namespace

// Trimming makes "ana; rui;" give "ana" and "rui"; the empty piece after the last ";" is dropped.
QStringList SegurancasConfigura::utilizadores() const
{
    QStringList r;
    for (const QString &p : Utilizadores.split(u';'))
        if (!p.trimmed().isEmpty())
            r << p.trimmed();
    return r;
}

namespace SegurancasConfiguraDados {

std::optional<SegurancasConfigura> ler(const QSqlDatabase &db)
{
    const auto linha = Consulta::primeiraLinha(
        db, FragmentoSql("SELECT entrada_saida, utilizadores, dia_semana, hora, segunda, terca, quarta, quinta, "
                         "sexta, sabado, domingo, xmin::text AS versao FROM segurancasconfigura ORDER BY numregisto "
                         "LIMIT 1"));
    if (!linha)
        return std::nullopt;
    SegurancasConfigura c;
    c.Entrada_Saida = inteiro(*linha, "entrada_saida");
    c.Utilizadores = linha->value(QStringLiteral("utilizadores")).toString();
    c.Dia_Semana = inteiro(*linha, "dia_semana");
    c.Hora = linha->value(QStringLiteral("hora")).toString();
    for (int i = 0; i < 7; ++i)
        c.dias[static_cast<std::size_t>(i)] = inteiro(*linha, Dias[i]);
    c.versao = linha->value(QStringLiteral("versao")).toString();
    return c;
}

QString gravar(const QSqlDatabase &db, const SegurancasConfigura &c, const std::optional<QString> &versaoLida)
{
    // A session that keeps the schedule's row locked makes the save give up, naming it.
    return Bloqueios::vigiada(db, [&] {
        Transaccao t(db);
        Bloqueios::limitaEspera(db);
        const QVariant n = Consulta::primeiroValor(
            db, Bloqueios::paraAlterar(
                    FragmentoSql("SELECT numregisto FROM segurancasconfigura ORDER BY numregisto LIMIT 1")));
        // The row shown is gone, or one was added since the screen found none.
        if (versaoLida && n.isValid() == versaoLida->isEmpty()) {
            // A row was found although the screen had read none (versaoLida is ""), so somebody
            // added it. In the opposite case, a version was read but no row is left, and the save
            // ends in RegistoApagado.
            if (n.isValid())
                throw RegistoAlterado();
            throw RegistoApagado();
        }
        // Nobody and any time are stored as empty texts.
        const auto texto = [](const QString &t) { return t.isNull() ? QStringLiteral("") : t; };
        // The order must match the placeholders of both statements: four settings, then seven
        // days, eleven values in all. The UPDATE takes numregisto as its twelfth and, when a
        // version was read, that version as its thirteenth.
        QVariantList valores{c.Entrada_Saida, texto(c.Utilizadores), c.Dia_Semana, texto(c.Hora)};
        for (const int d : c.dias)
            valores << d;
        QVariant versao;
        if (n.isValid()) {
            FragmentoSql sql(QStringLiteral("UPDATE segurancasconfigura SET entrada_saida = ?, utilizadores = ?, "
                                            "dia_semana = ?, hora = ?, segunda = ?, terca = ?, quarta = ?, "
                                            "quinta = ?, sexta = ?, sabado = ?, domingo = ? WHERE numregisto = ?"),
                             valores << n);
            // Only the version the screen read is written over: another is another workstation's save.
            if (versaoLida) {
                sql.texto += QStringLiteral(" AND xmin = ?::xid");
                sql.valores << *versaoLida;
            }
            // Appended last because RETURNING must follow the whole WHERE clause, including the
            // optional version test.
            sql.texto += QStringLiteral(" RETURNING xmin::text");
            versao = Consulta::primeiroValor(db, sql);
            // No returned row means the WHERE clause matched nothing, as when xmin is no longer
            // the version read; the throw leaves before confirmar.
            if (!versao.isValid())
                throw RegistoAlterado();
        } else {
            versao = Consulta::primeiroValor(
                db, FragmentoSql(QStringLiteral("INSERT INTO segurancasconfigura (entrada_saida, utilizadores, "
                                                "dia_semana, hora, segunda, terca, quarta, quinta, sexta, sabado, "
                                                "domingo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                                                "RETURNING xmin::text"),
                                 valores));
        }
        t.confirmar();
        return versao.toString();
    });
}

// Each test can only refuse, and a missing schedule refuses at once. The login must equal a whole
// entry: "ana" does not match "mariana".
bool devida(const std::optional<SegurancasConfigura> &c, const QString &login, int momento, const QDateTime &agora)
{
    if (!c)
        return false;
    const QStringList u = c->utilizadores();
    if (!std::any_of(u.cbegin(), u.cend(), [&](const QString &e) { return e.compare(login, Qt::CaseInsensitive) == 0; }))
        return false;
    if (c->Entrada_Saida != -1 && c->Entrada_Saida != momento)
        return false;
    // dayOfWeek: Monday 1 ... Sunday 7, the order of `dias`.
    if (c->Dia_Semana == 1 && c->dias[static_cast<std::size_t>(agora.date().dayOfWeek() - 1)] == 0)
        return false;
    // The texts compare in time order because both are zero-padded: "14:00" is not before "09:30",
    // but it would be before "9:30". An empty Hora lets any time through.
    return agora.toString(QStringLiteral("HH:mm")) >= c->Hora;
}

} // namespace SegurancasConfiguraDados
