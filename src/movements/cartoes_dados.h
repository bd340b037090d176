#pragma once
// The cards (MovCartoes) as the card screen reads and writes them, with their documents. The
// save and the delete each run in one transaction on the connection given and raise
// RuntimeError after rolling everything back.

#include "util/moeda.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

// A row of the screen's grid.
struct CartaoGrelha {
    qint64 NumRegisto = 0;
    QString Cartao;
    QString Motivo;
    Moeda CartaoValor;
};

// A card's fields as the screen shows and saves them: texts as typed, dates as DataAMD ("" for
// none), marks 0 or 1. A Null column reads as the empty value.
struct CartaoRegisto {
    QString Cartao;
    QString CodigoEncomenda;
    Moeda CartaoValor;
    QString DataCarregamento;
    QString Motivo;
    QString Email;
    QString DataEntrega;
    QString EntregarA;
    QString CentroCusto;
    qint16 Concluido = 0;
    qint16 Facturado = 0;
    qint16 Fatura = 0;
    qint16 Pagamento = 0;
    QString FaturaData;
    QString FaturaNumero;
    QString PagamentoData;
    QString PagamentoAlertData;
    qint16 PagamentoAlertExecutado = 0;
};

// A stored card: its identity, its process number and its fields.
struct CartaoLido {
    qint64 NumRegisto = 0;
    QString IDProcesso;
    CartaoRegisto campos;
    QString Versao; // of the row (xmin), read with it: what a save checks
};

struct FiltroCartoes {
    QString pesquisa;          // any part of number, reason, centre, recipient or order code, or the exact value
    bool semFacturados = false;
    bool semConcluidos = false;
};

namespace Cartoes {

// Draws the next process number on the save's connection (ten digits).
using FonteNumero = std::function<QString(const QSqlDatabase &)>;

// How many times a new card draws its number again when another workstation took it first.
inline constexpr int TentativasNumero = 5;

// The grid's rows under the search and the two filters, by card number.
QList<CartaoGrelha> CarregaGrelha(const QSqlDatabase &db, const FiltroCartoes &filtro);

// The card of that row number, or nothing when it has gone.
std::optional<CartaoLido> Le(const QSqlDatabase &db, qint64 numRegisto);

// The row of the card of that process number, or 0 when there is none.
qint64 NumRegistoDoProcesso(const QSqlDatabase &db, const QString &processo);

// Saves a card and returns its process number. `processo` empty: a new card, always inserted,
// under a number drawn inside the transaction (drawn again, at most TentativasNumero times, when
// another workstation inserted it first). Otherwise the card of that number is updated, or
// inserted again under it when another workstation deleted it; with `versao` (CartaoLido::Versao
// of the card shown) a card changed since is left as it is and RegistoAlterado raised. Marks the
// card's new documents saved and writes the activity-log entry with the change text.
QString Grava(const QSqlDatabase &db, const QString &opcao, const QString &processo, const CartaoRegisto &cartao,
              const FonteNumero &fonte = {}, const QString &versao = {});

// Deletes the card (row `numRegisto` of process `processo`) with its documents and writes the
// log entry. Both are needed, so that a row and another card's documents never go together.
void Elimina(const QSqlDatabase &db, const QString &opcao, qint64 numRegisto, const QString &processo,
             const QString &cartao);

// The documents' key of a card: "Cartao_" + process number.
QString ChaveDocumentos(const QString &processo);
// "Processo: " + number + "  Nº Cartão: " + card number.
QString Descricao(const QString &processo, const QString &cartao);
// The grid's amount cell: the regional amount, left-filled with blanks to 12 characters, so
// that sorting the texts orders the amounts.
QString TextoValorGrelha(Moeda valor);

} // namespace Cartoes
