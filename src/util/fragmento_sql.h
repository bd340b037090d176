#pragma once
// A piece of SQL text with `?` placeholders and the values that go into them, in order.
// Whatever a caller adds to a statement (a filter, a join, extra conditions, a whole
// statement) travels this way, so that values always reach the server bound, never spliced
// into the text. Table and column names stay program constants in the text.

#include <QMetaType>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <utility>

struct FragmentoSql {
    QString texto;
    QVariantList valores;

    FragmentoSql() = default;
    // A text without values (or with them) converts on its own, so plain constants read naturally.
    FragmentoSql(QString sql, QVariantList vals = {}) : texto(std::move(sql)), valores(std::move(vals)) {}
    FragmentoSql(const char *sql) : texto(QString::fromUtf8(sql)) {}

    // True when the text is empty or only blanks (U+0020).
    bool emBranco() const
    {
        for (const QChar c : texto)
            if (c != u' ')
                return false;
        return true;
    }

    FragmentoSql &operator+=(const FragmentoSql &outro)
    {
        texto += outro.texto;
        valores += outro.valores;
        return *this;
    }
    friend FragmentoSql operator+(FragmentoSql a, const FragmentoSql &b) { return a += b; }

    // Binds the values, in order, to a query already prepared with this text.
    void ligar(QSqlQuery &query) const
    {
        for (const QVariant &v : valores)
            query.addBindValue(v);
    }
};

Q_DECLARE_METATYPE(FragmentoSql)
