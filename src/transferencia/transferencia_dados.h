#pragma once
// The statements of the table-level copy and restore: the tables and columns of the company
// database as the server holds them (names spelt as the schema catalogue spells them), the
// rows streamed out and in through COPY on the transfer's own connection, and the additive
// column changes of a restore. Names that come from a file reach here already checked against
// the catalogue.

#include "app/adatabase.h"
#include "transferencia/ficheiro_tabela_dat.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct pg_conn;
class LeituraLimitada;
namespace VigiaLigacao {
class FluxoParaServidor;
}

namespace TransferenciaDados {

struct ColunaBd {
    QString nome;   // the catalogue's spelling when it knows the column
    QString nomePg; // as stored
    FicheiroTabelaDat::Genero genero = FicheiroTabelaDat::Genero::Texto;
    int tamanho = 0; // characters, for varchar and ciN
    bool dominioCi = false;
};

struct TabelaBd {
    QString nome;       // the catalogue's spelling (an unknown table keeps its stored name)
    QString nomePg;
    QString identidade; // stored name of the first identity column, "" when none
    QList<ColunaBd> colunas; // every column but the identity ones, in column order
};

// Base tables of the current schema, ordered by name without regard to case.
QList<TabelaBd> tabelas(const QSqlDatabase &db);

// The rows of `t` as the table list shows them when the screen opens. Another session holding the
// table whole past what is left of `leitura`'s bound: no count, and `bloqueio` names who holds it.
// Any other failure reads 0.
struct ContagemRegistos {
    std::optional<qint64> registos;
    QString bloqueio;
};
ContagemRegistos contaRegistos(LeituraLimitada &leitura, const TabelaBd &t);

// One row as COPY gives it: per column the text (bytes already decoded) or NULL.
struct LinhaTexto {
    QList<QByteArray> valores;
    QList<bool> nulos;
};
// Streams the rows of `t` (its `colunas`) in identity order to `linha`, inside the caller's
// transaction; a table without identity in the server's order.
void exportaLinhas(const QSqlDatabase &db, const TabelaBd &t, const std::function<void(const LinhaTexto &)> &linha);

// Begins the snapshot of a copy: every table read as of one moment.
void iniciaInstantaneo(const QSqlDatabase &db);

// Bounds the lock waits of the transaction open on `db` (a copy's or a restore's) as a save's.
void limitaEsperaBloqueio(const QSqlDatabase &db);

// --- Restore ---

// The rights rows and the activity log are replaced only as the owner role: the program's logins
// may neither empty nor lock them. For a restore that writes one of `tabelas` (catalogue names)
// the rest of the caller's transaction works as that role; a login that may not take it is
// refused before anything changes (RuntimeError naming the table).
class DonoDasTabelasGuardadas {
public:
    DonoDasTabelasGuardadas(const QSqlDatabase &db, const QStringList &tabelas);

private:
    std::optional<ADataBase::PapelDono> m_dono;
};

// A table that the restore's login may not replace, and who may.
struct TabelaRecusada {
    QString tabela; // the catalogue's name
    QString quem;   // "o administrador do servidor de base de dados", ...
    friend bool operator==(const TabelaRecusada &, const TabelaRecusada &) = default;
};
// Of `tabelas`, in their order, those the session's login of `db` may not replace: the rights
// rows and the activity log unless it may act as the owner role, and any table whose emptying
// the server refuses it. Asked before the restore, so that nothing is half-done; changes
// nothing (a transaction of its own, rolled back).
QList<TabelaRecusada> tabelasRecusadas(const QSqlDatabase &db, const QList<TabelaBd> &tabelas);

// What a data file asks of its table's structure before its rows go in.
struct MudancaEstrutura {
    struct Acrescimo {
        QString coluna; // the catalogue's name
        QString tipoPg;
    };
    struct Alargamento {
        QString coluna;
        int tamanho = 0;
        bool dominioCi = false;
    };
    QList<Acrescimo> acrescentar;
    QList<Alargamento> alargar;
    bool vazia() const { return acrescentar.isEmpty() && alargar.isEmpty(); }
};
// The structure steps of a table restore, in the caller's transaction: the columns the table
// lacks added, text columns widened. `tabela` is the catalogue's name.
void mudaEstrutura(const QSqlDatabase &db, const QString &tabela, const MudancaEstrutura &m);
void adicionaColuna(const QSqlDatabase &db, const QString &tabela, const QString &coluna, const QString &tipoPg);
// varchar(n) or ciN widened to `tamanho` characters (a domain ciM made when missing).
void alargaColuna(const QSqlDatabase &db, const QString &tabela, const QString &coluna, int tamanho, bool dominioCi);
// Locks every table of `tabelas` (catalogue names) for a restore, in the caller's transaction,
// before any row changes, in the order the program's writers take them (docs/desenvolvimento.md,
// "Locks"): the other tables in the order given, then the trip tables, the savers' locks (8, the
// turn) when a table the writers reach in their turn is restored, Locker, the trips' centre rows,
// the budget's lock and rows, the documents, the activity log last. `emCurso`, when given, names
// the table being locked when a wait fails.
void bloqueiaTodas(const QSqlDatabase &db, const QStringList &tabelas, QString *emCurso = nullptr);
// The same for one table.
void bloqueia(const QSqlDatabase &db, const QString &tabela);
void apaga(const QSqlDatabase &db, const QString &tabela);
void analisa(const QSqlDatabase &db, const QString &tabela);

// Rows into one table through COPY; `colunas` are catalogue names.
// `instrucoes` run on `ligacoes`, as many at once as there are connections, each where one is
// free, every one in whatever transaction its connection holds. Raises RuntimeError for the first
// that fails (the server's cause kept as its number), once those running have ended.
void executaEmParalelo(const QList<QSqlDatabase> &ligacoes, const QStringList &instrucoes);

class Carga {
public:
    Carga(const QSqlDatabase &db, const QString &tabela, const QStringList &colunas);
    ~Carga();
    Carga(const Carga &) = delete;
    Carga &operator=(const Carga &) = delete;

