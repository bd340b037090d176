// The start-up check of the regional values: the seven refusals in their order with their
// exact texts, and the reader over a settings file and a given locale.
#include "app/verifica_regionais.h"
#include "support/main_teste.h"

#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// These texts are compared whole with what RecusaRegionais returns, so a change of wording, accent
// or control character on either side breaks the rows that use them. The hour and date texts rule
// out a space and the thousands and decimal ones do not, which agrees with the row where a blank
// thousands separator passes.
const QString kHoras =
    QStringLiteral("O tamanho do separador das horas tem que ter comprimento de 1 caracter, diferente de espaço!");
const QString kDatas =
    QStringLiteral("O tamanho do separador das datas tem que ter comprimento de 1 caracter, diferente de espaço!");
const QString kMilhares = QStringLiteral("O tamanho do separador dos milhares tem que ter comprimento de 1 caracter!");
const QString kDecimais = QStringLiteral("O tamanho do separador das decimais tem que ter comprimento de 1 caracter!");
// The \r is a single character inside the text and counts in the comparison. The adjacent literals
// join with nothing between them, so the space before each closing quote has to stay.
const QString kFormatoHoras = QStringLiteral("O formato das horas tem separadores diferentes!\rUtilize o mesmo "
                                             "separador em todas as posições do formato da hora no Painel de Controlo!");
const QString kDozeHoras = QStringLiteral("Para utilizar horas em formato 0-12, tem que indicar o símbolo AM / PM no "
                                          "seu formato.\rDefina novamente o formato da hora no Painel de Controlo!");

// Builds the date refusal around the separator in force: with "/" the first order reads
// "dd/MM/aaaa". Six orders are listed, the third writing the year as yyyy and the others as aaaa,
// and the comparison is exact to that letter.
QString textoData(const QString &s)
{
    return QStringLiteral("O formato das datas tem que obedecer às seguintes regras:\r") + QStringLiteral("dd") + s
        + QStringLiteral("MM") + s + QStringLiteral("aaaa ou \r") + QStringLiteral("MM") + s + QStringLiteral("dd") + s
        + QStringLiteral("aaaa ou \r") + QStringLiteral("MM") + s + QStringLiteral("yyyy") + s
        + QStringLiteral("dd ou \r") + QStringLiteral("aaaa") + s + QStringLiteral("MM") + s
        + QStringLiteral("dd ou \r") + QStringLiteral("aaaa") + s + QStringLiteral("dd") + s
        + QStringLiteral("MM ou \r") + QStringLiteral("dd") + s + QStringLiteral("aaaa") + s + QStringLiteral("MM!");
}

// Portugal's values with one field changed.
DefRegionais com(void (*muda)(DefRegionais &))
{
    // Each row changes its own copy, so no row sees another's change. `muda` is a plain function
    // pointer, so the lambdas passed here cannot capture anything.
    DefRegionais v = DefRegionais::portugal();
    muda(v);
    return v;
}

// Takes the place of the program's end, counting the calls so that the test goes on and can check
// them.
struct Terminador {
    int vezes = 0;
    TerminaPrograma funcao()
    {
        // The function holds a pointer to this object, so the object has to outlive it and stay
        // where it is.
        return [this] { ++vezes; };
    }
};

} // namespace

// Lets a test data column carry the struct. The macro specialises a Qt template, so it has to stay
// at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(DefRegionais)

class TstVerificaRegionais : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row,
    // so the two names have to change together.
    void checks_data();
    void checks();
    void readsLocaleForAbsentKeys_data();
    void readsLocaleForAbsentKeys();
    void presentKeysWinEvenWhenEmpty();
    void handWrittenSettingsFile();
    void refusalShowsMessageAndEnds();
    void endsProcessAtOnceWithFailure();
};

