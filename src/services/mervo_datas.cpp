// Date and period helpers of the common services: periodicities, minutes of a time, month ends,
// weekday names, the date-range phrase of report headings and the repair of impossible dates.
#include "services/mervo.h"
#include "util/ediv.h"

#include <array>

namespace {

// n / d as a whole number, halves to the even neighbour.
int divideArredondaPar(int n, int d)
{
    // d must be positive, since twice the remainder is compared with d itself. With 5 / 2, q is 2
    // and the doubled remainder equals d, so the even q stays; with 3 / 2, q is 1 and the tie
    // moves on to 2.
    const int q = n / d, r = n % d; // q toward zero
    const int dobro = 2 * (r < 0 ? -r : r);
    if (dobro < d)
        return q;
    // The sign comes from the operands because q may be 0: -2 / 3 leaves q at 0 and must become
    // -1, not 1.
    const int afastado = q + ((n < 0) != (d < 0) ? -1 : 1);
    if (dobro > d)
        return afastado;
    return q % 2 == 0 ? q : afastado;
}

} // namespace

// Pairs of key and label, each closed by a semicolon. The keys must match the rules in
// Periodicidade_Dias, which returns 0 for a key it does not have.
QString Mervo::Periodicidade_Lista()
{
    return QStringLiteral("DIA:Diário;SEMANA:Semanal;QUINZE:Quinzenal;MES:Mensal;TRIMESTRE:Trimestral;"
                          "QUADRIMESTRE:Quadrimestral;SEMESTRE:Semestral;ANO:Anual;");
}

// Counts in the unit of the periodicity, not in days. A result of 0 has several meanings: a blank
// or unusable date, an unknown key, or a difference that rounds down, such as 1 month for
// TRIMESTRE.
int Mervo::Periodicidade_Dias(const QString &strTipoPeriodicidade, const QString &strDataInicial,
                              const QString &strDataFinal)
{
    if (EDiv::TrimBrancos(strDataInicial).isEmpty() || EDiv::TrimBrancos(strDataFinal).isEmpty())
        return 0;
    struct Regra {
        const char16_t *chave;
        const char16_t *intervalo;
        int divisor; // 1: the difference plus `soma`
        int soma;
    };
    // DIA and MES add 1 so that both ends count: the same day twice gives 1. `soma` has no effect
    // where the divisor is above 1.
    static constexpr std::array<Regra, 8> regras{{{u"DIA", u"d", 1, 1},
                                                  {u"SEMANA", u"ww", 1, 0},
                                                  {u"QUINZE", u"ww", 2, 0},
                                                  {u"MES", u"m", 1, 1},
                                                  {u"TRIMESTRE", u"m", 3, 0},
                                                  {u"QUADRIMESTRE", u"m", 4, 0},
                                                  {u"SEMESTRE", u"m", 6, 0},
                                                  {u"ANO", u"yyyy", 1, 0}}};
    const QString tipo = strTipoPeriodicidade.toUpper();
    for (const Regra &r : regras) {
        if (tipo != QStringView(r.chave))
            continue;
        EDiv &ediv = EDiv::partilhado();
        const QString inicio = ediv.PData(strDataInicial), fim = ediv.PData(strDataFinal);
        // PData has already told the user why a date is unusable.
        if (inicio.isEmpty() || fim.isEmpty())
            return 0;
        const QVariant diferenca = ediv.PData_DateDiff(QString::fromUtf16(r.intervalo), inicio, fim, 0, 0);
        if (!diferenca.isValid())
            return 0;
        const int n = diferenca.toInt();
        // Five months in TRIMESTRE give 5 / 3, rounded to 2; five weeks in QUINZE are a tie at 2.5
        // and also give 2.
        return r.divisor > 1 ? divideArredondaPar(n, r.divisor) : n + r.soma;
    }
    return 0;
}

