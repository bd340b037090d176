// Text cleaning, number formatting and the bank-account and taxpayer-number checks.
#include "services/mervo.h"
#include "support/main_teste.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"
#include "util/runtime_error.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// A NIB from its first 19 digits, with the check of ISO 7064 MOD 97-10 appended.
QString comControlo(const QString &dezanove)
{
    // The remainder is carried digit by digit, so the 21-digit value never has to fit in an
    // integer: resto stays below 97 and the intermediate at most 969. The two zeros hold the place
    // of the check digits.
    int resto = 0;
    for (const QChar c : dezanove + QStringLiteral("00"))
        resto = (resto * 10 + (c.unicode() - u'0')) % 97;
    // As resto lies in 0..96, the check lies in 2..98 and needs the padding to stay two digits
    // wide. For 0035012312345678901 the remainder is 37, so the check is 61, and the full 21
    // digits then leave remainder 1 modulo 97.
    return dezanove + QStringLiteral("%1").arg(98 - resto, 2, 10, QLatin1Char('0'));
}

// The two titles differ only in their last character. This one, with the exclamation mark, goes
// with a bad check digit, a leading zero or a character that is not a digit; the other, with the
// full stop, goes with a blank number or a wrong length.
const QString kVerificacao = QStringLiteral("Controlo de Nº. de Contribuinte!");
const QString kPreenchimento = QStringLiteral("Controlo de Nº. de Contribuinte.");

// Builds the expected length message for a number of n characters. Lines are parted by a lone
// carriage return, which the comparison in validaContribuinte() needs exactly.
QString msgComprimento(int n)
{
    return QStringLiteral("Um número de contribuinte Português tem que ter 9 caracteres numéricos.\r"
                          "O número introduzido / definido na entidade selecionada tem %1 caracteres!")
        .arg(n);
}

} // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs it once per row, so a new
// case is normally one more newRow() with its values in the order of the addColumn() calls.
class TstMervoTextos : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void substituir_data();
    void substituir();
    void palavras_data();
    void palavras();
    void espacosEZeros_data();
    void espacosEZeros();
    void limpezas();
    void tiraPrimeirasDuasLetras_data();
    void tiraPrimeirasDuasLetras();
    void tiraAcentos_data();
    void tiraAcentos();
    void verConteudo_data();
    void verConteudo();
    void formatValores_data();
    void formatValores();
    void formatValoresMonthFirst();
    void formatValoresNotFinite();
    void validaNib_data();
    void validaNib();
    void validaNibNotNumeric();
    void validaContribuinte_data();
    void validaContribuinte();
    void simNao();
};

void TstMervoTextos::substituir_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("procura");
    QTest::addColumn<QString>("substituto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("apóstrofo") << "O'Neil" << "'" << "´" << "O´Neil";
    QTest::newRow("barra num login") << "EMPRESA\\ana" << "\\" << "_" << "EMPRESA_ana";
    // Text made only of blanks comes back empty although the searched character does not occur in
    // it; compare the row further down, where blanks around real text are kept.
    QTest::newRow("só brancos") << "   " << "'" << "´" << "";
    QTest::newRow("vazio") << "" << "a" << "b" << "";
    // The search goes left to right and continues after each match: the first two letters become
    // "b" and the single "a" left over no longer matches, giving "ba".
    QTest::newRow("sem sobreposição") << "aaa" << "aa" << "b" << "ba";
    // An empty search replaces each character once and inserts nothing between them, so three
    // characters give three substitutes.
    QTest::newRow("procura vazia troca tudo") << "abc" << "" << "x" << "xxx";
    QTest::newRow("maiúsculas contam") << "Aa" << "a" << "-" << "A-";
    QTest::newRow("brancos nas pontas ficam") << " a " << "a" << "b" << " b ";
    QTest::newRow("procura maior que o texto") << "ab" << "abc" << "x" << "ab";
}

