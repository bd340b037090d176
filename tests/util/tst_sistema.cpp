// Text, list, colour and system helpers of the general utilities.
#include "support/fixed_clock.h"
#include "support/main_teste.h"
#include "support/recording_folder_chooser.h"
#include "util/ediv.h"
#include "util/papel.h"
#include "util/runtime_error.h"
#include "util/seletor_contactos.h"

#include <QElapsedTimer>
#include <QStorageInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>

namespace {

// Runs `f` and answers the run-time error number it raises (0 for none).
qint32 erroDe(const std::function<void()> &f)
{
    // Catches only RuntimeError; anything else, such as a std::runtime_error, passes through to
    // the caller. Since 0 means that nothing was raised, comparing the answer with an expected
    // number also fails when the call returns normally.
    try {
        f();
    } catch (const RuntimeError &e) {
        return e.number();
    }
    return 0;
}

// Notes each flag before answering, and answers differently for true and false, so a test can
// check both that the flag reached the chooser and that its answer came back.
class SeletorContactosFixo final : public SeletorContactos {
public:
    QList<bool> pedidos;
    QString escolherContactos(bool tabelaCliFor) override
    {
        pedidos << tabelaCliFor;
        return tabelaCliFor ? QStringLiteral("a@x.pt, b@y.pt") : QString();
    }
};

// Throws a standard exception rather than a RuntimeError, to show that BrowseForFolder turns a
// failing chooser into an empty answer.
class SeletorPastaAvariado final : public SeletorPasta {
public:
    QString escolherPasta(QWidget *, const QString &) override { throw std::runtime_error("falhou"); }
};

} // namespace

// Qt Test runs a slot once for each row of the `_data` slot with the same name, so the two must be
// renamed together. The chooser tests change what is installed for the whole process and have to
// put it back for whatever runs next.
class TstSistema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stripString_data();
    void stripString();
    void fastStripString_data();
    void fastStripString();
    void stripVBCRLFString_data();
    void stripVBCRLFString();
    void getArg_data();
    void getArg();
    void eselChave_data();
    void eselChave();
    void eselChaveErrors();
    void paperSizeList();
    void sortArray_data();
    void sortArray();
    void sortArrayTooLong();
    void contaCHR_data();
    void contaCHR();
    void longTextsOverflow();
    void byteArrayToHex();
    void binToLong_data();
    void binToLong();
    void longToBin_data();
    void longToBin();
    void reverseColor_data();
    void reverseColor();
    void namedColours();
    void esperaMiliSecWaitsAndServesEvents();
    void esperaCountsSecondBoundaries();
    void freeSpace();
    void machineName();
    void printerSettings();
    void paperCodes_data();
    void paperCodes();
    void browseForFolder();
    void browseForOutLookContacts();
};

void TstSistema::stripString_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("separador");
    QTest::addColumn<QStringList>("pecas");
    QTest::newRow("aparadas") << "a ; b;c" << ";" << QStringList{"a", "b", "c"};
    QTest::newRow("sem separador") << "abc" << ";" << QStringList{"abc"};
    QTest::newRow("sem separador, aparado") << "  x  " << "," << QStringList{"x"};
    // Four separators make five pieces: StripString keeps the empty ones at the front, in the
    // middle and at the end, where FastStripString drops some.
    QTest::newRow("vazias ficam") << ";a;;b;" << ";" << QStringList{"", "a", "", "b", ""};
    // The separator is trimmed too: " - " does not occur in the text, yet the text splits at each
    // "-".
    QTest::newRow("separador aparado") << "dd-MM-yyyy" << " - " << QStringList{"dd", "MM", "yyyy"};
    QTest::newRow("vazio") << "" << ";" << QStringList{""};
    // Trimming takes spaces only. The piece "\ta " loses its space and keeps its tab, and " b\t"
    // becomes "b\t".
    QTest::newRow("só brancos aparados") << "\ta ; b\t" << ";" << QStringList{"\ta", "b\t"};
}

