#pragma once
// Reads a vCard address book (2.1, 3.0, 4.0): the contacts with their address and the
// distribution lists with their members' addresses, as the address picker lists them.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct ContactoVcard {
    QString nome;  // the card's FN, else given name and family name
    QString email; // a contact's first usable address; a list's members joined by ", "
};

// Every card of the book in file order, those without an address included; nothing with
// `erro` set when the text holds no vCard.
std::optional<QList<ContactoVcard>> leContactosVcard(const QByteArray &dados, QString &erro);
