#include "util/esquema_verbos.h"

#include "util/esquema.h"

#include <algorithm>

namespace {

constexpr Verbos Leitura{Verbo::Select};
// The rows of the screens: new, save and delete, and the table restore (delete and refill).
constexpr Verbos Trabalho{Verbo::Select | Verbo::Insert | Verbo::Update | Verbo::Delete};

// Every column of the table but its NumRegisto (and `chave`, when given), canonical spellings.
QStringList colunasMenosChave(const char *tabela, const char *chave = nullptr)
{
    QStringList r;
    const TabelaEsquema *t = Esquema::tabela(QString::fromLatin1(tabela));
    Q_ASSERT_X(t, "Esquema::verbos", tabela);
    if (!t)
        return r;
    for (const ColunaEsquema &c : t->colunas)
        if (c.nome.compare(u"NumRegisto", Qt::CaseInsensitive) != 0
            && (!chave || c.nome.compare(QLatin1String(chave), Qt::CaseInsensitive) != 0))
            r << c.nome;
    return r;
}

QList<VerbosTabela> construir()
{
    QList<VerbosTabela> r;
    for (const TabelaEsquema &t : Esquema::tabelas())
        r.append(VerbosTabela{t.nome, Trabalho, {}});
    const auto define = [&r](const char *tabela, Verbos verbos, QStringList colunas = {}) {
        for (VerbosTabela &v : r)
            if (v.tabela == QLatin1String(tabela)) {
                v.verbos = verbos;
                v.colunasUpdate = std::move(colunas);
                return;
            }
        Q_ASSERT_X(false, "Esquema::verbos", tabela);
    };
    // The version stamp and the structure's digest: written by the schema pass, which runs as the
    // owner; every login reads them at its entry.
    define("Actualiza", Leitura);
    // Rights rows: the inventory adds a login's missing rows and the editor changes them column by
    // column (their guard decides whose); rows leave only through zelvani_apaga_acessos.
    define("Acessos", Verbo::Select | Verbo::Insert,
           {QStringLiteral("Utilizador"), QStringLiteral("Chave"), QStringLiteral("Chave1"), QStringLiteral("Form"),
            QStringLiteral("Caption"), QStringLiteral("Ctrl"), QStringLiteral("CtrlCap"), QStringLiteral("Value"),
            QStringLiteral("CampoTMP")});
    // The error reporter adds lines; nothing changes or takes one away (no screen shows them).
    define("TabAnomalias", Verbo::Select | Verbo::Insert);
    // The activity log: written through lancloggeral, purged through zelvani_reduz_historico.
    define("LogGeral", Leitura);
    // Who made or restored a copy: lines are added, never changed or taken away; the server
    // writes their date, login and workstation (sql/registos.sql).
    define("LogSegurancas", Verbo::Select | Verbo::Insert);
    // The numbering row: trip saves take it through zelvani_prende_numeracao.
    define("Locker", Leitura);
    // The users: each login's first entry adds its own row and the users screen changes rows
    // column by column; a row leaves only through zelvani_apaga_utilizador. Every entry writes
    // here, so nobody may lock the table whole.
    define("TabUtilizadores", Verbo::Select | Verbo::Insert, colunasMenosChave("TabUtilizadores", "Utilizador"));
    // The general parameters, read by every entry: their screen changes the row column by column
    // (their guard decides who).
    define("ParamGeral", Verbo::Select | Verbo::Insert, colunasMenosChave("ParamGeral"));
    // The automatic copies' schedule, read by every entry: its dialog adds or changes the row.
    define("SegurancasConfigura", Verbo::Select | Verbo::Insert, colunasMenosChave("SegurancasConfigura"));
    // A table restore empties these three through zelvani_repoe_tabela.
    return r;
}

} // namespace

QString VerbosTabela::sql() const
{
    QStringList v;
    if (verbos.testFlag(Verbo::Select))
        v << QStringLiteral("SELECT");
    if (verbos.testFlag(Verbo::Insert))
        v << QStringLiteral("INSERT");
    if (verbos.testFlag(Verbo::Update))
        v << QStringLiteral("UPDATE");
    if (verbos.testFlag(Verbo::Delete))
        v << QStringLiteral("DELETE");
    return v.join(QStringLiteral(", "));
}

QStringList VerbosTabela::nomes() const
{
    QStringList v = sql().split(QStringLiteral(", "), Qt::SkipEmptyParts);
    std::sort(v.begin(), v.end());
    return v;
}

const QList<VerbosTabela> &Esquema::verbos()
{
    static const QList<VerbosTabela> tabela = construir();
    return tabela;
}

const VerbosTabela *Esquema::verbosDe(QStringView tabela)
{
    for (const VerbosTabela &v : verbos())
        if (tabela.compare(v.tabela, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}
