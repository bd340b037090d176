#pragma once
// The trip screen's grids as its dialogs see them, a company database with places, hotels,
// insurers and cost centres for their lookups, and readers of what the grids hold.

#include "apoio_viagens.h"

#include "lists/grid_view.h"
#include "lists/mervo_listas.h"
#include "movements/viagens_grelhas.h"
#include "support/executor_modal_guiado.h"
#include "support/fixed_clock.h"
#include "support/recording_prompter.h"
#include "support/regionais_guard.h"

#include <QWidget>

namespace apoio_dialogos {

// Places Lisboa and Porto in zones, Faro without one; a hotel in each of the two zones (one
// with "&" in its name); insurers with factors 7 x 10.00, 30 x 25.50, none (Null) and 0 days.
inline std::unique_ptr<TestDatabase> baseDados(const QString &tag)
{
    auto bd = apoio_viagens::baseDados(tag);
    const QSqlDatabase db = bd->connection();
    apoio_viagens::executa(db, QStringLiteral(
        "INSERT INTO tabitinerarios (itinerario, designacao, zona) VALUES "
        "('00001', 'Lisboa', 'SUL'), ('00002', 'Porto', 'NORTE'), ('00003', 'Faro', '')"));
    apoio_viagens::executa(db, QStringLiteral(
        "INSERT INTO tabhoteis (hotel, designacao, zona) VALUES "
        "('00010', 'Tejo & Rio', 'SUL'), ('00020', 'Douro', 'NORTE')"));
    apoio_viagens::executa(db, QStringLiteral(
        "INSERT INTO tabseguradoras (seguradora, designacao, factor_dias, factor_valor) VALUES "
        "('SEG07', 'Semanal', 7, 10), ('SEG30', 'Mensal', 30, 25.5), ('SEGNU', 'Sem factores', NULL, NULL), "
        "('SEG00', 'Sem dias', 0, 12)"));
    return bd;
}

// The trip screen as far as the dialogs go: its three inner lists.
struct Ecra {
    QWidget janela;
    GridView *viagens = new GridView(&janela);
    GridView *custos = new GridView(&janela);
    GridView *ccusto = new GridView(&janela);
    Ecra() { Viagens::CriaGrelhasViagem(viagens, custos, ccusto); }
};

// Every row, the given cells joined by "|".
inline QStringList conteudo(GridView *g, const QStringList &campos)
{
    QStringList r;
    for (int n = 1; n <= g->linhas(); ++n) {
        QStringList c;
        for (const QString &campo : campos)
            c << MervoListas::lvw_GetValue(g, n, campo);
        r << c.join(u'|');
    }
    return r;
}

// The scripted pass of a dialog of type T.
template <typename T>
ExecutorModalGuiado::Passo passo(std::function<void(T &)> f)
{
    return [f](QDialog &d) { f(static_cast<T &>(d)); };
}

// Operations and texts of the prompter's calls ("alertInfo:Não definiu a Data!").
inline QStringList mensagens(const RecordingPrompter &p)
{
    QStringList r;
    for (const PromptCall &c : p.calls)
        r << c.operation + u':' + (c.pergunta.isEmpty() ? c.mensagem : c.pergunta);
    return r;
}

} // namespace apoio_dialogos
