#pragma once
// A whole restore's archive into a new database, as data only (completa/leitura_script.h).

#include "completa/empresa_completa.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

namespace EmpresaCompleta {

// The archive's rows restored into `destino` (an empty database made for it, owned as the live
// one): the structure made there by the program's schema pass, the archive refused (before any
// row) when its list of contents carries code the program's own schema does not have or rows of
// a table the program does not know, then its rows read from pg_restore's data-only script and
// loaded by the owner role over several connections at once, the indexes made the same way
// (each step committed: until the caller renames it into place the database is nobody's, and a
// failure is the caller's to drop). No statement text of the archive reaches the
// server. Fails when the dump is damaged: pg_restore is stopped before the dump's last block
// reaches it.
//
// The server tools and the loaders run on threads of their own; the window's thread goes on
// from their end (FimTarefas::terminadas) through its own event loop and never waits in one of
// its own. `copia` and the work folder `pasta` stay until concluida().
class Restauro : public QObject {
    Q_OBJECT
public:
    Restauro(const EstadoLogin &login, const QString &pasta, const ArquivoCopia &copia, const QString &destino,
             QObject *parent = nullptr);
    // Gone before its end (the program closes): the loaders still at work are stopped, their
    // statements cancelled on the server, before they and the tools are joined here.
    ~Restauro() override;
    Restauro(const Restauro &) = delete;
    Restauro &operator=(const Restauro &) = delete;

    // The steps up to the first wait; concluida() follows through the event loop, once, never
    // from within this call. Once only.
    void comeca();
    // After concluida(): how it ended. What a step threw is thrown again here.
    Resultado resultado() const;
    // After a restore that succeeded: the tables (their names on the server) whose statistics are
    // still to be gathered, the caller's after the swap.
    QStringList estatisticasAdiadas() const;

signals:
    // The structure ready: the loaders begin the rows.
    void linhas();
    // Every thread of the restore ended, its connections closed and its files removed.
    void concluida();

private:
    struct Estado;
    void lista();
    void fazEstrutura();
    void estrutura();
    void carga();
    void conclui();
    template <class Passo>
    void protegido(Passo passo);
    void acaba(Resultado r, std::exception_ptr excepcao = {});
    void entrega();

    std::unique_ptr<Estado> m;
};

} // namespace EmpresaCompleta
