#include "report/rodape_listagem.h"

#include "app/adatabase.h"
#include "report/cprinter.h"
#include "util/conversao_regional.h"
#include "util/ediv.h"
#include "util/relogio.h"

namespace {

// VB's Val of a value's text: the leading number, "." as the decimal point.
double numeroInicial(const QVariant &v)
{
    const QString t = v.toString().trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+'))
        ++i;
    bool ponto = false;
    while (i < t.size() && (t.at(i).isDigit() || (t.at(i) == u'.' && !ponto))) {
        ponto = ponto || t.at(i) == u'.';
        ++i;
    }
    return t.left(i).toDouble();
}

} // namespace

QString linhaVersaoRodape(const QString &carimbo)
{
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
        p.pLine(p.mY() - 14, x, p.mY() - 14, numeroInicial(direita), 1);
    } catch (...) {
    }
    try {
        p.l(linhaVersaoRodape(ADataBase::VersaoPrograma()), p.mY() - 10, x);
    } catch (...) {
    }
    try {
        QString texto = QStringLiteral("Data Emissão : ");
        if (data.trimmed().isEmpty()) {
            const QDateTime agora = Relogio::actual().agora();
            texto += ConversaoRegional::formatarData(agora.date()) + u' '
                     + EDiv::partilhado().GHora(QVariant(agora.time()), true, false) + u' ' + trailing;
        } else {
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
