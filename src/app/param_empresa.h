#pragma once
// `Carrega_ParamEmpresa`: the company's globals from the parameters row, at the main window's
// load (and again after the general parameters are saved).

#include "services/ligacao.h"

// Reads the row of `ParamGeral` with the lowest numregisto on `conn` into DadosEmpresa: name,
// taxpayer number, SSL flag (IntToBool of Email_SSL, with its own message for a value other
// than 1, 0 or -1) and port. Each value on its own: a Null or unreadable column leaves its
// global as it was. Without a row, or when the read fails, nothing changes. Hourglass meanwhile.
void Carrega_ParamEmpresa(const Ligacao &conn);
