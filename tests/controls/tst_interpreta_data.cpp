// Reading a typed date in the regional order: splitting with and without the separator,
// today's parts for missing ones, the two refusal messages, every accepted order.
#include "controls/interpreta_data.h"
#include "support/main_teste.h"

#include "support/regionais_guard.h"
#include "util/ediv.h"

#include <QtTest>

namespace {

// Gives InterpretaData one typed text at a time, with the rules of a date pattern and a fixed
// today, and compares all it returns: the year-first form, the entry form, the message and the
// state. regras builds the rules from the row's pattern and separator, and the expected state is
// worked out from the other expected columns. Today is passed in as 10 December 2026, so the rows
// with missing parts give the same answer on whatever day the test runs.
const QDate kHoje(2026, 12, 10);
const QString kDataInvalida = QStringLiteral("Data Inválida");

// The text is compared exactly, including the two spaces before "Painel" and the pattern as it was
// given.
QString foraDoFormato(const QString &formato)
{
    return QStringLiteral("Data Inválida de Acordo com o formato de data existente no  Painel de Control (") + formato
        + QStringLiteral(")");
}

// The rules the date control reads from a pattern and a separator, the order letters made
// by the general utilities as the control makes them.
RegrasData regras(const QString &formato, const QString &separador)
{
    DefRegionais r = DefRegionais::portugal();
    r.FormatoDataCurta = formato;
    // Both separator fields are set alike, so that no Portuguese separator is left behind when a
    // row uses another one.
    r.SeparadorData = r.SeparadorDataOriginal = separador;
    // Must exist before CreateStrPos() runs: that call takes no arguments, so the row's pattern
    // can only reach it through the regional settings.
    RegionaisGuard guard(r);
    return RegrasData{EDiv().CreateStrPos(), separador, formato};
}

} // namespace

class TstInterpretaData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void interpretacao_data();
    void interpretacao();
};

