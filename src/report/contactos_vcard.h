#pragma once
// Reads a vCard address book (2.1, 3.0, 4.0): the contacts with their address and the
// distribution lists with their members' addresses, as the address picker lists them. What is
// built is bounded by the limits below, whatever the book holds.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct ContactoVcard {
    QString nome;  // the card's FN, else given name and family name
    QString email; // a contact's first usable address; a list's members joined by ", "
};

namespace LimitesVcard {
inline constexpr qint64 Livro = qint64(32) << 20;    // bytes of the book
inline constexpr qsizetype Linha = qsizetype(4) << 20; // bytes of one line, its folds joined
inline constexpr int Contactos = 100000;
inline constexpr int MembrosLista = 10000;
inline constexpr int MembrosLivro = 100000;           // of all the lists together
inline constexpr qsizetype EnderecosLista = 1000000;  // characters of one list's joined addresses
inline constexpr qsizetype EnderecosLivro = 4000000;  // of all the lists together
} // namespace LimitesVcard

// Every card of the book in file order, those without an address included. Nothing, with `erro`
// set, when the text holds no vCard or passes a limit ("O livro de endereços <nome> não pode
// ser lido: <motivo>."); `nome` is the book's file name for the messages.
std::optional<QList<ContactoVcard>> leContactosVcard(const QByteArray &dados, QString &erro,
                                                     const QString &nome = {});

// The book in the file `caminho`, refused unread past LimitesVcard::Livro.
std::optional<QList<ContactoVcard>> leLivroVcard(const QString &caminho, QString &erro);