void TstMervoTextos::substituir()
{
    QFETCH(QString, texto);
    QFETCH(QString, procura);
    QFETCH(QString, substituto);
    QFETCH(QString, esperado);
    QCOMPARE(Mervo::Tirar_Letras_e_Substituir_str(texto, procura, substituto), esperado);
}

// Unlike the replacement tested by substituir(), this one ignores case when it searches. Both
// treat text of blanks alone as empty.
void TstMervoTextos::palavras_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("palavra");
    QTest::addColumn<QString>("substituta");
    QTest::addColumn<QString>("esperado");
    // Only the word itself goes. The blanks on both sides of it stay, which leaves two in a row in
    // the result.
    QTest::newRow("distinct") << "select distinct Nome" << "Distinct" << "" << "select  Nome";
    QTest::newRow("extensão") << "Certificado.PFX" << ".pfx" << "" << "Certificado";
    // There is no word boundary in the match: the first six letters of "Selection" are replaced
    // and "ion" stays attached to the substitute.
    QTest::newRow("dentro de palavras") << "Selection" << "SELECT" << "X" << "Xion";
    // The case is ignored for the comparison only. Folding the whole text before the search would
    // also change "Abc" and "aBc", which this row forbids.
    QTest::newRow("o resto guarda o caso") << "Abc SELECT aBc" << "select" << "x" << "Abc x aBc";
    QTest::newRow("só brancos") << "  " << "a" << "b" << "";
}

void TstMervoTextos::palavras()
{
    QFETCH(QString, texto);
    QFETCH(QString, palavra);
    QFETCH(QString, substituta);
    QFETCH(QString, esperado);
    QCOMPARE(Mervo::Tirar_Palavras_str(texto, palavra, substituta), esperado);
}

void TstMervoTextos::espacosEZeros_data()
{
    QTest::addColumn<bool>("zeros"); // Tirar_Zeros_Esquerda_str, else Tirar_Espacos_str
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("caracter");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("espaços") << false << " a b c " << " " << "abc";
    QTest::newRow("pontos") << false << "1.234.5" << "." << "12345";
    QTest::newRow("espaços: só brancos") << false << "   " << "." << "";
    // An empty character to remove leaves the text as it is, whereas an empty search in
    // substituir_data() replaces everything.
    QTest::newRow("espaços: caracter vazio") << false << "a b" << "" << "a b";
    QTest::newRow("zeros") << true << "00120" << "0" << "120";
    // No last zero is kept: a text of zeros alone becomes empty, not "0", so a caller that needs a
    // number must handle the empty result.
    QTest::newRow("só zeros") << true << "000" << "0" << "";
    QTest::newRow("sem zeros à esquerda: o texto todo") << true << "120" << "0" << "120";
    QTest::newRow("zeros: só brancos") << true << "   " << " " << "";
    // Only the unbroken run at the start is removed, so the asterisk after the 7 survives.
    QTest::newRow("outro caracter") << true << "**7*" << "*" << "7*";
}

void TstMervoTextos::espacosEZeros()
{
    QFETCH(bool, zeros);
    QFETCH(QString, texto);
    QFETCH(QString, caracter);
    QFETCH(QString, esperado);
    // One table serves two functions that take the same arguments; the flag picks which of them
    // the row exercises.
    QCOMPARE(zeros ? Mervo::Tirar_Zeros_Esquerda_str(texto, caracter) : Mervo::Tirar_Espacos_str(texto, caracter),
             esperado);
}

