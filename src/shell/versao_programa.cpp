#include "shell/versao_programa.h"

#include "app/adatabase.h"

#include <QStringList>

QString TextoVersao()
{
    // The stamp is three numbers of four digits each.
    const QString carimbo = ADataBase::VersaoPrograma();
    QStringList partes;
    for (int i = 0; i < 3; ++i)
        partes << QString::number(carimbo.mid(i * 4, 4).toInt());
    return QStringLiteral("Versão ") + partes.join(u'.');
}
