/*
 * Reads columns of a query's current row as text or amounts, and passes finished rows to a grid in
 * groups. A column name is resolved into a position and a declared type, and the readers take that
 * pair for each row, so the name search need not be repeated. A column the result lacks reads like
 * Null; callers that want an error instead raise it through campoInexistente. The batching object
 * holds rows in memory until enough time has passed, and its destructor inserts what is left.
 */
#include "lists/carga_sql.h"

#include "lists/grid_view.h"
#include "services/texto_valor.h"
#include "util/conversao_regional.h"
#include "util/erros_numeros.h"
#include "util/numeros.h"
#include "util/runtime_error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlRecord>

namespace CargaSql {

Campo campo(const QSqlQuery &query, const QString &nome)
{
    const QSqlRecord registo = query.record();
    Campo c;
    // An empty name skips the search and gives -1, with the type left at its default; the readers
    // test existe() before they use either.
    c.posicao = nome.isEmpty() ? -1 : registo.indexOf(nome);
    if (c.posicao >= 0)
        c.tipo = registo.field(c.posicao).metaType();
    return c;
}

bool nulo(const QSqlQuery &query, const Campo &campo)
{
    return !campo.existe() || query.isNull(campo.posicao);
}

QString texto(const QSqlQuery &query, const Campo &campo)
{
    if (!campo.existe())
        return QString();
    return textoSimples(query.value(campo.posicao), campo.tipo);
}

Moeda valor(const QSqlQuery &query, const Campo &campo)
{
    if (nulo(query, campo))
        return Moeda();
    const QVariant v = query.value(campo.posicao);
    try {
        // The declared column type picks the conversion, so one column is read the same way on
        // each row.
        switch (campo.tipo.id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return Moeda::deInteiro(v.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float: {
            // Going through text avoids carrying binary noise into the amount: a double 0.1 is
            // read as "0.1". TextoPontoParaMoeda is tried only when the exact reading gives
            // nothing.
            const QString exacto = v.toString();
            if (const auto m = Moeda::deTextoExacto(exacto))
                return *m;
            return TextoPontoParaMoeda(exacto);
        }
        default:
            return TextoParaMoeda(textoSimples(v, campo.tipo));
        }
    } catch (const RuntimeError &) {
        // One unreadable cell counts as 0 and the load goes on; exceptions of other kinds still
        // reach the caller.
        return Moeda();
    }
}

QString textoGuardado(const QSqlQuery &query, const Campo &campo)
{
    if (nulo(query, campo))
        return QString();
    const QVariant v = query.value(campo.posicao);
    switch (campo.tipo.id()) {
    case QMetaType::QDate:
        return ConversaoRegional::dataAMD(v.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        QString t = ConversaoRegional::dataAMD(dt.date());
        // Midnight leaves the time out: 5 March 2024 at 00:00:00 gives "2024-03-05", at 08:30
        // "2024-03-05 08:30:00".
        if (dt.time() != QTime(0, 0))
            t += u' ' + ConversaoRegional::horaHMS(dt.time(), true);
        return t;
    }
    case QMetaType::QTime:
        return ConversaoRegional::horaHMS(v.toTime(), true);
    default:
        return textoSimples(v, campo.tipo);
    }
}

void campoInexistente(const QString &nome)
{
    // The number of the original's "item not in the collection".
    throw RuntimeError(3265, QStringLiteral("O campo \"%1\" não existe no resultado da consulta.").arg(nome));
}

// --- Batches ---

namespace {
// Rows gathered within this time go in as one batch: painting the list costs more than
// inserting rows, so it happens at most this often while rows keep coming.
constexpr qint64 IntervaloLote = 50; // ms
} // namespace

Lotes::Lotes(GridView *lista) : m_lista(lista)
{
    m_relogio.start();
}

Lotes::~Lotes()
{
    // No pending events are run here, so none can call back into an object that is being
    // destroyed.
    descarrega(false);
}

void Lotes::acrescenta(LinhaGrelha &&linha)
{
    m_lote.push_back(std::move(linha));
    // The clock is read only when a row arrives, so rows can wait longer than the interval if the
    // source is slow.
    if (m_relogio.elapsed() >= IntervaloLote)
        descarrega();
}

void Lotes::descarrega(bool eventos)
{
    if (!m_lote.empty() && m_lista) {
        m_lista->modelo()->acrescentaLinhas(std::move(m_lote));
        // A moved-from vector has unspecified contents. It is emptied before events run, so that a
        // row added from one of them starts a new batch.
        m_lote = {};
        if (eventos) {
            m_lista->viewport()->update();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    // Restarted after painting, so the time that took does not count towards the next interval.
    m_relogio.restart();
}

} // namespace CargaSql
