/*
 * Holds EDiv's helpers for text, keyed lists, sorting, binary digits, timed waits, disk space,
 * printer paper and the folder and contact pickers. Bad input is met in two ways: text and list
 * helpers throw an Overflow or invalid-argument RuntimeError, while the system queries answer with
 * 0, false or an empty text. SortArray rests on compara, which sets the order between mixed kinds
 * of value. Both waits loop over passagem, reading the timer again on every round. ReverseColor
 * goes through LongToBin and back through BinToLong, so those two must agree on the digit order.
 */
#include "util/ediv.h"
#include "util/papel.h"
#include "util/relogio.h"
#include "util/runtime_error.h"
#include "util/seletor_contactos.h"
#include "util/seletor_pasta.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <limits>

namespace {

// The classic helpers count positions in 16-bit integers; a longer text overflows there.
constexpr qsizetype kMaxPosicoes = 32767;

// A length of 32767 still passes and 32768 throws; membro goes into the error to tell which helper
// refused.
void verificaComprimento(qsizetype n, const char *membro)
{
    if (n > kMaxPosicoes)
        throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Overflow"), QString::fromLatin1(membro));
}

// Lets other handlers run and sleeps a little, so a wait neither freezes the windows nor
// burns a processor.
void passagem(bool processaEventos, qint64 restanteMs)
{
    // Handlers run here before the wait is over, so callers must expect state to have changed when
    // it returns.
    if (processaEventos)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Sleeping at most what is left keeps the wait from overshooting: with 3 ms left it sleeps 3,
    // not 5.
    const qint64 pausa = std::clamp<qint64>(restanteMs, 0, 5);
    if (pausa > 0)
        QThread::msleep(static_cast<unsigned long>(pausa));
}

bool ehTexto(const QVariant &v) { return v.typeId() == QMetaType::QString; }

bool ehVazio(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Tells compara which values it may compare as 64-bit integers; types not listed go through
// double.
bool ehInteiro(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// A date counts as its days (and fraction of a day) from the zero date, as the original's
// date values did.
double comoNumero(const QVariant &v)
{
    if (ehVazio(v))
        return 0.0;
    QDateTime dt;
    // UTC has a midnight on every day, while a local midnight can be skipped by a clock change.
    if (v.typeId() == QMetaType::QDate)
        dt = QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    else if (v.typeId() == QMetaType::QDateTime)
        dt = v.toDateTime();
    else
        return v.toDouble();
    // Noon on 1 January 1900 gives 2.5: two days after 30 December 1899 plus half of the 86400000
    // ms in a day.
    return static_cast<double>(QDate(1899, 12, 30).daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

// Gives -1, 0 or 1 without subtracting the values, which could overflow.
template <typename T>
int sinal(const T &a, const T &b) { return (a > b) - (a < b); }

// Values compare as their own kind: texts code unit by code unit as stored, numbers and
// dates by value; a number ranks before a text, and an empty value counts as 0 or "".
int compara(const QVariant &a, const QVariant &b)
{
    // An empty value takes the kind of its partner: beside a text it is a text, beside a number it
    // is not. Two empty values are both non-texts and compare as 0 with 0.
    const bool textoA = ehTexto(a) || (ehVazio(a) && ehTexto(b));
    const bool textoB = ehTexto(b) || (ehVazio(b) && ehTexto(a));
    if (textoA && textoB)
        return sinal(QString::compare(a.toString(), b.toString(), Qt::CaseSensitive), 0);
    if (textoA != textoB)
        return textoA ? 1 : -1;
    // Whole numbers stay in 64 bits because a double cannot tell neighbours apart beyond 2^53.
    if ((ehVazio(a) || ehInteiro(a)) && (ehVazio(b) || ehInteiro(b)))
        return sinal(a.toLongLong(), b.toLongLong());
    return sinal(comoNumero(a), comoNumero(b));
}

} // namespace

// Replaces characters one for one, so a CR LF pair inside the text leaves two blanks. Trimming
// comes last so that it also sees the blanks made from line breaks at the ends.
QString EDiv::StripVBCRLFString(const QString &xString)
{
    verificaComprimento(xString.size(), "StripVBCRLFString");
    QString s = xString;
    for (QChar &c : s)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return TrimBrancos(s);
}

// "a  b", with two blanks, gives Argv {"", "a", "", "b"} and Argc 3. An empty command still gives
// one empty piece and Argc 1.
void EDiv::GetArg(const QString &MCommand, QStringList &Argv, int &Argc)
{
    // Every blank ends a piece, so n blanks make n + 1 pieces in Argv[1..n + 1].
    Argv = QStringList{QString()};
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < MCommand.size(); ++i) {
        if (MCommand[i] == u' ') {
            Argv << TrimBrancos(MCommand.mid(inicio, i - inicio));
            inicio = i + 1;
        }
    }
    // The last piece has no blank after it to close it, so it is added here, as it stands.
    Argv << MCommand.mid(inicio);
    // Slot 0 is a filler that keeps the pieces numbered from 1, so it is not counted.
    Argc = static_cast<int>(Argv.size() - 1);
}

// Walks "key:text;" entries and returns the text of the first whose key matches, ignoring case. In
// "1:Letter;3:Tabloid;" the key "3" gives "Tabloid". An entry without a colon throws, but only if
// the search reaches it before a match.
QString EDiv::eselChave(const QString &Chave, const QString &Lista)
{
    if (Lista.isEmpty())
        return QString();
    verificaComprimento(Lista.size(), "eselChave");
    qsizetype inicio = 0;
    for (;;) {
        const qsizetype fim = Lista.indexOf(u';', inicio);
        if (fim < 0)
            return QString(); // text after the last ";" is not an entry
        const QStringView entrada = QStringView(Lista).mid(inicio, fim - inicio);
        const qsizetype doisPontos = entrada.indexOf(u':');
        if (doisPontos < 0)
            throw RuntimeError(ErroNumero::ArgumentoInvalido,
                               QStringLiteral("Invalid procedure call or argument"), QStringLiteral("eselChave"));
        // Only the first colon divides the entry, so the text may contain further colons.
        if (entrada.left(doisPontos).compare(Chave, Qt::CaseInsensitive) == 0)
            return entrada.mid(doisPontos + 1).toString();
        inicio = fim + 1;
    }
}

// The list has the form eselChave reads; without the closing ";" its last entry would never be
// found.
QString EDiv::FillListaPrinterPaperSize()
{
    return QStringLiteral(
        "9:A4 210x297mm;40:Letter 8.5x12;1:Letter 8.5x11;3:Tabloid 11x17;11:A5 148x210;256:Definido;");
}

// Only ordType 1 sorts upwards; every other value sorts downwards. Passes repeat until one makes
// no swap, so the time grows with the square of the length.
void EDiv::SortArray(QVariantList &aArray, qint32 ordType)
{
    verificaComprimento(aArray.size(), "SortArray");
    const bool ascendente = ordType == 1;
    bool trocou = true;
    while (trocou) {
        trocou = false;
        for (qsizetype i = 0; i + 1 < aArray.size(); ++i) {
            const int c = compara(aArray[i], aArray[i + 1]);
            // The tests are strict: swapping equal neighbours would set trocou on every pass and
            // the loop would never end.
            if (ascendente ? c > 0 : c < 0) {
                aArray.swapItemsAt(i, i + 1);
                trocou = true;
            }
        }
    }
}

int EDiv::ContaCHR(const QString &strString, const QString &strCHR)
{
    verificaComprimento(strString.size(), "ContaCHR");
    // Anything but a single UTF-16 unit counts as no match, an empty text included.
    if (strCHR.size() != 1)
        return 0;
    int n = 0;
    for (const QChar c : strString)
        if (QStringView(&c, 1).compare(strCHR, Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

// Each byte gives two digits, leading zero kept: the bytes 10 and 255 become "0AFF".
QString EDiv::ByteArrayToHex(const QByteArray &ByteArray) { return QString::fromLatin1(ByteArray.toHex().toUpper()); }

// Reads from the right, so i is the weight of the digit: "101" gives 1 + 4 = 5. An empty text
// gives 0.
qint32 EDiv::BinToLong(const QString &Binario)
{
    qint64 valor = 0;
    const qsizetype n = Binario.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Any character other than "1" counts as zero. Skipping it before the range test lets
        // leading zeros run to any length.
        if (Binario[n - 1 - i] != u'1')
            continue;
        // Bit 31 is the sign bit of a qint32; 31 ones still fit, as 2147483647.
        if (i >= 31)
            throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Overflow"), QStringLiteral("BinToLong"));
        valor += qint64(1) << i;
    }
    if (valor > std::numeric_limits<qint32>::max())
        throw RuntimeError(ErroNumero::Overflow, QStringLiteral("Overflow"), QStringLiteral("BinToLong"));
    return static_cast<qint32>(valor);
}

// Prepends remainders, so the highest digit ends up first: 5 gives "101" before Zerar. Zero and
// negative numbers never enter the loop and hand Zerar an empty text.
QString EDiv::LongToBin(qint32 Num)
{
    QString bin;
    for (qint32 n = Num; n > 0; n /= 2)
        bin.prepend(n % 2 ? u'1' : u'0');
    return Zerar(bin, 24);
}

// The flip must come after the padding, since leading zeros have to turn into ones too. Over 24
// digits the result is 16777215 minus Color: 255 gives 16776960.
qint32 EDiv::ReverseColor(qint32 Color)
{
    QString bin = LongToBin(Color);
    for (QChar &c : bin)
        c = c == u'1' ? u'0' : u'1';
    return BinToLong(bin);
}

void EDiv::Espera_MiliSec(qint32 MilliSeconds)
{
    // A monotonic timer: no wrap-around and no effect from setting the clock.
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        // The time left is worked out afresh each round, so time spent in event handlers counts
        // towards the wait.
        const qint64 restante = qint64(MilliSeconds) - relogio.elapsed();
        if (restante <= 0)
            return;
        passagem(true, restante);
    }
}

void EDiv::Espera(int NSec, bool DoesEvents)
{
    if (NSec <= 0)
        return;
    // The wait ends at the NSec-th second boundary after the start, measured on a monotonic
    // timer from where the start falls within its second.
    const qint64 dentroDoSegundo = Relogio::actual().agora().time().msec();
    // Started 300 ms into a second, a wait of 2 lasts 1700 ms. A wait of 1 can therefore be as
    // short as 1 ms.
    const qint64 total = qint64(NSec) * 1000 - dentroDoSegundo;
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        const qint64 restante = total - relogio.elapsed();
        if (restante <= 0)
            return;
        passagem(DoesEvents, restante);
    }
}

// A result of 0 can mean a full disk, a missing path, a disk not ready or an unknown unit; the
// caller cannot tell them apart.
double EDiv::FreeSpace(const QString &strDisco, qint32 enumUnidades)
{
    if (strDisco.isEmpty() || !QFileInfo::exists(strDisco))
        return 0;
    const QStorageInfo disco(strDisco);
    if (!disco.isValid() || !disco.isReady())
        return 0;
    const qint64 livres = disco.bytesFree(); // the disk's free bytes, not the user's quota
    if (livres < 0)
        return 0;
    switch (enumUnidades) {
    case 0: return static_cast<double>(livres);
    case 1: return static_cast<double>(livres) / 1024.0;
    case 2: return static_cast<double>(livres) / 1024000.0;
    default: return 0;
    }
}

// On failure the argument keeps its earlier value, so the result must be checked first.
bool EDiv::GetMachineName(QVariant &rpsComputerName)
{
    const QString nome = QSysInfo::machineHostName();
    if (nome.isEmpty())
        return false;
    rpsComputerName = nome;
    return true;
}

bool EDiv::GetPrinterSettings(const QString &szPrinterName, qint32 hdc, int &PaperSize)
{
    Q_UNUSED(hdc);
    // An empty name does not fall back on the default printer: it gives a null printer, hence
    // PaperSize 0 and false.
    const QPrinterInfo impressora = szPrinterName.isEmpty() ? QPrinterInfo() : QPrinterInfo::printerInfo(szPrinterName);
    if (impressora.isNull()) {
        PaperSize = 0;
        return false;
    }
    PaperSize = papel::codigoDoTamanho(impressora.defaultPageSize().id());
    return true;
}

QString EDiv::BrowseForFolder(QWidget *lngHwnd, const QString &strPrompt)
{
    // Any exception from the picker ends here, so a failure looks to the caller like an empty
    // answer.
    try {
        return SeletorPasta::actual().escolherPasta(lngHwnd, strPrompt);
    } catch (...) {
        return QString();
    }
}

QString EDiv::BrowseForOutLookContacts(bool blnTabelaCliFor)
{
    // There may be no contact picker at all; the answer is then an empty text.
    SeletorContactos *seletor = SeletorContactos::actual();
    return seletor ? seletor->escolherContactos(blnTabelaCliFor) : QString();
}