void TstMervoTextos::limpezas()
{
    QCOMPARE(Mervo::TiraPontos(QStringLiteral(" 1.234.567 ")), QStringLiteral("1234567"));
    QCOMPARE(Mervo::TiraPontos(QStringLiteral("\t1.2")), QStringLiteral("\t12")); // blanks only

    // Carriage return and line feed each become one blank, so a CR LF pair yields two and the text
    // keeps its length.
    QCOMPARE(Mervo::Tira_Enter_Texto_str(QStringLiteral("\r\num\r\ndois\n")), QStringLiteral("  um  dois "));

    // The second argument lists what is kept besides digits. Here the hyphen stays, while the
    // letters, the blank and the slash go.
    QCOMPARE(Mervo::Tira_Letras_dos_Numeros(QStringLiteral("PT 123-456/7"), QStringLiteral("-")),
             QStringLiteral("123-4567"));
    // With nothing extra to keep only the digits remain, and a superscript two does not count as a
    // digit.
    QCOMPARE(Mervo::Tira_Letras_dos_Numeros(QStringLiteral("a1b2²"), QString()), QStringLiteral("12"));

    QCOMPARE(Mervo::ContaLetras_lng(QStringLiteral("BaNana"), QStringLiteral("a")), 3);
    // Both the small and the capital cedilla are counted, so the count ignores case for accented
    // letters too.
    QCOMPARE(Mervo::ContaLetras_lng(QStringLiteral("Ação ÇA"), QStringLiteral("ç")), 2);
    // Blanks are not counted even when a blank is what is asked for: the text holds two and the
    // answer is 0. An empty search also gives 0.
    QCOMPARE(Mervo::ContaLetras_lng(QStringLiteral("a b c"), QStringLiteral(" ")), 0);
    QCOMPARE(Mervo::ContaLetras_lng(QStringLiteral("abc"), QString()), 0);

    QCOMPARE(Mervo::Inverte_Texto(QStringLiteral("Ação 1")), QStringLiteral("1 oãçA"));
    QCOMPARE(Mervo::Inverte_Texto(QString()), QString());
    // The four escaped bytes are one character that QString stores as two code units. Reversing
    // unit by unit would swap the halves and break it, so the pair must move as a whole. The
    // literal is split before the last "a" because that letter is a hexadecimal digit and would
    // otherwise be read as part of the escape.
    QCOMPARE(Mervo::Inverte_Texto(QString::fromUtf8("a\xF0\x9F\x98\x80z")), QString::fromUtf8("z\xF0\x9F\x98\x80" "a"));
}

void TstMervoTextos::tiraPrimeirasDuasLetras_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("prefixo do país") << "PT123456789" << "123456789";
    // The outer blanks are trimmed before the two characters are cut, but the result is not
    // trimmed again, so the blank that followed "ES" remains.
    QTest::newRow("brancos à volta") << "  ES B1234  " << " B1234";
    // When the first two characters together read as a number, the whole text is given up and the
    // result is empty. The next row shows that a sign followed by a digit counts as a number as
    // well.
    QTest::newRow("começa por número") << "12ABC" << "";
    QTest::newRow("sinal e dígito") << "-1abc" << "";
    QTest::newRow("um dígito só") << "5" << "";
    // A digit followed by a letter is not a number, so "1a" is cut like a country prefix and "23"
    // is left.
    QTest::newRow("dígito e letra") << "1a23" << "23";
    QTest::newRow("vazio") << "" << "";
}

void TstMervoTextos::tiraPrimeirasDuasLetras()
{
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(Mervo::Tira_Primeiras_DUAS_Letras(texto), esperado);
}

void TstMervoTextos::tiraAcentos_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    // Each character is replaced by exactly one other, so the length never changes: the ordinal
    // sign, the slash and both brackets become underscores while blanks stay.
    QTest::newRow("título de relatório") << "Relatório nº 5/10 (Março)" << "Relatorio n_ 5_10 _Marco_";
    QTest::newRow("todas as letras")
        << "ÃÁÀÂÄãáàâäÈÉÊËèéêëÌÍÎÏìíîïÓÒÔÕÖóòôõöÙÚÛÜùúûüÑñÇç"
        << "AAAAAaaaaaEEEEeeeeIIIIiiiiOOOOOoooooUUUUuuuuNnCc";
    // The text holds 39 different signs and the expected value is 39 underscores, so a sign added
    // here needs the count raised with it.
    QTest::newRow("toda a pontuação") << ".,!#$%&/()=?«»{}[]£§;:-ºª^~*+¨´`€<>|@\\\""
                                      << QString(39, u'_');
    // Characters outside the conversion stay as they are, among them the apostrophe, the tab and
    // the letters Å and ý. Stripping accents by Unicode decomposition would change those two
    // letters and fail this row.
    QTest::newRow("o resto fica") << "O'Neil_x 9 Åý\t" << "O'Neil_x 9 Åý\t";
}

