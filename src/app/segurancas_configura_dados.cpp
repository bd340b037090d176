#include "app/segurancas_configura_dados.h"

#include "services/bloqueios.h"
#include "util/consulta.h"
#include "util/transaccao.h"

#include <QSqlRecord>

namespace {

const char *const Dias[7] = {"segunda", "terca", "quarta", "quinta", "sexta", "sabado", "domingo"};

int inteiro(const QSqlRecord &r, const char *campo)
{
    const QVariant v = r.value(QString::fromLatin1(campo));
    return v.isNull() ? 0 : v.toInt();
}

} // namespace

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
                         "sexta, sabado, domingo FROM segurancasconfigura ORDER BY numregisto LIMIT 1"));
    if (!linha)
        return std::nullopt;
    SegurancasConfigura c;
    c.Entrada_Saida = inteiro(*linha, "entrada_saida");
    c.Utilizadores = linha->value(QStringLiteral("utilizadores")).toString();
    c.Dia_Semana = inteiro(*linha, "dia_semana");
    c.Hora = linha->value(QStringLiteral("hora")).toString();
    for (int i = 0; i < 7; ++i)
        c.dias[static_cast<std::size_t>(i)] = inteiro(*linha, Dias[i]);
    return c;
}

void gravar(const QSqlDatabase &db, const SegurancasConfigura &c)
{
    // A session that keeps the schedule's row locked makes the save give up, naming it.
    Bloqueios::vigiada(db, [&] {
        Transaccao t(db);
        Bloqueios::limitaEspera(db);
        const QVariant n = Consulta::primeiroValor(
            db, Bloqueios::paraAlterar(
                    FragmentoSql("SELECT numregisto FROM segurancasconfigura ORDER BY numregisto LIMIT 1")));
        // Nobody and any time are stored as empty texts.
        const auto texto = [](const QString &t) { return t.isNull() ? QStringLiteral("") : t; };
        QVariantList valores{c.Entrada_Saida, texto(c.Utilizadores), c.Dia_Semana, texto(c.Hora)};
        for (const int d : c.dias)
            valores << d;
        if (n.isValid()) {
            valores << n;
            Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE segurancasconfigura SET entrada_saida = ?, "
                                                              "utilizadores = ?, dia_semana = ?, hora = ?, segunda = ?, "
                                                              "terca = ?, quarta = ?, quinta = ?, sexta = ?, sabado = ?, "
                                                              "domingo = ? WHERE numregisto = ?"),
                                               valores));
        } else {
            Consulta::executa(db, FragmentoSql(QStringLiteral("INSERT INTO segurancasconfigura (entrada_saida, "
                                                              "utilizadores, dia_semana, hora, segunda, terca, quarta, "
                                                              "quinta, sexta, sabado, domingo) VALUES (?, ?, ?, ?, ?, ?, "
                                                              "?, ?, ?, ?, ?)"),
                                               valores));
        }
        t.confirmar();
    });
}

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
    return agora.toString(QStringLiteral("HH:mm")) >= c->Hora;
}

} // namespace SegurancasConfiguraDados
