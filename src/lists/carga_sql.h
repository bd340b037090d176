#pragma once
// Filling lists from SQL (the statement runs once, through the query kit): fields are found by
// name once per load; new rows reach the list in batches, so that a long load costs one model
// signal per batch and the window stays painted.

#include "lists/grid_model.h"
#include "util/fragmento_sql.h"
#include "util/moeda.h"

#include <QElapsedTimer>
#include <QMetaType>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <vector>

class GridView;

namespace CargaSql {

// A field of the result, found by name without regard to case (-1: not in the result).
struct Campo {
    int posicao = -1;
    QMetaType tipo;
    bool existe() const { return posicao >= 0; }
};
Campo campo(const QSqlQuery &query, const QString &nome);

// The field of the current row as plain text (the one-value reads' conversion); "" for Null.
QString texto(const QSqlQuery &query, const Campo &campo);
bool nulo(const QSqlQuery &query, const Campo &campo);
// As an amount: numbers exactly, texts read as typed amounts; 0 for Null or unreadable.
Moeda valor(const QSqlQuery &query, const Campo &campo);
// As stored text: a date "yyyy-MM-dd" (`DataAMD`), a date and time "yyyy-MM-dd HH:mm:ss", a
// time "HH:mm:ss"; a text column as it is; "" for Null.
QString textoGuardado(const QSqlQuery &query, const Campo &campo);

// Throws the error of a field the result lacks.
[[noreturn]] void campoInexistente(const QString &nome);

// New rows gathered and inserted in batches, one every 50 ms while rows keep coming, each batch
// painted and the window's pending events run (user input excepted).
class Lotes {
public:
    explicit Lotes(GridView *lista);
    ~Lotes();
    Lotes(const Lotes &) = delete;
    Lotes &operator=(const Lotes &) = delete;

    void acrescenta(LinhaGrelha &&linha);
    // Inserts what is gathered; with `eventos`, paints and runs pending events.
    void descarrega(bool eventos = true);

private:
    QPointer<GridView> m_lista;
    std::vector<LinhaGrelha> m_lote;
    QElapsedTimer m_relogio;
};

} // namespace CargaSql