void TstMervoTextos::tiraAcentos()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(Mervo::TiraAcentos(texto, true), esperado);
    QCOMPARE(Mervo::TiraAcentos(texto, false), esperado); // the flag changes nothing
}

// Two checks share each row: az09 is the answer expected from VerConteudoAZ09 and numerico the one
// from VerSeNumerico.
void TstMervoTextos::verConteudo_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("az09");
    QTest::addColumn<bool>("numerico");
    QTest::newRow("Ação1") << "Ação1" << true << false;
    QTest::newRow("com branco") << "A B" << false << false;
    QTest::newRow("hífen") << "A-1" << false << false;
    // An empty text passes both checks, since it has no character that could fail, so callers must
    // test for emptiness themselves.
    QTest::newRow("vazio") << "" << true << true;
    QTest::newRow("dígitos") << "0123456789" << true << true;
    QTest::newRow("sublinhado") << "a_b" << false << false;
    QTest::newRow("fora do código") << "Ω" << false << false;
    // Not every accented letter is accepted: ÿ fails, while ç, ã and Ñ pass in other rows.
    QTest::newRow("letra sem tabela") << "ÿ" << false << false;
    QTest::newRow("Ñandu") << "Ñandu" << true << false;
    // VerSeNumerico tests for digits and does not parse a number, so a sign or a decimal point is
    // enough to fail.
    QTest::newRow("sinal") << "-1" << false << false;
    QTest::newRow("decimal") << "1.5" << false << false;
    // These are decimal digits to Unicode, and QChar::isDigit() would accept them, but only 0 to 9
    // may pass here.
    QTest::newRow("dígitos de outra escrita") << "١٢" << false << false;
}

void TstMervoTextos::verConteudo()
{
    QFETCH(QString, texto);
    QFETCH(bool, az09);
    QFETCH(bool, numerico);
    QCOMPARE(Mervo::VerConteudoAZ09(texto), az09);
    QCOMPARE(Mervo::VerSeNumerico(texto), numerico);
}

// The decimal and group arguments say whether those parts are wanted; the characters printed come
// from the regional settings in force. That is why the first two rows pass opposite separators and
// expect the same text.
void TstMervoTextos::formatValores_data()
{
    QTest::addColumn<double>("valor");
    QTest::addColumn<int>("decimais");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("grupos");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("agrupado") << 1234567.891 << 2 << "." << "," << "1.234.567,89";
    QTest::newRow("separadores regionais passados") << 1234567.891 << 2 << "," << "." << "1.234.567,89";
    QTest::newRow("sem grupos") << 1234.5 << 1 << "." << "" << "1234,5";
    QTest::newRow("meio afasta-se do zero") << 2.5 << 0 << "." << "," << "3";
    QTest::newRow("meio negativo") << -2.5 << 0 << "." << "," << "-3";
    // 2.675 has no exact binary form and is stored slightly below that value, so rounding the
    // stored number would give 2,67. The expected 2,68 needs rounding on the decimal digits as
    // written.
    QTest::newRow("meio como escrito") << 2.675 << 2 << "." << "," << "2,68";
    // Rounding must come before grouping: the carry turns three integer digits into four, and only
    // then is a thousands separator due.
    QTest::newRow("arrasta para os milhares") << 999.995 << 2 << "." << "," << "1.000,00";
    QTest::newRow("zero à esquerda") << 0.25 << 1 << "." << "," << "0,3";
    // The sign is decided after rounding, so a value that becomes zero shows no minus.
    QTest::newRow("negativo que arredonda a zero") << -0.001 << 2 << "." << "," << "0,00";
    QTest::newRow("seis casas") << 1.0 / 3 << 6 << "." << "," << "0,333333";
    // Six decimals are honoured by the row above, but seven are treated as none, so 1.6 becomes 2.
    // A negative count is handled likewise.
    QTest::newRow("sete casas: nenhuma") << 1.6 << 7 << "." << "," << "2";
    QTest::newRow("casas negativas: nenhuma") << 1.4 << -1 << "." << "," << "1";
    // Without a decimal separator the two decimal places join the integer part as compulsory
    // digits. One digit plus two makes at least three, so 12.5 is rounded to 13 and padded to 013.
    QTest::newRow("sem separador decimal: zeros inteiros") << 12.5 << 2 << "" << "," << "013";
    QTest::newRow("grande") << 1e15 << 0 << "." << "," << "1.000.000.000.000.000";
    QTest::newRow("negativo agrupado") << -1234.5 << 2 << "." << "," << "-1.234,50";
}