void TstSistema::stripString()
{
    QFETCH(QString, texto);
    QFETCH(QString, separador);
    QFETCH(QStringList, pecas);
    // The leftover entry shows that the list is replaced, not added to.
    QStringList arr{"lixo"};
    QVERIFY(EDiv::StripString(texto, separador, arr));
    QCOMPARE(arr, pecas);
}

void TstSistema::fastStripString_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("separador");
    QTest::addColumn<bool>("resultado");
    QTest::addColumn<QStringList>("pecas");
    // These rows agree with an empty piece holding its place only until the next piece overwrites
    // it: in "a;;b" the empty middle gives way to "b", and in ";a" the empty front gives way to
    // "a".
    QTest::newRow("vazia sobreposta") << "a;;b" << ";" << true << QStringList{"a", "b"};
    QTest::newRow("vazia à frente") << ";a" << ";" << true << QStringList{"a"};
    QTest::newRow("separador no fim") << "a;" << ";" << true << QStringList{"a"};
    // The empty piece between the two slashes has no later piece to overwrite it, so it stays. The
    // final slash opens no further piece, just as "a;" gives only "a".
    QTest::newRow("última vazia fica") << "12//" << "/" << true << QStringList{"12", ""};
    QTest::newRow("separador longo") << "a--b--c" << "--" << true << QStringList{"a", "b", "c"};
    QTest::newRow("nada aparado") << " a ; b " << ";" << true << QStringList{" a ", " b "};
    // Nothing but spaces, or no text, answers false and still leaves one empty entry, so a caller
    // may read the first entry but cannot tell failure from the list's size. StripString answers
    // true for an empty text.
    QTest::newRow("só brancos") << "  " << ";" << false << QStringList{""};
    QTest::newRow("vazio") << "" << ";" << false << QStringList{""};
}

void TstSistema::fastStripString()
{
    QFETCH(QString, texto);
    QFETCH(QString, separador);
    QFETCH(bool, resultado);
    QFETCH(QStringList, pecas);
    QStringList arr{"lixo", "mais"};
    QCOMPARE(EDiv::FastStripString(texto, separador, arr), resultado);
    QCOMPARE(arr, pecas);
}

void TstSistema::stripVBCRLFString_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    // CR and LF become one space each, hence the two spaces between the words. The ends are
    // trimmed afterwards, so breaks there vanish, as the next row shows.
    QTest::newRow("CR LF entre linhas") << "um\r\ndois" << "um  dois";
    QTest::newRow("quebras nas pontas") << "\r\num\n" << "um";
    // Only spaces are trimmed at the ends; here a tab stands outermost on both sides, so the
    // spaces behind it stay as well.
    QTest::newRow("só brancos tirados") << "\t a \t" << "\t a \t";
    QTest::newRow("vazio") << "" << "";
}

void TstSistema::stripVBCRLFString()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(EDiv::StripVBCRLFString(texto), esperado);
}

void TstSistema::getArg_data()
{
    QTest::addColumn<QString>("comando");
    QTest::addColumn<int>("argc");
    QTest::addColumn<QStringList>("argv");
    // The first entry of the list is always empty and the arguments start at index 1. The count
    // leaves that entry out: three arguments make a list of four.
    QTest::newRow("três") << "abc de f" << 3 << QStringList{"", "abc", "de", "f"};
    QTest::newRow("sem brancos") << "abc" << 1 << QStringList{"", "abc"};
    // Every single space separates, so two in a row enclose an empty argument. An empty command
    // likewise counts as one empty argument, not as none.
    QTest::newRow("brancos seguidos") << "a  b" << 3 << QStringList{"", "a", "", "b"};
    QTest::newRow("branco final") << "a " << 2 << QStringList{"", "a", ""};
    QTest::newRow("vazio") << "" << 1 << QStringList{"", ""};
}

void TstSistema::getArg()
{
    QFETCH(QString, comando);
    QFETCH(int, argc);
    QFETCH(QStringList, argv);
    QStringList a{"lixo"};
    int n = -1;
    EDiv::GetArg(comando, a, n);
    QCOMPARE(n, argc);
    QCOMPARE(a, argv);
}

