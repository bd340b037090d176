#pragma once
// The whole save of one trip: one transaction on the connection given, writing the header, legs
// and centre rows through the store. Saves on several workstations run side by side; the `Locker`
// row, taken after every row is written and held until the commit, orders their ends, and a new
// trip takes its number there, in that turn.

#include "movements/viagens_dados.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// A trip as the screen hands it to the save, every value already converted.
struct ViagemDados {
    ViagemCabecalho cabecalho;
    QList<ViagemLinha> linhas;   // top to bottom
    QList<ViagemCCusto> centros; // top to bottom
    // The version of the stored trip the screen shows (ViagemGuardada::Versao); empty: none
    // checked (a new trip, the import).
    QString versao;
};

namespace Viagens {

// The steps of a save, in the order they run inside its transaction, but for the Locker row:
// a stored trip takes it last, right before its commit (reported after DataDias); a new trip
// takes it with its number after its documents (reported before DataDias), or first when the
// one-by-one writers write it.
enum class PassoGravacao {
    Bloqueio,       // Locker row taken
    Cabecalho,      // header written (a stored trip's number known)
    MarcaLinhas,    // the trip's legs marked "S"
    Linha,          // one leg written (once per leg)
    PurgaLinhas,    // first purge
    MarcaCentros,   // the trip's centre rows marked "S"
    Centro,         // one centre row written (once per row)
    PurgaCentros,   // second purge
    Documentos,     // new documents taken in
    DataDias,       // date and days set; the commit comes next
};

// Called after each step with the trip's number (a new trip's label until it has one); an
// exception it raises takes the save down the failure road like any failing step.
using ObservadorGravacao = std::function<void(PassoGravacao passo, const QString &processo)>;

// The text written into the Locker row while a save runs (first 100 characters).
QString TextoBloqueio(const QString &rotulo, const QString &login);

// Saves the trip shown under `rotulo` (its number, or NovoRegisto) and returns its number.
// Commits on success; on any failure rolls back, so the database is exactly as before, and
// raises RuntimeError. `opcao` names the caller in the activity log, `login` in the Locker row.
// A stored trip whose header, legs or centre rows another workstation changed since the screen
// read version `dados.versao` is not saved: RegistoAlterado, raised when its header is written,
// before anything else; one deleted meanwhile whose number the numbering would not give again
// (the tables restored from a copy without it and the trips after it) is not saved either:
// RegistoApagado. A lock another session keeps past Bloqueios::limite() ends the save with
// EsperaExcedida, naming who holds it. A save the server ends against another one (a deadlock,
// a number taken meanwhile) is tried once more, its turn taken first; a second such end raises
// RepetirOperacao in Portuguese. `versaoGravada`, when given, receives the saved trip's version.
QString GravaViagemCompleta(const QSqlDatabase &db, const QString &opcao, const QString &login,
                            const QString &rotulo, const ViagemDados &dados,
                            const ObservadorGravacao &observador = {}, QString *versaoGravada = nullptr);

} // namespace Viagens
