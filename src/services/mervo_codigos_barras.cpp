// Barcodes of products: the one a product has, a new one numbered for a product without, and
// the product of a barcode. Turned on by the general parameter CodigoBarras = "1".
#include "services/mervo.h"

#include "services/bloqueios.h"
#include "services/leituras_outros.h"
#include "util/consulta.h"
#include "util/erros_numeros.h"
#include "util/esquema.h"
#include "util/transaccao.h"

namespace {

using namespace LeiturasOutros;

const QString PrefixoCodigoBarras = QStringLiteral("654321");
constexpr qint64 MaiorSufixo = 999999999;

bool codigosBarrasActivos(Ligacao &conn)
{
    return Mervo::SelectRetornaValor(QStringLiteral("ParamGeral"), QStringLiteral("CodigoBarras"), QString(), QString(),
                                     FragmentoSql(), conn)
           == u"1";
}

// The product's barcode, or nothing when none of its lines has one.
std::optional<QString> codigoBarrasDoProduto(const QSqlDatabase &db, const QString &produto)
{
    QSqlQuery q = le(db, FragmentoSql(QStringLiteral("SELECT CodigoBarras FROM MovProduto WHERE CodigoBarras <> '' "
                                                     "AND Codigo = ? LIMIT 1"),
                                      {produto}));
    if (!Consulta::proxima(q))
        return std::nullopt;
    return q.value(0).toString();
}

} // namespace

QString Mervo::CodigoBarras_Retorna_NovoCodigoBarras(const QVariant &strCodigoProduto, bool blnApenasLeitura,
                                                     Ligacao &connLiga)
{
    acertaLigacao(connLiga);
    if (!codigosBarrasActivos(connLiga))
        return QString();
    if (strCodigoProduto.isNull())
        throw RuntimeError(ErroNumero::UsoInvalidoDeNulo, QStringLiteral("Uso inválido de Nulo"));
    const QString produto = codigo(strCodigoProduto.toString());
    const QSqlDatabase db = connLiga.bd();

    if (const auto existente = codigoBarrasDoProduto(db, produto); existente || blnApenasLeitura)
        return existente.value_or(QString());

    // One workstation numbers at a time, and only the program's own 15-character codes count:
    // a foreign code that sorts higher must not make every new code the same. The products'
    // table is outside the schema catalogue: its database may never have had the schema pass.
    Transaccao t(db, Transaccao::Modo::JuntaSeAberta);
    Bloqueios::tomaComLimite(
        db, [&] { Bloqueios::tomaDoProgramaEmQualquerBase(db, Esquema::BloqueioCodigosBarras); },
        Bloqueios::bloqueioDoPrograma(Esquema::BloqueioCodigosBarras),
        QStringLiteral("O código de barras esperou demasiado e não foi numerado: a numeração está bloqueada"));
    if (const auto existente = codigoBarrasDoProduto(db, produto)) {
        t.confirmar();
        return *existente;
    }
    QSqlQuery maior = le(db, QStringLiteral("SELECT max(substr(CodigoBarras, 7)::bigint) AS ultimocodbarritas "
                                            "FROM MovProduto WHERE CodigoBarras ~ '^654321[0-9]{9}$'"));
    const qint64 ultimo = Consulta::proxima(maior) && !maior.isNull(0) ? maior.value(0).toLongLong() : 0;
    if (ultimo >= MaiorSufixo)
        throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Não há mais códigos de barras para numerar."));
    const QString novo = PrefixoCodigoBarras + QStringLiteral("%1").arg(ultimo + 1, 9, 10, QChar(u'0'));
    le(db, FragmentoSql(QStringLiteral("UPDATE MovProduto SET CodigoBarras = ? WHERE (CodigoBarras = '' OR "
                                       "CodigoBarras IS NULL) AND Codigo = ?"),
                        {novo, produto}));
    const auto numerado = codigoBarrasDoProduto(db, produto);
    t.confirmar();
    return numerado.value_or(QString());
}

QString Mervo::CodigoBarras_Retorna_CodigoProduto(const QString &strCodigoBarras)
{
    Ligacao nenhuma;
    if (!codigosBarrasActivos(nenhuma))
        return QString();
    QSqlQuery q = le(Ligacao::geral().bd(),
                     FragmentoSql(QStringLiteral("SELECT Codigo FROM MovProduto WHERE CodigoBarras = ? LIMIT 1"),
                                  {codigo(strCodigoBarras)}));
    return Consulta::proxima(q) ? texto(q.record(), QStringLiteral("Codigo")) : QString();
}
