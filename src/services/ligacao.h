#pragma once
// A connection variable: empty, or one database connection object. An object is a QPSQL
// QSqlDatabase under a connection name of its own; copies of the variable refer to the same
// object (as object references do), and when the last one lets go the connection is closed
// and its name removed. The shared connection `LigacaoGeral` is an object like any other,
// kept by name in Qt's registry: Ligacao::geral() refers to it without owning it, so opening
// it again or closing it happens through Mervo's members, never by a variable going away.

#include <QSqlDatabase>
#include <QString>

#include <memory>

class Ligacao {
public:
    // The empty variable.
    Ligacao() = default;
    // Refers, without owning, to a connection already registered under its name (the test
    // database's, a screen's own QSqlDatabase); an invalid one gives the empty variable.
    Ligacao(const QSqlDatabase &db);

    // A new unopened QPSQL connection object under a name of its own.
    static Ligacao nova();
    // The shared connection `LigacaoGeral` (whatever state it is in).
    static Ligacao geral();

    bool vazia() const { return !m_obj; }
    // True when the variable holds an object whose connection is open.
    bool aberta() const;
    // The connection (an invalid QSqlDatabase for the empty variable).
    QSqlDatabase bd() const;
    // The connection name ("" when empty).
    QString nome() const;
    // True when the object is the shared connection.
    bool ehGeral() const;
    // True when both variables hold the same object (or are both empty).
    bool mesmoObjecto(const Ligacao &outra) const { return m_obj == outra.m_obj || nome() == outra.nome(); }

    // Empties the variable; the object goes when no other variable holds it.
    void esvaziar() { m_obj.reset(); }

private:
    struct Objecto;
    explicit Ligacao(std::shared_ptr<Objecto> obj) : m_obj(std::move(obj)) {}
    std::shared_ptr<Objecto> m_obj;
};
