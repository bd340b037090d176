/*
 * Holds the search window's rules as functions that depend on their arguments alone. Typed counts
 * pass through inteiroNaoNegativo and normalizaContagem, so the text shown and the limit used
 * cannot differ. In instrucao the key travels as a bound value, while the select, field name and
 * order enter the statement as the caller wrote them.
 */
#include "lists/wpesquisa_nova_pedido.h"

#include "util/ediv.h"

namespace RegrasPesquisa {

namespace {

// The threshold at which a typed count is written as the largest one the box shows.
constexpr qint64 LimiarContagem = 399999999;
constexpr qint64 ContagemMaxima = 999999999;

// The value of a whole number of zero or more, blanks around it allowed; -1 otherwise.
qint64 inteiroNaoNegativo(const QString &texto)
{
    const QString t = EDiv::TrimBrancos(texto);
    if (t.isEmpty())
        return -1;
    // Compared with '0' to '9' because QChar's own digit test also accepts digits of other
    // scripts.
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return -1;
    // Leading zeros go first, keeping at least one digit, so that the length test measures the
    // size of the number: "000000000042" is 42. Ten digits always fit a qint64.
    qsizetype inicio = 0;
    while (inicio < t.size() - 1 && t.at(inicio) == u'0')
        ++inicio;
    const QStringView digitos = QStringView(t).mid(inicio);
    if (digitos.size() > 10)
        return ContagemMaxima; // far beyond the threshold
    return digitos.toLongLong();
}

} // namespace

QString normalizaContagem(const QString &texto, qint32 registosPesquisa)
{
    const qint64 v = inteiroNaoNegativo(texto);
    if (v < 0)
        return QString::number(registosPesquisa);
    if (v >= LimiarContagem)
        return QString::number(ContagemMaxima);
    return QString::number(v);
}

qint64 limite(const QString &texto, qint32 registosPesquisa)
{
    // "007" gives 7 and "-3" gives registosPesquisa. "0" is a valid count and leads to LIMIT 0, an
    // empty list.
    return normalizaContagem(texto, registosPesquisa).toLongLong();
}

int escolhaInicial(const QList<CampoPesquisa> &campos, const QString &campoPesquisa, const QString &tabelaBase)
{
    const QString pedido = EDiv::TrimBrancos(campoPesquisa);
    const QString tabela = EDiv::TrimBrancos(tabelaBase);
    int escolha = -1;
    for (int k = 0; k < campos.size(); ++k) {
        const CampoPesquisa &c = campos.at(k);
        if (EDiv::TrimBrancos(c.caption).isEmpty())
            continue;
        // For the table "Clientes", asking for "Clientes.Nome" finds the entry "Nome" by the
        // second test, and asking for "Nome" finds the entry "Clientes.Nome" by the third.
        const bool igual = EDiv::TrimBrancos(c.nome).compare(pedido, Qt::CaseInsensitive) == 0
                           || EDiv::TrimBrancos(tabelaBase + u'.' + c.nome).compare(pedido, Qt::CaseInsensitive) == 0
                           || c.nome.compare(tabela + u'.' + pedido, Qt::CaseInsensitive) == 0;
        if (igual)
            escolha = k;
    }
    return escolha;
}

QString colunaResultado(const QString &nome)
{
    // Without a dot lastIndexOf gives -1, so the whole name is kept.
    return nome.mid(nome.lastIndexOf(u'.') + 1);
}

FragmentoSql instrucao(const PedidoPesquisa &pedido, const QString &campo, const QString &chave, qint64 limite)
{
    FragmentoSql sql;
    if (EDiv::TrimBrancos(pedido.tabelaBase).isEmpty()) {
        // "WHERE true" gives the conditions that follow, each starting with "and", something to
        // attach to.
        sql.texto = QStringLiteral("SELECT * FROM (") + pedido.select + QStringLiteral(") q WHERE true ");
    } else {
        const bool documentos = pedido.tabelaBase.toUpper() == QLatin1String("PDOCUMENTOS");
        sql.texto = pedido.select + QStringLiteral(" Where ") + pedido.tabelaBase
                    + (documentos ? QStringLiteral(".Record>0 ") : QStringLiteral(".NumRegisto>0 "));
    }
    sql += pedido.whereBase;
    if (!EDiv::TrimBrancos(campo).isEmpty() && !EDiv::TrimBrancos(chave).isEmpty()) {
        // ILIKE reads a backslash as its escape character, so it is doubled to stand for itself.
        // The key "AB*1" becomes the pattern "AB%1%".
        QString padrao = chave;
        padrao.replace(u'*', u'%');
        padrao.replace(u'\\', QStringLiteral("\\\\"));
        sql += FragmentoSql(QStringLiteral(" and ") + campo + QStringLiteral("::text ILIKE ? "),
                            {padrao + u'%'});
    }
    sql.texto += pedido.ordem + QStringLiteral(" LIMIT ") + QString::number(limite);
    return sql;
}

} // namespace RegrasPesquisa
