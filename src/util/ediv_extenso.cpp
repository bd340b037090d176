/*
 * Spells a money amount in Portuguese words. Extenso rounds the amount to cents, lays it out as a
 * fixed field of 12 characters and walks that field from left to right, adding the word for each
 * digit and then the connector or scale word that follows it. The currency words come from fixed
 * euro texts when no currency code is given, otherwise from palavrasDoCambio, which reads them
 * from the database. Those words carry their own leading blank, since they are appended straight
 * after the number words.
 */
#include "util/ediv.h"

#include "util/consulta.h"
#include "util/runtime_error.h"
#include "util/sessao.h"
#include "util/transaccao.h"

#include <QSqlDatabase>
#include <QSqlRecord>

#include <optional>

namespace {

struct PalavrasMoeda {
    QString centimo, centimos, unidade, unidades, zero;
};

// In these tables the digit itself is the index, so entry 0 is an empty filler. The texts are read
// as UTF-8 by the lambda w in Extenso.
const char *const Unidades[] = {"", "Um", "Dois", "Três", "Quatro", "Cinco", "Seis", "Sete", "Oito", "Nove"};
const char *const Dezenas[] = {"", "Dez", "Vinte", "Trinta", "Quarenta", "Cinquenta", "Sessenta", "Setenta",
                               "Oitenta", "Noventa"};
const char *const Centenas[] = {"", "Cento", "Duzentos", "Trezentos", "Quatrocentos", "Quinhentos",
                                "Seiscentos", "Setecentos", "Oitocentos", "Novecentos"};
// Indexed by the units digit of 11 to 19: 15 takes entry 5, "Quinze". Ten itself is handled apart.
const char *const DezMais[] = {"", "Onze", "Doze", "Treze", "Catorze", "Quinze", "Dezasseis", "Dezassete",
                               "Dezoito", "Dezanove"};

// The currency row of `cambios` on the shared connection. The table is not part of the schema,
// so its presence is asked first; inside an open transaction both reads run under a savepoint,
// since a failed statement would otherwise abort the caller's work. A row that cannot be read
// at all leaves the words empty; a code without a row gives escudos.
PalavrasMoeda palavrasDoCambio(const QString &Cambio)
{
    PalavrasMoeda p;
    // The false keeps Qt from opening the connection here; a closed one simply yields empty words.
    const QSqlDatabase db = QSqlDatabase::database(LigacaoGeral, false);
    if (!db.isValid() || !db.isOpen())
        return p;
    Salvaguarda passo(db);
    std::optional<QSqlRecord> linha;
    try {
        // to_regclass gives null for a missing table where a plain select would fail.
        if (!Consulta::primeiroValor(db, "select to_regclass('cambios') is not null").toBool())
            return p;
        // Both sides are trimmed on the right and upper-cased, so padding and letter case in the
        // code do not matter.
        linha = Consulta::primeiraLinha(db, FragmentoSql(QStringLiteral("select unidsing, unidplur, decsing, decplur "
                                                                        "from cambios where upper(rtrim(codigo)) = "
                                                                        "upper(rtrim(?))"),
                                                         {Cambio}));
    } catch (const RuntimeError &) {
        // The words are filled in only after the try block, so p is still empty here and the
        // amount is spelled without a currency.
        return p;
    }
    if (linha) {
        const auto campo = [&linha](int i) { return u' ' + EDiv::TrimBrancos(linha->value(i).toString()); };
        p.unidade = campo(0);
        p.unidades = campo(1);
        p.centimo = campo(2);
        p.centimos = campo(3);
        p.zero = QStringLiteral(" Zero") + p.unidades;
    } else {
        // The order is that of the struct: cent singular and plural, unit singular and plural,
        // then zero.
        p = {QStringLiteral(" Centavo"), QStringLiteral(" Centavos"), QStringLiteral(" Escudo"),
             QStringLiteral(" Escudos"), QStringLiteral(" Zero Escudos")};
    }
    passo.concluir();
    return p;
}

} // namespace