// An empty amd with an empty message means a blank entry, and an empty amd with a message a
// refusal; interpretacao derives the state from this, so a new row must fill the columns
// accordingly.
void TstInterpretaData::interpretacao_data()
{
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QString>("separador");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("amd");      // "" when blank or refused
    QTest::addColumn<QString>("conteudo"); // entry form
    QTest::addColumn<QString>("mensagem"); // "" when accepted or blank

    const QString dmy = QStringLiteral("dd/MM/yyyy"), b = QStringLiteral("/");
    QTest::newRow("d/m/yyyy") << dmy << b << "5/3/2024" << "2024-03-05" << "05/03/2024" << "";
    // Without separators the digits are cut by the order and widths of the pattern: 05, 03, 2024.
    QTest::newRow("digits only") << dmy << b << "05032024" << "2024-03-05" << "05/03/2024" << "";
    QTest::newRow("day and month: this year") << dmy << b << "0503" << "2026-03-05" << "05/03/2026" << "";
    // Only the day is given, so month 12 and year 2026 come from today.
    QTest::newRow("day only") << dmy << b << "5" << "2026-12-05" << "05/12/2026" << "";
    QTest::newRow("empty") << dmy << b << "" << "" << "" << "";
    QTest::newRow("blanks") << dmy << b << "   " << "" << "" << "";
    // Cut as 05, 03 and 24; a short year is refused, not completed with a century.
    QTest::newRow("two-digit year") << dmy << b << "050324" << "" << "" << kDataInvalida;
    // The cut is by fixed widths, so this reads as day 53 and is refused; it is not taken as
    // 5/3/2024.
    QTest::newRow("day 53") << dmy << b << "532024" << "" << "" << foraDoFormato(dmy);
    // A part missing at the end is filled from today even after a separator, while an empty piece
    // before a filled one is refused, as the next two rows show.
    QTest::newRow("day and separator") << dmy << b << "12/" << "2026-12-12" << "12/12/2026" << "";
    QTest::newRow("two separators together") << dmy << b << "5//2024" << "" << "" << foraDoFormato(dmy);
    QTest::newRow("leading separator") << dmy << b << "/5/2024" << "" << "" << foraDoFormato(dmy);
    // Day 31 and month 4 are each in range, but the calendar has no such day. That gives the short
    // message; a part out of its range gives the one that names the pattern.
    QTest::newRow("31 April") << dmy << b << "31/04/2024" << "" << "" << kDataInvalida;
    QTest::newRow("29 February 2023") << dmy << b << "29/02/2023" << "" << "" << kDataInvalida;
    QTest::newRow("29 February 2024") << dmy << b << "29/02/2024" << "2024-02-29" << "29/02/2024" << "";
    QTest::newRow("year 0000") << dmy << b << "5/3/0000" << "" << "" << foraDoFormato(dmy);
    // Years before 1000 are refused, with the short message here and the pattern message for 0000;
    // 1/1/1000 below is the first date accepted.
    QTest::newRow("year 0999") << dmy << b << "5/3/0999" << "" << "" << kDataInvalida;
    QTest::newRow("month 13") << dmy << b << "5/13/2024" << "" << "" << foraDoFormato(dmy);
    QTest::newRow("day 0") << dmy << b << "0/3/2024" << "" << "" << foraDoFormato(dmy);
    QTest::newRow("letter after the day: range passes, calendar refuses")
        << dmy << b << "5a/3/2024" << "" << "" << kDataInvalida;
    QTest::newRow("letters only in the month") << dmy << b << "5/ma/2024" << "" << "" << foraDoFormato(dmy);
    QTest::newRow("five-digit year cut") << dmy << b << "5/3/20245" << "2024-03-05" << "05/03/2024" << "";
    QTest::newRow("fourth piece ignored") << dmy << b << "5/3/2024/9" << "2024-03-05" << "05/03/2024" << "";
    QTest::newRow("first date") << dmy << b << "1/1/1000" << "1000-01-01" << "01/01/1000" << "";
    QTest::newRow("last date") << dmy << b << "31/12/9999" << "9999-12-31" << "31/12/9999" << "";
    QTest::newRow("blanks inside pieces") << dmy << b << " 5/ 3 /2024" << "2024-03-05" << "05/03/2024" << "";

    const QString pt = QStringLiteral("dd-MM-yyyy"), h = QStringLiteral("-");
    QTest::newRow("portugal") << pt << h << "5-3-2024" << "2024-03-05" << "05-03-2024" << "";
    // Only the configured separator splits the text, so slashes are not understood where a hyphen
    // is set.
    QTest::newRow("portugal, another separator typed")
        << pt << h << "05/03/2024" << "" << "" << foraDoFormato(pt);
    // The separator setting wins over the character in the pattern, both for splitting the text
    // and for writing the entry form.
    QTest::newRow("pattern with - under separator /")
        << pt << b << "05/03/2024" << "2024-03-05" << "05/03/2024" << "";

    QTest::newRow("ymd digits") << "yyyy-MM-dd" << h << "20240305" << "2024-03-05" << "2024-03-05" << "";
    // The four digits fill the year because it comes first in this order; month 12 and day 10 come
    // from today.
    QTest::newRow("ymd year only") << "yyyy-MM-dd" << h << "2024" << "2024-12-10" << "2024-12-10" << "";
    QTest::newRow("mdy digits") << "MM/dd/yyyy" << b << "03052024" << "2024-03-05" << "03/05/2024" << "";
    QTest::newRow("mdy pieces") << "MM/dd/yyyy" << b << "3/5/2024" << "2024-03-05" << "03/05/2024" << "";
    // The parts are not swapped to rescue a date: 13 stands in the month's place and is refused,
    // although 13 May exists.
    QTest::newRow("mdy day 13 as month") << "MM/dd/yyyy" << b << "13/5/2024" << "" << ""
                                         << foraDoFormato("MM/dd/yyyy");
    // The year is cut where the pattern has it: 05, 2024, 03 gives day 5, month 3.
    QTest::newRow("dym digits") << "dd-yyyy-MM" << h << "05202403" << "2024-03-05" << "05-2024-03" << "";
    QTest::newRow("myd digits") << "MM-yyyy-dd" << h << "03202405" << "2024-03-05" << "03-2024-05" << "";
    QTest::newRow("ydm digits") << "yyyy-dd-MM" << h << "20240503" << "2024-03-05" << "2024-05-03" << "";
    QTest::newRow("yyyy.MM.dd") << "yyyy.MM.dd" << "." << "2024.3.5" << "2024-03-05" << "2024.03.05" << "";
}

void TstInterpretaData::interpretacao()
{
    QFETCH(QString, formato);
    QFETCH(QString, separador);
    QFETCH(QString, texto);
    QFETCH(QString, amd);
    QFETCH(QString, conteudo);
    QFETCH(QString, mensagem);

    const InterpretacaoData r = InterpretaData(texto, regras(formato, separador), kHoje);
    QCOMPARE(r.ConteudoAMD, amd);
    QCOMPARE(r.Conteudo, conteudo);
    QCOMPARE(r.mensagem, mensagem);
    // A date means accepted, neither date nor message means blank, and a message alone means
    // refused.
    const auto estado = !amd.isEmpty()      ? InterpretacaoData::Estado::Aceite
        : mensagem.isEmpty()                ? InterpretacaoData::Estado::Vazio
                                            : InterpretacaoData::Estado::Recusado;
    QCOMPARE(r.estado, estado);
}

ZELVANI_TEST_GUILESS_MAIN(TstInterpretaData)
#include "tst_interpreta_data.moc"