void TstMervoTextos::formatValores()
{
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    QFETCH(double, valor);
    QFETCH(int, decimais);
    QFETCH(QString, decimal);
    QFETCH(QString, grupos);
    QFETCH(QString, esperado);
    QCOMPARE(Mervo::FormatValores_str(valor, decimais, decimal, grupos), esperado);
}

// The same call as in the first row of formatValores_data() now prints commas between groups and a
// point before the decimals, which shows that the regional settings decide and not the arguments.
void TstMervoTextos::formatValoresMonthFirst()
{
    RegionaisGuard regionais(RegionaisGuard::mesDiaAno());
    QCOMPARE(Mervo::FormatValores_str(1234567.891, 2, QStringLiteral("."), QStringLiteral(",")),
             QStringLiteral("1,234,567.89"));
    QCOMPARE(Mervo::FormatValores_str(-0.5, 0, QStringLiteral("."), QStringLiteral(",")), QStringLiteral("-1"));
}

void TstMervoTextos::formatValoresNotFinite()
{
    // Neither value has a decimal text, and the function must raise the overflow error for both
    // instead of returning one. QFAIL is reached only if the call returns normally.
    for (const double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        try {
            Mervo::FormatValores_str(v, 2, QStringLiteral("."), QStringLiteral(","));
            QFAIL("no error");
        } catch (const RuntimeError &e) {
            QCOMPARE(e.number(), ErroNumero::Overflow);
        }
    }
}

void TstMervoTextos::validaNib_data()
{
    QTest::addColumn<QString>("nib");
    QTest::addColumn<bool>("valido");
    // Bank, branch and account number joined, 4 + 4 + 11 digits; the check appended is 61.
    const QString nib35 = comControlo(QStringLiteral("0035") + QStringLiteral("0123") + QStringLiteral("12345678901"));
    QTest::newRow("banco 35") << nib35 << true;
    // The check digits are right here, so the refusal can only come from the bank code.
    QTest::newRow("banco 99") << comControlo(QStringLiteral("0099012312345678901")) << false;
    // The wrong check is chosen so that it always differs from the right one: 61 is replaced by
    // 01, and 02 would be used if 01 were correct.
    QTest::newRow("controlo errado") << nib35.left(19) + (nib35.right(2) == u"01" ? "02" : "01") << false;
    // Position 10 holds a 3, which becomes a 9. Changing a single digit always changes the
    // remainder, because 97 divides neither a power of ten nor a difference from 1 to 9.
    QTest::newRow("dígito trocado") << QString(nib35).replace(10, 1, nib35[10] == u'9' ? u'8' : u'9') << false;
    // Bank 0007: the leading zeros still leave the number above 10^17.
    QTest::newRow("banco 7") << comControlo(QStringLiteral("0007000012345678901")) << true;
    QTest::newRow("cada banco da lista") << comControlo(QStringLiteral("0043999900000000001")) << true;
    QTest::newRow("vazio") << "" << false;
    QTest::newRow("curto") << "0035012345" << false;
    QTest::newRow("22 dígitos") << nib35 + "0" << false;
    // A number this large must simply be refused; an overflow error raised on the way would fail
    // the row.
    QTest::newRow("acima de 10^21") << QString(25, u'9') << false;
    // The text has 21 characters but only 20 digits, so counting characters alone would let it
    // through that far.
    QTest::newRow("branco à frente") << " " + nib35.left(20) << false;
}

