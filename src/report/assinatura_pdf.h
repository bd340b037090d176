#pragma once
// Signs a PDF file in place with the company's certificate: a detached CMS signature
// (SHA-256) over the byte ranges of a signature dictionary, as PDF readers check it.
// Widget-free; the certificate and its key come from the stored PKCS#12 bytes, in memory only.

#include <QByteArray>
#include <QString>

class AssinaturaPdf {
public:
    struct Pedido {
        QByteArray pkcs12;   // the .pfx file's bytes
        QString senha;       // its pass phrase, in clear
        QString local;       // the place shown with the signature
        QString razao;       // the reason shown with the signature
    };

    // Signs the file at `caminho`; a file that cannot be signed is left as it was. False with
    // the reason in `erro`.
    static bool SignPDF(const QString &caminho, const Pedido &pedido, QString &erro);
};
