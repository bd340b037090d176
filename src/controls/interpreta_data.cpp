/*
 * Turns a typed date into "yyyy-MM-dd" by the order of the letters D, M and Y in the rules. The
 * text is split at the separator or, without one, at fixed positions; blank parts are filled from
 * hoje, and the parts are checked one by one and then as a whole date. The result is either
 * accepted, with both the normalised entry and the yyyy-MM-dd form, or refused with a message; a
 * blank text returns a default result.
 */
#include "controls/interpreta_data.h"

#include "util/ediv.h"

#include <array>

namespace {

// The leading number of a text ("5a" 5, "ma" 0, "-3" -3).
int numeroInicial(const QString &t)
{
    qsizetype i = 0;
    while (i < t.size() && t[i] == u' ')
        ++i;
    bool negativo = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negativo = t[i] == u'-';
        ++i;
    }
    // Digits stop being read once n reaches 100000, so a long text cannot overflow: "1234567"
    // gives 123456.
    int n = 0;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9' && n < 100000; ++i)
        n = n * 10 + (t[i].unicode() - u'0');
    return negativo ? -n : n;
}

bool soDigitos(const QString &t)
{
    if (t.isEmpty())
        return false;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Characters `inicio` (1-based) to `fim` of the text, trimmed of blanks.
QString pedaco(const QString &t, int inicio, int fim) { return EDiv::TrimBrancos(t.mid(inicio - 1, fim - inicio + 1)); }

InterpretacaoData recusa(const QString &mensagem)
{
    InterpretacaoData r;
    r.estado = InterpretacaoData::Estado::Recusado;
    r.mensagem = mensagem;
    return r;
}

} // namespace

InterpretacaoData InterpretaData(const QString &texto, const RegrasData &regras, QDate hoje)
{
    if (EDiv::TrimBrancos(texto).isEmpty())
        return {};

    QString ordem = regras.ordem;
    ordem.remove(u'-');
    // An order such as "D-M-Y" has become "DMY"; the cap of 3 keeps the loops below inside partes.
    const qsizetype n = qMin<qsizetype>(ordem.size(), 3);

    // Parts not found stay empty and are later taken from today: "15/3" in the order DMY with "/"
    // gets the current year.
    std::array<QString, 3> partes;
    if (!regras.separador.isEmpty() && texto.contains(regras.separador)) {
        QStringList pecas;
        EDiv::FastStripString(texto, regras.separador, pecas);
        for (qsizetype i = 0; i < 3 && i < pecas.size(); ++i)
            partes[i] = pecas[i];
    } else {
        // In the order DMY, "15032024" is cut into 15, 03 and 2024. A text of just "15" leaves the
        // month and year empty.
        const QStringView o(ordem);
        if (o.startsWith(u"YMD") || o.startsWith(u"YDM"))
            partes = {pedaco(texto, 1, 4), pedaco(texto, 5, 6), pedaco(texto, 7, 8)};
        else if (o.startsWith(u"DYM") || o.startsWith(u"MYD"))
            partes = {pedaco(texto, 1, 2), pedaco(texto, 3, 6), pedaco(texto, 7, 8)};
        else
            partes = {pedaco(texto, 1, 2), pedaco(texto, 3, 4), pedaco(texto, 5, 8)};
    }

    // Normalised: an empty part is today's, others padded with "0" or cut.
    for (qsizetype i = 0; i < n; ++i) {
        const QString parte = EDiv::TrimBrancos(partes[i]);
        switch (ordem[i].unicode()) {
        case u'D': partes[i] = parte.isEmpty() ? EDiv::Zerar(QString::number(hoje.day()), 2) : EDiv::Zerar(parte, 2); break;
        case u'M':
            partes[i] = parte.isEmpty() ? EDiv::Zerar(QString::number(hoje.month()), 2) : EDiv::Zerar(parte, 2);
            break;
        case u'Y': partes[i] = parte.isEmpty() ? EDiv::Zerar(QString::number(hoje.year()), 4) : EDiv::Zerar(parte, 4); break;
        default: break;
        }
    }

    const QString foraDoFormato =
        QStringLiteral("Data Inválida de Acordo com o formato de data existente no  Painel de Control (")
        + regras.formato + QStringLiteral(")");
    // Checks the parts separately, so 31 February still passes here; a year is refused if it reads
    // as 0.
    for (qsizetype i = 0; i < n; ++i) {
        const int v = numeroInicial(partes[i]);
        const QChar letra = ordem[i];
        if ((letra == u'D' && (v < 1 || v > 31)) || (letra == u'M' && (v < 1 || v > 12)) || (letra == u'Y' && v == 0))
            return recusa(foraDoFormato);
    }

    // A letter absent from the order leaves its string empty, which soDigitos refuses below.
    QString ano, mes, dia;
    for (qsizetype i = n - 1; i >= 0; --i) { // the first position carrying a letter wins
        switch (ordem[i].unicode()) {
        case u'Y': ano = partes[i]; break;
        case u'M': mes = partes[i]; break;
        case u'D': dia = partes[i]; break;
        default: break;
        }
    }
    const QString invalida = QStringLiteral("Data Inválida");
    // numeroInicial reads "5a" as 5, so the range check lets it through; the digit test stops it
    // here, and QDate stops days such as 31 February.
    if (!soDigitos(ano) || !soDigitos(mes) || !soDigitos(dia) || ano.size() != 4 || mes.size() != 2 || dia.size() != 2
        || !QDate(ano.toInt(), mes.toInt(), dia.toInt()).isValid())
        return recusa(invalida);
    const QString amd = ano + u'-' + mes + u'-' + dia;
    // Comparing as text works because the year has exactly four digits. A typed "24" was padded to
    // "0024" and is refused here.
    if (amd.left(4) < QStringLiteral("1000"))
        return recusa(invalida);

    InterpretacaoData r;
    r.estado = InterpretacaoData::Estado::Aceite;
    r.ConteudoAMD = amd;
    // Keeps the order of entry, so 15 March 2024 in DMY with "/" gives "15/03/2024".
    QStringList formaEntrada;
    for (qsizetype i = 0; i < n; ++i)
        formaEntrada << partes[i];
    r.Conteudo = formaEntrada.join(regras.separador);
    return r;
}