void TstSistema::eselChave_data()
{
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("lista");
    QTest::addColumn<QString>("legenda");
    const QString aut = QStringLiteral("SQL:Autenticação SQL;WIN:Autenticação Windows;");
    QTest::newRow("sem distinguir maiúsculas") << "win" << aut << "Autenticação Windows";
    QTest::newRow("primeira") << "SQL" << aut << "Autenticação SQL";
    QTest::newRow("chave que não existe") << "XX" << aut << "";
    QTest::newRow("lista vazia") << "SQL" << "" << "";
    // An entry counts only when a semicolon ends it, so "B:dois" is not found here. Lists built
    // for eselChave need the final semicolon.
    QTest::newRow("última sem ponto e vírgula") << "B" << "A:um;B:dois" << "";
    // The key ends at the first colon; later ones belong to the caption.
    QTest::newRow("dois pontos na legenda") << "H" << "H:10:30;" << "10:30";
    // Keys and captions are compared and returned with their spaces: " A" passes over "A" and
    // matches the second entry, whose caption keeps a space on each side.
    QTest::newRow("nada aparado") << " A" << "A:x; A: y ;" << " y ";
    QTest::newRow("chave vazia") << "" << "A:x;:vazio;" << "vazio";
    QTest::newRow("texto final sem dois pontos ignorado") << "A" << "A:x;lixo" << "x";
}

void TstSistema::eselChave()
{
    QFETCH(QString, chave);
    QFETCH(QString, lista);
    QFETCH(QString, legenda);
    QCOMPARE(EDiv::eselChave(chave, lista), legenda);
}

void TstSistema::eselChaveErrors()
{
    // The search goes from left to right and raises on an entry without a colon met before the
    // key. The empty entry between two semicolons in the next check counts as one of these.
    QCOMPARE(erroDe([] { EDiv::eselChave(QStringLiteral("B"), QStringLiteral("A:x;semdois;B:y;")); }),
             ErroNumero::ArgumentoInvalido);
    QCOMPARE(erroDe([] { EDiv::eselChave(QStringLiteral("B"), QStringLiteral("A:x;;B:y;")); }),
             ErroNumero::ArgumentoInvalido);
    // Entries after the one found are not read.
    QCOMPARE(EDiv::eselChave(QStringLiteral("A"), QStringLiteral("A:x;semdois;")), QStringLiteral("x"));
}

void TstSistema::paperSizeList()
{
    const QString lista = EDiv::FillListaPrinterPaperSize();
    // The order and the final semicolon are both part of the result: without the semicolon,
    // eselChave would not find the last entry, 256, checked below.
    QCOMPARE(lista, QStringLiteral("9:A4 210x297mm;40:Letter 8.5x12;1:Letter 8.5x11;3:Tabloid 11x17;"
                                   "11:A5 148x210;256:Definido;"));
    QCOMPARE(EDiv::eselChave(QStringLiteral("9"), lista), QStringLiteral("A4 210x297mm"));
    QCOMPARE(EDiv::eselChave(QStringLiteral("256"), lista), QStringLiteral("Definido"));
}

void TstSistema::sortArray_data()
{
    QTest::addColumn<QVariantList>("antes");
    QTest::addColumn<int>("ordem");
    QTest::addColumn<QVariantList>("depois");
    // Order 1 ascends; the rows with 0 and 7 both descend.
    QTest::newRow("ascendente") << QVariantList{3, 1, 2} << 1 << QVariantList{1, 2, 3};
    QTest::newRow("descendente") << QVariantList{3, 1, 2} << 0 << QVariantList{3, 2, 1};
    QTest::newRow("outro valor desce") << QVariantList{1, 3, 2} << 7 << QVariantList{3, 2, 1};
    // Numbers of different types are compared by value. As texts, "10" and "100" would come before
    // "9.5".
    QTest::newRow("números por valor") << QVariantList{10, 9.5, -1, 100LL} << 1 << QVariantList{-1, 9.5, 10, 100LL};
    // Texts are compared character by character with case kept: digits come before capitals,
    // capitals before small letters, and "10" before "9" because "1" is less than "9".
    QTest::newRow("textos como estão") << QVariantList{"b", "B", "a", "10", "9"} << 1
                                       << QVariantList{"10", "9", "B", "a", "b"};
    // The type decides before the value does: any text sorted as a number would put "1" ahead of
    // 5.
    QTest::newRow("números antes de textos") << QVariantList{"1", 5} << 1 << QVariantList{5, "1"};
    QTest::newRow("datas") << QVariantList{QDate(2024, 3, 1), QDate(2023, 1, 1)} << 1
                           << QVariantList{QDate(2023, 1, 1), QDate(2024, 3, 1)};
    QTest::newRow("vazia") << QVariantList{} << 1 << QVariantList{};
}

