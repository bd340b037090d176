#pragma once

// Makes every database connection still registered close when the application object goes
// (once per process; call it once that object exists). Left to the end of the process, a
// driver was destroyed after its libraries had cleaned up, which freed memory twice.
void FechaLigacoesAoSair();
