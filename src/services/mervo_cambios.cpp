// Currency conversion at the stored exchange rates, and the VAT of an amount under a VAT code.
// Money never passes through double: rates and percentages are read as the server's exact text.
#include "services/mervo.h"

#include "services/leituras_outros.h"
#include "util/arredonda.h"
#include "util/consulta.h"
#include "util/ediv.h"
#include "util/regionais.h"

#include <QLocale>
#include <cmath>

namespace {

using namespace LeiturasOutros;

// An exact database number as an amount, halves to even at four decimals; nothing for Null.
std::optional<Moeda> moedaExacta(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    const auto d = ValorDecimal::deTexto(v.toString());
    return d ? d->paraMoeda() : std::nullopt;
}

// The value as a decimal: whole numbers, amounts, decimals, doubles at their shortest exact
// text, and texts with the regional decimal separator (or a point).
std::optional<ValorDecimal> decimalDe(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.metaType() == QMetaType::fromType<ValorDecimal>())
        return v.value<ValorDecimal>();
    if (v.metaType() == QMetaType::fromType<Moeda>())
        return ValorDecimal::deMoeda(v.value<Moeda>());
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return ValorDecimal::deInteiro(v.toLongLong());
    case QMetaType::Bool:
        return ValorDecimal::deInteiro(v.toBool() ? -1 : 0);
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        return ValorDecimal::deTexto(QString::number(d, 'g', QLocale::FloatingPointShortest));
    }
    default:
        break;
    }
    const QString sep = DefRegionais::actuais().SeparadorDecimal;
    return ValorDecimal::deTexto(v.toString(), sep.isEmpty() ? QChar(u'.') : sep.front());
}

// The exchange rate of a currency code. A missing row counts as 1 only for the base currency;
// otherwise a missing row, a failed read, Null, 0 or a value that is no number give nothing.
std::optional<Moeda> taxaCambio(const QString &codigoMoeda, bool base)
{
    try {
        QSqlQuery q = le(Ligacao::geral().bd(), FragmentoSql(QStringLiteral("SELECT valor FROM cambios WHERE codigo = ?"),
                                                             {codigo(codigoMoeda)}));
        if (!Consulta::proxima(q))
            return base ? std::optional<Moeda>(Moeda::deInteiro(1)) : std::nullopt;
        const auto taxa = moedaExacta(q.value(0));
        if (!taxa || *taxa == Moeda())
            return std::nullopt;
        return taxa;
    } catch (const RuntimeError &) {
        return std::nullopt;
    }
}

// A whole number of a row (Null and an absent field: 0).
int inteiro(const QSqlRecord &linha, const QString &campo)
{
    const int i = linha.indexOf(campo);
    return i < 0 || linha.isNull(i) ? 0 : linha.value(i).toInt();
}

} // namespace

QString Mervo::MoedaBase() const { return m_moedaBase; }

void Mervo::DefineMoedaBase(const QString &codigo) { m_moedaBase = codigo; }

std::optional<ValorDecimal> Mervo::ConverteCambio_SEIS_Decimais(const QVariant &varValor, QString &strCambio,
                                                                const QString &Sentido)
{
    if (EDiv::TrimBrancos(strCambio).isEmpty())
        strCambio = m_moedaBase;
    const std::optional<ValorDecimal> valor = decimalDe(varValor);
    if (strCambio.compare(m_moedaBase, Qt::CaseInsensitive) == 0)
        return valor;
    if (Sentido != u"-" && Sentido != u"+")
        return std::nullopt;

    const std::optional<Moeda> base = taxaCambio(m_moedaBase, true);
    const std::optional<Moeda> cambio = taxaCambio(strCambio, false);
    if (!valor || !base || !cambio)
        return std::nullopt;
    const Moeda divisor = Sentido == u"-" ? *base : *cambio;
    const Moeda factor = Sentido == u"-" ? *cambio : *base;
    const std::optional<ValorDecimal> intermedio = valor->divididoPor(divisor);
    return intermedio ? intermedio->vezes(factor) : std::nullopt;
}

Moeda Mervo::IVA_IntraComunitario_cur(const QString &strTabIva, Moeda curValorIncid, const QString &strCliFor,
                                      const QString &strTerceiro, Ligacao &connLiga)
{
    acertaLigacao(connLiga);
    const QSqlDatabase db = connLiga.bd();
    QSqlQuery iva = le(db, FragmentoSql(QStringLiteral("SELECT TaxaInerente FROM TabIva WHERE codigo = ?"),
                                        {codigo(strTabIva)}));
    if (!Consulta::proxima(iva))
        return Moeda();
    const std::optional<Moeda> taxa = moedaExacta(iva.value(0));
    if (!taxa || *taxa == Moeda())
        return Moeda();

    int decimais = 0;
    int modo = 0;
    const QString tipo = strCliFor.toUpper();
    if (tipo == u"C" || tipo == u"F") {
        QSqlQuery terceiro = le(db, FragmentoSql(tipo == u"C"
                                                     ? QStringLiteral("SELECT DecIva, ArreIva FROM Clientes WHERE Codigo = ?")
                                                     : QStringLiteral("SELECT DecIva, ArreIva FROM Fornece WHERE Codigo = ?"),
                                                 {codigo(strTerceiro)}));
        if (Consulta::proxima(terceiro)) {
            decimais = inteiro(terceiro.record(), QStringLiteral("DecIva"));
            modo = inteiro(terceiro.record(), QStringLiteral("ArreIva"));
        }
    } else if (tipo == u"CX") {
        QSqlQuery caixa = le(db, QStringLiteral("SELECT CaiArreIvaGeral, CaiDecIvaGeral FROM ParamGeral LIMIT 1"));
        if (Consulta::proxima(caixa)) {
            decimais = inteiro(caixa.record(), QStringLiteral("CaiDecIvaGeral"));
            modo = inteiro(caixa.record(), QStringLiteral("CaiArreIvaGeral"));
        }
    }
    return Arredonda_Moeda(curValorIncid.vezesPercentagem(*taxa, Arredondamento::MeioPar), decimais, modo);
}

Moeda Mervo::IVA_Calcular_IVA_cur(const QString &strTabIva, Moeda &curValorIncid, Ligacao &connLiga)
{
    acertaLigacao(connLiga);
    QSqlQuery q = le(connLiga.bd(), FragmentoSql(QStringLiteral("SELECT Incluido, Taxa FROM TabIva WHERE codigo = ?"),
                                                 {codigo(strTabIva)}));
    if (!Consulta::proxima(q))
        return Moeda();
    const std::optional<Moeda> taxa = moedaExacta(q.record().value(QStringLiteral("Taxa")));
    if (!taxa)
        return Moeda();
    const Moeda cem = Moeda::deInteiro(100);
    // A rate of -100 % leaves nothing to divide by: the amount stays as it is.
    if (inteiro(q.record(), QStringLiteral("Incluido")) == 1 && *taxa + cem != Moeda())
        curValorIncid = curValorIncid.vezesRazao(cem, *taxa + cem, Arredondamento::MeioPar);
    return curValorIncid.vezesPercentagem(*taxa, Arredondamento::MeioPar);
}

void Mervo::ForcaLerArredCliFor() { m_arredCliFor.clear(); }
