#pragma once
// Hands the report engine its output roads (PDF export and mailing, the spreadsheet exports,
// the surface's e-mail road) and the utilities their address picker. The program calls it at
// start; tests that need the roads call it themselves.

namespace SaidasPrograma {

void instalar();

} // namespace SaidasPrograma
