#pragma once
// The click of an e-mail button of the trip screen: composes the mail from the screen and the
// master rows on the shared connection, hands each message to the desktop's mail program and
// logs each one opened.

#include "movements/viagens_dialogos.h"
#include "movements/viagens_email.h"

class frmMovViagens;

namespace Viagens {

// The screen's state as the mails read it.
InstantaneoEmail InstantaneoDoEcra(const frmMovViagens &ecra);

void EnviaEmail(EmailViagem qual, frmMovViagens &ecra);

} // namespace Viagens