void TstMervoTextos::validaNib()
{
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    QFETCH(QString, nib);
    QFETCH(bool, valido);
    QCOMPARE(Mervo::ValidaNib(nib), valido);
}

void TstMervoTextos::validaNibNotNumeric()
{
    RegionaisGuard regionais(RegionaisGuard::diaMesAno());
    // Text that cannot be read as a number raises a type mismatch, unlike the empty or short
    // numbers above, which just return false. Blanks alone belong here and not with the empty
    // text.
    for (const QString &lixo : {QStringLiteral("PT50003501231234567890"), QStringLiteral("   "),
                                QStringLiteral("0035-0123-1234")}) {
        try {
            Mervo::ValidaNib(lixo);
            QFAIL(qPrintable(lixo));
        } catch (const RuntimeError &e) {
            QCOMPARE(e.number(), ErroNumero::TiposIncompativeis);
        }
    }
}

void TstMervoTextos::validaContribuinte_data()
{
    QTest::addColumn<QString>("pais");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<bool>("showMsg");
    QTest::addColumn<bool>("showMsgLen");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("titulo"); // "" = nothing shown

    const QString verificacao123 = QStringLiteral(
        "O número de contribuinte (123456788) não está correcto.\r"
        "Este controlo é válido apenas para números de contribuinte Portugueses.\r"
        "Validação do Check-Digit");
    // The first eight digits are weighted 9 down to 2. For 12345678 the sum is 156, which leaves 2
    // modulo 11, and 11 - 2 gives the check digit 9.
    QTest::newRow("válido") << "PT" << "123456789" << true << true << true << "" << "";
    QTest::newRow("resto 9") << "PT" << "100000002" << true << true << true << "" << "";
    // The sum is 9 + 2 = 11, so the remainder is 0 and 11 - 0 would not fit in one digit; the
    // check is then 0. The next row reaches 9 + 3 = 12, remainder 1, where 10 becomes 0 in the
    // same way.
    QTest::newRow("resto 0: controlo 0") << "PT" << "100000010" << true << true << true << "" << "";
    QTest::newRow("resto 1: controlo 0") << "PT" << "100000100" << true << true << true << "" << "";
    QTest::newRow("controlo errado") << "PT" << "123456788" << true << false << false << verificacao123 << kVerificacao;
    // Silence concerns the prompt only: the message is still handed back to the caller.
    QTest::newRow("controlo errado calado") << "PT" << "123456788" << false << true << false << verificacao123 << "";
    QTest::newRow("país aparado e em minúsculas") << " pt " << "123456788" << true << true << false << verificacao123
                                                 << kVerificacao;
    // The format is checked for Portugal alone; any other country, or none, accepts whatever is
    // not blank.
    QTest::newRow("outro país") << "ES" << "X-12" << true << true << true << "" << "";
    QTest::newRow("país vazio") << "" << "abc" << true << true << true << "" << "";
    QTest::newRow("em branco, outro país") << "ES" << "   " << true << true << false
                                          << "Um contribuinte não preenchido é inválido!" << kPreenchimento;
    QTest::newRow("vazio calado") << "PT" << "" << false << true << false
                                 << "Um contribuinte não preenchido é inválido!" << "";
    // A short number is announced only when both flags are set. The message is still filled in for
    // the caller.
    QTest::newRow("curto sem ShowMsgLen") << "PT" << "12345" << true << false << false << msgComprimento(5) << "";
    QTest::newRow("curto com ShowMsgLen") << "PT" << "12345" << true << true << false << msgComprimento(5)
                                          << kPreenchimento;
    // Blanks count towards the length: seven digits and two blanks make nine characters, so the
    // length test passes and the refusal comes from the test for digits.
    QTest::newRow("brancos contam") << "PT" << " 1234567 " << true << true << false
                                    << QStringLiteral("O número de contribuinte ( 1234567 ) não está correcto pois "
                                                      "contém caracteres não numéricos.")
                                    << kVerificacao;
    // The length flag silences short numbers only. One that is too long is shown even with
    // showMsgLen off.
    QTest::newRow("longo sem ShowMsgLen") << "PT" << "1234567890" << true << false << false << msgComprimento(10)
                                          << kPreenchimento;
    // The check digit is wrong as well (the sum 112 leaves 2, so 9 would be due), yet the message
    // speaks of the leading zero: that test comes first.
    QTest::newRow("começa por zero") << "PT" << "012345678" << true << false << false
                                     << QStringLiteral("O número de contribuinte (012345678) não está correcto.\r"
                                                       "Este controlo é válido apenas para números de contribuinte "
                                                       "Protugueses.\r"
                                                       "Um contribuinte nacional tem que começar por um número superior "
                                                       "a zero.")
                                     << kVerificacao;
    QTest::newRow("letras") << "PT" << "12345678A" << true << false << false
                            << QStringLiteral("O número de contribuinte (12345678A) não está correcto pois contém "
                                              "caracteres não numéricos.")
                            << kVerificacao;
}

