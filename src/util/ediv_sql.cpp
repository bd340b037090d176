// SQL text builders and the one-field reads.
#include "util/ediv.h"

#include "util/transaccao.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

struct TextoValor {
    QString texto;
    bool entreAspas = false;
};

// A value as SQL text. A Boolean element is replaced by the integer it is written as.
TextoValor textoValor(QVariant &valor)
{
    if (!valor.isValid() || valor.isNull())
        return {QStringLiteral("NULL")};
    if (valor.metaType() == QMetaType::fromType<Moeda>())
        return {valor.value<Moeda>().textoPonto()};
    switch (valor.typeId()) {
    case QMetaType::Bool:
        valor = QVariant(valor.toBool() ? -1 : 0);
        return {valor.toString()};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return {valor.toString()};
    case QMetaType::Double:
    case QMetaType::Float:
        return {QString::number(valor.toDouble(), 'g', QLocale::FloatingPointShortest)};
    case QMetaType::QDate:
        return {valor.toDate().toString(QStringLiteral("yyyy-MM-dd")), true};
    case QMetaType::QDateTime: {
        const QDateTime dt = valor.toDateTime();
        QString t = dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        if (dt.time() != QTime(0, 0))
            t += dt.time().toString(QStringLiteral(" HH:mm:ss"));
        return {t, true};
    }
    case QMetaType::QTime:
        return {valor.toTime().toString(QStringLiteral("HH:mm:ss")), true};
    default: {
        QString t = valor.toString();
        return {t.replace(u'\'', QStringLiteral("''")), true};
    }
    }
}

} // namespace

QString EDiv::InsertSQL(const QString &Tabela, const QStringList &ACampos, QVariantList &AValores)
{
    QString campos;
    for (qsizetype i = 1; i < ACampos.size(); ++i)
        campos += ACampos.at(i) + u',';
    campos.chop(1);

    QString valores;
    for (qsizetype i = 1; i < AValores.size(); ++i) {
        const TextoValor v = textoValor(AValores[i]);
        valores += v.entreAspas ? u'\'' + v.texto + QStringLiteral("' , ") : v.texto + QStringLiteral(" , ");
    }
    // One blank stays after the last value.
    valores.chop(2);
    return QStringLiteral("INSERT INTO ") + TrimBrancos(Tabela) + QStringLiteral(" (") + campos
           + QStringLiteral(") VALUES (") + valores + u')';
}

QString EDiv::UpdateSQL(const QString &Tabela, const QStringList &ACampos, QVariantList &AValores,
                        const QString &sWhere)
{
    QString atribuicoes;
    for (qsizetype i = 1; i < ACampos.size() && i < AValores.size(); ++i) {
        const TextoValor v = textoValor(AValores[i]);
        atribuicoes += ACampos.at(i) + u'=' + (v.entreAspas ? u'\'' + v.texto + u'\'' : v.texto) + u',';
    }
    atribuicoes.chop(1);
    return QStringLiteral("UPDATE ") + Tabela + QStringLiteral(" SET ") + atribuicoes + u' ' + sWhere;
}

bool EDiv::RunSQL(const QSqlDatabase &conn, const FragmentoSql &strSQL)
{
    if (!conn.isOpen())
        return false;
    QSqlQuery q(conn);
    return executaIsolado(q, conn, strSQL);
}

QVariant EDiv::GetFieldValue(const QSqlDatabase &connTemp, const FragmentoSql &strSQL, const QString &strField)
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    const QVariant nulo = QVariant::fromValue(nullptr);
    if (!connTemp.isOpen())
        return nulo;
    QSqlQuery q(connTemp);
    if (!executaIsolado(q, connTemp, strSQL))
        return nulo;
    if (!q.next())
        return QVariant();
    const int i = q.record().indexOf(strField);
    if (i < 0 || q.isNull(i))
        return nulo;
    return q.value(i);
}

QVariant EDiv::IsNulo(const QVariant &Value1, const QVariant &Value2)
{
    return Value1.isValid() && Value1.isNull() ? Value2 : Value1;
}