void TstSistema::sortArray()
{
    QFETCH(QVariantList, antes);
    QFETCH(int, ordem);
    QFETCH(QVariantList, depois);
    EDiv::SortArray(antes, ordem);
    QCOMPARE(antes, depois);
}

void TstSistema::sortArrayTooLong()
{
    // One entry over the limit: 32767, the largest signed 16-bit number, is still accepted below,
    // and 32768 raises Overflow.
    QVariantList grande(32768, 0);
    QCOMPARE(erroDe([&] { EDiv::SortArray(grande, 1); }), ErroNumero::Overflow);
    QVariantList limite(32767, 1);
    limite[0] = 2;
    EDiv::SortArray(limite, 0); // one pass moves nothing, so this stays quick
    QCOMPARE(limite.first(), QVariant(2));
}

void TstSistema::contaCHR_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("caracter");
    QTest::addColumn<int>("n");
    QTest::newRow("sem distinguir maiúsculas") << "a-B-b" << "b" << 2;
    QTest::newRow("separadores") << "12-03-2024" << "-" << 2;
    QTest::newRow("acentos") << "Ação ação" << "Ç" << 2;
    // A search text longer than one character counts nothing, rather than counting its
    // occurrences.
    QTest::newRow("dois caracteres") << "aaaa" << "aa" << 0;
    QTest::newRow("vazio") << "aaaa" << "" << 0;
}

void TstSistema::contaCHR()
{
    QFETCH(QString, texto);
    QFETCH(QString, caracter);
    QFETCH(int, n);
    QCOMPARE(EDiv::ContaCHR(texto, caracter), n);
}

void TstSistema::longTextsOverflow()
{
    const QString limite(32767, u'a');
    const QString longo(32768, u'a');
    // At the limit the whole text is still counted, and the capital "A" matches every small "a".
    // One character more raises Overflow, in StripVBCRLFString and eselChave too.
    QCOMPARE(EDiv::ContaCHR(limite, QStringLiteral("A")), 32767);
    QCOMPARE(erroDe([&] { EDiv::ContaCHR(longo, QStringLiteral("a")); }), ErroNumero::Overflow);
    QCOMPARE(erroDe([&] { EDiv::StripVBCRLFString(longo); }), ErroNumero::Overflow);
    QCOMPARE(erroDe([&] { EDiv::eselChave(QStringLiteral("a"), longo); }), ErroNumero::Overflow);
    QCOMPARE(EDiv::StripVBCRLFString(limite).size(), 32767);
}

void TstSistema::byteArrayToHex()
{
    // The length is given because the bytes start with a zero, where a plain C string would end.
    // Each byte gives two capital digits, so 0x0F is "0F".
    QCOMPARE(EDiv::ByteArrayToHex(QByteArray("\x00\x0F\xFF", 3)), QStringLiteral("000FFF"));
    QCOMPARE(EDiv::ByteArrayToHex(QByteArray("\x0A\xab", 2)), QStringLiteral("0AAB"));
    QCOMPARE(EDiv::ByteArrayToHex(QByteArray()), QString());
}

