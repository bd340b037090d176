#pragma once
// One print run of a listing: read the rows, ask where to send them, draw them page by page
// under the common header and footer, and hand the document over. Each report gives only
// what differs (its statement, titles, rows and totals); a screen starts a run per print.

#include "report/saida_listagem.h"

#include <QString>

#include <functional>

class cPrinter;
class ReportDocument;

class Listagem {
public:
    virtual ~Listagem() = default;

    virtual QString formulario() const = 0;
    virtual QString titulo() const = 0;
    // Written after the title on the header's second line (a date phrase), or "".
    virtual QString fraseTitulo() const { return {}; }
    virtual bool paisagem() const { return false; }
    // Top of the titles' box: 20, or 25 for reports with header lines of their own.
    virtual double topoCaixa() const { return 20; }
    virtual void linhasProprias(cPrinter &) const {}

    // Runs the statement and returns the number of rows; throws RuntimeError on failure.
    virtual qsizetype ler() = 0;
    // A report that reads while it draws: called when the `lidas` rows so far are drawn, returns
    // how many there are after reading more (still `lidas` at the end); may throw as ler. A
    // report that waits for rows read elsewhere calls `continua` meanwhile, so that the preview
    // already shown keeps answering, and on its false stops waiting at once and reads no more
    // (the run, cancelled, draws no totals).
    virtual qsizetype lerMais(qsizetype lidas, const std::function<bool()> &continua)
    {
        (void)continua;
        return lidas;
    }
    virtual void titulos(cPrinter &p, double y) const = 0;
    // Draws row i at y (a group heading may move y on); may read more and throw.
    virtual void linha(cPrinter &p, qsizetype i, double &y) = 0;
    // After the last row, without a page-break test.
    virtual void totais(cPrinter &p, double &y) { (void)p, (void)y; }
};

enum class FimListagem { SemRegistos, Falhou, Desistiu, InicioFalhou, Cancelada, Mostrada };

FimListagem correListagem(Listagem &listagem, const SaidaListagem &saida = {});

// A run's first read, `ler`: tables another session holds whole are waited for one bound in all,
// on whatever connections it reads; past it EsperaExcedida names the tables and who holds them.
qsizetype primeiraLeitura(Listagem &listagem);

// The common header of every listing page; returns the first row's y.
double cabecalhoListagem(cPrinter &p, const Listagem &listagem);
// The text, size and weight every row starts in.
void fonteLinhaListagem(cPrinter &p);