// The first two characters are the hours, so "08" contributes 480. If they are not a whole number
// they count as 0, leaving just what PData_Day reads from the string.
int Mervo::ConverteHora_Minutos(const QString &strHora)
{
    bool ok = false;
    const int horas = EDiv::TrimBrancos(strHora.left(2)).toInt(&ok);
    return (ok ? horas * 60 : 0) + EDiv::partilhado().PData_Day(strHora);
}

QString Mervo::Data_AdicionaMes(int intNumMesesADD, const QString &strDatabase)
{
    EDiv &ediv = EDiv::partilhado();
    QString inicio, fim;
    ediv.GetDataIniFimParaMovs(inicio, fim, QString::number(ediv.PData_Year(strDatabase)),
                               QString::number(ediv.PData_Month(strDatabase)));
    if (intNumMesesADD == 0)
        return fim;
    // Months are added to the first day, so a short month cannot cut the day. From a January base,
    // 1 goes to 1 March and back one day to the end of February; -1 adds no month and gives 31
    // December.
    return ediv.PData_DateAdd(QStringLiteral("d"), -1,
                              ediv.PData_DateAdd(QStringLiteral("m"), double(intNumMesesADD) + 1, inicio));
}

QString Mervo::Dias_Semana_str(const QString &strGData, bool blnDiaCompleto)
{
    // Both lists run from Monday to Sunday, in step with the weekday number requested below.
    static const std::array<const char16_t *, 7> completos{u"Segunda-feira", u"Terça-feira", u"Quarta-feira",
                                                          u"Quinta-feira",  u"Sexta-feira", u"Sábado",
                                                          u"Domingo"};
    static const std::array<const char16_t *, 7> curtos{u"SEG", u"TER", u"QUA", u"QUI", u"SEX", u"SAB", u"DOM"};
    // Weekday number with Monday as 1; an unreadable date has none.
    const QVariant dia = EDiv::partilhado().DtFormat(strGData, QStringLiteral("w"), 2, 0);
    bool ok = false;
    const int n = dia.toString().toInt(&ok);
    // The range check also guards the index n - 1 into the seven names.
    if (!ok || n < 1 || n > 7)
        return QString();
    return QString::fromUtf16(blnDiaCompleto ? completos[n - 1] : curtos[n - 1]);
}

// Each phrase opens with a space so that it can follow a heading directly. Trimming serves just
// the test; the dates are inserted as received.
QString Mervo::Gerar_Texto_Print_Datas(const QString &strGDataInicial, const QString &strGDataFinal)
{
    const bool temInicio = !EDiv::TrimBrancos(strGDataInicial).isEmpty();
    const bool temFim = !EDiv::TrimBrancos(strGDataFinal).isEmpty();
    if (temInicio && temFim)
        return QStringLiteral(" entre ") + strGDataInicial + QStringLiteral(" e ") + strGDataFinal;
    if (temInicio)
        return QStringLiteral(" a partir de ") + strGDataInicial;
    if (temFim)
        return QStringLiteral(" até ") + strGDataFinal;
    return QString();
}

// Shifts the day until the date is valid, leaving year and month alone: 31 February with -1 passes
// 30 and stops at 29 or 28, depending on the year.
QString Mervo::ValidarData(const QString &strData, int intDiasParaCorreccao)
{
    if (strData.isEmpty())
        return QString();
    EDiv &ediv = EDiv::partilhado();
    QString texto = strData;
    // A month has at most 31 days: a correction that has not reached a valid day by then
    // (0, or one moving away from the valid days) never will.
    for (int movimentos = 0; !ediv.PData_IsDate(texto); ++movimentos) {
        // Reached after the validity test, so the result of the 31st move is still examined.
        if (movimentos == 31)
            return QString();
        // The sum is made in 64 bits so that a large correction cannot overflow it.
        const qint64 dia = qint64(ediv.PData_Day(texto)) + intDiasParaCorreccao;
        texto = texto.left(8) + EDiv::Zerar(QString::number(dia), 2);
    }
    return texto;
}