void TstSistema::binToLong_data()
{
    QTest::addColumn<QString>("bin");
    QTest::addColumn<int>("valor");
    QTest::addColumn<int>("erro");
    QTest::newRow("101") << "101" << 5 << 0;
    // A character other than "1" still takes up a binary place: "1a1" is read as 101, which is 4 +
    // 0 + 1 = 5.
    QTest::newRow("outros contam 0") << "1a1" << 5 << 0;
    QTest::newRow("vazio") << "" << 0 << 0;
    QTest::newRow("máximo") << QString(31, u'1') << 2147483647 << 0;
    // Overflow depends on the value and not on the length: 42 digits are accepted here because
    // only the last two count, while a 1 followed by 31 zeros is 2147483648, one more than fits.
    QTest::newRow("zeros à esquerda") << QString(40, u'0') + "11" << 3 << 0;
    QTest::newRow("2^31") << "1" + QString(31, u'0') << 0 << int(ErroNumero::Overflow);
    QTest::newRow("muito longo") << "1" + QString(70, u'0') << 0 << int(ErroNumero::Overflow);
}

void TstSistema::binToLong()
{
    QFETCH(QString, bin);
    QFETCH(int, valor);
    QFETCH(int, erro);
    qint32 lido = -1;
    QCOMPARE(erroDe([&] { lido = EDiv::BinToLong(bin); }), erro);
    // When the call raises, nothing is assigned to `lido`, so the 0 in the overflow rows is only a
    // filler.
    if (!erro)
        QCOMPARE(lido, valor);
}

void TstSistema::longToBin_data()
{
    QTest::addColumn<int>("num");
    QTest::addColumn<QString>("bin");
    QTest::newRow("5") << 5 << QString(21, u'0') + "101";
    QTest::newRow("zero") << 0 << QString(24, u'0');
    // A negative number gives 24 zeros, the same as zero, and not its two's complement bits.
    QTest::newRow("negativo") << -7 << QString(24, u'0');
    QTest::newRow("24 bits") << 16777215 << QString(24, u'1');
    // 16777217 is 2^24 + 1, in binary a 1, 23 zeros and a 1. Cutting after 24 digits drops the
    // last 1, so the result reads like 2^23.
    QTest::newRow("25 dígitos: os primeiros 24") << 16777217 << "1" + QString(22, u'0') + "0"; // 1 0...0 1
}

void TstSistema::longToBin()
{
    QFETCH(int, num);
    QFETCH(QString, bin);
    QCOMPARE(EDiv::LongToBin(num), bin);
}

void TstSistema::reverseColor_data()
{
    QTest::addColumn<int>("cor");
    QTest::addColumn<int>("inversa");
    QTest::newRow("preto") << 0 << 16777215;
    // The inverse is 16777215 minus the colour: 16777215 - 255 = 16776960, or 0xFFFF00.
    QTest::newRow("vermelho") << 255 << 16776960;
    QTest::newRow("branco") << 16777215 << 0;
    QTest::newRow("cinzento") << int(EDiv::CINZENTO) << 16777215 - int(EDiv::CINZENTO);
    // A negative colour is answered as black is; plain subtraction would give 16777216, which no
    // longer fits in 24 bits.
    QTest::newRow("negativo") << -1 << 16777215;
}

void TstSistema::reverseColor()
{
    QFETCH(int, cor);
    QFETCH(int, inversa);
    QCOMPARE(EDiv::ReverseColor(cor), inversa);
}

void TstSistema::namedColours()
{
    QCOMPARE(EDiv::VERDE_ESCURO, 0x008000);
    QCOMPARE(EDiv::MAGNENTA, 0xFF00FF);
    QCOMPARE(EDiv::CINZENTO, 0xC0C0C0);
    QCOMPARE(EDiv::BRANCO, 0xFFFFFF);
    QCOMPARE(EDiv::PRETO, 0);
    // With red in the low byte and blue in the high one, red plus green is 0x00FFFF. Read as
    // red-green-blue, the same number would be cyan.
    QCOMPARE(EDiv::AMARELO, 0x00FFFF);
    QCOMPARE(EDiv::VERMELHO, 0x0000FF); // red in the low byte
    QCOMPARE(EDiv::VERDE, 0x00FF00);
    QCOMPARE(EDiv::AZUL, 0xC00000);
}