void TstVerificaRegionais::checks_data()
{
    QTest::addColumn<DefRegionais>("valores");
    QTest::addColumn<QString>("recusa"); // "" when the values pass

    QTest::newRow("portugal") << DefRegionais::portugal() << QString();
    QTest::newRow("month first, 12-hour") << RegionaisGuard::mesDiaAno() << QString();
    // Several values are wrong at once here, and the hour text is the one expected: that check
    // comes before the others.
    QTest::newRow("nothing set: time separator first") << DefRegionais{} << kHoras;
    QTest::newRow("blank time separator") << com([](DefRegionais &v) { v.SeparadorHoras = QStringLiteral(" "); })
                                          << kHoras;
    QTest::newRow("two-character time separator")
        << com([](DefRegionais &v) { v.SeparadorHoras = QStringLiteral("::"); }) << kHoras;
    // Three characters long, yet the refusal expected is the format's and not the length's, unlike
    // "::" in the row before. The length rule has to let the surrounding blanks through, leaving
    // the format rule to refuse them.
    QTest::newRow("time separator with blanks around")
        << com([](DefRegionais &v) { v.SeparadorHoras = QStringLiteral(" : "); }) << kFormatoHoras;
    QTest::newRow("blank date separator") << com([](DefRegionais &v) { v.SeparadorData = QStringLiteral(" "); })
                                          << kDatas;
    QTest::newRow("empty thousands") << com([](DefRegionais &v) { v.SeparadorMilhares.clear(); }) << kMilhares;
    QTest::newRow("blank thousands passes") << com([](DefRegionais &v) { v.SeparadorMilhares = QStringLiteral(" "); })
                                            << QString();
    // The no-break space is what the pt_PT locale gives for thousands in
    // readsLocaleForAbsentKeys_data, so refusing it would refuse that locale.
    QTest::newRow("no-break blank thousands passes")
        << com([](DefRegionais &v) { v.SeparadorMilhares = QStringLiteral("\u00A0"); }) << QString();
    QTest::newRow("two-character decimal") << com([](DefRegionais &v) { v.SeparadorDecimal = QStringLiteral(",,"); })
                                           << kDecimais;
    QTest::newRow("dd/MM/yyyy with /") << com([](DefRegionais &v) {
        v.FormatoDataCurta = QStringLiteral("dd/MM/yyyy");
        v.SeparadorData = v.SeparadorDataOriginal = QStringLiteral("/");
    }) << QString();
    // The separator is right; the one-letter day and month are what is refused.
    QTest::newRow("d/M/yyyy refused") << com([](DefRegionais &v) {
        v.FormatoDataCurta = QStringLiteral("d/M/yyyy");
        v.SeparadorData = v.SeparadorDataOriginal = QStringLiteral("/");
    }) << textoData(QStringLiteral("/"));
    QTest::newRow("yyyy.MM.dd with .") << com([](DefRegionais &v) {
        v.FormatoDataCurta = QStringLiteral("yyyy.MM.dd");
        v.SeparadorData = v.SeparadorDataOriginal = QStringLiteral(".");
    }) << QString();
    QTest::newRow("two-digit year") << com([](DefRegionais &v) { v.FormatoDataCurta = QStringLiteral("dd-MM-yy"); })
                                    << textoData(QStringLiteral("-"));
    // Only the separator changes and the pattern keeps its dashes, yet the values pass. The next
    // row has the same "/" but dots in the pattern and is refused, with the text built from the
    // separator and not from the pattern's dots. A dot passes when it is itself the separator, as
    // in "yyyy.MM.dd with ." above.
    QTest::newRow("pattern with - while separator is /") << com([](DefRegionais &v) {
        v.SeparadorData = v.SeparadorDataOriginal = QStringLiteral("/");
    }) << QString();
    QTest::newRow("pattern with . while separator is /") << com([](DefRegionais &v) {
        v.FormatoDataCurta = QStringLiteral("dd.MM.yyyy");
        v.SeparadorData = v.SeparadorDataOriginal = QStringLiteral("/");
    }) << textoData(QStringLiteral("/"));
    // Tries the order with the year in the middle, the third in textoData's list.
    QTest::newRow("every accepted order") << com([](DefRegionais &v) {
        v.FormatoDataCurta = QStringLiteral("MM-yyyy-dd");
    }) << QString();
    QTest::newRow("HH.mm.ss with :") << com([](DefRegionais &v) { v.FormatoHora = QStringLiteral("HH.mm.ss"); })
                                     << kFormatoHoras;
    // The separator matches here; the run of three H is what fails, under the same text as a wrong
    // separator.
    QTest::newRow("HHH:mm") << com([](DefRegionais &v) { v.FormatoHora = QStringLiteral("HHH:mm"); })
                            << kFormatoHoras;
    // Lower-case h means a 12-hour clock and needs the tt mark, while HH does not. The mark may
    // stand after the time or before it, as the two tt rows below show.
    QTest::newRow("hh:mm:ss without AM/PM") << com([](DefRegionais &v) { v.FormatoHora = QStringLiteral("hh:mm:ss"); })
                                            << kDozeHoras;
    QTest::newRow("h:mm:ss without AM/PM") << com([](DefRegionais &v) { v.FormatoHora = QStringLiteral("h:mm:ss"); })
                                           << kDozeHoras;
    QTest::newRow("h:mm:ss tt") << com([](DefRegionais &v) { v.FormatoHora = QStringLiteral("h:mm:ss tt"); })
                                << QString();
    QTest::newRow("tt before the time") << com([](DefRegionais &v) { v.FormatoHora = QStringLiteral("tt h:mm"); })
                                        << QString();
    QTest::newRow("upper TT does not count as the mark")
        << com([](DefRegionais &v) { v.FormatoHora = QStringLiteral("h:mm TT"); }) << kDozeHoras;
    // Three values are wrong. The thousands text is expected because that check precedes the
    // decimal and the hour format ones, whatever the order of the assignments here.
    QTest::newRow("first failure wins") << com([](DefRegionais &v) {
        v.SeparadorDecimal.clear();
        v.FormatoHora = QStringLiteral("h:mm");
        v.SeparadorMilhares.clear();
    }) << kMilhares;
}

