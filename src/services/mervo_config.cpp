// Per-user settings: one row of UtilConfig_Div per login, screen and key, holding the value as
// text beside the name of its type so that it comes back as it went in.
#include "services/mervo.h"

#include "util/arredonda.h"
#include "util/consulta.h"
#include "util/conversao_regional.h"
#include "util/ediv.h"
#include "util/erros_numeros.h"
#include "util/numeros.h"
#include "util/regionais.h"
#include "util/transaccao.h"

#include <QLocale>
#include <QSqlQuery>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// Text and type name go to the columns conteudo and tipoconteudo. textoGuardado fills the pair and
// valorGuardado picks its parser by the name, so a name added to one needs its branch in the
// other.
struct TextoGuardado {
    QString conteudo;
    QString tipo;
};

// A floating value's plain text with the regional decimal separator, no exponent, no
// thousands separator, no trailing zeros ("1,5", "-3", "0,0001").
std::optional<QString> textoReal(const DigitosDecimais &d)
{
    // Without valid digits there is no text, and UtilConfig_Div_Guarda_bln then saves nothing and
    // answers false.
    if (!d.valido)
        return std::nullopt;
    QString t = d.negativo ? QStringLiteral("-") : QString();
    t += d.inteiro;
    // The separator is added only with a fraction: 1.5 becomes "1,5" under a decimal comma, and 3
    // stays "3".
    if (!d.fraccao.isEmpty())
        t += DefRegionais::actuais().SeparadorDecimal + d.fraccao;
    return t;
}

// The time is appended only when it is not midnight, so a date-time at 00:00 is stored as the date
// alone.
QString textoData(const QDateTime &dt)
{
    QString t = ConversaoRegional::formatarData(dt.date());
    if (dt.time() != QTime(0, 0))
        t += u' ' + EDiv::partilhado().GHora(dt.time(), true, false);
    return t;
}

// The stored text and type name of a value; nothing for a value that has no text (Null).
std::optional<TextoGuardado> textoGuardado(const QVariant &v)
{
    // This test has to come before the next one: an invalid QVariant also answers true to
    // isNull(), but it is saved as empty text while a typed Null is not saved.
    if (!v.isValid())
        return TextoGuardado{QStringLiteral(""), QStringLiteral("String")};
    if (v.isNull())
        return std::nullopt;
    // Moeda is compared by its meta type because its id is not a compile-time constant and cannot
    // be a case label.
    if (v.metaType() == QMetaType::fromType<Moeda>())
        return TextoGuardado{EDiv::CurToSQL(v.value<Moeda>()), QStringLiteral("Currency")};
    switch (v.metaType().id()) {
    // The stored names follow the width of the value: 32 bits are "Long" and 16 bits "Integer".
    // valorGuardado reads them back as qint32 and qint16.
    case QMetaType::Int: return TextoGuardado{QString::number(v.toInt()), QStringLiteral("Long")};
    case QMetaType::Float:
        if (const auto t = textoReal(digitosSingle(v.toFloat())))
            return TextoGuardado{*t, QStringLiteral("Single")};
        return std::nullopt;
    case QMetaType::Short: return TextoGuardado{QString::number(v.value<qint16>()), QStringLiteral("Integer")};
    case QMetaType::Double:
        if (const auto t = textoReal(digitosDouble(v.toDouble())))
            return TextoGuardado{*t, QStringLiteral("Double")};
        return std::nullopt;
    case QMetaType::Bool:
        return TextoGuardado{v.toBool() ? QStringLiteral("True") : QStringLiteral("False"), QStringLiteral("Boolean")};
    // Dates are saved under the name "String", so they come back as regional text and not as a
    // QDate.
    case QMetaType::QDate:
        return TextoGuardado{ConversaoRegional::formatarData(v.toDate()), QStringLiteral("String")};
    case QMetaType::QDateTime: return TextoGuardado{textoData(v.toDateTime()), QStringLiteral("String")};
    default: break;
    }
    // Types without a case above, such as 64-bit whole numbers, are saved as "String" and come
    // back as text.
    if (!v.canConvert<QString>())
        return std::nullopt;
    QString t = v.toString();
    // A null QString is made an empty one, because Null content in the row is an error for
    // UtilConfig_Div_Retorna_var.
    if (t.isNull())
        t = QStringLiteral("");
    return TextoGuardado{t, QStringLiteral("String")};
}