void TstSistema::esperaMiliSecWaitsAndServesEvents()
{
    bool atendido = false;
    // A zero timer fires only once events are processed, so the flag tells whether the wait served
    // them.
    QTimer::singleShot(0, this, [&] { atendido = true; });
    QElapsedTimer t;
    t.start();
    EDiv::Espera_MiliSec(40);
    QVERIFY(t.elapsed() >= 40);
    QVERIFY(atendido);

    // No wait at all: the bound only catches one that hangs on a busy machine.
    t.restart();
    EDiv::Espera_MiliSec(0);
    EDiv::Espera_MiliSec(-500);
    QVERIFY(t.elapsed() < 2000);
}

void TstSistema::esperaCountsSecondBoundaries()
{
    // Started 990 ms into a second: one boundary passes 10 ms later, not a whole second (the
    // upper bound leaves a busy machine ninety times the wait).
    FixedClock relogio(QDateTime(QDate(2024, 3, 20), QTime(10, 0, 0, 990), Qt::UTC));
    bool atendido = false;
    QTimer::singleShot(0, this, [&] { atendido = true; });
    QElapsedTimer t;
    t.start();
    EDiv::Espera(1, false);
    QVERIFY(t.elapsed() >= 10);
    QVERIFY(t.elapsed() < 900);
    QVERIFY(!atendido); // no events without DoesEvents

    t.restart();
    // The timer started above is still pending, because the first wait served no events; this one
    // must fire it.
    EDiv::Espera(1, true);
    QVERIFY(t.elapsed() >= 10);
    QVERIFY(t.elapsed() < 900);
    QVERIFY(atendido);

    t.restart();
    EDiv::Espera(0, true);
    EDiv::Espera(-3, false);
    QVERIFY(t.elapsed() < 2000);
}

void TstSistema::freeSpace()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const double bytes = EDiv::FreeSpace(dir.path(), 0);
    const double real = static_cast<double>(QStorageInfo(dir.path()).bytesFree());
    QVERIFY(bytes > 0);
    // The space is read twice, at slightly different moments, so 64 MB of difference is allowed.
    // The checks below use the same margin in their own units: 64 for megabytes, 64 * 1024 for
    // kilobytes.
    QVERIFY(qAbs(bytes - real) < 64.0 * 1024 * 1024); // other writers may move it a little
    const double mb = EDiv::FreeSpace(dir.path(), 2);
    const double kb = EDiv::FreeSpace(dir.path(), 1);
    QVERIFY(qAbs(mb - bytes / 1024000.0) < 64.0);
    QVERIFY(qAbs(kb - bytes / 1024.0) < 64.0 * 1024);
    // For 10737418240 free bytes, dividing by 1024000 gives 10485.76 and dividing by 1048576 gives
    // 10240, so the answer must be the larger one.
    QVERIFY(mb > bytes / 1048576.0); // megabytes of 1024000, not 1048576
    // An unknown unit, a folder that does not exist and an empty path all answer 0 without
    // raising, so 0 does not always mean a full disk.
    QCOMPARE(EDiv::FreeSpace(dir.path(), 3), 0.0);
    QCOMPARE(EDiv::FreeSpace(dir.filePath(QStringLiteral("nao/existe")), 0), 0.0);
    QCOMPARE(EDiv::FreeSpace(QString(), 0), 0.0);
}

void TstSistema::machineName()
{
    QVariant nome = QStringLiteral("antes");
    const bool lido = EDiv::GetMachineName(nome);
    // The expected result comes from Qt's own host name, so the test holds on a machine without
    // one: there the call answers false and leaves the variant as it was.
    QCOMPARE(lido, !QSysInfo::machineHostName().isEmpty());
    QCOMPARE(nome.toString(), lido ? QSysInfo::machineHostName() : QStringLiteral("antes"));
}

