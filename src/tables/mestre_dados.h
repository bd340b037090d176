#pragma once
// The SQL of every master-table screen, told by its description: the grid's rows, one record,
// the next code, and the save and the delete, each in one transaction with its change text and
// log entry. Widget-free; failures raise RuntimeError (ErroBaseDados).

#include "tables/descricao_mestre.h"
#include "util/fragmento_sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

struct LinhaMestre {
    qint64 numRegisto = 0;
    QString codigo;
    QString designacao; // "" for the users' table
};

struct ValorCampo {
    QString coluna; // canonical spelling
    QVariant valor;
};

class DadosMestre {
public:
    enum class Gravacao { Adicionou, Alterou, Duplicado };
    // Runs inside the write's transaction, after the row and before the log entry: the screen's
    // further statements (documents, access rights, server logins).
    using Passo = std::function<void(const QSqlDatabase &db, qint64 numRegisto, const QString &codigo)>;

    // On the shared connection, or (another workstation's, in tests) on the one named.
    explicit DadosMestre(const DescricaoMestre &descricao, const QString &ligacao = {});

    // The rows in the code's order; with a non-blank search text,
    // only those whose search columns contain it ("%" and "_" stay wildcards).
    QList<LinhaMestre> carregaLinhas(const QString &pesquisa) const;
    // Every column of the record of that number and code, or nothing when it is gone; and its
    // version (versao()), what a save checks.
    std::optional<QSqlRecord> leRegisto(qint64 numRegisto, const QString &codigo) const;
    // The version of a record leRegisto read.
    static QString versao(const QSqlRecord &registo);
    // The highest numeric code plus one, padded where the table's codes are.
    QString proximoCodigo() const;

    // Each waits for another session's lock at most Bloqueios::limite(): past it nothing is
    // written and EsperaExcedida names who holds the table, the record or the log.
    // Add mode inserts only: a code already there gives Duplicado and writes nothing. Edit mode
    // updates the row of that code, or inserts it again when it was deleted meanwhile; with
    // `versao` (of the record shown, versao()) a row of that code changed since is left as it is
    // and RegistoAlterado raised, nothing written and nothing logged. `valores` are every column
    // written but the code, texts as typed.
    Gravacao grava(bool modoAdicao, const QString &codigo, const QList<ValorCampo> &valores,
                   const QString &descricaoLog, const Passo &depois = {}, qint64 *numRegisto = nullptr,
                   const QString &versao = {}) const;
    // Deletes the record of that number and code and logs "Eliminou"; `codigo` is handed to the
    // step too. Rows are matched by code as well as number (NumRegisto is not unique), also
    // by the save's update.
    void elimina(qint64 numRegisto, const QString &codigo, const QString &descricaoLog, const Passo &depois = {}) const;

    const DescricaoMestre &descricao() const { return m_d; }

private:
    QSqlDatabase bd() const;
    template <typename F>
    auto escritaLimitada(const FragmentoSql &linhas, const QString &inicio, F &&escreve) const;
    QString tabelaPg() const;
    QString colunaPg(const QString &coluna) const;

    const DescricaoMestre &m_d;
    QString m_ligacao;
};

// '%' + text + '%' for ILIKE, with PostgreSQL's escape character doubled.
QString padraoContem(const QString &texto);