[[noreturn]] void naoNumerico(const QString &texto)
{
    throw RuntimeError(ErroNumero::TiposIncompativeis,
                       QStringLiteral("O conteúdo \"%1\" não é um número.").arg(texto));
}

[[noreturn]] void excedido(const QString &texto)
{
    throw RuntimeError(ErroNumero::Overflow, QStringLiteral("O número \"%1\" excede o tipo guardado.").arg(texto));
}

// A number in the regional form (thousands separators allowed, blanks around it, an exponent),
// as the settings write it; anything else is a type mismatch.
double lerReal(const QString &texto)
{
    const DefRegionais &r = DefRegionais::actuais();
    // The fallback matters for the search below: an empty separator would be found at position 0
    // and leave no whole part.
    const QString decimal = r.SeparadorDecimal.isEmpty() ? QStringLiteral(".") : r.SeparadorDecimal;
    QString s = EDiv::TrimBrancos(texto);
    // The C locale parser expects "-", so a different regional sign at the start is replaced
    // first.
    if (!r.SinalNegativo.isEmpty() && r.SinalNegativo != u"-" && s.startsWith(r.SinalNegativo))
        s = u'-' + s.mid(r.SinalNegativo.size());
    // The text is cut at the first decimal separator, and thousands separators are removed from
    // the whole part only. With "." for thousands and "," for decimals, "1.234,5" becomes "1234"
    // and ".5", which gives 1234.5.
    const qsizetype posDecimal = s.indexOf(decimal);
    QString inteira = posDecimal < 0 ? s : s.left(posDecimal);
    const QString resto = posDecimal < 0 ? QString() : u'.' + s.mid(posDecimal + decimal.size());
    if (!r.SeparadorMilhares.isEmpty() && r.SeparadorMilhares != decimal)
        inteira.remove(r.SeparadorMilhares);
    bool ok = false;
    const double d = QLocale::c().toDouble(inteira + resto, &ok);
    // Text that cannot be parsed is a type mismatch; text that parses but gives no finite number
    // is an overflow.
    if (!ok || !std::isfinite(d)) {
        if (ok)
            excedido(texto);
        naoNumerico(texto);
    }
    return d;
}

// The fraction is cut towards zero before the range test: for qint16 "32767,9" gives 32767 and
// "32768" is an overflow. The test must precede the cast, which is undefined for a double outside
// the range.
template <typename Inteiro>
Inteiro lerInteiro(const QString &texto)
{
    const double d = std::trunc(lerReal(texto));
    if (d < double(std::numeric_limits<Inteiro>::min()) || d > double(std::numeric_limits<Inteiro>::max()))
        excedido(texto);
    return static_cast<Inteiro>(d);
}

// Besides the two words, in any case, a number is accepted: "0" is false and "-1" is true. Blank
// or other text ends in lerReal's type mismatch.
bool lerBooleano(const QString &texto)
{
    const QString t = EDiv::TrimBrancos(texto);
    if (t.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    return lerReal(t) != 0.0;
}

// The reverse of textoGuardado. Currency does not go through lerReal, since its text was written
// by CurToSQL and not in the regional form.
QVariant valorGuardado(const QString &conteudo, const QString &tipo)
{
    if (tipo == u"Currency")
        return QVariant::fromValue(TextoPontoParaMoeda(conteudo));
    if (tipo == u"Long")
        return QVariant::fromValue(lerInteiro<qint32>(conteudo));
    if (tipo == u"Integer")
        return QVariant::fromValue(lerInteiro<qint16>(conteudo));
    if (tipo == u"Single") {
        // The limit is tested while the value is still a double: "1E39" fits a double but exceeds
        // the largest float, about 3.4E38, and is reported as an overflow.
        const double d = lerReal(conteudo);
        if (std::fabs(d) > double(std::numeric_limits<float>::max()))
            excedido(conteudo);
        return QVariant::fromValue(static_cast<float>(d));
    }
    if (tipo == u"Double")
        return QVariant::fromValue(lerReal(conteudo));
    if (tipo == u"Boolean")
        return QVariant::fromValue(lerBooleano(conteudo));
    // "String" and names not listed above return the stored text unchanged.
    return QVariant::fromValue(conteudo);
}

// Saving and reading share this query, so if a key has several rows both use the one with the
// lowest numregisto. The reader takes the columns by position: 1 is the content, 2 the type name.
const QString SelectDefinicao = QStringLiteral(
    "SELECT numregisto, conteudo, tipoconteudo FROM utilconfig_div "
    "WHERE utilizador = ? AND nomeform = ? AND chave = ? ORDER BY numregisto LIMIT 1");

} // namespace

