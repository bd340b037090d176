#pragma once
// The rows of a whole-company archive, read from pg_restore's data-only script, loaded by the
// program's own COPY into the tables and columns the catalogue knows (completa/leitura_script.h
// says why nothing else of the archive reaches the server).

#include "completa/paragem_ligacoes.h"
#include "transferencia/transferencia_dados.h"
#include "util/esquema.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace CopiaSoDados {

// What several loaders of one archive share, each reading the whole script from its own
// pg_restore: a table's rows go to the first loader that reaches them, and the others pass over
// them, so that a loader held by a large table leaves the tables after it to another. The first
// loader that fails stops the others (and so does the restore given up): their connections are
// shut, their statements cancelled on the server, their scripts refused.
class Reparto {
public:
    // Whether the caller is the first to reach `tabela`.
    bool toma(const QString &tabela);
    // A loader's connection, stopped with the others; retira() before it is closed.
    void regista(const QSqlDatabase &db) { m_paragem.regista(db); }
    void retira(const QSqlDatabase &db) { m_paragem.retira(db); }
    // Every loader stopped (once).
    void para() { m_paragem.para(); }
    bool parado() const { return m_paragem.parada(); }

private:
    std::mutex m_mutex;
    QSet<QString> m_tomadas;
    ParagemLigacoes m_paragem;
};

// The rows of pg_restore's data-only script loaded line by line, with the sessions acting as the
// owner role. Each COPY header is checked against the catalogue before its rows go; every other
// statement of the script is left unsent (a sequence's position among them: the rows' highest
// number places it). The rows of each table are spread in blocks over two of the loading
// connections, each its own COPY in its own transaction, so that the server fills the table with
// two processes at once. Raises RuntimeError.
//
// In four steps, each in transactions of the caller's, as the owner role:
//   - construction, on `db`: the tables emptied, their triggers and indexes dropped;
//     committed before any row goes, or the loading connections would wait for its locks;
//   - bloco() then fimDosDados(), on `cargas` (`db` among them, or alone): the rows; committed;
//   - fazIndices(), on `cargas`: the indexes made again, several at once; committed;
//   - termina(), on `db`: sequences placed, triggers made again, budgets counted again when an
//     amount came in as 0 for a NaN.
class CargaScript {
public:
    // `tabelas`: the tables to be filled. `cargas`: the connections that load them (`db` alone
    // when empty).
    CargaScript(const QSqlDatabase &db, const QStringList &tabelas, const QList<QSqlDatabase> &cargas = {});
    // A loader of the tables `preparada` made ready, on `cargas` (the first one's for the
    // statements of its own), of the rows `reparto` gives it: its indexes and statistics are of
    // those tables only, and lido() goes to preparada's junta() before its termina().
    CargaScript(const CargaScript &preparada, const QList<QSqlDatabase> &cargas, std::shared_ptr<Reparto> reparto);
    ~CargaScript();
    CargaScript(const CargaScript &) = delete;
    CargaScript &operator=(const CargaScript &) = delete;

    // The next bytes of the script, in pieces of any size. The rows between a COPY header and
    // its end go to the server in blocks, not line by line.
    void bloco(QByteArrayView dados);
    // The script's end: refuses one that ends inside a table's rows.
    void fimDosDados();
    // The catalogue's indexes made over the rows, as the schema pass made them, as many at once
    // as there are loading connections (each must see every row committed); `aoMesmoTempo`
    // first, on the connections the indexes leave free (estatisticasSemIndices(): no index is
    // being made on those tables, so nothing waits for another).
    void fazIndices(const QStringList &aoMesmoTempo = {});
    // ANALYZE of the tables that received rows, the largest first, to be run as many at once as there are
    // loading connections, each having seen every row committed: of those that have no index,
    // and of those that have (after their indexes are committed: ANALYZE waits for an index
    // being made, and gathers the statistics of its expression).
    QStringList estatisticasSemIndices() const;
    QStringList estatisticasComIndices() const;
    // The tables of each, by their names on the server.
    QStringList tabelasSemIndices() const;
    QStringList tabelasComIndices() const;
    // The sequences placed right behind the rows' highest numbers, the triggers made again, the
    // budget rows counted again when a trip's or a budget's amount came in as 0 for a NaN.
    // Refuses a table whose numbers leave none for new lines.
    void termina();