void TstVerificaRegionais::checks()
{
    QFETCH(DefRegionais, valores);
    QFETCH(QString, recusa);
    // A pass comes back as no value and is turned into an empty text, to match the rows with
    // QString(). A refusal with an empty text would therefore look like a pass.
    const std::optional<QString> obtida = RecusaRegionais(valores);
    QCOMPARE(obtida.value_or(QString()), recusa);
}

void TstVerificaRegionais::readsLocaleForAbsentKeys_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("esperados"); // the eleven values in the struct's order

    // Qt's C locale has a dot for decimals and a comma for thousands; the row expects them the
    // other way round.
    QTest::newRow("C") << QLocale::c()
                       << QStringList{",", ".", "3;0", "-", "dd-MM-yyyy", "-", ":", "HH:mm:ss", "AM", "PM", "-"};
    // The words for morning and afternoon come from Qt's own locale data, so a different Qt may
    // need this row changed.
    QTest::newRow("pt_PT") << QLocale(QStringLiteral("pt_PT"))
                           << QStringList{",", "\u00A0", "3;0", "-", "dd/MM/yyyy", "/", ":", "HH:mm:ss",
                                          "da manhã", "da tarde", "/"};
    // Day and month are expected in two digits and the year in four, since the check run on these
    // values refuses shorter forms such as d/M/yyyy.
    QTest::newRow("en_US") << QLocale(QStringLiteral("en_US"))
                           << QStringList{".", ",", "3;0", "-", "MM/dd/yyyy", "/", ":", "h:mm:ss tt", "AM", "PM",
                                          "/"};
    QTest::newRow("de_DE") << QLocale(QStringLiteral("de_DE"))
                           << QStringList{",", ".", "3;0", "-", "dd.MM.yyyy", ".", ":", "HH:mm:ss", "AM", "PM", "."};
}

void TstVerificaRegionais::readsLocaleForAbsentKeys()
{
    QFETCH(QLocale, locale);
    QFETCH(QStringList, esperados);
    // Nothing has written z.ini in this new folder, so every key is absent. The folder is declared
    // before the settings and so removed after them, once they have finished with the file.
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("z.ini")), QSettings::IniFormat);
    RegionaisGuard guard(DefRegionais::portugal());
    RecordingPrompter prompter;
    Terminador fim;

    QVERIFY(Verifica_DefRegionais(settings, locale, fim.funcao()));
    const DefRegionais &v = DefRegionais::actuais();
    // Same order as the rows' lists: a field moved in one place has to be moved in the other.
    const QStringList obtidos{v.SeparadorDecimal, v.SeparadorMilhares, v.AgrupamentoDigitos, v.SinalNegativo,
                              v.FormatoDataCurta, v.SeparadorData,     v.SeparadorHoras,     v.FormatoHora,
                              v.SimboloAM,        v.SimboloPM,         v.SeparadorDataOriginal};
    QCOMPARE(obtidos, esperados);
    QCOMPARE(prompter.calls.size(), 0);
    QCOMPARE(fim.vezes, 0);
}

