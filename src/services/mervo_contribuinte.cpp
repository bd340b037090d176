// Payment references with their check digits, and the warning of a taxpayer number that another
// client or supplier of the same country already has.
#include "services/mervo.h"

#include "services/leituras_outros.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/prompter.h"

#include <array>

namespace {

// 10^(22 - i) modulo 97, for the positions 1 to 22 of the digit string.
constexpr std::array<int, 22> Pesos{51, 73, 17, 89, 38, 62, 45, 53, 15, 50, 5, 49, 34, 81, 76, 27, 90, 9, 30, 3, 10, 1};

// The typed number as a LIKE pattern that also finds it with other characters between its
// digits: leading blanks skipped, every later character followed by "%". The wildcards and the
// escape character typed in the number stand for themselves.
QString padraoContribuinte(const QString &numero)
{
    QString padrao;
    for (const QChar c : numero) {
        if (padrao.isEmpty() && c == u' ')
            continue;
        if (c == u'%' || c == u'_' || c == u'\\')
            padrao += u'\\';
        padrao += c;
        padrao += u'%';
    }
    return padrao;
}

} // namespace

QString Mervo::CheckDigit_MB(const QString &strNumDocumento, Moeda curTotalDoc)
{
    // Six integer digits hold the amount: anything else would give a reference for another amount.
    if (curTotalDoc < Moeda() || curTotalDoc >= Moeda::deInteiro(1000000))
        return QString();
    const QString referencia = strNumDocumento.right(7);

    const qint64 bruto = curTotalDoc.bruto();
    QString fraccao = QStringLiteral("%1").arg(bruto % Moeda::Escala, 4, 10, QChar(u'0'));
    while (fraccao.endsWith(u'0'))
        fraccao.chop(1);
    const QString valor = (EDiv::Zerar(QString::number(bruto / Moeda::Escala), 6) + fraccao + QStringLiteral("00")).left(8);

    const QString digitos = referencia + valor;
    int soma = 0;
    for (qsizetype i = 0; i < digitos.size() && i < qsizetype(Pesos.size()); ++i)
        if (digitos[i] >= u'0' && digitos[i] <= u'9')
            soma += (digitos[i].unicode() - u'0') * Pesos[static_cast<std::size_t>(i)];
    return referencia + EDiv::Zerar(QString::number(98 - soma % 97), 2);
}

bool Mervo::VerContribuinteComLetras(const QString &, bool) { return true; }

void Mervo::VerContribuinte(const QString &strCliFor, const QString &strCodigoIgnorar, const QString &strContribuinte,
                            const QString &strPais)
{
    if (EDiv::TrimBrancos(strContribuinte).isEmpty())
        return;
    const QString padrao = padraoContribuinte(strContribuinte);
    const QString tipo = strCliFor.left(1).toUpper();
    QString tabela;
    if (tipo == u"C")
        tabela = QStringLiteral("Clientes");
    else if (tipo == u"F")
        tabela = QStringLiteral("Fornece");
    else
        return;

    const QString titulo = QStringLiteral("Controlo de Nº. de Contribuinte");
    QSqlRecord linha;
    try {
        QSqlQuery q = LeiturasOutros::le(
            Ligacao::geral().bd(),
            FragmentoSql(QStringLiteral("SELECT Codigo, Descricao, Contribuinte FROM ") + tabela
                             + QStringLiteral(" WHERE Codigo <> ? AND Contribuinte LIKE ? AND Pais = ?"),
                         {LeiturasOutros::codigo(strCodigoIgnorar), padrao, LeiturasOutros::codigo(strPais)}));
        if (!Consulta::proxima(q))
            return;
        linha = q.record();
    } catch (const RuntimeError &e) {
        Prompter::actual().alertError(titulo, QStringLiteral("VerContribuinte"), 0, 0, QString(), &e.info());
        return;
    }

    const auto campo = [&linha](const char *nome) { return LeiturasOutros::texto(linha, QString::fromLatin1(nome)); };
    QString primeira;
    if (strCliFor.toUpper() == u"C")
        primeira = QStringLiteral("Já existe um cliente com este contribuinte (") + campo("Contribuinte")
                   + QStringLiteral(")\r");
    else if (strCliFor.toUpper() == u"F")
        primeira = QStringLiteral("Já existe um fornecedor com este contribuinte (") + campo("Contribuinte")
                   + QStringLiteral(")\r");
    Prompter::actual().alertInfo(titulo,
                                 primeira + u'(' + campo("Codigo") + QStringLiteral(" - ") + campo("Descricao") + u')', 2,
                                 QStringLiteral("&Ok"));
}