    // One row: a null QVariant for NULL, a QByteArray for bytes, text otherwise.
    void linha(const QList<QVariant> &valores);
    // The same a value at a time, in column order, each row closed by fimLinha().
    void nulo();
    void texto(QByteArrayView utf8);
    void bytes(QByteArrayView b);
    void fimLinha();
    // Whole rows already in COPY's text form, each with its end of line.
    void linhasTexto(QByteArrayView linhas);
    void termina();
    // Whether the next block goes out without waiting: libpq has handed the server all it held.
    // Never waits; reads what the server has said meanwhile.
    bool livre();
    // The connection's socket, for a wait on several COPYs at once until one is free.
    int socket() const;
    // Waits as the stream's own sends do until livre(): a server still reading is waited for, a
    // network found cut raises.
    void esperaLivre();

private:
    // While a block is still on its way, a part of the next one is pushed out every this much.
    static constexpr qsizetype PassoEnvio = 32 << 10;

    void separa();
    // The block sent once full; meanwhile what libpq still holds of the last one is pushed on.
    void avanca();
    void envia();
    // Waits until libpq has handed every queued byte to the socket; false when it cannot.
    bool esvazia(pg_conn *pq);

    // The stream's failure, a network found cut told as such.
    [[noreturn]] void falha(pg_conn *pq);

    QSqlDatabase m_db;
    // No user timeout while the rows go, the stalls asked about.
    std::unique_ptr<VigiaLigacao::FluxoParaServidor> m_fluxo;
    QByteArray m_bloco;
    bool m_aberta = false;
    bool m_inicioLinha = true;
    bool m_pendente = false; // libpq still holds part of the last block
    qsizetype m_proximoEnvio = PassoEnvio;
};

} // namespace TransferenciaDados