    // An identity column's highest number (of those its numbering goes on behind), read from the
    // rows as they pass, so that placing its sequence needs no scan of the table; `lida` false
    // when a value was no number (the server then reads the highest itself).
    struct Identidade {
        QString coluna;
        qsizetype posicao = 0; // among the COPY's columns
        std::optional<qint64> maior;
        bool lida = true;
    };
    // What a loader read of the rows it loaded.
    struct Lido {
        QStringList carregadas;
        QHash<QString, QList<Identidade>> identidades;
        QHash<QString, qint64> bytes;
        QSet<QString> comNan;
    };
    Lido lido() const;
    // A loader's tables, their indexes and statistics made: termina() places their sequences.
    void junta(const Lido &lido);

private:
    // The whole lines at the start of `dados`: the bytes they took.
    qsizetype linhas(QByteArrayView dados);
    void linha(QByteArrayView texto);
    void cabecalho(QByteArrayView texto);
    void leIdentidades(QByteArrayView linhas);
    // Whole rows of the table loading: their numbers read, their amounts made sound, then sent.
    void enviaLinhas(QByteArrayView linhas);
    // Whole rows of the table loading, to the next loading connection in turn.
    void envia(QByteArrayView linhas);
    // The next loading connection that takes a block without waiting, waiting for one when
    // every one is still sending.
    qsizetype proximaLivre();
    // Every COPY of the table loading ended.
    void fechaTabela();
    // The tables filled, the largest first.
    QStringList porTamanho() const;
    QStringList estatisticas(bool comIndices) const;
    QStringList tabelasEstatisticas(bool comIndices) const;

    // Whether this one makes the table's indexes and statistics: a loader those of the tables it
    // loaded, the one that made them ready those no loader took.
    bool minha(const QString &tabela) const;

    QSqlDatabase m_db;
    QList<QSqlDatabase> m_ligacoes; // the loading connections
    QStringList m_tabelas;
    // Per loading connection, its COPY of the table loading (nullptr until it has rows).
    std::vector<std::unique_ptr<TransferenciaDados::Carga>> m_cargas;
    bool m_aCarregar = false;
    qsizetype m_vez = 0; // the connection the next rows go to
    qint64 m_enviados = 0; // bytes sent to the current one
    QStringList m_colunas;
    QString m_tabela;
    QStringList m_carregadas;
    QSet<QString> m_vistas; // the tables whose rows this script carried
    QSet<QString> m_deOutras; // the tables loaders took (junta())
    std::shared_ptr<Reparto> m_reparto;
    bool m_saltar = false; // the rows of the table under way are another loader's
    QHash<QString, qint64> m_bytes; // per table filled, the bytes of its rows
    QSet<QString> m_comNan; // the tables where an amount came in as 0 for a NaN
    QList<Identidade> m_identidades; // of the table loading
    QList<qsizetype> m_dinheiro; // the positions of its amounts among the COPY's columns
    QList<qsizetype> m_semNulo; // those of its columns a null never stays in
    QHash<QString, QList<Identidade>> m_lidas; // per table loaded
    QList<std::pair<QString, QString>> m_indices; // table, definition as the schema pass made it
    QStringList m_gatilhos; // the statements that make the tables' triggers again, as they were
    QByteArray m_resto; // the start of a line not yet whole
};

// Record numbers above it only a client typed (an honest table never comes near it, nor does
// its sequence): the restored numbering goes on behind the rows below it, as the live database's
// went on behind them, so that a row typed up to Esquema::MaiorNumeroRegisto (which the tables'
// CHECK lets in) does not leave the table without numbers for its new lines.
inline constexpr qint64 NumeracaoHonesta = Esquema::MaiorNumeroRegisto / 2;

// The archive refused, before or while its rows load (RuntimeError).
[[noreturn]] void recusa(const QString &texto);
// A table whose record number is above Esquema::MaiorNumeroRegisto.
[[noreturn]] void recusaNumero(const QString &tabela, const QString &numero);

} // namespace CopiaSoDados