void TstMervoTextos::validaContribuinte()
{
    QFETCH(QString, pais);
    QFETCH(QString, numero);
    QFETCH(bool, showMsg);
    QFETCH(bool, showMsgLen);
    QFETCH(bool, valido);
    QFETCH(QString, mensagem);
    QFETCH(QString, titulo);

    RecordingPrompter prompter;
    // The old text must be overwritten in each row, so a valid number has to clear it and not
    // merely leave it alone.
    QString msg = QStringLiteral("antiga");
    QCOMPARE(Mervo::ValidaContribuinte_(pais, numero, showMsg, msg, showMsgLen), valido);
    QCOMPARE(msg, mensagem);
    if (titulo.isEmpty()) {
        QVERIFY(prompter.calls.isEmpty());
    } else {
        // Exactly one prompt is expected, and it must carry the same text that was returned in
        // msg.
        QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
        const PromptCall &c = prompter.calls.first();
        QCOMPARE(c.titulo, titulo);
        QCOMPARE(c.mensagem, mensagem);
        QCOMPARE(c.icon, 2);
        QCOMPARE(c.botoes, QStringList{QStringLiteral("&Ok")});
    }
}

void TstMervoTextos::simNao()
{
    QCOMPARE(Mervo::SimNao_Ret_str(1), QStringLiteral("Sim"));
    QCOMPARE(Mervo::SimNao_Ret_str(0), QStringLiteral("Não"));
    // Of the values tried only 1 means yes; -1 gives "Não", so a caller must not pass just any
    // non-zero number as true.
    QCOMPARE(Mervo::SimNao_Ret_str(-1), QStringLiteral("Não"));
    QCOMPARE(Mervo::SimNao_Ret_int(QStringLiteral("Sim")), 1);
    // Going back, the match is exact: another case or a trailing blank gives 0.
    QCOMPARE(Mervo::SimNao_Ret_int(QStringLiteral("sim")), 0);
    QCOMPARE(Mervo::SimNao_Ret_int(QStringLiteral("Sim ")), 0);
    QCOMPARE(Mervo::SimNao_Ret_int(QStringLiteral("Não")), 0);
    QCOMPARE(Mervo::SimNao_Ret_int(Mervo::SimNao_Ret_str(1)), 1);
}

ZELVANI_TEST_MAIN(TstMervoTextos)
#include "tst_mervo_textos.moc"