void TstVerificaRegionais::presentKeysWinEvenWhenEmpty()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("z.ini")), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("international"));
    settings.setValue(QStringLiteral("sDate"), QStringLiteral("."));
    settings.setValue(QStringLiteral("sShortDate"), QStringLiteral("yyyy.MM.dd"));
    settings.setValue(QStringLiteral("sThousand"), QStringLiteral(" "));
    settings.setValue(QStringLiteral("s1159"), QString());
    // The reader looks for the keys under "international" from the root, so the group has to be
    // closed before it runs.
    settings.endGroup();

    const DefRegionais v = DefRegionais::ler(settings, QLocale(QStringLiteral("pt_PT")));
    QCOMPARE(v.SeparadorData, QStringLiteral("."));
    QCOMPARE(v.SeparadorDataOriginal, QStringLiteral("."));
    QCOMPARE(v.FormatoDataCurta, QStringLiteral("yyyy.MM.dd"));
    QCOMPARE(v.SeparadorMilhares, QStringLiteral(" "));
    QCOMPARE(v.SimboloAM, QString());                  // present and empty: empty
    QCOMPARE(v.SimboloPM, QStringLiteral("da tarde")); // absent: the locale's
    QCOMPARE(v.SeparadorDecimal, QStringLiteral(","));
    QVERIFY(!RecusaRegionais(v));

    // An empty time separator is the first refusal.
    settings.setValue(QStringLiteral("international/sTime"), QString());
    // The keys set earlier are still there and pass, so the hour text can only come from the empty
    // sTime.
    QCOMPARE(RecusaRegionais(DefRegionais::ler(settings, QLocale::c())).value_or(QString()), kHoras);
}

// Values typed into the settings file by hand: an unquoted comma stays one text (a semicolon
// starts a comment in the file's format, so "3;0" is written quoted).
void TstVerificaRegionais::handWrittenSettingsFile()
{
    QTemporaryDir dir;
    const QString caminho = dir.filePath(QStringLiteral("z.ini"));
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // QSettings splits an unquoted value at its commas, so "sThousand=," arrives as a list of two
    // empty texts and the reader has to give back ",".
    f.write("[international]\nsDecimal=.\nsThousand=,\nsGrouping=\"3;0\"\nsShortDate=MM/dd/yyyy\nsDate=/\n");
    f.close();
    QSettings settings(caminho, QSettings::IniFormat);
    const DefRegionais v = DefRegionais::ler(settings, QLocale::c());
    QCOMPARE(v.SeparadorDecimal, QStringLiteral("."));
    QCOMPARE(v.SeparadorMilhares, QStringLiteral(","));
    QCOMPARE(v.AgrupamentoDigitos, QStringLiteral("3;0"));
    QCOMPARE(v.FormatoDataCurta, QStringLiteral("MM/dd/yyyy"));
    QVERIFY(!RecusaRegionais(v));
}

void TstVerificaRegionais::refusalShowsMessageAndEnds()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("z.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("international/sShortDate"), QStringLiteral("d/M/yyyy"));
    settings.setValue(QStringLiteral("international/sDate"), QStringLiteral("/"));
    RegionaisGuard guard(DefRegionais::portugal());
    RecordingPrompter prompter;
    Terminador fim;

    QVERIFY(!Verifica_DefRegionais(settings, QLocale::c(), fim.funcao()));
    // Exactly one call: a refusal has to end the program, and not twice.
    QCOMPARE(fim.vezes, 1);
    QCOMPARE(prompter.operations(), QStringList{QStringLiteral("alertInfo")});
    // The comparison above leaves the test when it fails, so there is a first call to refer to
    // here.
    const PromptCall &c = prompter.calls.first();
    QCOMPARE(c.titulo, QStringLiteral("Zelvani"));
    QCOMPARE(c.mensagem, textoData(QStringLiteral("/")));
    QCOMPARE(c.icon, 2);
    QCOMPARE(c.botoes, QStringList{QStringLiteral("&Ok")});
}

void TstVerificaRegionais::endsProcessAtOnceWithFailure()
{
    // The call ends the process it runs in, so it is made in a child and the parent reads how that
    // child ended.
    const pid_t filho = fork();
    QVERIFY(filho >= 0);
    if (filho == 0)
        TerminaProgramaJa(); // never returns
    int estado = 0;
    QCOMPARE(waitpid(filho, &estado, 0), filho);
    // Separates a real exit from death by a signal; the exit status means something only in the
    // first case.
    QVERIFY(WIFEXITED(estado));
    QVERIFY(WEXITSTATUS(estado) != 0);
}

ZELVANI_TEST_GUILESS_MAIN(TstVerificaRegionais)
#include "tst_verifica_regionais.moc"
