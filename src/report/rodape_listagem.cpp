#include "report/rodape_listagem.h"

#include "app/adatabase.h"
#include "report/cprinter.h"
#include "report/numero_inicial.h"
#include "util/conversao_regional.h"
#include "util/ediv.h"
#include "util/relogio.h"

QString linhaVersaoRodape(const QString &carimbo)
{
    // Four digits per group, and toInt drops leading zeros: 000200050013 gives 2, 5 and 13. A
    // missing or non-numeric group gives 0.
    auto parte = [&](int i) { return QString::number(carimbo.mid(i * 4, 4).toInt()); };
    return QStringLiteral("      Zelvani (versão ") + parte(0) + u'.' + parte(1) + u'.' + parte(2)
           + QStringLiteral(" / Ostrel, Ldª)");
}

void Imprime_RodapeListagem(cPrinter &p, const QVariant &direita, const QVariant &esquerda, const QString &data,
                            const QString &trailing)
{
    const double x = esquerda.toDouble();
    try {
        p.setJumpLine(p.mY() - 14);
    } catch (...) {
    }
    try {
        p.PFont({}, 7.0, false);
    } catch (...) {
    }
    try {
        p.pLine(p.mY() - 14, x, p.mY() - 14, numeroInicial(direita.toString()), 1);
    } catch (...) {
    }
    try {
        p.l(linhaVersaoRodape(ADataBase::VersaoPrograma()), p.mY() - 10, x);
    } catch (...) {
    }
    try {
        QString texto = QStringLiteral("Data Emissão : ");
        if (data.trimmed().isEmpty()) {
            // One clock reading serves both date and time, so they cannot straddle midnight.
            const QDateTime agora = Relogio::actual().agora();
            texto += ConversaoRegional::formatarData(agora.date()) + u' '
                     + EDiv::partilhado().GHora(QVariant(agora.time()), true, false) + u' ' + trailing;
        } else {
            // No blank is added here, so `trailing` must bring its own separator.
            texto += data + trailing;
        }
        p.l(texto, p.mY() - 7, x);
    } catch (...) {
    }
    try {
        p.PFont({}, 8.0, false);
    } catch (...) {
    }
}