// Looks for the row first, then updates it or inserts a new one. False covers a value without
// text, a closed connection and a failed statement; no RuntimeError from the statements reaches
// the caller.
bool Mervo::UtilConfig_Div_Guarda_bln(const QString &strUtilizador, const QString &strNomeForme,
                                      const QString &strChave, const QVariant &Conteudo)
{
    const std::optional<TextoGuardado> texto = textoGuardado(Conteudo);
    const Ligacao geral = Ligacao::geral();
    if (!texto || !geral.aberta())
        return false;
    const QSqlDatabase db = geral.bd();

    // Both statements are one step: a failure keeps the caller's transaction usable.
    Salvaguarda passo(db);
    try {
        const QVariant numRegisto =
            Consulta::primeiroValor(db, FragmentoSql(SelectDefinicao, {strUtilizador, strNomeForme, strChave}));
        // The order is that of the placeholders in both statements; the update appends numRegisto
        // for its WHERE.
        QVariantList valores{strUtilizador, strNomeForme, strChave, texto->conteudo, texto->tipo};
        if (numRegisto.isValid()) {
            valores << numRegisto;
            Consulta::executa(db, FragmentoSql(QStringLiteral("UPDATE utilconfig_div SET utilizador = ?, nomeform = ?, "
                                                              "chave = ?, conteudo = ?, tipoconteudo = ?, "
                                                              "datasys = LOCALTIMESTAMP WHERE numregisto = ?"),
                                               valores));
        } else {
            Consulta::executa(db, FragmentoSql(QStringLiteral("INSERT INTO utilconfig_div (utilizador, nomeform, chave, "
                                                              "conteudo, tipoconteudo, datasys) "
                                                              "VALUES (?, ?, ?, ?, ?, LOCALTIMESTAMP)"),
                                               valores));
        }
    } catch (const RuntimeError &) {
        return false;
    }
    // Reached only when the statements succeeded; the false path above leaves passo to be
    // destroyed without this call.
    passo.concluir();
    return true;
}

// A closed connection gives an invalid QVariant even when a default was passed, while a failed
// query throws.
QVariant Mervo::UtilConfig_Div_Retorna_var(const QString &strUtilizador, const QString &strNomeForme,
                                           const QString &strChave, const QVariant &strDefault)
{
    const Ligacao geral = Ligacao::geral();
    if (!geral.aberta())
        return QVariant();
    const QSqlDatabase db = geral.bd();

    // Starting from empty text makes a missing row behave like a blank setting: the default if
    // there is one, otherwise "".
    QVariant resultado = QVariant::fromValue(QStringLiteral(""));
    QSqlQuery q(db);
    if (!executaIsolado(q, db, FragmentoSql(SelectDefinicao, {strUtilizador, strNomeForme, strChave})))
        throw RuntimeError(ErroBaseDados(q.lastError()));
    if (Consulta::proxima(q)) {
        if (q.isNull(1))
            throw RuntimeError(ErroNumero::UsoInvalidoDeNulo, QStringLiteral("Uso inválido de Nulo"));
        resultado = valorGuardado(q.value(1).toString(), q.value(2).toString());
    }

    // Only blank text gives way to the default. A stored 0 or False is not a QString here, so it
    // is returned as a real setting.
    if (strDefault.isValid() && resultado.metaType() == QMetaType::fromType<QString>()
        && EDiv::TrimBrancos(resultado.toString()).isEmpty())
        return strDefault;
    return resultado;
}
