#pragma once
// One e-mail composed by the program (`COutLook`): shown in the user's mail program (a mailto:
// address, which carries no attachment) or sent straight through the company's SMTP server.

#include <QString>

class COutLook {
public:
    // With `Preview` the message opens in the mail program; otherwise it is sent with the
    // general parameters' server, login and sender, `strFileName` attached under the name
    // `strFilenameDescription` (its own name when blank). False, after the message, when
    // nothing could be shown or sent.
    bool SendOutLookEmail(bool Preview, const QString &Subject, const QString &Body, const QString &emailTO,
                          const QString &emailCC, const QString &strFileName, const QString &strFilenameDescription);

    // The mailto: address of a message (to, cc, subject, body followed by CR LF).
    static QString enderecoMailto(const QString &to, const QString &cc, const QString &subject, const QString &body);
};