void TstSistema::printerSettings()
{
    // Starts at a value other than 0 to show that a failed call resets the paper, unlike
    // GetMachineName, which leaves its argument alone on failure.
    int papel = 7;
    QVERIFY(!EDiv::GetPrinterSettings(QStringLiteral("Impressora que não existe 4711"), 0, papel));
    QCOMPARE(papel, 0);
    papel = 7;
    QVERIFY(!EDiv::GetPrinterSettings(QString(), 0, papel));
    QCOMPARE(papel, 0);
}

void TstSistema::paperCodes_data()
{
    QTest::addColumn<int>("tamanho");
    QTest::addColumn<int>("codigo");
    QTest::newRow("A4") << int(QPageSize::A4) << 9;
    QTest::newRow("Letter") << int(QPageSize::Letter) << 1;
    QTest::newRow("Legal") << int(QPageSize::Legal) << 5;
    QTest::newRow("A3") << int(QPageSize::A3) << 8;
    QTest::newRow("A5") << int(QPageSize::A5) << 11;
    QTest::newRow("Tabloid") << int(QPageSize::Tabloid) << 3;
    QTest::newRow("Executive") << int(QPageSize::Executive) << 7;
    QTest::newRow("B5") << int(QPageSize::B5) << 13;
    // A size with no code of its own gets 256, the entry that the list of
    // FillListaPrinterPaperSize calls "Definido".
    QTest::newRow("outro") << int(QPageSize::Envelope10) << 256;
    QTest::newRow("personalizado") << int(QPageSize::Custom) << 256;
}

void TstSistema::paperCodes()
{
    QFETCH(int, tamanho);
    QFETCH(int, codigo);
    QCOMPARE(papel::codigoDoTamanho(static_cast<QPageSize::PageSizeId>(tamanho)), codigo);
}

void TstSistema::browseForFolder()
{
    QWidget dono;
    {
        RecordingFolderChooser seletor;
        // There is one answer for two calls: the second finds none left and gets the empty text of
        // a cancelled dialog.
        seletor.answers << QStringLiteral("/home/ana/Documentos");
        QCOMPARE(EDiv::BrowseForFolder(&dono, QStringLiteral("Escolha a pasta")), QStringLiteral("/home/ana/Documentos"));
        QCOMPARE(EDiv::BrowseForFolder(nullptr, QStringLiteral("Outra")), QString()); // cancelled
        QCOMPARE(seletor.calls.size(), 2);
        QCOMPARE(seletor.calls[0].dono.data(), &dono);
        QCOMPARE(seletor.calls[0].titulo, QStringLiteral("Escolha a pasta"));
        QCOMPARE(seletor.calls[1].titulo, QStringLiteral("Outra"));
    }
    SeletorPastaAvariado avariado;
    SeletorPasta *antigo = SeletorPasta::instalar(&avariado);
    QCOMPARE(EDiv::BrowseForFolder(&dono, QStringLiteral("x")), QString());
    // The earlier chooser goes back before `avariado` leaves scope, or the installed pointer would
    // outlive the object.
    SeletorPasta::instalar(antigo);
}

void TstSistema::browseForOutLookContacts()
{
    // The test relies on starting with no contact chooser installed, in which case the answer is
    // empty.
    QCOMPARE(SeletorContactos::actual(), nullptr);
    QCOMPARE(EDiv::BrowseForOutLookContacts(true), QString());

    SeletorContactosFixo fixo;
    SeletorContactos::instalar(&fixo);
    QCOMPARE(EDiv::BrowseForOutLookContacts(true), QStringLiteral("a@x.pt, b@y.pt"));
    QCOMPARE(EDiv::BrowseForOutLookContacts(false), QString());
    // Just two requests are noted, in order: the call made before installing did not reach this
    // chooser.
    QCOMPARE(fixo.pedidos, (QList<bool>{true, false}));
    // Taken out while `fixo` still exists; the call after it shows that having none again is
    // handled.
    SeletorContactos::instalar(nullptr);
    QCOMPARE(EDiv::BrowseForOutLookContacts(true), QString());
}

ZELVANI_TEST_MAIN(TstSistema)
#include "tst_sistema.moc"