QString EDiv::Extenso(Moeda Var0, const QString &Cambio)
{
    const bool negativo = Var0.bruto() < 0;
    // Cents, halves away from zero.
    const quint64 centavos = (Var0.magnitude() + 50) / 100;
    if (centavos >= 100000000000ULL) // a thousand million: no room in the digit field
        return QString();

    const PalavrasMoeda moeda = Cambio.isEmpty()
        ? PalavrasMoeda{QStringLiteral(" Centimo"), QStringLiteral(" Centimos"), QStringLiteral(" Euros"),
                        QStringLiteral(" Euros"), QStringLiteral(" Zero Euros")}
        : palavrasDoCambio(Cambio);

    // The digit field "########0.00" right-aligned in 12 places: 1-3 millions, 4-6 thousands,
    // 7-9 units, 10 the decimal separator, 11-12 cents. Positions count from 1 as below.
    const quint64 inteiro = centavos / 100;
    // 1234.50 becomes five blanks and "1234.50", and is spelled "Mil Duzentos e Trinta e Quatro
    // Euros e Cinquenta Centimos".
    const QByteArray numero = QByteArray::number(inteiro) + '.' + QByteArray::number(centavos % 100).rightJustified(2, '0');
    const QByteArray campo = numero.rightJustified(12, ' ');
    const auto c = [&campo](int p) { return campo.at(p - 1); };
    const auto le = [&campo](int de, int ate) { return campo.mid(de - 1, ate - de + 1); };
    const auto brancos = [&le](int de, int ate) { return le(de, ate).count(' ') == ate - de + 1; };
    const auto w = [](const char *s) { return QString::fromUtf8(s); };

    QString r;
    if (negativo)
        r += QStringLiteral("Menos ");
    // Set by a digit that must not be followed by a connector or scale word; cleared again after
    // each position.
    bool semJuncao = false;
    for (int p = 1; p <= 12; ++p) {
        if (p == 10) {
            // Below one unit the unit word is left out, unless the cents are zero too: 0.50 is
            // just "Cinquenta Centimos".
            if (inteiro == 1)
                r += moeda.unidade;
            else if (inteiro > 1)
                r += moeda.unidades;
            else if (centavos == 0)
                r += moeda.zero;
            if (inteiro >= 1 && centavos % 100 != 0)
                r += QStringLiteral(" e ");
            continue;
        }
        if (c(p) == ' ')
            continue;
        const int d = c(p) - '0';
        int actual = p;
        switch (p) {
        case 1: case 4: case 7: // hundreds
            if (d == 1) {
                if (le(p + 1, p + 2) != "00") {
                    r += w("Cento");
                } else {
                    // 1100 reads "Mil e Cem": the "e" is added only when something stands before
                    // the last hundreds group.
                    r += (p == 7 && !brancos(1, 6)) ? w("e Cem") : w("Cem");
                    semJuncao = true;
                }
            } else if (d == 0) {
                semJuncao = true;
            } else {
                r += w(Centenas[d]);
                if (le(p + 1, p + 2) == "00")
                    semJuncao = true;
            }
            break;
        case 2: case 5: case 8: case 11: // tens
            if (d == 1) {
                r += c(p + 1) == '0' ? w("Dez") : w(DezMais[c(p + 1) - '0']);
                // The loop skips the units digit, and actual moves with it so that the scale word
                // still follows: 15 thousand takes "Quinze" and then " Mil " from case 6.
                actual = ++p; // the units are spoken with the ten
            } else if (d == 0) {
                semJuncao = true;
            } else {
                r += w(Dezenas[d]);
                if (c(p + 1) == '0')
                    semJuncao = true;
            }
            break;
        default: // units: 3, 6, 9, 12
            if (d == 1) {
                if (p == 3 && brancos(1, 2)) {
                    r += w("Um Milhão ");
                    semJuncao = true;
                } else if (p == 6 && (le(4, 6) == "001" || brancos(1, 5))) {
                    // One thousand is "Mil", without "Um"; 21 thousand goes to the other branch
                    // and reads "Vinte e Um Mil".
                    r += w("Mil ");
                    semJuncao = true;
                } else {
                    r += w("Um");
                }
            } else if (d == 0) {
                // Only cents of "00" suppress the cent word; 50 cents also ends in 0 and still
                // needs it.
                if (p == 12 && le(11, 12) == "00")
                    semJuncao = true;
            } else {
                r += w(Unidades[d]);
            }
            break;
        }
        if (!semJuncao) {
            switch (actual) {
            case 3:
                r += w(" Milhões ");
                break;
            case 6:
                // Round millions take "De" before the currency: 1000000 gives "Um Milhão De
                // Euros". With a thousands group of "000" but units present, nothing is added.
                if (le(4, 9) == "000000")
                    r += w("De");
                else if (le(4, 6) != "000")
                    r += w(" Mil ");
                break;
            case 12:
                r += le(11, 12) == "01" ? moeda.centimo : moeda.centimos;
                break;
            case 9:
                break;
            default:
                r += w(" e ");
                break;
            }
        }
        semJuncao = false;
    }
    return r;
}
