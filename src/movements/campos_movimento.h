#pragma once
// Small pieces the card and budget screens build their forms with.

#include "util/sessao.h"

#include <QPushButton>
#include <QSqlDatabase>
#include <QString>
#include <QWidget>

namespace CamposMovimento {

inline QSqlDatabase bd()
{
    return QSqlDatabase::database(LigacaoGeral, false);
}

// Enter on a marked field moves to the next one.
inline void marca(QWidget *w)
{
    w->setProperty("Tag", QStringLiteral("1"));
}

inline QPushButton *botao(const char *nome, const QString &texto, QWidget *pai)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    // Enter moves between the fields: no button answers it by default.
    b->setAutoDefault(false);
    return b;
}

} // namespace CamposMovimento
