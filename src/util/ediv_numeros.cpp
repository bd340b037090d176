#include "util/ediv.h"

QString EDiv::Zerar(QString &Texto, int Nchar, QString &Caracter, bool blnZerarEsquerda)
{
    if (Caracter.isEmpty())
        Caracter = QStringLiteral("0");
    if (Nchar < 0)
        return QString();
    QString t = TrimBrancos(Texto);
    if (t.size() > Nchar) {
        Texto = Texto.left(Nchar);
        t = TrimBrancos(Texto);
    }
    if (t.size() == Nchar)
        return Texto;
    const QString enche(Nchar - t.size(), Caracter.at(0));
    return blnZerarEsquerda ? enche + t : t + enche;
}

QString EDiv::Zerar(const QString &Texto, int Nchar, QChar Caracter, bool blnZerarEsquerda)
{
    QString texto = Texto;
    QString caracter(Caracter);
    return Zerar(texto, Nchar, caracter, blnZerarEsquerda);
}
